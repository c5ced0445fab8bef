// Small helpers for the image tests: whole-file access, the critical-error boxes shown while a
// test runs, and an image flattened to address -> byte. Scratch folders come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "image/hex_image_file.h"
#include "platform/platform.h"
#include "support/scratch_folder.h"
#include "vantor.h"

namespace vantor::test {

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the critical-error boxes as "caption|text" while it lives.
class BoxRecorder {
public:
    BoxRecorder()
    {
        window_.message_box = [](void* user, const char* caption, const char* text) {
            static_cast<BoxRecorder*>(user)->boxes.push_back(std::string(caption) + "|" + text);
        };
        window_.user = this;
        platform::SetMessageBoxWindow(&window_);
    }
    ~BoxRecorder() { platform::SetMessageBoxWindow(nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<std::string> boxes;

private:
    VantorWindow window_{};
};

// count bytes first, first + 1, ... (wrapping after 0xFF).
inline std::vector<uint8_t> Counting(uint32_t count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Runs of bytes by start address, in the order they are added to an image.
using Runs = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

inline void AddRuns(CHexImageFile& image, const Runs& runs)
{
    for (const auto& [address, bytes] : runs)
        EXPECT_EQ(image.AddBlock(bytes.data(), address, static_cast<uint32_t>(bytes.size())), 1) << std::hex << address;
}

// Puts text into a file in dir and opens image on it, reading it; Open's result.
inline int ReadText(CHexImageFile& image, const ScratchFolder& dir, const std::string& text)
{
    const std::string path = dir / "image";
    WriteWholeFile(path, text);
    return image.Open(path, 1);
}

// Opens image empty on a file in dir, adds the runs and writes it; the file's bytes.
inline std::string WrittenText(CHexImageFile& image, const ScratchFolder& dir, const Runs& runs)
{
    const std::string path = dir / "written";
    EXPECT_EQ(image.Open(path, 0), 1);
    AddRuns(image, runs);
    EXPECT_EQ(image.Write(), 1) << image.ErrorText();
    return ReadWholeFile(path);
}

using Memory = std::map<uint32_t, uint8_t>;

// Applies the blocks in list order, so that where blocks overlap the later one wins, as
// ExtractBlock does.
inline Memory Flatten(const CHexImageFile& image)
{
    Memory memory;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        const CHexBlock* block = image.GetBlock(i);
        uint8_t data[16];
        uint32_t copied = 0;
        block->GetData(data, sizeof data, copied);
        for (uint32_t k = 0; k < copied; ++k)
            memory[block->GetAddress() + k] = data[k];
    }
    return memory;
}

// (address, length) of every block in list order.
inline std::vector<std::pair<uint32_t, uint32_t>> BlockLayout(const CHexImageFile& image)
{
    std::vector<std::pair<uint32_t, uint32_t>> layout;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i)
        layout.emplace_back(image.GetBlock(i)->GetAddress(), image.GetBlock(i)->GetLength());
    return layout;
}

}  // namespace vantor::test
