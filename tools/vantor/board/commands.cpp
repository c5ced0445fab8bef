#include "board/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "board/image_transfer.h"
#include "board/info_copy.h"
#include "board/part_fit.h"
#include "command_line/family_choice.h"
#include "image_check/memory_areas.h"
#include "output/hex_text.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"
#include "production_record/image_digest.h"
#include "system/interrupts.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace {

using imagecheck::PartUse;

constexpr uint32_t InfoMemoryStart = 0x1000;
constexpr uint32_t InfoMemorySize = 0x100;
// The smallest information segment: 64 bytes on the 2xx parts (segments D, C, B, A), which the
// 128 bytes of a 1xx part's two segments are whole multiples of.
constexpr uint32_t InfoBlock = 64;

void NoteImage(Board& board, const LoadedImage& image)
{
    BoardReport& report = board.Report();
    report.image = image.path;
    report.imageSha256 = image.sha256;
    report.imageBytes = image.memory.ByteCount();
}

// Bytes above FFFF come only with --high-memory, before anything can tell whether the board's
// loader reaches them; the unlock has told it now. Refused before the first write: a loader without
// the reach would put each such byte 64 KB (or a multiple) lower. erased: the job's mass erase
// has already run, and the refusal says so.
bool WithinReach(Board& board, const LoadedImage& image, bool erased = false)
{
    uint32_t reach = 0;
    if (GetLoaderReach_VANTOR(&reach) == 0)
        reach = 0x10000;
    for (const MemoryImage::Run& run : image.memory.Runs()) {
        if (uint64_t{run.address} + run.length <= reach)
            continue;
        const BoardReport& report = board.Report();
        const uint32_t first = std::max(run.address, reach);
        return board.Refuse(
            ExitBadImage,
            "image file " + DisplayName(image.path) + ": data at " + Hex4(first) + " lies above " + Hex4(reach - 1) +
                ", beyond the reach of bootloader " + std::to_string(report.bootloaderMajor) + "." +
                Hex2(static_cast<uint32_t>(report.bootloaderMinor)) + " on the " + report.processor +
                (erased ? "; the mass erase before this check has left the board erased" : "; nothing was written"));
    }
    return true;
}

bool OpenIntoBootloader(Board& board, const Password* password)
{
    if (!board.Open() || !board.Identify() || !board.StartBootloader())
        return false;
    return password == nullptr || board.Unlock(*password);
}

// Information segment A of the 5xx/6xx flash parts (1980-19FF) holds calibration data, and their
// loader keeps it locked until its unlock/lock info command (SLAU319 3.5.2.7, 3.7.1).
constexpr uint32_t InfoAFirst = 0x1980;
// One past the highest flash of any ROM loader part (the F261x, FG461x and F47xx end at 1FFFF).
constexpr uint32_t RomLoaderReachEnd = 0x20000;
constexpr uint32_t InfoAEnd = 0x1A00;

std::vector<MemoryImage::Run> InfoABytes(const MemoryImage& image)
{
    std::vector<MemoryImage::Run> within;
    for (const MemoryImage::Run& run : image.Runs()) {
        const uint32_t first = std::max(run.address, InfoAFirst);
        const uint64_t end = std::min<uint64_t>(uint64_t{run.address} + run.length, InfoAEnd);
        if (first < end)
            within.push_back({first, static_cast<uint32_t>(end - first)});
    }
    return within;
}

