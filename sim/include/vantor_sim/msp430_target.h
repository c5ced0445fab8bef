// A simulated MSP430 behind the adapter: its memory, and the ROM bootstrap loader that the host talks
// to while the adapter has started it. The loader takes a sync byte (answers 0x90), then a frame,
// checks its checksum and answers 0x90, 0xA0 or a data frame. What the model does in each case, and
// why, is in sim/README.md ("The MSP430 target").
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vantor_sim/bsl_faults.h"
#include "vantor_sim/bsl_frame.h"
#include "vantor_sim/msp430_memory.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/target.h"

namespace vantor::sim {

enum class Msp430State {
    Off,
    Reset,    // supplied, held in reset
    Program,  // running code the model does not execute: its own program, or where load PC sent it
    Loader,   // running the bootstrap loader
};

// "off", "reset", "program", "loader".
std::string_view StateName(Msp430State state);

// Counts over the target's life; times are the model's own (nominal) flash times, whether or not
// the wire timing shows them, so a benchmark can add them to its wire-time floor.
struct Msp430Statistics {
    uint64_t syncs = 0;
    uint64_t frames = 0;           // every frame that ended, malformed or not
    uint64_t reads = 0;            // read answers sent
    uint64_t refusals = 0;         // frames the loader itself answered with 0xA0 (faults not counted)
    uint64_t bytesProgrammed = 0;  // flash bytes written by write frames
    uint64_t segmentErases = 0;
    uint64_t massErases = 0;  // mass erases, including those a wrong password caused
    Duration programTime{};   // flash programming
    Duration eraseTime{};     // segment, main/info and mass erases

    Duration FlashTime() const { return programTime + eraseTime; }
};

class Msp430Target final : public Target {
public:
    explicit Msp430Target(Msp430Profile profile = DefaultMsp430Profile(), BslFaults faults = {});
    // The memory refers to the profile held here, so the target stays where it was made.
    Msp430Target(const Msp430Target&) = delete;
    Msp430Target& operator=(const Msp430Target&) = delete;

    std::string_view Name() const override { return profile_.name; }
    void PowerOn(TimePoint time) override;
    void PowerOff(TimePoint time) override;
    void EnterBootloader(TimePoint time) override;
    void RunApplication(TimePoint time) override;
    void Receive(uint8_t byte, TimePoint time, TargetLink& link) override;
    bool InFrame() const override { return receiver_.Active(); }
    // Set by the change baud rate command until the loader starts again.
    uint32_t UartBaud() const override { return uartBaud_; }
    // Set by the ignored rate change (BslFaults::ignoreRateChange) until the loader starts again.
    uint32_t HearsOnlyAt() const override { return hearsOnlyAt_; }
    bool KeepsItsFraming() const override { return profile_.options.strictLine; }

    const Msp430Profile& Profile() const { return profile_; }
    Msp430State State() const { return state_; }
    bool Unlocked() const { return unlocked_; }
    // Whether the patch ran and covers the next command (loaders that need it).
    bool PatchArmed() const { return patchArmed_; }
    // Where load PC last sent the target when that was neither the loader nor the patch (20 bits on
    // the loaders with the memory offset).
    uint32_t ProgramCounter() const { return programCounter_; }
    // What the set memory offset command last set (0 since the loader started): the upper word of
    // every address the loader's commands reach.
    uint16_t MemoryOffset() const { return offset_; }
    const Msp430Statistics& Statistics() const { return statistics_; }

    const BslFaults& Faults() const { return faults_; }
    void SetFaults(const BslFaults& faults) { faults_ = faults; }
    // TI's answers and stricter rules (the profile's options), changeable between frames.
    const LoaderOptions& Options() const { return profile_.options; }
    void SetOptions(const LoaderOptions& options) { profile_.options = options; }

