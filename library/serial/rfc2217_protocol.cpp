#include "serial/rfc2217_protocol.h"

#include <algorithm>

#include "serial/comm_backend.h"

namespace vantor {

namespace comport {

int ControlGroup(uint8_t value)
{
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 17:
    case 19: return 0;  // outbound flow control
    case 4:
    case 5:
    case 6: return 1;  // break
    case 7:
    case 8:
    case 9: return 2;  // DTR
    case 10:
    case 11:
    case 12: return 3;  // RTS
    case 13:
    case 14:
    case 15:
    case 16:
    case 18: return 4;  // inbound flow control
    default: return -1;
    }
}

}  // namespace comport

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
// Our subnegotiations carry a command and at most four value bytes; a server's signature text
// may be longer, but nothing we use needs more than this.
constexpr size_t MaxSubnegotiation = 256;
constexpr size_t MaxPendingAnswers = 64;

}  // namespace

std::vector<uint8_t> Rfc2217Protocol::Start()
{
    usBinary_ = Side::Pending;
    himBinary_ = Side::Pending;
    usComPort_ = Side::Pending;
    return {telnet::Iac,          telnet::Will, telnet::OptionBinary, telnet::Iac,          telnet::Do,
            telnet::OptionBinary, telnet::Iac,  telnet::Will,         telnet::OptionComPort};
}

void Rfc2217Protocol::Receive(std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        Byte(byte);
}

void Rfc2217Protocol::Byte(uint8_t byte)
{
    switch (state_) {
    case State::Data:
        if (byte == telnet::Iac)
            state_ = State::Iac;
        else
            DataByte(byte);
        return;
    case State::Cr:
        // Without binary transmission a bare CR travels as CR NUL.
        state_ = State::Data;
        if (byte != 0)
            Byte(byte);
        return;
    case State::Iac:
        if (byte == telnet::Iac) {
            state_ = State::Data;
            DataByte(byte);
        } else if (byte >= telnet::Will) {
            verb_ = byte;
            state_ = State::Verb;
        } else if (byte == telnet::Sb) {
            state_ = State::SbOption;
        } else {
            // NOP, GA, DM, BRK, AYT and the like mean nothing for a serial line.
            state_ = State::Data;
        }
        return;
    case State::Verb:
        state_ = State::Data;
        Negotiate(verb_, byte);
        return;
    case State::SbOption:
        sbOption_ = byte;
        sb_.clear();
        state_ = State::SbData;
        return;
    case State::SbData:
        if (byte == telnet::Iac)
            state_ = State::SbIac;
        else if (sb_.size() < MaxSubnegotiation)
            sb_.push_back(byte);
        return;
    case State::SbIac:
        if (byte == telnet::Iac) {
            if (sb_.size() < MaxSubnegotiation)
                sb_.push_back(byte);
            state_ = State::SbData;
        } else if (byte == telnet::Se) {
            state_ = State::Data;
            Subnegotiation();
        } else {
            // An unterminated subnegotiation: drop it and take the byte as the command after IAC.
            state_ = State::Iac;
            Byte(byte);
        }
        return;
    }
}

void Rfc2217Protocol::DataByte(uint8_t byte)
{
    if (byte == CarriageReturn && !BinaryFromServer())
        state_ = State::Cr;
    if (!discarding_)
        data_.push_back(byte);
}

Rfc2217Protocol::Side* Rfc2217Protocol::OurSide(uint8_t option)
{
    if (option == telnet::OptionBinary)
        return &usBinary_;
    if (option == telnet::OptionComPort)
        return &usComPort_;
    return nullptr;
}

Rfc2217Protocol::Side* Rfc2217Protocol::HisSide(uint8_t option)
{
    if (option == telnet::OptionBinary)
        return &himBinary_;
    // Some servers offer the option from their side too; agreeing costs nothing.
    if (option == telnet::OptionComPort)
        return &himComPort_;
    return nullptr;
}

void Rfc2217Protocol::Reply(uint8_t verb, uint8_t option)
{
    replies_.insert(replies_.end(), {telnet::Iac, verb, option});
}

// Each side of an option is off, asked for, or on. A request that confirms the state we are in
// gets no answer, so that the two ends cannot bounce a request back and forth.
void Rfc2217Protocol::Negotiate(uint8_t verb, uint8_t option)
{
    const bool enable = verb == telnet::Will || verb == telnet::Do;
    const bool ours = verb == telnet::Do || verb == telnet::Dont;
    Side* side = ours ? OurSide(option) : HisSide(option);
    const uint8_t agree = ours ? telnet::Will : telnet::Do;
    const uint8_t refuse = ours ? telnet::Wont : telnet::Dont;
    if (side == nullptr) {
        if (enable)
            Reply(refuse, option);
        return;
    }
    if (enable) {
        if (*side == Side::No)
            Reply(agree, option);
        *side = Side::Yes;
    } else {
        if (*side == Side::Yes)
            Reply(refuse, option);
        *side = Side::No;
    }
    if (ours && option == telnet::OptionComPort)
        comPort_ = enable ? Acceptance::Accepted : Acceptance::Refused;
}

