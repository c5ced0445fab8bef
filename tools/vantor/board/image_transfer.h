// Moves an image between the tool and the target through the library's memory exports, frame by
// frame: the tool holds the checked image in memory, so nothing is read from disk twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "image_check/memory_image.h"
#include "images/image_frames.h"

namespace vantor::cli {

using imagecheck::MemoryImage;

// How a write is verified.
enum class Verification {
    None,      // not at all (--no-verify)
    Auto,      // by the loader where it verifies every write itself (from 1.40), else read back
    Readback,  // every frame read back and the image's own bytes compared (--verify readback)
    Loader,    // the loader's acknowledge of each frame is its verification (what Auto becomes)
    // The 5xx/6xx and FRxx loaders: the loader's CRC of each written range against the image's,
    // so that every image byte crosses the wire once (what Auto becomes there).
    Crc,
};

// "none", "auto", "readback", "loader", "crc".
const char* VerificationName(Verification verification);

struct TransferOptions {
    uint32_t frameSize = DefaultFrameSize;
    // A fill byte may sit over data that a write without erase leaves in place: only the image's
    // own bytes are compared.
    Verification verification = Verification::Auto;
    // A mass erase has just succeeded: a frame of only 0xFF would change nothing and is not sent.
    // Unless nothing is verified it is still checked, by the loader's erase check where it has
    // one, else read back: that is what shows that the erase worked.
    bool erased = false;
};

// Writes the image; the figures of the transfer go into the board's report.
bool WriteImage(Board& board, const MemoryImage& image, const std::string& name, const TransferOptions& options);

// Compares the target with the image's bytes; the figures go into the board's report.
bool VerifyImage(Board& board, const MemoryImage& image, const std::string& name, uint32_t frameSize);

// Reads size bytes at address in pieces the bootloader answers.
bool ReadMemory(Board& board, uint32_t address, uint32_t size, std::vector<uint8_t>& bytes);

// Writes bytes at address (even address and count), verified as Auto says; erased as above.
bool WriteMemory(Board& board, uint32_t address, const std::vector<uint8_t>& bytes, uint32_t frameSize, bool erased);

}  // namespace vantor::cli
