// What a loader can beyond the commands every version has: checking writes itself, the erase check
// and the change baud rate command; and the two commands themselves.
//
// The rules come from TI's bootloader user's guide, SLAU319 "MSP430 Programming With the
// Bootloader" (revision AF: "MSP430 Flash Devices Bootloader (BSL)"):
// - Online verification: the device tables of section 5 ("Differences Between Devices and
//   Bootloader Versions", row "Verification during write (online)") have it from loader 1.40 on;
//   the 1.10 and 1.30 loaders write without comparing.
// - Erase check: section 2.4.4.7. Password protected, a 16-bit start address and a 16-bit length,
//   either of them odd; DATA_ACK when every byte holds 0xFF, DATA_NAK otherwise. Present from
//   1.60 on; the notes of the command table (section 2.2) leave it out of the 2.x loaders.
// - Change baud rate: section 2.4.4.8, and the command table's notes for the versions (1.60 on,
//   the 2.x loaders included). Not password protected. D1 and D2 ride in the address field and set
//   the processor clock (1xx and 2xx: DCOCTL and BCSCTL1; 4xx: SCFI0 and SCFI1), D3 in the length
//   field selects 9600, 19200 or 38400 baud. The loader acknowledges at the old rate and then
//   listens at the new one; TI asks the host to wait about 10 ms before its next frame, while the
//   loader's clock settles.
#include <algorithm>
#include <array>
#include <optional>

#include "bootload_port.h"
#include "format.h"

