#include "vantor_sim/msp430_target.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "vantor_sim/sim_patch.h"
#include "vantor_sim/text_format.h"

namespace vantor::sim {

namespace {

// The rates the change baud rate command's D3 selects.
constexpr uint32_t LoaderRates[] = {9600, 19200, 38400};

// An address as the trace shows it: four digits within the first 64 KB, five above.
std::string Hex(uint32_t address)
{
    return address < 0x10000 ? Text("%04X", address) : Text("%05X", address);
}

}  // namespace

std::string_view StateName(Msp430State state)
{
    switch (state) {
    case Msp430State::Off: return "off";
    case Msp430State::Reset: return "reset";
    case Msp430State::Program: return "program";
    case Msp430State::Loader: return "loader";
    }
    return "?";
}

Msp430Target::Msp430Target(Msp430Profile profile, BslFaults faults)
    : profile_(std::move(profile)), faults_(faults), memory_(profile_)
{
}

void Msp430Target::PowerOn(TimePoint)
{
    state_ = Msp430State::Reset;
}

void Msp430Target::PowerOff(TimePoint)
{
    state_ = Msp430State::Off;
    memory_.PowerLoss();
    receiver_.Reset();
    unlocked_ = false;
    patchArmed_ = false;
    patchLoaded_ = false;
    uartBaud_ = 0;
    hearsOnlyAt_ = 0;
    offset_ = 0;
}

void Msp430Target::EnterBootloader(TimePoint)
{
    if (LoaderDisabled()) {
        // The ROM checks the key before it listens and hands over to the program at once.
        state_ = Msp430State::Program;
        programCounter_ = static_cast<uint16_t>(memory_.Read(0xFFFE) | memory_.Read(0xFFFF) << 8);
        return;
    }
    StartLoader();
}

void Msp430Target::RunApplication(TimePoint)
{
    state_ = Msp430State::Program;
    programCounter_ = static_cast<uint16_t>(memory_.Read(0xFFFE) | memory_.Read(0xFFFF) << 8);
    receiver_.Reset();
    unlocked_ = false;
    patchArmed_ = false;
    uartBaud_ = 0;
    hearsOnlyAt_ = 0;
    // TI does not say what the memory offset is when the loader starts; the model starts it at 0,
    // so that a host that never sends the command reaches the first 64 KB, as on every older loader.
    offset_ = 0;
}

void Msp430Target::StartLoader()
{
    state_ = Msp430State::Loader;
    phase_ = LoaderPhase::WaitSync;
    receiver_.Reset();
    unlocked_ = false;
    patchArmed_ = false;
    uartBaud_ = 0;
    hearsOnlyAt_ = 0;
    // TI does not say what the memory offset is when the loader starts; the model starts it at 0,
    // so that a host that never sends the command reaches the first 64 KB, as on every older loader.
    offset_ = 0;
}

void Msp430Target::Receive(uint8_t byte, TimePoint, TargetLink& link)
{
    // Code the model does not run takes no part in the protocol.
    if (state_ != Msp430State::Loader)
        return;
    if (receiver_.Active()) {
        switch (receiver_.Feed(byte)) {
        case FrameReceiver::Result::Pending: return;
        case FrameReceiver::Result::Malformed: HandleMalformed(link); return;
        case FrameReceiver::Result::Complete: HandleFrame(link); return;
        }
    }
    if (phase_ == LoaderPhase::WaitSync) {
        if (byte == bsl::Sync)
            HandleSync(link);
        else
            link.Note("ignored", Text("byte %02X while waiting for a sync", byte));
        return;
    }
    // After an acknowledged sync the next byte from 0x80 to 0x8F is a header, whatever its
    // sequence number; anything else sends the loader back to waiting for a sync.
    if ((byte & bsl::HeaderMask) == bsl::Header) {
        receiver_.Start(byte);
        return;
    }
    phase_ = LoaderPhase::WaitSync;
    link.Note("ignored", Text("byte %02X is no frame header; waiting for a sync again", byte));
}

bool Msp430Target::Silenced() const
{
    return faults_.silent || (faults_.silentFromFrame != 0 && statistics_.frames >= faults_.silentFromFrame);
}

void Msp430Target::Reply(TargetLink& link, std::span<const uint8_t> bytes, Duration processing,
                         std::string_view description, uint64_t frame) const
{
    const bool late = faults_.delay.count() > 0 && (faults_.delayFrame == 0 || faults_.delayFrame == frame);
    if (!late) {
        link.Answer(bytes, processing, description);
        return;
    }
    const std::string lateDescription =
        std::string(description) + Text(" (late by %lld ms, fault)", static_cast<long long>(faults_.delay.count()));
    link.AnswerLate(bytes, processing, faults_.delay, lateDescription);
}

void Msp430Target::Ack(TargetLink& link, Duration processing)
{
    const uint8_t ack = bsl::Ack;
    Reply(link, std::span(&ack, 1), processing, "ack", statistics_.frames);
}

std::string Msp430Target::Refuse(TargetLink& link, const std::string& reason, Duration processing)
{
    ++statistics_.refusals;
    const uint8_t nak = bsl::Nak;
    Reply(link, std::span(&nak, 1), processing, "refused", statistics_.frames);
    return "refused: " + reason;
}

void Msp430Target::HandleSync(TargetLink& link)
{
    ++statistics_.syncs;
    if (Silenced()) {
        link.Note("sync", "no answer (silent, fault)");
        return;
    }
    if (faults_.wrongSync == statistics_.syncs) {
        const uint8_t wrong = faults_.syncByte;
        Reply(link, std::span(&wrong, 1), {}, Text("sync answered %02X (fault)", wrong), 0);
        link.Note("sync", Text("answered %02X (fault)", wrong));
        return;
    }
    phase_ = LoaderPhase::WaitHeader;
    const uint8_t ack = bsl::Ack;
    Reply(link, std::span(&ack, 1), {}, "sync ack", 0);
    link.Note("sync", "acknowledged");
}

bool Msp430Target::Intercepted(const std::string& what, TargetLink& link)
{
    if (Silenced()) {
        link.Note(what, "no answer (silent, fault)");
        return true;
    }
    if (faults_.refuseFrame == statistics_.frames) {
        const uint8_t byte = faults_.refuseByte;
        Reply(link, std::span(&byte, 1), {}, Text("answered %02X (fault)", byte), statistics_.frames);
        link.Note(what, Text("not carried out, answered %02X (fault)", byte));
        return true;
    }
    return false;
}

void Msp430Target::HandleMalformed(TargetLink& link)
{
    ++statistics_.frames;
    phase_ = LoaderPhase::WaitSync;
    patchArmed_ = false;
    const std::string what = "bad frame";
    if (Intercepted(what, link))
        return;
    link.Note(what, Refuse(link, receiver_.Problem()));
}

void Msp430Target::HandleFrame(TargetLink& link)
{
    const BslFrame& frame = receiver_.Frame();
    ++statistics_.frames;
    phase_ = LoaderPhase::WaitSync;
    // The patch covers the one command after it.
    const bool patched = patchArmed_;
    patchArmed_ = false;

    const std::string name = CommandName(frame.command);
    std::string where = Text("address %04X, length %04X", frame.address, frame.length);
    if (!frame.data.empty())
        where += Text(", %zu data bytes", frame.data.size());
    if (Intercepted(name, link))
        return;

    std::string detail;
    const auto command = static_cast<BslCommand>(frame.command);
    if (!frame.checksumOk)
        detail = Refuse(link, "bad checksum");
    else if (!Known(command))
        detail = Refuse(link, "not a command of this loader");
    else if (IsProtected(command) && !unlocked_)
        detail = Refuse(link, "locked, the password comes first");
    else if (command != BslCommand::Password && command != BslCommand::Write && !frame.data.empty())
        detail = Refuse(link, "this command carries no data");
    else {
        switch (command) {
        case BslCommand::Password: detail = OnPassword(frame, link); break;
        case BslCommand::Write: detail = OnWrite(frame, patched, link); break;
        case BslCommand::Read: detail = OnRead(frame, patched, link); break;
        case BslCommand::SegmentErase: detail = OnSegmentErase(frame, link); break;
        case BslCommand::MassErase: detail = OnMassErase(frame, link); break;
        case BslCommand::LoadPc: detail = OnLoadPc(frame, link); break;
        case BslCommand::EraseCheck: detail = OnEraseCheck(frame, link); break;
        case BslCommand::Version: detail = OnVersion(frame, link); break;
        case BslCommand::ChangeBaudRate: detail = OnChangeBaudRate(frame, link); break;
        case BslCommand::SetMemoryOffset: detail = OnSetMemoryOffset(frame, link); break;
        }
    }
    link.Note(name, where + ": " + detail);
}

bool Msp430Target::Known(BslCommand command) const
{
    switch (command) {
    case BslCommand::Password:
    case BslCommand::Write:
    case BslCommand::Read:
    case BslCommand::SegmentErase:
    case BslCommand::MassErase:
    case BslCommand::LoadPc: return true;
    case BslCommand::EraseCheck:
    case BslCommand::Version: return profile_.extendedCommands;
    case BslCommand::ChangeBaudRate: return profile_.changeBaudRate;
    case BslCommand::SetMemoryOffset: return profile_.memoryOffset;
    }
    return false;
}

bool Msp430Target::IsProtected(BslCommand command) const
{
    // The one way in is to know the password or to give up the flash's contents. Changing the rate
    // reveals nothing; the version is open as TI documents it, locked in the kinder model.
    switch (command) {
    case BslCommand::Password:
    case BslCommand::MassErase:
    case BslCommand::ChangeBaudRate: return false;
    case BslCommand::Version: return !profile_.options.openVersionCommand;
    default: return true;
    }
}

std::string Msp430Target::OnPassword(const BslFrame& frame, TargetLink& link)
{
    if (frame.data.size() != Msp430Memory::PasswordSize)
        return Refuse(link, "a password is 32 bytes");
    const std::array<uint8_t, 32> expected = Password();
    if (std::equal(expected.begin(), expected.end(), frame.data.begin())) {
        unlocked_ = true;
        Ack(link);
        return "accepted";
    }
    unlocked_ = false;
    std::string what = "wrong password";
    Duration erase{};
    // The 2.x loaders answer a wrong password by erasing what it protects, unless the key word
    // asks them not to.
    if (profile_.loaderKeyAddress && KeyWord() != 0x0000) {
        const EraseCycle cycle = EraseEverything();
        erase = cycle.time;
        what += cycle.erased ? "; flash mass-erased" : "; one mass erase cycle, flash not yet erased";
    }
    if (profile_.options.ackWrongPassword) {
        Ack(link, erase);
        return what + "; acknowledged as TI documents, still locked";
    }
    return Refuse(link, what, erase);
}

std::string Msp430Target::OnWrite(const BslFrame& frame, bool patched, TargetLink& link)
{
    if (frame.length != frame.data.size())
        return Refuse(link, Text("length parameter %04X for %zu data bytes", frame.length, frame.data.size()));
    const bool romBug = profile_.needsPatch && !patched;
    const uint16_t start = BlockStart(frame.address);
    uint64_t flashBytes = 0;
    bool dropped = false;
    std::optional<uint32_t> difference;
    for (std::size_t i = 0; i < frame.data.size(); ++i) {
        const uint32_t address = Reach(static_cast<uint16_t>(start + i));
        const bool flash = memory_.IsFlash(address);
        flashBytes += flash ? 1 : 0;
        bool holds = false;
        if (flash && romBug) {
            dropped = true;
            holds = memory_.Read(address) == frame.data[i];
        } else {
            holds = memory_.Write(address, frame.data[i]);
        }
        if (!holds && !difference)
            difference = address;
    }
    const uint64_t units = profile_.wordAccess ? (flashBytes + 1) / 2 : flashBytes;
    const Duration programming = profile_.timing.Cycles(units * profile_.timing.writeCycles);
    statistics_.bytesProgrammed += flashBytes;
    statistics_.programTime += programming;
    if (memory_.KindAt(SimPatchAddress) == MemoryKind::Ram && Reach(start) <= SimPatchAddress &&
        SimPatchAddress < Reach(start) + frame.data.size())
        patchLoaded_ = true;

    const std::string access = BlockNote(frame.address, start, frame.data.size());
    if (difference && profile_.verifiesWrites)
        return Refuse(link, "byte at " + Hex(*difference) + " does not read back as written", programming) + access;
    Ack(link, programming);
    std::string detail = "acknowledged" + access;
    if (dropped)
        detail += "; flash left unprogrammed (loader without its patch)";
    else if (difference)
        detail += "; byte at " + Hex(*difference) + " does not hold what was written";
    return detail;
}

std::string Msp430Target::OnRead(const BslFrame& frame, bool patched, TargetLink& link)
{
    const bool romBug = profile_.needsPatch && !patched;
    const uint16_t start = BlockStart(frame.address);
    if (WordsOnly(frame.address) && frame.length % 2 != 0)
        return Refuse(link, Text("odd length %u; the loader reads whole words", frame.length));
    std::vector<uint8_t> data(frame.length);
    bool garbled = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const uint32_t address = Reach(static_cast<uint16_t>(start + i));
        data[i] = memory_.Read(address);
        if (romBug && memory_.IsFlash(address)) {
            data[i] = static_cast<uint8_t>(~data[i]);
            garbled = true;
        }
    }
    // The length bytes of the answer have 8 bits: a count above 255 shows only its low byte.
    std::vector<uint8_t> answer = DataAnswer(data, static_cast<uint8_t>(frame.length & 0xFF));
    const uint64_t number = ++statistics_.reads;
    std::string detail = Text("answered %u bytes", frame.length) + BlockNote(frame.address, start, data.size());
    if (garbled)
        detail += "; flash bytes garbled (loader without its patch)";
    if (faults_.readFault != ReadFault::None && (faults_.readFaultAt == 0 || faults_.readFaultAt == number)) {
        ApplyReadFault(faults_.readFault, answer);
        detail += "; answer " + std::string(ReadFaultName(faults_.readFault)) + " (fault)";
    }
    Reply(link, answer, {}, Text("read answer, %u data bytes", frame.length), statistics_.frames);
    return detail;
}

