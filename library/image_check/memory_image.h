// The bytes an image file puts into the target's address space, with the line of the file each
// byte came from, so that a conflict can name both lines. Addresses are 32 bits wide; the bytes
// are kept in fixed-size pages, only where the image holds some, so that an image reaching far
// beyond 64 KiB costs what its bytes cost, not what its address range spans.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vantor::imagecheck {

// The ROM bootstrap loader's reach: its frames carry an address in two bytes, AL and AH (TI's
// SLAU319, section 2.2, Table 2-1), so it writes and reads 0000-FFFF and nothing above. The image
// itself holds any 32-bit address; the parser keeps a file within the limit its caller gives,
// this one unless told otherwise.
inline constexpr uint32_t RomLoaderAddressLimit = 0x10000;

class MemoryImage {
public:
    // The ROM loader's reach under the name the image once gave it; no bound of the storage.
    static constexpr uint32_t AddressLimit = RomLoaderAddressLimit;

    MemoryImage() = default;
    // A copy holds pages of its own.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage& other);
    MemoryImage(MemoryImage&&) noexcept = default;
    MemoryImage& operator=(MemoryImage&&) noexcept = default;
    ~MemoryImage() = default;

    // Stores a byte at any address; line counts from 1 (0 is "no line", see LineOf).
    void Set(uint32_t address, uint8_t value, uint32_t line);
    bool Has(uint32_t address) const { return LineOf(address) != 0; }
    // The byte at address, 0xFF where the image holds none (erased flash).
    uint8_t At(uint32_t address) const;
    // The line that set the byte, 0 when none did.
    uint32_t LineOf(uint32_t address) const;
    uint32_t ByteCount() const { return count_; }

    // A stretch of addresses that all hold image bytes. A run cannot span all 2^32 addresses: the
    // bytes held would take far more memory than a machine that reads images has.
    struct Run {
        uint32_t address;
        uint32_t length;
    };
    // The stretches in address order, none touching the next; a stretch runs on across page edges.
    std::vector<Run> Runs() const;

    // The bootloader password the image will leave in the target: its vectors FFE0-FFFF, with
    // 0xFF where it holds none (erased flash).
    std::array<uint8_t, 32> VectorPassword() const;

private:
    // A page is small enough that scattered bytes waste little. Pages are found through the
    // 64 KiB area they lie in: an image within the ROM loader's reach has one such area, so that
    // finding a byte's page takes no search through a tree of pages.
    static constexpr uint32_t PageSize = 256;
    static constexpr uint32_t AreaSize = 0x10000;
    struct Page {
        Page() { bytes.fill(0xFF); }
        std::array<uint8_t, PageSize> bytes;
        std::array<uint32_t, PageSize> lines{};  // 0 where the page holds no byte
    };
    using Area = std::array<std::unique_ptr<Page>, AreaSize / PageSize>;
    const Page* PageOf(uint32_t address) const;

    std::map<uint32_t, Area> areas_;  // by the area's first address
    uint32_t count_ = 0;
};

}  // namespace vantor::imagecheck
