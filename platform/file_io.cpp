#include "platform/file_io.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>

#include "platform/long_path.h"
#include "platform/path_text.h"
#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

// Every open here looks at the file itself, not at what a link points at;
// folders open too, so that one where a file should be is named as such.
constexpr DWORD kOpenFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

std::uint64_t Ticks(FILETIME time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Why an open of `path` failed, with a folder or a link named as such.
unsigned long ExplainOpenError(const std::wstring& path, unsigned long error) {
    if (error != ERROR_ACCESS_DENIED) return error;
    switch (LookAtPath(path).kind) {
        case PathKind::Folder:
            return kFolderInsteadOfFile;
        case PathKind::Link:
            return kLinkRefused;
        default:
            return error;
    }
}

// The path that the system gives for an open handle ("\\?\" form), or empty
// where the file system cannot say.
std::wstring FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length + 1, L'\0');
    }
    return std::wstring();
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// False when the opened `file` is not the entry named `systemPath` in its
// folder but what a link there points at. Windows shows such a link as a
// reparse point, which the open did not follow; Wine 8 follows a Linux
// symbolic link to a file even with FILE_FLAG_OPEN_REPARSE_POINT and shows
// no reparse point, but the final path of the handle is the link's target.
// So the handle's final path must be its folder's final path and the name.
// Where the file system gives no final path the attributes decide alone.
bool IsEntryItself(const std::wstring& systemPath, HANDLE file) {
    const std::wstring full = FullPathOf(systemPath);
    const std::size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= full.size()) return true;
    const std::wstring folderPath = ParentFolder(full);
    // The folder itself may be a link: it is followed.
    const ScopedHandle folder(CreateFileW(folderPath.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (!folder.valid()) return true;
    const std::wstring finalFile = FinalPathOf(file);
    std::wstring finalFolder = FinalPathOf(folder.get());
    if (finalFile.empty() || finalFolder.empty()) return true;
    if (finalFolder.back() != L'\\') finalFolder += L'\\';
    return SameText(finalFile, finalFolder + full.substr(slash + 1));
}

// Opens the existing file at `systemPath` itself, never what a link points
// at. A folder or a link is closed again and refused; `error` says why.
// `attributes`, when not null, receives the file's attributes.
ScopedHandle OpenFileItself(const std::wstring& systemPath, DWORD access, DWORD share,
                            unsigned long* error, DWORD* attributes = nullptr) {
    ScopedHandle file(CreateFileW(systemPath.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  kOpenFlags, nullptr));
    if (!file.valid()) {
        *error = ExplainOpenError(systemPath, GetLastError());
        return file;
    }
    // The attribute and tag query works on every kind of file (Wine's
    // GetFileInformationByHandle fails on a FIFO).
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)) {
        *error = GetLastError();
        return ScopedHandle();
    }
    if (attributes) *attributes = info.FileAttributes;
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        *error = kLinkRefused;
        return ScopedHandle();
    }
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = kFolderInsteadOfFile;
        return ScopedHandle();
    }
    if (!IsEntryItself(systemPath, file.get())) {
        *error = kLinkRefused;
        return ScopedHandle();
    }
    *error = ERROR_SUCCESS;
    return file;
}

// How many names a write tries for its new content before it gives up; a
// name is given up only when a file of that name is there already.
constexpr int kTemporaryNameAttempts = 16;
// The longest ".<process id>-<stamp>.tmp" (a 10-digit id, an 8-digit stamp).
constexpr std::size_t kLongestTemporarySuffix = 1 + 10 + 1 + 8 + 4;

// The stamps of temporary names go on, one per name tried, from a start
// taken from the clock: a later process that gets the same id (Wine hands
// out the same low ids again and again) starts elsewhere.
LONG StampStart() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const ULONGLONG mixed = static_cast<ULONGLONG>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
                            GetTickCount64() ^ (ULONGLONG{GetCurrentProcessId()} << 32);
    return static_cast<LONG>(mixed >> 29);
}
LONG g_stampsTaken = 0;

std::wstring TemporaryName(const std::wstring& base, LONG stamp) {
    wchar_t suffix[kLongestTemporarySuffix + 1];
    swprintf(suffix, kLongestTemporarySuffix + 1, L".%lu-%08lx.tmp",
             static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(stamp));
    return base + suffix;
}

LONG StampOf(LONG taken) {
    static const LONG start = StampStart();
    return static_cast<LONG>(static_cast<unsigned long>(start) + static_cast<unsigned long>(taken));
}

// Opens a new file beside `base` under a name that no file has yet. On
// failure `error` receives the reason.
ScopedHandle CreateTemporaryBeside(const std::wstring& base, std::wstring* name, DWORD* error) {
    DWORD last = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        *name = TemporaryName(base, StampOf(InterlockedIncrement(&g_stampsTaken)));
        ScopedHandle file(CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) return file;
        last = GetLastError();
        // A leftover of an earlier write, or another writer's: try another name.
        if (last != ERROR_FILE_EXISTS && last != ERROR_ALREADY_EXISTS) break;
    }
    name->clear();
    *error = last;
    return ScopedHandle();
}

}  // namespace

