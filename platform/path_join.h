#pragma once
// Joining a folder and a name into a path. No Windows header: it is tested
// on every platform.

#include <string>
#include <string_view>

namespace quorvel {

// `folder` and `name` with one backslash between them; none is added when
// `folder` ends in one already (a drive root, "C:\" + "a" = "C:\a"). An
// empty folder gives "\name".
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

}  // namespace quorvel
