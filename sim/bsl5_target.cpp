#include "vantor_sim/bsl5_target.h"

#include <algorithm>
#include <cstdio>

namespace vantor::sim {

namespace {

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// Change baud rate codes (SLAU319 section 3.6.2.12; SLAU550 the same): 02 9600 to 06 115200.
uint32_t RateOfCode(uint8_t code)
{
    switch (code) {
    case 0x02: return 9600;
    case 0x03: return 19200;
    case 0x04: return 38400;
    case 0x05: return 57600;
    case 0x06: return 115200;
    default: return 0;
    }
}

}  // namespace

uint16_t Bsl5Crc(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> Bsl5Packet(std::span<const uint8_t> core)
{
    const uint16_t crc = Bsl5Crc(core);
    std::vector<uint8_t> packet{0x80, static_cast<uint8_t>(core.size()), static_cast<uint8_t>(core.size() >> 8)};
    packet.insert(packet.end(), core.begin(), core.end());
    packet.push_back(static_cast<uint8_t>(crc));
    packet.push_back(static_cast<uint8_t>(crc >> 8));
    return packet;
}

Bsl5Target::Bsl5Target(Bsl5Profile profile, BslFaults faults)
    : profile_(std::move(profile)), faults_(faults), memory_(profile_.AddressEnd(), 0xFF)
{
    // As the part leaves the factory: memory erased, the descriptor's info block (info length and
    // CRC length 06h at 01A00h, as every data sheet here gives them) with the device ID.
    memory_[0x1A00] = 0x06;
    memory_[0x1A01] = 0x06;
    const uint32_t id = profile_.descriptorIdAddress;
    memory_[id] = static_cast<uint8_t>(profile_.deviceId);
    memory_[id + 1] = static_cast<uint8_t>(profile_.deviceId >> 8);
}

void Bsl5Target::PowerOn(TimePoint)
{
    state_ = Bsl5State::Reset;
}

void Bsl5Target::PowerOff(TimePoint)
{
    state_ = Bsl5State::Off;
    for (const Bsl5Region& region : profile_.regions)
        if (region.kind == Bsl5MemoryKind::Ram || region.kind == Bsl5MemoryKind::Peripherals)
            std::fill(memory_.begin() + region.first, memory_.begin() + region.last + 1, 0xFF);
}

void Bsl5Target::EnterBootloader(TimePoint)
{
    StartLoader();
}

void Bsl5Target::RunApplication(TimePoint)
{
    state_ = Bsl5State::Program;
}

void Bsl5Target::StartLoader()
{
    state_ = Bsl5State::Loader;
    silenced_ = false;
    phase_ = Phase::Header;
    unlocked_ = false;
    infoALocked_ = true;
    uartBaud_ = 9600;
    busyUntil_ = {};
}

bool Bsl5Target::Load(uint32_t address, std::span<const uint8_t> bytes)
{
    bool all = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (profile_.KindAt(at) == Bsl5MemoryKind::Absent) {
            all = false;
            continue;
        }
        memory_[at] = bytes[i];
    }
    return all;
}

std::vector<uint8_t> Bsl5Target::Dump(uint32_t address, std::size_t count) const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(Read(address + static_cast<uint32_t>(i)));
    return bytes;
}

uint8_t Bsl5Target::Read(uint32_t address) const
{
    return profile_.KindAt(address) == Bsl5MemoryKind::Absent ? 0xFF : memory_[address];
}

bool Bsl5Target::Writable(Bsl5MemoryKind kind) const
{
    switch (kind) {
    case Bsl5MemoryKind::Peripherals:
    case Bsl5MemoryKind::Ram:
    case Bsl5MemoryKind::InfoFlash:
    case Bsl5MemoryKind::MainFlash:
    case Bsl5MemoryKind::InfoFram:
    case Bsl5MemoryKind::MainFram: return true;
    default: return false;
    }
}

bool Bsl5Target::Write(uint32_t address, uint8_t value)
{
    const Bsl5MemoryKind kind = profile_.KindAt(address);
    if (!Writable(kind))
        return false;
    const bool inInfoA =
        profile_.lockedInfoA && address >= *profile_.lockedInfoA && address < *profile_.lockedInfoA + 128;
    if (inInfoA && infoALocked_)
        return Read(address) == value;
    if (kind == Bsl5MemoryKind::InfoFlash || kind == Bsl5MemoryKind::MainFlash)
        memory_[address] &= value;  // flash: programming only clears bits (SLAU208 flash chapter)
    else
        memory_[address] = value;  // FRAM and RAM: written as they are, no erase needed
    return memory_[address] == value;
}

