// One run against one board: opens the port, runs library steps, turns a failure into the
// library's text and an exit code, and at the end reports (stderr, --log line, --json).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "board/exit_codes.h"
#include "bootload/part_memory.h"
#include "command_line/wiring_choice.h"
#include "output/board_report.h"
#include "output/console_window.h"
#include "production_record/production_log.h"

namespace vantor::cli {

using Password = std::array<uint8_t, 32>;

// The password of a device whose flash is erased: its vectors read 0xFF.
constexpr Password ErasedPassword()
{
    Password password{};
    for (auto& byte : password)
        byte = 0xFF;
    return password;
}

struct RunOptions {
    std::string port;
    int baud = 9600;
    bool baudGiven = false;  // by option, environment or config file, not the default
    std::string patch;       // patch file for bootstrap loaders up to 1.10; empty: none
    bool verbose = false;    // library log texts and a hex trace of the wire
    bool quiet = false;      // no status, progress or result lines; data, JSON and errors stay
    bool json = false;       // machine-readable result on stdout, human output on stderr
    WiringChoice wiring;     // the adapter, or DTR and RTS wired to the target
    // The loader generation (VantorLoaderFamily...): the ROM loader unless --family says otherwise.
    int32_t family = 0;
    // The password the job unlocks with came from the user (--password, --password-file): on the
    // packet loaders, where a wrong one erases the part, nothing else is sent uninvited.
    bool passwordGiven = false;
    // --unlock-info-a: information segment A (1980-19FF) of a part that locks it may be written or erased.
    bool unlockInfoA = false;
    // The part the images are for (--part, VANTOR_PART or the config file), and how the user
    // named it ("--part F2274"); none: the board's chip ID decides.
    const vantor::PartMemory* part = nullptr;
    // The same for a part of the 5xx/6xx and FRxx loaders, whose maps have another shape.
    const vantor::PacketPartMemory* packetPart = nullptr;
    std::string partSetting;
    std::string logFile;  // production record, one line per board
    std::chrono::milliseconds logWait{DefaultLogWait};
    // When the command line was taken up: a run that ends before any board reports the time since.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// A word as the shell (or cmd.exe) reads it back whole.
std::string QuotedWord(const std::string& word);

// The vantor command line that reaches the same board the same way (port, rate, wiring, patch)
// for the command given: for texts that tell the user what to run next.
std::string CommandForThisBoard(const RunOptions& options, const std::string& command);

class Board {
public:
    Board(const RunOptions& options, std::string command);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Each step returns true when it worked; on failure the report holds the reason.
    bool Open();
    // Identifies the adapter; with direct wiring there is none, and nothing is sent.
    bool Identify();
    bool StartBootloader(bool powerCycle = true);
    // The processor and loader version it reads are a status line, or with asResult the command's result.
    bool Unlock(const Password& password, bool asResult = false);
    // With direct wiring, the loader and the port move to the rate asked for (--baud) or else the
    // fastest the part allows, where the loader can change its rate. Call after an unlock. A loader
    // that refuses the rate, or takes it and goes on answering at the old one, is used there.
    bool AdoptLoaderRate();
    // The 5xx/6xx and FRxx loaders: the part's program erased the way its family does it and the
    // loader unlocked with the erased password (the one place that password is sent uninvited),
    // then read as after an unlock.
    bool EraseAndUnlock();
    // With --family auto, the family found is made the port's choice, so that a reset into the
    // target's own program (which no loader answers) does not go looking for one again.
    void KeepFoundFamily() const;
    // The port leads to a 5xx/6xx or FRxx loader (chosen, or found by --family auto at the start).
    bool PacketLoader() const;
    // The mass erase; a password refused after it says nothing of a 2.x loader's own erase.
    // Confirmed: the erase is followed by the erased password, which tells the part and completes
    // a cumulative erase; the job's own unlock does the same for a program that comes next.
    enum class EraseCheck { ByTheNextUnlock, Confirmed };
    bool MassErase(EraseCheck check = EraseCheck::ByTheNextUnlock);
    // The rate the line runs at now.
    int LineRate() const { return lineRate_; }
    // This run's mass erase was acknowledged.
    bool Erased() const { return erased_; }
    // What the unlocked loader can (VantorLoader... flags); 0 before an unlock.
    int32_t LoaderAbilities() const { return abilities_; }
    // Checks the result of any other library call; what names the step for the message.
    bool Check(int result, Step step, const char* what);
    // A failure found by the tool itself rather than the library.
    bool Refuse(int exitCode, const std::string& text);
    // False, with the run marked as interrupted, once an interrupt arrived; what names the step.
    bool StillWanted(const char* what);
    // How far the step named what came, for the text of an interrupted run: an interrupt in any
    // other step says nothing of these counts.
    void NoteProgress(const char* what, uint32_t doneBytes, uint32_t totalBytes);

    // What a failed step left in the report, set aside while the job mends what the failure left
    // behind (the information memory of --keep-info), and then put back as the job's outcome.
    struct Setback {
        std::string error;
        int exitCode = 0;
        bool interrupted = false;
    };
    Setback TakeSetback();
    void PutBack(const Setback& setback);
    bool Interrupted() const { return interrupted_; }

    // A line that says what the command achieved: stdout, or stderr when stdout carries JSON.
    void Result(const std::string& text);

    // Reports and returns the exit code. Call once, at the end.
    int Finish();
    // Closing the port powers the target down; after "power on" or "reset" the user wants it
    // running, so the port is left for the system to close when the program ends.
    void KeepTargetPowered() { keepPowered_ = true; }

    ConsoleWindow& Window() { return window_; }
    BoardReport& Report() { return report_; }
    const RunOptions& Options() const { return options_; }

private:
    // The processor, the loader's version and abilities, once a password was accepted: a status
    // line, or with asResult the command's result.
    void NoteLoader(bool asResult);
    bool MarkInterrupted(const char* what);
    void PowerOffAfterInterrupt();

    RunOptions options_;
    ConsoleWindow window_;
    BoardReport report_;
    std::string progressStep_;  // the step progress_ belongs to
    std::string progress_;      // " after 1200 of 60032 bytes", once a transfer runs
    int lineRate_ = 0;
    int32_t abilities_ = 0;
    uint32_t fastestBaud_ = 9600;
    int32_t foundFamily_ = 0;  // VantorLoaderFamily...: the chosen one, or the one found at the start
    bool opened_ = false;
    bool erased_ = false;  // this run's mass erase was acknowledged
    bool interrupted_ = false;
    std::string interruptedStep_;  // the step the signal stopped
    bool keepPowered_ = false;
    bool finished_ = false;
};

std::string LibraryError();

}  // namespace vantor::cli