// Known once the loader has started (the family told or found): an image with bytes in a locked
// segment A is refused before any password or erase, unless --unlock-info-a asks for it; the
// ROM loader parts' images are held to the ROM loader's reach.
bool FitsTheFamily(Board& board, const LoadedImage& image)
{
    const RunOptions& options = board.Options();
    const std::string name = DisplayName(image.path);
    if (!board.PacketLoader()) {
        if (options.family == VantorLoaderFamilyRom)
            return true;
        for (const MemoryImage::Run& run : image.memory.Runs())
            if (uint64_t{run.address} + run.length > RomLoaderReachEnd)
                return board.Refuse(ExitBadImage, "image file " + name + ": data at " +
                                                      Hex4(std::max(run.address, RomLoaderReachEnd)) + " lies above " +
                                                      Hex4(RomLoaderReachEnd - 1) +
                                                      ", beyond every ROM bootstrap loader, and the board has one; "
                                                      "nothing was erased or written");
        return true;
    }
    int32_t family = 0;
    GetFoundLoaderFamily_VANTOR(&family);
    const std::vector<MemoryImage::Run> infoA = InfoABytes(image.memory);
    if (family != VantorLoaderFamilyFlash5xx || infoA.empty() || options.unlockInfoA)
        return true;
    return board.Refuse(ExitBadImage, "image file " + name + ": bytes at " + imagecheck::RangeList(infoA) +
                                          " lie in information segment A (1980-19FF, calibration data), which the "
                                          "5xx/6xx loader keeps locked: add --unlock-info-a to write it; nothing was "
                                          "erased or written");
}

// With --unlock-info-a on a part that locks segment A: the loader's unlock, and where the image
// writes into the segment after an erase that kept it, the segment's own erase (flash bits only
// clear).
bool OpenInfoA(Board& board, const MemoryImage& image, bool eraseIt)
{
    if (!board.Options().unlockInfoA || (board.LoaderAbilities() & VantorLoaderInfoLock) == 0)
        return true;
    if (!board.Check(SetInfoALocked_VANTOR(0), Step::Write, "unlock information segment A"))
        return false;
    board.Window().Line("Information segment A (1980-19FF) unlocked (--unlock-info-a)");
    if (!eraseIt || InfoABytes(image).empty())
        return true;
    return board.Check(SectorErase_VANTOR(InfoAFirst), Step::Erase, "erase information segment A");
}

// program's lesser erases and --keep-info are the ROM loader parts' (their information memory is
// erased with the rest); found on a packet loader they end the job before anything is erased.
bool RomLoaderChoice(Board& board, const char* choice)
{
    if (!board.PacketLoader())
        return true;
    return board.Refuse(ExitUsage, std::string("program ") + choice +
                                       " is for the ROM loader parts; on the 5xx/6xx and FRxx loaders program erases "
                                       "the part's program the way its family does it; nothing was erased or "
                                       "written");
}

// The end of the production sequence: through the adapter the board is switched off; direct
// wiring has no supply switch, so the target is reset into the program it now holds.
bool LeaveProgrammed(Board& board)
{
    if (board.Options().wiring.Direct()) {
        return board.Check(ResetTarget_VANTOR(), Step::Adapter, "reset");
    }
    return board.Check(PowerOff_VANTOR(), Step::Adapter, "power off");
}

void PrintHexDump(std::FILE* out, uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t offset = 0; offset < bytes.size(); offset += 16) {
        std::fprintf(out, "%04lX:", static_cast<unsigned long>(address + offset));
        std::string ascii;
        for (size_t i = offset; i < offset + 16; ++i) {
            if (i < bytes.size()) {
                std::fprintf(out, " %02X", bytes[i]);
                ascii += std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.';
            } else {
                std::fprintf(out, "   ");
            }
        }
        std::fprintf(out, "  %s\n", ascii.c_str());
    }
    FlushOutput(out);
}

}  // namespace

int RunIdentify(const RunOptions& options)
{
    Board board(options, "identify");
    if (board.Open() && board.Identify()) {
        const BoardReport& r = board.Report();
        char line[80];
        std::snprintf(line, sizeof line, "Adapter version %u.%u, serial number %u", r.adapterVersion >> 8,
                      r.adapterVersion & 0xFFu, r.adapterSerial);
        board.Result(line);
    }
    return board.Finish();
}

