// An image held against the memory map of a 5xx/6xx or FRxx part: where it has no memory, its
// loader's own memory, its device descriptor, its RAM (which keeps nothing) and the information
// segment A it keeps locked. Each such byte would fail only once the part is erased (or would be
// gone at power-off), so the image is refused first, naming the addresses of each kind.
#pragma once

#include <string>

#include "bootload/part_memory.h"
#include "image_check/memory_image.h"
#include "image_check/part_fit.h"

namespace vantor::cli {

// Empty when the image fits; else "the image has bytes at 1000-100F in the F5438A's bootstrap
// loader (1000-17FF); at 19A0-19AF in its locked information segment A (1980-19FF, calibration
// data: --unlock-info-a writes it)". To compare (verify), only bytes where the part has no memory
// are refused: the loader's memory and the descriptor read back as the part holds them.
// infoAUnlocked: --unlock-info-a was given.
std::string PacketMapRefusal(const imagecheck::MemoryImage& image, const PacketPartMemory& part, bool infoAUnlocked,
                             imagecheck::PartUse use);

}  // namespace vantor::cli