std::wstring FullPathOf(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return std::wstring();
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return std::wstring();
    full.resize(written);
    return full;
}

std::wstring SystemPathOf(const std::wstring& path, std::size_t reserve) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;  // already free of the limit
    // A path that fits stays as given; the full path is formed only to measure it.
    const std::wstring full = FullPathOf(path);
    if (full.empty()) return path;
    const std::wstring form = LongPathForm(full, reserve);
    return form == full ? path : form;
}

PathFacts LookAtPath(const std::wstring& path) {
    PathFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attributes of a link are the link's own: nothing is followed.
    if (!GetFileAttributesExW(SystemPathOf(path).c_str(), GetFileExInfoStandard, &data)) {
        facts.error = GetLastError();
        facts.kind = facts.error == ERROR_FILE_NOT_FOUND ? PathKind::Missing : PathKind::Unknown;
        return facts;
    }
    facts.lastWrite = Ticks(data.ftLastWriteTime);
    facts.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        facts.kind = PathKind::Link;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = PathKind::Folder;
    else
        facts.kind = PathKind::File;
    return facts;
}

bool IsFolder(const std::wstring& path) {
    return LookAtPath(path).folder;
}

bool WriteAllToFile(HANDLE file, std::string_view bytes) {
    // WriteFile takes a 32-bit count; pieces of 1 MiB keep each call short
    // and any block size representable.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    while (!bytes.empty()) {
        const DWORD request = static_cast<DWORD>(std::min(bytes.size(), kPiece));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), request, &written, nullptr) || written != request) {
            if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool ReadAllFromFile(HANDLE file, std::size_t limit, std::string* bytes) {
    bytes->clear();
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::string buffer(kPiece, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(kPiece), &read, nullptr)) {
            if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_READ_FAULT);
            return false;
        }
        if (read == 0) return true;
        if (read > limit - bytes->size()) {
            SetLastError(ERROR_FILE_TOO_LARGE);
            return false;
        }
        bytes->append(buffer, 0, read);
    }
}

FileRead ReadWholeFile(const std::wstring& path, std::size_t limit, std::string* bytes,
                       unsigned long* systemError) {
    *systemError = ERROR_SUCCESS;
    bytes->clear();
    ScopedHandle file =
        OpenFileItself(SystemPathOf(path), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, systemError);
    if (!file.valid())
        return *systemError == ERROR_FILE_NOT_FOUND ? FileRead::Missing : FileRead::Failed;
    // A file that says it is too large is not read at all.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) &&
        static_cast<unsigned long long>(size.QuadPart) > limit) {
        *systemError = ERROR_FILE_TOO_LARGE;
        return FileRead::Failed;
    }
    if (!ReadAllFromFile(file.get(), limit, bytes)) {
        *systemError = GetLastError();
        bytes->clear();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

bool WriteFileAtomically(const std::wstring& path, std::string_view bytes,
                         unsigned long* systemError) {
    auto fail = [&](DWORD error) {
        if (systemError) *systemError = error;
        return false;
    };
    if (path.empty()) return fail(ERROR_INVALID_NAME);
    // The target and every name beside it in one form.
    const std::wstring target = SystemPathOf(path, kLongestTemporarySuffix);
    // The move below replaces a link rather than writing through it, but a
    // link is left alone all the same; so are a folder and a read-only file
    // (Windows refuses the move for one; Wine 8 replaces it, so look first).
    unsigned long existingError = ERROR_SUCCESS;
    DWORD attributes = 0;
    if (OpenFileItself(target, FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &existingError,
                       &attributes)
            .valid()) {
        if (attributes & FILE_ATTRIBUTE_READONLY) return fail(ERROR_ACCESS_DENIED);
    } else if (existingError == kLinkRefused || existingError == kFolderInsteadOfFile) {
        return fail(existingError);
    }

    // Write the new content beside the target and move it over the target
    // only once it is complete, so that a failed write leaves an earlier
    // file exactly as it was.
    std::wstring temporary;
    DWORD error = ERROR_SUCCESS;
    ScopedHandle file = CreateTemporaryBeside(target, &temporary, &error);
    if (!file.valid()) return fail(error);
    if (!WriteAllToFile(file.get(), bytes) || !FlushFileBuffers(file.get())) error = GetLastError();
    if (!file.close() && error == ERROR_SUCCESS) error = GetLastError();
    if (error == ERROR_SUCCESS && !MoveFileExW(temporary.c_str(), target.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ExplainReplaceError(target, GetLastError());
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return fail(error);
    }
    if (systemError) *systemError = ERROR_SUCCESS;
    return true;
}

std::wstring UpcomingTemporaryName(const std::wstring& path, unsigned ahead) {
    const LONG taken = InterlockedCompareExchange(&g_stampsTaken, 0, 0);
    return TemporaryName(SystemPathOf(path, kLongestTemporarySuffix),
                         StampOf(taken + 1 + static_cast<LONG>(ahead)));
}

Removal RemoveFileIfItHolds(const std::wstring& path, std::string_view expected,
                            unsigned long* systemError) {
    *systemError = ERROR_SUCCESS;
    const std::wstring systemPath = SystemPathOf(path);
    if (LookAtPath(systemPath).kind == PathKind::Folder) return Removal::Missing;
    ScopedHandle file =
        OpenFileItself(systemPath, GENERIC_READ | DELETE, FILE_SHARE_READ, systemError);
    if (!file.valid()) {
        if (*systemError == ERROR_FILE_NOT_FOUND) return Removal::Missing;  // gone meanwhile
        return *systemError == kFolderInsteadOfFile ? Removal::Missing : Removal::DeleteFailed;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        *systemError = GetLastError();
        return Removal::ReadFailed;
    }
    if (static_cast<unsigned long long>(size.QuadPart) != expected.size())
        return Removal::Different;
    std::string bytes;
    if (!ReadAllFromFile(file.get(), expected.size(), &bytes)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_TOO_LARGE) return Removal::Different;
        *systemError = error;
        return Removal::ReadFailed;
    }
    if (bytes != expected) return Removal::Different;
    // The handle was opened on the file itself, never through a link.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition) ||
        !file.close()) {
        *systemError = GetLastError();
        return Removal::DeleteFailed;
    }
    return Removal::Removed;
}