bool Bsl5Target::EraseSegment(uint32_t address)
{
    const Bsl5Region* region = profile_.RegionAt(address);
    if (!region || region->segmentSize == 0)
        return false;
    const uint32_t first = std::max(region->first, address / region->segmentSize * region->segmentSize);
    if (profile_.lockedInfoA && first == *profile_.lockedInfoA && infoALocked_)
        return false;
    const uint32_t last = std::min(region->last, first + region->segmentSize - 1);
    std::fill(memory_.begin() + first, memory_.begin() + last + 1, 0xFF);
    ++statistics_.segmentErases;
    return true;
}

void Bsl5Target::EraseForFamily()
{
    ++statistics_.massErases;
    for (const Bsl5Region& region : profile_.regions) {
        const bool main = region.kind == Bsl5MemoryKind::MainFlash || region.kind == Bsl5MemoryKind::MainFram;
        const bool info = region.kind == Bsl5MemoryKind::InfoFlash || region.kind == Bsl5MemoryKind::InfoFram;
        if (main || (info && profile_.ErasesInfo()))
            std::fill(memory_.begin() + region.first, memory_.begin() + region.last + 1, 0xFF);
    }
}

void Bsl5Target::Receive(uint8_t byte, TimePoint time, TargetLink& link)
{
    if (state_ != Bsl5State::Loader)
        return;
    if (faults_.silent || silenced_) {
        link.Note("silent", Hex(byte, 2) + " unanswered");
        return;
    }
    // A FRAM part erasing itself runs no loader, and a flash part's CPU waits while the flash
    // programs or erases: what the host sends meanwhile is lost. (The Timer_A UART is the CPU's own
    // work; a USCI would keep the last byte in its receive buffer, which the model drops too.)
    if (time < busyUntil_) {
        link.Note("busy", Hex(byte, 2) + " lost");
        return;
    }
    switch (phase_) {
    case Phase::Header:
        if (byte != 0x80) {
            Reject(bsl5::HeaderIncorrect, "header " + Hex(byte, 2), link);
            return;
        }
        phase_ = Phase::LengthLow;
        return;
    case Phase::LengthLow:
        length_ = byte;
        phase_ = Phase::LengthHigh;
        return;
    case Phase::LengthHigh:
        length_ = static_cast<uint16_t>(length_ | (byte << 8));
        // The interface layer judges the size as soon as it has it (SLAU319 Table 3-3).
        if (length_ == 0) {
            Reject(bsl5::PacketSizeZero, "packet size zero", link);
            return;
        }
        if (length_ > profile_.bufferSize) {
            Reject(bsl5::PacketSizeExceedsBuffer, "packet size " + std::to_string(length_), link);
            return;
        }
        core_.clear();
        phase_ = Phase::Core;
        return;
    case Phase::Core:
        core_.push_back(byte);
        if (core_.size() == length_)
            phase_ = Phase::CrcLow;
        return;
    case Phase::CrcLow:
        crc_ = byte;
        phase_ = Phase::CrcHigh;
        return;
    case Phase::CrcHigh:
        crc_ = static_cast<uint16_t>(crc_ | (byte << 8));
        phase_ = Phase::Header;
        if (crc_ != Bsl5Crc(core_)) {
            Reject(bsl5::ChecksumIncorrect, "checksum " + Hex(crc_, 4) + ", expected " + Hex(Bsl5Crc(core_), 4), link);
            return;
        }
        ++statistics_.packets;
        currentPacket_ = statistics_.packets;
        if (!Intercepted(link))
            HandlePacket(time, link);
        currentPacket_ = 0;
        return;
    }
}

void Bsl5Target::Reject(uint8_t code, const std::string& why, TargetLink& link)
{
    phase_ = Phase::Header;
    ++statistics_.rejected;
    const uint8_t answer[] = {code};
    link.Note("rejected", why);
    Emit(answer, link, "interface error " + Hex(code, 2));
}

