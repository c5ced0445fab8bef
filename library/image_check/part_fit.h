// An image held against the memory map of a part: bytes where the part has no memory, in its boot
// ROM, or in an information segment it keeps locked would fail only once the board is erased (as
// a verify mismatch at the first such address), so they are refused before.
#pragma once

#include <string>

#include "bootload/part_memory.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// What the image is for: written into the part, or only compared with it (a read-back image holds
// the boot ROM and segment A as the part has them).
enum class PartUse { Write, Compare };

// Empty when every byte of the image lies in the part's memory (peripherals, RAM, information
// memory, main flash) and, for writing, none in the boot ROM or a locked segment A; else the
// refusal naming each range, such as "the image has bytes at 2100-21FF where the F149 has no
// memory". partName names the part in the text ("F149", "F13x/F14x").
std::string PartRefusal(const MemoryImage& image, const PartMemory& part, const std::string& partName, PartUse use);

}  // namespace vantor::imagecheck
