// A simulated MSP430 of the 5xx/6xx or FRxx generation wired to the host, and the UART bootstrap
// loader it runs: packets 80 NL NH <core command> CKL CKH, a one-byte acknowledge of the serial
// interface layer, then a data (3A) or message (3B) packet for the commands that answer (SLAU319
// chapter 3, SLAU550 chapter 4). What the model does where TI is silent is in sim/README.md
// ("The 5xx/6xx and FRxx target").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl_faults.h"
#include "vantor_sim/target.h"

namespace vantor::sim {

// CRC-16-CCITT as the loader computes it: polynomial 0x1021, seed 0xFFFF, most significant bit
// first, no final XOR (SLAU319 section 3.6.3; the same for the CRC check command).
uint16_t Bsl5Crc(std::span<const uint8_t> bytes);
// 80 NL NH <core> CKL CKH: the checksum covers the core command only.
std::vector<uint8_t> Bsl5Packet(std::span<const uint8_t> core);

namespace bsl5 {
// Core commands (SLAU319 Table 3-5, SLAU550 Table 4-9).
inline constexpr uint8_t RxDataBlock = 0x10;
inline constexpr uint8_t RxPassword = 0x11;
inline constexpr uint8_t EraseSegment = 0x12;
inline constexpr uint8_t ToggleInfoLock = 0x13;
inline constexpr uint8_t MassErase = 0x15;
inline constexpr uint8_t CrcCheck = 0x16;
inline constexpr uint8_t LoadPc = 0x17;
inline constexpr uint8_t TxDataBlock = 0x18;
inline constexpr uint8_t TxVersion = 0x19;
inline constexpr uint8_t TxBufferSize = 0x1A;
inline constexpr uint8_t RxDataBlockFast = 0x1B;
inline constexpr uint8_t ChangeBaudRate = 0x52;
// Answers.
inline constexpr uint8_t DataAnswer = 0x3A;
inline constexpr uint8_t MessageAnswer = 0x3B;
// The serial interface layer's acknowledge (SLAU319 Table 3-3).
inline constexpr uint8_t Ack = 0x00;
inline constexpr uint8_t HeaderIncorrect = 0x51;
inline constexpr uint8_t ChecksumIncorrect = 0x52;
inline constexpr uint8_t PacketSizeZero = 0x53;
inline constexpr uint8_t PacketSizeExceedsBuffer = 0x54;
inline constexpr uint8_t UnknownError = 0x55;
inline constexpr uint8_t UnknownBaudRate = 0x56;
// Core messages (SLAU319 Table 3-7).
inline constexpr uint8_t Success = 0x00;
inline constexpr uint8_t WriteCheckFailed = 0x01;
inline constexpr uint8_t FlashFailBit = 0x02;
inline constexpr uint8_t Locked = 0x04;
inline constexpr uint8_t PasswordError = 0x05;
inline constexpr uint8_t UnknownCommand = 0x07;
inline constexpr uint8_t LengthExceedsBuffer = 0x08;
}  // namespace bsl5

enum class Bsl5State { Off, Reset, Program, Loader };

// Counts over the target's life. The times are the data sheet's flash times the part spent, whether
// or not the wire timing shows them, so that a benchmark can add them to its wire-time floor.
struct Bsl5Statistics {
    uint64_t packets = 0;      // well-formed packets, the count the faults aim at
    uint64_t rejected = 0;     // packets the interface layer refused (51-56)
    uint64_t dataAnswers = 0;  // data packets (3A) sent, the count read faults aim at
    uint64_t massErases = 0;   // including those a wrong password caused
    uint64_t segmentErases = 0;
    uint64_t bytesWritten = 0;
    Duration programTime{};  // flash programming
    Duration eraseTime{};    // flash erases

    Duration FlashTime() const { return programTime + eraseTime; }
};

class Bsl5Target final : public Target {
public:
    explicit Bsl5Target(Bsl5Profile profile, BslFaults faults = {});

