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
// client's); without a backup, removes our list when it is a theme's own
// list, written where there was none. Then removes every package whose
// bytes are those of one of `themes`, except the one that a list of ours
// left in place still names. The backup stays: it holds the client's bytes,
// not ours. When ClientZips.txt or the backup cannot be read, nothing is
// changed.
RestoreResult RestoreOriginal(const ThemeList& themes, const std::wstring& folder);

}  // namespace quorvel
