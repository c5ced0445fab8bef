// The strict image check as vantor and the dialog programs run it before a board is touched: an
// image that fills the flash from 1100 to FFFF, as TI-TXT and as Intel HEX, its sections in rising
// and in falling address order, parsed and then asked where its bytes lie and what password it
// leaves. Figures per image byte, so that images stored differently compare directly.
//
//   cmake --preset release && cmake --build --preset release --target bench_image_check
//   build/release/bench/bench_image_check
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "image_check/image_parser.h"
#include "image_check/memory_areas.h"
#include "vantor.h"

namespace {

using vantor::imagecheck::MemoryImage;

constexpr uint32_t First = 0x1100;
constexpr uint32_t End = 0x10000;
constexpr uint32_t Section = 256;  // bytes under one address line or run of records
constexpr uint32_t LineBytes = 16;

uint8_t ValueAt(uint32_t address)
{
    return static_cast<uint8_t>(address * 7 + (address >> 8));
}

// The sections from First to End, lowest first or highest first.
template <typename Emit>
void Sections(bool falling, Emit emit)
{
    const uint32_t count = (End - First) / Section;
    for (uint32_t i = 0; i < count; ++i)
        emit(First + (falling ? count - 1 - i : i) * Section);
}

std::string TiTxt(bool falling)
{
    std::string text;
    char line[16];
    Sections(falling, [&](uint32_t section) {
        std::snprintf(line, sizeof line, "@%04X\n", section);
        text += line;
        for (uint32_t i = 0; i < Section; ++i) {
            std::snprintf(line, sizeof line, (i + 1) % LineBytes == 0 ? "%02X\n" : "%02X ", ValueAt(section + i));
            text += line;
        }
    });
    return text + "q\n";
}

std::string IntelHex(bool falling)
{
    std::string text;
    char digits[16];
    Sections(falling, [&](uint32_t section) {
        for (uint32_t at = section; at < section + Section; at += LineBytes) {
            auto sum = static_cast<uint8_t>(LineBytes + (at >> 8) + (at & 0xFF));
            std::snprintf(digits, sizeof digits, ":%02X%04X", LineBytes, at);
            text += std::string(digits) + "00";
            for (uint32_t i = 0; i < LineBytes; ++i) {
                sum = static_cast<uint8_t>(sum + ValueAt(at + i));
                std::snprintf(digits, sizeof digits, "%02X", ValueAt(at + i));
                text += digits;
            }
            std::snprintf(digits, sizeof digits, "%02X\n", static_cast<uint8_t>(-sum));
            text += digits;
        }
    });
    return text + ":00000001FF\n";
}

void Check(benchmark::State& state, int fileType, bool falling)
{
    const std::string text = fileType == VantorFileTiTxt ? TiTxt(falling) : IntelHex(falling);
    for (auto _ : state) {
        MemoryImage image;
        const auto parse = vantor::imagecheck::ParseImageText(text, fileType, false, image);
        if (!parse.ok()) {
            state.SkipWithError(parse.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(vantor::imagecheck::NotKeptRefusal(image));
        benchmark::DoNotOptimize(image.VectorPassword());
        benchmark::DoNotOptimize(image.Runs().size());
    }
    state.counters["ns/byte"] = benchmark::Counter(
        static_cast<double>(End - First), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(Check, TiTxtRising, VantorFileTiTxt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, TiTxtFalling, VantorFileTiTxt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, IntelHexRising, VantorFileIntelHex, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, IntelHexFalling, VantorFileIntelHex, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
