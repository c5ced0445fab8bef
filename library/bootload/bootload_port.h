// The device engine: one object per open port. It owns the serial line to the bootloader adapter,
// remembers what is known about adapter and target, keeps the last-error text and reports texts and
// progress to the registered window. Methods return 1 for success and 0 for failure.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bootload/loader_protocol.h"
#include "bootload/part_memory.h"
#include "bootload/part_profile.h"
#include "bootload/target_access.h"
#include "bootload/target_wiring.h"
#include "image/address_ranges.h"
#include "image/hex_block.h"
#include "image/hex_image_file.h"
#include "platform/platform.h"
#include "serial/comm_port.h"
#include "vantor_additions.h"

namespace vantor {

using Password = std::array<uint8_t, 32>;

class CBootloadPort {
public:
    static constexpr const char* ClassName = "CBootloadPort";
    // The last-error text of an operation a stop request ended (file transfers say more).
    static constexpr const char* StoppedText = "Stopped on request";
    // The last-error text of a password that a loader acknowledged and then showed wrong by
    // refusing the command after it.
    static constexpr const char* PasswordRefusedText =
        "Password refused: the bootloader acknowledged it but answered A0 to the next command";

    CBootloadPort();
    ~CBootloadPort();
    CBootloadPort(const CBootloadPort&) = delete;
    CBootloadPort& operator=(const CBootloadPort&) = delete;

    // Port, raw traffic and notifications.
    int Open(const std::string& portName, int32_t baudRate);
    void Close();
    int WritePort(const uint8_t* data, uint32_t count);
    int ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs);
    int WaitForBytes(uint32_t count, uint32_t timeoutMs);
    void SetRTS();
    void ClearRTS();
    int FlushComm();
    int PowerOff();
    int PowerOn();
    void ResetPassword();
    void RegisterWindow(const VantorWindow* window, uint32_t message, int32_t kindMask);
    void Notify(int32_t kind, const void* record);
    void CriticalError(const std::string& what, const std::string& where);
    void GetErrorText(std::string& text) const { text = lastError_; }
    const std::string& ErrorText() const { return lastError_; }
    // The last failure's kind, a VantorFailure value: set wherever the text is.
    int32_t ErrorKind() const { return lastErrorKind_; }

    // Adapter and target control.
    int InitializeAdapter();
    int ReadAdapterInfo();
    int GetAdapterInfo(uint16_t& version, uint32_t& serialNumber) const;
    int InitializeTarget(int powerOffFirst);
    int ResetTarget();
    int PollBLTGTSIG(int32_t& signal);

    // The wiring the target is reached through. Setting direct wiring on an open port puts the
    // lines at rest (reset high, TEST low); setting the adapter clears both lines as Open does.
    // 0 with the serial port's text when a line request fails; the wiring is set either way.
    int SetWiring(const TargetWiring& wiring);
    const TargetWiring& Wiring() const { return wiring_; }
    // The loader generation the port speaks to: its protocol and its profile. The part and the
    // password known so far belonged to the other generation and are forgotten. Sends nothing.
    void SetLoaderFamily(const LoaderFamily& family);
    const LoaderFamily& ChosenLoaderFamily() const { return Family(); }
    // Automatic choice: the port tells the generation from the loader's answer to a harmless first
    // request at every target start (and before the first request when the target was not started
    // through this port), and speaks it from then on (family_detect.cpp). Sends nothing itself.
    void SetAutomaticLoaderFamily();
    // The generation found (or fixed): 0 with a text while automatic has found none yet.
    int GetFoundLoaderFamily(const LoaderFamily*& family);

    // Whether the loader listens (the ROM loader: a sync byte and its acknowledge); mass erase
    // and the password request.
    int Sync();
    int MassErase();
    // A mass erase that succeeds only once the flash is known erased: where the part is not known
    // yet, the erased device's password that follows tells it and completes the erase where the
    // part needs more; the loader is then unlocked with that password.
    int MassEraseCompletely();
    int SendPassword(const Password& password);
    int GetPasswordData(uint8_t* buffer, uint32_t size, int32_t& count);

    // Memory commands and processor information.
    int RxData(uint32_t address, uint8_t* buffer, uint32_t size, uint32_t& received);
    int TxData(uint32_t address, const uint8_t* data, uint32_t size, int verify);
    int VerifyData(uint32_t address, const uint8_t* expected, uint32_t size);
    int SectorErase(uint32_t address);
    int LoadPC(uint32_t address);
    int ReadProcessorInfo();
    int GetBootloaderVersion(uint8_t& major, uint8_t& minor) const;
    const std::string& GetProcessorType() const { return processorType_; }

