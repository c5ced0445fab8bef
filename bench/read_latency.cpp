// How soon a timed read returns once its reply is complete. The far end of a pseudo-terminal
// writes the last byte of a reply and notes the time; the port object's read notes when it
// returns. A blind 50 ms polling sleep would cost 25 ms on average here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bootload/bootload_port.h"
#include "serial/pty_pair.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    vantor::test::PtyPair pty;
    vantor::CBootloadPort port;
    if (!port.Open(pty.Path(), 9600)) {
        std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
        return 1;
    }
    constexpr int Rounds = 200;
    std::vector<double> latencyUs;
    for (int round = 0; round < Rounds; ++round) {
        Clock::time_point sent;
        std::thread far([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 7));
            pty.Send({0x08, 0x78, 0x03, 0x02});
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            sent = Clock::now();
            pty.Send({0x4E, 0x61, 0xBC, 0x00, 0xB0});
        });
        uint8_t answer[9];
        uint32_t read = 0;
        const bool ok = port.ReadPort(answer, 9, read, 2000);
        const auto returned = Clock::now();
        far.join();
        if (!ok) {
            std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
            return 1;
        }
        latencyUs.push_back(std::chrono::duration<double, std::micro>(returned - sent).count());
    }
    std::sort(latencyUs.begin(), latencyUs.end());
    std::printf("reply complete -> ReadPort returns, %d rounds: median %.0f us, 90%% %.0f us, max %.0f us\n", Rounds,
                latencyUs[Rounds / 2], latencyUs[Rounds * 9 / 10], latencyUs.back());
    return 0;
}
