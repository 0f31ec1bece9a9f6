#pragma once
// The modal boxes a handler shows: the message box, the Yes/No question and
// the folder picker. Handlers call Dialogs(); tests put recorders in their
// place with SetDialogs().

#include <string>

namespace quorvel {

// ShowMessage button code: an OK button only.
constexpr int kMessageOkOnly = 0;
// The title of a message box that has no title of its own.
inline constexpr wchar_t kDefaultMessageTitle[] = L"信息：";

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A task-modal message box without owner (kDefaultMessageTitle when the
    // message has no title of its own).
    virtual void ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) = 0;
    // A task-modal Yes/No question without owner, "No" the default button;
    // true only when the user answers Yes.
    virtual bool AskYesNo(const std::wstring& text, const std::wstring& title) = 0;
    // The shell's folder picker, starting at the folder box's folder; the
    // chosen folder's path, or empty when cancelled or when the item has no
    // file-system path.
    virtual std::wstring BrowseForFolder(const std::wstring& prompt) = 0;
};

// The system's boxes. Once the main window has gone, or while it closes,
// none appears: a command that ends then shows nothing.
class SystemDialogs : public UserDialogs {
public:
    void ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) override;
    bool AskYesNo(const std::wstring& text, const std::wstring& title) override;
    std::wstring BrowseForFolder(const std::wstring& prompt) override;
};

UserDialogs& Dialogs();
// Installs the dialogs that Dialogs() returns; nullptr restores the system's.
void SetDialogs(UserDialogs* dialogs);

}  // namespace quorvel
