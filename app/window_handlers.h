#pragma once
// Handlers of the hint line, the Browse button, the instructions link and
// the extra entries of the window's system menu.

#include <string>

namespace quorvel {

extern const wchar_t kBrowseHint[];
extern const wchar_t kInstructionsTitle[];
extern const wchar_t kInstructionsText[];
extern const wchar_t kFolderPickerPrompt[];

// "浏览" mouse moved: the example directory in red on "标签1".
void ShowBrowseHint();
// Window, "分组框1", "编辑框1", "标签1" mouse moved: empties "标签1".
void ClearHint();
// "浏览" clicked: the folder picker's folder is chosen (UseGameFolder); a
// cancelled picker empties "编辑框1".
void PickGameDirectory();
// Chooses `folder` as the game folder: the one place that does, for the
// folder picker and for a folder dropped on the window.
void UseGameFolder(const std::wstring& folder);
// "超级链接框3" pressed: the instructions message.
void ShowInstructions();
// System menu "打开游戏目录": the folder in "编辑框1" in Explorer, or a
// message saying why not.
void OpenGameFolder();
// System menu "关于 Quorvel": the version and where the previews come from.
void ShowAbout();

}  // namespace quorvel
