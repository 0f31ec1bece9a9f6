// Work beside the window: it runs on another thread while the window's
// thread goes on dispatching, what follows it runs back on the window's
// thread, one piece after another, and a command's next piece comes before
// the pieces of commands that were waiting.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/background_work.h"
#include "test_support.h"

namespace quorvel {
namespace {

using testing::PumpUntil;
using testing::SettleBesideWork;

TEST(BesideWork, WorkRunsOnAWorkerAndWhatFollowsOnTheWindowThread) {
    const DWORD windowThread = GetCurrentThreadId();
    DWORD workThread = 0;
    DWORD thenThread = 0;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    RunBeside([&] {
        workThread = GetCurrentThreadId();
        WaitForSingleObject(release, 10000);  // a slow drive
    },
              [&] { thenThread = GetCurrentThreadId(); });
    // RunBeside returned while the work is still waiting: the window's
    // thread is free, and nothing of the work's outcome has run yet.
    EXPECT_EQ(thenThread, 0u);
    EXPECT_FALSE(BesideWorkIdle());
    SetEvent(release);
    ASSERT_TRUE(SettleBesideWork(10000));
    CloseHandle(release);
    EXPECT_NE(workThread, 0u);
    EXPECT_NE(workThread, windowThread);
    EXPECT_EQ(thenThread, windowThread);
}

TEST(BesideWork, PiecesRunInOrderAndACommandsNextPieceGoesFirst) {
    std::vector<std::string> steps;
    // Command A asks between its two pieces; command B was started before A's
    // second piece: it runs after the whole of A.
    RunBeside([&] { steps.push_back("A1 work"); },
              [&] {
                  steps.push_back("A1 then");
                  RunBeside([&] { steps.push_back("A2 work"); },
                            [&] { steps.push_back("A2 then"); });
              });
    RunBeside([&] { steps.push_back("B work"); }, [&] { steps.push_back("B then"); });
    ASSERT_TRUE(SettleBesideWork(10000));
    EXPECT_EQ(steps, (std::vector<std::string>{"A1 work", "A1 then", "A2 work", "A2 then",
                                               "B work", "B then"}));
}

TEST(BesideWork, AnExceptionInTheWorkEndsOnlyThatPiece) {
    bool followed = false;
    bool next = false;
    RunBeside([] { throw std::runtime_error("out of memory"); }, [&] { followed = true; });
    RunBeside([&] { next = true; }, nullptr);
    ASSERT_TRUE(SettleBesideWork(10000));
    EXPECT_TRUE(followed);
    EXPECT_TRUE(next);
}



TEST(RunAsync, ATicketsResultComesBackUnlessDroppedAndAThrowIsAFailure) {
    struct Outcome {
        bool told = false;
        bool failed = false;
    };
    Outcome plain, throwing, dropped;
    const Ticket a = RunAsync([] {}, [&](bool failed) { plain = {true, failed}; });
    const Ticket b = RunAsync([] { throw std::runtime_error("out of memory"); },
                              [&](bool failed) { throwing = {true, failed}; });
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    const Ticket c = RunAsync([release] { WaitForSingleObject(release, 10000); },
                              [&](bool failed) { dropped = {true, failed}; });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    DropTicket(c);  // a newer request replaced it
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return plain.told && throwing.told; }, 10000));
    ASSERT_TRUE(PumpUntil([] { return JobsPending(JobKind::MayBeLeft) == 0; }, 10000));
    PumpUntil([] { return false; }, 100);
    CloseHandle(release);
    EXPECT_FALSE(plain.failed);
    EXPECT_TRUE(throwing.failed);
    EXPECT_FALSE(dropped.told);
}

TEST(RunAsync, TheWindowWaitsForWorkThatMustFinishWithABound) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    bool told = false;
    ASSERT_NE(RunAsync([release] { WaitForSingleObject(release, 10000); },
                       [&](bool) { told = true; }, JobKind::MustFinish),
              0u);
    ASSERT_NE(RunAsync([release] { WaitForSingleObject(release, 10000); }, nullptr), 0u);
    EXPECT_EQ(WorkersRunning(JobKind::MustFinish), 1u);
    EXPECT_EQ(WorkersRunning(JobKind::MayBeLeft), 1u);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(WaitForWorkers(JobKind::MustFinish, 300));  // a disk that does not answer
    EXPECT_GE(GetTickCount64() - start, 250u);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    SetEvent(release);
    EXPECT_TRUE(WaitForWorkers(JobKind::MustFinish, 10000));
    EXPECT_EQ(WorkersRunning(JobKind::MustFinish), 0u);
    // Ended, but what follows it has not run: still pending.
    EXPECT_EQ(JobsPending(JobKind::MustFinish), 1u);
    ASSERT_TRUE(PumpUntil([&] { return told; }, 10000));
    EXPECT_EQ(JobsPending(JobKind::MustFinish), 0u);
    ASSERT_TRUE(WaitForWorkers(JobKind::MayBeLeft, 10000));
    PumpUntil([] { return JobsPending(JobKind::MayBeLeft) == 0; }, 10000);
    CloseHandle(release);
}

TEST(BesideWork, OnceStoppedWaitingPiecesAreDroppedAndTheRunningOneEnds) {
    std::vector<std::string> steps;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    RunBeside([release] { WaitForSingleObject(release, 10000); },
              [&] { steps.push_back("running then"); }, JobKind::MustFinish);
    RunBeside([&] { steps.push_back("waiting work"); }, [&] { steps.push_back("waiting then"); });
    StopTakingWork();  // the window closes
    RunBeside([&] { steps.push_back("late work"); }, nullptr);
    SetEvent(release);
    ASSERT_TRUE(SettleBesideWork(10000));
    CloseHandle(release);
    TakeWorkAgain();
    EXPECT_EQ(steps, (std::vector<std::string>{"running then"}));
    bool again = false;
    RunBeside(nullptr, [&] { again = true; });
    ASSERT_TRUE(SettleBesideWork(10000));
    EXPECT_TRUE(again);
}

}  // namespace
}  // namespace quorvel