void Bsl5Target::Emit(std::span<const uint8_t> bytes, TargetLink& link, std::string_view what, Duration processing,
                      Duration delay) const
{
    const bool late = faults_.delay > Duration::zero() &&
                      (faults_.delayFrame == 0 || (currentPacket_ != 0 && faults_.delayFrame == currentPacket_));
    if (late)
        delay += faults_.delay;
    if (delay > Duration::zero())
        link.AnswerLate(bytes, processing, delay, what);
    else
        link.Answer(bytes, processing, what);
}

void Bsl5Target::Acknowledge(TargetLink& link)
{
    const uint8_t ack[] = {bsl5::Ack};
    Emit(ack, link, "acknowledge");
}

void Bsl5Target::SendData(std::span<const uint8_t> data, TargetLink& link, std::string_view what, Duration processing)
{
    std::vector<uint8_t> core{bsl5::DataAnswer};
    core.insert(core.end(), data.begin(), data.end());
    std::vector<uint8_t> packet = Bsl5Packet(core);
    ++statistics_.dataAnswers;
    if (faults_.readFault != ReadFault::None &&
        (faults_.readFaultAt == 0 || faults_.readFaultAt == statistics_.dataAnswers)) {
        ApplyPacketFault(faults_.readFault, packet);
        link.Note("fault", std::string(ReadFaultName(faults_.readFault)));
    }
    Emit(packet, link, what, processing);
}

void Bsl5Target::SendMessage(uint8_t message, TargetLink& link, std::string_view what, Duration processing,
                             Duration delay)
{
    const uint8_t core[] = {bsl5::MessageAnswer, message};
    const std::vector<uint8_t> packet = Bsl5Packet(core);
    Emit(packet, link, what, processing, delay);
}

bool Bsl5Target::Intercepted(TargetLink& link)
{
    const uint64_t n = currentPacket_;
    if (faults_.silentFromFrame != 0 && n >= faults_.silentFromFrame) {
        silenced_ = true;
        link.Note("fault", "silent from packet " + std::to_string(n));
        return true;
    }
    if (faults_.refuseFrame == n) {
        // In place of the acknowledge, and nothing done.
        const uint8_t answer[] = {faults_.refuseByte};
        link.Note("fault", "packet " + std::to_string(n) + " refused with " + Hex(faults_.refuseByte, 2));
        Emit(answer, link, "refusal");
        return true;
    }
    if (faults_.refuseMessageAt == n) {
        link.Note("fault", "packet " + std::to_string(n) + " answered " + Hex(faults_.refuseMessage, 2));
        Acknowledge(link);
        SendMessage(faults_.refuseMessage, link, "refusal");
        return true;
    }
    return false;
}

Duration Bsl5Target::ProgramTime(uint32_t address, std::size_t count) const
{
    const auto flash = [this](uint32_t at) {
        const Bsl5MemoryKind kind = profile_.KindAt(at);
        return kind == Bsl5MemoryKind::MainFlash || kind == Bsl5MemoryKind::InfoFlash;
    };
    uint64_t writes = 0;
    for (std::size_t i = 0; i < count;) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        const bool word = at % 2 == 0 && i + 1 < count;
        if (flash(at))
            ++writes;
        i += word ? 2 : 1;
    }
    return profile_.wordProgramTime * static_cast<int64_t>(writes);
}

void Bsl5Target::FlashErase(uint8_t message, std::string_view what, TimePoint time, TargetLink& link)
{
    const Duration erase = profile_.eraseTime;
    const Duration pause = faults_.erasePause;
    statistics_.eraseTime += erase;
    busyUntil_ = time + link.Shown(erase) + pause;
    SendMessage(message, link, what, erase, pause);
}

void Bsl5Target::FramPause(TimePoint time)
{
    busyUntil_ = time + (faults_.erasePause > Duration::zero() ? Duration(faults_.erasePause) : profile_.erasePause);
}

bool Bsl5Target::Known(uint8_t command) const
{
    switch (command) {
    case bsl5::RxDataBlock:
    case bsl5::RxPassword:
    case bsl5::CrcCheck:
    case bsl5::LoadPc:
    case bsl5::TxDataBlock:
    case bsl5::TxVersion:
    case bsl5::RxDataBlockFast:
    case bsl5::ChangeBaudRate: return true;
    case bsl5::EraseSegment: return profile_.hasSegmentErase;
    case bsl5::ToggleInfoLock: return profile_.hasInfoLock;
    case bsl5::MassErase: return profile_.hasMassErase;
    case bsl5::TxBufferSize: return profile_.hasBufferSize;
    default: return false;
    }
}

