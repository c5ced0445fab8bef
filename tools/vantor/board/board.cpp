#include "board/board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "command_line/family_choice.h"
#include "output/hex_text.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"
#include "system/interrupts.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_loader.h"
#include "vantor_wiring.h"

namespace vantor::cli {

std::string LibraryError()
{
    char text[1024];
    GetLastError_VANTOR(text, sizeof text);
    return text;
}

Board::Board(const RunOptions& options, std::string command)
    : options_(options), window_(options.verbose, options.quiet)
{
    report_.command = std::move(command);
    report_.port = options.port;
    report_.logAsked = !options.logFile.empty();
    report_.logPath = options.logFile;
    report_.logWait = options.logWait;
}

Board::~Board()
{
    if (!finished_)
        Finish();
    if (!keepPowered_)
        Close_VANTOR();
    window_.FinishLine();
}

bool Board::Open()
{
    if (options_.verbose)
#ifdef _WIN32
        ::_putenv_s("VANTOR_TRACE", "1");  // the library's hex trace of the wire, on stderr
#else
        ::setenv("VANTOR_TRACE", "1", 1);  // the library's hex trace of the wire, on stderr
#endif
    if (!StillWanted("open port"))
        return false;
    window_.Register();
    // Chosen before the port opens, so that the lines are set for the wiring from the start.
    if (!Check(SetWiring_VANTOR(options_.wiring.wiring, options_.wiring.flags), Step::Open, "choose wiring"))
        return false;
    if (!Check(SetLoaderFamily_VANTOR(options_.family), Step::Open, "choose loader family"))
        return false;
    foundFamily_ = options_.family;
    // A directly wired loader starts at 9600 baud; a faster rate is asked for after the unlock.
    lineRate_ = options_.wiring.Direct() ? 9600 : options_.baud;
    if (!Check(Open_VANTOR(options_.port.c_str(), lineRate_), Step::Open, "open port"))
        return false;
    opened_ = true;
    if (!options_.patch.empty())
        return Check(SetPatchFile_VANTOR(options_.patch.c_str()), Step::Patch, "read patch file");
    return true;
}

bool Board::Identify()
{
    if (options_.wiring.Direct())
        return true;
    if (!Check(InitializeAdapter_VANTOR(), Step::Adapter, "identify adapter"))
        return false;
    GetAdapterInfo_VANTOR(&report_.adapterVersion, &report_.adapterSerial);
    report_.haveAdapter = true;
    return true;
}

bool Board::StartBootloader(bool powerCycle)
{
    if (!Check(InitializeTarget_VANTOR(powerCycle ? 1 : 0), Step::Adapter, "start bootloader"))
        return false;
    // The loader starts at the rate the port was opened with; the library has moved the port back.
    lineRate_ = options_.wiring.Direct() ? 9600 : options_.baud;
    abilities_ = 0;
    // A run that chose a family says which loader it met; the ROM loader's runs by default keep
    // their records as they were.
    if (options_.family != VantorLoaderFamilyRom) {
        int32_t found = options_.family;
        if (GetFoundLoaderFamily_VANTOR(&found) != 0) {
            foundFamily_ = found;
            report_.family = FamilyName(found);
            if (options_.family == VantorLoaderFamilyAutomatic)
                window_.Line("Found the " + report_.family + " bootstrap loader");
        }
    }
    return true;
}

bool Board::PacketLoader() const
{
    return PacketFamily(foundFamily_);
}

bool Board::Unlock(const Password& password, bool asResult)
{
    // These loaders erase the part's program on a wrong password (SLAU319 3.6.2.2, SLAU550 4.1.5.3):
    // only a password the user gave is sent; the erased one only by the family's own erase.
    if (PacketLoader() && !options_.passwordGiven)
        return Refuse(ExitUsage, "the " + FamilyName(foundFamily_) +
                                     " bootstrap loader erases the part's program on a wrong password: give the "
                                     "password the part holds (--password, or --password-file with the image it "
                                     "holds; 32 x FF written out for a blank part); nothing was sent past the start");
    if (!Check(SetPasswordData_VANTOR(password.data()), Step::Unlock, "unlock")) {
        if (PacketLoader()) {
            // Refused with the loader's password error, or silent while a FRAM part erases itself;
            // a refusal of the read after a taken password erased nothing.
            const bool passwordRefused =
                report_.exitCode == ExitNoAnswer ||
                (report_.exitCode == ExitRefused && report_.error.find("password was taken") == std::string::npos);
            if (passwordRefused)
                report_.error += "\nThe " + FamilyName(foundFamily_) +
                                 " bootstrap loader erases the part's program when it refuses a password: this part's "
                                 "program may now be erased";
            return false;
        }
        // TI's 2.x loaders (F2xx, F4xx) mass-erase on a wrong password, and which loader this is
        // is read only once a password is accepted.
        if (report_.exitCode == ExitRefused && !erased_)
            report_.error += "\nA 2.x bootloader (F2xx and F4xx parts) erases the flash when it refuses a password: "
                             "this part's flash may now be erased";
        return false;
    }
    NoteLoader(asResult);
    // info ends here: no transfer to speed up.
    return asResult || AdoptLoaderRate();
}

bool Board::EraseAndUnlock()
{
    if (!Check(EraseAndUnlock_VANTOR(), Step::Erase, "erase and unlock"))
        return false;
    erased_ = true;
    report_.eraseChoice = "mass";
    NoteLoader(false);
    return AdoptLoaderRate();
}

// The packet loaders' texts say themselves that the port stays at its rate, their reason on the
// next line; the ROM loader's say only what went wrong.
std::string Board::RateKeptNote(const std::string& text, int wanted) const
{
    const size_t newline = text.find('\n');
    const size_t told = std::min(text.find("stays at"), text.find("back at"));
    if (PacketLoader() && told < newline) {
        if (newline == std::string::npos)
            return text;
        std::string reason = text.substr(newline + 1);
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        return text.substr(0, newline) + " (" + reason + ")";
    }
    std::string why = text;
    std::replace(why.begin(), why.end(), '\n', ' ');
    return "The bootloader did not move to " + std::to_string(wanted) + " baud (" + why + "): staying at " +
           std::to_string(lineRate_) + " baud";
}

std::string Board::WhatTheEraseKept() const
{
    const PacketPartMemory* part = report_.partName.empty() ? nullptr : FindPacketPartMemory(report_.partName);
    if (part == nullptr)
        return "the loader and the device descriptor kept";
    switch (part->kind) {
    case PacketPartKind::Flash5xx: return "information memory, its locked segment A and the loader kept";
    case PacketPartKind::FramFr23: return "information memory erased too; the loader and the device descriptor kept";
    case PacketPartKind::FramFr5:
    case PacketPartKind::FramFr4: break;
    }
    return "information memory, the loader and the device descriptor kept";
}

void Board::NoteLoader(bool asResult)
{
    report_.processor = GetProcessorType_VANTOR();
    uint8_t major = 0;
    uint8_t minor = 0;
    GetBootloaderVersion_VANTOR(&major, &minor);
    report_.bootloaderMajor = major;
    report_.bootloaderMinor = minor;
    int32_t abilities = 0;
    uint32_t fastest = 9600;
    if (GetLoaderAbilities_VANTOR(&abilities, &fastest) != 0) {
        abilities_ = abilities;
        fastestBaud_ = fastest;
    }
    char line[96];
    std::snprintf(line, sizeof line, "Target %s, bootloader v %X.%02X", report_.processor.c_str(), major, minor);
    std::string text = line;
    if (PacketLoader()) {
        uint32_t id = 0;
        if (GetDeviceId_VANTOR(&id) != 0) {
            report_.haveDeviceId = true;
            report_.deviceId = id;
            const PacketPartMemory* part = id <= 0xFFFF ? FindPacketPartByDeviceId(static_cast<uint16_t>(id)) : nullptr;
            report_.partName = part != nullptr ? part->name : "";
        }
        if (GetLoaderVersionBytes_VANTOR(report_.loaderVersion) != 0)
            report_.haveLoaderVersion = true;
        text = "Target " + (report_.partName.empty() ? report_.processor : report_.partName) +
               (report_.haveDeviceId ? " (device ID " + Hex4(report_.deviceId) + ")" : std::string()) + ", " +
               FamilyName(foundFamily_) + " bootstrap loader" +
               (report_.haveLoaderVersion ? ": " + LoaderVersionWords(report_.loaderVersion) : std::string());
    }
    if (asResult)
        Result(text);
    else
        window_.Line(text);
}

bool Board::AdoptLoaderRate()
{
    if (!options_.wiring.Direct())
        return true;  // the adapter carries the loader's protocol at 9600 baud
    const int wanted = options_.baudGiven ? options_.baud : static_cast<int>(fastestBaud_);
    if (wanted == lineRate_)
        return true;
    if ((abilities_ & VantorLoaderChangeBaudRate) == 0) {
        if (options_.baudGiven)
            window_.Line("The " + report_.processor + "'s bootloader cannot change its rate: staying at " +
                         std::to_string(lineRate_) + " baud");
        return true;
    }
    if (ChangeLoaderBaudRate_VANTOR(static_cast<uint32_t>(wanted)) != 0) {
        lineRate_ = wanted;
        window_.Line("Line at " + std::to_string(wanted) + " baud");
        return true;
    }
    const std::string text = LibraryError();
    // Refused, or taken and not followed: the loader answers at the old rate, unlocked still
    // (neither answer touches the password's effect), and the job goes on there.
    // The packet loaders' refusal (56) and their silence both leave the port at the old rate, where
    // the loader still listens (the library's contract of ChangeLoaderBaudRate_VANTOR).
    if (InterruptSignal() == 0 && (PacketLoader() || LoaderStaysAtItsRate(GetLastErrorKind_VANTOR(), text))) {
        report_.rateNote = RateKeptNote(text, wanted);
        window_.Line(report_.rateNote);
        return true;
    }
    Check(0, Step::Rate, "change baud rate");
    if (interrupted_)
        return false;
    // No answer to the command: whether the loader moved is not known, and a next run at the
    // faster rate may fail the same way.
    report_.error += "\nThe bootloader may now listen at " + std::to_string(lineRate_) + " or " +
                     std::to_string(wanted) + " baud: run again with --baud " + std::to_string(lineRate_) +
                     " to keep the line at " + std::to_string(lineRate_) + " baud";
    return false;
}

bool Board::MassErase(EraseCheck check)
{
    const int erased = check == EraseCheck::Confirmed ? MassEraseCompletely_VANTOR() : MassErase_VANTOR();
    if (!Check(erased, Step::Erase, "mass erase"))
        return false;
    erased_ = true;
    report_.eraseChoice = "mass";
    return true;
}

bool Board::Check(int result, Step step, const char* what)
{
    if (result != 0)
        return true;
    window_.FinishLine();
    // The library's "Stopped on request" (or any failure while a signal is pending) is the interrupt.
    if (InterruptSignal() != 0)
        return MarkInterrupted(what);
    const std::string text = LibraryError();
    report_.error = std::string(what) + ": " + text;
    report_.exitCode = ExitCodeFor(step, GetLastErrorKind_VANTOR());
    if (NoAnswerSinceEntry(text))
        report_.error += "\nCheck --wiring against the cable: direct,ttl for a straight USB-to-TTL cable, or add "
                         "invert-reset, invert-test, swap-lines or tck; nothing was erased or written";
    return false;
}

bool Board::Refuse(int exitCode, const std::string& text)
{
    window_.FinishLine();
    report_.error = text;
    report_.exitCode = exitCode;
    return false;
}

bool Board::StillWanted(const char* what)
{
    return InterruptSignal() == 0 || MarkInterrupted(what);
}

void Board::NoteProgress(const char* what, uint32_t doneBytes, uint32_t totalBytes)
{
    progressStep_ = what;
    progress_ = " after " + std::to_string(doneBytes) + " of " + std::to_string(totalBytes) + " bytes";
}

Board::Setback Board::TakeSetback()
{
    Setback setback{report_.error, report_.exitCode, interrupted_};
    report_.error.clear();
    report_.exitCode = ExitSuccess;
    interrupted_ = false;
    return setback;
}

void Board::PutBack(const Setback& setback)
{
    report_.error = setback.error;
    report_.exitCode = setback.exitCode;
    interrupted_ = setback.interrupted;
}

std::string QuotedWord(const std::string& word)
{
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./:=,@+-\\") == std::string::npos;
    if (plain)
        return word;
#ifdef _WIN32
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

std::string CommandForThisBoard(const RunOptions& options, const std::string& command)
{
    std::string line = "vantor --port " + QuotedWord(options.port);
    if (options.baudGiven)
        line += " --baud " + std::to_string(options.baud);
    if (options.wiring.Direct())
        line += " --wiring " + WiringText(options.wiring);
    if (options.family != VantorLoaderFamilyRom)
        line += " --family " + FamilyText(options.family);
    if (!options.patch.empty())
        line += " --patch " + QuotedWord(options.patch);
    return line + " " + command;
}

bool Board::MarkInterrupted(const char* what)
{
    window_.FinishLine();
    const int signal = InterruptSignal();
    interrupted_ = true;
    interruptedStep_ = what;
    report_.exitCode = ExitInterruptedBy(signal);
    // Counts noted by an earlier step (the read before an erase) are not this step's.
    report_.error = std::string(what) + ": interrupted by " + InterruptName(signal) +
                    (progressStep_ == what ? progress_ : std::string());
    return false;
}

// Whatever the interrupt left half done, the board is left switched off, not half programmed
// and running.
void Board::PowerOffAfterInterrupt()
{
    if (!opened_) {
        report_.error += "; the port was not opened";
        return;
    }
    if (options_.wiring.Direct()) {
        // The lines stay where the stop found them: inside the entry sequence or the reset pulse
        // that may be reset held low.
        const bool linesMoving = interruptedStep_ == "start bootloader" || interruptedStep_ == "reset";
        report_.error += linesMoving ? "; direct wiring has no supply switch: the target may be held in reset; " +
                                           CommandForThisBoard(options_, "reset") + " starts its program"
                                     : std::string("; direct wiring has no supply switch: the target was left in its "
                                                   "bootstrap loader");
        return;
    }
    if (PowerOff_VANTOR() != 0) {
        report_.error += "; target powered off";
        keepPowered_ = true;  // nothing more to switch off when the port closes
    } else {
        report_.error += "; the target could not be powered off: " + LibraryError();
    }
}

void Board::Result(const std::string& text)
{
    window_.FinishLine();
    window_.ClearProgress();
    if (options_.quiet)
        return;
    std::FILE* out = options_.json ? stderr : stdout;
    std::fprintf(out, "%s\n", EscapeKeepingLines(text).c_str());
    FlushOutput(out);
}

int Board::Finish()
{
    finished_ = true;
    window_.FinishLine();
    window_.ClearProgress();
    // A signal after the last step (say, during the final power-off) ends nothing: the job is done.
    if (interrupted_)
        PowerOffAfterInterrupt();
    if (report_.exitCode != ExitSuccess)
        std::fprintf(stderr, "vantor: %s\n", EscapeKeepingLines(report_.error).c_str());
    RecordInProductionLog(report_);
    if (options_.json) {
        std::printf("%s\n", ReportJson(report_).c_str());
        FlushOutput(stdout);
    }
    return report_.FinalExitCode();
}

}  // namespace vantor::cli
