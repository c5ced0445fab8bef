// An image held against the memory map of a part: bytes where the part has no memory, in its boot
// ROM, or in an information segment it keeps locked would fail only once the board is erased (as
// a verify mismatch at the first such address), so they are refused before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bootload/part_memory.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// What the image is for: written into the part, or only compared with it (a read-back image holds
// the boot ROM and segment A as the part has them).
enum class PartUse { Write, Compare };

// Empty when every byte of the image lies in the part's memory (peripherals, RAM, information
// memory, main flash) and, for writing, none in the boot ROM; else the refusal naming each range,
// such as "the image has bytes at 2100-21FF where the F149 has no memory". partName names the part
// in the text ("F149", "F13x/F14x").
//
// Segment A of a part that keeps it locked cannot be changed, but a write of what it holds
// already (an information memory copied from the board and written back) changes nothing: with
// segmentA, the 64 bytes the part holds at 10C0-10FF as read from it, the image's bytes there
// that differ are refused too. Without it (before the part is reached) they are not judged.
std::string PartRefusal(const MemoryImage& image, const PartMemory& part, const std::string& partName, PartUse use,
                        const std::vector<uint8_t>* segmentA = nullptr);

// The image has bytes in segment A and the part keeps it locked: what it holds there must be read
// for PartRefusal to judge them.
bool TouchesLockedSegment(const MemoryImage& image, const PartMemory& part);

}  // namespace vantor::imagecheck
