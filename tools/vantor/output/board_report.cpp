#include "output/board_report.h"

#include <cstdio>
#include <ctime>

#include "board/exit_codes.h"
#include "output/hex_text.h"
#include "output/terminal_text.h"
#include "production_record/production_log.h"

namespace vantor::cli {

namespace {

std::string Version(const BoardReport& r)
{
    if (r.bootloaderMajor < 0)
        return "";
    char text[16];
    std::snprintf(text, sizeof text, "%X.%02X", r.bootloaderMajor, r.bootloaderMinor);
    return text;
}

std::string AdapterVersion(const BoardReport& r)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", r.adapterVersion >> 8, r.adapterVersion & 0xFFu);
    return text;
}

// Values in the log line must not contain blanks, which separate the fields, quotes, which end
// the error field, nor control characters, which could forge a line.
std::string Field(const std::string& value)
{
    if (value.empty())
        return "-";
    std::string out;
    for (const char c : value)
        out += c == ' ' || c == '\t' || c == '\n' ? std::string("_")
               : c == '"'                         ? std::string("'")
                                                  : EscapeForTerminal(std::string_view(&c, 1));
    return out;
}

std::string VersionBytes(const BoardReport& r)
{
    if (!r.haveLoaderVersion)
        return "";
    std::string text;
    for (const uint8_t byte : r.loaderVersion)
        text += Hex2(byte);
    return text;
}

std::string DeviceId(const BoardReport& r)
{
    return r.haveDeviceId ? Hex4(r.deviceId) : std::string();
}

}  // namespace

std::string LoaderVersionWords(const uint8_t version[4])
{
    // SLAU319 3.7.3 and SLAU550 4.4.13: vendor (00 TI), command interpreter, API and peripheral
    // interface version, the last in ranges by interface.
    const uint8_t interface = version[3];
    const char* kind = interface <= 0x2F   ? " (Timer_A UART)"
                       : interface <= 0x4F ? " (USB)"
                       : interface <= 0x6F ? " (USCI UART)"
                       : interface <= 0x8F ? " (eUSCI UART)"
                       : interface <= 0x9F ? " (USCI I2C)"
                       : interface <= 0xAF ? " (eUSCI I2C)"
                       : interface <= 0xCF ? " (eUSCI I2C and UART)"
                                           : "";
    return "vendor " + Hex2(version[0]) + (version[0] == 0 ? " (TI)" : "") + ", command interpreter " +
           Hex2(version[1]) + ", API " + Hex2(version[2]) + ", interface " + Hex2(interface) + kind;
}

std::string UtcTimestamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string ProductionLogLine(const BoardReport& r, const std::string& timestamp)
{
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1fs", r.seconds);
    std::string line = timestamp + " port=" + Field(r.port);
    line += " adapter=" + (r.haveAdapter ? std::to_string(r.adapterSerial) : std::string("-"));
    line += " target=" + Field(r.processor) + " bootloader=" + Field(Version(r));
    if (!r.family.empty())
        line += " family=" + Field(r.family) + " loader_version=" + Field(VersionBytes(r)) +
                " device_id=" + Field(DeviceId(r));
    line += " image=" + Field(r.image) + " sha256=" + Field(r.imageSha256);
    if (r.haveTransfer)
        line += std::string(" verify=") + r.transfer.verification;
    // The mass erase is what a production line runs by default; the lesser erases leave old
    // contents on the board, so the record says which ran.
    if (!r.eraseChoice.empty() && r.eraseChoice != "mass")
        line += " erase=" + r.eraseChoice;
    if (r.eraseChoice == "image") {
        std::string segments;
        for (const std::string& segment : r.erasedSegments)
            segments += (segments.empty() ? "" : ",") + segment;
        line += " segments=" + Field(segments);
    }
    if (!r.infoState.empty())
        line += " info=" + r.infoState;
    if (!r.infoCopy.empty())
        line += " info_copy=" + Field(r.infoCopy);
    line += " result=" + std::string(ExitCodeName(r.exitCode)) + " duration=" + duration;
    if (!r.error.empty())
        line += " error=\"" + Field(r.error) + "\"";
    return line + "\n";
}

int BoardReport::FinalExitCode() const
{
    return exitCode == ExitSuccess && logAsked && !logWritten ? ExitNotRecorded : exitCode;
}

void NoteDuration(BoardReport& report)
{
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - report.started).count();
}