int RunIdentifyLoader(const RunOptions& options, const Password& password)
{
    // Without a password nothing but the loader's answer to the harmless probe can be told: the
    // probe runs whichever family was chosen, so that what is reported was heard.
    RunOptions probing = options;
    if (!options.passwordGiven)
        probing.family = VantorLoaderFamilyAutomatic;
    Board board(probing, "identify");
    if (!board.Open() || !board.StartBootloader())
        return board.Finish();
    if (options.passwordGiven) {
        board.Unlock(password, true);
        return board.Finish();
    }
    std::string text = "Found the " + board.Report().family + " bootstrap loader";
    if (options.family != VantorLoaderFamilyAutomatic && board.Report().family != FamilyName(options.family))
        text += ", not the " + FamilyName(options.family) + " one --family chose";
    board.Result(text + "; its version and the part are read after the password (--password, --password-file), which a "
                        "wrong guess may answer with an erase");
    return board.Finish();
}

int RunPower(const RunOptions& options, bool on)
{
    Board board(options, on ? "power on" : "power off");
    if (board.Open() &&
        board.Check(on ? PowerOn_VANTOR() : PowerOff_VANTOR(), Step::Adapter, on ? "power on" : "power off") && on)
        board.KeepTargetPowered();
    return board.Finish();
}

int RunStartBootloader(const RunOptions& options, bool powerCycle)
{
    Board board(options, "start-bootloader");
    if (board.Open())
        board.StartBootloader(powerCycle);
    return board.Finish();
}

int RunReset(const RunOptions& options)
{
    Board board(options, "reset");
    if (board.Open() && board.Check(ResetTarget_VANTOR(), Step::Adapter, "reset"))
        board.KeepTargetPowered();
    return board.Finish();
}

int RunSignal(const RunOptions& options)
{
    Board board(options, "signal");
    int32_t signal = 0;
    if (board.Open() && board.Check(PollTargetSignal_VANTOR(&signal), Step::Signal, "poll target signal")) {
        board.Report().signal = signal;
        board.Result("Target signal " + std::to_string(signal));
    }
    return board.Finish();
}

int RunMassErase(const RunOptions& options)
{
    Board board(options, "mass-erase");
    if (OpenIntoBootloader(board, nullptr)) {
        if (board.PacketLoader()) {
            if (board.EraseAndUnlock())
                board.Result("Part erased the way its family does it (" + board.WhatTheEraseKept() +
                             "), loader unlocked");
        } else {
            board.MassErase(Board::EraseCheck::Confirmed);
        }
    }
    return board.Finish();
}

int RunSegmentErase(const RunOptions& options, const Password& password, uint32_t address)
{
    Board board(options, "erase-segment");
    MemoryImage segment;
    segment.Set(address, 0xFF, 1);
    if (OpenIntoBootloader(board, &password) && OpenInfoA(board, segment, false))
        board.Check(SectorErase_VANTOR(address), Step::Erase, "segment erase");
    return board.Finish();
}

int RunInfo(const RunOptions& options, const Password& password)
{
    Board board(options, "info");
    if (board.Open() && board.Identify() && board.StartBootloader())
        board.Unlock(password, true);
    return board.Finish();
}

int RunReadMemory(const RunOptions& options, const Password& password, uint32_t address, uint32_t size)
{
    Board board(options, "read-memory");
    std::vector<uint8_t> bytes;
    if (OpenIntoBootloader(board, &password) && ReadMemory(board, address, size, bytes)) {
        BoardReport& report = board.Report();
        report.haveRead = true;
        report.readAddress = address;
        report.readSize = size;
        report.readBytes = bytes;
        board.Window().FinishLine();
        if (!options.json)
            PrintHexDump(stdout, address, bytes);
    }
    return board.Finish();
}

int RunWriteBytes(const RunOptions& options, const Password& password, uint32_t address,
                  const std::vector<uint8_t>& bytes)
{
    Board board(options, "write-bytes");
    MemoryImage written;
    for (uint32_t i = 0; i < bytes.size(); ++i)
        written.Set(address + i, bytes[i], 1);
    if (OpenIntoBootloader(board, &password) && OpenInfoA(board, written, false))
        board.Check(TxData_VANTOR(address, bytes.data(), static_cast<uint32_t>(bytes.size()), 1), Step::Write,
                    "write bytes");
    return board.Finish();
}

