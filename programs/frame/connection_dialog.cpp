#include "frame/connection_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "frame/dialog_units.h"
#include "frame/library_binding.h"
#include "frame/setting_keys.h"
#include "settings/settings_store.h"

namespace vantor::frame {

namespace {

// The cable options in the command-line programmer's words, in the order its --wiring takes them.
struct FlagWord {
    int32_t flag;
    const char* word;
};
constexpr std::array<FlagWord, 5> FlagWords{{
    {VantorWiringTtl, "ttl"},
    {VantorWiringInvertReset, "invert-reset"},
    {VantorWiringInvertTest, "invert-test"},
    {VantorWiringSwapLines, "swap-lines"},
    {VantorWiringEntryOnTck, "tck"},
}};

struct FamilyWord {
    int32_t family;
    const char* word;
    const char* name;
    const char* choice;  // the dialog's entry
};
constexpr std::array<FamilyWord, 4> FamilyWords{{
    {VantorLoaderFamilyAutomatic, "auto", "bootstrap loader", "Automatic (told from the loader's answer)"},
    {VantorLoaderFamilyRom, "rom", "ROM bootstrap loader", "ROM loader (F1xx, F2xx, F4xx)"},
    {VantorLoaderFamilyFlash5xx, "5xx", "5xx/6xx flash bootstrap loader", "Flash loader (F5xx, F6xx)"},
    {VantorLoaderFamilyFram, "frxx", "FRxx FRAM bootstrap loader", "FRAM loader (FR2xx, FR4xx, FR5xx, FR6xx)"},
}};

const FamilyWord* FindFamily(int32_t family)
{
    for (const FamilyWord& word : FamilyWords)
        if (word.family == family)
            return &word;
    return nullptr;
}

QString CableName(int32_t flags)
{
    QString name =
        (flags & VantorWiringTtl) != 0 ? QStringLiteral("a USB-to-TTL cable") : QStringLiteral("TI's RS-232 interface");
    if ((flags & VantorWiringInvertReset) != 0)
        name += QStringLiteral(", reset inverted");
    if ((flags & VantorWiringInvertTest) != 0)
        name += QStringLiteral(", TEST inverted");
    if ((flags & VantorWiringSwapLines) != 0)
        name += QStringLiteral(", DTR and RTS swapped");
    if ((flags & VantorWiringEntryOnTck) != 0)
        name += QStringLiteral(", entry on TCK");
    return name;
}

}  // namespace

QString WiringText(int32_t wiring, int32_t flags)
{
    if (wiring != VantorWiringDirect)
        return QStringLiteral("adapter");
    QString text = QStringLiteral("direct");
    for (const FlagWord& word : FlagWords)
        if ((flags & word.flag) != 0)
            text += QLatin1Char(',') + QLatin1String(word.word);
    return text;
}

std::optional<Connection> ParseWiringText(const QString& text)
{
    QStringList words = text.toLower().split(QLatin1Char(','));
    for (QString& word : words)
        word = word.trimmed();
    Connection connection;
    if (words.size() == 1 && words[0] == QLatin1String("adapter"))
        return connection;
    if (words[0] != QLatin1String("direct"))
        return std::nullopt;
    connection.wiring = VantorWiringDirect;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == QLatin1String("ti"))
            continue;
        const auto* found = std::find_if(FlagWords.begin(), FlagWords.end(),
                                         [&](const FlagWord& word) { return words[i] == QLatin1String(word.word); });
        if (found == FlagWords.end())
            return std::nullopt;
        connection.flags |= found->flag;
    }
    return connection;
}

QString FamilyText(int32_t family)
{
    const FamilyWord* word = FindFamily(family);
    return word != nullptr ? QLatin1String(word->word) : QString::number(family);
}

std::optional<int32_t> ParseFamilyText(const QString& text)
{
    const QString wanted = text.trimmed().toLower();
    for (const FamilyWord& word : FamilyWords)
        if (wanted == QLatin1String(word.word))
            return word.family;
    return std::nullopt;
}