void RecordInProductionLog(BoardReport& report)
{
    NoteDuration(report);
    if (!report.logAsked)
        return;
    const LogProblem problem =
        AppendProductionLog(report.logPath, ProductionLogLine(report, UtcTimestamp()), report.logWait);
    NoteDuration(report);
    report.logWritten = !problem;
    report.logError = problem.error;
    if (problem)
        std::fprintf(stderr, "vantor: the production log line was not written: %s\n",
                     EscapeKeepingLines(problem.error).c_str());
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string ReportJson(const BoardReport& r)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
    std::string json = "{";
    // Null where the command line was refused before it named them.
    json += "\"command\":" + (r.command.empty() ? "null" : JsonString(r.command));
    json += ",\"port\":" + (r.port.empty() ? "null" : JsonString(r.port));
    json += ",\"result\":" + JsonString(ExitCodeName(r.FinalExitCode()));
    json += ",\"exit_code\":" + std::to_string(r.FinalExitCode());
    // No board fared any way at all when the run ended before one was touched.
    json += ",\"job_result\":" + (r.jobRan ? JsonString(ExitCodeName(r.exitCode)) : std::string("null"));
    if (!r.error.empty())
        json += ",\"error\":" + JsonString(r.error);
    if (r.haveAdapter)
        json += ",\"adapter\":{\"version\":" + JsonString(AdapterVersion(r)) +
                ",\"serial_number\":" + std::to_string(r.adapterSerial) + "}";
    if (!r.processor.empty())
        json +=
            ",\"target\":{\"processor\":" + JsonString(r.processor) + ",\"bootloader\":" + JsonString(Version(r)) + "}";
    if (!r.family.empty()) {
        json += ",\"loader\":{\"family\":" + JsonString(r.family);
        json += ",\"version_bytes\":" + (r.haveLoaderVersion ? JsonString(VersionBytes(r)) : std::string("null"));
        json += ",\"device_id\":" + (r.haveDeviceId ? JsonString(DeviceId(r)) : std::string("null"));
        json += ",\"part\":" + (r.partName.empty() ? std::string("null") : JsonString(r.partName));
        if (!r.rateNote.empty())
            json += ",\"rate_kept\":" + JsonString(r.rateNote);
        json += "}";
    }
    if (r.signal >= 0)
        json += ",\"signal\":" + std::to_string(r.signal);
    if (r.haveRead) {
        json += ",\"read\":{\"address\":" + JsonString(Hex4(r.readAddress)) + ",\"size\":" + std::to_string(r.readSize);
        if (!r.readBytes.empty())
            json += ",\"bytes\":" + JsonString(HexBytes(r.readBytes));
        json += "}";
    }
    if (!r.image.empty())
        json += ",\"image\":{\"path\":" + JsonString(r.image) + ",\"sha256\":" + JsonString(r.imageSha256) +
                ",\"bytes\":" + std::to_string(r.imageBytes) + "}";
    if (r.haveTransfer)
        json += ",\"transfer\":" + TransferJson(r.transfer);
    if (!r.eraseChoice.empty()) {
        json += ",\"erase\":{\"choice\":" + JsonString(r.eraseChoice);
        if (r.eraseChoice == "image") {
            json += ",\"segments\":[";
            for (size_t i = 0; i < r.erasedSegments.size(); ++i)
                json += (i == 0 ? "" : ",") + JsonString(r.erasedSegments[i]);
            json += std::string("],\"erase_checked\":") + (r.eraseChecked ? "true" : "false");
        }
        json += "}";
    }
    if (!r.infoState.empty()) {
        json += ",\"info_memory\":{\"state\":" + JsonString(r.infoState);
        if (!r.infoCopy.empty())
            json += ",\"copy\":" + JsonString(r.infoCopy);
        if (!r.infoRestoreCommand.empty())
            json += ",\"restore_command\":" + JsonString(r.infoRestoreCommand);
        json += "}";
    }
    if (r.haveStart)
        json += ",\"started\":{\"address\":" + JsonString(Hex4(r.startAddress)) +
                ",\"from\":" + JsonString(r.startOrigin) + "}";
    if (r.logAsked) {
        json += ",\"log\":{\"path\":" + JsonString(r.logPath) + ",\"written\":" + (r.logWritten ? "true" : "false");
        if (!r.logError.empty())
            json += ",\"error\":" + JsonString(r.logError);
        json += "}";
    }
    json += ",\"seconds\":" + std::string(seconds);
    return json + "}";
}

}  // namespace vantor::cli
