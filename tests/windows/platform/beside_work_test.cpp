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

}  // namespace
}  // namespace quorvel
