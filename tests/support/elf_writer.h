// Writes small ELF32 files with known segments for the ELF reader's tests and fuzz seeds. Every
// header field can be set, so that a test can build each kind of damaged file the reader refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::test {

struct ElfSegment {
    ElfSegment(uint32_t at, std::vector<uint8_t> data, uint32_t bss = 0, uint32_t segmentType = 1,
               std::optional<uint32_t> runAddress = {})
        : address(at), bytes(std::move(data)), extraMemory(bss), type(segmentType), virtualAddress(runAddress)
    {
    }
    uint32_t address = 0;                    // p_paddr, where the bytes are loaded
    std::vector<uint8_t> bytes;              // the file bytes
    uint32_t extraMemory = 0;                // p_memsz beyond the file bytes (.bss)
    uint32_t type = 1;                       // PT_LOAD
    std::optional<uint32_t> virtualAddress;  // p_vaddr; the load address when not given
};

struct ElfFile {
    ElfFile(std::vector<ElfSegment> loaded = {}, uint32_t start = 0) : segments(std::move(loaded)), entry(start) {}
    std::vector<ElfSegment> segments;
    uint32_t entry = 0;
    uint8_t fileClass = 1;  // ELFCLASS32
    uint8_t byteOrder = 1;  // ELFDATA2LSB
    uint8_t version = 1;
    uint16_t type = 2;                    // ET_EXEC
    uint16_t machine = 105;               // EM_MSP430
    std::optional<uint16_t> entrySize;    // e_phentsize; 32 when not given
    std::optional<uint16_t> entryCount;   // e_phnum; the number of segments when not given
    std::optional<uint32_t> tableOffset;  // e_phoff; right after the file header when not given
    // As GNU ld writes small programs: the first segment starts at file offset 0, so that the
    // file header and program header table are loaded just below its bytes.
    bool headersInFirstSegment = false;
};

// The file's bytes: the 52-byte header, the program header table, each segment's bytes in order
// (an odd offset where the segment lies at an odd address, as linkers keep offset and address
// congruent), then a section of each segment's bytes, their names and the section header table.
std::string WriteElf(const ElfFile& file);

}  // namespace vantor::test
