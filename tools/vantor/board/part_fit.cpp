#include "board/part_fit.h"

#include <optional>

#include "bootload/part_memory.h"

namespace vantor::cli {

namespace {

// What the board holds now that the job stops: the refusal comes before any write, not always
// before the erase.
std::string Aftermath(const Board& board)
{
    return board.Erased() ? "; the board was erased, nothing was written" : "; nothing was erased or written";
}

}  // namespace

bool FitsTheBoardsPart(Board& board, const imagecheck::MemoryImage& image, const std::string& imageName,
                       imagecheck::PartUse use)
{
    const RunOptions& options = board.Options();
    const std::string& reported = board.Report().processor;
    const std::optional<uint16_t> chipId = ChipIdOfProcessorType(reported);
    const std::string after = use == imagecheck::PartUse::Write ? Aftermath(board) : std::string();
    if (options.part != nullptr) {
        // The image was held against the part named before the port was opened.
        if (chipId && options.part->Reports(*chipId))
            return true;
        const std::string group = chipId ? ChipIdGroupName(*chipId) : std::string();
        return board.Refuse(ExitBadImage, options.partSetting + ", but the board reports " + reported +
                                              (group.empty() ? "" : " (" + group + ")") + after);
    }
    const std::optional<PartMemory> map = chipId ? GroupMemory(*chipId) : std::nullopt;
    if (!map) {
        board.Window().Line("No memory map is known for chip ID " + reported +
                            ": the image is not checked against the part");
        return true;
    }
    const std::string refusal = imagecheck::PartRefusal(image, *map, map->name, use);
    if (refusal.empty())
        return true;
    return board.Refuse(ExitBadImage, "image file " + imageName + ": " + refusal + " (the board reports " + reported +
                                          ")" + after);
}

}  // namespace vantor::cli
