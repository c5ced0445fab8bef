// The packet protocol of the 5xx/6xx flash loader (TI's SLAU319, chapter 3) and the FRxx FRAM
// loader (SLAU550, chapter 4): a packet of header 0x80, the core command's length (two bytes, low
// first), the core command (command code, a 24-bit address where it has one, its data) and a
// CRC-16 over the core command. The loader answers every packet with one acknowledge byte, then,
// for the commands that answer, with a packet of the same shape: data (0x3A) or a message (0x3B).
#pragma once

#include <span>
#include <vector>

#include "bootload/loader_protocol.h"
#include "bootload/part_profile.h"

namespace vantor {

class PacketLoaderProtocol final : public LoaderProtocol {
public:
    // family.packet must be set.
    PacketLoaderProtocol(LoaderLink& link, const LoaderFamily& family);

    const ProtocolLimits& Limits() const override { return limits_; }
    void StartSession(bool nothingHeardYet) override;
    // Asks the buffer size (or, where the loader lacks that command, its version): any answer of
    // the loader's, a refusal included, shows it listens; a buffer size told sets the limits.
    int Probe() override;
    int CheckWriteData(uint32_t dataLength) override;
    LoaderAnswer Exchange(const LoaderRequest& request, std::span<uint8_t> readInto) override;
    // The packets carry no sequence number.
    uint8_t FrameSequenceNumber() const override { return 0; }

private:
    // What a request waits for after its acknowledge.
    enum class Reply { None, Message, MessageIfAny, Data };

    LoaderAnswer Ask(uint8_t command, std::span<const uint8_t> core, Reply reply, uint32_t extraTimeoutMs,
                     std::span<uint8_t> dataInto);
    // A command after whose acknowledge the part may erase itself without a message (a mass erase,
    // a password): the family's silent erase time is the whole wait for the message where it has
    // one, so that silence costs no more than the part is deaf.
    LoaderAnswer AskErasing(uint8_t command, std::span<const uint8_t> core, Reply reply);
    int SendPacket(std::span<const uint8_t> core);
    LoaderAnswer ReadAck(uint32_t extraTimeoutMs);
    // One answer packet's core into core_; silenceIsNone: no byte at all is not a failure.
    LoaderAnswer ReadPacket(uint32_t timeoutMs, bool silenceIsNone);
    LoaderAnswer JudgeMessage(uint8_t command);
    LoaderAnswer JudgeData(uint8_t command, std::span<uint8_t> dataInto);
    LoaderAnswer Garbled(std::string text);
    LoaderAnswer Unsendable(std::string text);
    void TakeBufferSize(uint32_t size);

    LoaderLink& link_;
    const LoaderFamily& family_;
    const PacketLoaderFacts& facts_;
    ProtocolLimits limits_{};
    uint32_t bufferSize_ = 0;
    std::vector<uint8_t> core_;  // the core of the last answer packet
    bool loaderHeard_ = true;
    bool refusedByMessage_ = false;  // the last refusal was the loader's core message
};

// The texts of the loader's acknowledge bytes and core messages ("checksum incorrect",
// "password error"); empty for a byte that is none of them.
const char* PacketAckMeaning(uint8_t ack);
const char* PacketMessageMeaning(uint8_t message);

}  // namespace vantor