std::string Msp430Target::OnSegmentErase(const BslFrame& frame, TargetLink& link)
{
    const uint32_t address = Reach(frame.address);
    const MemoryKind kind = memory_.KindAt(address);
    const std::string at = offset_ != 0 ? " at " + Hex(address) : std::string();
    if (frame.length == bsl::SegmentEraseKey) {
        if (!memory_.EraseSegment(address)) {
            // The flash controller starts nothing, and the loader does not check.
            Ack(link);
            return Text("acknowledged; nothing erased (%s%s)", std::string(KindName(kind)).c_str(),
                        memory_.IsFlash(address) ? ", locked segment" : "") +
                   at;
        }
        const Duration erase = profile_.timing.Cycles(profile_.timing.segmentEraseCycles);
        ++statistics_.segmentErases;
        statistics_.eraseTime += erase;
        // Loaders from 1.60 on (the 1.x ones) check the erase before they answer, but after an
        // information segment they check all of the information memory (SLAU319 2.4.4.5): a
        // segment erased beside one that holds data is answered DATA_NAK, erased all the same.
        const bool checksAfter = profile_.versionMajor == 1 && profile_.versionMinor >= 0x60;
        if (checksAfter) {
            const MemoryRegion* region = profile_.RegionAt(frame.address);
            const uint32_t segment = frame.address & ~static_cast<uint32_t>(region->segmentSize - 1);
            const uint32_t first =
                kind == MemoryKind::InfoFlash ? region->first : std::max<uint32_t>(segment, region->first);
            const uint32_t last = kind == MemoryKind::InfoFlash
                                      ? region->last
                                      : std::min<uint32_t>(segment + region->segmentSize - 1, region->last);
            for (uint32_t a = first; a <= last; ++a)
                if (memory_.Read(static_cast<uint16_t>(a)) != 0xFF)
                    return Refuse(link, Text("segment erased; the check after it found %04X not erased", a), erase);
        }
        Ack(link, erase);
        return "segment erased" + at;
    }
    if (frame.length == bsl::MainOrInfoEraseKey) {
        if (kind != MemoryKind::MainFlash && kind != MemoryKind::InfoFlash) {
            Ack(link);
            return Text("acknowledged; nothing erased (%s)", std::string(KindName(kind)).c_str()) + at;
        }
        memory_.EraseAll(kind);
        const Duration erase = profile_.timing.Cycles(profile_.timing.massEraseCycles);
        statistics_.eraseTime += erase;
        Ack(link, erase);
        return "all " + std::string(KindName(kind)) + " erased" + at;
    }
    // A real flash controller would take a key violation and reset the device.
    return Refuse(link, Text("erase key %04X is neither A502 nor A504", frame.length));
}

