#include "board/part_fit.h"

#include <optional>
#include <vector>

#include "board/image_transfer.h"
#include "bootload/part_memory.h"
#include "images/packet_map.h"
#include "output/hex_text.h"

namespace vantor::cli {

namespace {

// What the board holds now that the job stops: the refusal comes before any write, not always
// before the erase.
std::string Aftermath(const Board& board)
{
    return board.Erased() ? "; the board was erased, nothing was written" : "; nothing was erased or written";
}

// A 5xx/6xx or FRxx part is named by the device ID its descriptor holds, which the unlock read.
bool FitsThePacketPart(Board& board, const imagecheck::MemoryImage& image, const std::string& imageName,
                       imagecheck::PartUse use)
{
    const RunOptions& options = board.Options();
    const BoardReport& report = board.Report();
    const std::string after = use == imagecheck::PartUse::Write ? Aftermath(board) : std::string();
    const PacketPartMemory* found = report.haveDeviceId && report.deviceId <= 0xFFFF
                                        ? FindPacketPartByDeviceId(static_cast<uint16_t>(report.deviceId))
                                        : nullptr;
    const std::string id = report.haveDeviceId ? Hex4(report.deviceId) : std::string("unknown");
    if (options.packetPart != nullptr && found != options.packetPart)
        return board.Refuse(ExitBadImage, options.partSetting + ", but the board reports device ID " + id +
                                              (found != nullptr ? " (" + std::string(found->name) + ")" : "") + after);
    if (found == nullptr) {
        board.Window().Line("No memory map is known for device ID " + id +
                            ": the image is not checked against the part");
        return true;
    }
    const std::string refusal = PacketMapRefusal(image, *found, options.unlockInfoA, use);
    if (refusal.empty())
        return true;
    const std::string told = options.packetPart != nullptr ? options.partSetting : "the board reports device ID " + id;
    return board.Refuse(ExitBadImage, "image file " + imageName + ": " + refusal + " (" + told + ")" + after);
}

}  // namespace

bool FitsTheBoardsPart(Board& board, const imagecheck::MemoryImage& image, const std::string& imageName,
                       imagecheck::PartUse use)
{
    if (board.PacketLoader())
        return FitsThePacketPart(board, image, imageName, use);
    const RunOptions& options = board.Options();
    const std::string& reported = board.Report().processor;
    const std::optional<uint16_t> chipId = ChipIdOfProcessorType(reported);
    const std::string after = use == imagecheck::PartUse::Write ? Aftermath(board) : std::string();
    std::optional<PartMemory> map;
    std::string name;
    if (options.part != nullptr) {
        if (!chipId || !options.part->Reports(*chipId)) {
            const std::string group = chipId ? ChipIdGroupName(*chipId) : std::string();
            return board.Refuse(ExitBadImage, options.partSetting + ", but the board reports " + reported +
                                                  (group.empty() ? "" : " (" + group + ")") + after);
        }
        // Held against the part named before the port was opened, all but its segment A.
        map = *options.part;
        name = options.part->name;
    } else {
        map = chipId ? GroupMemory(*chipId) : std::nullopt;
        if (!map) {
            board.Window().Line("No memory map is known for chip ID " + reported +
                                ": the image is not checked against the part");
            return true;
        }
        name = map->name;
    }
    // The image's bytes in a locked segment A can only be what the part holds there already.
    std::vector<uint8_t> segmentA;
    const bool readA = use == imagecheck::PartUse::Write && imagecheck::TouchesLockedSegment(image, *map);
    if (readA && !ReadMemory(board, InfoSegmentASpan.first, InfoSegmentASpan.Size(), segmentA))
        return false;
    const std::string refusal = imagecheck::PartRefusal(image, *map, name, use, readA ? &segmentA : nullptr);
    if (refusal.empty())
        return true;
    const std::string told = options.part != nullptr ? options.partSetting : "the board reports " + reported;
    return board.Refuse(ExitBadImage, "image file " + imageName + ": " + refusal + " (" + told + ")" + after);
}

}  // namespace vantor::cli
