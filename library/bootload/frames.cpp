// Bootstrap loader frames: sync, the checksummed command frame, the acknowledge, mass erase and
// the password frame.
#include <algorithm>
#include <utility>

#include "bootload_port.h"
#include "format.h"

namespace vantor {

namespace {
constexpr uint8_t SyncByte = 0x80;
constexpr uint8_t AckByte = 0x90;
constexpr uint8_t NakByte = 0xA0;
constexpr uint8_t FrameHeader = 0x80;
constexpr uint16_t MaxDataLength = 250;
constexpr uint32_t HeaderSize = 8;
constexpr uint32_t AckTimeoutMs = 2500;
constexpr uint8_t CommandPassword = 0x10;
constexpr uint8_t CommandMassErase = 0x18;
constexpr uint16_t MassEraseAddress = 0xFF00;
constexpr uint16_t MassEraseKey = 0xA506;
constexpr uint32_t MassEraseExtraMs = 1000;
// The MSP430F41x data sheet (electrical characteristics, "Flash Memory": the cumulative mass erase
// time tCMErase and its note) asks for 200 ms of mass erase in all, reached by repeating the erase.
// One erase lasts 5297 cycles of the flash timing generator (tMass Erase there, and "Erasing Flash
// Memory" in the MSP430x4xx Family User's Guide), 11.1 ms at its fastest 476 kHz: the data sheet's
// worst case is 19 erases. The F22x4's 20 ms and the F1xx parts' single cycle need one.
constexpr uint32_t CumulativeMassErases = 19;

// The parts whose data sheets give a cumulative mass erase time that one erase falls short of:
// the MSP430F41x (tCMErase 200 ms) and the MSP430F41x2 (SLAS648, "flash memory": tCMErase 200 ms,
// note 2 with the 19 cycles), whose processor information starts with the type bytes F4 1x. The
// F1xx and F2xx data sheets give none or one a single erase covers (F22x4: 20 ms).
bool NeedsCumulativeMassErase(const std::string& processorType)
{
    return processorType.size() >= 3 && processorType.compare(0, 3, "F41") == 0;
}
}  // namespace

bool CBootloadPort::CumulativeEraseShort() const
{
    return LoaderVersionKnown() && NeedsCumulativeMassErase(processorType_) && massErases_ < CumulativeMassErases;
}

uint16_t BslChecksum(std::span<const uint8_t> frame)
{
    uint8_t ckl = 0;
    uint8_t ckh = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (i % 2 == 0)
            ckl ^= frame[i];
        else
            ckh ^= frame[i];
    }
    return static_cast<uint16_t>(static_cast<uint8_t>(~ckl) | static_cast<uint8_t>(~ckh) << 8);
}

int CBootloadPort::CheckDataLength(uint32_t dataLength)
{
    if (dataLength > MaxDataLength)
        return Fail(VantorFailureUsage,
                    Format("Data buffer must 250 bytes or less, tried %04X", static_cast<unsigned>(dataLength)));
    if (dataLength % 2 != 0)
        return Fail(VantorFailureUsage, Format("Data buffer must contain an even number of bytes, tried %04X",
                                               static_cast<unsigned>(dataLength)));
    return 1;
}

int CBootloadPort::SendCommand(uint8_t command, uint16_t address, uint16_t length, const uint8_t* data,
                               uint32_t dataLength)
{
    if (!CheckDataLength(dataLength))
        return 0;
    // A stop is taken before a frame, never within one: a loader left with half a frame would
    // take the next sync for part of it.
    if (StopHere())
        return 0;
    refused_ = false;
    // After a sync the loader takes the next 0x80 as a frame's header: a sync made ahead of this
    // frame stands for its own.
    const int synced = std::exchange(syncedAhead_, false) ? 1 : Sync();
    // Only the answer to the frame itself says whether the loader refused the command.
    refused_ = false;
    if (!synced)
        return 0;

    const uint8_t lengthField = static_cast<uint8_t>(dataLength + 4);
    std::array<uint8_t, HeaderSize + MaxDataLength> frame{
        static_cast<uint8_t>(FrameHeader | sequenceNumber_),
        command,
        lengthField,
        lengthField,
        static_cast<uint8_t>(address & 0xFF),
        static_cast<uint8_t>(address >> 8),
        static_cast<uint8_t>(length & 0xFF),
        static_cast<uint8_t>(length >> 8),
    };
    sequenceNumber_ = static_cast<uint8_t>((sequenceNumber_ + 1) % 16);
    if (dataLength > 0)
        std::copy_n(data, dataLength, frame.begin() + HeaderSize);

    const uint16_t sum = BslChecksum(std::span(frame.data(), HeaderSize + dataLength));
    const uint8_t checksum[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};

    // Header, data and checksum leave as three writes, each reported on the log channel.
    if (!WritePort(frame.data(), HeaderSize) || !WritePort(frame.data() + HeaderSize, dataLength) ||
        !WritePort(checksum, sizeof checksum))
        return 0;
    return 1;
}

