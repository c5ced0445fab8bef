// The device commands: each button checks the port, takes the fields, parses what it needs and
// makes its library calls with the commands disabled, nothing more. The technician puts the
// steps in order by hand.
#include <QFileInfo>

#include "frame/connection_dialog.h"
#include "frame/device_lines.h"
#include "frame/user_dialogs.h"
#include "image_check/image_check.h"
#include "marlquin/hex_text.h"
#include "marlquin/marlquin_dialog.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace vantor {

int CMarlquinDlg::Call(const std::function<int()>& call)
{
    justMassErased_ = false;
    EnableCommands(0);
    const int result = Session().ReopenIfLost() ? call() : 0;
    EnableCommands(1);
    return result;
}

bool CMarlquinDlg::CheckImage(const QString& path, int32_t fileType)
{
    const std::string refusal = imagecheck::CheckImageFile(path.toLocal8Bit().toStdString(), fileType);
    if (refusal.empty())
        return true;
    ShowAndLog(refusal);
    return false;
}

bool CMarlquinDlg::RequirePort()
{
    if (IsOpen_VANTOR() != 0)
        return true;
    frame::ShowProblem(dialogs_, this, QStringLiteral("No active bootloader port"));
    return false;
}

bool CMarlquinDlg::ParseStartAddress(uint32_t& address)
{
    const auto number = ScanHexLong(fields_.startAddress);
    if (!number) {
        frame::ShowProblem(dialogs_, this, QStringLiteral("Unable to convert block address"));
        return false;
    }
    fields_.startAddress = QString::asprintf("%04X", *number);
    address = *number & (addressDigits_ > 4 ? 0xFFFFFFU : 0xFFFFU);
    return true;
}

bool CMarlquinDlg::ParseHexBytes(const QString& text, std::span<uint8_t> destination, const QString& tooFew)
{
    if (ParseByteList(text, destination))
        return true;
    frame::ShowProblem(dialogs_, this, tooFew);
    return false;
}

bool CMarlquinDlg::ParsePassword()
{
    const QString tooFew = QStringLiteral("Too few values specified for the password");
    const std::span<uint8_t> password(password_);
    return ParseHexBytes(fields_.password0, password.first(16), tooFew) &&
           ParseHexBytes(fields_.password1, password.last(16), tooFew);
}

void CMarlquinDlg::FormatPassword()
{
    const std::span<const uint8_t> password(password_);
    fields_.password0 = FormatByteList(password.first(16));
    fields_.password1 = FormatByteList(password.last(16));
}

bool CMarlquinDlg::ParseTransmitData()
{
    return ParseHexBytes(fields_.transmitData,
                         std::span<uint8_t>(transmitBuffer_).first(static_cast<size_t>(fields_.byteCount)),
                         QStringLiteral("Too few values specified for the given block count"));
}

void CMarlquinDlg::FormatReceiveData()
{
    fields_.receiveData =
        FormatByteList(std::span<const uint8_t>(receiveBuffer_).first(static_cast<size_t>(fields_.byteCount)));
}

void CMarlquinDlg::ShowTargetInfo()
{
    targetLine_ = frame::TargetLineFromLibrary();
    LogText(targetLine_.toStdString(), 0);
    LogLoaderLine();
}

void CMarlquinDlg::LogLoaderLine()
{
    if (const QString loader = frame::LoaderLineFromLibrary(); !loader.isEmpty()) {
        LogText("", 1);
        LogText(loader.toStdString(), 0);
    }
}

bool CMarlquinDlg::PasswordMaySend()
{
    // A packet loader erases the part's program on a wrong password (SLAU319 3.5.2.3, SLAU550
    // 4.4.2); right after its mass erase the erased password is the one it takes.
    if (justMassErased_ || !frame::MaySpeakToPacketLoader())
        return true;
    return dialogs_.MessageBox(this, frame::ProgramName(),
                               QStringLiteral("The 5xx/6xx and FRxx bootstrap loaders erase the part's program when "
                                              "the password is wrong.\nSend this password?"),
                               frame::BoxIcon::Exclamation, frame::BoxButtons::YesNo) == frame::BoxAnswer::Yes;
}

void CMarlquinDlg::OnMassErase()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() == 0)
        return;
    // Not MassErase_VANTOR on the ROM loader: on a part that needs a cumulative erase time its one
    // frame would be reported done with the old program still in the flash. The packet loaders
    // erase in one command (the FR4xx parts, which have none, as the library documents).
    const bool packet = frame::MaySpeakToPacketLoader();
    const int result = Call([packet] { return packet ? MassErase_VANTOR() : MassEraseCompletely_VANTOR(); });
    FlushEventLog();
    if (result == 0)
        ShowLastError();
    justMassErased_ = result != 0 && packet;
}

void CMarlquinDlg::OnPasswordFromImage()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() == 0)
        return;
    const auto image = PromptForImage(false);
    if (!image)
        return;
    ddx_.Take();
    if (image->fileType == 0 || !CheckImage(image->path, image->fileType) || !PasswordMaySend())
        return;
    const QByteArray path = image->path.toLocal8Bit();
    if (Call([&] { return SetPasswordFile_VANTOR(path.constData(), image->fileType); }) == 0) {
        ShowLastError();
        return;
    }
    ShowTargetInfo();
    int32_t count = 0;
    GetPasswordData_VANTOR(password_.data(), static_cast<uint32_t>(password_.size()), &count);
    FormatPassword();
    ddx_.Show();
}

