#include "platform/win32_runtime.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

WindowHost* g_host = nullptr;

PropertyValue EmptyValueOf(Property property) {
    switch (property) {
        case Property::Selected: return false;
        case Property::Text:
        case Property::Caption: return std::wstring();
        case Property::TextColor: return Color{};
        case Property::Picture: return std::string();
    }
    return false;
}

// Lets the window with the keyboard focus handle its navigation keys.
bool TranslateKeyboard(MSG& message) { return g_host && g_host->TranslateKeyboard(message); }

// How many names a write tries for its new content before it gives up; a
// name is given up only when a file of that name is there already.
constexpr int kTemporaryNameAttempts = 16;
// The longest ".<process id>-<stamp>.tmp" (a 10-digit id, an 8-digit stamp).
constexpr size_t kLongestTemporarySuffix = 1 + 10 + 1 + 8 + 4;

// The stamps of temporary names go on, one per name tried, from a start
// taken from the clock: a later process that gets the same id (Wine hands
// out the same low ids again and again) starts elsewhere.
LONG StampStart() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const ULONGLONG mixed = static_cast<ULONGLONG>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
                            GetTickCount64() ^ (ULONGLONG{GetCurrentProcessId()} << 32);
    return static_cast<LONG>(mixed >> 29);
}
LONG g_stampsTaken = 0;

std::wstring TemporaryName(const std::wstring& base, LONG stamp) {
    wchar_t suffix[kLongestTemporarySuffix + 1];
    swprintf(suffix, kLongestTemporarySuffix + 1, L".%lu-%08lx.tmp",
             static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(stamp));
    return base + suffix;
}

LONG StampOf(LONG taken) {
    static const LONG start = StampStart();
    return static_cast<LONG>(static_cast<unsigned long>(start) + static_cast<unsigned long>(taken));
}

std::wstring FullPathOf(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return std::wstring();
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return std::wstring();
    full.resize(written);
    return full;
}

// The form of `path` that the writer uses for the target and for the names
// beside it. The path as given while every name beside it stays within
// MAX_PATH; otherwise its full path in the \\?\ form (\\?\UNC\ for a network
// path), which has no such limit. So a target that can be written directly
// can be written through its temporary file too.
std::wstring WritablePathForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;  // already free of the limit
    const std::wstring full = FullPathOf(path);
    if (full.empty() || full.size() + kLongestTemporarySuffix < MAX_PATH) return path;
    if (full.rfind(L"\\\\.\\", 0) == 0) return path;  // a device: left alone
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Opens a new file beside `base` under a name that no file has yet. On
// failure `error` receives the reason.
ScopedHandle CreateTemporaryBeside(const std::wstring& base, std::wstring* name, DWORD* error) {
    DWORD last = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        *name = TemporaryName(base, StampOf(InterlockedIncrement(&g_stampsTaken)));
        ScopedHandle file(CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) return file;
        last = GetLastError();
        // A leftover of an earlier write, or another writer's: try another name.
        if (last != ERROR_FILE_EXISTS && last != ERROR_ALREADY_EXISTS) break;
    }
    name->clear();
    *error = last;
    return ScopedHandle();
}

// Binds the folder picker's prompt and opens it on the folder in the box.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) {
        const auto* start = reinterpret_cast<const std::wstring*>(data);
        if (!start->empty()) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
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
    MessageBoxW(nullptr, text.c_str(), title.c_str(),
                static_cast<UINT>(buttons) | MB_TASKMODAL | MB_SETFOREGROUND);
}

bool Win32Runtime::AskYesNo(const std::wstring& text, const std::wstring& title) {
    return MessageBoxW(nullptr, text.c_str(), title.c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_TASKMODAL |
                           MB_SETFOREGROUND) == IDYES;
}

std::wstring Win32Runtime::BrowseForFolder(const std::wstring& prompt) {
    const std::wstring current = ReadText(Control::EditBox1);
    BROWSEINFOW info{};
    info.hwndOwner = GetActiveWindow();
    info.pidlRoot = nullptr;  // the desktop
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&current);
    ScopedPidl chosen(SHBrowseForFolderW(&info));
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
    auto fail = [&](DWORD error) {
        if (systemError) *systemError = error;
        return false;
    };
    if (path.empty()) return fail(ERROR_INVALID_NAME);
    const std::wstring target = WritablePathForm(path);
    // A read-only file is not replaced. Windows refuses the move below for
    // it anyway; Wine 8 replaces it, so look first.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return fail(ERROR_ACCESS_DENIED);

    // Write the new content beside the target and move it over the target
    // only once it is complete, so that a failed write leaves an earlier
    // file exactly as it was.
    std::wstring temporary;
    DWORD error = ERROR_SUCCESS;
    ScopedHandle file = CreateTemporaryBeside(target, &temporary, &error);
    if (!file.valid()) return fail(error);
    if (!WriteAllToFile(file.get(), bytes) || !FlushFileBuffers(file.get())) error = GetLastError();
    if (!file.close() && error == ERROR_SUCCESS) error = GetLastError();
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return fail(error);
    }
    if (systemError) *systemError = ERROR_SUCCESS;
    return true;
}

std::wstring UpcomingTemporaryName(const std::wstring& path, unsigned ahead) {
    const LONG taken = InterlockedCompareExchange(&g_stampsTaken, 0, 0);
    return TemporaryName(WritablePathForm(path), StampOf(taken + 1 + static_cast<LONG>(ahead)));
}

void Win32Runtime::ProcessEvents() {
    MSG message;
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
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

bool InitializeRuntime() {
    if (FAILED(OleInitialize(nullptr))) return false;
    // Relative paths the program forms resolve in the program's own folder.
    std::vector<wchar_t> module(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length > 0 && length < module.size()) {
        std::wstring folder(module.data(), length);
        const size_t slash = folder.find_last_of(L"\\/");
        if (slash != std::wstring::npos) {
            folder.resize(slash == 2 && folder[1] == L':' ? slash + 1 : slash);
            SetCurrentDirectoryW(folder.c_str());
        }
    }
    return true;
}

void ShutdownRuntime() { OleUninitialize(); }

void SetWindowHost(WindowHost* host) { g_host = host; }

int RunEventLoop() {
    MSG message;
    BOOL result;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (result == -1) return 1;
        if (!TranslateKeyboard(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace quorvel