std::string Msp430Target::OnMassErase(const BslFrame& frame, TargetLink& link)
{
    if (frame.length != bsl::MassEraseKey)
        return Refuse(link, Text("mass erase key %04X is not A506", frame.length));
    const EraseCycle cycle = EraseEverything();
    Ack(link, cycle.time);
    if (!cycle.erased)
        return Text(
            "one erase cycle; %lld of %lld ms cumulative mass erase time, flash not yet erased",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(massEraseSoFar_).count()),
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(profile_.cumulativeMassErase).count()));
    return "main and information flash erased";
}

Msp430Target::EraseCycle Msp430Target::EraseEverything()
{
    const Duration erase = profile_.timing.Cycles(profile_.timing.massEraseCycles);
    ++statistics_.massErases;
    statistics_.eraseTime += erase;
    // A part whose data sheet asks for a cumulative mass erase time keeps what was programmed until
    // the cycles add up to it.
    if (profile_.options.strictMassErase && profile_.cumulativeMassErase > Duration::zero()) {
        massEraseSoFar_ += erase;
        if (massEraseSoFar_ < profile_.cumulativeMassErase)
            return {erase, false};
        massEraseSoFar_ = Duration::zero();
    }
    memory_.EraseAll(MemoryKind::MainFlash);
    memory_.EraseAll(MemoryKind::InfoFlash);
    return {erase, true};
}

