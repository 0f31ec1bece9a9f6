#include "gamefolder/game_folder_search.h"

#include "platform/file_io.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "platform/scoped_handles.h"
#include "themes/client_list.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorvel {
namespace {

constexpr const wchar_t* kUninstallPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool Stopped(const std::atomic<bool>& stop) {
    return stop.load(std::memory_order_relaxed);
}

// The folder that one uninstall entry names, or empty.
std::wstring EntryFolder(HKEY entry) {
    std::wstring folder = FolderFromLocation(ReadRegistryText(entry, L"InstallLocation"));
    if (folder.empty()) folder = FolderFromCommand(ReadRegistryText(entry, L"DisplayIcon"));
    if (folder.empty()) folder = FolderFromCommand(ReadRegistryText(entry, L"UninstallString"));
    return folder;
}

bool OnFixedDrive(const std::wstring& folder) {
    if (folder.size() < 3) return false;
    const wchar_t root[] = {folder[0], L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
}

bool SameName(const wchar_t* name, std::wstring_view other) {
    return CompareStringOrdinal(name, -1, other.data(), static_cast<int>(other.size()), TRUE) ==
           CSTR_EQUAL;
}

// The list file's name, as the folder listings give it.
const std::wstring& ListName() {
    static const std::wstring name(kListFileName.begin(), kListFileName.end());
    return name;
}

// True when the file at `path` is a package list.
bool HoldsPackageList(const std::wstring& path) {
    std::string bytes;
    unsigned long error = 0;
    return ReadWholeFile(path, kListReadLimit, &bytes, &error) == FileRead::Read &&
           IsPackageList(bytes);
}

// Walks the places level by level: every folder one level below a place
// before any folder two levels below it, and within a level the folders
// whose names look like a game's or a publisher's (and everything below
// them) first. Per folder it keeps only its path in the next level's list:
// the walk's cost is the file system's.
class FolderWalk {
public:
    FolderWalk(const std::vector<SearchPlace>& places, const SearchLimits& limits,
               const std::atomic<bool>& stop, std::chrono::steady_clock::time_point start)
        : stop_(stop),
          deadline_(start + std::chrono::milliseconds(limits.timeMilliseconds)),
          folderBudget_(limits.folders) {
        wchar_t windows[MAX_PATH + 1] = {};
        const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH) {
            windowsKey_ = FolderKey(windows);
            windowsName_ = std::wstring(LastName(windowsKey_));
        }
        // Only a folder that is itself a place can be met twice (a walk
        // never follows a link): those are the names worth a second look.
        for (const SearchPlace& place : places) {
            const std::wstring name(LastName(place.folder));
            if (!name.empty() &&
                std::find(placeNames_.begin(), placeNames_.end(), name) == placeNames_.end())
                placeNames_.push_back(name);
        }
    }

    // Searches one place; false once the walk has to end.
    bool Search(const SearchPlace& place) {
        const PathFacts facts = LookAtPath(place.folder);
        if (!facts.folder) return true;  // gone or not a folder: nothing to search here
        // A place is searched even when it is a link itself: it was named,
        // not come across, and its depth bounds the walk below it.
        if (!FirstVisit(place.folder, place.depth)) return true;
        std::vector<Pending> level;
        level.push_back({place.folder, place.depth, facts.lastWrite, false});
        while (!level.empty()) {
            Level next;
            for (const Pending& folder : level) {
                if (!MayGoOn() || !LookAt(folder, next)) return false;
            }
            level = std::move(next.likely);
            level.insert(level.end(), std::make_move_iterator(next.ordinary.begin()),
                         std::make_move_iterator(next.ordinary.end()));
        }
        return true;
    }

    GameFolderSearchResult TakeResult() {
        std::stable_sort(result_.found.begin(), result_.found.end(),
                         [](const FoundGameFolder& a, const FoundGameFolder& b) {
                             return a.lastChange > b.lastChange;
                         });
        return std::move(result_);
    }

    // Checks the stop flag, the clock and the folder budget before the next
    // folder; notes why the walk ends.
    bool MayGoOn() {
        if (!InTime()) return false;
        if (result_.foldersLookedAt >= folderBudget_) {
            result_.end = SearchEnd::FolderBudget;
            return false;
        }
        return true;
    }

private:
    // Checks the stop flag and the clock; notes why the walk ends.
    bool InTime() {
        if (Stopped(stop_)) {
            result_.end = SearchEnd::Stopped;
        } else if (std::chrono::steady_clock::now() >= deadline_) {
            result_.end = SearchEnd::TimeBudget;
        } else {
            return true;
        }
        return false;
    }

    struct Pending {
        std::wstring folder;
        int depth;
        std::uint64_t lastWrite;
        bool likely;  // its name, or the name of a folder above it, looks like a game's
    };
    struct Level {
        std::vector<Pending> likely;
        std::vector<Pending> ordinary;
    };

    // True unless `folder` was searched already at least `depth` deep.
    bool FirstVisit(const std::wstring& folder, int depth) {
        auto [entry, added] = searchedDepth_.emplace(FolderKey(folder), depth);
        if (added) return true;
        if (entry->second >= depth) return false;
        entry->second = depth;
        return true;
    }

    // Whether a subfolder found in a listing is searched, and how soon.
    FolderInterest InterestOf(std::wstring_view parentName, const wchar_t* name,
                              const std::wstring& child, int depth) {
        const FolderInterest interest = InterestOfFolder(parentName, name);
        if (interest == FolderInterest::Never) return interest;
        // The keys of the Windows folder and of the places are formed only
        // for a folder of the same name.
        if (SameName(name, windowsName_) && FolderKey(child) == windowsKey_)
            return FolderInterest::Never;
        for (const std::wstring& placeName : placeNames_) {
            if (SameName(name, placeName)) {
                if (!FirstVisit(child, depth)) return FolderInterest::Never;
                break;
            }
        }
        return interest;
    }

    // Looks at one folder: notes it when it is the client's, lists its
    // subfolders for the next level while depth is left. False once the
    // walk has to end.
    bool LookAt(const Pending& folder, Level& next) {
        const std::wstring listPath = JoinPath(folder.folder, ListName());
        std::uint64_t listWrite = 0;
        bool hasList = false;
        if (folder.depth == 0) {
            // No subfolders wanted: one probe instead of reading the folder.
            ++result_.foldersLookedAt;
            const PathFacts list = LookAtPath(listPath);
            hasList = list.kind == PathKind::File;
            listWrite = list.lastWrite;
        } else {
            const std::wstring_view parentName = LastName(folder.folder);
            std::size_t entries = 0;
            bool ended = false;
            const bool listed = ListFolder(folder.folder, [&](const WIN32_FIND_DATAW& data) {
                if (entries == 0) ++result_.foldersLookedAt;
                // The flag at every entry, the clock now and then: a folder
                // may hold very many entries.
                if (Stopped(stop_) || (++entries % 1024 == 0 && !InTime())) {
                    result_.end = Stopped(stop_) ? SearchEnd::Stopped : SearchEnd::TimeBudget;
                    ended = true;
                    return false;
                }
                const DWORD attributes = data.dwFileAttributes;
                if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    if (SameName(data.cFileName, ListName())) {
                        hasList = true;
                        listWrite = Ticks(data.ftLastWriteTime);
                    }
                } else if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) !=
                               (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) &&
                           std::wcscmp(data.cFileName, L".") != 0 &&
                           std::wcscmp(data.cFileName, L"..") != 0) {
                    std::wstring child = JoinPath(folder.folder, data.cFileName);
                    const FolderInterest interest =
                        InterestOf(parentName, data.cFileName, child, folder.depth - 1);
                    if (interest != FolderInterest::Never) {
                        const bool likely = folder.likely || interest == FolderInterest::Likely;
                        (likely ? next.likely : next.ordinary)
                            .push_back({std::move(child), folder.depth - 1,
                                        Ticks(data.ftLastWriteTime), likely});
                    }
                }
                return true;
            });
            if (!listed) return true;  // unreadable: skipped
            if (ended) return false;
        }
        if (hasList && !Stopped(stop_)) {
            if (HoldsPackageList(listPath) && found_.insert(FolderKey(folder.folder)).second) {
                result_.found.push_back({folder.folder, std::max(folder.lastWrite, listWrite)});
            }
        }
        return true;
    }

    const std::atomic<bool>& stop_;
    const std::chrono::steady_clock::time_point deadline_;
    const std::size_t folderBudget_;
    std::wstring windowsKey_;
    std::wstring windowsName_;                             // its last name
    std::vector<std::wstring> placeNames_;                 // the last names of the places
    std::unordered_map<std::wstring, int> searchedDepth_;  // of places and folders named like them
    std::unordered_set<std::wstring> found_;
    GameFolderSearchResult result_;
};

