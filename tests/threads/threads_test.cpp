// Calls from a second thread while one runs, through the exports against the simulated board: the
// running call ends as if alone, the second is refused at once with a text of its own and sends
// nothing, and the running call's last-error text stays. Built twice: with the project's
// sanitizers and with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/bsl_board.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "support/simulated_board.h"
#include "support/wire_frames.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace {

using vantor::test::LastError;
using vantor::test::RecordingWindow;
using vantor::test::SimulatedBoard;
using vantor::test::SkippingTime;

constexpr uint16_t Address = 0x1100;
constexpr size_t Size = 0x80;  // one frame
// What the simulated target's flash holds at Address before each case.
const std::vector<uint8_t> Pattern = [] {
    std::vector<uint8_t> bytes(Size);
    for (size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}();
// Left in the last-error buffer before the first call: a success keeps it, a refusal must too.
constexpr const char* EarlierFailure = "TxData_VANTOR() called with a NULL data buffer";

// A window whose event handling, once armed, lets a second thread make its call and waits until
// that call has returned: the first call is surely running (waiting for its answer) meanwhile,
// and a second call that blocked instead of being refused would never let it go on.
struct HandOverWindow : RecordingWindow {
    HandOverWindow() { window.dispatch = Dispatch; }

    static int Dispatch(void* user, int /*maxEvents*/)
    {
        auto* self = static_cast<HandOverWindow*>(static_cast<RecordingWindow*>(user));
        if (self->ready && self->ready()) {
            self->ready = nullptr;
            self->inDispatch();
        }
        return 0;
    }

    std::function<bool()> ready;
    std::function<void()> inDispatch;
};

// The second thread: it stays, so that what it is told comes from one and the same thread.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Start(std::function<void()> task)
    {
        {
            const std::lock_guard lock(mutex_);
            task_ = std::move(task);
        }
        changed_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !task_; });
    }
    void Run(std::function<void()> task)
    {
        Start(std::move(task));
        Wait();
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return quit_ || task_; });
            if (quit_)
                return;
            lock.unlock();
            task_();
            lock.lock();
            task_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool quit_ = false;
    std::thread thread_;
};

// Waits for flag without ordering anything; the bound only makes a second call that blocks fail
// the test instead of hanging it.
void SpinUntil(const std::atomic<bool>& flag)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
}

// What the second thread saw, written by it and read by the test once it has joined.
struct SecondCall {
    int result = -1;
    std::string text;  // its GetLastError_VANTOR right after, on its own thread
    int isOpen = -1;
};

class SecondThread : public ::testing::Test {
protected:
    SecondThread() : board({}, vantor::test::MakeMsp430("F149")) {}

    void SetUp() override
    {
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
        ASSERT_TRUE(vantor::test::UnlockErasedTargetThroughExports());
        ASSERT_EQ(TxData_VANTOR(Address, Pattern.data(), static_cast<uint32_t>(Size), 1), 1) << LastError();
        ASSERT_EQ(TxData_VANTOR(Address, nullptr, 1, 0), 0);
        ASSERT_EQ(LastError(), EarlierFailure);
        board.TargetBytes();
        board.ReceivedBytes();
        board.ClearRecords();
    }

    void TearDown() override
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
    }

    uint64_t FramesSoFar()
    {
        uint64_t frames = 0;
        board.adapter.WithTarget([&](vantor::sim::Target& target) {
            frames = static_cast<vantor::sim::Msp430Target&>(target).Statistics().frames;
        });
        return frames;
    }

    std::vector<uint8_t> Target(uint16_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        board.adapter.WithTarget([&](vantor::sim::Target& target) {
            bytes = static_cast<vantor::sim::Msp430Target&>(target).Dump(address, count);
        });
        return bytes;
    }

    // The answer to the next frame comes late, so that the call that sends it surely waits for it
    // (and serves the window meanwhile). Returns that frame's number.
    uint64_t DelayNextAnswer()
    {
        const uint64_t frame = FramesSoFar() + 1;
        vantor::sim::BslFaults faults;
        faults.delay = std::chrono::milliseconds(100);
        faults.delayFrame = frame;
        board.adapter.WithTarget(
            [&](vantor::sim::Target& target) { static_cast<vantor::sim::Msp430Target&>(target).SetFaults(faults); });
        return frame;
    }

    // Runs first on this thread; while it waits for the answer to its frame, second runs on
    // another thread and returns before first may go on.
    int RunPair(const std::function<int()>& first, const std::function<int()>& second, SecondCall& seen)
    {
        const uint64_t frame = DelayNextAnswer();

        // Relaxed on purpose: the hand-over orders nothing for ThreadSanitizer, so that whatever
        // the second call touches of the running call's state shows as a race.
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
        worker.Start([&] {
            SpinUntil(go);
            seen.result = second();
            seen.text = LastError();
            seen.isOpen = IsOpen_VANTOR();
            done.store(true, std::memory_order_relaxed);
        });
        window.ready = [&] { return FramesSoFar() >= frame; };
        window.inDispatch = [&] {
            go.store(true, std::memory_order_relaxed);
            SpinUntil(done);
        };
        const int result = first();
        go.store(true, std::memory_order_relaxed);  // should the first call never have waited
        worker.Wait();
        window.ready = nullptr;
        return result;
    }

    SkippingTime time;
    SimulatedBoard board;
    HandOverWindow window;
    Worker worker;
};