    // Image files to and from the target.
    int WriteFile(CHexImageFile* image, int verify);
    int VerifyFile(CHexImageFile* image);
    int ReadFile(CHexImageFile* image, uint32_t address, uint32_t size);
    int StageWriteBlock(const CHexBlock* block, int verify);
    int FlushWriteStage(int verify);
    int StageVerifyBlock(const CHexBlock* block);
    int FlushVerifyStage();
    void ResetStage();

    // Password unlock and the patch older bootstrap loaders need before memory reads and writes.
    int SetPatchFile(const std::string& path);
    void DiscardPatch();
    int IsPatchRequired() const;
    int LoadPatch();
    int StartPatch();
    int SetPassword(const Password& password);
    int SetPasswordFromImage(CHexImageFile* image);
    bool HasPatchImage() const { return patchImage_ != nullptr; }

    // Runs operation as one that a stop request (platform::RequestStop) may end. A request
    // pending at the start ends it before it does anything; one made while it runs ends it at
    // its next stop point: before a frame, in a pause, while waiting for input. A stopped
    // operation sends nothing further and returns 0 with a text that says it was stopped. The
    // operation's nested steps belong to it; outside such a run nothing takes a request.
    template <typename Operation>
    int RunStoppable(Operation operation);

    // A log text on the notification channel, for the image loader's report.
    void ReportLog(int32_t source, const std::string& text) { SendLog(source, text); }

    // State seen by the exports and by tests.
    bool HasSerialPort() const { return commPort_ != nullptr; }
    int RtsState() const { return rtsState_; }
    int QuietFlag() const { return quiet_; }
    uint8_t FrameSequenceNumber() const { return protocol_->FrameSequenceNumber(); }
    const Password& StoredPassword() const { return password_; }
    const std::string& ProcessorType() const { return processorType_; }
    uint8_t BootloaderVersionMajor() const { return bootloaderMajor_; }
    uint8_t BootloaderVersionMinor() const { return bootloaderMinor_; }
    int PatchActive() const { return patchActive_; }

private:
    // Marks a stoppable operation while it runs; afterwards nothing is stopped.
    class StoppableRun {
    public:
        explicit StoppableRun(CBootloadPort& port);
        ~StoppableRun();
        StoppableRun(const StoppableRun&) = delete;
        StoppableRun& operator=(const StoppableRun&) = delete;

    private:
        CBootloadPort& port_;
    };

    // Runs a nested step without its own status texts, restoring the quiet flag afterwards.
    class QuietStep {
    public:
        explicit QuietStep(CBootloadPort& port) : port_(port), saved_(port.quiet_) { port_.quiet_ = 1; }
        ~QuietStep() { port_.quiet_ = saved_; }
        QuietStep(const QuietStep&) = delete;
        QuietStep& operator=(const QuietStep&) = delete;

    private:
        CBootloadPort& port_;
        int saved_;
    };

    // Word framing of memory commands (memory.cpp). The range of whole words that covers size
    // bytes from address where the loaders reach words; the range itself below that.
    struct WordRange {
        uint32_t first;
        uint32_t end;
    };
    WordRange CoveringWords(uint32_t address, uint32_t size) const;
    // One read or write, the patch started first: one request, or one for each 64 KB page the
    // range touches (a loader's 16-bit address field counts within one page only).
    int ReadFrame(uint32_t address, uint8_t* buffer, uint32_t size);
    int WriteFrame(uint32_t address, const uint8_t* data, uint32_t size);
    // The byte a word frame carries at address beside the caller's bytes.
    int FillByte(uint32_t address, uint8_t& value);
    // Writes size bytes (any count, any address) in word frames, then reads them back if asked.
    int WriteData(uint32_t address, const uint8_t* data, uint32_t size, int verify);

    // One request to the loader; whether the loader refused it is kept for the steps after.
    // Where the loader reaches memory above 64 KB through a page (the set memory offset
    // command), the request's page is set first when the loader holds another.
    LoaderAnswer Ask(const LoaderRequest& request, std::span<uint8_t> readInto = {});
    // The set memory offset request that puts the loader on the request's page; none when no
    // request is needed or it was acknowledged, else its answer.
    std::optional<LoaderAnswer> ReachPageOf(const LoaderRequest& request);
    // 1 when the loader acknowledged the request; 0 with the failure's text.
    int AskDone(const LoaderRequest& request);
    // The profile anew from the processor type and loader version known now.
    void LearnPart();
    const LoaderFamily& Family() const { return *profile_.family; }