// SLAU319 section 3.6.2 and SLAU550 Table 4-9: what works before the password. Mass erase, the
// password itself, the buffer size and the rate change do; the version does on the flash parts.
bool Bsl5Target::Protected(uint8_t command) const
{
    switch (command) {
    case bsl5::RxPassword:
    case bsl5::MassErase:
    case bsl5::TxBufferSize:
    case bsl5::ChangeBaudRate: return false;
    case bsl5::TxVersion: return profile_.versionProtected;
    default: return true;
    }
}

void Bsl5Target::HandleRateChange(TargetLink& link)
{
    // The rate is the interface layer's business: an unknown one (or one faster than the part
    // takes) is answered 56 in place of the acknowledge (SLAU319 Table 3-3), a known one with 00,
    // at the old rate, after which the loader runs at the new rate and hears nothing at the old one.
    const uint32_t rate = core_.size() == 2 ? RateOfCode(core_[1]) : 0;
    if (rate == 0 || rate > profile_.fastestBaud || faults_.refuseRateChange) {
        Reject(bsl5::UnknownBaudRate, rate == 0 ? "unknown rate code" : "rate " + std::to_string(rate) + " refused",
               link);
        return;
    }
    Acknowledge(link);
    if (faults_.ignoreRateChange) {
        link.Note("change baud rate",
                  std::to_string(rate) + " acknowledged, the loader stays at " + std::to_string(uartBaud_));
        return;
    }
    uartBaud_ = rate;
    link.Note("change baud rate", std::to_string(rate));
}

uint32_t Bsl5Target::Address() const
{
    return static_cast<uint32_t>(core_[1]) | (static_cast<uint32_t>(core_[2]) << 8) |
           (static_cast<uint32_t>(core_[3]) << 16);
}

uint16_t Bsl5Target::LengthField() const
{
    return static_cast<uint16_t>(core_[4] | (core_[5] << 8));
}

