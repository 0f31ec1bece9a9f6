// A bare Win32 window with the main window's frame (421 x 346, fixed,
// system menu and minimise button) and a few controls, centred and shown at
// once; Esc closes it. User32 and GDI32 only: what any small Win32 tool pays
// to put a window on screen and to end. The yardstick of bench/launch.py
// (launch to visible) and of tests/e2e/test_exit.py (close to process end).

#include <windows.h>

namespace {

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Child {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    int x, y, width, height;
};

const Child kChildren[] = {
    {L"Button", L"Group", BS_GROUPBOX, 0, 0, 416, 264},
    {L"Button", L"Radio 1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 24, 24, 80, 24},
    {L"Button", L"Radio 2", BS_AUTORADIOBUTTON, 24, 64, 80, 24},
    {L"Static", L"Label", SS_LEFT, 88, 16, 304, 16},
    {L"Edit", L"Edit", ES_READONLY | WS_TABSTOP, 8, 272, 296, 24},
    {L"Button", L"Button", BS_PUSHBUTTON | WS_TABSTOP, 320, 272, 80, 32},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"QuorvelBenchBareWindow";
    if (!RegisterClassExW(&windowClass)) return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Bare Win32 window", style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 421, 346, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) return 1;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const Child& child : kChildren) {
        HWND control = CreateWindowExW(0, child.className, child.text,
                                       WS_CHILD | WS_VISIBLE | child.style, child.x, child.y,
                                       child.width, child.height, window, nullptr, instance,
                                       nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    RECT frame, work;
    GetWindowRect(window, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, nullptr,
                 work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
                 work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
