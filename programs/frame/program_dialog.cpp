#include "frame/program_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <array>

#include "frame/image_filters.h"
#include "frame/port_list.h"
#include "frame/port_list_box.h"
#include "frame/user_dialogs.h"
#include "settings/settings_store.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace vantor::frame {

namespace {

// The control that had the focus when the commands were last disabled, shared by every dialog
// of the process; a control that has gone since is simply not focused.
QPointer<QWidget> rememberedFocus;

QString IdName(int id)
{
    return QStringLiteral("id%1").arg(id);
}

}  // namespace

QString AccessibleCaption(const QString& caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

ProgramDialog::ProgramDialog(UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun)
    : dialogs_(dialogs), store_(store), units_(DialogFont()), ddx_(dialogs, this),
      binding_([this](int32_t kind, const void* record) { OnLibraryNotify(kind, record); }, dialogs),
      portForThisRun_(std::move(portForThisRun))
{
    setFont(DialogFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

ProgramDialog::~ProgramDialog() = default;

void ProgramDialog::EnableCommands(int enable)
{
    if (enable == 0)
        rememberedFocus = QApplication::focusWidget();
    for (QWidget* control : commands_)
        control->setEnabled(enable != 0);
    if (enable == 1 && rememberedFocus)
        rememberedFocus->setFocus(Qt::OtherFocusReason);
    OnCommandsEnabled(enable);
}

std::optional<ProgramDialog::ImageChoice> ProgramDialog::PromptForImage(bool newFile, const QString& folder)
{
    const FileChoice choice = newFile ? dialogs_.SaveFile(this, SaveImageFilters(), folder)
                                      : dialogs_.OpenFile(this, OpenImageFilters(), folder);
    if (!choice.chosen)
        return std::nullopt;
    if (newFile)
        return ImageChoice{choice.path, choice.filterIndex == 1 || choice.filterIndex == 2 ? choice.filterIndex : 0};
    int32_t type = FileTypeOfFilter(choice.filterIndex);
    if (choice.filterIndex == AllImagesFilter) {
        if (const QString refusal = FileTypeOfContent(choice.path, type); !refusal.isEmpty())
            ShowProblem(dialogs_, this, refusal);
    }
    return ImageChoice{choice.path, type};
}

void ProgramDialog::ReopenPort(const QString& port, const QString& patchFile)
{
    CommandGuard::Scope running(guard_);
    session_->Close();
    EnableCommands(1);
    if (session_->Open(port, patchFile) != 0)
        return;
    dialogs_.MessageBox(this, QStringLiteral("Comm Port Error"),
                        QStringLiteral("Failed to open bootloader port.  Reopen before attempting to use application"),
                        BoxIcon::None, BoxButtons::Ok);
    EnableCommands(0);
}

void ProgramDialog::SetPortSession(PortSession::Reports reports)
{
    session_ = std::make_unique<PortSession>(binding_, guard_, std::move(reports));
}

void ProgramDialog::NoteFailure(const std::string& text)
{
    if (session_)
        session_->NoteFailure(text);
}

QStringList ProgramDialog::NewSettingsProblems()
{
    const QStringList problems = store_.Problems();
    QStringList lines;
    for (const QString& problem : std::as_const(connectionProblems_))
        lines << QStringLiteral("Settings (%1): %2").arg(store_.FilePath(), problem);
    connectionProblems_.clear();
    for (qsizetype i = toldProblems_; i < problems.size(); ++i)
        lines << QStringLiteral("Settings (%1): %2").arg(store_.FilePath(), problems[i]);
    toldProblems_ = problems.size();
    return lines;
}

void ProgramDialog::OnPortSelected(QComboBox* list, const std::function<void()>& change)
{
    portChoice_.Picked();
    if (!guard_.Busy()) {
        change();
        return;
    }
    const QString chosen = list->currentText();
    guard_.WhenIdle(QStringLiteral("port"), [list, chosen, change] {
        list->setCurrentIndex(list->findText(chosen));
        change();
    });
}

void ProgramDialog::EndDialog()
{
    RunShutdownOnce();
    guard_.ShutDown();
    // A stop asked for this window's call must not outlive it.
    ClearStop_VANTOR();
    QDialog::done(QDialog::Rejected);
}

void ProgramDialog::EndOnSignal()
{
    dialogs_.EndAll(this);
    if (connectionDialog_)
        connectionDialog_->reject();
    // A write of a whole flash takes minutes at 9600 baud; a service manager waits far less.
    if (guard_.Busy())
        RequestStop_VANTOR();
    EndWhenIdle();
}

void ProgramDialog::EndWhenIdle()
{
    guard_.WhenIdle(QStringLiteral("close"), [this] { EndDialog(); });
}

void ProgramDialog::RunShutdownOnce()
{
    if (!ended_) {
        ended_ = true;
        OnDestroy();
    }
}

void ProgramDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (guard_.Busy()) {
        guard_.WhenIdle(QStringLiteral("close"), [this] { close(); });
        return;
    }
    if (CanClose())
        EndDialog();
}

void ProgramDialog::SetDialogSize(int width, int height)
{
    setFixedSize(units_.ToPixels(width, height));
}

QLabel* ProgramDialog::MakeLabel(int id, const QString& text, int x, int y, int width, int height)
{
    auto* label = new QLabel(text, this);
    if (id != 0)
        label->setObjectName(IdName(id));
    units_.Place(label, x, y, width, height);
    return label;
}

QPushButton* ProgramDialog::MakeButton(int id, const QString& text, int x, int y, int width, int height)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(IdName(id));
    button->setAccessibleName(AccessibleCaption(text));
    button->setAutoDefault(false);
    units_.Place(button, x, y, width, height);
    return button;
}

QLineEdit* ProgramDialog::MakeEdit(int id, const QString& accessibleName, EditStyle style, int x, int y, int width,
                                   int height)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(IdName(id));
    edit->setAccessibleName(accessibleName);
    ApplyEditStyle(edit, style);
    units_.Place(edit, x, y, width, height);
    return edit;
}

