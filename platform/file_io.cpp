#include "platform/file_io.h"

#include <algorithm>
#include <cstddef>

#include "platform/scoped_handles.h"

namespace quorvel {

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

}  // namespace quorvel
