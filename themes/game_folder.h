#pragma once
// The game folder in the box "编辑框1": the hint line "标签1" about what
// its ClientZips.txt holds, and the question before writing into a folder
// that holds none.

#include <string>
#include <string_view>

namespace quorvel {

// Looks at `folder` and its ClientZips.txt and says on "标签1" what it
// found: in red when it does not look like the game folder, otherwise
// which of the themes is applied. An empty folder text empties the line.
void ShowFolderCheck(const std::wstring& folder);
// Puts the last check's hint back on "标签1" while "编辑框1" still holds
// the folder it was made for; false, and nothing written, otherwise.
bool ShowLastFolderCheck();

// Before `fileName` is written into `folder`: true when the folder holds a
// ClientZips.txt, when it does not exist (the write then says so), or when
// the user answers Yes to whether to write into it anyway.
bool ConfirmGameFolder(const std::wstring& folder, std::string_view fileName);

}  // namespace quorvel
