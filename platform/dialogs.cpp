/*
 * Shows the system's modal dialogs without an owner window, except the folder picker, which is
 * owned by the active window. PickFolder passes its start folder to the shell dialog through the
 * callback's data, then turns the chosen item list into a path; ScopedPidl holds that list.
 */
#include "platform/dialogs.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/scoped_shell.h"

namespace quorvel {
namespace {

// Opens the folder picker on its start folder.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // BFFM_INITIALIZED comes once the dialog exists. `data` is the address of startFolder set by
    // PickFolder, which stays valid until SHBrowseForFolderW returns.
    if (message == BFFM_INITIALIZED && data) {
        const auto* start = reinterpret_cast<const std::wstring*>(data);
        if (!start->empty())
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(start->c_str()));
    }
    return 0;
}

}  // namespace

void ShowMessageBox(const std::wstring& text, unsigned buttons, const std::wstring& title) {
    MessageBoxW(nullptr, text.c_str(), title.c_str(), buttons | MB_TASKMODAL | MB_SETFOREGROUND);
}

bool AskYesNoBox(const std::wstring& text, const std::wstring& title) {
    // A box that cannot be shown gives 0, so it counts as No, like a No answer.
    return MessageBoxW(nullptr, text.c_str(), title.c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_TASKMODAL |
                           MB_SETFOREGROUND) == IDYES;
}

std::wstring PickFolder(const std::wstring& prompt, const std::wstring& startFolder) {
    BROWSEINFOW info{};
    info.hwndOwner = GetActiveWindow();
    info.pidlRoot = nullptr;  // the desktop
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    // The callback reads this string while the dialog is open.
    info.lParam = reinterpret_cast<LPARAM>(&startFolder);
    ScopedPidl chosen(SHBrowseForFolderW(&info));
    if (!chosen) return std::wstring();
    // Long enough for any path the shell can give.
    std::vector<wchar_t> path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()),
                               GPFIDL_DEFAULT))
        return std::wstring();  // an item without a file-system path
    return std::wstring(path.data());
}

}  // namespace quorvel