void Bsl5Target::HandlePacket(TimePoint time, TargetLink& link)
{
    const uint8_t command = core_[0];
    if (command == bsl5::ChangeBaudRate) {
        HandleRateChange(link);
        return;
    }
    // The acknowledge says only that the packet arrived whole (SLAU319 section 3.4).
    Acknowledge(link);

    if (!Known(command)) {
        link.Note("command", Hex(command, 2) + " unknown");
        SendMessage(bsl5::UnknownCommand, link, "unknown command");
        return;
    }
    if (Protected(command) && !unlocked_) {
        link.Note("command", Hex(command, 2) + " while locked");
        if (command != bsl5::RxDataBlockFast && command != bsl5::LoadPc)
            SendMessage(bsl5::Locked, link, "BSL locked");
        return;
    }
    const bool addressed = command == bsl5::RxDataBlock || command == bsl5::RxDataBlockFast ||
                           command == bsl5::EraseSegment || command == bsl5::CrcCheck || command == bsl5::LoadPc ||
                           command == bsl5::TxDataBlock;
    const bool takesLength = command == bsl5::CrcCheck || command == bsl5::TxDataBlock;
    const std::size_t least = addressed ? (takesLength ? 6 : 4) : 1;
    if (core_.size() < least || (takesLength && core_.size() != 6)) {
        link.Note("command", Hex(command, 2) + " malformed");
        SendMessage(bsl5::UnknownCommand, link, "unknown command");
        return;
    }

    switch (command) {
    case bsl5::RxPassword: {
        const bool right = core_.size() == 33 && std::equal(core_.begin() + 1, core_.end(), memory_.begin() + 0xFFE0);
        if (right) {
            unlocked_ = true;
            link.Note("password", "accepted");
            SendMessage(bsl5::Success, link, "success");
            return;
        }
        // A wrong password erases the part. SLAU319 section 3.6.2.2: the flash parts mass-erase
        // the code flash, keep the information memory and answer "password error". SLAU550 Table
        // 4-9 calls the FRAM parts' answer device dependent; TI's own FR2355 script waits 2 s after
        // a wrong password "because the device does not give any response". The model: a FRAM
        // part acknowledges the packet (the interface layer answers before the core looks at it),
        // erases as its mass erase would (FR4xx, which has none: main memory only, our choice), sends
        // no message and hears nothing for the erase pause.
        EraseForFamily();
        link.Note("password", "wrong: memory erased");
        if (profile_.IsFram())
            FramPause(time);
        else
            FlashErase(bsl5::PasswordError, "password error", time, link);
        return;
    }
    case bsl5::RxDataBlock:
    case bsl5::RxDataBlockFast: {
        const uint32_t address = Address();
        bool good = true;
        for (std::size_t i = 4; i < core_.size(); ++i)
            good = Write(address + static_cast<uint32_t>(i - 4), core_[i]) && good;
        statistics_.bytesWritten += core_.size() - 4;
        // The loader programs the flash word by word and answers after (SLAU319 section 3.6.2.1); a
        // fast write is not answered, but the part is as deaf while it programs.
        const Duration program = ProgramTime(address, core_.size() - 4);
        statistics_.programTime += program;
        busyUntil_ = time + link.Shown(program);
        link.Note(command == bsl5::RxDataBlock ? "write" : "fast write", Hex(address, 5) + ", " +
                                                                             std::to_string(core_.size() - 4) +
                                                                             " bytes" + (good ? "" : ", check failed"));
        if (command == bsl5::RxDataBlock)
            SendMessage(good ? bsl5::Success : bsl5::WriteCheckFailed, link, good ? "success" : "write check failed",
                        program);
        return;
    }
    case bsl5::EraseSegment: {
        const bool erased = EraseSegment(Address());
        link.Note("erase segment", Hex(Address(), 5) + (erased ? "" : ": not erased"));
        if (erased)
            FlashErase(bsl5::Success, "success", time, link);
        else
            SendMessage(bsl5::FlashFailBit, link, "flash fail bit set");
        return;
    }
    case bsl5::ToggleInfoLock:
        infoALocked_ = !infoALocked_;
        link.Note("info lock", infoALocked_ ? "segment A locked" : "segment A unlocked");
        SendMessage(bsl5::Success, link, "success");
        return;
    case bsl5::MassErase:
        EraseForFamily();
        unlocked_ = false;
        link.Note("mass erase", std::string(FamilyName(profile_.family)));
        // SLAU550 section 4.1.5.3: the FR5xx/FR6xx parts give no answer to it.
        if (profile_.family == Bsl5Family::FramFr5)
            FramPause(time);
        else if (profile_.IsFram()) {
            busyUntil_ = time + faults_.erasePause;
            SendMessage(bsl5::Success, link, "success", {}, faults_.erasePause);
        } else
            FlashErase(bsl5::Success, "success", time, link);
        return;
    case bsl5::CrcCheck: {
        const std::vector<uint8_t> bytes = Dump(Address(), LengthField());
        const uint16_t crc = Bsl5Crc(bytes);
        const uint8_t data[] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
        link.Note("CRC check", Hex(Address(), 5) + ", " + std::to_string(LengthField()) + " bytes: " + Hex(crc, 4));
        SendData(data, link, "CRC");
        return;
    }
    case bsl5::LoadPc:
        programCounter_ = Address();
        state_ = Bsl5State::Program;
        link.Note("load PC", Hex(programCounter_, 5));
        return;
    case bsl5::TxDataBlock: {
        const uint16_t count = LengthField();
        // The data answer carries 3A and the bytes in the loader's buffer.
        if (count + 1u > profile_.bufferSize) {
            link.Note("read", std::to_string(count) + " bytes: more than the buffer");
            SendMessage(bsl5::LengthExceedsBuffer, link, "packet length exceeds buffer");
            return;
        }
        link.Note("read", Hex(Address(), 5) + ", " + std::to_string(count) + " bytes");
        SendData(Dump(Address(), count), link, "data");
        return;
    }
    case bsl5::TxVersion:
        link.Note("version", "");
        SendData(profile_.version, link, "version");
        return;
    case bsl5::TxBufferSize: {
        const uint8_t data[] = {static_cast<uint8_t>(profile_.bufferSize),
                                static_cast<uint8_t>(profile_.bufferSize >> 8)};
        link.Note("buffer size", std::to_string(profile_.bufferSize));
        SendData(data, link, "buffer size");
        return;
    }
    default: return;
    }
}

}  // namespace vantor::sim
