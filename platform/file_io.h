#pragma once
// Every file operation of the program: what is at a path, reading a whole
// file, writing one atomically, removing one, listing a folder.
//
// Two rules hold for every function here:
// - Paths reach the system in the form it needs: past MAX_PATH in the
//   "\\?\" form (SystemPathOf), so a folder whose path is long works for
//   reads, writes, listings, renames and deletes alike.
// - A file that is a reparse point (a symbolic link, a junction, a mount
//   point) is never read, written or removed through: such a file is
//   refused with kLinkRefused and left as it is. Files are opened with
//   FILE_FLAG_OPEN_REPARSE_POINT and the opened handle itself is looked at,
//   so a link put in place between a check and the use is refused too.
// The chosen folder itself may be a link (a game moved to another drive and
// linked back); only the files inside it are held to the rule.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Windows error codes that the functions here give for what they refuse.
// ERROR_DIRECTORY_NOT_SUPPORTED: a folder where a file should be.
inline constexpr unsigned long kFolderInsteadOfFile = 336;
// ERROR_REPARSE_POINT_ENCOUNTERED: the file is a link (any reparse point).
inline constexpr unsigned long kLinkRefused = 4395;

// The form of `path` handed to the system: `path` itself while it (taken
// from the current folder when relative) and `reserve` more characters fit
// MAX_PATH; otherwise its full path in the "\\?\" form ("\\?\UNC\" for a
// network path).
std::wstring SystemPathOf(const std::wstring& path, std::size_t reserve = 0);

// The absolute form of `path` (a relative one is taken from the current
// folder); empty when it cannot be formed.
std::wstring FullPathOf(const std::wstring& path);

enum class PathKind {
    Missing,  // no such file or folder (its folder exists)
    File,
    Folder,
    Link,     // a reparse point: a link to a file or a folder, a junction, a mount point
    Unknown,  // cannot be looked at: `error` tells why
};
struct PathFacts {
    PathKind kind = PathKind::Unknown;
    bool folder = false;          // a folder, or a link to one
    std::uint64_t lastWrite = 0;  // FILETIME ticks
    unsigned long error = 0;      // Unknown only
};
// What is at `path`, never following a link.
PathFacts LookAtPath(const std::wstring& path);

// True when `path` names an existing folder, or a link to one.
bool IsFolder(const std::wstring& path);

// Writes all of `bytes` to `file` from its current position. False when a
// write fails or writes less than asked; GetLastError() then tells why
// (ERROR_WRITE_FAULT when the system gave no reason).
bool WriteAllToFile(HANDLE file, std::string_view bytes);

// Reads `file` from its current position to its end into `bytes`. False
// when a read fails (GetLastError() tells why) or the file holds more than
// `limit` bytes (ERROR_FILE_TOO_LARGE).
bool ReadAllFromFile(HANDLE file, std::size_t limit, std::string* bytes);

enum class FileRead {
    Read,     // `bytes` holds the whole file
    Missing,  // there is no such file (its folder exists)
    Failed,   // `systemError` tells why
};
// Reads the whole file at `path`, of at most `limit` bytes, sharing it with
// every other reader and writer. A folder (kFolderInsteadOfFile), a link
// (kLinkRefused) and a file of more than `limit` bytes (ERROR_FILE_TOO_LARGE)
// are refused.
FileRead ReadWholeFile(const std::wstring& path, std::size_t limit, std::string* bytes,
                       unsigned long* systemError);

// Creates or replaces the file at `path` with exactly `bytes`. The new
// content is written beside the target and moved over it only once
// complete, so on failure an earlier file stays as it was and nothing is
// left behind. A read-only target (ERROR_ACCESS_DENIED), a folder
// (kFolderInsteadOfFile) and a link (kLinkRefused) are refused and stay as
// they are. True only when every byte reached the file; `systemError`, when
// not null, receives the Windows error code.
bool WriteFileAtomically(const std::wstring& path, std::string_view bytes,
                         unsigned long* systemError);

// The name under which WriteFileAtomically puts the new content of `path` before
// it moves it over `path`: "<path>.<process id>-<stamp>.tmp" (in the
// "\\?\" form when a name beside `path` would not fit MAX_PATH). Each name a
// write tries takes the next stamp; a name that a file already has is
// passed over. `ahead` 0 is the name the next write tries first, 1 the one
// it tries after that, and so on.
std::wstring UpcomingTemporaryName(const std::wstring& path, unsigned ahead);

// True when `entry` (a name, no folder) is one that WriteFileAtomically
// gives the new content of `target` (a name too): "<target>.<id>-<stamp>.tmp",
// the target's name in any letter case; `processId` receives the id.
bool IsTemporaryNameOf(const std::wstring& entry, const std::wstring& target,
                       unsigned long* processId);

// Removes from `folder` the files that a write of one of `targets` (names
// in the folder) left under its temporary name (IsTemporaryNameOf) when its
// process ended in the middle of it: only plain files, never a link, and
// none of a process that still runs. Returns how many were removed.
std::size_t RemoveLeftoverTemporaries(const std::wstring& folder,
                                      const std::vector<std::wstring>& targets);

enum class Removal {
    Missing,       // no file of that name (nothing there, or a folder)
    Removed,       // it held exactly the expected bytes and is gone
    Different,     // it holds other bytes: kept
    ReadFailed,    // it could not be read: kept, `systemError` tells why
    DeleteFailed,  // it could not be removed (a link is never removed): `systemError` tells why
};
// Removes the file at `path` when it holds exactly `expected`. The check and
// the removal use one handle that keeps writers out, so a file that changes
// in between is not removed.
Removal RemoveFileIfItHolds(const std::wstring& path, std::string_view expected,
                            unsigned long* systemError);

// Calls `each` with every entry of `folder` ("." and ".." included, as the
// system gives them) until it returns false. False when the folder cannot
// be read.
bool ListFolder(const std::wstring& folder,
                const std::function<bool(const WIN32_FIND_DATAW&)>& each);

// Replacing a file that another program holds open fails with "access
// denied" rather than a sharing violation. Gives ERROR_SHARING_VIOLATION
// for such an `error` of a replace of `path`, else `error` itself.
unsigned long ExplainReplaceError(const std::wstring& path, unsigned long error);

}  // namespace quorvel
