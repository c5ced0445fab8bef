// Whether boards programmed side by side cost more than one: `vantor program` of the same image on
// one board, then on N boards at once (N simulators at real wire timing, each on its own
// pseudo-terminal, in this process; vantor forks one process per port). Each board has its own
// line, so ideally N take as long as one; the ratio shows what the host adds.
//
//   bench_parallel_boards [BOARDS [BYTES]]    default 8 boards, a 60 000-byte image plus vectors
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "realtime_board.h"

namespace {

using vantor::bench::RealTimeBoard;

// Times `vantor -q --port ... program image` on the first count boards.
vantor::bench::VantorRun Program(const std::vector<std::unique_ptr<RealTimeBoard>>& boards, size_t count,
                                 const std::string& image)
{
    std::vector<std::string> arguments{"-q"};
    for (size_t i = 0; i < count; ++i)
        arguments.insert(arguments.end(), {"--port", boards[i]->Path()});
    arguments.insert(arguments.end(), {"program", image});
    return vantor::bench::RunVantor(arguments);
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned long count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const unsigned long size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60000;
    if (count < 2 || count > 64 || size == 0 || 0x1100 + size > 0xFFE0) {
        std::fprintf(stderr, "usage: bench_parallel_boards [BOARDS (2-64) [BYTES (1-61152)]]\n");
        return 2;
    }
    const std::string image = vantor::bench::WriteTestImage(static_cast<uint32_t>(size));
    std::vector<std::unique_ptr<RealTimeBoard>> boards;
    for (unsigned long i = 0; i < count; ++i)
        boards.push_back(std::make_unique<RealTimeBoard>());

    const vantor::bench::VantorRun one = Program(boards, 1, image);
    const vantor::bench::VantorRun all = Program(boards, count, image);
    std::filesystem::remove(image);
    if (!one.ok || !all.ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    std::printf("vantor program: %lu-byte image plus vectors, write with verify, real wire timing\n", size);
    std::printf("  one board              %8.3f s\n", one.seconds);
    std::printf("  %-22s %8.3f s\n", (std::to_string(count) + " boards at once").c_str(), all.seconds);
    std::printf("  ratio                  %8.4f\n", all.seconds / one.seconds);
    return 0;
}
