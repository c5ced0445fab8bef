// A strict reader of linked ELF files for the MSP430, as msp430-gcc and TI's compilers write them
// (.elf, .out and whatever extension a build system gives them): the bytes of the loadable
// segments, at their load addresses, into the same sparse image the text readers fill. Like them
// it refuses, with a text naming the fault, every file whose meaning is in doubt.
#pragma once

#include <cstdint>
#include <string_view>

#include "image_check/image_parser.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// The machine number ELF files for the MSP430 carry in e_machine.
inline constexpr uint16_t ElfMachineMsp430 = 105;

// Reads a 32-bit little-endian MSP430 ELF executable into image: each PT_LOAD segment's file bytes
// at its physical (load) address; the part of a segment beyond its file bytes (.bss) is zeroed at
// run time by the startup code, not programmed. The entry point goes to startAddress. A byte at
// addressLimit or above is refused, as the text readers refuse it. In the image, the "line" of a
// byte is its segment's index plus one. image receives the bytes only when the file is accepted.
ImageParse ParseElfImage(std::string_view bytes, MemoryImage& image, uint32_t addressLimit = RomLoaderAddressLimit);

// Whether bytes start as a TI COFF file (TI's older object format), so that a caller can refuse
// it by name instead of as an unknown file.
bool IsTiCoff(std::string_view bytes);

}  // namespace vantor::imagecheck
