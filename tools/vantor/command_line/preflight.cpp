#include "command_line/preflight.h"

#include <algorithm>
#include <cstdio>

#include "command_line/argument_values.h"
#include "image_check/display_text.h"
#include "image_check/part_fit.h"
#include "images/image_input.h"
#include "images/packet_map.h"
#include "production_record/production_log.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace imagecheck = vantor::imagecheck;

namespace {

// The information memory of every F1xx, F2xx and F4xx part.
constexpr uint32_t InfoMemoryFirst = 0x1000;
constexpr uint32_t InfoMemoryEnd = 0x1100;
// Information segment A of the 5xx/6xx flash parts (SLAU208, "Flash Memory Segmentation").
constexpr uint32_t InfoAFirst = 0x1980;
constexpr uint32_t InfoAEnd = 0x1A00;

// What can fail without touching a board is settled here, before any port is opened: the
// password, the image and the patch file. A refused file is reported like a failed board.
class Preparer {
public:
    Preparer(EarlyEnd& end, bool allowTruncated, std::optional<uint32_t> base, uint32_t addressLimit)
        : end_(end), allowTruncated_(allowTruncated), base_(base), addressLimit_(addressLimit)
    {
    }

    // Reads and checks an image file; on failure reports it (exit 7; a format that the command
    // line must name, exit 2) and returns nothing.
    std::unique_ptr<LoadedImage> Image(const std::string& path, std::optional<imagecheck::ImageFormat> format)
    {
        std::string error;
        bool formatUntold = false;
        auto image = LoadImage(path, {format, base_, allowTruncated_, addressLimit_}, error, formatUntold);
        if (image == nullptr) {
            exitCode_ = formatUntold ? end_.Usage(error) : end_.RefusedFile(path, error);
            return nullptr;
        }
        for (const auto& warning : image->warnings)
            std::fprintf(stderr, "vantor: warning: %s\n", warning.c_str());
        return image;
    }

    std::optional<Password> GivenPassword(const PasswordOptions& options, const std::string& format)
    {
        if (!options.hex.empty() && !options.file.empty()) {
            exitCode_ = end_.Usage("give either --password or --password-file, not both");
            return std::nullopt;
        }
        if (!options.hex.empty()) {
            const auto bytes = ParsePassword(options.hex);
            if (!bytes)
                exitCode_ = end_.Usage("--password needs exactly 32 bytes in hexadecimal");
            return bytes;
        }
        if (options.file.empty())
            return std::nullopt;
        std::optional<imagecheck::ImageFormat> chosen;
        if (const std::string refusal = ChooseImageFormat(format, base_, options.file, chosen); !refusal.empty()) {
            exitCode_ = end_.Usage(refusal);
            return std::nullopt;
        }
        const auto image = Image(options.file, chosen);
        if (image == nullptr)
            return std::nullopt;
        return image->memory.VectorPassword();
    }

    // The library reads the patch file itself once the port is open; a bad one is refused first.
    // Returns where the patch lies in RAM.
    std::vector<MemoryImage::Run> CheckPatch(const std::string& path)
    {
        const auto patch = Image(path, imagecheck::ImageFormat::TiTxt);
        return patch == nullptr ? std::vector<MemoryImage::Run>{} : patch->memory.Runs();
    }

    // Bytes a board does not keep after power-off are not programmed: the run would report done
    // for what is gone at its end.
    void KeptByTheBoard(const LoadedImage& image)
    {
        const std::string refusal = imagecheck::NotKeptRefusal(image.memory);
        if (refusal.empty())
            return;
        const bool mixed = !imagecheck::FlashRunsOf(image.memory).empty();
        const std::string hint = imagecheck::VolatileBytesOf(image.memory).ram.empty() ? ""
                                 : mixed ? "; program the flash part alone, and load the RAM part with `vantor run`"
                                         : "; use `vantor run` to load and start a RAM program";
        exitCode_ = end_.RefusedFile(image.path, "image file " + DisplayName(image.path) + ": " + refusal + hint);
    }

