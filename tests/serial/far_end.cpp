#include "far_end.h"

#include <chrono>

#include "pty_pair.h"
#include "scripted_server.h"

namespace vantor::test {

namespace {

class PtyFarEnd final : public FarEnd {
public:
    std::string PortName() const override { return pty_.Path(); }
    void Send(const std::vector<uint8_t>& bytes) override { pty_.Send(bytes); }
    std::vector<uint8_t> Receive(size_t count) override { return pty_.ReceiveCount(count); }
    void HangUp() override { pty_.CloseMaster(); }

private:
    PtyPair pty_;
};

class Rfc2217FarEnd final : public FarEnd {
public:
    Rfc2217FarEnd() : server_(ServerBehaviour{}) {}

    std::string PortName() const override { return server_.PortName(); }
    void Send(const std::vector<uint8_t>& bytes) override { server_.Send(bytes); }
    std::vector<uint8_t> Receive(size_t count) override
    {
        server_.WaitForData(taken_ + count, std::chrono::seconds(10));
        const std::vector<uint8_t> all = server_.Data();
        std::vector<uint8_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
        taken_ = all.size();
        return fresh;
    }
    void HangUp() override { server_.HangUp(); }
    std::optional<bool> Dtr() const override { return server_.Dtr(); }
    std::optional<bool> Rts() const override { return server_.Rts(); }
    void SetModemInputs(uint8_t lines) override { server_.NotifyModemState(lines); }

private:
    ScriptedServer server_;
    size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<FarEnd> MakePtyFarEnd()
{
    return std::make_unique<PtyFarEnd>();
}

std::unique_ptr<FarEnd> MakeRfc2217FarEnd()
{
    return std::make_unique<Rfc2217FarEnd>();
}

}  // namespace vantor::test
