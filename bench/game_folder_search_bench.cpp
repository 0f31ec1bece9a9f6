// The game folder search over a large tree, and the window beside it.
//
//     game_folder_search_bench.exe ROOT [runs]
//
// ROOT is a drive root (or folder) holding the tree to search; the driver
// bench/game_folder_search.py makes a tree of 100,000 folders, maps it to a
// drive letter and runs this program. Printed, each as the median of `runs`:
//   - the search of ROOT with the program's limits (2 s, 100,000 folders) and
//     without limits: time, folders looked at, why it ended, folders found;
//   - a window pumping messages while the runner searches ROOT on its worker
//     thread: the longest gap between two dispatched messages (the window
//     posts itself a message at each one, so it is never idle);
//   - how long Stop takes in the middle of a search;
//   - once, the program's own search (registry and every fixed drive) on this
//     machine.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "gamefolder/game_folder_search.h"
#include "platform/path_text.h"

namespace {

using quorvel::GameFolderSearchResult;
using quorvel::GameFolderSearchRunner;
using quorvel::SearchEnd;
using quorvel::SearchLimits;
using quorvel::SearchScope;
using Clock = std::chrono::steady_clock;

constexpr UINT kDone = WM_APP + 1;
constexpr UINT kTick = WM_APP + 2;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const char* EndName(SearchEnd end) {
    switch (end) {
    case SearchEnd::Finished: return "finished";
    case SearchEnd::TimeBudget: return "time budget";
    case SearchEnd::FolderBudget: return "folder budget";
    case SearchEnd::Stopped: return "stopped";
    case SearchEnd::Failed: return "failed";
    }
    return "?";
}

void SearchRuns(const char* label, const SearchScope& scope, const SearchLimits& limits, int runs) {
    std::vector<double> times;
    GameFolderSearchResult last;
    for (int i = 0; i < runs; ++i) {
        const std::atomic<bool> stop{false};
        const auto start = Clock::now();
        last = quorvel::SearchForGameFolders(scope, limits, stop);
        times.push_back(Milliseconds(Clock::now() - start));
    }
    const double ms = Median(times);
    std::printf("%-34s %9.1f ms  %7zu folders looked at (%6.0f folders/s)  ended: %-13s found: %zu\n",
                label, ms, last.foldersLookedAt, ms > 0 ? last.foldersLookedAt * 1000.0 / ms : 0.0,
                EndName(last.end), last.found.size());
    for (const auto& found : last.found) std::printf("    %ls\n", found.folder.c_str());
}

// Where the time of a search goes under this system: the cost of each
// kind of file system call the walk makes, on `count` folders of the tree
// (ROOT\a00\bNN and ROOT\a00\bNN\cMM), in microseconds per call.
void CallCosts(const std::wstring& root, int count) {
    std::vector<std::wstring> middles, leaves;
    for (int b = 0; b < 50 && static_cast<int>(leaves.size()) < count; ++b) {
        wchar_t middle[64];
        std::swprintf(middle, 64, L"a%02d\\b%02d", 49 - b % 50, b);
        middles.push_back(root + middle);
        for (int c = 0; c < 39 && static_cast<int>(leaves.size()) < count; ++c) {
            wchar_t leaf[16];
            std::swprintf(leaf, 16, L"\\c%02d", c);
            leaves.push_back(root + middle + leaf);
        }
    }
    auto time = [&](const char* what, const std::vector<std::wstring>& folders, auto call) {
        const auto start = Clock::now();
        std::size_t entries = 0;
        for (const std::wstring& folder : folders) entries += call(folder);
        const double us = Milliseconds(Clock::now() - start) * 1000 / folders.size();
        std::printf("  %-58s %7.1f us per folder (%zu entries)\n", what, us, entries);
    };
    auto list = [](const std::wstring& pattern) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) return std::size_t{0};
        std::size_t n = 1;
        while (FindNextFileW(find, &data)) ++n;
        FindClose(find);
        return n;
    };
    std::printf("cost of the calls (%zu leaf folders, %zu folders above them)\n", leaves.size(),
                middles.size());
    time("list a folder of 39 subfolders (FindFirstFileExW *)", middles,
         [&](const std::wstring& f) { return list(f + L"\\*"); });
    time("probe leaf\\ClientZips.txt (GetFileAttributesExW), absent", leaves,
         [](const std::wstring& f) {
             WIN32_FILE_ATTRIBUTE_DATA data{};
             return std::size_t(GetFileAttributesExW((f + L"\\ClientZips.txt").c_str(),
                                                     GetFileExInfoStandard, &data) ? 1 : 0);
         });
    time("list an empty leaf (FindFirstFileExW *)", leaves,
         [&](const std::wstring& f) { return list(f + L"\\*"); });
    time("find leaf\\ClientZips.txt (FindFirstFileExW, exact name)", leaves,
         [&](const std::wstring& f) { return list(f + L"\\ClientZips.txt"); });
    time("path, key and queue entry of a folder (no system call)", leaves,
         [](const std::wstring& f) {
             std::wstring child = quorvel::JoinPath(f, L"c00");
             return quorvel::FolderKey(child).size() / 1000;
         });
}

