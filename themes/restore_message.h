#pragma once
// What "恢复原版" tells the user about what it did. Plain data: no Windows
// header.

#include <string>
#include <string_view>
#include <vector>

#include "themes/client_list.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure_message.h"

namespace quorvel {

extern const wchar_t kRestoreTitle[];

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

std::wstring RestoreMessage(const std::wstring& folder, const RestoreOutcome& outcome);

// ClientZips.txt or its backup at `path` could not be read: nothing changed.
std::wstring RestoreReadFailureMessage(const std::wstring& path, unsigned long systemError);

}  // namespace quorvel