QPlainTextEdit* ProgramDialog::MakeLogView(int id, int x, int y, int width, int height)
{
    auto* view = new QPlainTextEdit(this);
    view->setObjectName(IdName(id));
    view->setAccessibleName(QStringLiteral("Event log"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setUndoRedoEnabled(false);
    units_.Place(view, x, y, width, height);
    return view;
}

QPushButton* ProgramDialog::MakeCommand(int id, const QString& text, int x, int y, int width, int height,
                                        std::function<void()> handler)
{
    auto* button = MakeButton(id, text, x, y, width, height);
    connect(button, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    return button;
}

PortListBox* ProgramDialog::MakePortList(int id, int fixedPorts, int x, int y, int width, int height,
                                         std::function<void()> change)
{
    auto* list = new PortListBox(this);
    portList_ = list;
    fixedPorts_ = fixedPorts;
    list->setObjectName(IdName(id));
    list->setAccessibleName(QStringLiteral("Serial Port"));
    // The rectangle's height is the dropped-down list's; the closed box is one edit high.
    units_.Place(list, x, y, width, 12);
    list->setMaxVisibleItems(std::max(1, (height - 12) / 8));
    connect(list, &QComboBox::activated, this,
            [this, list, change = std::move(change)] { OnPortSelected(list, change); });
    list->addItems(ComPorts(fixedPorts));
    return list;
}

void ProgramDialog::OfferPorts(const QString& stored)
{
    portList_->clear();
    portList_->addItems(PortChoices(ComPorts(fixedPorts_), MachinePorts(), stored));
}

QCheckBox* ProgramDialog::MakeCheck(int id, const QString& text, int x, int y, int width, int height)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(IdName(id));
    box->setAccessibleName(AccessibleCaption(text));
    units_.Place(box, x, y, width, height);
    return box;
}

void ProgramDialog::MakeHiddenOkCancel(int okX, int okY, int cancelX, int cancelY)
{
    auto* ok = MakeButton(1, QStringLiteral("OK"), okX, okY, 50, 14);
    ok->setDefault(true);
    ok->hide();
    auto* cancel = MakeButton(2, QStringLiteral("Cancel"), cancelX, cancelY, 50, 14);
    cancel->hide();
}

void ProgramDialog::AddAboutEntry(const QString& text, std::function<void()> show)
{
    auto* about = new QAction(text, this);
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    about->setShortcutContext(Qt::WindowShortcut);
    connect(about, &QAction::triggered, this, [show = std::move(show)] { show(); });
    addAction(about);
    auto* connection = new QAction(QStringLiteral("&Connection..."), this);
    connection->setObjectName(QStringLiteral("connection"));
    connect(connection, &QAction::triggered, this, [this] { ShowConnection(); });
    addAction(connection);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ProgramDialog::LoadConnection()
{
    connection_ = ReadConnection(store_, connectionProblems_);
    if (session_)
        session_->SetConnection(connection_);
    OnConnectionChanged();
}

void ProgramDialog::ShowConnection()
{
    if (ended_)
        return;
    // Asked for while a command runs (the context menu opens under the library's waits): the
    // dialog shows once the command is over, never with a call under it.
    if (guard_.Busy()) {
        guard_.WhenIdle(QStringLiteral("connection"), [this] { ShowConnection(); });
        return;
    }
    CommandGuard::Scope running(guard_);
    ConnectionDialog dialog(this, connection_);
    connectionDialog_ = &dialog;
    const int answer = dialog.exec();
    connectionDialog_ = nullptr;
    if (answer != QDialog::Accepted || ended_)
        return;
    connection_ = dialog.Chosen();
    WriteConnection(store_, connection_);
    TellSettingsProblems();
    session_->SetConnection(connection_);
    ddx_.Take();
    OnConnectionChanged();
    ddx_.Show();
    ReopenPort(session_->Port(), session_->PatchFile());
}

}  // namespace vantor::frame