    // A program for RAM, and the address it starts at.
    std::optional<imagecheck::StartChoice> RamProgram(const LoadedImage& image, std::optional<uint32_t> given)
    {
        const std::string name = "image file " + DisplayName(image.path) + ": ";
        if (const std::string refusal = imagecheck::RamProgramRefusal(image.memory); !refusal.empty()) {
            const bool flash = !imagecheck::FlashRunsOf(image.memory).empty();
            exitCode_ =
                end_.RefusedFile(image.path, name + refusal + (flash ? "; use `vantor program` for flash" : ""));
            return std::nullopt;
        }
        imagecheck::StartChoice start = imagecheck::ChooseRamStart(image.memory, image.startAddress, given, "--start");
        if (start.error.empty())
            return start;
        // A start address of the user's own is a usage error; one the file gives, a fault of the file.
        exitCode_ = given ? end_.Usage(name + start.error) : end_.RefusedFile(image.path, name + start.error);
        return std::nullopt;
    }

    // --erase main keeps the information memory as it is: bytes of the image there would be
    // written over what it holds, and found wrong only after the main memory was erased.
    void LeftByTheMainErase(const LoadedImage& image)
    {
        std::vector<MemoryImage::Run> info;
        for (const MemoryImage::Run& run : image.memory.Runs()) {
            const uint32_t first = std::max(run.address, InfoMemoryFirst);
            const uint32_t end = std::min(run.address + run.length, InfoMemoryEnd);
            if (first < end)
                info.push_back({first, end - first});
        }
        if (!info.empty())
            exitCode_ = end_.Usage("image file " + DisplayName(image.path) + ": --erase main keeps the information " +
                                   "memory, and the image has bytes there, at " + imagecheck::RangeList(info) +
                                   ": use --erase image (its segments) or --erase mass");
    }

    // Information segment A of the 5xx/6xx flash parts (1980-19FF, calibration data), which their
    // loader keeps locked (SLAU319 3.5.2.7): written only where --unlock-info-a asks for it.
    void KeepsInfoA(const LoadedImage& image, const RunOptions& run, bool unlockInfoA)
    {
        if (run.family != VantorLoaderFamilyFlash5xx || unlockInfoA)
            return;
        std::vector<MemoryImage::Run> infoA;
        for (const MemoryImage::Run& r : image.memory.Runs()) {
            const uint32_t first = std::max(r.address, InfoAFirst);
            const uint64_t last = std::min<uint64_t>(uint64_t{r.address} + r.length, InfoAEnd);
            if (first < last)
                infoA.push_back({first, static_cast<uint32_t>(last - first)});
        }
        if (!infoA.empty())
            exitCode_ = end_.RefusedFile(image.path, "image file " + DisplayName(image.path) + ": bytes at " +
                                                         imagecheck::RangeList(infoA) +
                                                         " lie in information segment A (1980-19FF, calibration "
                                                         "data), which the 5xx/6xx loader keeps locked: add "
                                                         "--unlock-info-a to write it");
    }
    // A file the read would create: refused now rather than after the whole read.
    void Output(const std::string& path)
    {
        if (const std::string error = CheckOutputFile(path); !error.empty())
            exitCode_ = end_.RefusedFile(path, "image file " + DisplayName(path) + ": " + error);
    }

    // An image for another part fails only once the board is erased, at the first address the
    // part lacks: the part named is held against the image now.
    void FitsTheNamedPart(const LoadedImage& image, const RunOptions& run, imagecheck::PartUse use, bool unlockInfoA)
    {
        if (run.packetPart != nullptr) {
            const std::string refusal = PacketMapRefusal(image.memory, *run.packetPart, unlockInfoA, use);
            if (!refusal.empty())
                exitCode_ = end_.RefusedFile(image.path, "image file " + DisplayName(image.path) + ": " + refusal +
                                                             " (" + run.partSetting + ")");
            return;
        }
        if (run.part == nullptr)
            return;
        const std::string refusal = imagecheck::PartRefusal(image.memory, *run.part, run.part->name, use);
        if (!refusal.empty())
            exitCode_ = end_.RefusedFile(image.path, "image file " + DisplayName(image.path) + ": " + refusal + " (" +
                                                         run.partSetting + ")");
    }

