#pragma once
// Reading and writing whole files, and what is at a path.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Writes all of `bytes` to `file` from its current position. False when a
// write fails or writes less than asked; GetLastError() then tells why
// (ERROR_WRITE_FAULT when the system gave no reason).
bool WriteAllToFile(HANDLE file, std::string_view bytes);

// Creates or replaces the file at `path` with exactly `bytes`. The new
// content is written beside the target and moved over it only once
// complete, so on failure an earlier file stays as it was and nothing is
// left behind. True only when every byte reached the file; `systemError`,
// when not null, receives the Windows error code.
bool WriteFileAtomically(const std::wstring& path, std::string_view bytes,
                         unsigned long* systemError);

// The name under which WriteFileAtomically puts the new content of `path`
// before it moves it over `path`: "<path>.<process id>-<stamp>.tmp" (in the
// \\?\ form when a name beside `path` would not fit MAX_PATH). Each name a
// write tries takes the next stamp; a name that a file already has is
// passed over. `ahead` 0 is the name the next write tries first, 1 the one
// it tries after that, and so on.
std::wstring UpcomingTemporaryName(const std::wstring& path, unsigned ahead);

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
// every other reader and writer.
FileRead ReadWholeFile(const std::wstring& path, std::size_t limit, std::string* bytes,
                       unsigned long* systemError);

// Replacing a file that another program holds open fails with "access
// denied" rather than a sharing violation. Gives ERROR_SHARING_VIOLATION
// for such an `error` of a replace of `path`, else `error` itself.
unsigned long ExplainReplaceError(const std::wstring& path, unsigned long error);

// True when `path` names an existing folder.
bool IsFolder(const std::wstring& path);

// The absolute form of `path` (a relative one is taken from the current
// folder); empty when it cannot be formed.
std::wstring FullPathOf(const std::wstring& path);

}  // namespace quorvel
