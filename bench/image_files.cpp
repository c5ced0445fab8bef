// Image files: sorting and reading reverse-ordered images of growing size (the time per block must
// stay flat, not grow with the image), and reading, writing and converting a 1 MiB TI-TXT and a
// 64 KiB Intel HEX image beside srec_cat converting the same files.
//
//   cmake --preset release && cmake --build --preset release --target bench_image_files
//   build/release/bench/bench_image_files
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/array_hex_block.h"
#include "image/intel_hex_file.h"
#include "image/text_hex_file.h"

namespace {

using vantor::CArrayHexBlock;
using vantor::CIntelHexFile;
using vantor::CTextHexFile;

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * KiB;

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

uint8_t ValueAt(uint32_t address)
{
    return static_cast<uint8_t>(address * 7 + (address >> 8));
}

// Writes size bytes from address 0 with our writer: one run, or (reversed) one run per 16 bytes
// added from the top down, so that reading the file gives blocks in descending order.
template <typename File>
std::string MakeFile(const std::string& name, uint32_t size, bool reversed)
{
    const std::string path = (Folder() / name).string();
    if (std::filesystem::exists(path))
        return path;
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = ValueAt(i);
    File image;
    image.Open(path, 0);
    if (reversed) {
        for (uint32_t at = size; at >= 16; at -= 16)
            image.AddBlock(bytes.data() + at - 16, at - 16, 16);
    } else {
        image.AddBlock(bytes.data(), 0, size);
    }
    if (!reversed) {
        image.Write();
        return path;
    }
    // Our writer sorts, so the descending file is written section by section here.
    std::string text;
    for (uint32_t at = size; at >= 16; at -= 16) {
        char line[80];
        std::snprintf(line, sizeof line, "@%05X\n", at - 16);
        text += line;
        for (uint32_t i = 0; i < 16; ++i) {
            std::snprintf(line, sizeof line, i == 15 ? "%02X\n" : "%02X ", ValueAt(at - 16 + i));
            text += line;
        }
    }
    text += "q\n";
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return path;
}

void SortReverseOrdered(benchmark::State& state)
{
    const auto blocks = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> bytes(16, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        CArrayHexBlock image;
        for (uint32_t i = blocks; i > 0; --i)
            image.AddBytes(bytes.data(), (i - 1) * 16, 16);
        state.ResumeTiming();
        image.SortByAddress();
        benchmark::DoNotOptimize(image.GetAt(0));
        state.PauseTiming();  // the blocks are freed outside the measurement
        image.RemoveAllBlocks();
        state.ResumeTiming();
    }
    state.SetComplexityN(blocks);
    state.counters["ns/block"] = benchmark::Counter(
        static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SortReverseOrdered)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

void ReadTiTxtReverseOrdered(benchmark::State& state)
{
    const auto size = static_cast<uint32_t>(state.range(0));
    const std::string path = MakeFile<CTextHexFile>("reverse-" + std::to_string(size) + ".txt", size, true);
    for (auto _ : state) {
        CTextHexFile image;
        if (image.Open(path, 1) == 0)
            state.SkipWithError(image.ErrorText().c_str());
        benchmark::DoNotOptimize(image.GetStartAddress());
        image.Close();
    }
    state.SetComplexityN(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(ReadTiTxtReverseOrdered)
    ->RangeMultiplier(4)
    ->Range(16 * KiB, 1 * MiB)
    ->Complexity()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

template <typename File>
void Read(benchmark::State& state, const char* name, uint32_t size)
{
    const std::string path = MakeFile<File>(name, size, false);
    for (auto _ : state) {
        File image;
        if (image.Open(path, 1) == 0)
            state.SkipWithError(image.ErrorText().c_str());
        benchmark::DoNotOptimize(image.GetByteCount());
        image.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

template <typename File>
void Write(benchmark::State& state, const char* name, uint32_t size)
{
    const std::string source = MakeFile<File>(name, size, false);
    const std::string path = source + ".out";
    File image;
    image.Open(source, 1);
    for (auto _ : state) {
        File out;
        out.Open(path, 0);
        // The writer works on the image it owns, so the blocks are copied in outside the clock.
        state.PauseTiming();
        for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
            uint8_t data[16];
            uint32_t copied = 0;
            image.GetBlock(i)->GetData(data, 16, copied);
            out.AddBlock(data, image.GetBlock(i)->GetAddress(), copied);
        }
        state.ResumeTiming();
        if (out.Write() == 0)
            state.SkipWithError(out.ErrorText().c_str());
        out.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// Read and write again, as srec_cat converts a file into the same format.
template <typename File>
void Convert(benchmark::State& state, const char* name, uint32_t size)
{
    const std::string source = MakeFile<File>(name, size, false);
    const std::string path = source + ".ours";
    for (auto _ : state) {
        File image;
        image.Open(source, 1);
        // The image stays bound to the path it was read from, so the copy is written elsewhere.
        File out;
        out.Open(path, 0);
        for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
            uint8_t data[16];
            uint32_t copied = 0;
            image.GetBlock(i)->GetData(data, 16, copied);
            out.AddBlock(data, image.GetBlock(i)->GetAddress(), copied);
        }
        if (out.Write() == 0)
            state.SkipWithError(out.ErrorText().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

template <typename File>
void SrecCatConvert(benchmark::State& state, const char* name, uint32_t size, const char* format)
{
#ifdef VANTOR_SREC_CAT
    const std::string source = MakeFile<File>(name, size, false);
    const std::string command =
        std::string(VANTOR_SREC_CAT) + " " + source + " " + format + " -o " + source + ".theirs " + format;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("srec_cat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
#else
    (void)name, (void)size, (void)format;
    state.SkipWithError("srec_cat is not installed");
#endif
}

void TiTxt1MiB(benchmark::State& state, void (*run)(benchmark::State&, const char*, uint32_t))
{
    run(state, "image-1m.txt", 1 * MiB);
}

void IntelHex64KiB(benchmark::State& state, void (*run)(benchmark::State&, const char*, uint32_t))
{
    run(state, "image-64k.hex", 64 * KiB);
}

void SrecCatTiTxt(benchmark::State& state, const char* name, uint32_t size)
{
    SrecCatConvert<CTextHexFile>(state, name, size, "-Texas_Instruments_TeXT");
}

void SrecCatIntelHex(benchmark::State& state, const char* name, uint32_t size)
{
    SrecCatConvert<CIntelHexFile>(state, name, size, "-Intel");
}

// srec_cat's own start-up and exit, converting a 16-byte file: the part of its figures above that
// is not reading and writing.
void SrecCatStartUp(benchmark::State& state)
{
    SrecCatConvert<CIntelHexFile>(state, "image-16.hex", 16, "-Intel");
}
BENCHMARK(SrecCatStartUp)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(TiTxt1MiB, Read, Read<CTextHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TiTxt1MiB, Write, Write<CTextHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TiTxt1MiB, Convert, Convert<CTextHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TiTxt1MiB, SrecCatConvert, SrecCatTiTxt)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IntelHex64KiB, Read, Read<CIntelHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IntelHex64KiB, Write, Write<CIntelHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IntelHex64KiB, Convert, Convert<CIntelHexFile>)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IntelHex64KiB, SrecCatConvert, SrecCatIntelHex)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
