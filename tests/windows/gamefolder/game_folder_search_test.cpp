// The game folder search on a drive of the test's own (a temporary folder
// mapped to a free drive letter), through the real registry and file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scoped_handles.h"
#include "test_drive.h"
#include "gamefolder/game_folder_search.h"
#include "themes/theme_catalog.h"

namespace quorvel {

void PrintTo(SearchEnd end, std::ostream* out) {
    const char* const names[] = {"Finished", "TimeBudget", "FolderBudget", "Stopped", "Failed"};
    *out << names[static_cast<int>(end)];
}

namespace {

using testing::RunUnixScript;
using testing::TestDrive;
using testing::UnixPath;

std::string_view NoPackage(int) { return {}; }

// The client's own list has the same frame as ours: theme 4's list stands in.
std::string ClientList() { return std::string(MakeThemeCatalog(NoPackage)[3].clientZipsText); }

// A ClientZips.txt that names no package: no list of a client.
constexpr std::string_view kDecoyList = "[Zips]\r\nAatrox\r\nPatchData\r\n";

// 2021-01-01 and a day, in FILETIME units.
constexpr unsigned long long kOld = 132539328000000000ull;
constexpr unsigned long long kDay = 864000000000ull;

std::vector<std::wstring> Folders(const GameFolderSearchResult& result) {
    std::vector<std::wstring> folders;
    for (const FoundGameFolder& found : result.found) folders.push_back(found.folder);
    return folders;
}

class GameFolderSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(drive_.Ready()) << drive_.Problem();
    }

    SearchScope DriveOnly() const {
        SearchScope scope;
        scope.driveRoots = {drive_.Root()};
        return scope;
    }

    GameFolderSearchResult Search(const SearchScope& scope, SearchLimits limits = {}) {
        limits.timeMilliseconds = 60000;  // only a stuck walk gets near this
        const std::atomic<bool> stop{false};
        return SearchForGameFolders(scope, limits, stop);
    }

    TestDrive drive_;
};

TEST_F(GameFolderSearchTest, FindsClientsDownToThreeLevelsAndNoDecoy) {
    const std::string list = ClientList();
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Studio\\Client\\ClientZips.txt", list));
    ASSERT_TRUE(drive_.WriteFile(L"Program Files\\Vendor\\Game\\Client\\ClientZips.txt", list));
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Decoy\\Client\\ClientZips.txt", kDecoyList));
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Deeper\\Still\\Client\\ClientZips.txt", list));
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Listed\\ClientZips.txt\\Aatrox.zip", list));  // a folder
    // The more recently changed client comes first: the one whose list
    // changed last, though its folder is older.
    ASSERT_TRUE(drive_.SetLastWrite(L"Games\\Studio\\Client", kOld + 2 * kDay));
    ASSERT_TRUE(drive_.SetLastWrite(L"Games\\Studio\\Client\\ClientZips.txt", kOld));
    ASSERT_TRUE(drive_.SetLastWrite(L"Program Files\\Vendor\\Game\\Client", kOld));
    ASSERT_TRUE(drive_.SetLastWrite(L"Program Files\\Vendor\\Game\\Client\\ClientZips.txt",
                                    kOld + 3 * kDay));

    const GameFolderSearchResult result = Search(DriveOnly());

    EXPECT_EQ(result.end, SearchEnd::Finished);
    // Three levels below "Program Files", and three below the root; the
    // decoy, the client four levels down and the folder named like the list
    // are not the client's.
    EXPECT_EQ(Folders(result),
              (std::vector<std::wstring>{drive_.Path(L"Program Files\\Vendor\\Game\\Client"),
                                         drive_.Path(L"Games\\Studio\\Client")}));
    ASSERT_EQ(result.found.size(), 2u);
    EXPECT_EQ(result.found[0].lastChange, kOld + 3 * kDay);
    EXPECT_EQ(result.found[1].lastChange, kOld + 2 * kDay);
    // Root, Games, 5 below it, 5 below those, "Program Files" and 3 below it;
    // "Program Files" is walked once although the root holds it too.
    EXPECT_EQ(result.foldersLookedAt, 1u + 1u + 4u + 4u + 1u + 3u);
}