int RunLoadPC(const RunOptions& options, const Password& password, uint32_t address)
{
    Board board(options, "load-pc");
    if (OpenIntoBootloader(board, &password) && board.Check(LoadPC_VANTOR(address), Step::Run, "load PC"))
        board.KeepTargetPowered();  // the target now runs from there
    return board.Finish();
}

int RunWriteFile(const RunOptions& options, const Password& password, const LoadedImage& image, Verification verify,
                 uint32_t frameSize)
{
    Board board(options, "write");
    NoteImage(board, image);
    // Without an erase nothing is known of the memory under a frame of 0xFF (RAM, for one, takes
    // what is written), so every frame is sent.
    const TransferOptions transfer{frameSize, verify, false};
    const bool verified = verify != Verification::None;
    const std::string name = DisplayName(image.path);
    if (board.Open() && board.Identify() && board.StartBootloader() && FitsTheFamily(board, image) &&
        board.Unlock(password) && WithinReach(board, image) &&
        FitsTheBoardsPart(board, image.memory, name, PartUse::Write) && OpenInfoA(board, image.memory, false) &&
        WriteImage(board, image.memory, name, transfer))
        board.Result(verified ? "Image written and verified" : "Image written");
    return board.Finish();
}

int RunReadFile(const RunOptions& options, const Password& password, const ImageArguments& image, uint32_t address,
                uint32_t size)
{
    Board board(options, "read");
    BoardReport& report = board.Report();
    report.image = image.path;
    report.imageBytes = size;
    report.haveRead = true;
    report.readAddress = address;
    report.readSize = size;
    if (OpenIntoBootloader(board, &password) &&
        board.Check(ReadFile_VANTOR(image.path.c_str(), image.fileType, address, size), Step::Read, "read")) {
        report.imageSha256 = FileSha256(image.path);
        board.Result("Read " + std::to_string(size) + " bytes into " + image.path);
    }
    return board.Finish();
}