void CMarlquinDlg::OnErasedPassword()
{
    {
        frame::CommandGuard::Scope running(Guard());
        ddx_.Take();
        password_.fill(0xFF);
        FormatPassword();
        ddx_.Show();
    }
    OnResend();
}

void CMarlquinDlg::OnResend()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() == 0)
        return;
    ddx_.Take();
    if (!ParsePassword())
        return;
    FormatPassword();
    if (!PasswordMaySend()) {
        ddx_.Show();
        return;
    }
    const int result = Call([this] { return SetPasswordData_VANTOR(password_.data()); });
    FlushEventLog();
    if (result == 0)
        ShowLastError();
    ShowTargetInfo();
    ddx_.Show();
}

void CMarlquinDlg::OnSeizeTarget()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    if (IsOpen_VANTOR() == 0)
        return;
    if (Call([] { return InitializeTarget_VANTOR(0); }) == 0)
        ShowLastError();
    else
        LogLoaderLine();
    Session().ReadAdapterLine();
    ddx_.Show();
}

void CMarlquinDlg::OnResetTarget()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() == 0)
        return;
    if (Call([] { return ResetTarget_VANTOR(); }) == 0)
        ShowLastError();
}

void CMarlquinDlg::OnPowerOff()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() == 0)
        return;
    if (Call([] { return PowerOff_VANTOR(); }) == 0)
        ShowLastError();
}

void CMarlquinDlg::OnRead()
{
    frame::CommandGuard::Scope running(Guard());
    if (!RequirePort() || !ddx_.Take())
        return;
    if (fields_.byteCount > 32) {
        frame::ShowProblem(dialogs_, this, QStringLiteral("Reads greater than 32 bytes not supported"));
        return;
    }
    uint32_t address = 0;
    if (!ParseStartAddress(address))
        return;
    uint32_t received = 0;
    const auto count = static_cast<uint32_t>(fields_.byteCount);
    if (Call([&] { return RxData_VANTOR(address, receiveBuffer_.data(), count, &received); }) == 0)
        ShowLastError();
    FormatReceiveData();
    ddx_.Show();
}

void CMarlquinDlg::OnWrite()
{
    frame::CommandGuard::Scope running(Guard());
    if (!RequirePort() || !ddx_.Take())
        return;
    if (fields_.byteCount > 32) {
        frame::ShowProblem(dialogs_, this, QStringLiteral("Writes greater than 32 bytes not supported"));
        return;
    }
    uint32_t address = 0;
    if (!ParseStartAddress(address) || !ParseTransmitData())
        return;
    const auto count = static_cast<uint32_t>(fields_.byteCount);
    if (Call([&] { return TxData_VANTOR(address, transmitBuffer_.data(), count, fields_.verify); }) == 0)
        ShowLastError();
    ddx_.Show();
}

void CMarlquinDlg::RunAddressCommand(const std::function<int(uint32_t)>& call)
{
    frame::CommandGuard::Scope running(Guard());
    if (!RequirePort())
        return;
    ddx_.Take();
    uint32_t address = 0;
    if (!ParseStartAddress(address))
        return;
    if (Call([&] { return call(address); }) == 0)
        ShowLastError();
    ddx_.Show();
}

void CMarlquinDlg::OnLoadPc()
{
    RunAddressCommand([](uint32_t address) { return LoadPC_VANTOR(address); });
}

void CMarlquinDlg::OnEraseSector()
{
    RunAddressCommand([](uint32_t address) { return SectorErase_VANTOR(address); });
}

void CMarlquinDlg::OnReadFile()
{
    frame::CommandGuard::Scope running(Guard());
    if (!RequirePort())
        return;
    const auto image = PromptForImage(true);
    if (!image || !ddx_.Take())
        return;
    uint32_t address = 0;
    if (!ParseStartAddress(address) || image->fileType == 0)
        return;
    // The library replaces an existing file; a read must never destroy an image unasked.
    if (QFileInfo::exists(image->path) &&
        dialogs_.MessageBox(this, frame::ProgramName(),
                            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(image->path),
                            frame::BoxIcon::Exclamation, frame::BoxButtons::YesNo) != frame::BoxAnswer::Yes)
        return;
    const QByteArray path = image->path.toLocal8Bit();
    const auto count = static_cast<uint32_t>(fields_.byteCount);
    if (Call([&] { return ReadFile_VANTOR(path.constData(), image->fileType, address, count); }) == 0)
        ShowLastError();
    ddx_.Show();
}

void CMarlquinDlg::RunImageCommand(const std::function<int(const char* path, int32_t type)>& call)
{
    frame::CommandGuard::Scope running(Guard());
    if (!RequirePort())
        return;
    const auto image = PromptForImage(false);
    if (!image)
        return;
    ddx_.Take();
    if (image->fileType == 0 || !CheckImage(image->path, image->fileType))
        return;
    const QByteArray path = image->path.toLocal8Bit();
    if (Call([&] { return call(path.constData(), image->fileType); }) == 0)
        ShowLastError();
    ddx_.Show();
}

void CMarlquinDlg::OnVerifyFile()
{
    RunImageCommand([](const char* path, int32_t type) { return VerifyFile_VANTOR(path, type); });
}

void CMarlquinDlg::OnWriteFile()
{
    RunImageCommand([this](const char* path, int32_t type) { return WriteFile_VANTOR(path, type, fields_.verify); });
}

}  // namespace vantor
