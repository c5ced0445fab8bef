#include "support/elf_writer.h"

#include <array>
#include <string>
#include <vector>

namespace vantor::test {

namespace {

void Put16(std::string& out, size_t at, uint32_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, size_t at, uint32_t value)
{
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

}  // namespace

std::string WriteElf(const ElfFile& file)
{
    constexpr size_t HeaderSize = 52;
    constexpr size_t EntrySize = 32;
    const size_t count = file.segments.size();
    const uint32_t tableOffset = file.tableOffset.value_or(HeaderSize);
    std::string out(HeaderSize + count * EntrySize, '\0');
    out[0] = '\x7F';
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = static_cast<char>(file.fileClass);
    out[5] = static_cast<char>(file.byteOrder);
    out[6] = static_cast<char>(file.version);
    Put16(out, 16, file.type);
    Put16(out, 18, file.machine);
    Put32(out, 20, file.version);
    Put32(out, 24, file.entry);
    Put32(out, 28, tableOffset);
    Put16(out, 40, HeaderSize);
    Put16(out, 42, file.entrySize.value_or(EntrySize));
    Put16(out, 44, file.entryCount.value_or(static_cast<uint16_t>(count)));
    for (size_t i = 0; i < count; ++i) {
        const ElfSegment& segment = file.segments[i];
        if (out.size() % 2 != segment.address % 2)
            out.push_back('\0');
        const size_t entry = HeaderSize + i * EntrySize;
        Put32(out, entry, segment.type);
        Put32(out, entry + 4, static_cast<uint32_t>(out.size()));
        Put32(out, entry + 8, segment.virtualAddress.value_or(segment.address));
        Put32(out, entry + 12, segment.address);
        Put32(out, entry + 16, static_cast<uint32_t>(segment.bytes.size()));
        Put32(out, entry + 20, static_cast<uint32_t>(segment.bytes.size()) + segment.extraMemory);
        Put32(out, entry + 24, 5);  // PF_R | PF_X
        Put32(out, entry + 28, 2);
        out.append(segment.bytes.begin(), segment.bytes.end());
    }
    // Section headers, one per segment with bytes and a table of their names, as linkers write
    // them: tools that convert by sections, as objcopy does, find nothing without them.
    std::string names(1, '\0');
    std::vector<std::array<uint32_t, 10>> sections{{}};
    for (size_t i = 0; i < count; ++i) {
        const ElfSegment& segment = file.segments[i];
        if (segment.bytes.empty())
            continue;
        const auto name = static_cast<uint32_t>(names.size());
        names += ".s" + std::to_string(i) + '\0';
        const uint32_t flags = segment.type == 1 ? 6 : 0;  // SHF_ALLOC | SHF_EXECINSTR for loaded bytes
        const uint32_t offset = static_cast<uint32_t>(HeaderSize + i * EntrySize) + 4;
        uint32_t fileOffset = 0;
        for (int b = 3; b >= 0; --b)
            fileOffset = fileOffset << 8 | static_cast<uint8_t>(out[offset + static_cast<size_t>(b)]);
        sections.push_back({name, 1, flags, segment.virtualAddress.value_or(segment.address), fileOffset,
                            static_cast<uint32_t>(segment.bytes.size()), 0, 0, 1, 0});
    }
    const auto namesName = static_cast<uint32_t>(names.size());
    names += std::string(".shstrtab") + '\0';
    sections.push_back(
        {namesName, 3, 0, 0, static_cast<uint32_t>(out.size()), static_cast<uint32_t>(names.size()), 0, 0, 1, 0});
    out += names;
    while (out.size() % 4 != 0)
        out.push_back('\0');
    Put32(out, 32, static_cast<uint32_t>(out.size()));
    Put16(out, 46, 40);
    Put16(out, 48, static_cast<uint32_t>(sections.size()));
    Put16(out, 50, static_cast<uint32_t>(sections.size() - 1));
    for (const std::array<uint32_t, 10>& section : sections) {
        const size_t at = out.size();
        out.append(40, '\0');
        for (size_t field = 0; field < section.size(); ++field)
            Put32(out, at + field * 4, section[field]);
    }
    if (file.headersInFirstSegment && count > 0) {
        const uint32_t headers = static_cast<uint32_t>(HeaderSize + count * EntrySize);
        const ElfSegment& first = file.segments[0];
        Put32(out, HeaderSize + 4, 0);
        Put32(out, HeaderSize + 8, first.virtualAddress.value_or(first.address) - headers);
        Put32(out, HeaderSize + 12, first.address - headers);
        Put32(out, HeaderSize + 16, static_cast<uint32_t>(first.bytes.size()) + headers);
        Put32(out, HeaderSize + 20, static_cast<uint32_t>(first.bytes.size()) + first.extraMemory + headers);
    }
    return out;
}

}  // namespace vantor::test