    int ExitCode() const { return exitCode_; }

private:
    EarlyEnd& end_;
    bool allowTruncated_;
    std::optional<uint32_t> base_;
    uint32_t addressLimit_;
    int exitCode_ = ExitSuccess;
};

std::optional<int> CheckWiring(const Command& command, const Arguments& arguments, EarlyEnd& end)
{
    const bool identifiesLoader = command.Needs(LoaderIdentify) && arguments.run.family != VantorLoaderFamilyRom;
    if (arguments.run.wiring.Direct() && command.Needs(AdapterOnly) && !identifiesLoader)
        return end.Usage(arguments.command +
                         " needs the bootloader adapter; direct wiring has none (no identification, supply switch "
                         "or target signal)");
    if (arguments.ports.size() > 1 && !command.Needs(SeveralBoards))
        return end.Usage("several ports are for program and verify only");
    return std::nullopt;
}

std::optional<int> CheckBytes(const Arguments& arguments, EarlyEnd& end, Prepared& prepared)
{
    const uint32_t address = arguments.address;
    std::string all;
    for (const auto& text : arguments.byteTexts)
        all += text + " ";
    const auto parsed = ParseHexBytes(all);
    if (!parsed || parsed->empty() || parsed->size() % 2 != 0 || parsed->size() > 250)
        return end.Usage("write-bytes needs an even number of bytes in hexadecimal, at most 250");
    if (address % 2 != 0)
        return end.Usage("write-bytes needs an even address: the bootloader writes whole words");
    const uint32_t limit = arguments.run.family != VantorLoaderFamilyRom ? PacketLoaderAddressEnd : 0x10000;
    if (address + parsed->size() > limit)
        return end.Usage("write-bytes: the bytes run past " + imagecheck::Hex4(limit - 1));
    prepared.bytes = *parsed;
    return std::nullopt;
}

// A read stays within 0000-FFFF, or with --high-memory within HighMemoryEnd; sums are 64-bit so that
// a range cannot wrap past 2^32 to look small.
std::optional<int> CheckRange(const Arguments& arguments, EarlyEnd& end)
{
    const uint64_t rangeEnd = uint64_t{arguments.address} + arguments.size;
    if (arguments.run.family != VantorLoaderFamilyRom) {
        if (rangeEnd > PacketLoaderAddressEnd)
            return end.Usage("the range runs past " + imagecheck::Hex4(PacketLoaderAddressEnd - 1) +
                             ", the 5xx/6xx and FRxx loaders' 24-bit address space");
        return std::nullopt;
    }
    if (arguments.highMemory) {
        if (rangeEnd > HighMemoryEnd)
            return end.Usage("the range runs past " + imagecheck::Hex4(HighMemoryEnd - 1));
        return std::nullopt;
    }
    if (arguments.address > 0xFFFF)
        return end.Usage("expected a hexadecimal address from 0 to FFFF, got " + imagecheck::Hex4(arguments.address) +
                         " (--high-memory reaches up to " + imagecheck::Hex4(HighMemoryEnd - 1) + ")");
    if (arguments.size > 0x10000)
        return end.Usage("expected a byte count up to 65536, got " + std::to_string(arguments.size));
    if (rangeEnd > 0x10000)
        return end.Usage("the range runs past FFFF");
    return std::nullopt;
}

// program's erase choices and the options that make sense with each. --erase image and main erase
// only once the loader is unlocked, so they need the password the part holds now: by default
// 32 x FF would be sent, which is wrong on a programmed part, refused there, and on the 2.x loaders
// answered by erasing all of the flash (SLAU319 2.4.4.3), the information memory included: the
// opposite of what was asked. The user gives it, or says the part is blank.
std::optional<int> CheckEraseChoice(const Arguments& arguments, EarlyEnd& end)
{
    const std::string& erase = arguments.erase;
    const bool passwordGiven = !arguments.password.hex.empty() || !arguments.password.file.empty();
    // The packet loaders' parts are erased the way their family does it, which keeps information
    // segment A (and on most of them all of the information memory): the ROM loader's lesser
    // erases and the copy of --keep-info are not theirs.
    const int32_t family = arguments.run.family;
    if (family == VantorLoaderFamilyFlash5xx || family == VantorLoaderFamilyFram) {
        if (arguments.keepInfo || erase != "mass" || arguments.blank)
            return end.Usage(std::string(arguments.keepInfo ? "--keep-info"
                                         : arguments.blank  ? "--blank"
                                                            : "--erase " + erase) +
                             " is for the ROM loader parts; on the 5xx/6xx and FRxx loaders program erases the "
                             "part's program the way its family does it, information segment A kept");
        return std::nullopt;
    }
    if (erase == "mass") {
        if (arguments.blank)
            return end.Usage("--blank is for --erase image or main, which erase once the loader is unlocked: a mass "
                             "erase needs no password");
        return std::nullopt;
    }
    if (arguments.keepInfo)
        return end.Usage(erase == "main" ? std::string("--erase main keeps the information memory by itself: leave out "
                                                       "--keep-info")
                                         : std::string("--erase image erases only the segments the image writes, so "
                                                       "the information memory stays unless the image writes into "
                                                       "it: leave out --keep-info"));
    if (arguments.blank && passwordGiven)
        return end.Usage("--blank says the part's password is 32 x FF: give --blank or the password, not both");
    if (!arguments.blank && !passwordGiven)
        return end.Usage("--erase " + erase +
                         " erases once the loader is unlocked with the password the part holds now: give --password, "
                         "or --password-file with the image the part holds, or --blank for a part whose vectors are "
                         "erased. A wrong password is refused, and on F2xx and some F4xx parts (loaders 2.x) it "
                         "erases all of the flash");
    return std::nullopt;
}

// Standard input can be read once, and by one process.
std::optional<int> CheckStandardInput(const Command& command, const Arguments& arguments, EarlyEnd& end)
{
    const std::string& image = arguments.image.path;
    const std::string& password = arguments.password.file;
    if (password == "-" && image == "-" && command.Needs(ReadsImage))
        return end.Usage("--password-file - and the image - both want standard input, which can be read only once: "
                         "give one of them as a file");
#ifdef _WIN32
    // Each board's process runs this program again and reads its files itself; standard input
    // has been read by then.
    if (arguments.ports.size() > 1 && (image == "-" || password == "-"))
        return end.Usage("standard input can feed one board only: with several ports, give the image and the "
                         "password as files");
#endif
    return std::nullopt;
}

// A part named on the command line is for the commands that hold an image against the board;
// one from the environment or the config file stays unused by the others.
std::optional<int> CheckPartUse(const Command& command, const Arguments& arguments, EarlyEnd& end)
{
    if (arguments.partText && !arguments.partText->empty() && !command.Needs(ReadsImage))
        return end.Usage("--part is for the commands that write or compare an image (program, write, run, verify), "
                         "not " +
                         arguments.command);
    return std::nullopt;
}

// The files are read and checked in the order their refusals are told; the first refusal ends it.
void ReadEachFile(const Command& command, const Arguments& arguments, Preparer& prepare, Prepared& prepared)
{
    const auto going = [&] { return prepare.ExitCode() == ExitSuccess; };
    if (!arguments.run.patch.empty())
        prepared.patchRuns = prepare.CheckPatch(arguments.run.patch);
    if (going())
        prepared.givenPassword = prepare.GivenPassword(arguments.password, arguments.format);
    if (going() && command.Needs(ReadsImage))
        prepared.image = prepare.Image(arguments.image.path, arguments.image.format);
    const LoadedImage* image = prepared.image.get();
    // write too: its session ends with the supply off, and no later session can count on finding
    // RAM bytes (through the adapter it starts with a power cycle; with direct wiring the entry
    // resets the target into a loader that keeps its stack in RAM), so "Image written" would
    // describe what the board no longer holds. run loads and starts them in one session.
    if (image != nullptr && command.Needs(KeptImage))
        prepare.KeptByTheBoard(*image);
    if (image != nullptr && going())
        prepare.FitsTheNamedPart(*image, arguments.run, ImageUse(command), arguments.unlockInfoA);
    if (image != nullptr && ImageUse(command) == imagecheck::PartUse::Write && going())
        prepare.KeepsInfoA(*image, arguments.run, arguments.unlockInfoA);
    if (image != nullptr && arguments.erase == "main" && going())
        prepare.LeftByTheMainErase(*image);
    if (image != nullptr && command.Needs(RamProgram) && going())
        prepared.ramStart =
            prepare.RamProgram(*image, arguments.startGiven ? std::optional(arguments.startAddress) : std::nullopt);
    if (going() && command.Needs(CreatesFile))
        prepare.Output(arguments.image.path);
}

}  // namespace

