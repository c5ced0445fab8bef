// Plays the host of the 5xx/6xx and FRxx packet loader against a part wired straight to it: packets
// around core commands, the answers a test expects spelled as the loader sends them, and a part of a
// named profile with its loader running.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/bsl_host.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"

namespace vantor::sim::testing_support {

using Bytes = std::vector<uint8_t>;

inline Bytes Core(uint8_t command, std::initializer_list<uint8_t> rest = {})
{
    Bytes core{command};
    core.insert(core.end(), rest);
    return core;
}

inline Bytes Addressed(uint8_t command, uint32_t address, const Bytes& rest = {})
{
    Bytes core{command, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address >> 16)};
    core.insert(core.end(), rest.begin(), rest.end());
    return core;
}

// The acknowledge, then the loader's answer packet around the given core.
inline Bytes AnswerOf(const Bytes& answerCore)
{
    Bytes bytes{bsl5::Ack};
    const Bytes packet = Bsl5Packet(answerCore);
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

inline Bytes MessageOf(uint8_t message)
{
    return AnswerOf({bsl5::MessageAnswer, message});
}

inline Bytes DataOf(Bytes data)
{
    data.insert(data.begin(), bsl5::DataAnswer);
    return AnswerOf(data);
}

// The options of a part whose loader runs from the start, on a line with that timing.
inline DirectOptions InLoader(WireTiming timing = WireTiming::Fast())
{
    DirectOptions options;
    options.startInLoader = true;
    options.timing = timing;
    return options;
}

// A part of the named profile wired to the host, its loader running at 9600 8E1 (or started by
// the test through the lines, when startInLoader is false).
struct PacketPart {
    explicit PacketPart(std::string_view name, DirectOptions options = InLoader(), BslFaults faults = {},
                        Duration pause = std::chrono::milliseconds(50))
        : device(options, Make(name, faults, pause), HostStart), host(device)
    {
    }

    std::unique_ptr<Bsl5Target> Make(std::string_view name, const BslFaults& faults, Duration pause)
    {
        auto made = std::make_unique<Bsl5Target>(*FindBsl5Profile(name), faults);
        made->SetErasePause(pause);
        target = made.get();
        return made;
    }

    Bytes Send(const Bytes& core) { return host.Values(Bsl5Packet(core)); }
    std::vector<OutgoingByte> Timed(const Bytes& core) { return host.Exchange(Bsl5Packet(core)); }
    Bytes Unlock()
    {
        Bytes core{bsl5::RxPassword};
        core.resize(33, 0xFF);
        return Send(core);
    }
    // The loader and then the host's port move to that rate (8E1).
    Bytes ToRate(uint8_t code, uint32_t baud)
    {
        Bytes answer = Send(Core(bsl5::ChangeBaudRate, {code}));
        HostRate(baud);
        return answer;
    }
    // The host's port alone moves to that rate (8E1).
    void HostRate(uint32_t baud)
    {
        LineSettings line;
        line.baud = baud;
        device.SetLineSettings(line, host.Now());
    }

    // What TX BSL version answers on this part.
    Bytes Version() const
    {
        const auto& version = target->Profile().version;
        return DataOf(Bytes(version.begin(), version.end()));
    }

    Bsl5Target* target = nullptr;
    DirectWiring device;
    BslHost host;
};

}  // namespace vantor::sim::testing_support
