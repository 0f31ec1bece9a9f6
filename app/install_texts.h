#pragma once
// What "加载UI" and "应用该UI" tell the user about what came of them. Plain
// data: no Windows header, so the texts are tested on every platform.

#include <cstddef>
#include <string>

#include "themes/install_commands.h"
#include "themes/theme_catalog.h"

namespace quorvel {

// Shown for a theme whose package the program lacks.
extern const wchar_t kMissingPackageMessage[];

// What is shown after `theme` was loaded or applied with `outcome`: why
// it failed, or the success message where the command has one for the
// theme; empty for nothing.
std::wstring LoadMessage(const Theme& theme, const InstallOutcome& outcome);
std::wstring ApplyMessage(const Theme& theme, const InstallOutcome& outcome);

// Shown instead of replacing the user's own ClientZips.txt when its copy
// `backupPath` could not be made.
std::wstring BackupFailureMessage(const std::wstring& listPath, const std::wstring& backupPath,
                                  unsigned long systemError);

// Shown instead of applying when `path` holds names that cannot be read:
// nothing was written.
std::wstring UnreadableListMessage(const std::wstring& path, ListFault fault, std::size_t line);

}  // namespace quorvel
