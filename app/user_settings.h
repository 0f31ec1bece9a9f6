#pragma once
// The one thing the program keeps between runs: the game folder of the last
// successful "加载UI" or "应用该UI", as the REG_SZ value GameFolder under
// HKEY_CURRENT_USER\Software\Quorvel.

#include <string>

namespace quorvel {

inline constexpr wchar_t kUserSettingsKey[] = L"Software\\Quorvel";
inline constexpr wchar_t kGameFolderValue[] = L"GameFolder";

// The remembered folder; empty when none was kept or it cannot be read.
std::wstring RememberedGameFolder();
// Keeps `folder` for the next run; false when the registry refused.
bool RememberGameFolder(const std::wstring& folder);

}  // namespace quorvel