struct PumpState {
    Clock::time_point lastDispatch;
    Clock::duration longestGap{};
    long dispatched = 0;
    bool done = false;
    WPARAM doneTicket = 0;
};
PumpState* g_pump = nullptr;

LRESULT CALLBACK PumpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTick) {
        PostMessageW(window, kTick, 0, 0);  // keep the queue busy
        return 0;
    }
    if (message == kDone) {
        g_pump->done = true;
        g_pump->doneTicket = wParam;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the search on the runner while this thread pumps; returns the
// longest gap between two dispatched messages, in ms.
double PumpDuringSearch(HWND window, const SearchScope& scope, const SearchLimits& limits,
                        double* searchMs, std::size_t* lookedAt) {
    PumpState state;
    g_pump = &state;
    GameFolderSearchRunner runner;
    PostMessageW(window, kTick, 0, 0);
    const auto start = Clock::now();
    state.lastDispatch = start;
    const auto told = [window](quorvel::Ticket ticket) {
        PostMessageW(window, kDone, static_cast<WPARAM>(ticket), 0);
    };
    if (!runner.Start(told, scope, limits)) return -1;
    MSG message;
    while (!state.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
        const auto now = Clock::now();
        state.longestGap = std::max(state.longestGap, now - state.lastDispatch);
        state.lastDispatch = now;
        ++state.dispatched;
    }
    *searchMs = Milliseconds(Clock::now() - start);
    const auto result = runner.TakeResult(state.doneTicket);
    *lookedAt = result ? result->foldersLookedAt : 0;
    // Drain the tick so that the next round starts with an empty queue.
    while (PeekMessageW(&message, window, kTick, kTick, PM_REMOVE)) {
    }
    g_pump = nullptr;
    return Milliseconds(state.longestGap);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: game_folder_search_bench ROOT [runs]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;

    SearchScope tree;
    tree.driveRoots = {root};
    const SearchLimits programLimits;  // the program's own
    SearchLimits unlimited;
    unlimited.timeMilliseconds = 600000;
    unlimited.folders = static_cast<std::size_t>(-1);

    std::printf("tree %ls, median of %d\n", root.c_str(), runs);
    SearchRuns("search, program's limits", tree, programLimits, runs);
    SearchRuns("search, no limits", tree, unlimited, runs);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PumpProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorvelSearchBench";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"search bench", WS_OVERLAPPEDWINDOW,
                                  0, 0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    std::vector<double> gaps;
    std::vector<double> searchTimes;
    std::size_t lookedAt = 0;
    for (int i = 0; i < runs; ++i) {
        double searchMs = 0;
        gaps.push_back(PumpDuringSearch(window, tree, programLimits, &searchMs, &lookedAt));
        searchTimes.push_back(searchMs);
    }
    std::printf("%-34s %9.1f ms  %7zu folders looked at  longest gap between dispatched "
                "messages: %.1f ms (worst run %.1f ms)\n",
                "runner, window pumping", Median(searchTimes), lookedAt, Median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    DestroyWindow(window);

    std::vector<double> stops;
    for (int i = 0; i < runs; ++i) {
        GameFolderSearchRunner runner;
        if (!runner.Start(nullptr, tree, unlimited)) return 1;
        Sleep(500);
        const auto start = Clock::now();
        runner.Stop();
        stops.push_back(Milliseconds(Clock::now() - start));
    }
    std::printf("%-34s %9.3f ms (worst %.3f ms)\n", "Stop during a search", Median(stops),
                *std::max_element(stops.begin(), stops.end()));

    // After the searches, which must meet the tree as the program does.
    CallCosts(root, 2000);
    SearchRuns("program's own search here", quorvel::DefaultSearchScope(), programLimits, 1);
    return 0;
}