TEST_F(GameFolderSearchTest, PassesSystemFoldersByAndLooksAtGameNamesFirst) {
    const std::string list = ClientList();
    // Where a client never is: not searched, though each holds one here.
    for (const wchar_t* never : {L"$Recycle.Bin\\S-1-5\\ClientZips.txt",
                                 L"ProgramData\\Microsoft\\Game\\ClientZips.txt",
                                 L"Windows\\Game\\ClientZips.txt",
                                 L"Tools\\node_modules\\ClientZips.txt"}) {
        ASSERT_TRUE(drive_.WriteFile(never, list));
    }
    ASSERT_TRUE(drive_.WriteFile(L"ProgramData\\Vendor\\ClientZips.txt", list));
    // Level 2 holds six folders; the one below a game-named folder is
    // looked at first, though its name sorts last.
    for (const wchar_t* ordinary : {L"a1\\x", L"a2\\x", L"a3\\x", L"a4\\x"})
        ASSERT_TRUE(drive_.MakeFolders(ordinary));
    ASSERT_TRUE(drive_.WriteFile(L"zz Games\\Client\\ClientZips.txt", list));

    const GameFolderSearchResult all = Search(DriveOnly());
    EXPECT_EQ(all.end, SearchEnd::Finished);
    std::vector<std::wstring> found = Folders(all);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{drive_.Path(L"ProgramData\\Vendor"),
                                                drive_.Path(L"zz Games\\Client")}));

    // The root and its 7 searched folders, then one folder of level 2: the
    // game-named one.
    SearchLimits one;
    one.folders = 1 + 7 + 1;
    const GameFolderSearchResult first = Search(DriveOnly(), one);
    EXPECT_EQ(first.end, SearchEnd::FolderBudget);
    EXPECT_EQ(Folders(first), (std::vector<std::wstring>{drive_.Path(L"zz Games\\Client")}));
}

