#include "frame/port_session.h"

#include <sys/stat.h>

#include "frame/command_guard.h"
#include "frame/device_lines.h"
#include "frame/library_binding.h"
#include "frame/port_failure.h"
#include "vantor.h"

namespace vantor::frame {

namespace {

// The device node a port name leads to now, following links such as /dev/serial/by-id/...
bool DeviceOf(const QString& port, dev_t& device, ino_t& node)
{
    if (!port.contains(QLatin1Char('/')))
        return false;
    struct stat status {};
    if (::stat(port.toLocal8Bit().constData(), &status) != 0)
        return false;
    device = status.st_rdev;
    node = status.st_ino;
    return true;
}

}  // namespace

PortSession::PortSession(LibraryBinding& binding, CommandGuard& guard, Reports reports)
    : binding_(binding), guard_(guard), reports_(std::move(reports))
{
    if (!reports_.openFailure)
        reports_.openFailure = reports_.failure;
}

int PortSession::Open(const QString& port, const QString& patchFile)
{
    CommandGuard::Scope running(guard_);
    if (IsOpen_VANTOR() != 0)
        Close();
    port_ = port;
    patchFile_ = patchFile;
    lost_ = false;
    hasDevice_ = DeviceOf(port_, device_, node_);
    binding_.Register();
    if (const std::string refusal = ApplyConnection(connection_); !refusal.empty()) {
        reports_.openFailure(refusal);
        return 0;
    }
    // The adapter's own line says how the board is reached; direct wiring has none.
    if (connection_.Direct()) {
        reports_.log("", 1);
        reports_.log(ConnectionLine(connection_).toStdString(), 0);
    }
    if (Open_VANTOR(port_.toLocal8Bit().constData(), 9600) == 0) {
        reports_.openFailure(LastErrorText());
        return 0;
    }
    reports_.flushLog();
    if (UsePatchFile() == 0)
        return 0;
    ShowAdapterInfo();
    return 1;
}

int PortSession::UsePatchFile()
{
    const QByteArray name = patchFile_.toLocal8Bit();
    if (SetPatchFile_VANTOR(name.constData()) != 0) {
        reports_.log("\nUsing patch file " + name.toStdString(), 1);
        return 1;
    }
    const std::string text = LastErrorText();
    // The packet loaders take no patch: the library says so, and the port serves them without it.
    if (connection_.Applied() == VantorLoaderFamilyFlash5xx || connection_.Applied() == VantorLoaderFamilyFram) {
        reports_.log("", 1);
        reports_.log(text, 1);
        return 1;
    }
    // Few targets need a patch and none is installed: its absence under the default name is
    // logged, and a target that needs it fails later with the library's own text.
    if (IsAbsentDefaultPatch(patchFile_)) {
        reports_.log("", 1);
        reports_.log(text, 1);
        return 1;
    }
    reports_.openFailure(text);
    return 0;
}

int PortSession::ShowAdapterInfo()
{
    CommandGuard::Scope running(guard_);
    const int result = InitializeAdapter_VANTOR();
    if (result == 0)
        reports_.failure(LastErrorText());
    const QString line = ReadAdapterLine();
    reports_.log("", 1);
    reports_.log(line.toStdString(), 0);
    return result;
}

// Not const although it could be: the line reaches the window through the reports.
QString PortSession::ReadAdapterLine()  // NOLINT(readability-make-member-function-const)
{
    uint16_t version = 0;
    uint32_t serial = 0;
    GetAdapterInfo_VANTOR(&version, &serial);
    QString line = AdapterLine(version, serial);
    reports_.adapterLine(line);
    return line;
}

void PortSession::Close()
{
    CommandGuard::Scope running(guard_);
    Close_VANTOR();
    reports_.flushLog();
}

void PortSession::NoteFailure(const std::string& text)
{
    if (IsPortFailure(text))
        lost_ = true;
}

bool PortSession::DeviceChanged() const
{
    dev_t device = 0;
    ino_t node = 0;
    return hasDevice_ && (!DeviceOf(port_, device, node) || device != device_ || node != node_);
}

bool PortSession::ReopenIfLost()
{
    if (IsOpen_VANTOR() == 0 || (!lost_ && !DeviceChanged()))
        return true;
    reports_.log("", 1);
    reports_.log("The device behind " + port_.toStdString() + " went away; opening the port again", 1);
    return Open(port_, patchFile_) != 0;
}

}  // namespace vantor::frame
