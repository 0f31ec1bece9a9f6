#pragma once
// Handlers of the hint line, the Browse button, the instructions link and
// the extra entries of the window's system menu, and the game folder that
// the folder box shows.

#include <functional>
#include <string>

#include "app/folder_texts.h"

namespace quorvel {

extern const wchar_t kBrowseHint[];
extern const wchar_t kInstructionsTitle[];
extern const wchar_t kInstructionsText[];
extern const wchar_t kFolderPickerPrompt[];

// "浏览" mouse moved: the example directory in red on the hint line.
void ShowBrowseHint();
// Mouse moved over the window, the theme group, the folder box or the hint line: the hint line
// returns to what it says about the folder in the box, or is emptied.
void ClearHint();
// "浏览" clicked: the folder picker's folder is chosen (UseGameFolder); a
// cancelled picker empties the folder box and the hint line.
void PickGameDirectory();
// Chooses `folder` as the game folder: the one place that does, for the
// folder picker, a folder dropped on the window and the folder search. The
// hint line then says what is in that folder.
void UseGameFolder(const std::wstring& folder);
// After `folder` was put into the folder box: the hint line says in red when it
// does not look like the game folder, or names the theme applied there.
void ShowGameFolderHint(const std::wstring& folder);
// The hint line says `hint`, the outcome of a check of `folder` made by a
// command in its own file work; the line returns to it (ClearHint).
void ShowCheckedFolder(const std::wstring& folder, const FolderHint& hint);
// Before the window shows: the folder of the last successful load or apply
// (a registry read) goes into the folder box, so that a command clicked at once
// goes there.
void ShowRememberedFolder();
// At start, beside the window: the remembered folder is cleared of the
// temporary files that an interrupted write of this program left there,
// and checked; the hint line says what it holds. When it no longer exists
// the box returns to its start text and `otherwise` runs; when nothing is
// remembered `otherwise` runs at once.
void RestoreRememberedFolder(std::function<void()> otherwise);
// The instructions link pressed: the instructions message.
void ShowInstructions();
// System menu "打开游戏目录": the folder in the folder box in Explorer, or a
// message saying why not.
void OpenGameFolder();
// System menu "关于 Quorvel": the version and where the previews come from.
void ShowAbout();

}  // namespace quorvel
