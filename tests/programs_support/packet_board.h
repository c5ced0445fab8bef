// A board with a 5xx/6xx or FRxx part as the dialog programs reach it: the simulated part behind
// direct wiring, served as a network serial port (RFC 2217 carries DTR and RTS, which start its
// loader), and the program's connection stored in its settings before it starts. A name that is
// no packet part names a ROM loader part (F149), wired the same way.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "frame/connection_dialog.h"
#include "settings/settings_store.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/rfc2217_server.h"

namespace vantor::test {

class PacketBoard {
public:
    explicit PacketBoard(const std::string& part) : device(sim::DirectOptions{}, MakeTarget(part)), server(device)
    {
        started = server.Start();
    }
    ~PacketBoard() { server.Stop(); }
    PacketBoard(const PacketBoard&) = delete;
    PacketBoard& operator=(const PacketBoard&) = delete;

    QString Port() const { return QString::fromStdString(server.PortName()); }
    // A packet part only.
    void OnTarget(const std::function<void(sim::Bsl5Target&)>& use)
    {
        device.WithTarget([&](sim::Target& target) { use(dynamic_cast<sim::Bsl5Target&>(target)); });
    }
    std::vector<uint8_t> Dump(uint32_t address, std::size_t count)
    {
        std::vector<uint8_t> bytes;
        device.WithTarget([&](sim::Target& target) {
            if (auto* packet = dynamic_cast<sim::Bsl5Target*>(&target))
                bytes = packet->Dump(address, count);
            else if (auto* rom = dynamic_cast<sim::Msp430Target*>(&target))
                bytes = rom->Dump(address, count);
        });
        return bytes;
    }
    sim::Bsl5Statistics Statistics()
    {
        sim::Bsl5Statistics statistics;
        OnTarget([&](sim::Bsl5Target& target) { statistics = target.Statistics(); });
        return statistics;
    }
    bool Unlocked()
    {
        bool unlocked = false;
        OnTarget([&](sim::Bsl5Target& target) { unlocked = target.Unlocked(); });
        return unlocked;
    }

    sim::DirectWiring device;
    sim::Rfc2217Server server;
    bool started = false;

private:
    static std::unique_ptr<sim::Target> MakeTarget(const std::string& part)
    {
        if (sim::FindBsl5Profile(part) == nullptr)
            return std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile(part));
        auto target = std::make_unique<sim::Bsl5Target>(*sim::FindBsl5Profile(part));
        // The FRAM parts fall silent while they erase themselves; TI gives no figure, and the
        // simulator's two seconds would only make the run slow.
        target->SetErasePause(std::chrono::milliseconds(20));
        return target;
    }
};

// The connection a program finds in its settings when it starts.
inline bool StoreConnection(const QString& company, const QString& program, const QString& wiring,
                            const QString& family)
{
    settings::SettingsStore store(company, program);
    store.WriteString(QStringLiteral("Connection"), QStringLiteral("Wiring"), wiring);
    store.WriteString(QStringLiteral("Connection"), QStringLiteral("LoaderFamily"), family);
    return store.Sync();
}

// Sets the connection dialog's controls as a user would once it shows, then presses OK (or
// Cancel); the caller then triggers the window's "Connection..." entry. What the dialog showed
// when it came (title, wiring, family) is added to shown, after what onShow adds.
struct ConnectionAnswer {
    int wiring = 1;         // index: 0 adapter, 1 direct
    int cable = 0;          // index: 0 TI's interface, 1 TTL
    QStringList checked{};  // object names of the option boxes to tick
    int family = 0;         // index: 0 automatic, 1 ROM, 2 5xx/6xx, 3 FRxx
    bool ok = true;
};

inline void AnswerConnectionDialog(QObject* context, const ConnectionAnswer& answer, QStringList& shown,
                                   std::function<void()> onShow = {})
{
    // Looks from the event loop until the dialog is the modal window: it may come only once a
    // running command is over.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, answer, &shown, onShow] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != QLatin1String("connection"))
            return;
        poll->stop();
        poll->deleteLater();
        if (onShow)
            onShow();
        auto* wiring = dialog->findChild<QComboBox*>(QStringLiteral("wiring"));
        auto* family = dialog->findChild<QComboBox*>(QStringLiteral("family"));
        shown << dialog->windowTitle() + QLatin1Char('|') + wiring->currentText() + QLatin1Char('|') +
                     family->currentText();
        wiring->setCurrentIndex(answer.wiring);
        dialog->findChild<QComboBox*>(QStringLiteral("cable"))->setCurrentIndex(answer.cable);
        for (auto* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(answer.checked.contains(box->objectName()));
        family->setCurrentIndex(answer.family);
        dialog->findChild<QPushButton*>(answer.ok ? QStringLiteral("ok") : QStringLiteral("cancel"))->click();
    });
    poll->start(0);
}

// ", version 00 07 05 04": how the loader line gives the simulated part's version bytes.
inline QString VersionWords(const std::string& part)
{
    const auto& version = sim::FindBsl5Profile(part)->version;
    return QString::asprintf(", version %02X %02X %02X %02X", version[0], version[1], version[2], version[3]);
}

// A row of a data-driven test on the packet parts: the part, the loader family its connection
// names ("5xx", "frxx" or "auto") and the line the program shows for the loader, before the
// part's version bytes.
struct PacketPartRow {
    const char* name;
    const char* part;
    const char* family;
    const char* loaderLine;
};

inline void AddPacketPartRows(std::initializer_list<PacketPartRow> rows)
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("loaderLine");
    for (const PacketPartRow& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.part) << QString::fromLatin1(row.family)
                                << QString::fromLatin1(row.loaderLine);
}

// A TI-TXT image every packet part here takes: code at F000 (main memory on each of them) and the
// vectors, whose 32 bytes at FFE0 are the password afterwards.
inline const QByteArray PacketImage = "@F000\n31 40 00 24 3F 40 34 12\n@FFE0\n"
                                      "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\n"
                                      "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\nq\n";
inline const std::vector<uint8_t> PacketImageCode{0x31, 0x40, 0x00, 0x24, 0x3F, 0x40, 0x34, 0x12};

}  // namespace vantor::test