    // The mass erase frame and its acknowledge (mass_erase.cpp); the repetitions the parts that ask for
    // a cumulative mass erase time need.
    int SendMassErase();
    // why: the status line that says why the erase is repeated.
    int CompleteMassErase(const std::string& why);
    // Mass erase frames until the session's count reaches the cumulative erase time's worst case.
    int RepeatMassErase();
    // The part is known to need a cumulative erase time and this session's erases fall short of it.
    bool CumulativeEraseShort() const;
    // The password frame and the processor information read that shows whether it was accepted.
    int Unlock(const Password& password);
    // Unlock, completing this session's mass erase where the erased device's password shows it
    // unfinished; then the session knows whether the flash is erased.
    int UnlockCompletingErase(const Password& password);

    // The report texts print addresses and sizes with "%04lX", which takes an unsigned long.
    static unsigned long Hex(uint32_t value) { return value; }

    // The failure's text and its kind (a VantorFailure value).
    int Fail(int32_t kind, std::string text);
    // A text that tells the failure of a step this one ran (it takes in that step's text): the
    // step's kind is the kind of this failure too.
    int FailWithin(std::string text);
    // The serial port's own text when there is a port (a port failure), else the last text.
    int FailWithCommError();
    // A stop point: true when the running operation is to end here. The first time it takes the
    // pending request and sets the stop text; later failures on the way out keep that text.
    bool StopHere();
    // Replaces the stop text with one that says how far the operation came.
    int FailStopped(std::string text);
    void SendText(int32_t endOfLine, const std::string& text);
    // The usual report line: a blank line, then the text.
    void SendLine(const std::string& text, int32_t endOfLine = 0);
    void SendLog(int32_t source, const std::string& text);
    void SendProgress(int32_t operation, int32_t position);
    void CloseSerialPort();
    void ClearTargetInfo();
    // ---- The wiring: the target access SetWiring chose and the port's side of it ----
    // What the target access may do to the port (target_access.h), in port_access.cpp.
    class AccessHost final : public TargetHost {
    public:
        explicit AccessHost(CBootloadPort& port) : port_(port) {}
        int WriteText(const char* text) override;
        void SetRts(bool asserted) override;
        void ClearDtr() override;
        int DriveLine(ModemLine line, bool asserted) override;
        bool RtsAsserted() const override { return port_.rtsState_ == 1; }
        int Pause(uint32_t milliseconds) override { return port_.Pause(milliseconds); }
        int FlushComm() override { return port_.FlushComm(); }
        int ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs) override;
        bool ModemStatus(uint32_t& modem) override;
        int RestoreOpenedBaudRate() override { return port_.RestoreOpenedBaudRate(); }
        void SendLine(const std::string& text) override { port_.SendLine(text); }
        void SendProgress(int32_t operation, int32_t position) override;
        void SendLog(int32_t source, const std::string& text) override { port_.SendLog(source, text); }
        bool Quiet() const override { return port_.quiet_ != 0; }
        void ForgetTarget() override { port_.ClearTargetInfo(); }
        void ForgetPasswordAndPatch() override;
        void RememberAdapter(const AdapterIdentity& identity) override;
        int Fail(int32_t kind, std::string text) override { return port_.Fail(kind, std::move(text)); }

