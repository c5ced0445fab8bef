// The bootstrap loader's serial frames as its ROM sees them: the protocol bytes, the checksum, the
// frames it sends (and that tests send when they play the host), and the receiver that assembles a
// command frame byte by byte.
//
// A command frame: header 0x80 | sequence number, command, L1, L2 (both N + 4), address (2 bytes),
// length parameter (2 bytes), N data bytes, CKL, CKH; multi-byte fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::sim {

namespace bsl {
constexpr uint8_t Sync = 0x80;
constexpr uint8_t Ack = 0x90;
constexpr uint8_t Nak = 0xA0;
// Headers run 0x80 to 0x8F: the low nibble is the host's sequence number, which the loader ignores.
constexpr uint8_t HeaderMask = 0xF0;
constexpr uint8_t Header = 0x80;
// The data answer's second byte; hosts do not look at it.
constexpr uint8_t AnswerSecondByte = 0x00;
// The loader's receive buffer holds the four address and length bytes and at most 250 data bytes.
constexpr std::size_t MaxData = 250;
constexpr std::size_t HeaderSize = 8;
constexpr std::size_t ChecksumSize = 2;

// Erase keys go to the flash controller's FCTL1 as they are: the password A5 in the high byte,
// ERASE (bit 1) and MERAS (bit 2) in the low byte.
constexpr uint16_t SegmentEraseKey = 0xA502;
constexpr uint16_t MainOrInfoEraseKey = 0xA504;
constexpr uint16_t MassEraseKey = 0xA506;
}  // namespace bsl

// Command codes, named from the host's side (the loader's own documents say "RX" for what the host
// writes and "TX" for what it reads).
enum class BslCommand : uint8_t {
    Password = 0x10,
    Write = 0x12,
    Read = 0x14,
    SegmentErase = 0x16,
    MassErase = 0x18,
    LoadPc = 0x1A,
    EraseCheck = 0x1C,
    Version = 0x1E,
    ChangeBaudRate = 0x20,
    SetMemoryOffset = 0x21,
};

// "password", "write", "read", "segment erase", "mass erase", "load PC", "erase check", "version",
// "change baud rate", "set memory offset", or "command XX" for any other code.
std::string CommandName(uint8_t command);

// The inverted exclusive-or of the bytes at even offsets (low byte, CKL) and at odd offsets (high
// byte, CKH): the inverted XOR of the little-endian 16-bit words.
uint16_t FrameChecksum(std::span<const uint8_t> bytes);

// A complete command frame with its checksum. data.size() is not checked against the limits, so
// tests can build frames a host must never send.
std::vector<uint8_t> CommandFrame(uint8_t sequence, uint8_t command, uint16_t address, uint16_t length,
                                  std::span<const uint8_t> data = {});

// The answer to a read: 0x80, the second byte, L1 and L2 (both lengthByte), the data, the checksum
// over all of it.
std::vector<uint8_t> DataAnswer(std::span<const uint8_t> data, uint8_t lengthByte);

struct BslFrame {
    std::vector<uint8_t> bytes;  // as received, header to checksum
    uint8_t header = 0;
    uint8_t command = 0;
    uint8_t l1 = 0;
    uint8_t l2 = 0;
    uint16_t address = 0;
    uint16_t length = 0;  // the length parameter (or the erase key)
    std::vector<uint8_t> data;
    bool checksumOk = false;
};

// Assembles one frame after its header. The frame's size follows from L1 once L2 has confirmed it;
// a frame whose L1 and L2 differ, or whose L1 is odd or below 4, cannot be framed and ends there.
class FrameReceiver {
public:
    enum class Result { Pending, Complete, Malformed };

    // Begins a frame with its header byte.
    void Start(uint8_t header);
    // Takes the next byte of the started frame.
    Result Feed(uint8_t byte);
    bool Active() const { return active_; }
    void Reset();

    // The frame as far as it came; complete after Complete.
    const BslFrame& Frame() const { return frame_; }
    // Why the frame was malformed, for the trace.
    const std::string& Problem() const { return problem_; }

private:
    Result Finish();

    bool active_ = false;
    std::size_t expected_ = 0;  // total frame size once L2 is in
    BslFrame frame_;
    std::string problem_;
};

}  // namespace vantor::sim
