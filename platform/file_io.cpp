#include "platform/file_io.h"

#include <algorithm>
#include <cstddef>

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

}  // namespace quorvel
