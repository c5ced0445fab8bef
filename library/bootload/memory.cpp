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
// edge is the target's own (read first), or 0xFF only where
// this session's mass erase left the flash erased and nothing has been written since. Writing 0xFF
// over a programmed bit is not a no-op to every loader: from 1.40 on the loader compares what it
// wrote with the flash (SLAU319 2.4.4.2) and refuses the frame. Below 0x0100 the loaders reach
// bytes, and a neighbouring 8-bit register is better left alone, so ranges there go out as asked.
#include <algorithm>
#include <vector>

#include "bootload_port.h"
#include "format.h"

namespace vantor {

namespace {
constexpr uint8_t CommandWrite = 0x12;
constexpr uint8_t CommandRead = 0x14;
constexpr uint8_t CommandSegmentErase = 0x16;
constexpr uint8_t CommandLoadPC = 0x1A;
constexpr uint16_t SegmentEraseKey = 0xA502;
constexpr uint8_t AnswerHeader = 0x80;
constexpr uint32_t AnswerOverhead = 6;  // header, second byte, L1, L2 and two checksum bytes
// The answer's length bytes have 8 bits, so no larger read can ever be answered.
constexpr uint32_t MaxReadSize = 0xFF;
constexpr uint32_t ProcessorInfoAddress = 0x0FF0;
constexpr uint32_t ProcessorInfoSize = 16;
constexpr uint8_t NakByte = 0xA0;
// Where the loaders start reaching memory in words (see above).
constexpr uint32_t WordAccessStart = 0x0100;
// Where the flash starts on every part of the 1xx, 2xx and 4xx families: the information memory.
// Below it lie peripherals, RAM and the boot ROM, which a mass erase leaves as they are.
constexpr uint32_t FlashStart = 0x1000;
// The largest even frame of each kind: a write carries at most 250 data bytes, a read answer 255.
constexpr uint32_t MaxWordWrite = 250;
constexpr uint32_t MaxWordRead = 254;
// The boot ROM holds the loader: a jump into it starts the loader over and runs no program of ours.
constexpr uint32_t BootRomStart = 0x0C00;
constexpr uint32_t BootRomEnd = 0x1000;
}  // namespace

CBootloadPort::WordRange CBootloadPort::CoveringWords(uint32_t address, uint32_t size)
{
    const uint32_t end = address + size;
    if (size == 0)
        return {address, end};
    return {address >= WordAccessStart ? address & ~1U : address, end > WordAccessStart ? (end + 1) & ~1U : end};
}

int CBootloadPort::CheckAddressRange(const char* action, uint32_t address, std::optional<uint32_t> size)
{
    if (!size.has_value()) {
        if (address < AddressLimit)
            return 1;
        return Fail(VantorFailureUsage,
                    Format("Unable to %s at %04lX: the address lies past FFFF", action, Hex(address)));
    }
    if (address < AddressLimit && uint64_t{address} + *size <= uint64_t{AddressLimit})
        return 1;
    return Fail(VantorFailureUsage, Format("Unable to %s %04lX bytes at %04lX: the range runs past FFFF", action,
                                           Hex(*size), Hex(address)));
}

int CBootloadPort::CheckReadSize(const char* request, uint32_t size)
{
    if (size <= MaxReadSize)
        return 1;
    return Fail(VantorFailureUsage,
                Format("%s request of %04lX bytes refused, the bootloader answers at most %04lX bytes at a time",
                       request, Hex(size), Hex(MaxReadSize)));
}

int CBootloadPort::ReadFrame(uint32_t address, uint8_t* buffer, uint32_t size)
{
    if (!StartPatch())
        return 0;
    if (!SendCommand(CommandRead, static_cast<uint16_t>(address), static_cast<uint16_t>(size), nullptr, 0))
        return 0;

    const uint32_t answerSize = size + AnswerOverhead;
    uint8_t answer[MaxReadSize + AnswerOverhead];
    uint32_t read = 0;
    if (!ReadPort(answer, answerSize, read, 20 * answerSize + 100)) {
        TakeRefusal();
        return 0;
    }
    if (read != answerSize)
        return Fail(VantorFailureNoAnswer, Format("Read request failed, read %04lX bytes", Hex(read)));
    if (answer[0] != AnswerHeader)
        return Fail(VantorFailureNoAnswer, Format("Read request failed, returned header %02X", answer[0]));
    if (answer[2] != size)
        return Fail(VantorFailureNoAnswer, Format("Read request failed, returned size parameter L1 %02X", answer[2]));
    if (answer[3] != size)
        return Fail(VantorFailureNoAnswer, Format("Read request failed, returned size parameter L2 %02X", answer[3]));
    // A byte changed on the line would otherwise reach the caller, or a verify, as target memory.
    const uint32_t checked = answerSize - 2;
    const uint16_t expected = BslChecksum(std::span(answer, checked));
    const uint16_t got = static_cast<uint16_t>(answer[checked] | answer[checked + 1] << 8);
    if (got != expected)
        return Fail(VantorFailureNoAnswer,
                    Format("Read request failed, checksum at %04lX is %04X, expected %04X", Hex(address),
                           static_cast<unsigned>(got), static_cast<unsigned>(expected)));
    std::copy_n(answer + 4, size, buffer);
    return 1;
}

void CBootloadPort::TakeRefusal()
{
    // A loader that refuses a read (locked, or a command it lacks) answers one DATA_NAK byte in
    // place of the data frame. Taken off the line, it tells the caller what happened and does not
    // stand in for the acknowledge of the next sync.
    if (stopped_ || commPort_ == nullptr)
        return;
    uint32_t errors = 0;
    CommQueueStatus queue;
    commPort_->GetStatus(errors, queue);
    uint8_t byte = 0;
    uint32_t read = 0;
    if (queue.cbInQue == 1 && commPort_->ReadPort(&byte, 1, read) && read == 1)
        refused_ = byte == NakByte;
}

int CBootloadPort::RxData(uint32_t address, uint8_t* buffer, uint32_t size, uint32_t& received)
{
    received = 0;
    if (!CheckReadSize("Read", size) || !CheckAddressRange("read", address, size))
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
            const uint32_t length = std::min(static_cast<uint32_t>(covered.size()) - done, MaxWordRead);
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
    if (erasedFlash_ && address >= FlashStart && !written_[address]) {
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
    if (!SendCommand(CommandWrite, static_cast<uint16_t>(address), static_cast<uint16_t>(size), data, size))
        return 0;
    return ReadAck(0);
}

int CBootloadPort::WriteData(uint32_t address, const uint8_t* data, uint32_t size, int verify)
{
    // Whatever becomes of the frames, these bytes may no longer be erased.
    for (uint32_t i = 0; i < size; ++i)
        written_.set(address + i);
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
            const uint32_t length = std::min(static_cast<uint32_t>(covered.size()) - done, MaxWordWrite);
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
    if (!CheckDataLength(size) || !CheckAddressRange("write", address, size))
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
    if (!CheckAddressRange("erase the segment", address, std::nullopt))
        return 0;
    SendText(1, "");
    SendLine(Format("Performing sector erase at %04lX", Hex(address)));
    if (!SendCommand(CommandSegmentErase, static_cast<uint16_t>(address), SegmentEraseKey, nullptr, 0))
        return 0;
    if (!ReadAck(0))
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
    const bool intoLoader = (address >= BootRomStart && address < BootRomEnd) ||
                            (patchImage_ != nullptr && address == patchImage_->GetStartAddress());
    if (!intoLoader)
        erasedFlash_ = false;
    if (!quiet_) {
        SendText(1, "");
        SendLine(Format("Loading PC at %04lX", Hex(address)));
    }
    if (!SendCommand(CommandLoadPC, static_cast<uint16_t>(address), 0, nullptr, 0))
        return 0;
    if (!ReadAck(0))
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
    uint8_t info[ProcessorInfoSize] = {};
    uint32_t received = 0;
    {
        QuietStep quiet(*this);
        if (!RxData(ProcessorInfoAddress, info, ProcessorInfoSize, received))
            return 0;
    }
    processorType_ = Format("%02X%02X", info[0], info[1]);
    const std::string variant = Format("%02X", info[2]);
    if (variant[0] != '0')
        processorType_ += variant[0];
    bootloaderMajor_ = info[10];
    bootloaderMinor_ = info[11];
    return 1;
}

int CBootloadPort::GetBootloaderVersion(uint8_t& major, uint8_t& minor) const
{
    major = bootloaderMajor_;
    minor = bootloaderMinor_;
    return 1;
}

}  // namespace vantor
