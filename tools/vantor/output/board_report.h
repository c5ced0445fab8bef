// What one run against one board found out: the record behind the result line, the production
// log line and the JSON output.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "output/transfer_figures.h"

namespace vantor::cli {

struct BoardReport {
    std::string command;
    std::string port;
    bool haveAdapter = false;
    uint16_t adapterVersion = 0;
    uint32_t adapterSerial = 0;
    std::string processor;  // empty until the bootstrap loader was unlocked
    int bootloaderMajor = -1;
    int bootloaderMinor = -1;
    // The loader generation of a run that chose one (--family other than rom): "ROM", "5xx/6xx",
    // "FRxx"; empty for the ROM loader by default, whose records stay as they were.
    std::string family;
    // The packet loaders' four version bytes (vendor, command interpreter, API, interface) and the
    // device ID, once the password was accepted.
    bool haveLoaderVersion = false;
    uint8_t loaderVersion[4] = {};
    bool haveDeviceId = false;
    uint32_t deviceId = 0;
    std::string partName;  // the part table's row for the device ID; empty when unknown
    // Why the line stayed at its rate where a faster one was asked for (refused, or no answer).
    std::string rateNote;
    std::string image;
    std::string imageSha256;
    uint32_t imageBytes = 0;
    int signal = -1;  // the target signal, -1 when not sampled
    // Target memory read: where, how much, and (for a hex dump) the bytes themselves.
    bool haveRead = false;
    uint32_t readAddress = 0;
    uint32_t readSize = 0;
    std::vector<uint8_t> readBytes;
    // The image transfer (write or verify) that completed: its rate against the wire floor.
    bool haveTransfer = false;
    TransferFigures transfer;
    // program --keep-info: what became of the information memory ("untouched", "restored",
    // "erased"; empty without --keep-info), and the copy on disk while it is not restored.
    std::string infoState;
    std::string infoCopy;
    std::string infoRestoreCommand;
    // program: what its erase cleared ("mass", "main", "image"; empty until an erase worked), the
    // segments of --erase image, and whether the loader's erase check found each erased.
    std::string eraseChoice;
    std::vector<std::string> erasedSegments;
    bool eraseChecked = false;
    // Where run started the program it loaded, and where that address came from.
    bool haveStart = false;
    uint32_t startAddress = 0;
    std::string startOrigin;
    bool jobRan = true;  // false when the run ended before any board was touched
    int exitCode = 0;    // the job's: how the board fared, or why the run did not start
    std::string error;   // the library's text when it failed
    // From the start of the run to the report: any wait for the production log's lock is in it.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    double seconds = 0;
    // The production log line, when one was asked for: whether it was written, else why not.
    bool logAsked = false;
    std::string logPath;
    std::chrono::milliseconds logWait{0};  // for a lock another process holds
    bool logWritten = false;
    std::string logError;

    // The run's exit code: the job's, unless the job worked and its log line could not be written.
    int FinalExitCode() const;
};

// One line per board for --log: time, port, adapter, target, image and digest, result, duration.
std::string ProductionLogLine(const BoardReport& report, const std::string& timestamp);
std::string UtcTimestamp(const char* format = "%Y-%m-%dT%H:%M:%SZ");

// Sets the report's seconds to the time since it started.
void NoteDuration(BoardReport& report);

// Writes the report's line to its production log, if one was asked for, and notes how it went;
// the line's duration is the time until then, and the report's afterwards covers the wait for
// the log's lock too.
void RecordInProductionLog(BoardReport& report);

// The packet loaders' version bytes in words: "vendor 00 (TI), command interpreter 07, API 30,
// interface 85 (eUSCI UART)".
std::string LoaderVersionWords(const uint8_t version[4]);

// The report as one JSON object.
std::string ReportJson(const BoardReport& report);
std::string JsonString(const std::string& text);

}  // namespace vantor::cli
