// The main window's controls at their places in dialog units, created in tab order, and the
// bindings between them and the dialog's fields.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "marlquin_dialog.h"
#include "port_list.h"

namespace vantor {

void CMarlquinDlg::CreateControls()
{
    const frame::EditStyle upper{.upperCase = true};
    auto* portLabel = MakeLabel(0, QStringLiteral("Serial Port  "), 270, 7, 35, 8);
    portList_ = MakeList(1005, QStringLiteral("Serial Port"), 270, 18, 50, 58);
    portLabel->setBuddy(portList_);
    logView_ = MakeLogView(1001, 7, 7, 254, 149);
    MakeHiddenOkCancel(229, 7, 229, 23);
    auto* clearLog = MakeButton(1000, QStringLiteral("Clear Log"), 270, 36, 50, 14);
    auto* powerOff = MakeButton(1023, QStringLiteral("Power Off"), 270, 88, 50, 14);
    auto* seize = MakeButton(1012, QStringLiteral("Seize Target"), 270, 106, 50, 14);
    auto* massErase = MakeButton(1007, QStringLiteral("Mass Erase"), 270, 124, 50, 14);
    auto* reset = MakeButton(1020, QStringLiteral("Reset Target"), 270, 142, 50, 14);
    MakeLabel(0, QStringLiteral("Password (32 bytes)  "), 7, 160, 73, 8);
    MakeLabel(0, QStringLiteral("00-0F "), 7, 172, 19, 8);
    password0Edit_ = MakeEdit(1002, QStringLiteral("Password 00-0F"), upper, 28, 170, 200, 12);
    MakeLabel(0, QStringLiteral("10-1F "), 7, 184, 19, 8);
    password1Edit_ = MakeEdit(1008, QStringLiteral("Password 10-1F"), upper, 28, 182, 200, 12);
    auto* fromImage = MakeButton(1003, QStringLiteral("..."), 229, 170, 15, 24);
    auto* erased = MakeButton(1006, QStringLiteral("FF"), 244, 170, 15, 24);
    auto* resend = MakeButton(1004, QStringLiteral("Resend"), 270, 175, 50, 14);
    MakeLabel(0, QStringLiteral("Transmit Data:  "), 7, 200, 58, 8);
    transmitEdit_ = MakeEdit(1061, QStringLiteral("Transmit Data"), {}, 7, 210, 254, 12);
    auto* write = MakeButton(1063, QStringLiteral("Write"), 270, 209, 50, 14);
    MakeLabel(0, QStringLiteral("Receive Data:  "), 7, 226, 58, 8);
    receiveEdit_ = MakeEdit(1062, QStringLiteral("Receive Data"), {}, 7, 236, 254, 12);
    receiveEdit_->setReadOnly(true);
    auto* read = MakeButton(1064, QStringLiteral("Read"), 270, 235, 50, 14);
    MakeLabel(0, QStringLiteral("Start Address: "), 65, 256, 50, 8);
    addressEdit_ = MakeEdit(1013, QStringLiteral("Start Address"), upper, 117, 254, 24, 12);
    MakeLabel(0, QStringLiteral("Byte Count:  "), 147, 256, 38, 8);
    countEdit_ =
        MakeEdit(1011, QStringLiteral("Byte Count"), {.upperCase = true, .digitsOnly = true}, 186, 254, 24, 12);
    targetLabel_ = MakeLabel(1019, QStringLiteral("n/a"), 217, 251, 108, 8);
    auto* writeFile = MakeButton(1016, QStringLiteral("Write File..."), 7, 271, 50, 14);
    auto* readFile = MakeButton(1017, QStringLiteral("Read File..."), 69, 271, 50, 14);
    auto* verifyFile = MakeButton(1018, QStringLiteral("Verify File..."), 131, 271, 50, 14);
    auto* eraseSector = MakeButton(1014, QStringLiteral("Erase Sector"), 211, 271, 50, 14);
    auto* loadPc = MakeButton(1015, QStringLiteral("Load PC"), 270, 271, 50, 14);
    adapterLabel_ = MakeLabel(1021, QStringLiteral("n/a"), 217, 260, 108, 8);
    verifyBox_ = MakeCheck(1024, QStringLiteral("Verify Writes  "), 7, 255, 57, 10);

    portList_->addItems(frame::ComPorts(8));
    connect(portList_, &QComboBox::activated, this, [this] { OnPortChange(); });
    connect(clearLog, &QPushButton::clicked, this, [this] { ClearLog(); });

    SetCommandControls({write,          read,           fromImage,  massErase,    resend,      erased,
                        writeFile,      readFile,       verifyFile, loadPc,       eraseSector, seize,
                        reset,          clearLog,       powerOff,   addressEdit_, countEdit_,  transmitEdit_,
                        password0Edit_, password1Edit_, portList_,  verifyBox_});
}

void CMarlquinDlg::BindFields()
{
    ddx_.BindList(portList_, &portName_);
    ddx_.BindText(password0Edit_, &password0_);
    ddx_.BindText(password1Edit_, &password1_);
    ddx_.BindText(addressEdit_, &startAddress_, 4);
    ddx_.BindText(receiveEdit_, &receiveData_);
    ddx_.BindText(transmitEdit_, &transmitData_);
    ddx_.BindNumber(countEdit_, &byteCount_, 1, 65536);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &verify_);
}

void CMarlquinDlg::FillPortList()
{
    const QStringList names = frame::PortChoices(frame::ComPorts(8), frame::MachinePorts(), portName_);
    portList_->clear();
    portList_->addItems(names);
}

}  // namespace vantor
