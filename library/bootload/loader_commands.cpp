// What a loader can beyond the commands every version has: checking writes itself, the erase check
// and the change baud rate command; and the two commands themselves. Which version has which, and
// the rate tables, are the part's profile (part_profile.cpp).
//
// The rules come from TI's bootloader user's guide, SLAU319 "MSP430 Programming With the
// Bootloader" (revision AF: "MSP430 Flash Devices Bootloader (BSL)"):
// - Erase check: section 2.4.4.7. Password protected, a start address and a length, either of
//   them odd; DATA_ACK when every byte holds 0xFF, DATA_NAK otherwise.
// - Change baud rate: section 2.4.4.8. Not password protected. Its settings set the processor
//   clock and select 9600, 19200 or 38400 baud. The loader acknowledges at the old rate and then
//   listens at the new one; TI asks the host to wait about 10 ms before its next frame, while the
//   loader's clock settles.
#include <algorithm>
#include <array>
#include <optional>

#include "bootload/bootload_port.h"
#include "platform/format.h"

namespace vantor {

namespace {
// SLAU319 2.4.4.8 asks for about 10 ms after the acknowledge; twice that leaves the loader's clock
// settled on a slow USB serial converter too.
constexpr uint32_t RateSettleMs = 20;

constexpr const char* NotUnlockedText = "Bootloader version not known: set the password first";
constexpr const char* LockedText = "Bootloader locked: the last password was not accepted";
constexpr const char* AdapterRateText =
    "Baud rate change needs direct wiring: the bootloader adapter carries the loader at 9600 baud only";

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
    abilities.verifiesWrites = profile_.verifiesWrites;
    abilities.eraseCheck = profile_.hasEraseCheck;
    abilities.changeBaudRate = profile_.hasChangeBaudRate;
    if (abilities.changeBaudRate && profile_.rates != nullptr)
        abilities.fastestBaud = profile_.rates->back().baud;
    if (const PacketLoaderFacts* packet = Family().packet) {
        const auto takes = [&](LoaderCommand command) {
            return (packet->commands >> static_cast<uint32_t>(command) & 1U) != 0;
        };
        abilities.crcCheck = takes(LoaderCommand::CrcCheck);
        // The fast write is the write request's variant: every packet loader has it (SLAU319
        // Table 3-5, SLAU550 Table 4-9).
        abilities.fastWrite = takes(LoaderCommand::Write);
        abilities.infoLock = takes(LoaderCommand::UnlockInfo) && profile_.lockedInfoSegment != 0;
        // The change baud rate command's codes (SLAU319 chapter 3, SLAU550 Table 4-9) end at 115200.
        if (abilities.changeBaudRate && !packet->rates.empty())
            abilities.fastestBaud = packet->rates.back().baud;
    }
    abilities.memoryOffset = profile_.hasMemoryOffset;
    abilities.reachEnd = profile_.reachEnd;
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
    if (Family().packet != nullptr)
        return ChangePacketLoaderRate(baud);
    const RateTable* rates = profile_.rates;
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
    const uint8_t settings[] = {setting->d1, setting->d2, setting->d3};
    if (!AskDone({.command = LoaderCommand::ChangeRate, .data = settings}))
        return 0;
    // The acknowledge came at the old rate; whatever follows goes at the new one.
    return FollowRateChange(commPort_->BaudRate(), baud);
}

// The packet loaders' change baud rate (SLAU319 chapter 3, "Change Baud Rate"; SLAU550 Table 4-9): an interface command of
// one code byte; the loader acknowledges it with 00 at the old rate and listens at the new one from
// then on, or answers 56 (unknown baud rate) in place of the acknowledge and stays where it is.
int CBootloadPort::ChangePacketLoaderRate(uint32_t baud)
{
    const std::span<const PacketRate> rates = Family().packet->rates;
    const auto rate = std::ranges::find_if(rates, [&](const PacketRate& row) { return row.baud == baud; });
    if (rate == rates.end()) {
        std::string list;
        for (size_t i = 0; i < rates.size(); ++i)
            list += Format("%s%lu",
                           i == 0                  ? ""
                           : i + 1 == rates.size() ? " or "
                                                   : ", ",
                           static_cast<unsigned long>(rates[i].baud));
        return Fail(VantorFailureOther, Format("Baud rate %lu is not one the %s takes: %s",
                                               static_cast<unsigned long>(baud), Family().name, list.c_str()));
    }
    const int32_t oldBaud = commPort_->BaudRate();
    SendText(1, "");
    SendLine(Format("Changing baud rate to %lu", static_cast<unsigned long>(baud)));
    const uint8_t code[] = {rate->code};
    if (!AskDone({.command = LoaderCommand::ChangeRate, .data = code})) {
        if (stopped_)
            return 0;
        FailWithin(Format("The bootloader did not take %lu baud: the port stays at %ld baud\n%s",
                          static_cast<unsigned long>(baud), static_cast<long>(oldBaud), lastError_.c_str()));
        SendLine(lastError_, 1);
        return 0;
    }
    return FollowRateChange(oldBaud, baud);
}

int CBootloadPort::FollowRateChange(int32_t oldBaud, uint32_t baud)
{
    if (!commPort_->SetBaudRate(static_cast<int32_t>(baud)))
        return Fail(VantorFailurePort,
                    Format("The bootloader now runs at %lu baud but the port could not follow (%s): start again "
                           "with InitializeTarget_VANTOR",
                           static_cast<unsigned long>(baud), commPort_->ErrorText().c_str()));
    SendLog(NotifyLogHost, Format("Port now at %lu baud\n", static_cast<unsigned long>(baud)));
    if (!Pause(RateSettleMs))
        return 0;
    // A loader may acknowledge the command and stay where it was. Sync() asks something harmless
    // (a ROM loader's sync, which it answers at any time between frames, SLAU319 2.1; a packet
    // loader's buffer size or version) and so shows where the loader listens before any frame of
    // a job is lost.
    if (!Sync())
        return stopped_ ? 0 : FindLoaderAt(oldBaud, baud);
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
        const uint32_t piece = std::min(length - done, Family().maxEraseCheckLength);
        if (!EraseCheckPiece(address + done, piece))
            return 0;
        done += piece;
    }
    SendLine("Range erased");
    return 1;
}

int CBootloadPort::EraseCheckPiece(uint32_t address, uint32_t length)
{
    if (AskDone({.command = LoaderCommand::EraseCheck, .address = address, .length = length}))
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
