#pragma once
// What a chosen folder holds, for the hint line under the folder box and
// for the question before writing into a folder that may not be the game's.

#include <string>

#include "themes/client_list.h"
#include "themes/theme_catalog.h"

namespace quorvel {

enum class FolderState {
    Missing,         // no such folder
    NoList,          // the folder holds no ClientZips.txt: likely not the game folder
    ListUnreadable,  // there is one, but it cannot be read (the client may hold it)
    ListRead,
};
// What is beside ClientZips.txt as its backup ClientZips.txt.bak.
enum class BackupBeside {
    None,
    SameAsList,  // the same bytes as ClientZips.txt (the client's list, put back by restore)
    Other,
};
// `content`, `packagePresent` and `backup` matter for ListRead only:
// whether the package that the applied list names is in the folder, and
// what backup is beside the list (one means a theme was applied here: a
// client's list other than the backup means the client has written its
// own list over ours, so the theme is no longer applied).
struct FolderFacts {
    FolderState state = FolderState::Missing;
    ListContent content{ListKind::Foreign, nullptr};
    bool packagePresent = false;
    BackupBeside backup = BackupBeside::None;
};

// Looks at `folder` and its ClientZips.txt: whether it looks like the game
// folder, otherwise which of `themes` is applied.
FolderFacts CheckGameFolder(const ThemeList& themes, const std::wstring& folder);

// True when `folder` exists and surely holds no ClientZips.txt: writing
// into it needs the user's word. A folder that does not exist is left to
// the write, which says so.
bool MissesClientList(const std::wstring& folder);

}  // namespace quorvel
