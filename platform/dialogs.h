#pragma once
// The system's modal dialogs: the message box, the Yes/No question and the
// shell's folder picker.

#include <string>

namespace quorvel {

// A task-modal message box without owner; `buttons` are MB_ flags.
void ShowMessageBox(const std::wstring& text, unsigned buttons, const std::wstring& title);
// A task-modal Yes/No warning without owner, "No" the default button; true
// only when the user answers Yes.
bool AskYesNoBox(const std::wstring& text, const std::wstring& title);
// The shell's folder picker, owned by the active window and opened on
// `startFolder` (when not empty); the chosen folder's path, or empty when
// cancelled or when the item has no file-system path.
std::wstring PickFolder(const std::wstring& prompt, const std::wstring& startFolder);

}  // namespace quorvel