std::optional<int> CheckArguments(const Command& command, Arguments& arguments, EarlyEnd& end, Prepared& prepared)
{
    if (const auto ended = CheckWiring(command, arguments, end))
        return ended;
    if (const auto ended = CheckPartUse(command, arguments, end))
        return ended;
    ImageArguments& image = arguments.image;
    if (!image.path.empty() && command.Needs(CreatesFile)) {
        image.fileType = ChooseFileType(arguments.format, image.path);
        if (image.fileType == 0)
            return end.Usage("cannot tell the format of " + image.path +
                             ": vantor writes TI-TXT or Intel HEX: use --format txt or --format hex");
    } else if (!image.path.empty()) {
        if (const std::string refusal = ChooseImageFormat(arguments.format, arguments.base, image.path, image.format);
            !refusal.empty())
            return end.Usage(refusal);
    }
    if (arguments.run.family == VantorLoaderFamilyRom && arguments.address > 0xFFFF && !command.Needs(AddressRange))
        return end.Usage("expected a hexadecimal address from 0 to FFFF, got " + imagecheck::Hex4(arguments.address));
    // The same rule as the board's unlock, told before the port where the family is fixed.
    const int32_t family = arguments.run.family;
    const bool passwordGiven = !arguments.password.hex.empty() || !arguments.password.file.empty();
    if (command.Needs(Unlocks) && !passwordGiven &&
        (family == VantorLoaderFamilyFlash5xx || family == VantorLoaderFamilyFram))
        return end.Usage("the " + std::string(family == VantorLoaderFamilyFram ? "FRxx" : "5xx/6xx") +
                         " bootstrap loader erases the part's program on a wrong password: give the password the part "
                         "holds (--password, or --password-file with the image it holds; 32 x FF written out for a "
                         "blank part)");
    if (command.Needs(RamProgram) && arguments.run.family != VantorLoaderFamilyRom)
        return end.Usage("run knows the RAM of the ROM loader parts only (0200 up); on the 5xx/6xx and FRxx parts, "
                         "write the program and start it with load-pc");
    if (command.Needs(HexBytes))
        if (const auto ended = CheckBytes(arguments, end, prepared))
            return ended;
    if (command.Needs(AddressRange))
        if (const auto ended = CheckRange(arguments, end))
            return ended;
    if (const auto ended = CheckEraseChoice(arguments, end))
        return ended;
    return CheckStandardInput(command, arguments, end);
}