QString FamilyName(int32_t family)
{
    const FamilyWord* word = FindFamily(family);
    return word != nullptr ? QLatin1String(word->name) : QStringLiteral("loader family %1").arg(family);
}

Connection ReadConnection(settings::SettingsStore& store, QStringList& problems)
{
    Connection connection;
    const QString wiring = Read(store, WiringKey);
    if (const auto parsed = ParseWiringText(wiring)) {
        connection.wiring = parsed->wiring;
        connection.flags = parsed->flags;
    } else {
        problems << QStringLiteral("%1/%2 \"%3\" is not a wiring (adapter, or direct with ttl, invert-reset, "
                                   "invert-test, swap-lines, tck): the adapter is used")
                        .arg(WiringKey.section, WiringKey.key, wiring);
    }
    const QString family = Read(store, LoaderFamilyKey);
    if (const auto parsed = ParseFamilyText(family)) {
        connection.family = *parsed;
    } else {
        problems << QStringLiteral("%1/%2 \"%3\" is not a loader family (auto, rom, 5xx, frxx): auto is used")
                        .arg(LoaderFamilyKey.section, LoaderFamilyKey.key, family);
    }
    return connection;
}

bool WriteConnection(settings::SettingsStore& store, const Connection& connection)
{
    Write(store, WiringKey, WiringText(connection.wiring, connection.flags));
    Write(store, LoaderFamilyKey, FamilyText(connection.family));
    return store.Sync();
}

std::string ApplyConnection(const Connection& connection)
{
    if (SetWiring_VANTOR(connection.wiring, connection.flags) == 0 || SetLoaderFamily_VANTOR(connection.Applied()) == 0)
        return LastErrorText();
    return {};
}

QString ConnectionLine(const Connection& connection)
{
    if (!connection.Direct())
        return QStringLiteral("Connection: the bootloader adapter, ROM bootstrap loader");
    const QString family = connection.family == VantorLoaderFamilyAutomatic
                               ? QStringLiteral("loader automatic")
                               : QStringLiteral("loader chosen: ") + FamilyName(connection.family);
    return QStringLiteral("Connection: direct wiring (%1), %2").arg(CableName(connection.flags), family);
}

QString LoaderLineFromLibrary()
{
    int32_t wiring = VantorWiringAdapter;
    int32_t flags = 0;
    int32_t chosen = VantorLoaderFamilyRom;
    int32_t found = VantorLoaderFamilyAutomatic;
    if (GetWiring_VANTOR(&wiring, &flags) == 0 || wiring != VantorWiringDirect ||
        GetLoaderFamily_VANTOR(&chosen) == 0 || GetFoundLoaderFamily_VANTOR(&found) == 0)
        return {};
    QString line = QStringLiteral("Loader %1: %2")
                       .arg(chosen == VantorLoaderFamilyAutomatic ? QStringLiteral("found") : QStringLiteral("chosen"),
                            FamilyName(found));
    if (std::array<uint8_t, 4> version{}; GetLoaderVersionBytes_VANTOR(version.data()) != 0)
        line += QString::asprintf(", version %02X %02X %02X %02X", version[0], version[1], version[2], version[3]);
    return line;
}

bool MaySpeakToPacketLoader()
{
    int32_t wiring = VantorWiringAdapter;
    int32_t flags = 0;
    if (GetWiring_VANTOR(&wiring, &flags) == 0 || wiring != VantorWiringDirect)
        return false;
    int32_t family = VantorLoaderFamilyAutomatic;
    if (GetFoundLoaderFamily_VANTOR(&family) == 0)
        return true;
    return family != VantorLoaderFamilyRom;
}

