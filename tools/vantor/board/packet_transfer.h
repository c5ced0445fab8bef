// An image to and from a 5xx/6xx or FRxx loader, the way these loaders make it fast: each range
// written with the fast write (no answer per block) in pieces that fill the loader's buffer, and
// checked with the loader's CRC of the range against the image's own, so that every image byte
// crosses the wire once; --verify readback reads every range back instead. A CRC that differs is
// followed by a read-back of that range, which names the first address that differs.
#pragma once

#include <string>

#include "board/board.h"
#include "board/image_transfer.h"
#include "image_check/memory_image.h"

namespace vantor::cli {

// The loader takes the fast write and the CRC command (the 5xx/6xx and FRxx loaders, unlocked).
bool TakesFastWrites(const Board& board);

// Writes the image and verifies it as options say (Auto: by the loader's CRC); the figures go into
// the board's report.
bool WritePacketImage(Board& board, const imagecheck::MemoryImage& image, const std::string& name,
                      const TransferOptions& options);

// Compares the target with the image by the loader's CRC of each range, reading back only a range
// whose CRC differs.
bool VerifyPacketImage(Board& board, const imagecheck::MemoryImage& image, const std::string& name);

}  // namespace vantor::cli
