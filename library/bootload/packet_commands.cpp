// The packet loaders' own commands beyond the 31 functions: the version answer and the device ID,
// the fast write, the CRC check, the lock of information segment A, and the erase that gets into a
// programmed part. The rules come from TI's SLAU319 "MSP430 Programming With the Bootloader",
// chapter 3 (the 5xx/6xx flash loader: Table 3-5 of its core commands), and SLAU550 "MSP430 FRAM
// Device Bootloader", chapter 4 (Table 4-9 of the FRAM loader's commands, 4.1.5.3 of what each
// FRAM family's mass erase does).
#include <algorithm>
#include <vector>

#include "bootload/bootload_port.h"
#include "bootload/bsl_crc.h"
#include "platform/format.h"

namespace vantor {

namespace {
constexpr const char* NotUnlockedText = "Bootloader version not known: set the password first";
constexpr const char* InfoALockedText =
    "Information segment A (1980-19FF) is locked: unlock it first (SetInfoALocked_VANTOR)";

// The CRC of count zero bytes continued from crc: how far a register moves over a piece it did not
// see, which is what combining two pieces' CRCs needs.
uint16_t AdvanceOverZeros(uint16_t crc, uint32_t count)
{
    static constexpr uint8_t Zeros[256] = {};
    while (count > 0) {
        const uint32_t piece = std::min<uint32_t>(count, sizeof Zeros);
        crc = BslCrc16(std::span(Zeros, piece), crc);
        count -= piece;
    }
    return crc;
}
}  // namespace

int CBootloadPort::NeedUnlockedPacketLoader(const char* what)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, Format("%s called while comm port closed", what));
    if (!EnsureFamilyFound())
        return 0;
    if (Family().packet == nullptr)
        return Fail(VantorFailureUsage, Format("The ROM bootstrap loader has no %s command", what));
    if (!LoaderVersionKnown())
        return Fail(VantorFailureOther, NotUnlockedText);
    return 1;
}

int CBootloadPort::GetLoaderVersionBytes(std::array<uint8_t, 4>& version)
{
    version = {};
    if (Family().packet == nullptr)
        return Fail(VantorFailureUsage,
                    "The ROM bootstrap loader has no version command: see GetLoaderAbilities_VANTOR");
    if (!versionBytesKnown_)
        return Fail(VantorFailureOther, NotUnlockedText);
    version = versionBytes_;
    return 1;
}

int CBootloadPort::GetDeviceId(uint32_t& id)
{
    id = 0;
    if (!LoaderVersionKnown())
        return Fail(VantorFailureOther, NotUnlockedText);
    id = deviceId_;
    return 1;
}

int CBootloadPort::RefuseLockedInfoA(uint32_t address, uint32_t size)
{
    const uint32_t first = profile_.lockedInfoSegment;
    if (Family().packet == nullptr || first == 0 || !infoALocked_ || packetPart_ == nullptr)
        return 1;
    const AddressSpan segment = packetPart_->infoA;
    const uint64_t end = uint64_t{address} + std::max<uint32_t>(size, 1);
    if (end <= segment.first || address > segment.last)
        return 1;
    return Fail(VantorFailureUsage, InfoALockedText);
}