GameFolderSearchResult SearchPlacesFrom(const std::vector<SearchPlace>& places,
                                        const SearchLimits& limits, const std::atomic<bool>& stop,
                                        std::chrono::steady_clock::time_point start) {
    FolderWalk walk(places, limits, stop, start);
    for (const SearchPlace& place : places) {
        if (!walk.MayGoOn() || !walk.Search(place)) break;
    }
    return walk.TakeResult();
}

}  // namespace

SearchScope DefaultSearchScope() {
    SearchScope scope;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            scope.uninstallKeys.push_back({root, kUninstallPath, view});
        }
    }
    scope.everyFixedDrive = true;
    return scope;
}

std::vector<std::wstring> FixedDriveRoots() {
    std::vector<std::wstring> roots;
    const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
    if (needed == 0) return roots;
    std::wstring buffer(needed + 1, L'\0');
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size()) return roots;
    buffer.resize(length);
    // "C:\<NUL>D:\<NUL>...": walked by the returned length, not by a double NUL.
    for (std::size_t at = 0; at < buffer.size();) {
        std::size_t end = buffer.find(L'\0', at);
        if (end == std::wstring::npos) end = buffer.size();
        const std::wstring root = buffer.substr(at, end - at);
        if (!root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_FIXED) roots.push_back(root);
        at = end + 1;
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<std::wstring> UninstallFolders(const std::vector<UninstallKey>& keys,
                                           const std::atomic<bool>& stop) {
    std::vector<std::wstring> folders;
    for (const UninstallKey& place : keys) {
        const ScopedRegistryKey key = OpenRegistryKey(
            place.root, place.path.c_str(), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | place.view);
        if (!key) continue;
        for (DWORD index = 0; !Stopped(stop); ++index) {
            wchar_t name[256];  // the longest key name is 255 characters
            DWORD length = 256;
            const LSTATUS status =
                RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_MORE_DATA) continue;
            if (status != ERROR_SUCCESS) break;
            const ScopedRegistryKey entry =
                OpenRegistryKey(key.get(), name, KEY_QUERY_VALUE | place.view);
            if (!entry) continue;
            std::wstring folder = EntryFolder(entry.get());
            if (!folder.empty()) folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::vector<SearchPlace> ResolveSearchPlaces(const SearchScope& scope,
                                             const std::atomic<bool>& stop) {
    const std::vector<std::wstring> uninstallFolders = UninstallFolders(scope.uninstallKeys, stop);
    std::vector<std::wstring> roots = scope.driveRoots;
    if (scope.everyFixedDrive && !Stopped(stop)) {
        for (std::wstring& root : FixedDriveRoots()) {
            const std::wstring key = FolderKey(root);
            if (std::none_of(roots.begin(), roots.end(),
                             [&](const std::wstring& r) { return FolderKey(r) == key; })) {
                roots.push_back(std::move(root));
            }
        }
    }
    std::vector<SearchPlace> places = scope.places;
    for (SearchPlace& place : PlanSearchPlaces(uninstallFolders, roots)) {
        places.push_back(std::move(place));
    }
    // Drive types are asked once per letter: a place on a network, removable
    // or missing drive is dropped before anything touches it.
    std::unordered_map<wchar_t, bool> fixed;
    places.erase(std::remove_if(places.begin(), places.end(),
                                [&](const SearchPlace& place) {
                                    const wchar_t letter = FolderKey(place.folder.substr(0, 1))[0];
                                    auto known = fixed.find(letter);
                                    if (known == fixed.end()) {
                                        known =
                                            fixed.emplace(letter, OnFixedDrive(place.folder)).first;
                                    }
                                    return !known->second;
                                }),
                 places.end());
    return places;
}

GameFolderSearchResult SearchPlaces(const std::vector<SearchPlace>& places,
                                    const SearchLimits& limits, const std::atomic<bool>& stop) {
    return SearchPlacesFrom(places, limits, stop, std::chrono::steady_clock::now());
}

GameFolderSearchResult SearchForGameFolders(const SearchScope& scope, const SearchLimits& limits,
                                            const std::atomic<bool>& stop) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<SearchPlace> places = ResolveSearchPlaces(scope, stop);
    return SearchPlacesFrom(places, limits, stop, start);
}

Ticket GameFolderSearchRunner::Start(std::function<void(Ticket)> ended, SearchScope scope,
                                     SearchLimits limits) {
    // A search that has ended still holds the window's result until it is
    // taken: a second start would drop what the window is about to read.
    if (ticket_ != 0) return 0;
    auto job = std::make_shared<Job>();
    job->search = search_;
    job->scope = std::move(scope);
    job->limits = limits;
    // The ticket, known once RunAsync returns, well before `then` runs.
    auto mine = std::make_shared<Ticket>(0);
    const Ticket ticket =
        RunAsync([job] { job->result = job->search(job->scope, job->limits, job->stop); },
                 [job, mine, ended = std::move(ended)](bool failed) {
                     if (Stopped(job->stop)) return;
                     // The walk threw (memory ran out): the search ends as a failure
                     // that found nothing, and the window is told.
                     if (failed) {
                         job->result = GameFolderSearchResult();
                         job->result.end = SearchEnd::Failed;
                     }
                     job->ended = true;
                     if (ended) ended(*mine);
                 });
    if (ticket == 0) return 0;
    *mine = ticket;
    thread_ = WorkerThreadOf(ticket);
    job_ = std::move(job);
    ticket_ = ticket;
    return ticket;
}

void GameFolderSearchRunner::Stop() {
    if (job_) job_->stop.store(true);
    DropTicket(ticket_);
    // Still inside a file system call after the bound: let it go. Its stop
    // flag is set and its ticket dropped, so it delivers nothing, and its
    // own reference keeps its job alive.
    Join(kStopWaitMs);
    thread_.reset();
    job_.reset();
    ticket_ = 0;
}

bool GameFolderSearchRunner::Running() const {
    return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<GameFolderSearchResult> GameFolderSearchRunner::TakeResult(Ticket ticket) {
    if (ticket == 0 || ticket != ticket_ || !job_ || !job_->ended) return std::nullopt;
    std::shared_ptr<Job> job = std::move(job_);
    thread_.reset();
    ticket_ = 0;
    return std::move(job->result);
}

bool GameFolderSearchRunner::Join(DWORD limitMs) {
    if (!thread_) return true;
    return WaitForSingleObject(thread_.get(), limitMs) == WAIT_OBJECT_0;
}

}  // namespace quorvel