TEST_F(GameFolderSearchTest, FindsFoldersNamedByUninstallEntries) {
    // Both folders are too deep for the walk from the drive's root.
    const std::string list = ClientList();
    ASSERT_TRUE(drive_.WriteFile(L"a\\b\\c\\d\\Installed\\Client\\ClientZips.txt", list));
    ASSERT_TRUE(drive_.WriteFile(L"e\\f\\g\\h\\Game\\ClientZips.txt", list));
    ASSERT_TRUE(drive_.WriteFile(L"i\\j\\k\\l\\Other\\ClientZips.txt", list));

    const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::wstring entryName = L"QuorvelSearchTest" + std::to_wstring(GetCurrentProcessId());
    struct Entry {
        std::wstring key;
        const wchar_t* value;
        std::wstring data;
        DWORD type;
    };
    const Entry entries[] = {
        // InstallLocation wins over the other two.
        {entryName + L"-location", L"InstallLocation", drive_.Path(L"a\\b\\c\\d\\"), REG_SZ},
        {entryName + L"-location", L"DisplayIcon", L"\"" + drive_.Path(L"i\\j\\k\\l\\x.exe") + L"\",0",
         REG_SZ},
        // The folder of the program in a quoted DisplayIcon with an icon index.
        {entryName + L"-icon", L"DisplayIcon", L"\"" + drive_.Path(L"e\\f\\g\\h\\Game\\run.exe") + L"\",0",
         REG_EXPAND_SZ},
        {entryName + L"-icon", L"UninstallString", drive_.Path(L"i\\j\\k\\l\\uninst.exe /S"), REG_SZ},
    };
    struct RemoveEntries {
        std::vector<std::wstring> keys;
        ~RemoveEntries() {
            for (const std::wstring& key : keys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        }
    } cleanup;
    for (const Entry& entry : entries) {
        const std::wstring path = uninstall + entry.key;
        if (std::find(cleanup.keys.begin(), cleanup.keys.end(), path) == cleanup.keys.end()) {
            cleanup.keys.push_back(path);
        }
        ScopedRegistryKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), entry.value, 0, entry.type,
                                 reinterpret_cast<const BYTE*>(entry.data.c_str()),
                                 static_cast<DWORD>((entry.data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    // The program's own registry keys, no drive.
    SearchScope scope;
    scope.uninstallKeys = DefaultSearchScope().uninstallKeys;
    const GameFolderSearchResult result = Search(scope);

    EXPECT_EQ(result.end, SearchEnd::Finished);
    std::vector<std::wstring> found = Folders(result);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{drive_.Path(L"a\\b\\c\\d\\Installed\\Client"),
                                                drive_.Path(L"e\\f\\g\\h\\Game")}));
}

// Under Wine, GetLogicalDrives does not list a drive mapped while the
// process runs, so the system drive stands for "every fixed drive" here.
TEST_F(GameFolderSearchTest, SearchesFixedDrivesWithTheirProgramFilesAndNoOtherDrive) {
    wchar_t windows[MAX_PATH + 1] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH + 1), 2u);
    const std::wstring system(windows, 3);
    std::wstring unused;
    for (wchar_t letter = L'B'; letter <= L'Z' && unused.empty(); ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) unused = root;
    }
    ASSERT_FALSE(unused.empty());
    SearchScope scope = DefaultSearchScope();
    scope.uninstallKeys.clear();
    scope.places = {{unused + L"Game", 2}, {drive_.Path(L"Game"), 2}};
    scope.driveRoots = {drive_.Root(), unused};

    const std::atomic<bool> stop{false};
    const std::vector<SearchPlace> places = ResolveSearchPlaces(scope, stop);
    const auto depthOf = [&](const std::wstring& folder) {
        for (const SearchPlace& place : places) {
            if (place.folder == folder) return place.depth;
        }
        return -1;
    };
    EXPECT_EQ(depthOf(drive_.Path(L"Game")), 2);
    EXPECT_EQ(depthOf(drive_.Root()), 3);
    EXPECT_EQ(depthOf(drive_.Path(L"Program Files")), 3);
    EXPECT_EQ(depthOf(drive_.Path(L"Program Files (x86)")), 3);
    EXPECT_EQ(depthOf(system), 3) << "every fixed drive";
    EXPECT_EQ(depthOf(system + L"Program Files"), 3);
    for (const SearchPlace& place : places) {
        EXPECT_NE(FolderKey(place.folder.substr(0, 3)), FolderKey(unused)) << "not a drive";
    }
}