std::string Msp430Target::OnLoadPc(const BslFrame& frame, TargetLink& link)
{
    // The loader acknowledges first and then jumps.
    Ack(link);
    const uint32_t address = Reach(frame.address);
    if (memory_.KindAt(address) == MemoryKind::BootRom) {
        StartLoader();
        return "acknowledged; the loader starts over, locked";
    }
    if (RunsAsPatch(address)) {
        patchArmed_ = true;
        return "acknowledged; the patch runs and returns to the loader for the next command";
    }
    state_ = Msp430State::Program;
    programCounter_ = address;
    return "acknowledged; the target runs code at " + Hex(address) +
           " that the model does not execute and answers nothing until reset or power";
}

std::string Msp430Target::OnEraseCheck(const BslFrame& frame, TargetLink& link)
{
    for (uint32_t i = 0; i < frame.length; ++i) {
        const uint32_t address = Reach(static_cast<uint16_t>(frame.address + i));
        if (memory_.Read(address) != 0xFF)
            return Refuse(link, "byte at " + Hex(address) + " is not erased");
    }
    Ack(link);
    return "erased";
}

std::string Msp430Target::OnVersion(const BslFrame&, TargetLink& link)
{
    const std::vector<uint8_t> info = memory_.Dump(Msp430Memory::ProcessorInfo, 16);
    Reply(link, DataAnswer(info, 16), {}, "version answer", statistics_.frames);
    return "answered the processor information";
}