int CBootloadPort::WriteFast(uint32_t address, const uint8_t* data, uint32_t size)
{
    if (!NeedUnlockedPacketLoader("fast write"))
        return 0;
    if (size == 0)
        return Fail(VantorFailureUsage,
                    Format("Unable to write 0000 bytes at %04lX: the range is empty", Hex(address)));
    if (!CheckAddressRange("write", address, size) || !RefuseLockedInfoA(address, size))
        return 0;
    // A flash part hears nothing while its flash programs (tWord a word, some 11 ms for a full
    // block), and RX data block fast gives no sign of when that ends: a packet sent at once is
    // lost. TI made the fast write for the USB loaders (SLAU319 chapter 3 and SLAU550 4.1.5, "RX
    // Data Block Fast": "primarily to speed up USB programming"), where USB holds the host while
    // the part is busy; on a UART the answered RX data block is the robust choice: its message
    // leaves when the programming is done, so the next block goes exactly when the part listens
    // again, whatever the part's real tWord, and it carries the loader's own write check. It costs
    // the 7 bytes of the message a block; a timed pause safe for every part would cost more. FRAM
    // is written at once and takes the fast write back to back.
    const bool answered = Family().packet->deafWhileProgramming;
    SendText(1, "");
    SendLine(Format(answered ? "Writing %04lX bytes to target at %04lX (each block answered: the flash part hears "
                               "nothing while it programs)"
                             : "Writing %04lX bytes to target at %04lX (fast write, unanswered)",
                    Hex(size), Hex(address)));
    written_.Add(address, size);
    // Blocks fill the loader's buffer, as its buffer size answer told it (or the family's).
    const uint32_t block = protocol_->Limits().maxWriteData;
    for (uint32_t done = 0; done < size;) {
        const uint32_t length = std::min(size - done, block);
        if (Ask({.command = LoaderCommand::Write,
                 .address = address + done,
                 .data = std::span(data + done, length),
                 .unanswered = !answered}) != LoaderAnswer::Acknowledged) {
            if (!stopped_) {
                if (answered)
                    FailWithin(Format("Write of %04lX bytes at %04lX failed\n%s", Hex(length), Hex(address + done),
                                      lastError_.c_str()));
                SendLine(answered ? lastError_ : std::string("Fast write failed"), 1);
            }
            return 0;
        }
        done += length;
        SendProgress(ProgressWriteFile, static_cast<int32_t>(uint64_t{done} * 100 / size));
    }
    SendLine(answered ? "Write done and checked by the loader" : "Fast write sent: check it with the CRC");
    return 1;
}

int CBootloadPort::CrcCheck(uint32_t address, uint32_t size, uint16_t& crc)
{
    crc = 0;
    if (!NeedUnlockedPacketLoader("CRC check"))
        return 0;
    if (size == 0)
        return Fail(VantorFailureUsage,
                    Format("Unable to check the CRC of 0000 bytes at %04lX: the range is empty", Hex(address)));
    if (!CheckAddressRange("check the CRC of", address, size))
        return 0;
    SendText(1, "");
    SendLine(Format("Checking the CRC of %04lX bytes at %04lX", Hex(size), Hex(address)));
    // The command's length field has 16 bits; every piece's CRC starts from the seed again, so a
    // piece's CRC continues the whole range's as the affine map it is: the seed's part moved over the
    // piece's length, exchanged for the running CRC's.
    uint16_t whole = BslCrcSeed;
    for (uint32_t done = 0; done < size;) {
        const uint32_t length = std::min(size - done, Family().maxEraseCheckLength);
        std::array<uint8_t, 2> answer{};
        if (Ask({.command = LoaderCommand::CrcCheck, .address = address + done, .length = length}, answer) !=
            LoaderAnswer::Data) {
            if (!stopped_) {
                FailWithin(Format("CRC check of %04lX bytes at %04lX failed\n%s", Hex(length), Hex(address + done),
                                  lastError_.c_str()));
                SendLine(lastError_, 1);
            }
            return 0;
        }
        const auto piece = static_cast<uint16_t>(answer[0] | answer[1] << 8);
        whole = static_cast<uint16_t>(piece ^ AdvanceOverZeros(static_cast<uint16_t>(whole ^ BslCrcSeed), length));
        done += length;
    }
    crc = whole;
    SendLine(Format("CRC %04X", static_cast<unsigned>(crc)));
    return 1;
}

int CBootloadPort::SetInfoALocked(bool locked)
{
    if (!NeedUnlockedPacketLoader("unlock info"))
        return 0;
    LoaderAbilities abilities;
    if (!GetLoaderAbilities(abilities))
        return 0;
    if (!abilities.infoLock)
        return Fail(VantorFailureUsage, Format("The %s has no locked information segment A",
                                               packetPart_ != nullptr ? packetPart_->name : processorType_.c_str()));
    if (locked == infoALocked_)
        return 1;
    SendText(1, "");
    // SLAU319 chapter 3 ("Unlock and Lock Info"): the command toggles LOCKA, so it is sent only where the
    // state is to change, and the state kept here follows each acknowledged toggle.
    SendLine(locked ? "Locking information segment A" : "Unlocking information segment A");
    if (!AskDone({.command = LoaderCommand::UnlockInfo}))
        return 0;
    infoALocked_ = locked;
    SendLine(locked ? "Information segment A locked" : "Information segment A unlocked", 1);
    return 1;
}

