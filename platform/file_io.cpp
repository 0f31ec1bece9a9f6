#include "platform/file_io.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>

#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

// How many names a write tries for its new content before it gives up; a
// name is given up only when a file of that name is there already.
constexpr int kTemporaryNameAttempts = 16;
// The longest ".<process id>-<stamp>.tmp" (a 10-digit id, an 8-digit stamp).
constexpr size_t kLongestTemporarySuffix = 1 + 10 + 1 + 8 + 4;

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

// The form of `path` that the writer uses for the target and for the names
// beside it. The path as given while every name beside it stays within
// MAX_PATH; otherwise its full path in the \\?\ form (\\?\UNC\ for a network
// path), which has no such limit. So a target that can be written directly
// can be written through its temporary file too.
std::wstring WritablePathForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;  // already free of the limit
    const std::wstring full = FullPathOf(path);
    if (full.empty() || full.size() + kLongestTemporarySuffix < MAX_PATH) return path;
    if (full.rfind(L"\\\\.\\", 0) == 0) return path;  // a device: left alone
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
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
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        *systemError = GetLastError();
        return *systemError == ERROR_FILE_NOT_FOUND ? FileRead::Missing : FileRead::Failed;
    }
    if (!ReadAllFromFile(file.get(), limit, bytes)) {
        *systemError = GetLastError();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

unsigned long ExplainReplaceError(const std::wstring& path, unsigned long error) {
    if (error != ERROR_ACCESS_DENIED) return error;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return error;
    // The replace needs to supersede the file, which the other handle does
    // not allow: open it that way to tell the two apart.
    ScopedHandle probe(CreateFileW(path.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
    return error;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPathOf(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return std::wstring();
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return std::wstring();
    full.resize(written);
    return full;
}

bool WriteFileAtomically(const std::wstring& path, std::string_view bytes,
                         unsigned long* systemError) {
    auto fail = [&](DWORD error) {
        if (systemError) *systemError = error;
        return false;
    };
    if (path.empty()) return fail(ERROR_INVALID_NAME);
    const std::wstring target = WritablePathForm(path);
    // A read-only file is not replaced. Windows refuses the move below for
    // it anyway; Wine 8 replaces it, so look first.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return fail(ERROR_ACCESS_DENIED);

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
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return fail(error);
    }
    if (systemError) *systemError = ERROR_SUCCESS;
    return true;
}

std::wstring UpcomingTemporaryName(const std::wstring& path, unsigned ahead) {
    const LONG taken = InterlockedCompareExchange(&g_stampsTaken, 0, 0);
    return TemporaryName(WritablePathForm(path), StampOf(taken + 1 + static_cast<LONG>(ahead)));
}

}  // namespace quorvel
