// The packet loaders' packets on the wire. The rules are those of TI's bootloader user's guides:
// SLAU319 "MSP430 Programming With the Bootloader", chapter 3 (the 5xx/6xx loader: the UART data
// packet with its acknowledge, Table 3-5 of the core commands, Table 3-6 of the core responses,
// Table 3-7 of the messages), and SLAU550 "MSP430 FRAM Device Bootloader", chapter 4 (the same
// packet; Table 4-6 of the acknowledges, Table 4-8 of the messages, Table 4-9 of the commands and
// the examples of 4.1.5).
#include "bootload/packet_loader_protocol.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bootload/bsl_crc.h"
#include "platform/format.h"
#include "vantor_additions.h"

namespace vantor {

namespace {
constexpr uint8_t PacketHeader = 0x80;
constexpr uint8_t AckOk = 0x00;
constexpr uint8_t ResponseData = 0x3A;
constexpr uint8_t ResponseMessage = 0x3B;
constexpr uint8_t MessageSuccess = 0x00;
// The command code and the three address bytes ahead of a write's data.
constexpr uint32_t CommandAndAddress = 4;
constexpr uint32_t AddressBits = 24;
constexpr uint32_t AddressLimit = 1U << AddressBits;
// The answer's bytes at 9600 baud with parity take some 1.15 ms each: 2 ms each leaves room.
constexpr uint32_t MsPerAnswerByte = 2;

constexpr uint8_t CommandWrite = 0x10;
constexpr uint8_t CommandPassword = 0x11;
constexpr uint8_t CommandSegmentErase = 0x12;
constexpr uint8_t CommandUnlockInfo = 0x13;
constexpr uint8_t CommandMassErase = 0x15;
constexpr uint8_t CommandCrcCheck = 0x16;
constexpr uint8_t CommandLoadPC = 0x17;
constexpr uint8_t CommandRead = 0x18;
constexpr uint8_t CommandVersion = 0x19;
constexpr uint8_t CommandBufferSize = 0x1A;
constexpr uint8_t CommandWriteFast = 0x1B;
constexpr uint8_t CommandChangeBaudRate = 0x52;

constexpr uint32_t CrcAnswerSize = 2;
constexpr uint32_t VersionAnswerSize = 4;
constexpr uint32_t BufferSizeAnswerSize = 2;

const char* RequestName(LoaderCommand command)
{
    switch (command) {
    case LoaderCommand::Write: return "write";
    case LoaderCommand::Read: return "read";
    case LoaderCommand::MassErase: return "mass erase";
    case LoaderCommand::SegmentErase: return "segment erase";
    case LoaderCommand::MainOrInfoErase: return "erase of the main or information memory";
    case LoaderCommand::Password: return "password";
    case LoaderCommand::LoadPC: return "load PC";
    case LoaderCommand::EraseCheck: return "erase check";
    case LoaderCommand::ChangeRate: return "change baud rate";
    case LoaderCommand::SetMemoryOffset: return "set memory offset";
    case LoaderCommand::CrcCheck: return "CRC check";
    case LoaderCommand::Version: return "TX BSL version";
    case LoaderCommand::BufferSize: return "TX buffer size";
    case LoaderCommand::UnlockInfo: return "unlock info";
    }
    return "request";
}

bool FamilyTakes(const PacketLoaderFacts& facts, LoaderCommand command)
{
    return (facts.commands >> static_cast<uint32_t>(command) & 1U) != 0;
}

void PutAddress(std::vector<uint8_t>& core, uint32_t address)
{
    core.push_back(static_cast<uint8_t>(address & 0xFF));
    core.push_back(static_cast<uint8_t>(address >> 8 & 0xFF));
    core.push_back(static_cast<uint8_t>(address >> 16 & 0xFF));
}

void PutLength(std::vector<uint8_t>& core, uint32_t length)
{
    core.push_back(static_cast<uint8_t>(length & 0xFF));
    core.push_back(static_cast<uint8_t>(length >> 8 & 0xFF));
}
}  // namespace

const char* PacketAckMeaning(uint8_t ack)
{
    // SLAU319 chapter 3 (the UART peripheral interface's error messages) and SLAU550 Table 4-6.
    switch (ack) {
    case 0x51: return "header incorrect";
    case 0x52: return "checksum incorrect";
    case 0x53: return "packet size zero";
    case 0x54: return "packet size exceeds the buffer";
    case 0x55: return "unknown error";
    case 0x56: return "unknown baud rate";
    default: return "";
    }
}

const char* PacketMessageMeaning(uint8_t message)
{
    // SLAU319 Table 3-7 and SLAU550 Table 4-8 (which lacks 02, 03, 06 and 08: no flash).
    switch (message) {
    case 0x00: return "success";
    case 0x01: return "write check failed";
    case 0x02: return "flash fail bit set";
    case 0x03: return "voltage change during program";
    case 0x04: return "BSL locked";
    case 0x05: return "password error";
    case 0x06: return "byte write forbidden";
    case 0x07: return "unknown command";
    case 0x08: return "packet length exceeds the buffer";
    default: return "";
    }
}

PacketLoaderProtocol::PacketLoaderProtocol(LoaderLink& link, const LoaderFamily& family)
    : link_(link), family_(family), facts_(*family.packet)
{
    TakeBufferSize(facts_.bufferSize);
}

void PacketLoaderProtocol::TakeBufferSize(uint32_t size)
{
    bufferSize_ = size;
    // SLAU319 chapter 3 ("D1 ... Dn"): a write's data is 4 less than the buffer; a read's answer
    // is kept as long, so that it fits the same buffer with its response code.
    limits_ = {AddressBits, size - CommandAndAddress, false, size - CommandAndAddress};
}

void PacketLoaderProtocol::StartSession(bool nothingHeardYet)
{
    // Another loader may answer now: its buffer is the family's until it tells its own.
    TakeBufferSize(facts_.bufferSize);
    if (nothingHeardYet)
        loaderHeard_ = false;
}

int PacketLoaderProtocol::Probe()
{
    const bool asksBuffer = FamilyTakes(facts_, LoaderCommand::BufferSize);
    std::array<uint8_t, VersionAnswerSize> answer{};
    const LoaderRequest request = {.command = asksBuffer ? LoaderCommand::BufferSize : LoaderCommand::Version};
    const LoaderAnswer got = Exchange(request, answer);
    // A locked loader refuses its version with a message of its own: it listens all the same.
    return got == LoaderAnswer::Data || (got == LoaderAnswer::Refused && refusedByMessage_) ? 1 : 0;
}

int PacketLoaderProtocol::CheckWriteData(uint32_t dataLength)
{
    if (dataLength > limits_.maxWriteData)
        return link_.Fail(VantorFailureUsage,
                          Format("Data buffer must be %u bytes or less, tried %04X",
                                 static_cast<unsigned>(limits_.maxWriteData), static_cast<unsigned>(dataLength)));
    return 1;
}

LoaderAnswer PacketLoaderProtocol::Unsendable(std::string text)
{
    link_.Fail(VantorFailureUsage, std::move(text));
    return LoaderAnswer::NotSent;
}

LoaderAnswer PacketLoaderProtocol::Exchange(const LoaderRequest& request, std::span<uint8_t> readInto)
{
    refusedByMessage_ = false;
    const LoaderCommand what = request.command;
    if (!FamilyTakes(facts_, what))
        return Unsendable(Format("The %s has no %s command", family_.name, RequestName(what)));
    // Every check that can refuse a request runs before its first byte leaves.
    const uint32_t span = what == LoaderCommand::Read || what == LoaderCommand::CrcCheck ? request.length
                          : what == LoaderCommand::Write ? static_cast<uint32_t>(request.data.size())
                                                         : 0;
    if (request.address >= AddressLimit || span > AddressLimit - request.address)
        return Unsendable(Format("Address %06lX%s lies beyond the loader's 24-bit addresses",
                                 static_cast<unsigned long>(request.address),
                                 span != 0 ? Format("+%lX", static_cast<unsigned long>(span)).c_str() : ""));

    std::vector<uint8_t> core;
    const auto withAddress = [&](uint8_t command) {
        core.push_back(command);
        PutAddress(core, request.address);
    };
    const auto answerInto = [&](uint32_t size) -> std::span<uint8_t> {
        return readInto.size() >= size ? readInto.first(size) : std::span<uint8_t>();
    };
    switch (what) {
    case LoaderCommand::Write:
        if (!CheckWriteData(static_cast<uint32_t>(request.data.size())))
            return LoaderAnswer::NotSent;
        // RX data block fast: the same write, but the loader sends its acknowledge alone.
        withAddress(request.unanswered ? CommandWriteFast : CommandWrite);
        core.insert(core.end(), request.data.begin(), request.data.end());
        return Ask(core[0], core, request.unanswered ? Reply::None : Reply::Message, 0, {});
    case LoaderCommand::Read:
        if (request.length == 0 || request.length > limits_.maxReadData || readInto.size() < request.length)
            return Unsendable(Format("Read length must be 1 to %u bytes, tried %04X",
                                     static_cast<unsigned>(limits_.maxReadData),
                                     static_cast<unsigned>(request.length)));
        withAddress(CommandRead);
        PutLength(core, request.length);
        return Ask(CommandRead, core, Reply::Data, 0, readInto.first(request.length));
    case LoaderCommand::MassErase:
        core.push_back(CommandMassErase);
        return AskErasing(CommandMassErase, core, facts_.massEraseAnswers ? Reply::Message : Reply::MessageIfAny);
    case LoaderCommand::SegmentErase:
        withAddress(CommandSegmentErase);
        return Ask(CommandSegmentErase, core, Reply::Message, family_.segmentEraseExtraMs, {});
    case LoaderCommand::Password:
        if (!CheckWriteData(static_cast<uint32_t>(request.data.size())))
            return LoaderAnswer::NotSent;
        core.push_back(CommandPassword);
        core.insert(core.end(), request.data.begin(), request.data.end());
        // A wrong password starts a mass erase before its message comes (SLAU319 chapter 3, "RX
        // Password"); on the FRAM parts no message may come at all.
        return AskErasing(CommandPassword, core, Reply::Message);
    case LoaderCommand::LoadPC:
        // SLAU319 chapter 3 ("Load PC"): the loader calls the address and is left, so no core
        // response follows its acknowledge.
        withAddress(CommandLoadPC);
        return Ask(CommandLoadPC, core, Reply::None, 0, {});
    case LoaderCommand::ChangeRate: {
        const bool known = request.data.size() == 1 && std::ranges::any_of(facts_.rates, [&](const PacketRate& rate) {
                               return rate.code == request.data[0];
                           });
        if (!known)
            return Unsendable("Change baud rate needs one of the loader's rate codes");
        // An interface command: the acknowledge alone answers it, at the old rate; the host
        // switches after it.
        core = {CommandChangeBaudRate, request.data[0]};
        return Ask(CommandChangeBaudRate, core, Reply::None, 0, {});
    }
    case LoaderCommand::CrcCheck:
        if (request.length == 0 || request.length > 0xFFFF || answerInto(CrcAnswerSize).empty())
            return Unsendable(Format("CRC check length must be 1 to FFFF bytes, tried %lX",
                                     static_cast<unsigned long>(request.length)));
        withAddress(CommandCrcCheck);
        PutLength(core, request.length);
        return Ask(CommandCrcCheck, core, Reply::Data, family_.eraseCheckExtraMs, answerInto(CrcAnswerSize));
    case LoaderCommand::Version:
        if (answerInto(VersionAnswerSize).empty())
            return Unsendable("TX BSL version answers 4 bytes");
        core.push_back(CommandVersion);
        return Ask(CommandVersion, core, Reply::Data, 0, answerInto(VersionAnswerSize));
    case LoaderCommand::BufferSize: {
        if (answerInto(BufferSizeAnswerSize).empty())
            return Unsendable("TX buffer size answers 2 bytes");
        core.push_back(CommandBufferSize);
        const std::span<uint8_t> size = answerInto(BufferSizeAnswerSize);
        const LoaderAnswer answer = Ask(CommandBufferSize, core, Reply::Data, 0, size);
        if (answer != LoaderAnswer::Data)
            return answer;
        const uint32_t told = size[0] | static_cast<uint32_t>(size[1]) << 8;
        if (told <= CommandAndAddress)
            return Garbled(Format("BSL buffer size %u holds no command", static_cast<unsigned>(told)));
        TakeBufferSize(told);
        return answer;
    }
    case LoaderCommand::UnlockInfo:
        core.push_back(CommandUnlockInfo);
        return Ask(CommandUnlockInfo, core, Reply::Message, 0, {});
    case LoaderCommand::MainOrInfoErase:
    case LoaderCommand::EraseCheck:
    case LoaderCommand::SetMemoryOffset: break;  // no family of this loader takes them
    }
    return Unsendable(Format("The %s has no %s command", family_.name, RequestName(what)));
}

LoaderAnswer PacketLoaderProtocol::Ask(uint8_t command, std::span<const uint8_t> core, Reply reply,
                                       uint32_t extraTimeoutMs, std::span<uint8_t> dataInto)
{
    if (!SendPacket(core))
        return LoaderAnswer::NotSent;
    const LoaderAnswer ack = ReadAck(extraTimeoutMs);
    if (ack != LoaderAnswer::Acknowledged || reply == Reply::None)
        return ack;
    const uint32_t timeoutMs =
        family_.ackTimeoutMs + extraTimeoutMs + MsPerAnswerByte * (static_cast<uint32_t>(dataInto.size()) + 6);
    const LoaderAnswer packet = ReadPacket(timeoutMs, reply == Reply::MessageIfAny);
    if (packet != LoaderAnswer::Data)
        return packet;
    return reply == Reply::Data ? JudgeData(command, dataInto) : JudgeMessage(command);
}

LoaderAnswer PacketLoaderProtocol::AskErasing(uint8_t command, std::span<const uint8_t> core, Reply reply)
{
    if (family_.silentEraseMs == 0)
        return Ask(command, core, reply, family_.massEraseExtraMs, {});
    // The acknowledge comes before the erase starts (it is given as long as any erase's answer);
    // the message, where one comes, after the erase.
    if (!SendPacket(core))
        return LoaderAnswer::NotSent;
    const LoaderAnswer ack = ReadAck(family_.massEraseExtraMs);
    if (ack != LoaderAnswer::Acknowledged)
        return ack;
    const LoaderAnswer packet = ReadPacket(family_.silentEraseMs, reply == Reply::MessageIfAny);
    if (packet != LoaderAnswer::Data)
        return packet;
    return JudgeMessage(command);
}

int PacketLoaderProtocol::SendPacket(std::span<const uint8_t> core)
{
    // A stop is taken before a packet, never within one: a loader left with half a packet would
    // take the next packet's bytes for the rest of it.
    if (link_.StopHere())
        return 0;
    const auto size = static_cast<uint32_t>(core.size());
    std::vector<uint8_t> packet = {PacketHeader, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
    packet.insert(packet.end(), core.begin(), core.end());
    const uint16_t crc = BslCrc16(core);
    packet.push_back(static_cast<uint8_t>(crc & 0xFF));
    packet.push_back(static_cast<uint8_t>(crc >> 8));
    return link_.Send(packet.data(), static_cast<uint32_t>(packet.size()));
}

LoaderAnswer PacketLoaderProtocol::ReadAck(uint32_t extraTimeoutMs)
{
    uint8_t ack = 0;
    uint32_t read = 0;
    const bool readFailed = !link_.Receive(&ack, 1, read, family_.ackTimeoutMs + extraTimeoutMs);
    if (readFailed || read != 1) {
        std::string text = Format("Unable to read the BSL's acknowledge\n%s", link_.FailureText().c_str());
        // Not a byte since the loader was started: the lines most likely never started it.
        const std::string hint = loaderHeard_ ? std::string() : link_.NothingHeardHint();
        if (!hint.empty())
            text += "\n" + hint;
        link_.Fail(readFailed ? link_.FailureKind() : VantorFailureNoAnswer, std::move(text));
        return LoaderAnswer::Failed;
    }
    loaderHeard_ = true;
    if (ack == AckOk)
        return LoaderAnswer::Acknowledged;
    const std::string meaning = PacketAckMeaning(ack);
    if (meaning.empty()) {
        // No byte the loader sends in its place: the answer was garbled on the line.
        link_.Fail(VantorFailureNoAnswer, Format("BSL acknowledge %02X: not an acknowledge byte", ack));
        return LoaderAnswer::Failed;
    }
    link_.Fail(VantorFailureRefused, Format("BSL acknowledge %02X: %s", ack, meaning.c_str()));
    return LoaderAnswer::Refused;
}

LoaderAnswer PacketLoaderProtocol::Garbled(std::string text)
{
    link_.Fail(VantorFailureNoAnswer, std::move(text));
    return LoaderAnswer::Failed;
}

LoaderAnswer PacketLoaderProtocol::ReadPacket(uint32_t timeoutMs, bool silenceIsNone)
{
    core_.clear();
    std::array<uint8_t, 3> head{};
    uint32_t read = 0;
    if (!link_.Receive(head.data(), static_cast<uint32_t>(head.size()), read, timeoutMs)) {
        // Some FRAM loaders send no message after a mass erase's acknowledge (SLAU550 4.1.5.3).
        if (silenceIsNone && link_.FailureKind() == VantorFailureNoAnswer)
            return LoaderAnswer::Acknowledged;
        link_.Fail(link_.FailureKind(),
                   Format("No answer from the BSL after its acknowledge\n%s", link_.FailureText().c_str()));
        return LoaderAnswer::Failed;
    }
    if (head[0] != PacketHeader)
        return Garbled(Format("BSL answer garbled: header %02X, expected 80", head[0]));
    const uint32_t length = head[1] | static_cast<uint32_t>(head[2]) << 8;
    if (length == 0 || length > bufferSize_)
        return Garbled(Format("BSL answer garbled: length %04X", static_cast<unsigned>(length)));
    std::vector<uint8_t> body(length + 2);
    if (!link_.Receive(body.data(), length + 2, read, timeoutMs)) {
        link_.Fail(link_.FailureKind(), Format("BSL answer cut short: its length tells %u bytes more\n%s",
                                               static_cast<unsigned>(length + 2), link_.FailureText().c_str()));
        return LoaderAnswer::Failed;
    }
    // A byte changed on the line would otherwise reach the caller as target memory.
    const uint16_t expected = BslCrc16(std::span(body).first(length));
    const uint16_t got = static_cast<uint16_t>(body[length] | body[length + 1] << 8);
    if (got != expected)
        return Garbled(Format("BSL answer garbled: CRC %04X, expected %04X", static_cast<unsigned>(got),
                              static_cast<unsigned>(expected)));
    body.resize(length);
    core_ = std::move(body);
    return LoaderAnswer::Data;
}

LoaderAnswer PacketLoaderProtocol::JudgeMessage(uint8_t command)
{
    if (core_[0] != ResponseMessage || core_.size() != 2)
        return Garbled(Format("BSL answer to command %02X garbled: response %02X of %u bytes where a message was due",
                              command, core_[0], static_cast<unsigned>(core_.size())));
    const uint8_t message = core_[1];
    if (message == MessageSuccess)
        return LoaderAnswer::Acknowledged;
    const std::string meaning = PacketMessageMeaning(message);
    refusedByMessage_ = true;
    link_.Fail(VantorFailureRefused, Format("BSL answered %02X: %s", message,
                                            meaning.empty() ? "a message it has no meaning for" : meaning.c_str()));
    return LoaderAnswer::Refused;
}

LoaderAnswer PacketLoaderProtocol::JudgeData(uint8_t command, std::span<uint8_t> dataInto)
{
    // A refusal comes as a message in place of the data: locked, or a command the loader lacks.
    if (core_[0] == ResponseMessage && core_.size() == 2 && core_[1] != MessageSuccess)
        return JudgeMessage(command);
    if (core_[0] != ResponseData)
        return Garbled(
            Format("BSL answer to command %02X garbled: response %02X where data was due", command, core_[0]));
    if (core_.size() - 1 != dataInto.size())
        return Garbled(Format("BSL answer to command %02X garbled: %u data bytes, expected %u", command,
                              static_cast<unsigned>(core_.size() - 1), static_cast<unsigned>(dataInto.size())));
    std::copy(core_.begin() + 1, core_.end(), dataInto.begin());
    return LoaderAnswer::Data;
}

}  // namespace vantor
