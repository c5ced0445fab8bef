#include "vantor_sim/bsl_frame.h"

#include <cstdio>

namespace vantor::sim {

std::string CommandName(uint8_t command)
{
    switch (static_cast<BslCommand>(command)) {
    case BslCommand::Password: return "password";
    case BslCommand::Write: return "write";
    case BslCommand::Read: return "read";
    case BslCommand::SegmentErase: return "segment erase";
    case BslCommand::MassErase: return "mass erase";
    case BslCommand::LoadPc: return "load PC";
    case BslCommand::EraseCheck: return "erase check";
    case BslCommand::Version: return "version";
    case BslCommand::ChangeBaudRate: return "change baud rate";
    case BslCommand::SetMemoryOffset: return "set memory offset";
    }
    char text[16];
    std::snprintf(text, sizeof text, "command %02X", command);
    return text;
}

uint16_t FrameChecksum(std::span<const uint8_t> bytes)
{
    uint8_t low = 0;
    uint8_t high = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 2 == 0)
            low ^= bytes[i];
        else
            high ^= bytes[i];
    }
    return static_cast<uint16_t>(static_cast<uint8_t>(~low) | static_cast<uint8_t>(~high) << 8);
}

namespace {

void AppendChecksum(std::vector<uint8_t>& frame)
{
    const uint16_t checksum = FrameChecksum(frame);
    frame.push_back(static_cast<uint8_t>(checksum & 0xFF));
    frame.push_back(static_cast<uint8_t>(checksum >> 8));
}

}  // namespace

std::vector<uint8_t> CommandFrame(uint8_t sequence, uint8_t command, uint16_t address, uint16_t length,
                                  std::span<const uint8_t> data)
{
    const auto l = static_cast<uint8_t>(data.size() + 4);
    std::vector<uint8_t> frame{static_cast<uint8_t>(bsl::Header | (sequence & 0x0F)),
                               command,
                               l,
                               l,
                               static_cast<uint8_t>(address & 0xFF),
                               static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(length & 0xFF),
                               static_cast<uint8_t>(length >> 8)};
    frame.insert(frame.end(), data.begin(), data.end());
    AppendChecksum(frame);
    return frame;
}

std::vector<uint8_t> DataAnswer(std::span<const uint8_t> data, uint8_t lengthByte)
{
    std::vector<uint8_t> answer{bsl::Header, bsl::AnswerSecondByte, lengthByte, lengthByte};
    answer.insert(answer.end(), data.begin(), data.end());
    AppendChecksum(answer);
    return answer;
}

void FrameReceiver::Start(uint8_t header)
{
    Reset();
    active_ = true;
    frame_.header = header;
    frame_.bytes.push_back(header);
}

FrameReceiver::Result FrameReceiver::Feed(uint8_t byte)
{
    frame_.bytes.push_back(byte);
    const std::size_t at = frame_.bytes.size() - 1;
    switch (at) {
    case 1: frame_.command = byte; return Result::Pending;
    case 2: frame_.l1 = byte; return Result::Pending;
    case 3: {
        frame_.l2 = byte;
        char text[64];
        if (frame_.l1 != frame_.l2)
            std::snprintf(text, sizeof text, "L1 %02X and L2 %02X differ", frame_.l1, frame_.l2);
        else if (frame_.l1 < 4 || frame_.l1 % 2 != 0)
            std::snprintf(text, sizeof text, "L1 %02X is not an even number from 4 up", frame_.l1);
        else {
            expected_ = 4 + frame_.l1 + bsl::ChecksumSize;
            return Result::Pending;
        }
        problem_ = text;
        active_ = false;
        return Result::Malformed;
    }
    default: break;
    }
    if (frame_.bytes.size() < expected_)
        return Result::Pending;
    return Finish();
}

FrameReceiver::Result FrameReceiver::Finish()
{
    active_ = false;
    const std::vector<uint8_t>& b = frame_.bytes;
    frame_.address = static_cast<uint16_t>(b[4] | b[5] << 8);
    frame_.length = static_cast<uint16_t>(b[6] | b[7] << 8);
    const std::size_t end = b.size() - bsl::ChecksumSize;
    frame_.data.assign(b.begin() + bsl::HeaderSize, b.begin() + static_cast<std::ptrdiff_t>(end));
    const uint16_t checksum = FrameChecksum(std::span(b.data(), end));
    frame_.checksumOk = b[end] == (checksum & 0xFF) && b[end + 1] == (checksum >> 8);
    return Result::Complete;
}

void FrameReceiver::Reset()
{
    active_ = false;
    expected_ = 0;
    frame_ = BslFrame{};
    problem_.clear();
}

}  // namespace vantor::sim