ConnectionDialog::ConnectionDialog(QWidget* parent, const Connection& current) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connection"));
    setFont(DialogFont());
    setObjectName(QStringLiteral("connection"));

    wiring_ = new QComboBox(this);
    wiring_->setObjectName(QStringLiteral("wiring"));
    wiring_->setAccessibleName(QStringLiteral("Wiring"));
    wiring_->addItem(QStringLiteral("Bootloader adapter"), VantorWiringAdapter);
    wiring_->addItem(QStringLiteral("Direct DTR/RTS wiring"), VantorWiringDirect);

    cable_ = new QComboBox(this);
    cable_->setObjectName(QStringLiteral("cable"));
    cable_->setAccessibleName(QStringLiteral("Cable"));
    cable_->addItem(QStringLiteral("TI's RS-232 interface"), 0);
    cable_->addItem(QStringLiteral("USB-to-TTL cable, wired straight"), VantorWiringTtl);

    auto check = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(text);
        return box;
    };
    invertReset_ = check("invertReset", QStringLiteral("Invert the reset line"));
    invertTest_ = check("invertTest", QStringLiteral("Invert the TEST line"));
    swapLines_ = check("swapLines", QStringLiteral("Swap DTR and RTS (RTS drives reset)"));
    entryOnTck_ = check("entryOnTck", QStringLiteral("Entry pattern on TCK (parts with JTAG pins)"));

    family_ = new QComboBox(this);
    family_->setObjectName(QStringLiteral("family"));
    family_->setAccessibleName(QStringLiteral("Loader family"));
    for (const FamilyWord& word : FamilyWords)
        family_->addItem(QLatin1String(word.choice), word.family);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Wiring:"), wiring_);
    form->addRow(QStringLiteral("&Cable:"), cable_);
    form->addRow(QString(), invertReset_);
    form->addRow(QString(), invertTest_);
    form->addRow(QString(), swapLines_);
    form->addRow(QString(), entryOnTck_);
    form->addRow(QStringLiteral("&Loader:"), family_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    wiring_->setCurrentIndex(wiring_->findData(current.wiring));
    cable_->setCurrentIndex((current.flags & VantorWiringTtl) != 0 ? 1 : 0);
    invertReset_->setChecked((current.flags & VantorWiringInvertReset) != 0);
    invertTest_->setChecked((current.flags & VantorWiringInvertTest) != 0);
    swapLines_->setChecked((current.flags & VantorWiringSwapLines) != 0);
    entryOnTck_->setChecked((current.flags & VantorWiringEntryOnTck) != 0);
    family_->setCurrentIndex(std::max(0, family_->findData(current.family)));
    connect(wiring_, &QComboBox::currentIndexChanged, this, [this] { ShowWhatApplies(); });
    ShowWhatApplies();
}

void ConnectionDialog::ShowWhatApplies()
{
    const bool direct = wiring_->currentData().toInt() == VantorWiringDirect;
    for (QWidget* option :
         {static_cast<QWidget*>(cable_), static_cast<QWidget*>(invertReset_), static_cast<QWidget*>(invertTest_),
          static_cast<QWidget*>(swapLines_), static_cast<QWidget*>(entryOnTck_), static_cast<QWidget*>(family_)})
        option->setEnabled(direct);
    note_->setText(direct ? QStringLiteral("The board supplies the target; DTR and RTS start its loader. The "
                                           "5xx/6xx and FRxx loaders are reached this way only.")
                          : QStringLiteral("The adapter switches the target's supply and reaches the ROM "
                                           "loader of the F1xx, F2xx and F4xx parts only."));
    note_->setAccessibleName(note_->text());
}

Connection ConnectionDialog::Chosen() const
{
    Connection chosen;
    chosen.wiring = wiring_->currentData().toInt();
    chosen.family = family_->currentData().toInt();
    if (chosen.Direct()) {
        chosen.flags = cable_->currentData().toInt();
        if (invertReset_->isChecked())
            chosen.flags |= VantorWiringInvertReset;
        if (invertTest_->isChecked())
            chosen.flags |= VantorWiringInvertTest;
        if (swapLines_->isChecked())
            chosen.flags |= VantorWiringSwapLines;
        if (entryOnTck_->isChecked())
            chosen.flags |= VantorWiringEntryOnTck;
    }
    return chosen;
}

}  // namespace vantor::frame