// Under Wine 8 a Linux symbolic link to a folder is listed as a folder with
// FILE_ATTRIBUTE_REPARSE_POINT (attributes 0x410), as a junction is on
// Windows, so the walk passes it by; links are never needed to end it,
// since every place has a depth, but here they would make a tree of 2^20
// folders and lead to a client outside the drive.
TEST_F(GameFolderSearchTest, LinksAreNotFollowedAndALinkLoopEnds) {
    ASSERT_TRUE(drive_.MakeFolders(L"loop"));
    ASSERT_TRUE(drive_.MakeFolderLink(L"loop\\again", drive_.Folder() + L"\\loop"));
    ASSERT_TRUE(drive_.MakeFolderLink(L"loop\\twice", drive_.Folder() + L"\\loop"));
    ASSERT_TRUE(drive_.MakeFolderLink(L"loop\\root", drive_.Folder()));
    ASSERT_TRUE(drive_.WriteFile(L"elsewhere\\Client\\ClientZips.txt", ClientList()));
    ASSERT_TRUE(drive_.MakeFolderLink(L"loop\\client", drive_.Folder() + L"\\elsewhere\\Client"));
    WIN32_FILE_ATTRIBUTE_DATA link{};
    ASSERT_TRUE(GetFileAttributesExW(drive_.Path(L"loop\\again").c_str(), GetFileExInfoStandard,
                                     &link));
    EXPECT_EQ(link.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

    const std::atomic<bool> stop{false};
    SearchLimits limits;
    limits.timeMilliseconds = 60000;
    const GameFolderSearchResult result =
        SearchPlaces({{drive_.Path(L"loop"), 20}}, limits, stop);

    EXPECT_EQ(result.end, SearchEnd::Finished);
    EXPECT_EQ(result.foldersLookedAt, 1u);
    EXPECT_TRUE(result.found.empty());
    // The client behind the link is found where it really is.
    EXPECT_EQ(Folders(Search(DriveOnly())),
              std::vector<std::wstring>{drive_.Path(L"elsewhere\\Client")});
}

TEST_F(GameFolderSearchTest, EndsAtItsBudgetsAndStopFlag) {
    for (const wchar_t* folder : {L"1\\a", L"1\\b", L"2\\a", L"2\\b", L"3\\a"}) {
        ASSERT_TRUE(drive_.MakeFolders(folder));
    }
    ASSERT_TRUE(drive_.WriteFile(L"3\\a\\ClientZips.txt", ClientList()));
    const std::vector<SearchPlace> places = {{drive_.Root(), 3}};
    const struct {
        const char* name;
        std::uint32_t milliseconds;
        std::size_t folders;
        bool stop;
        SearchEnd end;
        std::size_t lookedAt;
        std::size_t found;
    } cases[] = {
        {"all", 60000, 100, false, SearchEnd::Finished, 9, 1},
        {"exactly enough", 60000, 9, false, SearchEnd::Finished, 9, 1},
        {"folder budget", 60000, 4, false, SearchEnd::FolderBudget, 4, 0},
        {"no time", 0, 100, false, SearchEnd::TimeBudget, 0, 0},
        {"stopped", 60000, 100, true, SearchEnd::Stopped, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::atomic<bool> stop{c.stop};
        SearchLimits limits;
        limits.timeMilliseconds = c.milliseconds;
        limits.folders = c.folders;
        const GameFolderSearchResult result = SearchPlaces(places, limits, stop);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.foldersLookedAt, c.lookedAt);
        EXPECT_EQ(result.found.size(), c.found);
    }
}

// The runner, and what it says on this (the window's) thread.
class RunnerTest : public GameFolderSearchTest {
protected:
    // What the runner calls when a search has ended by itself.
    std::function<void(Ticket)> Told() {
        return [this](Ticket ticket) { told_.push_back(ticket); };
    }

    // Pumps the thread's messages for up to `milliseconds`; the first
    // search said to have ended, if one was (its ticket as wParam).
    std::optional<MSG> WaitForDone(DWORD milliseconds) {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            if (!told_.empty()) {
                MSG done{};
                done.wParam = static_cast<WPARAM>(told_.front());
                told_.erase(told_.begin());
                return done;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= end) return std::nullopt;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                      QS_ALLINPUT);
        }
    }

    std::vector<Ticket> told_;
};

TEST_F(RunnerTest, SaysItEndedAndHandsOverTheResultOnce) {
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Client\\ClientZips.txt", ClientList()));
    GameFolderSearchRunner runner;
    const Ticket ticket = runner.Start(Told(), DriveOnly());
    ASSERT_NE(ticket, 0u);
    EXPECT_EQ(runner.Start(Told(), DriveOnly()), 0u) << "one search at a time";

    const std::optional<MSG> done = WaitForDone(30000);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->wParam, ticket);
    EXPECT_EQ(runner.TakeResult(ticket + 1), std::nullopt);
    const std::optional<GameFolderSearchResult> result = runner.TakeResult(done->wParam);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(Folders(*result), std::vector<std::wstring>{drive_.Path(L"Games\\Client")});
    EXPECT_EQ(runner.TakeResult(done->wParam), std::nullopt) << "taken already";
    EXPECT_FALSE(runner.Running());

    // A new search gets a new ticket.
    const Ticket second = runner.Start(Told(), DriveOnly());
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, ticket);
}