    // Test access, as a programmer at the factory would have it: bypasses the loader and the flash
    // rules (ROM included). Load returns false when some bytes fell into absent memory.
    bool Load(uint32_t address, std::span<const uint8_t> bytes) { return memory_.Load(address, bytes); }
    bool LoadImage(const MemoryImage& image);
    std::vector<uint8_t> Dump(uint32_t address, std::size_t count) const { return memory_.Dump(address, count); }
    // The 32 bytes at 0xFFE0: the password the loader expects.
    std::array<uint8_t, 32> Password() const;
    const Msp430Memory& Memory() const { return memory_; }

private:
    enum class LoaderPhase { WaitSync, WaitHeader };

    // One mass erase cycle: its time, and whether the flash is now erased.
    struct EraseCycle {
        Duration time{};
        bool erased = true;
    };

    void StartLoader();
    void HandleSync(TargetLink& link);
    void HandleFrame(TargetLink& link);
    void HandleMalformed(TargetLink& link);
    bool Known(BslCommand command) const;
    bool IsProtected(BslCommand command) const;
    bool Silenced() const;
    // Ends a frame the faults take over (silence, refusal); false when the loader handles it.
    bool Intercepted(const std::string& what, TargetLink& link);
    // Sends an answer; the answer to the frame (frame 0: to a sync) may be delayed by a fault.
    void Reply(TargetLink& link, std::span<const uint8_t> bytes, Duration processing, std::string_view description,
               uint64_t frame) const;
    void Ack(TargetLink& link, Duration processing = {});
    std::string Refuse(TargetLink& link, const std::string& reason, Duration processing = {});

    // Each command: returns its note detail; answers through Reply.
    std::string OnPassword(const BslFrame& frame, TargetLink& link);
    std::string OnWrite(const BslFrame& frame, bool patched, TargetLink& link);
    std::string OnRead(const BslFrame& frame, bool patched, TargetLink& link);
    std::string OnSegmentErase(const BslFrame& frame, TargetLink& link);
    std::string OnMassErase(const BslFrame& frame, TargetLink& link);
    std::string OnLoadPc(const BslFrame& frame, TargetLink& link);
    std::string OnEraseCheck(const BslFrame& frame, TargetLink& link);
    std::string OnVersion(const BslFrame& frame, TargetLink& link);
    std::string OnChangeBaudRate(const BslFrame& frame, TargetLink& link);
    std::string OnSetMemoryOffset(const BslFrame& frame, TargetLink& link);

    // The address the loader reaches for a command's 16-bit address: the memory offset is its upper
    // word, on the MSP430X's 20-bit address bus.
    uint32_t Reach(uint16_t address) const;
    // Where a write or read sent to address really starts: loaders that reach 0x0100 and up in words,
    // held to it, ignore the address's lowest bit; otherwise every byte goes where it was sent.
    uint16_t BlockStart(uint16_t address) const;
    // Whether a block sent to address is held to whole words: strict word access, a loader from
    // 1.30 on, and an address from 0x0100 up (the loader decides by the start address).
    bool WordsOnly(uint16_t address) const;
    // The note on where a block went when that is not simply where it was sent.
    std::string BlockNote(uint16_t address, uint16_t start, std::size_t count) const;
    EraseCycle EraseEverything();
    bool RunsAsPatch(uint32_t address) const;
    bool HoldsSimPatch() const;
    bool LoaderDisabled() const;
    uint16_t KeyWord() const;

    Msp430Profile profile_;
    BslFaults faults_;
    Msp430Memory memory_;
    Msp430State state_ = Msp430State::Off;
    LoaderPhase phase_ = LoaderPhase::WaitSync;
    FrameReceiver receiver_;
    bool unlocked_ = false;
    bool patchArmed_ = false;
    // The host wrote the patch entry (SimPatchAddress) through the loader since power-up.
    bool patchLoaded_ = false;
    uint32_t programCounter_ = 0;
    uint16_t offset_ = 0;
    uint32_t uartBaud_ = 0;
    uint32_t hearsOnlyAt_ = 0;
    Duration massEraseSoFar_{};  // erase cycles short of the cumulative time (strict mass erase)
    Msp430Statistics statistics_;
};

}  // namespace vantor::sim