    std::string_view Name() const override { return profile_.name; }
    void PowerOn(TimePoint time) override;
    void PowerOff(TimePoint time) override;
    void EnterBootloader(TimePoint time) override;
    void RunApplication(TimePoint time) override;
    void Receive(uint8_t byte, TimePoint time, TargetLink& link) override;
    bool InFrame() const override { return phase_ != Phase::Header; }
    // 9600 until the change baud rate command, then the new rate, and only that.
    uint32_t UartBaud() const override { return uartBaud_; }
    uint32_t HearsOnlyAt() const override { return uartBaud_ == 9600 ? 0 : uartBaud_; }
    // The loader's UART runs 8E1 (SLAU319 section 3.2.1, SLAU550 section 3.1.1).
    bool KeepsItsFraming() const override { return true; }

    const Bsl5Profile& Profile() const { return profile_; }
    Bsl5State State() const { return state_; }
    bool Unlocked() const { return unlocked_; }
    bool InfoALocked() const { return infoALocked_; }
    uint32_t ProgramCounter() const { return programCounter_; }
    const Bsl5Statistics& Statistics() const { return statistics_; }
    // The length of the FRAM parts' silent erase (Bsl5Profile::erasePause).
    void SetErasePause(Duration pause) { profile_.erasePause = pause; }
    const BslFaults& Faults() const { return faults_; }
    void SetFaults(const BslFaults& faults) { faults_ = faults; }

    // Factory access: stores bytes as they are into present memory; false when some fell outside.
    bool Load(uint32_t address, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Dump(uint32_t address, std::size_t count) const;
    uint32_t End() const { return static_cast<uint32_t>(memory_.size()); }

private:
    enum class Phase { Header, LengthLow, LengthHigh, Core, CrcLow, CrcHigh };

    void StartLoader();
    void Reject(uint8_t code, const std::string& why, TargetLink& link);
    void HandlePacket(TimePoint time, TargetLink& link);
    // Every answer leaves through here: an injected delay is added where the faults say.
    void Emit(std::span<const uint8_t> bytes, TargetLink& link, std::string_view what, Duration processing = {},
              Duration delay = {}) const;
    void Acknowledge(TargetLink& link);
    void SendData(std::span<const uint8_t> data, TargetLink& link, std::string_view what, Duration processing = {});
    void SendMessage(uint8_t message, TargetLink& link, std::string_view what, Duration processing = {},
                     Duration delay = {});
    // Where the faults take the packet over (silence, refusals); false when the loader handles it.
    bool Intercepted(TargetLink& link);
    void HandleRateChange(TargetLink& link);
    // The flash parts' programming time for count bytes written from address: one tWord per word
    // written, or per byte where a word does not fit.
    Duration ProgramTime(uint32_t address, std::size_t count) const;
    // A flash part's erase: its time, and the part deaf until it is over.
    void FlashErase(uint8_t message, std::string_view what, TimePoint time, TargetLink& link);
    // A FRAM part's silent erase.
    void FramPause(TimePoint time);
    bool Protected(uint8_t command) const;
    bool Known(uint8_t command) const;
    uint32_t Address() const;
    uint16_t LengthField() const;  // the two bytes after the address

    uint8_t Read(uint32_t address) const;
    bool Write(uint32_t address, uint8_t value);
    bool EraseSegment(uint32_t address);
    void EraseForFamily();  // a mass erase or a wrong password
    bool Writable(Bsl5MemoryKind kind) const;

    Bsl5Profile profile_;
    BslFaults faults_;
    std::vector<uint8_t> memory_;
    Bsl5State state_ = Bsl5State::Off;
    Phase phase_ = Phase::Header;
    uint16_t length_ = 0;
    std::vector<uint8_t> core_;
    uint16_t crc_ = 0;
    bool unlocked_ = false;
    bool infoALocked_ = true;
    uint32_t programCounter_ = 0;
    uint32_t uartBaud_ = 9600;
    // While a FRAM part erases itself, or a flash part programs or erases, it hears nothing.
    TimePoint busyUntil_{};
    // The number of the packet being answered, 0 outside one (an interface error on its way in).
    uint64_t currentPacket_ = 0;
    // From the packet BslFaults::silentFromFrame on.
    bool silenced_ = false;
    Bsl5Statistics statistics_;
};

}  // namespace vantor::sim
