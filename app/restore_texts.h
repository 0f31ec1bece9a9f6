#pragma once
// What "恢复原版" tells the user about what it did. Plain data: no Windows
// header, so the texts are tested on every platform.

#include <string>

#include "themes/restore_command.h"

namespace quorvel {

extern const wchar_t kRestoreTitle[];

// What came of restore in `folder`: what was done, or which file could not
// be read.
std::wstring RestoreMessage(const std::wstring& folder, const RestoreResult& result);

// What was done in `folder`.
std::wstring RestoreMessage(const std::wstring& folder, const RestoreOutcome& outcome);

// ClientZips.txt or its backup at `path` could not be read: nothing changed.
std::wstring RestoreReadFailureMessage(const std::wstring& path, unsigned long systemError);

}  // namespace quorvel