void Rfc2217Protocol::Subnegotiation()
{
    if (sbOption_ != telnet::OptionComPort || sb_.empty() || sb_[0] < comport::ServerOffset)
        return;
    ComPortAnswer answer{static_cast<uint8_t>(sb_[0] - comport::ServerOffset), {sb_.begin() + 1, sb_.end()}};
    const uint8_t first = answer.value.empty() ? 0 : answer.value[0];
    switch (answer.command) {
    case comport::NotifyLineState:
        if (first & comport::LineOverrun)
            lineErrors_ |= CommErrorOverrun;
        if (first & comport::LineParity)
            lineErrors_ |= CommErrorRxParity;
        if (first & comport::LineFraming)
            lineErrors_ |= CommErrorFrame;
        if (first & comport::LineBreak)
            lineErrors_ |= CommErrorBreak;
        return;
    case comport::NotifyModemState:
        modemState_ = first & comport::ModemLines;
        ++modemNotifications_;
        return;
    case comport::PurgeData:
        if (first == comport::PurgeReceive || first == comport::PurgeBoth)
            discarding_ = false;
        break;
    default: break;
    }
    // Answers nobody waits for (to requests not waited for, or sent unasked) must not pile up.
    if (answers_.size() >= MaxPendingAnswers)
        answers_.pop_front();
    answers_.push_back(std::move(answer));
}

size_t Rfc2217Protocol::TakeData(uint8_t* buffer, size_t wanted)
{
    const size_t count = std::min(wanted, data_.size());
    std::copy_n(data_.begin(), count, buffer);
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

std::vector<uint8_t> Rfc2217Protocol::TakeReplies()
{
    std::vector<uint8_t> replies;
    replies.swap(replies_);
    return replies;
}

void Rfc2217Protocol::EncodeData(std::span<const uint8_t> data, std::vector<uint8_t>& out) const
{
    const bool binary = BinaryToServer();
    for (const uint8_t byte : data) {
        out.push_back(byte);
        if (byte == telnet::Iac)
            out.push_back(byte);
        else if (byte == CarriageReturn && !binary)
            out.push_back(0);
    }
}

std::vector<uint8_t> Rfc2217Protocol::EncodeCommand(uint8_t command, std::span<const uint8_t> value)
{
    std::vector<uint8_t> out{telnet::Iac, telnet::Sb, telnet::OptionComPort, command};
    for (const uint8_t byte : value) {
        out.push_back(byte);
        if (byte == telnet::Iac)
            out.push_back(byte);
    }
    out.push_back(telnet::Iac);
    out.push_back(telnet::Se);
    return out;
}

std::vector<uint8_t> Rfc2217Protocol::EncodeCommand(uint8_t command, uint8_t value)
{
    return EncodeCommand(command, std::span<const uint8_t>(&value, 1));
}

std::vector<uint8_t> Rfc2217Protocol::EncodeBaudRate(uint32_t baudRate)
{
    const uint8_t value[4] = {static_cast<uint8_t>(baudRate >> 24), static_cast<uint8_t>(baudRate >> 16),
                              static_cast<uint8_t>(baudRate >> 8), static_cast<uint8_t>(baudRate)};
    return EncodeCommand(comport::SetBaudRate, value);
}

std::optional<ComPortAnswer> Rfc2217Protocol::TakeAnswer(uint8_t command,
                                                         const std::function<bool(const ComPortAnswer&)>& matches)
{
    const auto found = std::find_if(answers_.begin(), answers_.end(), [&](const ComPortAnswer& answer) {
        return answer.command == command && (!matches || matches(answer));
    });
    if (found == answers_.end())
        return std::nullopt;
    ComPortAnswer answer = std::move(*found);
    const auto end = std::remove_if(answers_.begin(), found + 1,
                                    [&](const ComPortAnswer& older) { return older.command == command; });
    answers_.erase(end, found + 1);
    return answer;
}

uint32_t Rfc2217Protocol::TakeLineErrors()
{
    const uint32_t errors = lineErrors_;
    lineErrors_ = 0;
    return errors;
}

void Rfc2217Protocol::DiscardUntilPurgeAnswer()
{
    data_.clear();
    discarding_ = true;
}

}  // namespace vantor
