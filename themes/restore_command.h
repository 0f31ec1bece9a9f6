#pragma once
// "恢复原版": undoes what the load and apply commands did in a game folder.

#include <string>

#include "themes/theme_catalog.h"

namespace quorvel {

struct RestoreResult {
    // The folder's files were looked at (and maybe changed): what it holds
    // now is worth showing.
    bool folderLookedAt = false;
    // The outcome for the user, shown under kRestoreTitle.
    std::wstring message;
};

// Writes the backup ClientZips.txt.bak of `folder` back over ClientZips.txt
// (unless the list there is already the original or a newer one of the
// client's), then removes the packages whose bytes are those of one of
// `themes`. Without a backup nothing is changed.
RestoreResult RestoreOriginal(const ThemeList& themes, const std::wstring& folder);

}  // namespace quorvel
