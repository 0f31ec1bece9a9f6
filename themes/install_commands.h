#pragma once
// Installing a theme into a game folder: its package ("加载UI") and the
// client's package list naming it ("应用该UI"). Each takes the theme and the
// folder and says what came of it; asking the user and showing the outcome
// are the caller's.

#include <cstddef>
#include <string>

#include "themes/client_list.h"
#include "themes/theme_catalog.h"

namespace quorvel {

struct InstallOutcome {
    enum class Failure {
        None,            // every file reached the folder
        MissingPackage,  // the program lacks the theme's package: nothing was written
        Write,           // `path` could not be written (`error`)
        Backup,          // the list `path` could not be kept in `backupPath` (`error`): the list
                         // was not replaced
        UnreadableList,  // `path` holds names that cannot be read (`fault` on line `faultLine`):
                         // nothing was written
    };
    Failure failure = Failure::None;
    std::wstring path;
    std::wstring backupPath;
    unsigned long error = 0;  // the Windows error code
    ListFault fault = ListFault::None;
    std::size_t faultLine = 0;

    bool written() const { return failure == Failure::None; }
};

// Writes the theme's package into `folder`. A theme without a package
// (the program lacks it) writes nothing.
InstallOutcome LoadTheme(const Theme& theme, const std::wstring& folder);

// Writes ClientZips.txt naming the package of `theme` (one of `themes`)
// into `folder` (ListToApply: the theme's list, or the client's own list
// with the theme's package in it), after keeping the list it replaces in
// ClientZips.txt.bak when that is the newest list this program did not
// write. A list that cannot be kept is not replaced, nor is anything
// written when the client's names are in a file that cannot be read as a
// list of names (ClientListChoice::unreadable): the outcome names it and
// why.
InstallOutcome ApplyTheme(const ThemeList& themes, const Theme& theme, const std::wstring& folder);

}  // namespace quorvel
