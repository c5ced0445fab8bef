// The port's side of the loader's protocol: the link the protocol reaches the port through, and
// the requests the operations make.
#include "bootload/bootload_port.h"

#include <optional>

namespace vantor {

int CBootloadPort::Link::Send(const uint8_t* data, uint32_t count)
{
    return port_.WritePort(data, count);
}

int CBootloadPort::Link::Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs)
{
    return port_.ReadPort(buffer, count, read, timeoutMs);
}

bool CBootloadPort::Link::TakeLoneByte(uint8_t& byte)
{
    if (port_.stopped_ || port_.commPort_ == nullptr)
        return false;
    uint32_t errors = 0;
    CommQueueStatus queue;
    port_.commPort_->GetStatus(errors, queue);
    uint32_t read = 0;
    return queue.cbInQue == 1 && port_.commPort_->ReadPort(&byte, 1, read) && read == 1;
}

bool CBootloadPort::Link::StopHere()
{
    return port_.StopHere();
}

int CBootloadPort::Link::Fail(int32_t kind, std::string text)
{
    return port_.Fail(kind, std::move(text));
}

const std::string& CBootloadPort::Link::FailureText() const
{
    return port_.lastError_;
}

int32_t CBootloadPort::Link::FailureKind() const
{
    return port_.lastErrorKind_;
}

std::string CBootloadPort::Link::NothingHeardHint() const
{
    return std::string(port_.access_->NoAnswerSinceStartHint());
}

LoaderAnswer CBootloadPort::Ask(const LoaderRequest& request, std::span<uint8_t> readInto)
{
    // Automatic, and the target not started through this port: the first request finds the
    // loader's generation first.
    if (!EnsureFamilyFound())
        return LoaderAnswer::NotSent;
    const std::optional<LoaderAnswer> unreached = ReachPageOf(request);
    const LoaderAnswer answer = unreached ? *unreached : protocol_->Exchange(request, readInto);
    refused_ = answer == LoaderAnswer::Refused;
    return answer;
}

namespace {
// The requests whose address names memory, and so lies in a memory page: the password and the mass
// erase carry the loader's own, in the first page. The rate settings ride in the address field
// instead, and the requests of the packet loaders never reach a loader with memory pages.
bool CarriesMemoryAddress(LoaderCommand command)
{
    switch (command) {
    case LoaderCommand::Write:
    case LoaderCommand::Read:
    case LoaderCommand::MassErase:
    case LoaderCommand::SegmentErase:
    case LoaderCommand::MainOrInfoErase:
    case LoaderCommand::Password:
    case LoaderCommand::LoadPC:
    case LoaderCommand::EraseCheck: return true;
    default: return false;
    }
}
}  // namespace

std::optional<LoaderAnswer> CBootloadPort::ReachPageOf(const LoaderRequest& request)
{
    const bool carriesAddress = CarriesMemoryAddress(request.command);
    const uint32_t page = request.address >> 16;
    if (!profile_.hasMemoryOffset || !carriesAddress || memoryPage_ == page)
        return std::nullopt;
    // Not known again until the loader has acknowledged the new one.
    memoryPage_.reset();
    const LoaderAnswer answer =
        protocol_->Exchange({.command = LoaderCommand::SetMemoryOffset, .address = page << 16}, {});
    if (answer != LoaderAnswer::Acknowledged)
        return answer;
    memoryPage_ = page;
    return std::nullopt;
}

int CBootloadPort::AskDone(const LoaderRequest& request)
{
    return Ask(request) == LoaderAnswer::Acknowledged ? 1 : 0;
}

int CBootloadPort::Sync()
{
    if (!EnsureFamilyFound())
        return 0;
    return protocol_->Probe();
}

}  // namespace vantor
