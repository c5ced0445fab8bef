#include "support/simulated_board.h"

#include <chrono>

namespace vantor::test {

using namespace std::chrono_literals;

SimulatedBoard::SimulatedBoard(sim::AdapterOptions options, std::unique_ptr<sim::Target> target)
    : adapter(std::move(options), std::move(target)), server(adapter)
{
    if (server.Start())
        path_ = server.DevicePath();
}

SimulatedBoard::~SimulatedBoard()
{
    server.Stop();
}

std::vector<uint8_t> SimulatedBoard::ReceivedBytes(size_t atLeast) const
{
    adapter.Recorded().WaitForBytes(atLeast, 5s);
    return adapter.Recorded().ByteValues();
}

std::vector<uint8_t> SimulatedBoard::TargetBytes(size_t atLeast) const
{
    adapter.Recorded().WaitForTargetBytes(atLeast, 5s);
    std::vector<uint8_t> values;
    for (const auto& byte : adapter.Recorded().Bytes())
        if (byte.toTarget)
            values.push_back(byte.value);
    return values;
}

std::vector<std::string> SimulatedBoard::Commands() const
{
    return adapter.Recorded().EventNames(sim::EventKind::Command);
}

void SimulatedBoard::ClearRecords()
{
    adapter.Recorded().Clear();
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

}  // namespace vantor::test
