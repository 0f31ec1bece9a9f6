/*
 * Helpers for the HTTP tests: server addresses built from ServerPort, the fixed body pattern, Wine
 * detection, this process's thread ids, and a never-shown window that forwards its messages to a
 * handler.
 */
#include "net_test_support.h"

#include <tlhelp32.h>

#include "platform/scoped_handles.h"

namespace quorvel::testing {

std::string ServerUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(ServerPort()) + path;
}

// The pattern repeats every 251 bytes: byte 250 is 250, and byte 251 is 0 again.
std::string Pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A thread snapshot covers every process, so entries are kept only when this process owns them. A
// failed snapshot gives an empty set.
std::set<DWORD> ThreadIds() {
    std::set<DWORD> ids;
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
    }
    return ids;
}

// `this` goes in as the creation parameter, for Procedure to store in the window's user data.
HiddenWindow::HiddenWindow(Handler onMessage) : onMessage_(std::move(onMessage)) {
    static const wchar_t* kClass = L"QuorvelNetTestWindow";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, kClass, L"net test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

HiddenWindow::~HiddenWindow() {
    if (window_) {
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK HiddenWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
    // WM_NCCREATE carries the creation parameter. Messages that arrive before it find no pointer
    // and only get default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->onMessage_) {
        self->onMessage_(window, message, wParam, lParam);
    }
    // The handler only observes, so every message still gets default processing.
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorvel::testing
