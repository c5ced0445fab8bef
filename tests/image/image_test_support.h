// Small helpers for the image tests: a scratch folder, whole-file access, the critical-error boxes
// shown while a test runs, and an image flattened to address -> byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "hex_image_file.h"
#include "platform.h"
#include "vantor.h"

namespace vantor::test {

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-image-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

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
