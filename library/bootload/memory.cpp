// Memory commands: read, write with optional read-back, verify, segment erase, load PC, and the
// processor information the bootstrap loader keeps at 0x0FF0.
//
// Reads and writes are framed on whole words. TI's bootloader user's guide (SLAU319, "MSP430 Flash
// Devices Bootloader (BSL)", section 2.4.4.2 RX Data Block) asks for an even start address and an
// even length, and its section 2.4.4.1 (General) has loaders from 1.30 on reach everything from
// 0x0100 up as 16-bit words; the family user's guides (MSP430x1xx/x4xx, "Memory Organization") say a
// word at an odd address is the word below it. A frame sent to an odd address therefore lands one
// byte lower than asked, and a read-back through the same loader cannot see the shift. A word-wise
// loader has no half word to send either: hosts that met real loaders found that sizes must be even
// both ways. So a range with an odd edge is framed from the word below and to the word above, reads
// as writes, and a read hands over only the bytes asked for; the byte filled in at a write's odd
// edge is the target's own (read first), or 0xFF only where this session's mass erase left the
// flash erased and nothing has been written since. Writing 0xFF over a programmed bit is not a
// no-op to every loader: from 1.40 on the loader compares what it wrote with the flash (SLAU319
// 2.4.4.2) and refuses the frame. Below 0x0100 the loaders reach bytes, and a neighbouring 8-bit
// register is better left alone, so ranges there go out as asked. The addresses and sizes are the
// family's, from its profile (part_profile.cpp).
#include <algorithm>
#include <array>
#include <vector>

#include "bootload/bootload_port.h"
#include "platform/format.h"