std::string Msp430Target::OnChangeBaudRate(const BslFrame& frame, TargetLink& link)
{
    // D1 and D2 (the address field) set the loader's clock; only D3 says what the host must do.
    const auto d3 = static_cast<uint8_t>(frame.length & 0xFF);
    if (d3 >= std::size(LoaderRates))
        return Refuse(link, Text("D3 %02X selects no rate", d3));
    // The acknowledge leaves at the old rate (the link takes the rate the byte came at).
    Ack(link);
    if (faults_.ignoreRateChange) {
        // The loader starts at 9600 baud (SLAU319 2.1); the change command is the only way off it.
        hearsOnlyAt_ = uartBaud_ != 0 ? uartBaud_ : LoaderRates[0];
        return Text("acknowledged; the loader stays at %u baud (fault)", hearsOnlyAt_);
    }
    uartBaud_ = LoaderRates[d3];
    return Text("acknowledged; the loader now runs at %u baud (D1 %02X, D2 %02X)", uartBaud_, frame.address & 0xFF,
                frame.address >> 8);
}

std::string Msp430Target::OnSetMemoryOffset(const BslFrame& frame, TargetLink& link)
{
    // SLAU319 Table 2-1: 80 21 04 04 xx xx OL OH; the offset rides where other commands carry the
    // length, the address field is not used. Any offset is taken: TI names no refusal.
    offset_ = frame.length;
    Ack(link);
    return "acknowledged; addresses now reach " + Hex(Reach(0x0000)) + "-" + Hex(Reach(0xFFFF));
}