    private:
        CBootloadPort& port_;
    };
    // A target start's end: the session it left (frame sequence, sync, whether anything was heard
    // since), 0 when the start failed. loaderStarts: the start led to the loader (not a reset to
    // the board's own program), so an automatic choice looks for the loader anew.
    int RestartSession(const std::optional<SessionRestart>& restart, bool loaderStarts);
    // The packet loaders are started and carried by direct wiring only: the adapter's letter
    // commands start the ROM loader. 0 with a text that names action, before anything is sent.
    int RefuseAdapterForPacketLoader(const char* action);
    AccessHost host_{*this};
    std::unique_ptr<TargetAccess> access_;

    // The adapter's fixed pauses. The registered window handles its events during them; a stop
    // ends them early and returns 0.
    [[nodiscard]] int Pause(uint32_t milliseconds);

    // What a write or a verify does with a frame once it is gathered.
    enum class StageUse { Write, Verify };
    int StageBlock(const CHexBlock* block, int verify, StageUse use);
    int FlushStage(int verify, StageUse use);
    int TransferImage(CHexImageFile* image, int verify, StageUse use);
    // The failure of a transfer step: when a stop ended it, the text says how far it came.
    int FailTransfer(const CHexImageFile& image, StageUse use);
    // The loader reaches addresses below its reach only; image bytes above would land in low
    // memory.
    int RefuseUnreachableImage(const CHexImageFile& image);
    // Refuses an address (size none) or a range of size bytes from address that does not lie
    // below the reach of the loader (the family's address limit, or the top of the part's memory
    // where the loader has the set memory offset command), naming the action ("read", "load
    // PC"): the target would get the low bits and act on memory nobody asked for.
    int CheckAddressRange(const char* action, uint32_t address, std::optional<uint32_t> size);
    // No read larger than one answer of the protocol can carry is answered.
    // request names the operation in the text ("Read", "Verify").
    int CheckReadSize(const char* request, uint32_t size);

    // The loader's protocol reaches the port through this.
    class Link final : public LoaderLink {
    public:
        explicit Link(CBootloadPort& port) : port_(port) {}
        int Send(const uint8_t* data, uint32_t count) override;
        int Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs) override;
        bool TakeLoneByte(uint8_t& byte) override;
        bool StopHere() override;
        int Fail(int32_t kind, std::string text) override;
        const std::string& FailureText() const override;
        int32_t FailureKind() const override;
        std::string NothingHeardHint() const override;

    private:
        CBootloadPort& port_;
    };

    uint32_t adapterSerialNumber_ = 0;
    uint16_t adapterVersion_ = 0;
    std::string lastError_ = "No error";
    int32_t lastErrorKind_ = VantorFailureNone;
    std::unique_ptr<CCommPort> commPort_;
    uint8_t bootloaderMajor_ = 0;
    uint8_t bootloaderMinor_ = 0;
    std::string processorType_ = "Unknown";
    int patchActive_ = 0;
    int quiet_ = 0;
    Password password_{};
    platform::Registration registration_;
    int rtsState_ = 0;
    TargetWiring wiring_;
    std::array<uint8_t, 128> frameBuffer_{};
    uint32_t frameStart_ = 0;
    uint32_t frameNext_ = 0;
    uint32_t frameCount_ = 0;
    uint32_t transferredImageBytes_ = 0;  // image bytes of the transfer's completed frames
    std::unique_ptr<CHexImageFile> patchImage_;
    bool stoppable_ = false;  // a stoppable operation runs
    bool stopped_ = false;    // and a stop request has ended it
    // The loader refused the last request (DATA_NAK on the ROM loader): a refusal, not a line fault.
    bool refused_ = false;
    // What this target session knows about the flash: mass erase frames acknowledged since the
    // last accepted password; whether an erase awaits the password that shows it done; whether the
    // erased device's password has shown it done, so that until a jump into code of the target's
    // own, bytes not written since hold 0xFF.
    uint32_t massErases_ = 0;
    bool erasePending_ = false;
    bool erasedFlash_ = false;
    // The loader took the last password sent. A refused one locks it again, and a locked loader
    // answers its protected commands with DATA_NAK: for the erase check that would read as
    // "not erased".
    bool unlocked_ = false;
    // The bytes written since the last mass erase.
    AddressRanges written_;
    Link link_{*this};
    std::unique_ptr<LoaderProtocol> protocol_;
    PartProfile profile_;
    // The 64 KB page (the upper 16 bits of an address) the loader reaches now: 0 when it starts,
    // none while a set memory offset request is unanswered.
    std::optional<uint32_t> memoryPage_ = 0;

    // ---- What the loader can beyond the original commands (loader_commands.cpp) ----
