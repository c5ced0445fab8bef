#include "sim/bsl_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantor::sim::testing_support {

namespace {

std::span<const uint8_t> Letters(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void BslHost::Enter()
{
    for (const std::string_view command : {"ADBSI", "B", "B", "B", "B", "B", "ABEHP", "ABEH", "HDEDEDCEU"}) {
        device_.Receive(Letters(command), now_);
        now_ += std::chrono::milliseconds(100);
    }
    sequence_ = 0;
}

void BslHost::PowerOff()
{
    device_.Receive(Letters("ADBSI"), now_);
    now_ += std::chrono::milliseconds(100);
}

std::vector<OutgoingByte> BslHost::Exchange(std::span<const uint8_t> bytes)
{
    device_.Receive(bytes, now_);
    std::vector<OutgoingByte> answer;
    while (const std::optional<TimePoint> due = device_.NextDue()) {
        for (const uint8_t byte : device_.TakeDue(*due))
            answer.push_back(OutgoingByte{byte, *due});
        now_ = std::max(now_, *due);
    }
    return answer;
}

std::vector<uint8_t> BslHost::Values(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> values;
    for (const OutgoingByte& byte : Exchange(bytes))
        values.push_back(byte.value);
    return values;
}

std::vector<uint8_t> BslHost::Sync()
{
    const uint8_t sync = bsl::Sync;
    return Values(std::span(&sync, 1));
}

std::vector<uint8_t> BslHost::Frame(uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data)
{
    const std::vector<uint8_t> frame = CommandFrame(sequence_, command, address, length, data);
    sequence_ = static_cast<uint8_t>((sequence_ + 1) % 16);
    return Values(frame);
}

std::vector<uint8_t> BslHost::Command(uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data)
{
    const std::vector<uint8_t> sync = Sync();
    EXPECT_EQ(sync, std::vector<uint8_t>{bsl::Ack}) << "sync before " << CommandName(command);
    return Frame(command, address, length, data);
}

std::vector<uint8_t> BslHost::Password(std::span<const uint8_t> password)
{
    return Command(BslCommand::Password, 0xFFE0, 32, password);
}

std::vector<uint8_t> BslHost::Write(uint16_t address, std::span<const uint8_t> data)
{
    return Command(BslCommand::Write, address, static_cast<uint16_t>(data.size()), data);
}

std::vector<uint8_t> BslHost::ReadAnswer(uint16_t address, uint16_t count)
{
    return Command(BslCommand::Read, address, count);
}

std::vector<uint8_t> BslHost::Read(uint16_t address, uint16_t count)
{
    const std::vector<uint8_t> answer = ReadAnswer(address, count);
    if (answer.size() != count + 6u || answer[0] != 0x80 || answer[2] != (count & 0xFF) || answer[3] != answer[2]) {
        ADD_FAILURE() << "malformed read answer of " << answer.size() << " bytes for " << count;
        return {};
    }
    return {answer.begin() + 4, answer.end() - 2};
}

std::vector<uint8_t> BslHost::LoadPc(uint16_t address)
{
    return Command(BslCommand::LoadPc, address, 0);
}

Msp430Target& TargetOf(SerialDevice& device)
{
    Msp430Target* target = nullptr;
    device.WithTarget([&](Target& t) { target = &dynamic_cast<Msp430Target&>(t); });
    return *target;
}

}  // namespace vantor::sim::testing_support