uint32_t Msp430Target::Reach(uint16_t address) const
{
    // "Memory Address = Offset Value << 16 + Actual Address" (SLAU319 2.4.4.9). The MSP430X's address
    // bus has 20 bits, so an offset above 0xF loses its upper bits there (TI is silent on it). The
    // loaders without the command keep the offset at 0.
    return (uint32_t{offset_} << 16 | address) & 0xFFFFF;
}

bool Msp430Target::WordsOnly(uint16_t address) const
{
    return profile_.options.strictWordAccess && profile_.AccessesWords() && Reach(address) >= 0x0100;
}

uint16_t Msp430Target::BlockStart(uint16_t address) const
{
    // A word at an odd address is the word below it. A write's data cannot be framed with an odd
    // length (L1 is even); a read of one is refused before it gets here.
    return WordsOnly(address) ? static_cast<uint16_t>(address & ~1U) : address;
}

std::string Msp430Target::BlockNote(uint16_t address, uint16_t start, std::size_t count) const
{
    std::string note =
        start == address ? std::string() : Text("; odd start address, reached as the word at %04X", start);
    if (offset_ != 0)
        note += "; memory offset " + Text("%X", offset_) + ", from " + Hex(Reach(start));
    // TI is silent on a block that runs past the end of a 64 KB page. The model steps the actual
    // address in 16 bits and leaves the offset alone, so the block wraps to the start of the same
    // page, as every address of the older loaders wraps at 0xFFFF; hosts split their blocks there.
    if (profile_.memoryOffset && start + count > 0x10000)
        note += "; runs past the end of its 64 KB page and wraps to " + Hex(Reach(0x0000));
    return note;
}

bool Msp430Target::RunsAsPatch(uint32_t address) const
{
    if (address != SimPatchAddress)
        return false;
    // The 1.10 loader takes whatever patch the host loaded through it and started at its entry, as
    // TI documents the workaround; elsewhere only our sample is known to return to the loader.
    return profile_.needsPatch ? patchLoaded_ : HoldsSimPatch();
}

bool Msp430Target::HoldsSimPatch() const
{
    const std::span<const uint8_t> image = SimPatchImage();
    const std::vector<uint8_t> held = memory_.Dump(SimPatchAddress, image.size());
    return std::equal(image.begin(), image.end(), held.begin(), held.end());
}

uint16_t Msp430Target::KeyWord() const
{
    const uint16_t at = *profile_.loaderKeyAddress;
    return static_cast<uint16_t>(memory_.Read(at) | memory_.Read(static_cast<uint16_t>(at + 1)) << 8);
}

bool Msp430Target::LoaderDisabled() const
{
    return profile_.loaderKeyAddress && KeyWord() == 0xAA55;
}

bool Msp430Target::LoadImage(const MemoryImage& image)
{
    bool all = true;
    for (const auto& [address, bytes] : image)
        all = memory_.Load(address, bytes) && all;
    return all;
}

std::array<uint8_t, 32> Msp430Target::Password() const
{
    std::array<uint8_t, 32> password{};
    const std::vector<uint8_t> bytes = memory_.Dump(Msp430Memory::PasswordAddress, password.size());
    std::copy(bytes.begin(), bytes.end(), password.begin());
    return password;
}

}  // namespace vantor::sim