enum class First { Read, Write };

struct PairCase {
    const char* name;
    First first;
    std::function<int(const SimulatedBoard&)> second;
    int refusedResult;
    std::string text;  // the second thread's GetLastError_VANTOR right after its call
};

void PrintTo(const PairCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string Refusal(const std::string& exportName)
{
    return exportName + "() refused: another thread's call is running";
}

// Untouched by the first call of every case: a second call that wrote would show here.
constexpr uint16_t OtherAddress = 0x1280;
// Erased, where the first call of a Write case writes.
constexpr uint16_t WriteAddress = 0x1200;

class SecondCallWhileOneRuns : public SecondThread, public ::testing::WithParamInterface<PairCase> {};

TEST_P(SecondCallWhileOneRuns, IsRefusedAndTheRunningCallEndsAsIfAlone)
{
    const PairCase& row = GetParam();
    const bool reading = row.first == First::Read;
    const std::vector<uint8_t> written(Size, 0x5A);
    std::vector<uint8_t> read(Size, 0);
    uint32_t received = 0;
    SecondCall seen;
    const int result = RunPair(
        [&] {
            return reading ? RxData_VANTOR(Address, read.data(), static_cast<uint32_t>(Size), &received)
                           : TxData_VANTOR(WriteAddress, written.data(), static_cast<uint32_t>(Size), 0);
        },
        [&] { return row.second(board); }, seen);

    EXPECT_EQ(seen.result, row.refusedResult);
    EXPECT_EQ(seen.text, row.text);
    EXPECT_EQ(seen.isOpen, 1) << "the port stays open, and asking is safe while a call runs";

    ASSERT_EQ(result, 1) << LastError();
    if (reading) {
        EXPECT_EQ(received, Size);
        EXPECT_EQ(read, Pattern);
    } else {
        EXPECT_EQ(Target(WriteAddress, Size), written);
    }
    EXPECT_EQ(LastError(), EarlierFailure) << "the refusal left the running call's text alone";
    EXPECT_EQ(IsOpen_VANTOR(), 1);

    // The first call's one frame and nothing else: no adapter command, no second frame.
    const std::string frame = std::string(reading ? "14@" : "12@") + (reading ? "1100" : "1200") + "+128";
    EXPECT_EQ(vantor::test::Summaries(vantor::test::ParseWireFrames(board.TargetBytes())),
              std::vector<std::string>{frame});
    const size_t frameBytes = 1 + 8 + (reading ? 0 : Size) + 2;
    EXPECT_EQ(board.ReceivedBytes(frameBytes).size(), frameBytes);
    EXPECT_EQ(Target(OtherAddress, Size), std::vector<uint8_t>(Size, 0xFF));

    // The call is over: another thread's call now runs, and its failure's text is everybody's.
    int later = -1;
    worker.Run([&] { later = RxData_VANTOR(Address, nullptr, 1, nullptr); });
    EXPECT_EQ(later, 0);
    EXPECT_EQ(LastError(), "RxData_VANTOR() called with a NULL buffer");
}

int RefusedRead(const SimulatedBoard& /*board*/)
{
    std::vector<uint8_t> bytes(16, 0xEE);
    uint32_t received = 99;
    const int result = RxData_VANTOR(Address, bytes.data(), static_cast<uint32_t>(bytes.size()), &received);
    // The out-parameter is zeroed as for any failure; the buffer is not touched.
    return result == 0 && received == 0 && bytes == std::vector<uint8_t>(16, 0xEE) ? 0 : -2;
}

int RefusedWrite(const SimulatedBoard& /*board*/)
{
    const std::vector<uint8_t> bytes(16, 0x00);
    return TxData_VANTOR(OtherAddress, bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
}

int RefusedClose(const SimulatedBoard& /*board*/)
{
    Close_VANTOR();
    return 0;
}

int RefusedOpen(const SimulatedBoard& board)
{
    return Open_VANTOR(board.Path().c_str(), 9600);
}

// Returns the length of the text it gave.
int RefusedGetLastError(const SimulatedBoard& /*board*/)
{
    char text[1024];
    return static_cast<int>(GetLastError_VANTOR(text, sizeof text));
}

const std::string GetLastErrorRefusal = Refusal("GetLastError_VANTOR");

INSTANTIATE_TEST_SUITE_P(
    Pairs, SecondCallWhileOneRuns,
    ::testing::Values(PairCase{"ReadAndRead", First::Read, RefusedRead, 0, Refusal("RxData_VANTOR")},
                      PairCase{"ReadAndWrite", First::Read, RefusedWrite, 0, Refusal("TxData_VANTOR")},
                      // Returning nothing, a refused Close leaves no text: the other thread's
                      // GetLastError_VANTOR is then itself refused.
                      PairCase{"ReadAndClose", First::Read, RefusedClose, 0, GetLastErrorRefusal},
                      PairCase{"ReadAndOpen", First::Read, RefusedOpen, 0, Refusal("Open_VANTOR")},
                      PairCase{"WriteAndGetLastError", First::Write, RefusedGetLastError,
                               static_cast<int>(GetLastErrorRefusal.size()), GetLastErrorRefusal}),
    [](const auto& row) { return std::string(row.param.name); });

// The refused thread keeps its refusal's text until it fails again, whoever runs meanwhile; the
// thread whose call ran never sees it.
TEST_F(SecondThread, ARefusalsTextStaysWithTheRefusedThread)
{
    std::vector<uint8_t> read(Size, 0);
    uint32_t received = 0;
    SecondCall seen;
    ASSERT_EQ(RunPair([&] { return RxData_VANTOR(Address, read.data(), static_cast<uint32_t>(Size), &received); },
                      [] { return PowerOff_VANTOR(); }, seen),
              1)
        << LastError();
    EXPECT_EQ(seen.result, 0);
    const std::string refusal = Refusal("PowerOff_VANTOR");
    EXPECT_EQ(seen.text, refusal);

    std::string text;
    worker.Run([&] { text = LastError(); });
    EXPECT_EQ(text, refusal) << "kept after the running call ended";
    EXPECT_EQ(LastError(), EarlierFailure);
    int powerOn = -1;
    worker.Run([&] {
        powerOn = PowerOn_VANTOR();
        text = LastError();
    });
    EXPECT_EQ(powerOn, 1);
    EXPECT_EQ(text, refusal) << "a success keeps the text";
    worker.Run([&] {
        SetPatchFile_VANTOR(nullptr);
        text = LastError();
    });
    EXPECT_EQ(text, "SetPatchFile_VANTOR() called with a NULL path");
    EXPECT_EQ(LastError(), text);
}

// The kind goes with the text: the refused thread reads its refusal's kind, and keeps it until it
// fails again; the thread whose call ran keeps the kind of its own last failure.
TEST_F(SecondThread, ARefusalsKindStaysWithTheRefusedThread)
{
    std::vector<uint8_t> read(Size, 0);
    uint32_t received = 0;
    SecondCall seen;
    int32_t seenKind = VantorFailureNone;
    ASSERT_EQ(RunPair([&] { return RxData_VANTOR(Address, read.data(), static_cast<uint32_t>(Size), &received); },
                      [&] {
                          const int result = PowerOff_VANTOR();
                          seenKind = GetLastErrorKind_VANTOR();
                          return result;
                      },
                      seen),
              1)
        << LastError();
    EXPECT_EQ(seen.result, 0);
    EXPECT_EQ(seenKind, VantorFailureBusy);
    EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureUsage) << "the earlier NULL buffer's";
    int32_t kind = VantorFailureNone;
    worker.Run([&] { kind = GetLastErrorKind_VANTOR(); });
    EXPECT_EQ(kind, VantorFailureBusy) << "kept after the running call ended";
    worker.Run([&] {
        PowerOn_VANTOR();
        kind = GetLastErrorKind_VANTOR();
    });
    EXPECT_EQ(kind, VantorFailureBusy) << "a success keeps the kind";
}

// Code run from the window's dispatch callback is on the running call's own thread: a call back
// in goes ahead as it always did (the header asks programs not to make one).
TEST_F(SecondThread, TheRunningThreadIsNotRefused)
{
    std::string text;
    int isOpen = -1;
    const uint64_t frame = DelayNextAnswer();
    window.ready = [&] { return FramesSoFar() >= frame; };
    window.inDispatch = [&] {
        text = LastError();
        isOpen = IsOpen_VANTOR();
    };
    std::vector<uint8_t> read(Size, 0);
    uint32_t received = 0;
    ASSERT_EQ(RxData_VANTOR(Address, read.data(), static_cast<uint32_t>(Size), &received), 1) << LastError();
    EXPECT_EQ(text, EarlierFailure);
    EXPECT_EQ(isOpen, 1);
    EXPECT_EQ(read, Pattern);
}

}  // namespace