bool IsTemporaryNameOf(const std::wstring& entry, const std::wstring& target,
                       unsigned long* processId) {
    // ".<id>-<8 hex>.tmp" after the target's name.
    const std::size_t at = target.size();
    if (entry.size() < at + 1 + 1 + 1 + 8 + 4 || entry.size() > at + kLongestTemporarySuffix)
        return false;
    if (!SameText(entry.substr(0, at), target) || entry[at] != L'.') return false;
    std::size_t i = at + 1;
    unsigned long long id = 0;
    const std::size_t digits = i;
    while (i < entry.size() && entry[i] >= L'0' && entry[i] <= L'9' && i - digits < 10)
        id = id * 10 + static_cast<unsigned>(entry[i++] - L'0');
    if (i == digits || id > 0xFFFFFFFFull || i >= entry.size() || entry[i] != L'-') return false;
    ++i;
    if (entry.size() - i != 8 + 4) return false;
    for (std::size_t h = 0; h < 8; ++h, ++i) {
        const wchar_t c = entry[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    }
    if (entry.compare(i, 4, L".tmp") != 0) return false;
    if (processId) *processId = static_cast<unsigned long>(id);
    return true;
}

namespace {
// True while a process of that id runs (this one included).
bool ProcessRuns(unsigned long processId) {
    if (processId == GetCurrentProcessId()) return true;
    ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's: leave it
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}
}  // namespace

std::size_t RemoveLeftoverTemporaries(const std::wstring& folder,
                                      const std::vector<std::wstring>& targets) {
    std::vector<std::wstring> leftovers;
    ListFolder(folder, [&](const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
        const std::wstring name = entry.cFileName;
        for (const std::wstring& target : targets) {
            unsigned long processId = 0;
            if (IsTemporaryNameOf(name, target, &processId) && !ProcessRuns(processId)) {
                leftovers.push_back(name);
                break;
            }
        }
        return true;
    });
    std::size_t removed = 0;
    for (const std::wstring& name : leftovers) {
        const std::wstring systemPath = SystemPathOf(JoinPath(folder, name));
        unsigned long error = 0;
        // Opened on the file itself: a link put there meanwhile is refused.
        ScopedHandle file = OpenFileItself(systemPath, DELETE, FILE_SHARE_READ, &error);
        if (!file.valid()) continue;
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                       sizeof disposition) &&
            file.close())
            ++removed;
    }
    return removed;
}

bool ListFolder(const std::wstring& folder,
                const std::function<bool(const WIN32_FIND_DATAW&)>& each) {
    WIN32_FIND_DATAW data{};
    const ScopedFindHandle find(FindFirstFileExW(SystemPathOf(JoinPath(folder, L"*")).c_str(),
                                                 FindExInfoBasic, &data, FindExSearchNameMatch,
                                                 nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return false;
    do {
        if (!each(data)) break;
    } while (FindNextFileW(find.get(), &data));
    return true;
}

unsigned long ExplainReplaceError(const std::wstring& path, unsigned long error) {
    if (error != ERROR_ACCESS_DENIED) return error;
    const std::wstring systemPath = SystemPathOf(path);
    const DWORD attributes = GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return error;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kLinkRefused;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderInsteadOfFile;
    if (attributes & FILE_ATTRIBUTE_READONLY) return error;
    // The replace needs to supersede the file, which the other handle does
    // not allow: open it that way to tell the two apart.
    ScopedHandle probe(CreateFileW(systemPath.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, kOpenFlags, nullptr));
    if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
    return error;
}

}  // namespace quorvel
