// The ROM loader's frames on the wire. The rules are those of TI's bootloader user's guide,
// SLAU319 "MSP430 Programming With the Bootloader": the synchronization sequence (2.1), the frame
// and its checksum (2.3), the commands (2.2, 2.4.4) and their keys.
#include "bootload/rom_loader_protocol.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/format.h"
#include "vantor_additions.h"

namespace vantor {

namespace {
constexpr uint8_t SyncByte = 0x80;
constexpr uint8_t AckByte = 0x90;
constexpr uint8_t NakByte = 0xA0;
constexpr uint8_t FrameHeader = 0x80;
constexpr uint16_t MaxDataLength = 250;
constexpr uint32_t HeaderSize = 8;
constexpr uint8_t AnswerHeader = 0x80;
constexpr uint32_t AnswerOverhead = 6;  // header, second byte, L1, L2 and two checksum bytes
// The answer's length bytes have 8 bits, so no larger read can ever be answered.
constexpr uint32_t MaxReadSize = 0xFF;

constexpr uint8_t CommandPassword = 0x10;
constexpr uint8_t CommandWrite = 0x12;
constexpr uint8_t CommandRead = 0x14;
constexpr uint8_t CommandSegmentErase = 0x16;
constexpr uint8_t CommandMassErase = 0x18;
constexpr uint8_t CommandLoadPC = 0x1A;
constexpr uint8_t CommandEraseCheck = 0x1C;
constexpr uint8_t CommandChangeBaudRate = 0x20;
constexpr uint8_t CommandSetMemoryOffset = 0x21;
constexpr uint16_t MassEraseAddress = 0xFF00;
constexpr uint16_t MassEraseKey = 0xA506;
constexpr uint16_t SegmentEraseKey = 0xA502;
// SLAU319 2.4.4.6 (Erase Main or Info) and Table 2-1: the segment erase's command with this key
// erases the whole section, main or information memory, that holds the address.
constexpr uint16_t MainOrInfoEraseKey = 0xA504;

constexpr ProtocolLimits RomLimits = {16, MaxDataLength, true, MaxReadSize};

// The loader's fields are 16 bits wide; the engine has checked the address against the family's
// limit before it asks.
uint16_t Field(size_t value)
{
    return static_cast<uint16_t>(value);
}
}  // namespace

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

RomLoaderProtocol::RomLoaderProtocol(LoaderLink& link, const LoaderFamily& family) : link_(link), family_(family) {}

const ProtocolLimits& RomLoaderProtocol::Limits() const
{
    return RomLimits;
}

void RomLoaderProtocol::StartSession(bool nothingHeardYet)
{
    sequenceNumber_ = 0;
    syncedAhead_ = false;
    if (nothingHeardYet)
        loaderHeard_ = false;
}

int RomLoaderProtocol::Probe()
{
    if (!Sync())
        return 0;
    // After a sync the loader takes the next 0x80 as a frame's header: this sync stands for the
    // next frame's own.
    syncedAhead_ = true;
    return 1;
}

int RomLoaderProtocol::CheckWriteData(uint32_t dataLength)
{
    if (dataLength > MaxDataLength)
        return link_.Fail(VantorFailureUsage,
                          Format("Data buffer must 250 bytes or less, tried %04X", static_cast<unsigned>(dataLength)));
    if (dataLength % 2 != 0)
        return link_.Fail(VantorFailureUsage, Format("Data buffer must contain an even number of bytes, tried %04X",
                                                     static_cast<unsigned>(dataLength)));
    return 1;
}

LoaderAnswer RomLoaderProtocol::Exchange(const LoaderRequest& request, std::span<uint8_t> readInto)
{
    const auto acknowledged = [&](uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data,
                                  uint32_t extraTimeoutMs) {
        return SendFrame(command, address, length, data) ? ReadAck(extraTimeoutMs) : LoaderAnswer::NotSent;
    };
    const uint16_t address = Field(request.address);
    switch (request.command) {
    case LoaderCommand::Write: return acknowledged(CommandWrite, address, Field(request.data.size()), request.data, 0);
    case LoaderCommand::Read:
        if (!SendFrame(CommandRead, address, Field(request.length), {}))
            return LoaderAnswer::NotSent;
        return ReadAnswer(request.address, readInto.first(request.length));
    case LoaderCommand::MassErase:
        return acknowledged(CommandMassErase, MassEraseAddress, MassEraseKey, {}, family_.massEraseExtraMs);
    case LoaderCommand::SegmentErase:
        return acknowledged(CommandSegmentErase, address, SegmentEraseKey, {}, family_.segmentEraseExtraMs);
    case LoaderCommand::MainOrInfoErase:
        return acknowledged(CommandSegmentErase, address, MainOrInfoEraseKey, {}, family_.massEraseExtraMs);
    case LoaderCommand::Password:
        return acknowledged(CommandPassword, address, Field(request.data.size()), request.data, 0);
    case LoaderCommand::LoadPC: return acknowledged(CommandLoadPC, address, 0, {}, 0);
    case LoaderCommand::EraseCheck:
        return acknowledged(CommandEraseCheck, address, Field(request.length), {}, family_.eraseCheckExtraMs);
    case LoaderCommand::ChangeRate: {
        // SLAU319 2.4.4.8: D1 and D2 ride in the address field, D3 in the length field.
        const std::span<const uint8_t> d = request.data;
        return acknowledged(CommandChangeBaudRate, static_cast<uint16_t>(d[0] | d[1] << 8), d[2], {}, 0);
    }
    case LoaderCommand::SetMemoryOffset:
        // SLAU319 2.2 Table 2-1 and 2.4.4.9: the offset rides in the length field (LL, LH), the
        // address field carries nothing and goes as 0; the loader then reaches offset << 16 plus
        // the 16-bit address of each later frame.
        return acknowledged(CommandSetMemoryOffset, 0, static_cast<uint16_t>(request.address >> 16), {}, 0);
    case LoaderCommand::CrcCheck:
    case LoaderCommand::Version:
    case LoaderCommand::BufferSize:
    case LoaderCommand::UnlockInfo:
        // The packet loaders' requests: this loader has no such command, so nothing goes out.
        link_.Fail(VantorFailureUsage, "The ROM bootstrap loader has no such command");
        return LoaderAnswer::NotSent;
    }
    return LoaderAnswer::NotSent;
}

int RomLoaderProtocol::SendFrame(uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data)
{
    const auto dataLength = static_cast<uint32_t>(data.size());
    if (!CheckWriteData(dataLength))
        return 0;
    // A stop is taken before a frame, never within one: a loader left with half a frame would
    // take the next sync for part of it.
    if (link_.StopHere())
        return 0;
    // After a sync the loader takes the next 0x80 as a frame's header: a sync made ahead of this
    // frame stands for its own.
    if (!std::exchange(syncedAhead_, false) && !Sync())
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
    std::copy(data.begin(), data.end(), frame.begin() + HeaderSize);

    const uint16_t sum = BslChecksum(std::span(frame.data(), HeaderSize + dataLength));
    const uint8_t checksum[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};

    // Header, data and checksum leave as three writes, each reported on the log channel.
    if (!link_.Send(frame.data(), HeaderSize) || !link_.Send(frame.data() + HeaderSize, dataLength) ||
        !link_.Send(checksum, sizeof checksum))
        return 0;
    return 1;
}

int RomLoaderProtocol::Sync()
{
    const uint8_t sync = SyncByte;
    if (!link_.Send(&sync, 1))
        return link_.Fail(link_.FailureKind(), Format("Unable to write status byte\n%s", link_.FailureText().c_str()));
    // The loader answers a sync as it answers a frame.
    if (ReadAck(0) == LoaderAnswer::Acknowledged)
        return 1;
    // Not a byte since the loader was started: the lines most likely never started it.
    const std::string hint = loaderHeard_ ? std::string() : link_.NothingHeardHint();
    if (!hint.empty())
        link_.Fail(link_.FailureKind(), link_.FailureText() + "\n" + hint);
    return 0;
}

LoaderAnswer RomLoaderProtocol::ReadAck(uint32_t extraTimeoutMs)
{
    uint8_t answer = 0;
    uint32_t read = 0;
    const bool readFailed = !link_.Receive(&answer, 1, read, family_.ackTimeoutMs + extraTimeoutMs);
    if (readFailed || read == 0) {
        const std::string text = Format("Unable to read ack\n%s", link_.FailureText().c_str());
        link_.Fail(readFailed ? link_.FailureKind() : VantorFailureNoAnswer, text);
        return LoaderAnswer::Failed;
    }
    loaderHeard_ = true;
    if (answer == AckByte)
        return LoaderAnswer::Acknowledged;
    const bool refused = answer == NakByte;
    // Any other byte in its place is an answer garbled on the line, not a refusal.
    link_.Fail(refused ? VantorFailureRefused : VantorFailureNoAnswer, Format("Ack failed, returned %02X", answer));
    return refused ? LoaderAnswer::Refused : LoaderAnswer::Failed;
}

LoaderAnswer RomLoaderProtocol::ReadAnswer(uint32_t address, std::span<uint8_t> readInto)
{
    const auto size = static_cast<uint32_t>(readInto.size());
    const uint32_t answerSize = size + AnswerOverhead;
    uint8_t answer[MaxReadSize + AnswerOverhead];
    uint32_t read = 0;
    if (!link_.Receive(answer, answerSize, read, 20 * answerSize + 100)) {
        // A loader that refuses a read (locked, or a command it lacks) answers one DATA_NAK byte
        // in place of the data frame. Taken off the line, it tells the caller what happened and
        // does not stand in for the acknowledge of the next sync.
        uint8_t lone = 0;
        return link_.TakeLoneByte(lone) && lone == NakByte ? LoaderAnswer::Refused : LoaderAnswer::Failed;
    }
    const auto fail = [&](std::string text) {
        link_.Fail(VantorFailureNoAnswer, std::move(text));
        return LoaderAnswer::Failed;
    };
    if (read != answerSize)
        return fail(Format("Read request failed, read %04lX bytes", static_cast<unsigned long>(read)));
    if (answer[0] != AnswerHeader)
        return fail(Format("Read request failed, returned header %02X", answer[0]));
    if (answer[2] != size)
        return fail(Format("Read request failed, returned size parameter L1 %02X", answer[2]));
    if (answer[3] != size)
        return fail(Format("Read request failed, returned size parameter L2 %02X", answer[3]));
    // A byte changed on the line would otherwise reach the caller, or a verify, as target memory.
    const uint32_t checked = answerSize - 2;
    const uint16_t expected = BslChecksum(std::span(answer, checked));
    const uint16_t got = static_cast<uint16_t>(answer[checked] | answer[checked + 1] << 8);
    if (got != expected)
        return fail(Format("Read request failed, checksum at %04lX is %04X, expected %04X",
                           static_cast<unsigned long>(address), static_cast<unsigned>(got),
                           static_cast<unsigned>(expected)));
    std::copy_n(answer + 4, size, readInto.begin());
    return LoaderAnswer::Data;
}

}  // namespace vantor