namespace vantor {

CBootloadPort::WordRange CBootloadPort::CoveringWords(uint32_t address, uint32_t size) const
{
    const uint32_t end = address + size;
    const uint32_t wordAccessStart = Family().wordAccessStart;
    if (size == 0)
        return {address, end};
    return {address >= wordAccessStart ? address & ~1U : address, end > wordAccessStart ? (end + 1) & ~1U : end};
}

int CBootloadPort::CheckAddressRange(const char* action, uint32_t address, std::optional<uint32_t> size)
{
    // The texts name the last address reached: FFFF on every loader but those that reach memory
    // above 64 KB on a part that has some.
    const uint32_t limit = profile_.reachEnd;
    if (!size.has_value()) {
        if (address < limit)
            return 1;
        return Fail(VantorFailureUsage,
                    Format("Unable to %s at %04lX: the address lies past %04lX", action, Hex(address), Hex(limit - 1)));
    }
    if (address < limit && uint64_t{address} + *size <= uint64_t{limit})
        return 1;
    return Fail(VantorFailureUsage, Format("Unable to %s %04lX bytes at %04lX: the range runs past %04lX", action,
                                           Hex(*size), Hex(address), Hex(limit - 1)));
}

int CBootloadPort::CheckReadSize(const char* request, uint32_t size)
{
    const uint32_t largest = protocol_->Limits().maxReadData;
    if (size <= largest)
        return 1;
    return Fail(VantorFailureUsage,
                Format("%s request of %04lX bytes refused, the bootloader answers at most %04lX bytes at a time",
                       request, Hex(size), Hex(largest)));
}

namespace {
constexpr uint32_t PageSize = 0x10000;

// The bytes from address up to size that lie in address's 64 KB page.
uint32_t WithinPage(uint32_t address, uint32_t size)
{
    return std::min(size, PageSize - address % PageSize);
}
}  // namespace

int CBootloadPort::ReadFrame(uint32_t address, uint8_t* buffer, uint32_t size)
{
    if (!StartPatch())
        return 0;
    // A read of no bytes is still one request, as it always was.
    uint32_t done = 0;
    do {
        const uint32_t length = WithinPage(address + done, size - done);
        if (Ask({.command = LoaderCommand::Read, .address = address + done, .length = length},
                std::span(buffer + done, length)) != LoaderAnswer::Data)
            return 0;
        done += length;
    } while (done < size);
    return 1;
}

int CBootloadPort::RxData(uint32_t address, uint8_t* buffer, uint32_t size, uint32_t& received)
{
    received = 0;
    if (!EnsureFamilyFound() || !CheckReadSize("Read", size) || !CheckAddressRange("read", address, size))
        return 0;
    if (!quiet_) {
        SendText(1, "");
        SendLine(Format("Reading %04lX bytes from target at %04lX", Hex(size), Hex(address)));
    }
    // Every read, whoever asks (a file, a verify, the patch's check, a fill byte's word), comes
    // through here and goes out in whole words.
    const WordRange words = CoveringWords(address, size);
    if (words.first == address && words.end == address + size) {
        if (!ReadFrame(address, buffer, size))
            return 0;
    } else {
        std::vector<uint8_t> covered(words.end - words.first);
        for (uint32_t done = 0; done < covered.size();) {
            const uint32_t length = std::min(static_cast<uint32_t>(covered.size()) - done, Family().maxWordRead);
            if (!ReadFrame(words.first + done, covered.data() + done, length))
                return 0;
            done += length;
        }
        std::copy_n(covered.begin() + (address - words.first), size, buffer);
    }
    received = size;
    if (!quiet_)
        SendLine("Read succeeded");
    return 1;
}

int CBootloadPort::FillByte(uint32_t address, uint8_t& value)
{
    if (erasedFlash_ && address >= Family().flashStart && !written_.Contains(address)) {
        value = 0xFF;
        return 1;
    }
    uint8_t word[2] = {};
    const uint32_t first = address & ~1U;
    if (!ReadFrame(first, word, sizeof word))
        return 0;
    value = word[address - first];
    return 1;
}

int CBootloadPort::WriteFrame(uint32_t address, const uint8_t* data, uint32_t size)
{
    if (!StartPatch())
        return 0;
    uint32_t done = 0;
    do {
        const uint32_t length = WithinPage(address + done, size - done);
        if (!AskDone(
                {.command = LoaderCommand::Write, .address = address + done, .data = std::span(data + done, length)}))
            return 0;
        done += length;
    } while (done < size);
    return 1;
}

int CBootloadPort::WriteData(uint32_t address, const uint8_t* data, uint32_t size, int verify)
{
    // Whatever becomes of the frames, these bytes may no longer be erased.
    written_.Add(address, size);
    const WordRange words = CoveringWords(address, size);
    if (words.first == address && words.end == address + size) {
        if (!WriteFrame(address, data, size))
            return 0;
    } else {
        std::vector<uint8_t> covered(words.end - words.first);
        if (words.first < address && !FillByte(words.first, covered.front()))
            return 0;
        if (words.end > address + size && !FillByte(words.end - 1, covered.back()))
            return 0;
        std::copy_n(data, size, covered.begin() + (address - words.first));
        for (uint32_t done = 0; done < covered.size();) {
            const uint32_t length = std::min(static_cast<uint32_t>(covered.size()) - done, Family().maxWordWrite);
            if (!WriteFrame(words.first + done, covered.data() + done, length))
                return 0;
            done += length;
        }
    }
    // Any non-zero flag asks for the read-back, as the file write's texts already promise.
    return verify != 0 ? VerifyData(address, data, size) : 1;
}

int CBootloadPort::TxData(uint32_t address, const uint8_t* data, uint32_t size, int verify)
{
    // Checked before the patch is started, so that a refused write sends nothing at all.
    if (!EnsureFamilyFound() || !protocol_->CheckWriteData(size) || !CheckAddressRange("write", address, size) ||
        !RefuseLockedInfoA(address, size))
        return 0;
    if (!quiet_) {
        SendText(1, "");
        SendLine(Format("Transmitting %04lX bytes to target at %04lX", Hex(size), Hex(address)));
    }
    if (!WriteData(address, data, size, verify))
        return 0;
    if (!quiet_)
        SendLine("Transmit succeeded");
    return 1;
}

int CBootloadPort::VerifyData(uint32_t address, const uint8_t* expected, uint32_t size)
{
    // Before the buffer is made: the size comes from the caller and may be anything.
    if (!CheckReadSize("Verify", size) || !CheckAddressRange("verify", address, size))
        return 0;
    std::vector<uint8_t> actual(std::max<uint32_t>(size, 1));
    uint32_t received = 0;
    {
        QuietStep quiet(*this);
        if (!RxData(address, actual.data(), size, received))
            return 0;
    }
    if (received < size) {
        Fail(VantorFailureMismatch, "Unable to verify data");
    } else {
        const auto difference = std::mismatch(expected, expected + size, actual.begin());
        if (difference.first == expected + size)
            return 1;
        Fail(VantorFailureMismatch, Format("Verify failed at address %04lX",
                                           Hex(address + static_cast<uint32_t>(difference.first - expected))));
    }
    SendLine(lastError_, 1);
    return 0;
}

int CBootloadPort::SectorErase(uint32_t address)
{
    if (!CheckAddressRange("erase the segment", address, std::nullopt) || !RefuseLockedInfoA(address, 1))
        return 0;
    SendText(1, "");
    SendLine(Format("Performing sector erase at %04lX", Hex(address)));
    if (!AskDone({.command = LoaderCommand::SegmentErase, .address = address}))
        return 0;
    SendLine(Format("Sector at %04lX erased", Hex(address)));
    return 1;
}

int CBootloadPort::LoadPC(uint32_t address)
{
    if (!CheckAddressRange("load PC", address, std::nullopt))
        return 0;
    // Code of the target's own may write its flash; a jump into the loader's ROM or to the patch,
    // which returns to the loader, runs none.
    const bool intoLoader = (address >= Family().bootRomStart && address < Family().bootRomEnd) ||
                            (patchImage_ != nullptr && address == patchImage_->GetStartAddress());
    if (!intoLoader)
        erasedFlash_ = false;
    if (!quiet_) {
        SendText(1, "");
        SendLine(Format("Loading PC at %04lX", Hex(address)));
    }
    if (!AskDone({.command = LoaderCommand::LoadPC, .address = address}))
        return 0;
    if (!quiet_)
        SendLine(Format("PC loaded at %04lX", Hex(address)));
    // The target's program may greet us on the line; that is not for us.
    if (!Pause(100))
        return 0;
    FlushComm();
    return 1;
}

int CBootloadPort::ReadProcessorInfo()
{
    SendLine("Reading processor information");
    std::vector<uint8_t> info(Family().processorInfoSize);
    uint32_t received = 0;
    {
        QuietStep quiet(*this);
        if (!RxData(Family().processorInfoAddress, info.data(), static_cast<uint32_t>(info.size()), received))
            return 0;
    }
    const PartIdentity identity = Family().identify(info);
    processorType_ = identity.processorType;
    bootloaderMajor_ = identity.versionMajor;
    bootloaderMinor_ = identity.versionMinor;
    if (Family().packet != nullptr) {
        // The device descriptor's word at 1A04 names the part (SLAU208 and SLAU367, "Device
        // Descriptor Table"); its map comes from the part table.
        deviceId_ = static_cast<uint32_t>(info[4] | info[5] << 8);
        packetPart_ = FindPacketPartByDeviceId(static_cast<uint16_t>(deviceId_));
        if (!ReadPacketLoaderVersion())
            return 0;
    } else {
        deviceId_ = static_cast<uint32_t>(info[0] << 8 | info[1]);
    }
    LearnPart();
    return 1;
}

int CBootloadPort::ReadPacketLoaderVersion()
{
    // TX BSL version (SLAU319 section 3.7.3, SLAU550 4.1.5.7): the FRAM loaders answer it only after the
    // password (SLAU550 Table 4-9), so it is read here, after the descriptor read showed the
    // loader unlocked.
    std::array<uint8_t, 4> version{};
    if (Ask({.command = LoaderCommand::Version}, version) != LoaderAnswer::Data)
        return 0;
    versionBytes_ = version;
    versionBytesKnown_ = true;
    // The 31 functions' version pair: the command interpreter's version and the API's.
    bootloaderMajor_ = version[1];
    bootloaderMinor_ = version[2];
    return 1;
}

void CBootloadPort::LearnPart()
{
    profile_ = ProfileFor(profile_.family != nullptr ? *profile_.family : RomLoaderFamily, processorType_,
                          bootloaderMajor_, bootloaderMinor_);
    if (Family().packet != nullptr)
        LearnPacketPart();
}

void CBootloadPort::LearnPacketPart()
{
    // Known once the version answer came after the password, whatever its bytes.
    profile_.versionKnown = versionBytesKnown_;
    if (!versionBytesKnown_)
        return;
    const PacketLoaderFacts& facts = *Family().packet;
    profile_.verifiesWrites = true;
    profile_.hasChangeBaudRate = (facts.commands >> static_cast<uint32_t>(LoaderCommand::ChangeRate) & 1U) != 0;
    profile_.hasEraseCheck = false;
    profile_.hasMemoryOffset = false;
    if (packetPart_ != nullptr) {
        profile_.reachEnd = packetPart_->End();
        profile_.infoSegmentSize = packetPart_->infoSegment;
        profile_.lockedInfoSegment = packetPart_->infoA.Empty() ? 0 : packetPart_->infoA.first;
    } else {
        profile_.lockedInfoSegment = 0;
    }
}

int CBootloadPort::GetBootloaderVersion(uint8_t& major, uint8_t& minor) const
{
    major = bootloaderMajor_;
    minor = bootloaderMinor_;
    return 1;
}

}  // namespace vantor
