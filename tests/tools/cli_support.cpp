#include "tools/cli_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vantor::test {

const char* const Firmware = "@1100\n31 40 00 0A B2 40 80 5A 20 01\n@FFFE\n00 11\nq\n";

namespace {
int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadPipe(FILE* pipe)
{
    std::string text;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    return text;
}
}  // namespace

namespace {
// Runs a shell command; its stdout and exit code.
ProgramRun Shell(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    run.output = ReadPipe(pipe);
    run.exitCode = ExitCodeOf(::pclose(pipe));
    return run;
}
}  // namespace

ProgramRun Vantor(const std::string& arguments)
{
    return Shell(std::string(VANTOR_PROGRAM) + " " + arguments + " 2>&1");
}

SplitRun VantorSplit(const std::string& arguments, const std::string& shellPrefix)
{
    const ScratchFolder scratch("vantor-stderr");
    const std::string errors = scratch / "stderr";
    const ProgramRun run = Shell(shellPrefix + std::string(VANTOR_PROGRAM) + " " + arguments + " 2>" + errors);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return {run.exitCode, run.output, text.str()};
}

ProgrammingCli::ProgrammingCli(const char* profile)
    : board({}, std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile(profile)))
{
}

std::string ProgrammingCli::File(const std::string& name, const std::string& text)
{
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::vector<uint8_t> ProgrammingCli::Dump(uint16_t address, size_t count)
{
    std::vector<uint8_t> bytes;
    OnTarget([&](sim::Msp430Target& t) { bytes = t.Dump(address, count); });
    return bytes;
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string TiTxt(const std::vector<ImageRun>& runs)
{
    std::string text;
    for (const auto& run : runs) {
        text += "@" + Hex(run.address, 4) + "\n";
        for (size_t i = 0; i < run.bytes.size(); ++i)
            text += Hex(run.bytes[i], 2) + ((i % 16 == 15 || i + 1 == run.bytes.size()) ? "\n" : " ");
    }
    return text + "q\n";
}

}  // namespace vantor::test
