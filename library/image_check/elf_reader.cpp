#include "image_check/elf_reader.h"

#include <string>
#include <utility>

#include "image_check/display_text.h"

namespace vantor::imagecheck {

// The reader is our own rather than a library such as libelf: the ELF32 file header and program
// header entries it needs are a few structures of fixed layout, and the Windows cross build must
// read ELF as well, where no such library is packaged. All offsets below are those of the ELF32
// structures (Elf32_Ehdr, Elf32_Phdr); every field is read byte by byte, little-endian.
namespace {

constexpr size_t FileHeaderSize = 52;
constexpr size_t ProgramHeaderSize = 32;
constexpr uint32_t LoadSegment = 1;  // PT_LOAD
constexpr uint16_t ExecutableType = 2;
constexpr uint16_t SharedType = 3;
constexpr uint16_t ManyHeaders = 0xFFFF;  // PN_XNUM: the real count is kept elsewhere

uint16_t Read16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t Read32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(Read16(bytes, at)) | static_cast<uint32_t>(Read16(bytes, at + 2)) << 16;
}

ImageParse Refused(std::string text)
{
    ImageParse parse;
    parse.error = std::move(text);
    return parse;
}

std::string CheckIdentity(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("\x7F"
                                                                   "ELF",
                                                                   4))
        return "not an ELF file: it does not start with 7F 45 4C 46 (\"\\x7FELF\")";
    if (bytes.size() < FileHeaderSize)
        return "the ELF header runs past the end of the file: " + std::to_string(bytes.size()) +
               " bytes, the header is " + std::to_string(FileHeaderSize);
    const auto fileClass = static_cast<uint8_t>(bytes[4]);
    const auto order = static_cast<uint8_t>(bytes[5]);
    if (fileClass == 2)
        return "a 64-bit ELF file: MSP430 images are 32-bit ELF";
    if (fileClass != 1)
        return "ELF class " + std::to_string(fileClass) + " is neither 32-bit (1) nor 64-bit (2)";
    if (order == 2)
        return "a big-endian ELF file: MSP430 images are little-endian";
    if (order != 1)
        return "ELF byte order " + std::to_string(order) + " is neither little-endian (1) nor big-endian (2)";
    if (bytes[6] != 1 || Read32(bytes, 20) != 1)
        return "ELF version " + std::to_string(bytes[6] != 1 ? static_cast<uint8_t>(bytes[6]) : Read32(bytes, 20)) +
               ": only version 1 exists";
    const uint16_t type = Read16(bytes, 16);
    if (type == 1)
        return "a relocatable ELF object (type 1), not linked yet: program the linked executable";
    if (type != ExecutableType && type != SharedType)
        return "ELF type " + std::to_string(type) + " is not an executable (2) or shared object (3)";
    if (const uint16_t machine = Read16(bytes, 18); machine != ElfMachineMsp430)
        return "an ELF file for machine " + std::to_string(machine) + ", not for the MSP430 (MSP430 is " +
               std::to_string(ElfMachineMsp430) + ")";
    return {};
}

}  // namespace

ImageParse ParseElfImage(std::string_view bytes, MemoryImage& image, uint32_t addressLimit)
{
    if (std::string error = CheckIdentity(bytes); !error.empty())
        return Refused(std::move(error));
    const uint32_t tableOffset = Read32(bytes, 28);
    const uint16_t entrySize = Read16(bytes, 42);
    const uint16_t count = Read16(bytes, 44);
    if (count == ManyHeaders) {
        return Refused("the program header table claims 65535 or more entries: no MSP430 image has that many");
    }
    if (count != 0 && entrySize != ProgramHeaderSize) {
        return Refused("program header entries of " + std::to_string(entrySize) + " bytes: ELF32 entries are " +
                       std::to_string(ProgramHeaderSize));
    }
    const uint64_t tableEnd = static_cast<uint64_t>(tableOffset) + static_cast<uint64_t>(count) * ProgramHeaderSize;
    if (tableEnd > bytes.size())
        return Refused("the program header table (" + std::to_string(count) + " entries at offset " +
                       std::to_string(tableOffset) + ") runs past the end of the file (" +
                       std::to_string(bytes.size()) + " bytes)");
    MemoryImage read;
    for (uint16_t index = 0; index < count; ++index) {
        const size_t at = tableOffset + static_cast<size_t>(index) * ProgramHeaderSize;
        if (Read32(bytes, at) != LoadSegment)
            continue;
        const uint32_t offset = Read32(bytes, at + 4);
        const uint32_t address = Read32(bytes, at + 12);  // p_paddr: where the bytes are loaded
        const uint32_t fileSize = Read32(bytes, at + 16);
        if (fileSize == 0)
            continue;  // only memory to clear or reserve (.bss, a stack)
        const std::string segment = "segment " + std::to_string(index) + ": ";
        if (static_cast<uint64_t>(offset) + fileSize > bytes.size()) {
            return Refused(segment + "its " + std::to_string(fileSize) + " bytes at offset " + std::to_string(offset) +
                           " run past the end of the file (" + std::to_string(bytes.size()) + " bytes)");
        }
        const uint64_t end = static_cast<uint64_t>(address) + fileSize;  // one past the last byte
        if (end > addressLimit) {
            const uint32_t first = address >= addressLimit ? address : addressLimit;
            return Refused(segment + "data at " + Hex4(first) + " lies above " + Hex4(addressLimit - 1) +
                           ", beyond the bootloader's reach");
        }
        const uint32_t line = index + 1U;
        for (uint32_t i = 0; i < fileSize; ++i) {
            // GNU ld maps the file header and the program header table into the first segment,
            // below the first section; they describe the file and are not part of the program.
            const uint64_t position = static_cast<uint64_t>(offset) + i;
            if (position < FileHeaderSize || (position >= tableOffset && position < tableEnd))
                continue;
            const uint32_t target = address + i;
            const auto value = static_cast<uint8_t>(bytes[offset + i]);
            if (read.Has(target) && read.At(target) != value) {
                return Refused(segment + "address " + Hex4(target) + " is given " + Hex2(value) + " here but " +
                               Hex2(read.At(target)) + " in segment " + std::to_string(read.LineOf(target) - 1));
            }
            read.Set(target, value, line);
        }
    }
    if (read.ByteCount() == 0) {
        return Refused("no loadable segment with bytes: the ELF file holds nothing to program");
    }
    ImageParse parse;
    parse.startAddress = Read32(bytes, 24);
    image = std::move(read);
    return parse;
}

bool IsTiCoff(std::string_view bytes)
{
    // A TI COFF file opens with a 22-byte file header whose first two bytes, the version ID, read
    // 0x00C1 or 0x00C2 little-endian (COFF1, COFF2); bytes 20-21 then give the target ID. The TI
    // COFF files of MSP430 projects we checked open so.
    if (bytes.size() < 22)
        return false;
    const uint16_t version = Read16(bytes, 0);
    return version == 0x00C1 || version == 0x00C2;
}

}  // namespace vantor::imagecheck
