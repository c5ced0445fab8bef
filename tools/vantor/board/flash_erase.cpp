#include "board/flash_erase.h"

#include <algorithm>

#include "output/hex_text.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace vantor::cli {

namespace {

constexpr uint32_t AddressEnd = 0x10000;

bool GetLayout(Board& board, VantorFlashSegments& layout)
{
    return board.Check(GetFlashSegments_VANTOR(&layout), Step::Erase, "flash segments");
}

}  // namespace

const char* EraseChoiceName(EraseChoice choice)
{
    switch (choice) {
    case EraseChoice::Mass: return "mass";
    case EraseChoice::Main: return "main";
    case EraseChoice::Image: return "image";
    }
    return "mass";
}

bool EraseImageSegments(Board& board, const imagecheck::MemoryImage& image, uint32_t frameSize)
{
    VantorFlashSegments layout{};
    if (!GetLayout(board, layout))
        return false;
    const std::vector<Segment> segments = SegmentsWritten(image, frameSize, layout);
    BoardReport& report = board.Report();
    const uint32_t locked = layout.lockedInfoSegment;
    if (locked != 0) {
        const auto lockedOne = std::find_if(segments.begin(), segments.end(),
                                            [&](const Segment& segment) { return segment.first == locked; });
        if (lockedOne != segments.end())
            return board.Refuse(ExitBadImage, "the image writes into " + SegmentList({*lockedOne}) +
                                                  ", segment A of the " + report.processor +
                                                  ", which its flash controller keeps locked: a segment erase leaves "
                                                  "it as it is (its calibration data); nothing was erased");
    }
    // Loaders from 1.60 on check each segment they erase themselves, and refuse the frame where
    // it failed, but they check the whole information memory after an erase of one of its
    // segments (SLAU319 2.4.4.5): the erase check of the segment alone, which TI suggests there,
    // is what tells, and it is what vantor asks for after every segment.
    const bool eraseCheck = (board.LoaderAbilities() & VantorLoaderEraseCheck) != 0;
    report.eraseChoice = EraseChoiceName(EraseChoice::Image);
    report.eraseChecked = eraseCheck;
    for (const Segment& segment : segments) {
        const std::string name = SegmentList({segment});
        if (!board.StillWanted("segment erase"))
            return false;
        const bool erased = SectorErase_VANTOR(segment.first) != 0;
        // The refusal of an information segment's erase is the loader's check of the others;
        // the segment's own erase check below tells whether this one was erased.
        const bool refusedInfo = !erased && eraseCheck && segment.first < layout.mainStart &&
                                 GetLastErrorKind_VANTOR() == VantorFailureRefused;
        if (!erased && !refusedInfo)
            return board.Check(0, Step::Erase, ("segment erase " + name).c_str());
        if (eraseCheck && !board.Check(EraseCheck_VANTOR(segment.first, segment.last - segment.first + 1), Step::Erase,
                                       ("erase check of segment " + name).c_str()))
            return false;
        if (refusedInfo)
            board.Window().Line("The loader refused the erase of " + name +
                                ", as it does while another information segment holds data; its erase check finds "
                                "the segment erased");
        report.erasedSegments.push_back(name);
    }
    board.Window().Line("Erased " + std::to_string(segments.size()) +
                        (segments.size() == 1 ? " segment" : " segments") +
                        (segments.empty() ? "" : ": " + SegmentList(segments)) +
                        (eraseCheck ? ", each checked by the loader's erase check" : ""));
    return true;
}

bool EraseMainMemory(Board& board)
{
    VantorFlashSegments layout{};
    if (!GetLayout(board, layout) || !board.StillWanted("erase main memory"))
        return false;
    // Any address in the main memory names it; its top segment holds the vectors on every part.
    if (!board.Check(EraseMainOrInfo_VANTOR(AddressEnd - layout.mainSegmentSize), Step::Erase, "erase main memory"))
        return false;
    BoardReport& report = board.Report();
    report.eraseChoice = EraseChoiceName(EraseChoice::Main);
    board.Window().Line("Erased the main memory; the information memory (" + Hex4(layout.infoStart) + "-" +
                        Hex4(layout.mainStart - 1) + ") kept");
    return true;
}

}  // namespace vantor::cli