namespace vantor {

namespace {
constexpr uint8_t CommandEraseCheck = 0x1C;
constexpr uint8_t CommandChangeBaudRate = 0x20;
constexpr uint16_t OnlineVerificationFrom = 0x0140;
constexpr uint16_t ExtendedCommandsFrom = 0x0160;
constexpr uint16_t SecondGenerationFrom = 0x0200;
// SLAU319 2.4.4.8 asks for about 10 ms after the acknowledge; twice that leaves the loader's clock
// settled on a slow USB serial converter too.
constexpr uint32_t RateSettleMs = 20;
// The loader reads through up to 64 KB before it answers an erase check, at a few cycles a byte of
// its own clock: well below a second, given on top of the acknowledge's own time-out.
constexpr uint32_t EraseCheckExtraMs = 1000;
// The command's length field has 16 bits; pieces stay even so that a word-aligned range stays so.
constexpr uint32_t MaxEraseCheckLength = 0xFFFE;

constexpr const char* NotUnlockedText = "Bootloader version not known: set the password first";
constexpr const char* LockedText = "Bootloader locked: the last password was not accepted";
constexpr const char* AdapterRateText =
    "Baud rate change needs direct wiring: the bootloader adapter carries the loader at 9600 baud only";

// One row of the rate table of SLAU319 2.4.4.8: the clock settings (D1, D2) for a rate (D3).
struct RateSetting {
    uint32_t baud;
    uint8_t d1;
    uint8_t d2;
    uint8_t d3;
};
using RateTable = std::array<RateSetting, 3>;

// The 9600 and 19200 rows, and the F1xx values, are the table's. The copy of the guide we could
// read breaks off inside the 38400 row, so the F4xx values for 38400 (SCFI0 0x00, SCFI1 0xC8) are
// the NDCO step that continues the table's 0x98, 0xB0 and must be checked against the guide. The
// guide names the same registers for F2xx as for F1xx, but the F2xx's BCSCTL1 has four RSEL bits,
// where RSEL 6 and 7 give far less than the 2.1 and 4.2 MHz the rates need; the F2xx rows use RSEL
// 11 and 12 (0x8B, 0x8C), the values in use for F2xx loaders.
constexpr RateTable F1xxRates = {{{9600, 0x80, 0x85, 0}, {19200, 0xE0, 0x86, 1}, {38400, 0xE0, 0x87, 2}}};
constexpr RateTable F2xxRates = {{{9600, 0x80, 0x85, 0}, {19200, 0x00, 0x8B, 1}, {38400, 0x80, 0x8C, 2}}};
constexpr RateTable F4xxRates = {{{9600, 0x00, 0x98, 0}, {19200, 0x00, 0xB0, 1}, {38400, 0x00, 0xC8, 2}}};

// The family's table from the processor type ("F149", "F2274", "F413"): the chip ID's first byte
// names the family.
const RateTable* RatesFor(const std::string& processorType)
{
    if (processorType.size() < 2 || processorType[0] != 'F')
        return nullptr;
    switch (processorType[1]) {
    case '1': return &F1xxRates;
    case '2': return &F2xxRates;
    case '4': return &F4xxRates;
    default: return nullptr;
    }
}

std::string RateList(const RateTable& rates)
{
    std::string list;
    for (size_t i = 0; i < rates.size(); ++i) {
        if (i > 0)
            list += i + 1 == rates.size() ? " or " : ", ";
        list += Format("%lu", static_cast<unsigned long>(rates[i].baud));
    }
    return list;
}
}  // namespace

int CBootloadPort::GetLoaderAbilities(LoaderAbilities& abilities)
{
    abilities = LoaderAbilities{};
    if (!LoaderVersionKnown())
        return Fail(VantorFailureOther, NotUnlockedText);
    const uint16_t version = LoaderVersion();
    abilities.verifiesWrites = version >= OnlineVerificationFrom;
    abilities.eraseCheck = version >= ExtendedCommandsFrom && version < SecondGenerationFrom;
    abilities.changeBaudRate = version >= ExtendedCommandsFrom;
    const RateTable* rates = RatesFor(processorType_);
    if (abilities.changeBaudRate && rates != nullptr)
        abilities.fastestBaud = rates->back().baud;
    return 1;
}

int CBootloadPort::ChangeLoaderBaudRate(uint32_t baud)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "ChangeLoaderBaudRate() called while comm port closed");
    if (!access_->LoaderRateMayChange())
        return Fail(VantorFailureOther, AdapterRateText);
    LoaderAbilities abilities;
    if (!GetLoaderAbilities(abilities))
        return 0;
    if (!abilities.changeBaudRate)
        return Fail(VantorFailureOther, Format("Bootloader %X.%02X of the %s has no change baud rate command",
                                               bootloaderMajor_, bootloaderMinor_, processorType_.c_str()));
    const RateTable* rates = RatesFor(processorType_);
    if (rates == nullptr)
        return Fail(VantorFailureOther, Format("No change baud rate values known for the %s", processorType_.c_str()));
    const auto setting =
        std::find_if(rates->begin(), rates->end(), [&](const RateSetting& row) { return row.baud == baud; });
    if (setting == rates->end())
        return Fail(VantorFailureOther,
                    Format("Baud rate %lu is not one the %s's bootloader takes: %s", static_cast<unsigned long>(baud),
                           processorType_.c_str(), RateList(*rates).c_str()));

    SendText(1, "");
    SendLine(Format("Changing baud rate to %lu", static_cast<unsigned long>(baud)));
    if (!SendCommand(CommandChangeBaudRate, static_cast<uint16_t>(setting->d1 | setting->d2 << 8), setting->d3, nullptr,
                     0) ||
        !ReadAck(0))
        return 0;
    // The acknowledge came at the old rate; whatever follows goes at the new one.
    const int32_t oldBaud = commPort_->BaudRate();
    if (!commPort_->SetBaudRate(static_cast<int32_t>(baud)))
        return Fail(VantorFailurePort,
                    Format("The bootloader now runs at %lu baud but the port could not follow (%s): start again "
                           "with InitializeTarget_VANTOR",
                           static_cast<unsigned long>(baud), commPort_->ErrorText().c_str()));
    SendLog(NotifyLogHost, Format("Port now at %lu baud\n", static_cast<unsigned long>(baud)));
    if (!Pause(RateSettleMs))
        return 0;
    // A loader may acknowledge the command and stay where it was: a sync, which the loader answers
    // at any time between frames (SLAU319 2.1), shows where it listens before any frame is lost.
    if (!Sync())
        return stopped_ ? 0 : FindLoaderAt(oldBaud, baud);
    syncedAhead_ = true;
    SendLine(Format("Baud rate changed to %lu", static_cast<unsigned long>(baud)));
    return 1;
}