std::optional<int> ReadFiles(const Command& command, const Arguments& arguments, EarlyEnd& end, Prepared& prepared)
{
    const RunOptions& run = arguments.run;
    // The log first, so that a refused file below is recorded in it.
    if (!run.logFile.empty()) {
        if (const LogProblem problem = CheckProductionLog(run.logFile, run.logWait))
            return end.LogProblem(problem);
        end.LogChecked();
    }
    // Bytes above FFFF only where asked for: no part's loader is known to reach them before the
    // board has been unlocked, and most reach 0000-FFFF alone.
    // The 5xx/6xx and FRxx loaders take 24-bit addresses (SLAU319 3.5, SLAU550 4.4); the part's
    // map, where --part names it, and the loader's reach after the unlock say how far it goes.
    const uint32_t limit = run.family != VantorLoaderFamilyRom ? PacketLoaderAddressEnd
                           : arguments.highMemory              ? HighMemoryEnd
                                                               : imagecheck::RomLoaderAddressLimit;
    Preparer prepare(end, arguments.allowTruncated, arguments.base, limit);
    ReadEachFile(command, arguments, prepare, prepared);
    if (prepare.ExitCode() != ExitSuccess)
        return prepare.ExitCode();
    prepared.unlock = prepared.givenPassword.value_or(ErasedPassword());
    prepared.verification = arguments.noVerify                   ? Verification::None
                            : arguments.verifyMode == "readback" ? Verification::Readback
                                                                 : Verification::Auto;
    return std::nullopt;
}

}  // namespace vantor::cli
