#pragma once
// Looks for the game client's folder on this computer, without writing
// anything anywhere: in the folders that the registry's uninstall entries
// name (each with two levels below it) and on every fixed drive (its root and
// its "Program Files" folders, each with three levels below). A folder is the
// client's when it holds a ClientZips.txt that IsPackageList accepts.
//
// Each place is searched level by level (shallow before deep), and within a
// level the folders whose names look like a game's or a publisher's first
// (InterestOfFolder). The walk never follows a junction or symbolic link (a
// folder with FILE_ATTRIBUTE_REPARSE_POINT) below a place, skips folders it
// cannot read, the Windows folder, the hidden system folders and the other
// folders where a client never is (InterestOfFolder), and searches only
// places on fixed drives (never a network or removable drive). It ends at
// its time or folder budget or as soon as its stop flag is set.
//
// GameFolderSearchRunner runs it beside the window:
//
//     runner.Start([](Ticket ticket) {
//         if (auto result = runner.TakeResult(ticket)) { ... result->found ... }
//     }, DefaultSearchScope());
//     // the user chose a folder, or the window closes:
//     runner.Stop();   // returns at once; nothing is delivered afterwards

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/background_work.h"
#include "platform/scoped_handles.h"
#include "gamefolder/game_folder_clues.h"

namespace quorvel {

// A registry key whose subkeys are uninstall entries, read in one registry
// view (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
struct UninstallKey {
    HKEY root;
    std::wstring path;
    REGSAM view;
};

// Where a search looks, in this order.
struct SearchScope {
    std::vector<SearchPlace> places;  // searched first, as given
    std::vector<UninstallKey> uninstallKeys;
    std::vector<std::wstring> driveRoots;  // "C:\", searched with their Program Files folders
    bool everyFixedDrive = false;          // and the roots of all fixed drives besides
};

// What the program searches: HKLM and HKCU
// Software\Microsoft\Windows\CurrentVersion\Uninstall in both registry views,
// and every fixed drive. The drives are listed when the search runs.
SearchScope DefaultSearchScope();

struct SearchLimits {
    std::uint32_t timeMilliseconds = 2000;  // from the start, registry reading included
    // Folders looked at: a bound of its own where the clock is coarse, above
    // what the time budget allows on a fast disk (a drive of 100,050
    // folders is searched whole).
    std::size_t folders = 250000;
};

struct FoundGameFolder {
    std::wstring folder;
    // The later of the folder's and its ClientZips.txt's last write time, in
    // FILETIME units (100 ns since 1601, UTC).
    std::uint64_t lastChange = 0;
};

enum class SearchEnd {
    Finished,      // every place was searched
    TimeBudget,    // out of time
    FolderBudget,  // looked at as many folders as allowed
    Stopped,       // the stop flag was set
    Failed,        // the search itself failed (memory ran out): nothing found
};

struct GameFolderSearchResult {
    std::vector<FoundGameFolder> found;  // most recently changed first
    std::size_t foldersLookedAt = 0;     // folders opened or probed, unreadable ones not counted
    SearchEnd end = SearchEnd::Finished;
};

// The roots ("C:\") of the fixed drives, in drive letter order.
std::vector<std::wstring> FixedDriveRoots();

// The folders that the entries under `keys` name (InstallLocation, else the
// folder of DisplayIcon, else of UninstallString), tidied, in registry
// order; each entry gives at most one folder. Stops early when `stop` is set.
std::vector<std::wstring> UninstallFolders(const std::vector<UninstallKey>& keys,
                                           const std::atomic<bool>& stop);

// The places of `scope` in search order (its own places, then those of
// PlanSearchPlaces), without those that are not on a fixed drive.
std::vector<SearchPlace> ResolveSearchPlaces(const SearchScope& scope,
                                             const std::atomic<bool>& stop);

// Searches `places` in their order, each breadth first down to its depth.
GameFolderSearchResult SearchPlaces(const std::vector<SearchPlace>& places,
                                    const SearchLimits& limits, const std::atomic<bool>& stop);

// ResolveSearchPlaces and SearchPlaces within one time budget.
GameFolderSearchResult SearchForGameFolders(const SearchScope& scope, const SearchLimits& limits,
                                            const std::atomic<bool>& stop);

// A search as a runner runs it: SearchForGameFolders, or one of the same
// shape that ends when `stop` is set.
using GameFolderSearch = std::function<GameFolderSearchResult(
    const SearchScope& scope, const SearchLimits& limits, const std::atomic<bool>& stop)>;

// Runs one search at a time beside the window (RunAsync) and says when it
// has ended. All members are called on the window's thread.
class GameFolderSearchRunner {
public:
    // Each search that Start starts runs `search` on its worker.
    explicit GameFolderSearchRunner(GameFolderSearch search = SearchForGameFolders)
        : search_(std::move(search)) {}
    ~GameFolderSearchRunner() { Stop(); }
    GameFolderSearchRunner(const GameFolderSearchRunner&) = delete;
    GameFolderSearchRunner& operator=(const GameFolderSearchRunner&) = delete;

    // Starts a search; when it ends by itself (not by Stop), `ended` is
    // called on the window's thread with the returned ticket, and
    // TakeResult(ticket) then gives the result. A search that throws
    // (memory ran out) ends so too, its result empty and SearchEnd::Failed.
    // Returns 0, starting nothing, while an earlier search is running or its
    // result has not been taken (Stop ends both), or when no thread can be
    // started.
    Ticket Start(std::function<void(Ticket)> ended, SearchScope scope, SearchLimits limits = {});

    // Ends a running search and drops its result: `ended` is not called for
    // it. Waits for the worker at most kStopWaitMs (it checks its stop flag
    // between directory entries, so it ends at once unless a file system
    // call of its own hangs); a worker still running then is let go and
    // ends alone, delivering nothing.
    void Stop();

    static constexpr DWORD kStopWaitMs = 500;

    bool Running() const;

    // The result of the search of `ticket`; nothing when that search was
    // stopped, replaced by a newer one, has not ended, or was taken already.
    std::optional<GameFolderSearchResult> TakeResult(Ticket ticket);

private:
    // What the runner and its worker share; the worker's closure holds its
    // own reference, so a worker that Stop let go of never touches freed
    // memory.
    struct Job {
        std::atomic<bool> stop{false};
        GameFolderSearch search;
        SearchScope scope;
        SearchLimits limits;
        GameFolderSearchResult result;  // written by the worker, read after it has ended
        bool ended = false;             // window's thread: the result is there
    };

    // Waits for the worker at most `limitMs`; true when it has ended (or
    // none runs).
    bool Join(DWORD limitMs);

    GameFolderSearch search_;
    ScopedHandle thread_;
    std::shared_ptr<Job> job_;
    Ticket ticket_ = 0;
};

}  // namespace quorvel