int CBootloadPort::FindLoaderAt(int32_t oldBaud, uint32_t baud)
{
    const std::string silence = lastError_;
    if (!commPort_->SetBaudRate(oldBaud))
        return FailWithCommError();
    SendLog(NotifyLogHost, Format("Port back at %ld baud\n", static_cast<long>(oldBaud)));
    FlushComm();
    if (Sync()) {
        syncedAhead_ = true;
        return Fail(VantorFailureNoAnswer,
                    Format("The bootloader acknowledged %lu baud but answers at %ld baud only: the port is back at "
                           "%ld baud",
                           static_cast<unsigned long>(baud), static_cast<long>(oldBaud), static_cast<long>(oldBaud)));
    }
    if (stopped_)
        return 0;
    return Fail(VantorFailureNoAnswer,
                Format("The bootloader acknowledged %lu baud but answers neither at %lu nor at %ld baud: start "
                       "again with InitializeTarget_VANTOR\n%s",
                       static_cast<unsigned long>(baud), static_cast<unsigned long>(baud), static_cast<long>(oldBaud),
                       silence.c_str()));
}

int CBootloadPort::RestoreOpenedBaudRate()
{
    if (commPort_ == nullptr || commPort_->BaudRate() == commPort_->OpenedBaudRate())
        return 1;
    if (!commPort_->SetBaudRate(commPort_->OpenedBaudRate()))
        return FailWithCommError();
    SendLog(NotifyLogHost, Format("Port back at %ld baud\n", static_cast<long>(commPort_->OpenedBaudRate())));
    return 1;
}

int CBootloadPort::EraseCheck(uint32_t address, uint32_t length)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "EraseCheck() called while comm port closed");
    if (length == 0)
        return Fail(VantorFailureUsage,
                    Format("Unable to check erasure of 0000 bytes at %04lX: the range is empty", Hex(address)));
    if (!CheckAddressRange("check erasure of", address, length))
        return 0;
    LoaderAbilities abilities;
    if (!GetLoaderAbilities(abilities))
        return 0;
    if (!unlocked_)
        return Fail(VantorFailureRefused, LockedText);
    if (!abilities.eraseCheck)
        return Fail(VantorFailureOther, Format("Bootloader %X.%02X of the %s has no erase check command",
                                               bootloaderMajor_, bootloaderMinor_, processorType_.c_str()));
    SendText(1, "");
    SendLine(Format("Checking erasure of %04lX bytes at %04lX", Hex(length), Hex(address)));
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(length - done, MaxEraseCheckLength);
        if (!EraseCheckPiece(address + done, piece))
            return 0;
        done += piece;
    }
    SendLine("Range erased");
    return 1;
}

int CBootloadPort::EraseCheckPiece(uint32_t address, uint32_t length)
{
    if (SendCommand(CommandEraseCheck, static_cast<uint16_t>(address), static_cast<uint16_t>(length), nullptr, 0) &&
        ReadAck(EraseCheckExtraMs))
        return 1;
    // Only DATA_NAK to the frame itself means a byte that is not 0xFF (SLAU319 2.4.4.7); anything
    // else, a lost answer among them, says nothing about the flash.
    if (refused_)
        Fail(VantorFailureMismatch,
             Format("Not erased: %04lX bytes at %04lX are not all FF", Hex(length), Hex(address)));
    else
        FailWithin(
            Format("Erase check of %04lX bytes at %04lX failed\n%s", Hex(length), Hex(address), lastError_.c_str()));
    if (!stopped_)
        SendLine(lastError_, 1);
    return 0;
}

}  // namespace vantor
