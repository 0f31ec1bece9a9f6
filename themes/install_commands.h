#pragma once
// Installing a theme into a game folder: its package ("加载UI") and the
// client's package list naming it ("应用该UI"). Each takes the theme and the
// folder and says what came of it; asking the user and showing the outcome
// are the caller's.

#include <string>

#include "themes/theme_catalog.h"

namespace quorvel {

extern const wchar_t kMissingPackageMessage[];

struct InstallOutcome {
    bool written = false;  // every file reached the folder
    // What to tell the user afterwards (why it failed, or the success
    // message where the command has one); empty for nothing.
    std::wstring message;
};

// Writes the theme's package into `folder`. A theme without a package
// (the program lacks it) writes nothing and says so.
InstallOutcome LoadTheme(const Theme& theme, const std::wstring& folder);

// Writes ClientZips.txt naming the package of `theme` (one of `themes`)
// into `folder` (ListToApply: the theme's list, or the client's own list
// with the theme's package in it), after keeping the list it replaces in
// ClientZips.txt.bak when that is the newest list this program did not
// write. A list that cannot be kept is not replaced, nor is anything
// written when the client's names are in a file that cannot be read as a
// list of names (ClientListChoice::unreadable): the message names it and
// says why.
InstallOutcome ApplyTheme(const ThemeList& themes, const Theme& theme, const std::wstring& folder);

}  // namespace quorvel
