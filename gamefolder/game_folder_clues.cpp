/*
 * Turns registry uninstall values and folder names into plain path decisions for the game folder
 * search, using no Windows call. FolderFromLocation and FolderFromCommand bring a value down to a
 * tidied absolute folder on a drive letter, or to empty. PlanSearchPlaces merges those folders
 * with the drive roots, matching them through FolderKey. InterestOfFolder rates each subfolder the
 * walk meets. Every name comparison folds ASCII letters only, so non-ASCII names such as "游戏" must
 * match exactly.
 */
#include "gamefolder/game_folder_clues.h"

#include <algorithm>
#include <unordered_map>

#include "platform/path_text.h"

namespace quorvel {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Only 'A'..'Z' are lowered; every other character, accented letters included, passes through
// unchanged.
template <typename Char>
Char FoldAscii(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "X:\..." with a drive letter, after '/' has become '\'.
bool StartsWithDriveRoot(std::wstring_view path) {
    return path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// A path with '\' only, no runs of backslashes after the drive root and none
// at the end except the root's own.
std::wstring TidyPath(std::wstring_view path) {
    std::wstring tidy;
    tidy.reserve(path.size());
    for (wchar_t c : path) {
        if (IsSeparator(c)) {
            if (!tidy.empty() && tidy.back() == L'\\') continue;
            tidy.push_back(L'\\');
        } else {
            tidy.push_back(c);
        }
    }
    while (tidy.size() > 3 && tidy.back() == L'\\') tidy.pop_back();
    return tidy;
}

// Removes an icon index (",0", ",-101") at the end of a DisplayIcon value.
std::wstring_view WithoutIconIndex(std::wstring_view value) {
    // Example: "C:\a.exe,-101": end backs over "101", then '-', then ',', giving Trim("C:\a.exe").
    // "C:\game2" has trailing digits but no comma, so the value comes back untouched.
    std::size_t end = value.size();
    while (end > 0 && IsDigit(value[end - 1])) --end;
    if (end == value.size()) return value;
    if (end > 0 && value[end - 1] == L'-') --end;
    if (end > 0 && value[end - 1] == L',') return Trim(value.substr(0, end - 1));
    return value;
}

// The length of the program's path in an unquoted command: up to the end of
// the first ".exe" (or another program or icon file ending) that is followed
// by the end, a blank or a comma. Without such an ending, up to the first
// switch (" /" or " -"), else the whole value.
std::size_t UnquotedProgramLength(std::wstring_view command) {
    static const std::wstring_view kEndings[] = {L".exe", L".dll", L".ico", L".com",
                                                 L".bat", L".cmd", L".msi"};
    // For each ending, only its first occurrence followed by the end, a blank or a comma counts,
    // and the smallest end over all endings wins. Example: "C:\my.exempt\x.exe /u" skips "my.exe"
    // (followed by 'm') and gives 18, the end of "x.exe".
    std::size_t best = command.size();
    for (std::wstring_view ending : kEndings) {
        for (std::size_t at = 0; at + ending.size() <= command.size(); ++at) {
            bool same = true;
            for (std::size_t i = 0; i < ending.size() && same; ++i) {
                same = FoldAscii(command[at + i]) == ending[i];
            }
            if (!same) continue;
            const std::size_t end = at + ending.size();
            if (end == command.size() || command[end] == L' ' || command[end] == L'\t' ||
                command[end] == L',') {
                best = std::min(best, end);
                break;
            }
        }
    }
    if (best == command.size()) {
        // No program ending: the arguments start at the first " /" or " -".
        best = std::min(command.find(L" /"), command.find(L" -"));
        // find returns npos when there is no switch, so the result is clamped back to the whole
        // length.
        best = std::min(best, command.size());
    }
    return best;
}

}  // namespace

std::wstring FolderFromLocation(std::wstring_view location) {
    location = Trim(location);
    // Only one surrounding pair of quotes is stripped. A quote still left at 264 means the value
    // is not one plain path, and it is rejected.
    if (location.size() >= 2 && location.front() == L'"' && location.back() == L'"') {
        location = Trim(location.substr(1, location.size() - 2));
    }
    if (location.find(L'"') != std::wstring_view::npos) return {};
    std::wstring tidy = TidyPath(location);
    // A bare "C:" becomes "C:\" so that it passes as a drive root.
    if (tidy.size() == 2 && IsLetter(tidy[0]) && tidy[1] == L':') tidy.push_back(L'\\');
    return StartsWithDriveRoot(tidy) ? tidy : std::wstring();
}

std::wstring FolderFromCommand(std::wstring_view command) {
    command = Trim(command);
    std::wstring_view program;
    if (!command.empty() && command.front() == L'"') {
        // Arguments after the closing quote are ignored. An unclosed quote takes the rest of the
        // value as the program.
        const std::size_t close = command.find(L'"', 1);
        program = command.substr(
            1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
    } else {
        // The icon index is cut before the program length is measured, so ",0" never counts as
        // part of the path.
        command = WithoutIconIndex(command);
        program = command.substr(0, UnquotedProgramLength(command));
    }
    program = Trim(program);
    if (program.empty() || IsSeparator(program.back())) return {};  // a folder, no program
    std::wstring path = TidyPath(program);
    if (!StartsWithDriveRoot(path)) return {};
    return ParentFolder(path);
}

std::wstring FolderKey(std::wstring_view folder) {
    // Example: "c:/Games/" and "C:\GAMES" both give the key "c:\games".
    std::wstring key = TidyPath(folder);
    for (wchar_t& c : key) c = FoldAscii(c);
    return key;
}

namespace {

bool SameFolderName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// A plain substring scan using the same ASCII folding, so "MyGameLib" and "Steamworks" both hold a
// likely name.
bool HoldsName(std::wstring_view text, std::wstring_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (SameFolderName(text.substr(at, part.size()), part)) return true;
    }
    return false;
}

}  // namespace

FolderInterest InterestOfFolder(std::wstring_view parentName, std::wstring_view name) {
    // Anywhere.
    static constexpr std::wstring_view kNeverAnywhere[] = {
        L"$Recycle.Bin", L"System Volume Information",
        L"WinSxS",       L"node_modules",
        L"$WINDOWS.~BT", L"$Windows.~WS",
        L"$SysReset",    L"Config.Msi",
        L"RECYCLER",
    };
    // Directly in a drive root.
    static constexpr std::wstring_view kNeverInRoot[] = {
        L"Windows", L"Recovery", L"PerfLogs", L"MSOCache", L"$GetCurrent", L"Windows.old",
    };
    // In ProgramData.
    static constexpr std::wstring_view kNeverInProgramData[] = {
        L"Microsoft",
        L"Package Cache",
        L"Packages",
    };
    static constexpr std::wstring_view kLikely[] = {
        L"game", L"游戏", L"tencent", L"腾讯", L"riot", L"league", L"英雄联盟", L"steam", L"garena",
    };
    // The Never checks run before the Likely check, so a likely word in a system folder's name
    // does not save it. "Windows" is Never only directly in a drive root; elsewhere it falls
    // through to Ordinary.
    for (std::wstring_view never : kNeverAnywhere)
        if (SameFolderName(name, never)) return FolderInterest::Never;
    if (parentName.empty()) {
        for (std::wstring_view never : kNeverInRoot)
            if (SameFolderName(name, never)) return FolderInterest::Never;
    }
    // Only the parent's last name is checked, so any folder called ProgramData, at any depth,
    // triggers this table.
    if (SameFolderName(parentName, L"ProgramData")) {
        for (std::wstring_view never : kNeverInProgramData)
            if (SameFolderName(name, never)) return FolderInterest::Never;
    }
    for (std::wstring_view likely : kLikely)
        if (HoldsName(name, likely)) return FolderInterest::Likely;
    return FolderInterest::Ordinary;
}

std::vector<SearchPlace> PlanSearchPlaces(const std::vector<std::wstring>& uninstallFolders,
                                          const std::vector<std::wstring>& driveRoots) {
    std::vector<SearchPlace> places;
    std::unordered_map<std::wstring, std::size_t> placeOfKey;
    // emplace keeps a folder at the index of its first appearance. A repeat only raises the kept
    // depth. Example: "C:\Program Files" named as an uninstall folder (depth 2) keeps that first
    // place and becomes depth 3 when the drive adds it again.
    const auto add = [&](const std::wstring& folder, int depth) {
        if (folder.empty()) return;
        const auto [entry, added] = placeOfKey.emplace(FolderKey(folder), places.size());
        if (added) {
            places.push_back({folder, depth});
        } else {
            int& kept = places[entry->second].depth;
            kept = std::max(kept, depth);
        }
    };
    for (const std::wstring& folder : uninstallFolders) add(folder, kUninstallFolderDepth);
    // All Program Files pairs come before any drive root. The roots are therefore added in a
    // separate loop after this one.
    for (const std::wstring& root : driveRoots) {
        add(JoinPath(root, L"Program Files"), kDriveDepth);
        add(JoinPath(root, L"Program Files (x86)"), kDriveDepth);
    }
    for (const std::wstring& root : driveRoots) add(root, kDriveDepth);
    return places;
}

}  // namespace quorvel