TEST_F(RunnerTest, StopEndsALongSearchAtOnceAndNothingArrives) {
    // A search that would run for minutes: the whole file system of the
    // system drive (under Wine, the Linux root on Z:) twenty levels deep.
    SearchScope deep;
    deep.places = {{testing::RunningUnderWine() ? L"Z:\\" : L"C:\\", 20}};
    SearchLimits limits;
    limits.timeMilliseconds = 600000;
    limits.folders = static_cast<std::size_t>(-1);
    GameFolderSearchRunner runner;
    const Ticket ticket = runner.Start(Told(), deep, limits);
    ASSERT_NE(ticket, 0u);
    Sleep(300);
    ASSERT_TRUE(runner.Running()) << "the search ended too soon to be stopped";

    const auto before = std::chrono::steady_clock::now();
    runner.Stop();
    const auto took = std::chrono::steady_clock::now() - before;

    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(WaitForDone(300).has_value());
    EXPECT_EQ(runner.TakeResult(ticket), std::nullopt);
}


TEST_F(RunnerTest, ASearchThatThrowsEndsAsAFailureAndTheWindowIsTold) {
    ASSERT_TRUE(drive_.WriteFile(L"Games\\Client\\ClientZips.txt", ClientList()));
    // Memory runs out in the first search; the next one is the real search.
    int searches = 0;
    GameFolderSearchRunner runner(
        [&searches](const SearchScope& scope, const SearchLimits& limits,
                    const std::atomic<bool>& stop) {
            if (++searches == 1) throw std::bad_alloc();
            return SearchForGameFolders(scope, limits, stop);
        });
    const Ticket ticket = runner.Start(Told(), DriveOnly());
    ASSERT_NE(ticket, 0u);
    const std::optional<MSG> done = WaitForDone(30000);
    ASSERT_TRUE(done.has_value()) << "the window was not told";
    EXPECT_EQ(done->wParam, ticket);
    const std::optional<GameFolderSearchResult> failed = runner.TakeResult(ticket);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->end, SearchEnd::Failed);
    EXPECT_TRUE(failed->found.empty());
    EXPECT_FALSE(runner.Running());

    // The process and the runner go on: the next search finds the client.
    const Ticket next = runner.Start(Told(), DriveOnly());
    ASSERT_NE(next, 0u);
    const std::optional<MSG> nextDone = WaitForDone(30000);
    ASSERT_TRUE(nextDone.has_value());
    const std::optional<GameFolderSearchResult> found = runner.TakeResult(nextDone->wParam);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->end, SearchEnd::Finished);
    EXPECT_EQ(Folders(*found), std::vector<std::wstring>{drive_.Path(L"Games\\Client")});
}

// What a search on the runner's worker shows the test: its thread, to see
// it end, and what it reads of its job once its inner search has returned,
// which may be long after the runner let go of the job.
struct Witness {
    ScopedHandle started{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ScopedHandle worker;
    std::wstring placeSeen;
    bool stopSeen = false;
};

GameFolderSearch Watched(std::shared_ptr<Witness> witness, GameFolderSearch inner) {
    return [witness, inner](const SearchScope& scope, const SearchLimits& limits,
                            const std::atomic<bool>& stop) {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                        SYNCHRONIZE, FALSE, 0);
        witness->worker.reset(self);
        SetEvent(witness->started.get());
        GameFolderSearchResult result = inner(scope, limits, stop);
        witness->placeSeen = scope.places.front().folder;
        witness->stopSeen = stop.load();
        return result;
    };
}

