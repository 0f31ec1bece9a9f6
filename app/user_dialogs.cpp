/*
 * Sends a handler's boxes to the platform's message box, Yes/No question and folder picker, unless
 * tests installed their own. Every system box is skipped while the main window is gone or closing.
 */
#include "app/user_dialogs.h"

#include "app/window_view.h"
#include "platform/dialogs.h"

namespace quorvel {
namespace {

bool Quiet() {
    return MainWindowGone() || Window().Closing();
}

UserDialogs* g_installed = nullptr;

}  // namespace

void SystemDialogs::ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) {
    if (Quiet()) return;
    ShowMessageBox(text, static_cast<unsigned>(buttons), title);
}

bool SystemDialogs::AskYesNo(const std::wstring& text, const std::wstring& title) {
    // A skipped question counts as No, so a command that asks before writing writes nothing.
    if (Quiet()) return false;
    return AskYesNoBox(text, title);
}

std::wstring SystemDialogs::BrowseForFolder(const std::wstring& prompt) {
    if (Quiet()) return std::wstring();
    return PickFolder(prompt, Window().FolderBoxText());
}

UserDialogs& Dialogs() {
    static SystemDialogs system;
    return g_installed ? *g_installed : system;
}

void SetDialogs(UserDialogs* dialogs) {
    g_installed = dialogs;
}

}  // namespace quorvel
