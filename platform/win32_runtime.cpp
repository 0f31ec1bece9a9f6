/*
 * Connects the program to Win32: OLE start-up and shutdown, the message loop, and Win32Runtime's
 * services (control properties, message boxes, folder picking and file writing). Control
 * properties go through the one WindowHost registered with SetWindowHost; without one, reads yield
 * an empty value for each property and writes do nothing. ProcessEvents lets long work pump
 * messages while leaving a quit request for RunEventLoop.
 */
#include "platform/win32_runtime.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

// This is the host that owns the windows, set by SetWindowHost. When it is null, reads return
// EmptyValueOf and writes are dropped.
WindowHost* g_host = nullptr;

PropertyValue EmptyValueOf(Property property) {
    switch (property) {
        case Property::Selected:
            return false;
        case Property::Text:
        case Property::Caption:
            return std::wstring();
        case Property::TextColor:
            return Color{};
        case Property::Picture:
            return std::string();
    }
    // Reached only for a value outside the listed properties.
    return false;
}

// Lets the window with the keyboard focus handle its navigation keys.
bool TranslateKeyboard(MSG& message) {
    // Returns false without a host, so the caller translates and dispatches the message itself.
    return g_host && g_host->TranslateKeyboard(message);
}

// Binds the folder picker's prompt and opens it on the folder in the box.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // data is the address of the string that BrowseForFolder passes in lParam, and it stays valid
    // while the modal dialog runs. TRUE marks the selection as a path rather than an item list.
    if (message == BFFM_INITIALIZED && data) {
        const auto* start = reinterpret_cast<const std::wstring*>(data);
        if (!start->empty())
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(start->c_str()));
    }
    return 0;
}

}  // namespace

PropertyValue Win32Runtime::ReadProperty(Control control, Property property) {
    return g_host ? g_host->ReadProperty(control, property) : EmptyValueOf(property);
}

void Win32Runtime::WriteProperty(Control control, Property property, const PropertyValue& value) {
    if (g_host) g_host->WriteProperty(control, property, value);
}

void Win32Runtime::ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) {
    // There is no owner window; MB_TASKMODAL disables the thread's top-level windows while the box
    // is shown.
    MessageBoxW(nullptr, text.c_str(), title.c_str(),
                static_cast<UINT>(buttons) | MB_TASKMODAL | MB_SETFOREGROUND);
}

bool Win32Runtime::AskYesNo(const std::wstring& text, const std::wstring& title) {
    // The second button, No, is the default; any answer other than Yes gives false.
    return MessageBoxW(nullptr, text.c_str(), title.c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_TASKMODAL |
                           MB_SETFOREGROUND) == IDYES;
}

std::wstring Win32Runtime::BrowseForFolder(const std::wstring& prompt) {
    // current must outlive SHBrowseForFolderW, because BrowseCallback reads it through lParam.
    const std::wstring current = ReadText(Control::EditBox1);
    BROWSEINFOW info{};
    info.hwndOwner = GetActiveWindow();
    info.pidlRoot = nullptr;  // the desktop
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&current);
    ScopedPidl chosen(SHBrowseForFolderW(&info));
    // The result is null when the user cancels. ScopedPidl frees the returned list with
    // CoTaskMemFree.
    if (!chosen) return std::wstring();
    // Long enough for any path the shell can give.
    std::vector<wchar_t> path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()),
                               GPFIDL_DEFAULT))
        return std::wstring();  // an item without a file-system path
    return std::wstring(path.data());
}

bool Win32Runtime::WriteBytesToFile(const std::wstring& path, std::string_view bytes,
                                    unsigned long* systemError) {
    return WriteWholeFile(path, bytes, systemError);
}

void Win32Runtime::ProcessEvents() {
    MSG message;
    // Handles queued messages until the queue is empty or a WM_QUIT is next. That WM_QUIT is left
    // in place, so RunEventLoop or QuitPending still sees it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT) return;  // stays queued for the event loop
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
        if (message.message == WM_QUIT) {
            // Taken off between the two looks: put it back.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!TranslateKeyboard(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

bool Win32Runtime::QuitPending() {
    MSG message;
    // Filtering on WM_QUIT alone finds a quit request without removing it.
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

bool InitializeRuntime() {
    if (FAILED(OleInitialize(nullptr))) return false;
    // Relative paths the program forms resolve in the program's own folder.
    std::vector<wchar_t> module(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // Zero means failure, and a filled buffer may mean a cut-off path; in either case the folder
    // is left unchanged and start-up still succeeds.
    if (length > 0 && length < module.size()) {
        std::wstring folder(module.data(), length);
        const size_t slash = folder.find_last_of(L"\\/");
        if (slash != std::wstring::npos) {
            // A file in a drive root keeps its backslash, because C: alone names the drive's
            // current folder. Example: C:\Games\q.exe gives C:\Games, and C:\q.exe gives C:\.
            folder.resize(slash == 2 && folder[1] == L':' ? slash + 1 : slash);
            SetCurrentDirectoryW(folder.c_str());
        }
    }
    return true;
}

void ShutdownRuntime() {
    OleUninitialize();
}

void SetWindowHost(WindowHost* host) {
    g_host = host;
}

int RunEventLoop() {
    MSG message;
    BOOL result;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // GetMessageW returns -1 on error, which ends the loop with exit code 1. It returns 0 for
        // WM_QUIT, whose wParam is the code that was given to PostQuitMessage.
        if (result == -1) return 1;
        if (!TranslateKeyboard(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace quorvel
