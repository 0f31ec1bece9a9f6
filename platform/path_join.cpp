/*
 * Joins a folder and a name, adding a backslash unless the folder already ends in a backslash or
 * slash.
 */
#include "platform/path_join.h"

namespace quorvel {

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder);
    if (joined.empty() || (joined.back() != L'\\' && joined.back() != L'/'))
        joined.push_back(L'\\');
    joined.append(name);
    return joined;
}

}  // namespace quorvel
