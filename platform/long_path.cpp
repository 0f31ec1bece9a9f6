/*
 * Adds the "\\?\" or "\\?\UNC\" prefix to an absolute path that is too long for the ordinary form,
 * deciding from the path's text alone.
 */
#include "platform/long_path.h"

namespace quorvel {
namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsDriveAbsolute(const std::wstring& path) {
    // A path under three characters gives NUL here, so the letter test fails before path[1] and
    // path[2] are read.
    const wchar_t letter = path.size() >= 3 ? path[0] : L'\0';
    return ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

}  // namespace

std::wstring LongPathForm(const std::wstring& fullPath, std::size_t reserve) {
    if (fullPath.size() + reserve <= kLongestOrdinaryPath) return fullPath;
    if (StartsWith(fullPath, L"\\\\?\\") || StartsWith(fullPath, L"\\\\.\\")) return fullPath;
    if (IsDriveAbsolute(fullPath)) return L"\\\\?\\" + fullPath;
    // "\\server\share\...": the share needs both names.
    if (StartsWith(fullPath, L"\\\\") && fullPath.size() > 2 && fullPath[2] != L'\\') {
        const std::size_t serverEnd = fullPath.find(L'\\', 2);
        // For a long "\\srv\sh\...", serverEnd is 5 and "sh" follows it, giving
        // "\\?\UNC\srv\sh\..."; an empty server or share name leaves the path as it is.
        if (serverEnd != std::wstring::npos && serverEnd > 2 && serverEnd + 1 < fullPath.size() &&
            fullPath[serverEnd + 1] != L'\\')
            return L"\\\\?\\UNC\\" + fullPath.substr(2);
    }
    return fullPath;
}

}  // namespace quorvel