int CBootloadPort::Sync()
{
    const uint8_t sync = SyncByte;
    if (!WritePort(&sync, 1))
        return FailWithin(Format("Unable to write status byte\n%s", lastError_.c_str()));
    // The loader answers a sync as it answers a frame.
    if (ReadAck(0))
        return 1;
    // Not a byte since the entry sequence: the lines most likely never started the loader.
    if (const std::string_view hint = access_->NoAnswerSinceStartHint(); !hint.empty() && !loaderHeard_)
        FailWithin(lastError_ + "\n" + std::string(hint));
    return 0;
}

int CBootloadPort::ReadAck(uint32_t extraTimeoutMs)
{
    uint8_t answer = 0;
    uint32_t read = 0;
    const bool readFailed = !ReadPort(&answer, 1, read, AckTimeoutMs + extraTimeoutMs);
    if (readFailed || read == 0) {
        const std::string text = Format("Unable to read ack\n%s", lastError_.c_str());
        return readFailed ? FailWithin(text) : Fail(VantorFailureNoAnswer, text);
    }
    loaderHeard_ = true;
    if (answer != AckByte) {
        refused_ = answer == NakByte;
        // Any other byte in its place is an answer garbled on the line, not a refusal.
        return Fail(refused_ ? VantorFailureRefused : VantorFailureNoAnswer,
                    Format("Ack failed, returned %02X", answer));
    }
    return 1;
}

int CBootloadPort::MassErase()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    SendText(1, "");
    SendLine("Performing mass erase");
    // One frame, as every part that needs one erase gets it. A part known from this session's
    // password to need more gets the rest at once: the loader stays unlocked through a mass erase.
    if (SendMassErase() && (!CumulativeEraseShort() || RepeatMassErase())) {
        SendLine("Mass erase successful", 1);
        return 1;
    }
    SendLine("Mass erase failed", 1);
    return 0;
}

int CBootloadPort::MassEraseCompletely()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    if (LoaderVersionKnown())
        return MassErase();
    SendText(1, "");
    SendLine("Performing mass erase");
    if (!SendMassErase()) {
        SendLine("Mass erase failed", 1);
        return 0;
    }
    // Whether one erase was enough depends on the part, which only the processor information
    // behind the erased device's password tells; that password step completes the erase where
    // the part needs more. Only the password frame and the read: a loader up to 1.10 gets its
    // patch with the password step of the caller's own, which is not needed here.
    SendLine("Mass erase frame acknowledged: the erased device's password tells the part");
    Password erased;
    erased.fill(0xFF);
    if (!UnlockCompletingErase(erased)) {
        if (stopped_)
            return 0;
        FailWithin(Format("Mass erase not confirmed: the part could not be told, and its flash may still hold its "
                          "program\n%s",
                          lastError_.c_str()));
        SendLine("Mass erase not confirmed", 1);
        return 0;
    }
    SendLine("Mass erase successful", 1);
    return 1;
}

int CBootloadPort::SendMassErase()
{
    if (!SendCommand(CommandMassErase, MassEraseAddress, MassEraseKey, nullptr, 0) || !ReadAck(MassEraseExtraMs))
        return 0;
    // From here on nothing written before can be relied on, erased or not.
    ++massErases_;
    erasePending_ = true;
    erasedFlash_ = false;
    written_.reset();
    return 1;
}

// The loader cannot say which part it runs on before the password, and the version command that
// needs none exists only on some loaders (not on the F41x's 1.40). One mass erase frame is all a
// part that needs one erase ever gets. On the others the erase is found unfinished in one of two
// ways: the erased device's password refused right after it (a finished mass erase leaves 0xFF in
// the vectors), or that password taken while the processor information names a part that needs
// more erases than were sent (the vectors already 0xFF, as a write stopped before its last frame
// leaves them). The rest of the data sheet's worst case then follows at once, whatever the flash
// clock.
int CBootloadPort::CompleteMassErase(const std::string& why)
{
    SendLine(why);
    if (!RepeatMassErase()) {
        SendLine("Mass erase failed", 1);
        return 0;
    }
    SendLine("Mass erase successful", 1);
    return 1;
}

int CBootloadPort::RepeatMassErase()
{
    while (massErases_ < CumulativeMassErases)
        if (!SendMassErase())
            return 0;
    return 1;
}

int CBootloadPort::SendPassword(const Password& password)
{
    if (!SendCommand(CommandPassword, PasswordAddress, static_cast<uint16_t>(password.size()), password.data(),
                     static_cast<uint32_t>(password.size()))) {
        SendLine("Set password failed", 1);
        return 0;
    }
    if (!ReadAck(0)) {
        SendLine("Set password acknowledge failed", 1);
        return 0;
    }
    return 1;
}

int CBootloadPort::GetPasswordData(uint8_t* buffer, uint32_t size, int32_t& count)
{
    count = 0;
    if (size < password_.size())
        return Fail(VantorFailureUsage, "Insufficient password buffer size");
    std::copy(password_.begin(), password_.end(), buffer);
    count = static_cast<int32_t>(password_.size());
    return 1;
}

}  // namespace vantor