public:
    // What the unlocked loader can, known from its version and the processor type.
    struct LoaderAbilities {
        bool crcCheck = false;        // the packet loaders' CRC check command
        bool fastWrite = false;       // the packet loaders' RX data block fast
        bool infoLock = false;        // a locked information segment A and its unlock command
        bool verifiesWrites = false;  // compares every write with the flash itself
        bool eraseCheck = false;      // has the erase check command
        bool changeBaudRate = false;  // has the change baud rate command
        uint32_t fastestBaud = 9600;  // the fastest rate the part's table lists
        bool memoryOffset = false;    // has the set memory offset command
        uint32_t reachEnd = 0x10000;  // one past the highest address reached on this part
    };
    // 0 with a text before a password was accepted (no version known).
    int GetLoaderAbilities(LoaderAbilities& abilities);
    // Switches loader and port to baud; only with direct wiring, only a rate of the part's table.
    int ChangeLoaderBaudRate(uint32_t baud);
    // 1 when every byte from address for length bytes is erased; 0 with a text otherwise.
    int EraseCheck(uint32_t address, uint32_t length);
    // Where the flash's sections lie and what one segment erase clears, for the part the unlocked
    // loader runs on; 0 with a text before a password was accepted.
    struct FlashSegments {
        uint32_t infoStart = 0;
        uint32_t mainStart = 0;
        uint32_t infoSegmentSize = 0;
        uint32_t mainSegmentSize = 0;
        uint32_t lockedInfoSegment = 0;  // 0: none
    };
    int GetFlashSegments(FlashSegments& segments);
    // Erases the whole section, main or information memory, that holds address; the main memory
    // as often as the part's cumulative erase time asks.
    int EraseMainOrInfo(uint32_t address);
    // Brings the port back to the rate Open gave it, after a changed loader rate; the loader is
    // back at its own start rate whenever the target starts again.
    int RestoreOpenedBaudRate();

    // ---- The packet loaders' own commands (packet_commands.cpp) ----
    // The TX BSL version answer read after the password, and the device ID (the ROM loader: the chip ID).
    int GetLoaderVersionBytes(std::array<uint8_t, 4>& version);
    int GetDeviceId(uint32_t& id);
    // The RX data block fast command in blocks filling the loader's buffer: arrived, not checked.
    int WriteFast(uint32_t address, const uint8_t* data, uint32_t size);
    // The loader's CRC over the range, in pieces combined to the CRC of the whole.
    int CrcCheck(uint32_t address, uint32_t size, uint16_t& crc);
    // Information segment A's lock: the toggle command sent only where the state changes.
    int SetInfoALocked(bool locked);
    // The family's documented erase, then the erased password.
    int EraseAndUnlock();
    // The row of the part the packet loader runs on, once its device ID was read; none else.
    const PacketPartMemory* PacketPart() const { return packetPart_; }

private:
    bool LoaderVersionKnown() const { return profile_.versionKnown; }
    // Refuses, before anything is sent, a write or an erase that would touch information segment
    // A while it is locked; action names it ("write", "erase the segment").
    int RefuseLockedInfoA(uint32_t address, uint32_t size);
    // The packet loaders' mass erase; on a part without one (FR4xx) the production flow.
    int PacketMassErase();
    // The packet loaders: the version answer after the descriptor; the profile's abilities from
    // the part row.
    int ReadPacketLoaderVersion();
    void LearnPacketPart();
    // 0 with a text unless the family is a packet loader's and the password was accepted.
    int NeedUnlockedPacketLoader(const char* what);
    // The FR4xx way in: the erased password; refused by a programmed part, which then erases
    // itself in silence; the same password again.
    int ProductionUnlock();
    // The erased password after an erase of the part's own, sent again once where a FRAM part's
    // silence says it may still be erasing.
    int SendErasedPasswordAfterErase();
    // The automatic choice: the probe and what its answer says (family_detect.cpp).
    int DetectFamily();
    int EnsureFamilyFound();
    bool automatic_ = false;
    bool familyFound_ = true;
    std::array<uint8_t, 4> versionBytes_{};
    bool versionBytesKnown_ = false;
    uint32_t deviceId_ = 0;
    const PacketPartMemory* packetPart_ = nullptr;
    // Information segment A as the loader holds it: locked at every start.
    bool infoALocked_ = true;
    int EraseCheckPiece(uint32_t address, uint32_t length);
    int ChangePacketLoaderRate(uint32_t baud);
    // After the loader took a new rate: the port follows it and a harmless request shows the
    // loader answers there (or FindLoaderAt says where it stayed).
    int FollowRateChange(int32_t oldBaud, uint32_t baud);
    // After a changed rate that the loader does not answer at: back to oldBaud, and whether it
    // answers there. Returns 0 with the text that says which.
    int FindLoaderAt(int32_t oldBaud, uint32_t baud);
};

template <typename Operation>
int CBootloadPort::RunStoppable(Operation operation)
{
    if (stoppable_)
        return operation();
    StoppableRun run(*this);
    if (StopHere())
        return 0;
    const int result = operation();
    return stopped_ ? 0 : result;
}

}  // namespace vantor
