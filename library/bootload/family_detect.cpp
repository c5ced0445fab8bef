// The automatic choice of the loader generation: which loader answers on the line, told from its
// answer to one harmless request, never an erase or a password.
//
// The probe is the byte 80 alone, then, only where nothing answered it, the rest of a TX BSL
// version packet, so that the two together are 80 01 00 19 E8 62, TI's own example frame:
// - the ROM loader takes 80 as its sync character and answers 90 (DATA_ACK) at once (SLAU319
//   2.1); it then takes the next 80 as a frame's header, so the port's next frame goes without
//   a sync of its own (as after a rate change), and nothing else reaches it;
// - the packet loaders take 80 as a packet's header and wait for the rest, answering nothing
//   (SLAU319 chapter 3 and SLAU550 chapter 4, the UART data packet); the rest completes the version request, which asks nothing of
//   the memory. The 5xx/6xx flash loader answers it before any password (SLAU319 Table 3-5: not
//   protected), with its four version bytes (API 00, or 80 for the small USB loader); the FRAM
//   loader protects it (SLAU550 Table 4-9) and answers "BSL locked" (message 04) instead, or,
//   where a part leaves it open, version bytes with the FRAM API 30.
// With the bootloader adapter there is nothing to tell: it starts and carries the ROM loader only.
#include <array>

#include "bootload/bootload_port.h"
#include "bootload/bsl_crc.h"
#include "bootload/packet_loader_protocol.h"
#include "bootload/part_profile.h"
#include "bootload/rom_loader_protocol.h"
#include "platform/format.h"

namespace vantor {

namespace {
constexpr uint8_t ProbeHeader = 0x80;
constexpr uint8_t RomSyncAnswer = 0x90;
constexpr uint8_t VersionCommand = 0x19;
// The ROM loader answers its sync within a byte time or two (about 1 ms each at 9600 baud); a USB
// serial converter adds up to its latency timer (16 ms by default) each way. Silence for this
// long is no ROM loader.
constexpr uint32_t RomAnswerMs = 100;
// The packet loader's acknowledge and its answer packet.
constexpr uint32_t PacketAnswerMs = 1000;
constexpr uint8_t DataAnswer = 0x3A;
constexpr uint8_t MessageAnswer = 0x3B;
constexpr uint8_t MessageLocked = 0x04;
// The version answer's API byte (SLAU319 3.7.3): 30 is the FRAM loader's.
constexpr uint8_t FramApi = 0x30;
}  // namespace

void CBootloadPort::SetAutomaticLoaderFamily()
{
    // Until the probe tells, requests are framed as the ROM loader's, which is what the checks
    // that run before the first request assume.
    SetLoaderFamily(RomLoaderFamily);
    automatic_ = true;
    familyFound_ = false;
}

int CBootloadPort::GetFoundLoaderFamily(const LoaderFamily*& family)
{
    family = nullptr;
    if (automatic_ && !familyFound_)
        return Fail(VantorFailureUsage, "Loader family not known yet: start the target first");
    family = &Family();
    return 1;
}

int CBootloadPort::EnsureFamilyFound()
{
    if (!automatic_ || familyFound_)
        return 1;
    return DetectFamily();
}

int CBootloadPort::DetectFamily()
{
    const auto found = [&](const LoaderFamily& family, const char* how) {
        // Switching forgets what the port knew of the other generation (and a ROM loader's patch
        // file): only where the generation changes.
        if (&Family() != &family)
            SetLoaderFamily(family);
        automatic_ = true;
        familyFound_ = true;
        SendLog(NotifyLogHost, Format("Loader family: %s (%s)\n", family.name, how));
        return 1;
    };
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    if (!wiring_.direct)
        return found(RomLoaderFamily, "the bootloader adapter carries the ROM loader only");
    if (StopHere())
        return 0;
    FlushComm();
    const uint8_t header = ProbeHeader;
    if (!WritePort(&header, 1))
        return 0;
    uint8_t answer = 0;
    uint32_t read = 0;
    if (ReadPort(&answer, 1, read, RomAnswerMs) && read == 1) {
        if (answer == RomSyncAnswer) {
            found(RomLoaderFamily, "answered the sync character");
            // The loader now takes the next 80 as a frame's header, not as another sync.
            if (auto* rom = dynamic_cast<RomLoaderProtocol*>(protocol_.get()))
                rom->TakeSyncMadeAhead();
            return 1;
        }
        return Fail(VantorFailureNoAnswer,
                    Format("Unable to tell the loader family: the sync character was answered %02X, which no "
                           "bootstrap loader sends",
                           answer));
    }
    if (stopped_)
        return 0;
    // The rest of the TX BSL version packet: the length 0001, the command, its CRC.
    const std::array<uint8_t, 1> core = {VersionCommand};
    const uint16_t crc = BslCrc16(core);
    const std::array<uint8_t, 5> rest = {0x01, 0x00, VersionCommand, static_cast<uint8_t>(crc & 0xFF),
                                         static_cast<uint8_t>(crc >> 8)};
    if (!WritePort(rest.data(), static_cast<uint32_t>(rest.size())))
        return 0;
    const auto silent = [&](const char* what) {
        if (stopped_)
            return 0;
        std::string text = Format("Unable to tell the loader family: %s\n%s", what, lastError_.c_str());
        const std::string hint(access_->NoAnswerSinceStartHint());
        if (!hint.empty())
            text += "\n" + hint;
        return FailWithin(std::move(text));
    };
    if (!ReadPort(&answer, 1, read, PacketAnswerMs) || read != 1)
        return silent("neither a ROM loader's sync answer nor a packet loader's acknowledge came");
    if (answer != 0x00)
        return Fail(VantorFailureNoAnswer,
                    Format("Unable to tell the loader family: the version request was acknowledged %02X (%s)", answer,
                           PacketAckMeaning(answer)[0] != '\0' ? PacketAckMeaning(answer) : "no acknowledge byte"));
    std::array<uint8_t, 3> head{};
    if (!ReadPort(head.data(), 3, read, PacketAnswerMs) || read != 3)
        return silent("the packet loader acknowledged the version request and did not answer it");
    const uint32_t length = head[1] | static_cast<uint32_t>(head[2]) << 8;
    if (head[0] != ProbeHeader || length == 0 || length > 8)
        return Fail(VantorFailureNoAnswer,
                    Format("Unable to tell the loader family: the version answer is garbled (%02X %02X %02X)", head[0],
                           head[1], head[2]));
    std::array<uint8_t, 10> body{};
    if (!ReadPort(body.data(), length + 2, read, PacketAnswerMs) || read != length + 2)
        return silent("the version answer was cut short");
    const uint16_t got = static_cast<uint16_t>(body[length] | body[length + 1] << 8);
    if (got != BslCrc16(std::span(body).first(length)))
        return Fail(VantorFailureNoAnswer, "Unable to tell the loader family: the version answer's CRC is wrong");
    if (body[0] == MessageAnswer && length == 2 && body[1] == MessageLocked)
        return found(FramLoaderFamily, "its version protected until the password");
    if (body[0] == DataAnswer && length == 5) {
        const uint8_t api = body[3];
        if (api >= FramApi && api < 0x80)
            return found(FramLoaderFamily, Format("version API %02X", api).c_str());
        return found(Flash5xxLoaderFamily, Format("version API %02X", api).c_str());
    }
    return Fail(
        VantorFailureNoAnswer,
        Format("Unable to tell the loader family: the version request was answered %02X %02X", body[0], body[1]));
}

}  // namespace vantor
