#pragma once
// What the game folder search goes by, as plain data: which folder an
// uninstall entry names, and which folders are searched how deep. (Whether
// a ClientZips.txt is a package list is IsPackageList's.) No Windows header,
// so these rules are tested on every platform.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The folder an uninstall entry's InstallLocation names, tidied up: blanks
// and quotes around it removed, '/' turned into '\', no backslash at the end
// except for a drive root ("C:\"). Empty when it is no absolute folder on a
// drive letter (network paths, relative paths and empty values are not
// searched).
std::wstring FolderFromLocation(std::wstring_view location);

// The folder of the program that a DisplayIcon or UninstallString value
// names: quoted or not, with an icon index (",0") or arguments after it.
// Empty when the value names no program on a drive letter (for example
// "MsiExec.exe /X{...}").
std::wstring FolderFromCommand(std::wstring_view command);

// One folder to search and how many levels below it are searched too
// (0: the folder itself only).
struct SearchPlace {
    std::wstring folder;
    int depth = 0;
};

// How deep each kind of place is searched.
inline constexpr int kUninstallFolderDepth = 2;
inline constexpr int kDriveDepth = 3;

// The places in the order they are searched: the uninstall folders (depth
// 2), the "Program Files" and "Program Files (x86)" folders of every drive
// root (depth 3), then the drive roots themselves (depth 3). The folders must
// already be tidied (FolderFromLocation); drive roots are given as "C:\".
// A folder named twice is kept once, at its first place, with the larger
// depth.
std::vector<SearchPlace> PlanSearchPlaces(const std::vector<std::wstring>& uninstallFolders,
                                          const std::vector<std::wstring>& driveRoots);

// How the search treats a subfolder it comes across.
enum class FolderInterest {
    Never,   // a game client is never there: not searched
    Likely,  // the name looks like a game's or a game publisher's: searched
             // before the other folders of its level
    Ordinary,
};

// The interest of the folder `name` inside the folder `parentName` (the
// parent's own last name; empty when the parent is a drive root). Names are
// compared without regard to ASCII letter case. Never: the system's own
// folders (the Windows folder and WinSxS, the recycle bin, "System Volume
// Information", setup and recovery leftovers, ProgramData\Microsoft and the
// installers' caches, node_modules). Likely: a name holding "game", "游戏",
// "Tencent", "腾讯", "Riot", "League", "英雄联盟", "Steam" or "Garena".
FolderInterest InterestOfFolder(std::wstring_view parentName, std::wstring_view name);

// The key under which a folder counts as the same folder: letter case of
// ASCII letters folded, '/' as '\', no backslash at the end.
std::wstring FolderKey(std::wstring_view folder);

}  // namespace quorvel