// A search stuck where its stop flag is not looked at: Stop waits its bound
// and no longer, and lets the worker go. The worker, once free, still has
// its job (its own reference keeps it), ends, and posts nothing.
TEST_F(RunnerTest, StopLetsAStuckSearchGoWithinItsBoundAndItSaysNothing) {
    ASSERT_TRUE(drive_.MakeFolders(L"Client"));
    const std::wstring place = drive_.Path(L"Client");
    struct Case {
        const char* name;
        bool wineOnly;
        std::function<bool()> prepare;  // readies the stuck search
        GameFolderSearch search;
        std::function<void()> release;
    };
    const auto holding = std::make_shared<ScopedHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(holding->valid());
    const std::wstring hold = drive_.Folder() + L"\\hold";
    const Case cases[] = {
        {"a search that waits for the test", false,
         [] { return true; },
         [holding](const SearchScope&, const SearchLimits&, const std::atomic<bool>&) {
             WaitForSingleObject(holding->get(), 20000);
             return GameFolderSearchResult();
         },
         [holding] { SetEvent(holding->get()); }},
        // The real walk, stuck reading the list of a folder on a drive that
        // does not answer: a FIFO whose writer is held open and writes
        // nothing (the open returns, the read waits). Made with Linux's own
        // tools, so under Wine only; its writer gives up after 20 s at most.
        {"the walk reading a list that never comes", true,
         [&] {
             const std::string folder = UnixPath(drive_.Folder() + L"\\Client");
             const std::string holder = UnixPath(hold);
             return !folder.empty() && !holder.empty() && testing::WriteFileBytes(hold, "") &&
                    RunUnixScript("cd '" + folder + "' && mkfifo .list && exec 3<>.list && "
                                  "{ { i=0; while [ -e '" + holder + "' ] && [ $i -lt 400 ]; "
                                  "do sleep 0.05; i=$((i+1)); done; } & } && "
                                  "mv .list ClientZips.txt");
         },
         SearchForGameFolders,
         [&] { DeleteFileW(hold.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wineOnly && !testing::RunningUnderWine()) {
            std::printf("skipped \"%s\": under Wine only\n", c.name);
            continue;
        }
        ASSERT_TRUE(c.prepare());
        const auto witness = std::make_shared<Witness>();
        SearchScope scope;
        scope.places = {{place, 1}};
        SearchLimits limits;
        limits.timeMilliseconds = 60000;
        Ticket ticket = 0;
        long long tookMs = 0;
        {
            GameFolderSearchRunner runner(Watched(witness, c.search));
            ticket = runner.Start(Told(), scope, limits);
            ASSERT_NE(ticket, 0u);
            ASSERT_EQ(WaitForSingleObject(witness->started.get(), 10000), WAIT_OBJECT_0);
            Sleep(1000);  // well inside its stuck call: the walk of one folder takes milliseconds

            const auto before = std::chrono::steady_clock::now();
            runner.Stop();
            tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - before)
                         .count();

            EXPECT_EQ(WaitForSingleObject(witness->worker.get(), 0), WAIT_TIMEOUT)
                << "the worker was not stuck";
            EXPECT_FALSE(runner.Running());
            EXPECT_EQ(runner.TakeResult(ticket), std::nullopt);
        }  // the runner is gone while its worker is stuck
        // The worker's job holds the search, and with it the witness: the
        // job outlives the runner for as long as the worker runs.
        EXPECT_EQ(witness.use_count(), 2) << "the job went with the runner";
        EXPECT_GE(tookMs, GameFolderSearchRunner::kStopWaitMs - 20);
        EXPECT_LT(tookMs, GameFolderSearchRunner::kStopWaitMs + 500);

        c.release();
        EXPECT_EQ(WaitForSingleObject(witness->worker.get(), 10000), WAIT_OBJECT_0)
            << "the worker did not end";
        EXPECT_EQ(witness->placeSeen, place);
        EXPECT_TRUE(witness->stopSeen);
        EXPECT_EQ(witness.use_count(), 1) << "the ended worker kept its job";
        EXPECT_FALSE(WaitForDone(300).has_value()) << "a stopped search posted";
    }
}

}  // namespace
}  // namespace quorvel
