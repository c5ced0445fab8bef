// The client side of a serial port reached over Telnet with the COM Port Control Option (RFC 2217),
// without any input or output: bytes from the server go in, and out come the serial data, the
// server's answers and notifications, and the negotiation replies we owe. The backend does the
// socket work and the waiting on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vantor {

namespace telnet {
constexpr uint8_t Se = 240;
constexpr uint8_t Sb = 250;
constexpr uint8_t Will = 251;
constexpr uint8_t Wont = 252;
constexpr uint8_t Do = 253;
constexpr uint8_t Dont = 254;
constexpr uint8_t Iac = 255;

constexpr uint8_t OptionBinary = 0;
constexpr uint8_t OptionComPort = 44;
}  // namespace telnet

// COM-PORT-OPTION commands as the client sends them; the server answers with the code plus 100.
namespace comport {
constexpr uint8_t Signature = 0;
constexpr uint8_t SetBaudRate = 1;
constexpr uint8_t SetDataSize = 2;
constexpr uint8_t SetParity = 3;
constexpr uint8_t SetStopSize = 4;
constexpr uint8_t SetControl = 5;
constexpr uint8_t NotifyLineState = 6;
constexpr uint8_t NotifyModemState = 7;
constexpr uint8_t FlowControlSuspend = 8;
constexpr uint8_t FlowControlResume = 9;
constexpr uint8_t SetLineStateMask = 10;
constexpr uint8_t SetModemStateMask = 11;
constexpr uint8_t PurgeData = 12;
constexpr uint8_t ServerOffset = 100;

constexpr uint8_t ParityEven = 3;
constexpr uint8_t StopBitsOne = 1;

// SET-CONTROL values.
constexpr uint8_t OutboundNoFlowControl = 1;
constexpr uint8_t RequestDtr = 7;
constexpr uint8_t DtrOn = 8;
constexpr uint8_t DtrOff = 9;
constexpr uint8_t RequestRts = 10;
constexpr uint8_t RtsOn = 11;
constexpr uint8_t RtsOff = 12;
constexpr uint8_t InboundNoFlowControl = 14;

// PURGE-DATA values: the server's buffer of data from the serial line towards us, of data from
// us towards the serial line, or both.
constexpr uint8_t PurgeReceive = 1;
constexpr uint8_t PurgeTransmit = 2;
constexpr uint8_t PurgeBoth = 3;

// NOTIFY-LINESTATE bits.
constexpr uint8_t LineOverrun = 0x02;
constexpr uint8_t LineParity = 0x04;
constexpr uint8_t LineFraming = 0x08;
constexpr uint8_t LineBreak = 0x10;
// The modem-state bits sit where the port's callers expect them (CTS 0x10 to DCD 0x80); the low
// four bits are change flags.
constexpr uint8_t ModemLines = 0xF0;

// SET-CONTROL values come in groups that share one state (DTR, RTS, flow control, ...); an answer
// reports the group's state, so it is matched to a request by group.
int ControlGroup(uint8_t value);
}  // namespace comport

// One answer of the server to a COM-PORT-OPTION command: the client's command code and the value.
struct ComPortAnswer {
    uint8_t command = 0;
    std::vector<uint8_t> value;

    bool operator==(const ComPortAnswer&) const = default;
};

class Rfc2217Protocol {
public:
    enum class Acceptance { Pending, Accepted, Refused };

    // What the client says first: binary transmission both ways and the COM port option.
    std::vector<uint8_t> Start();

    // Takes bytes from the server in any pieces: a command or subnegotiation may be split anywhere.
    void Receive(std::span<const uint8_t> bytes);

    // Serial data received and decoded, not yet taken.
    size_t DataSize() const { return data_.size(); }
    size_t TakeData(uint8_t* buffer, size_t wanted);
    void DiscardData() { data_.clear(); }
    // Negotiation replies we owe the server, to be sent as they are.
    std::vector<uint8_t> TakeReplies();

    // Serial data to send: IAC doubled, and a CR followed by NUL if the server refused binary.
    void EncodeData(std::span<const uint8_t> data, std::vector<uint8_t>& out) const;
    // IAC SB COM-PORT-OPTION command value IAC SE, with IAC in the value doubled.
    static std::vector<uint8_t> EncodeCommand(uint8_t command, std::span<const uint8_t> value);
    static std::vector<uint8_t> EncodeCommand(uint8_t command, uint8_t value);
    static std::vector<uint8_t> EncodeBaudRate(uint32_t baudRate);

    Acceptance ComPortOption() const { return comPort_; }
    // Binary is assumed until refused: a server that never negotiates it is most likely transparent.
    bool BinaryToServer() const { return usBinary_ != Side::No; }
    bool BinaryFromServer() const { return himBinary_ != Side::No; }

    // Removes and returns the oldest answer to command that satisfies matches (any answer when
    // null), dropping the older answers to the same command, which nobody waits for any more.
    std::optional<ComPortAnswer> TakeAnswer(uint8_t command,
                                            const std::function<bool(const ComPortAnswer&)>& matches = {});
    // The answers not taken yet, oldest first.
    const std::deque<ComPortAnswer>& Answers() const { return answers_; }

    // The modem lines last notified (CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80); 0 until a notification.
    uint8_t ModemState() const { return modemState_; }
    // Counts every NOTIFY-MODEMSTATE, so that a caller can tell a fresh one from the last.
    uint32_t ModemNotifications() const { return modemNotifications_; }
    // Line errors notified since the last call, as the port's error flags.
    uint32_t TakeLineErrors();

    // Drops serial data until the server answers a purge of its receive buffer: what came before
    // that answer was received before the purge. StopDiscarding ends it when no answer comes.
    void DiscardUntilPurgeAnswer();
    void StopDiscarding() { discarding_ = false; }
    bool Discarding() const { return discarding_; }

private:
    enum class State { Data, Iac, Verb, SbOption, SbData, SbIac, Cr };
    enum class Side { No, Pending, Yes };

    void DataByte(uint8_t byte);
    void Byte(uint8_t byte);
    void Negotiate(uint8_t verb, uint8_t option);
    void Reply(uint8_t verb, uint8_t option);
    void Subnegotiation();
    Side* OurSide(uint8_t option);
    Side* HisSide(uint8_t option);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    uint8_t sbOption_ = 0;
    std::vector<uint8_t> sb_;

    Side usBinary_ = Side::No;
    Side himBinary_ = Side::No;
    Side usComPort_ = Side::No;
    Side himComPort_ = Side::No;
    Acceptance comPort_ = Acceptance::Pending;

    std::deque<uint8_t> data_;
    std::vector<uint8_t> replies_;
    std::deque<ComPortAnswer> answers_;
    uint8_t modemState_ = 0;
    uint32_t modemNotifications_ = 0;
    uint32_t lineErrors_ = 0;
    bool discarding_ = false;
};

}  // namespace vantor
