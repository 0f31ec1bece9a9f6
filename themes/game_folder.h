#pragma once
// The game folder in the box "编辑框1": the hint line "标签1" about what
// its ClientZips.txt holds, and the question before writing into a folder
// that holds none.

#include <string>
#include <string_view>

#include "themes/client_list.h"

namespace quorvel {

// Looks at `folder` and its ClientZips.txt (file work: beside the window,
// RunBeside) and says on "标签1" what it found: in red when it does not look
// like the game folder, otherwise which of the themes is applied. An empty
// folder text empties the line at once.
void ShowFolderCheck(const std::wstring& folder);
// The two halves of ShowFolderCheck, for a command that looks at the folder
// in its own file work: what "标签1" is to say about `folder` (file work
// only, for any thread), and saying it (on the window's thread).
FolderHint LookAtFolder(const std::wstring& folder);
void ShowCheckedFolder(const std::wstring& folder, const FolderHint& hint);
// Puts the last check's hint back on "标签1" while "编辑框1" still holds
// the folder it was made for; false, and nothing written, otherwise.
bool ShowLastFolderCheck();

// Before a file is written into `folder`: whether the folder exists but
// holds surely no ClientZips.txt, which makes it doubtful (file work).
bool FolderLacksList(const std::wstring& folder);
// The question for such a folder, before `fileName` is written into it:
// true when the user answers Yes.
bool AskToWriteIntoFolder(const std::wstring& folder, std::string_view fileName);

}  // namespace quorvel
