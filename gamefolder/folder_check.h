#pragma once
// What a chosen folder holds, for the hint line under the folder box and
// for the question before writing into a folder that may not be the game's.

#include <string>

#include "gamefolder/folder_hint.h"
#include "themes/theme_catalog.h"

namespace quorvel {

// Looks at `folder` and its ClientZips.txt: whether it looks like the game
// folder (a warning when not), otherwise which of `themes` is applied.
FolderHint CheckGameFolder(const ThemeList& themes, const std::wstring& folder);

// True when `folder` exists and surely holds no ClientZips.txt: writing
// into it needs the user's word (NotGameFolderQuestion). A folder that does
// not exist is left to the write, which says so.
bool MissesClientList(const std::wstring& folder);

}  // namespace quorvel
