// Memory commands: read, write with optional read-back, verify, segment erase, load PC, and the
// processor information the bootstrap loader keeps at 0x0FF0.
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
}  // namespace

int CBootloadPort::CheckAddressRange(const char* action, uint32_t address, std::optional<uint32_t> size)
{
    if (!size.has_value()) {
        if (address < AddressLimit)
            return 1;
        return Fail(Format("Unable to %s at %04lX: the address lies past FFFF", action, Hex(address)));
    }
    if (address < AddressLimit && uint64_t{address} + *size <= uint64_t{AddressLimit})
        return 1;
    return Fail(
        Format("Unable to %s %04lX bytes at %04lX: the range runs past FFFF", action, Hex(*size), Hex(address)));
}

int CBootloadPort::CheckReadSize(const char* request, uint32_t size)
{
    if (size <= MaxReadSize)
        return 1;
    return Fail(Format("%s request of %04lX bytes refused, the bootloader answers at most %04lX bytes at a time",
                       request, Hex(size), Hex(MaxReadSize)));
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
    if (!StartPatch())
        return 0;
    if (!SendCommand(CommandRead, static_cast<uint16_t>(address), static_cast<uint16_t>(size), nullptr, 0))
        return 0;

    const uint32_t answerSize = size + AnswerOverhead;
    uint8_t answer[MaxReadSize + AnswerOverhead];
    uint32_t read = 0;
    if (!ReadPort(answer, answerSize, read, 20 * answerSize + 100))
        return 0;
    if (read != answerSize)
        return Fail(Format("Read request failed, read %04lX bytes", Hex(read)));
    if (answer[0] != AnswerHeader)
        return Fail(Format("Read request failed, returned header %02X", answer[0]));
    if (answer[2] != size)
        return Fail(Format("Read request failed, returned size parameter L1 %02X", answer[2]));
    if (answer[3] != size)
        return Fail(Format("Read request failed, returned size parameter L2 %02X", answer[3]));
    // A byte changed on the line would otherwise reach the caller, or a verify, as target memory.
    const uint32_t checked = answerSize - 2;
    const uint16_t expected = BslChecksum(std::span(answer, checked));
    const uint16_t got = static_cast<uint16_t>(answer[checked] | answer[checked + 1] << 8);
    if (got != expected)
        return Fail(Format("Read request failed, checksum at %04lX is %04X, expected %04X", Hex(address),
                           static_cast<unsigned>(got), static_cast<unsigned>(expected)));
    std::copy_n(answer + 4, size, buffer);
    received = size;
    if (!quiet_)
        SendLine("Read succeeded");
    return 1;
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
    if (!StartPatch())
        return 0;
    if (!SendCommand(CommandWrite, static_cast<uint16_t>(address), static_cast<uint16_t>(size), data, size))
        return 0;
    if (!ReadAck(0))
        return 0;
    // Any non-zero flag asks for the read-back, as the file write's texts already promise.
    if (verify != 0 && !VerifyData(address, data, size))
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
        Fail("Unable to verify data");
    } else {
        const auto difference = std::mismatch(expected, expected + size, actual.begin());
        if (difference.first == expected + size)
            return 1;
        Fail(Format("Verify failed at address %04lX",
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
