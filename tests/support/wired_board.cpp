#include "support/wired_board.h"

namespace vantor::test {

WiredBoard::WiredBoard(std::unique_ptr<sim::Msp430Target> target, bool direct, sim::LineWiring wiring)
{
    if (direct) {
        sim::DirectOptions options;
        options.wiring = wiring;
        direct_ = std::make_unique<sim::DirectWiring>(options, std::move(target));
        server_ = std::make_unique<sim::Rfc2217Server>(*direct_);
        if (server_->Start())
            port_ = server_->PortName();
    } else {
        adapter_ = std::make_unique<SimulatedBoard>(sim::AdapterOptions{}, std::move(target));
        port_ = adapter_->Path();
    }
}

WiredBoard::~WiredBoard()
{
    if (server_)
        server_->Stop();
}

void WiredBoard::OnTarget(const std::function<void(sim::Msp430Target&)>& use)
{
    auto on = [&](sim::Target& t) { use(static_cast<sim::Msp430Target&>(t)); };
    if (direct_)
        direct_->WithTarget(on);
    else
        adapter_->adapter.WithTarget(on);
}

std::vector<uint8_t> WiredBoard::Dump(uint16_t address, size_t count)
{
    std::vector<uint8_t> bytes;
    OnTarget([&](sim::Msp430Target& t) { bytes = t.Dump(address, count); });
    return bytes;
}

sim::Record& WiredBoard::Recorded()
{
    return direct_ ? direct_->Recorded() : adapter_->adapter.Recorded();
}

bool WiredBoard::Used()
{
    return direct_ ? !direct_->Recorded().Bytes().empty() : !adapter_->ReceivedBytes().empty();
}

}  // namespace vantor::test