int CBootloadPort::ProductionUnlock()
{
    // SLAU550 (the FR4xx and FR2xx have no mass erase command): TI's production flow sends the
    // erased password; a programmed part takes it as a wrong one and erases its program, silent
    // while it does (the password's wait covers that pause); the same password then unlocks it.
    SendLine("No mass erase command on this part: sending the erased password, which a programmed part "
             "refuses while it erases itself");
    Password erased;
    erased.fill(0xFF);
    {
        QuietStep quiet(*this);
        if (SetPassword(erased)) {
            // Taken at once: the vectors, the password's bytes, were blank, so the part ran no
            // program and did not erase itself; what else its memory holds stays.
            SendLine("Erased password taken at once: the part's interrupt vectors were blank, so it erased nothing");
            return 1;
        }
    }
    if (stopped_)
        return 0;
    SendLine("Erased password refused: the part erased its program; sending the erased password again");
    return SendErasedPasswordAfterErase();
}

int CBootloadPort::SendErasedPasswordAfterErase()
{
    Password erased;
    erased.fill(0xFF);
    if (SetPassword(erased))
        return 1;
    // A FRAM part's silent erase may outlast the wait TI's scripts allow: a part still erasing
    // hears nothing of the password, so after one more such wait it is sent once more. Any other
    // failure, or a second silence, is the failure.
    if (stopped_ || lastErrorKind_ != VantorFailureNoAnswer || Family().silentEraseMs == 0)
        return 0;
    SendLine("No answer to the erased password: the part may still be erasing; waiting and sending it again");
    if (!Pause(Family().silentEraseMs))
        return 0;
    return SetPassword(erased);
}

int CBootloadPort::PacketMassErase()
{
    SendText(1, "");
    SendLine("Performing mass erase");
    const LoaderAnswer erase = Ask({.command = LoaderCommand::MassErase});
    if (erase == LoaderAnswer::Acknowledged) {
        ++massErases_;
        erasePending_ = true;
        erasedFlash_ = false;
        written_.Clear();
        // The loader takes the password again after its mass erase: the erased one now.
        unlocked_ = false;
        SendLine("Mass erase successful", 1);
        return 1;
    }
    // An FR4xx has no other erase than its production flow (SLAU550 4.1.5.3): the same as
    // EraseAndUnlock, which leaves the loader unlocked with the erased password.
    if (erase == LoaderAnswer::Refused && lastError_.starts_with("BSL answered 07") && &Family() == &FramLoaderFamily &&
        ProductionUnlock()) {
        written_.Clear();
        erasedFlash_ = true;
        SendLine("Erase by the production flow done", 1);
        return 1;
    }
    if (!stopped_)
        SendLine("Mass erase failed", 1);
    return 0;
}

int CBootloadPort::EraseAndUnlock()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "EraseAndUnlock() called while comm port closed");
    if (!EnsureFamilyFound())
        return 0;
    if (Family().packet == nullptr)
        return Fail(VantorFailureUsage, "EraseAndUnlock_VANTOR is for the packet loaders: on the ROM bootstrap loader "
                                        "MassEraseCompletely_VANTOR erases it and unlocks it");
    SendText(1, "");
    SendLine("Erasing the program the way the part's family does it, then unlocking with the erased password");
    if (!PacketMassErase())
        return 0;
    // The FR4xx's production flow has unlocked the loader already; the others lock it again
    // with their mass erase and take the erased password now.
    if (!unlocked_ && !SendErasedPasswordAfterErase())
        return 0;
    erasedFlash_ = true;
    SendLine("Program erased and loader unlocked with the erased password", 1);
    return 1;
}

}  // namespace vantor
