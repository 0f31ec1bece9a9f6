#pragma once
// "恢复原版": undoes what the load and apply commands did in a game folder.

#include <string>
#include <string_view>
#include <vector>

#include "themes/client_list.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure.h"

namespace quorvel {

// One theme package found in the game folder under its file name.
struct PackageCheck {
    enum class Result {
        Removed,    // its bytes were the package's: it is gone
        Different,  // other bytes: not written by this program, kept
        Failed,     // could not be read or removed: `action` and `error` say why
    };
    std::string_view fileName;
    Result result;
    FileAction action;
    unsigned long error;
};

// What was done in a folder whose ClientZips.txt and backup could be read.
struct RestoreOutcome {
    RestoreStep step;
    // NoBackup: the theme of ClientZips.txt when it is one of our lists;
    // BackupIsOurs: the theme of the backup.
    const Theme* ourList = nullptr;
    // NoBackup with our list: it was the theme's own list byte for byte,
    // written where there was no list, and is gone now.
    bool listRemoved = false;
    // Why the list step failed, else 0: WriteBackup, the backup did not go
    // back over ClientZips.txt; NoBackup, our list could not be removed.
    unsigned long listError = 0;
    // The package that ClientZips.txt, one of our lists that stays, still
    // names: kept so that the client finds every package its list names.
    std::string_view keptPackage{};
    // The other packages of the seven that were in the folder.
    std::vector<PackageCheck> packages{};
};

struct RestoreResult {
    // The folder's files were looked at (and maybe changed): `outcome` says
    // what was done, and what the folder holds now is worth showing.
    // Otherwise ClientZips.txt or its backup, `unreadPath`, could not be
    // read (`readError`, the Windows error code): nothing was changed.
    bool folderLookedAt = false;
    std::wstring unreadPath;
    unsigned long readError = 0;
    RestoreOutcome outcome{};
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
