// The image held against the part the board reports, once the unlock has told it and before the
// first write: the part named (--part) must be the one there, and the image must fit the map of
// every part that reports the board's chip ID.
#pragma once

#include <string>

#include "board/board.h"
#include "image_check/memory_image.h"
#include "image_check/part_fit.h"

namespace vantor::cli {

// True when the image may go on; else the board's report holds the refusal (exit 7). imageName
// names the file as the texts show it.
bool FitsTheBoardsPart(Board& board, const imagecheck::MemoryImage& image, const std::string& imageName,
                       imagecheck::PartUse use);

}  // namespace vantor::cli
