#pragma once
// The form of a path that Windows takes past MAX_PATH. Plain text rules, no
// Windows header: tested on every platform.

#include <cstddef>
#include <string>

namespace quorvel {

// The longest path (without its terminating NUL) that the file functions take
// in the ordinary form without the long-path opt-in.
inline constexpr std::size_t kLongestOrdinaryPath = 259;

// `fullPath` (an absolute path with backslashes, as GetFullPathNameW gives
// it) in the form the file functions take: as it is while it and `reserve`
// more characters (a suffix the caller will add) stay within
// kLongestOrdinaryPath; past that "\\?\X:\..." for a drive path and
// "\\?\UNC\server\share\..." for a network path. A path already in the
// "\\?\" form, a device path ("\\.\") and anything that is no absolute
// path stay as they are.
std::wstring LongPathForm(const std::wstring& fullPath, std::size_t reserve = 0);

}  // namespace quorvel
