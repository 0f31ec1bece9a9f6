/*
 * Splits and joins path text by character checks alone, counting both a backslash and a slash as
 * separators.
 */
#include "platform/path_text.h"

namespace quorvel {
namespace {

constexpr std::wstring_view kSeparators = L"\\/";

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder);
    if (joined.empty() || !IsSeparator(joined.back())) joined.push_back(L'\\');
    joined.append(name);
    return joined;
}

std::wstring ParentFolder(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::wstring_view::npos) return std::wstring();
    std::wstring folder(path.substr(0, slash));
    // Cut at its last separator, a path on a drive root ends in a colon; "C:" alone would mean
    // that drive's current folder, not its root.
    if (!folder.empty() && folder.back() == L':') folder += L'\\';
    return folder;
}

std::wstring_view LastName(std::wstring_view folder) {
    while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
    const std::size_t slash = folder.find_last_of(kSeparators);
    if (slash != std::wstring_view::npos) return folder.substr(slash + 1);
    // With no separator, a bare "C:" is a drive with no folder name; any other text is the whole
    // name.
    return folder.size() == 2 && folder[1] == L':' ? std::wstring_view() : folder;
}

std::wstring WidenAscii(std::string_view ascii) {
    std::wstring wide;
    wide.reserve(ascii.size());
    // Through unsigned char, a byte above 127 widens to 128..255 instead of a negative value.
    for (const char c : ascii) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

}  // namespace quorvel
