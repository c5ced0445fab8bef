// The packet loaders' protocol against arbitrary answers: the first bytes choose the family and the
// request, the rest is what the loader sends back. What the protocol makes of them must be what a
// reading of the answer byte by byte gives: data only from a well-formed data packet with a good
// CRC (a bitwise CRC here), done only after the acknowledge and a success message (or, where the
// family allows it, silence), refused only on an acknowledge error or a message. No input may crash
// or overrun.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "bootload/packet_loader_protocol.h"
#include "bootload/part_profile.h"
#include "vantor_additions.h"

namespace {

using vantor::LoaderAnswer;
using vantor::LoaderCommand;
using Bytes = std::vector<uint8_t>;

class PlayedLink final : public vantor::LoaderLink {
public:
    explicit PlayedLink(const Bytes& answer) : waiting_(answer.begin(), answer.end()) {}
    int Send(const uint8_t*, uint32_t) override { return 1; }
    int Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t) override
    {
        read = 0;
        if (waiting_.size() < count)
            return Fail(VantorFailureNoAnswer, "timed out");
        for (uint32_t i = 0; i < count; ++i) {
            buffer[i] = waiting_.front();
            waiting_.pop_front();
        }
        read = count;
        return 1;
    }
    bool TakeLoneByte(uint8_t&) override { return false; }
    bool StopHere() override { return false; }
    int Fail(int32_t kind, std::string text) override
    {
        kind_ = kind;
        text_ = std::move(text);
        return 0;
    }
    const std::string& FailureText() const override { return text_; }
    int32_t FailureKind() const override { return kind_; }
    std::string NothingHeardHint() const override { return {}; }

private:
    std::deque<uint8_t> waiting_;
    std::string text_;
    int32_t kind_ = VantorFailureNone;
};

uint16_t BitwiseCrc(const uint8_t* bytes, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "packet answer oracle: %s\n", what);
    std::abort();
}

// The answer packet after the acknowledge as a byte-by-byte reading takes it: its core, when the
// header, the length and the CRC are right.
bool WellFormed(const Bytes& answer, Bytes& core)
{
    if (answer.size() < 4 || answer[1] != 0x80)
        return false;
    const size_t length = answer[2] | static_cast<size_t>(answer[3]) << 8;
    if (length == 0 || length > 260 || answer.size() < 4 + length + 2)
        return false;
    const uint16_t crc = static_cast<uint16_t>(answer[4 + length] | answer[5 + length] << 8);
    if (crc != BitwiseCrc(answer.data() + 4, length))
        return false;
    core.assign(answer.begin() + 4, answer.begin() + 4 + static_cast<long>(length));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const vantor::LoaderFamily& family =
        (data[0] & 0x80) != 0 ? vantor::FramLoaderFamily : vantor::Flash5xxLoaderFamily;
    static constexpr LoaderCommand Commands[] = {
        LoaderCommand::Write,      LoaderCommand::Read,     LoaderCommand::MassErase, LoaderCommand::SegmentErase,
        LoaderCommand::LoadPC,     LoaderCommand::CrcCheck, LoaderCommand::Version,   LoaderCommand::BufferSize,
        LoaderCommand::UnlockInfo, LoaderCommand::Password,
    };
    const LoaderCommand command = Commands[(data[0] & 0x7F) % std::size(Commands)];
    const uint32_t length = 1U + data[1];
    const Bytes answer(data + 2, data + size);

    PlayedLink link(answer);
    vantor::PacketLoaderProtocol protocol(link, family);
    const Bytes payload(4, 0x3C);
    Bytes into(300, 0xEE);
    const vantor::LoaderRequest request = {.command = command, .address = 0x4400, .length = length, .data = payload};
    const LoaderAnswer got = protocol.Exchange(request, into);

    const bool takes = (family.packet->commands >> static_cast<uint32_t>(command) & 1U) != 0;
    if (got == LoaderAnswer::NotSent) {
        if (takes && command != LoaderCommand::Read)
            Broken("a request the family takes was not sent");
        return 0;
    }
    if (!takes)
        Broken("a request the family lacks was sent");
    if (got != LoaderAnswer::Acknowledged && got != LoaderAnswer::Data && link.FailureText().empty())
        Broken("a failure without its text");

    Bytes core;
    const bool wellFormed = WellFormed(answer, core);
    const bool dataRequest = command == LoaderCommand::Read || command == LoaderCommand::CrcCheck ||
                             command == LoaderCommand::Version || command == LoaderCommand::BufferSize;
    const bool ackOnly = command == LoaderCommand::LoadPC;
    if (got == LoaderAnswer::Data) {
        if (!dataRequest || answer.empty() || answer[0] != 0x00 || !wellFormed || core[0] != 0x3A)
            Broken("data from an answer that is no data packet");
        const size_t expected = command == LoaderCommand::Read ? length : command == LoaderCommand::Version ? 4 : 2;
        if (core.size() != expected + 1 || !std::equal(core.begin() + 1, core.end(), into.begin()))
            Broken("the data is not the packet's");
        if (into[expected] != 0xEE)
            Broken("a byte beyond the answer written");
    }
    if (got == LoaderAnswer::Acknowledged) {
        if (dataRequest || answer.empty() || answer[0] != 0x00)
            Broken("done without an acknowledge");
        const bool success = wellFormed && core.size() == 2 && core[0] == 0x3B && core[1] == 0x00;
        const bool silent =
            answer.size() < 4 && command == LoaderCommand::MassErase && !family.packet->massEraseAnswers;
        if (!ackOnly && !success && !silent)
            Broken("done without the success message");
    }
    if (got == LoaderAnswer::Refused) {
        const bool ackError = !answer.empty() && answer[0] >= 0x51 && answer[0] <= 0x56;
        const bool message = wellFormed && answer[0] == 0x00 && core.size() == 2 && core[0] == 0x3B && core[1] != 0;
        if (!ackError && !message)
            Broken("refused without the loader's refusal");
    }
    return 0;
}