namespace {

std::string JoinedSegments(const std::vector<std::string>& segments)
{
    std::string list;
    for (const std::string& segment : segments)
        list += (list.empty() ? "" : ", ") + segment;
    return list;
}

bool IsErased(const uint8_t* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

// Writes back what the erase took from the information memory. A block that reads as the copy
// is left alone: segment A of a 2xx part is locked against the mass erase (SLAU144, "Flash
// Memory Controller", segment A and LOCKA) and keeps its calibration data, and a block an
// interrupted restore finished needs nothing either. A byte may still be erased, or already
// hold its old value; anything else cannot be written over without erasing it.
bool RestoreInfo(Board& board, const std::vector<uint8_t>& copy, uint32_t frameSize)
{
    std::vector<uint8_t> now;
    if (!ReadMemory(board, InfoMemoryStart, InfoMemorySize, now))
        return false;
    for (uint32_t block = 0; block < InfoMemorySize; block += InfoBlock) {
        if (std::equal(copy.begin() + block, copy.begin() + block + InfoBlock, now.begin() + block))
            continue;
        for (uint32_t i = block; i < block + InfoBlock; ++i)
            if (now[i] != copy[i] && now[i] != 0xFF)
                return board.Refuse(ExitVerifyMismatch, "restore information memory: " + Hex4(InfoMemoryStart + i) +
                                                            " holds " + Hex2(now[i]) + ", neither erased nor its old " +
                                                            Hex2(copy[i]));
        const std::vector<uint8_t> bytes(copy.begin() + block, copy.begin() + block + InfoBlock);
        // A blank block of the copy needs no write, only the check that it is erased.
        if (!WriteMemory(board, InfoMemoryStart + block, bytes, frameSize, IsErased(now.data() + block, InfoBlock)))
            return false;
    }
    return true;
}

// After a failure or a stop between the erase and the restore: the board is started again and,
// where it answers, the information memory written back. The job keeps its first failure as
// its outcome. Returns whether the information memory holds its old contents again; why tells
// what stopped the restore otherwise.
bool RecoverInfo(Board& board, const ProgramArguments& arguments, const std::vector<uint8_t>& copy, std::string& why)
{
    const Board::Setback setback = board.TakeSetback();
    if (setback.interrupted)
        ResumeAfterInterrupt();
    board.Window().Line("Restoring the information memory");
    // An erased board takes 32 x FF. A board the erase never reached still has its old password;
    // a 2.x loader answers the refused 32 x FF by erasing it all, and then takes 32 x FF.
    std::vector<Password> passwords{ErasedPassword()};
    if (arguments.currentPassword != ErasedPassword())
        passwords.insert(passwords.end(), {arguments.currentPassword, ErasedPassword()});
    bool restored = false;
    for (const Password& password : passwords) {
        restored = board.StartBootloader() && board.Unlock(password) && RestoreInfo(board, copy, arguments.frameSize);
        if (restored)
            break;
        const BoardReport& report = board.Report();
        why = report.error;
        if (report.exitCode != ExitRefused || report.error.rfind("unlock: ", 0) != 0)
            break;
        board.TakeSetback();
    }
    board.PutBack(setback);
    return restored;
}

// The mass erase, and the information memory written back after it (or after a setback, where
// the board still answers); the report tells what became of it and of its copy on the disk.
void EraseKeepingInfo(Board& board, const ProgramArguments& arguments, const std::vector<uint8_t>& info,
                      const std::string& copy)
{
    const RunOptions& options = board.Options();
    BoardReport& report = board.Report();
    const bool erased = board.MassErase();
    bool restored = erased && board.Unlock(ErasedPassword()) && RestoreInfo(board, info, arguments.frameSize);
    if (!restored) {
        std::string why;
        restored = RecoverInfo(board, arguments, info, why);
        if (restored) {
            report.error += "; the information memory was restored";
        } else {
            report.infoState = "erased";
            report.infoRestoreCommand = RestoreCommand(options, copy);
            report.error += std::string("; the information memory ") + (erased ? "was" : "may have been") +
                            " erased and not restored (" + why + "): its copy is " + copy +
                            "; restore it with: " + report.infoRestoreCommand;
        }
    }
    if (restored) {
        report.infoState = "restored";
        // The board holds it again, verified: what stays on the disk is only the copies of boards
        // that need them.
        if (std::string error; RemoveInfoCopy(copy, error)) {
            report.infoCopy.clear();
            board.Window().Line("Information memory restored; its copy was removed");
        } else {
            board.Window().Line("Information memory restored; its copy " + copy + " could not be removed: " + error);
        }
    }
}

int RunProgramKeepingInfo(Board& board, const ProgramArguments& arguments, const TransferOptions& transfer)
{
    const RunOptions& options = board.Options();
    BoardReport& report = board.Report();
    report.infoState = "untouched";
    std::vector<uint8_t> info;
    const LoadedImage& image = *arguments.image;
    const std::string name = DisplayName(image.path);
    // The unlock tells the part: an image it cannot hold is refused before anything is copied or erased.
    if (!board.Open() || !board.Identify() || !board.StartBootloader() || !RomLoaderChoice(board, "--keep-info") ||
        !board.Unlock(arguments.currentPassword) || !WithinReach(board, image) ||
        !FitsTheBoardsPart(board, image.memory, name, PartUse::Write) ||
        !ReadMemory(board, InfoMemoryStart, InfoMemorySize, info))
        return board.Finish();
    // On the disk before the erase frame leaves: should the board be lost after it, the copy is
    // all that is left of the calibration data.
    std::string copy;
    std::string error;
    if (!SaveInfoCopy(InfoCopyFolder(options.logFile), options.port, InfoMemoryStart, info, copy, error)) {
        board.Refuse(ExitFailed, "copy the information memory: " + error + "; nothing was erased");
        return board.Finish();
    }
    board.Window().Line("Information memory copied to " + copy);
    report.infoCopy = copy;
    if (!board.StillWanted("mass erase")) {
        RemoveInfoCopy(copy, error);
        report.infoCopy.clear();
        return board.Finish();
    }
    EraseKeepingInfo(board, arguments, info, copy);
    if (report.exitCode == ExitSuccess && WriteImage(board, image.memory, name, transfer) && LeaveProgrammed(board)) {
        board.KeepTargetPowered();  // already powered down (or running): nothing to do on closing
        board.Result("Board programmed, information memory kept");
    }
    return board.Finish();
}

// --erase image or main: the loader is unlocked with the password the part holds now, and stays
// unlocked through the erase. Every frame's segment has just been erased, so its blank frames need
// not be sent; they are checked as after a mass erase.
int RunProgramErasingLess(Board& board, const ProgramArguments& arguments, const TransferOptions& transfer)
{
    const LoadedImage& image = *arguments.image;
    // Unlocked with the current password, the part is known before anything is erased.
    const bool erased =
        board.Open() && board.Identify() && board.StartBootloader() &&
        RomLoaderChoice(board, arguments.erase == EraseChoice::Image ? "--erase image" : "--erase main") &&
        board.Unlock(arguments.currentPassword) && WithinReach(board, image) &&
        FitsTheBoardsPart(board, image.memory, DisplayName(image.path), PartUse::Write) &&
        (arguments.erase == EraseChoice::Image ? EraseImageSegments(board, image.memory, arguments.frameSize)
                                               : EraseMainMemory(board));
    if (erased && WriteImage(board, image.memory, DisplayName(image.path), transfer) && LeaveProgrammed(board)) {
        board.KeepTargetPowered();  // already powered down (or running): nothing to do on closing
        const BoardReport& report = board.Report();
        const size_t count = report.erasedSegments.size();
        board.Result(arguments.erase == EraseChoice::Main
                         ? std::string("Board programmed; erased the main memory, the information memory kept")
                         : "Board programmed; erased " + std::to_string(count) +
                               (count == 1 ? " segment" : " segments") +
                               (count == 0 ? std::string() : ": " + JoinedSegments(report.erasedSegments)));
    }
    return board.Finish();
}

}  // namespace

int RunProgram(const RunOptions& options, const ProgramArguments& arguments)
{
    Board board(options, "program");
    const LoadedImage& image = *arguments.image;
    NoteImage(board, image);
    // The image is written only once the erase has succeeded, so its blank frames need not be sent.
    const TransferOptions transfer{arguments.frameSize, arguments.verify, true};
    // Calibration data lives in the information memory, which the mass erase clears too.
    if (arguments.keepInfo)
        return RunProgramKeepingInfo(board, arguments, transfer);
    if (arguments.erase != EraseChoice::Mass)
        return RunProgramErasingLess(board, arguments, transfer);
    const std::string name = DisplayName(image.path);
    const auto fits = [&](bool erased) {
        return WithinReach(board, image, erased) && FitsTheBoardsPart(board, image.memory, name, PartUse::Write);
    };
    // The part and its loader are told by an unlock. With the current password that comes before
    // the erase, so that an image the part cannot hold leaves the board as it was; without it the
    // erase (which needs no password: a 2.x loader erases its flash on a wrong one) comes first, and
    // the image is held against the part before the first write.
    const bool identifiedFirst = arguments.passwordGiven;
    bool done = board.Open() && board.Identify() && board.StartBootloader() && FitsTheFamily(board, image);
    if (identifiedFirst)
        done = done && board.Unlock(arguments.currentPassword) && fits(false);
    // The packet loaders' erase sends the erased password itself, right after erasing, and only there.
    const auto eraseAndUnlock = [&] {
        return board.PacketLoader() ? board.EraseAndUnlock() : board.MassErase() && board.Unlock(ErasedPassword());
    };
    done = done && eraseAndUnlock() && (identifiedFirst || fits(true)) && OpenInfoA(board, image.memory, true) &&
           WriteImage(board, image.memory, name, transfer) && LeaveProgrammed(board);
    if (done) {
        board.KeepTargetPowered();  // already powered down (or running): nothing to do on closing
        board.Result("Board programmed");
    }
    return board.Finish();
}

namespace {

// Loaders up to 1.10 run the patch in RAM before every write and read of the session (the library
// starts it each time); a RAM program written over it would be started in its place half-written.
bool LeavesThePatchAlone(Board& board, const MemoryImage& image, const std::vector<MemoryImage::Run>& patch)
{
    const BoardReport& report = board.Report();
    const bool patchRuns = report.bootloaderMajor <= 1 && report.bootloaderMinor <= 0x10;
    if (!patchRuns || patch.empty())
        return true;
    std::vector<MemoryImage::Run> overlap;
    for (const MemoryImage::Run& run : patch) {
        // 64-bit, so that a run that ends at 2^32 does not end at 0.
        for (uint64_t at = run.address; at < uint64_t{run.address} + run.length; ++at) {
            const auto address = static_cast<uint32_t>(at);
            if (!image.Has(address))
                continue;
            if (!overlap.empty() && overlap.back().address + overlap.back().length == address)
                ++overlap.back().length;
            else
                overlap.push_back({address, 1});
        }
    }
    if (overlap.empty())
        return true;
    return board.Refuse(ExitBadImage, "the image's bytes at " + imagecheck::RangeList(overlap) +
                                          " would overwrite the patch at " + imagecheck::RangeList(patch) +
                                          ", which bootloader " + std::to_string(report.bootloaderMajor) + "." +
                                          Hex2(static_cast<uint32_t>(report.bootloaderMinor)) +
                                          " runs before every write and read: load the program elsewhere in RAM");
}

}  // namespace

int RunRamProgram(const RunOptions& options, const RamProgramArguments& arguments)
{
    Board board(options, "run");
    const LoadedImage& image = *arguments.image;
    NoteImage(board, image);
    // RAM holds whatever it held before: every frame is sent. Loaders from 1.40 check what they
    // write at 0200 to FFFF themselves, RAM included (SLAU319 section 2.4.4.2); older ones have
    // each frame read back.
    const TransferOptions transfer{arguments.frameSize, Verification::Auto, false};
    const std::string start = Hex4(arguments.start);
    const std::string name = DisplayName(image.path);
    if (OpenIntoBootloader(board, &arguments.password) &&
        FitsTheBoardsPart(board, image.memory, name, PartUse::Write) &&
        LeavesThePatchAlone(board, image.memory, arguments.patch) && WriteImage(board, image.memory, name, transfer)) {
        board.Window().Line("Starting the program at " + start + " (" + arguments.startOrigin + ")");
        if (board.Check(LoadPC_VANTOR(arguments.start), Step::Run, "load PC")) {
            // Closing the port would power the target down and take the program with it.
            board.KeepTargetPowered();
            BoardReport& report = board.Report();
            report.haveStart = true;
            report.startAddress = arguments.start;
            report.startOrigin = arguments.startOrigin;
            board.Result("Program loaded into RAM, verified and started at " + start + " (" + arguments.startOrigin +
                         "); it is lost at power-off");
        }
    }
    return board.Finish();
}

int RunVerify(const RunOptions& options, const LoadedImage& image, const Password& password, uint32_t frameSize)
{
    Board board(options, "verify");
    NoteImage(board, image);
    const std::string name = DisplayName(image.path);
    if (board.Open() && board.Identify() && board.StartBootloader() && FitsTheFamily(board, image) &&
        board.Unlock(password) && WithinReach(board, image) &&
        FitsTheBoardsPart(board, image.memory, name, PartUse::Compare) &&
        VerifyImage(board, image.memory, name, frameSize))
        board.Result("Target matches the image");
    return board.Finish();
}

}  // namespace vantor::cli
