#include "app/main_window.h"

#include <string>

#include "app/colors.h"
#include "app/game_folder_finder.h"
#include "app/link_control.h"
#include "app/picture_box.h"
#include "app/resource_ids.h"
#include "app/window_commands.h"
#include "app/window_handlers.h"
#include "platform/background_work.h"
#include "platform/dpi.h"
#include "platform/event_loop.h"
#include "platform/scoped_handles.h"

namespace quorvel {

const wchar_t kMainWindowCaption[] = L"Quorvel【完美支持S4】";

namespace {

const wchar_t kMainWindowClass[] = L"QuorvelMainWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 100;
// Posted once the window is shown: runs the created event from the loop.
constexpr UINT kRaiseCreatedMessage = WM_APP + 1;
// While closing waits for a command's file work: the longest wait.
constexpr UINT_PTR kFinishTimerId = 2;
constexpr UINT kFinishLimitMs = 10000;
const wchar_t kFinishingText[] = L"正在完成当前的文件操作，完成后程序将关闭……";
const wchar_t kShutdownReason[] = L"Quorvel 正在写入游戏目录中的文件，马上就好。";

// The window, valid from creation until WM_DESTROY.
struct WindowState {
    HWND window = nullptr;
    HWND savedFocus = nullptr;  // the control that had the focus when the window went inactive
    // Closing waits for a command's file work: no further command is taken.
    bool finishing = false;
    ULONGLONG finishingSince = 0;  // GetTickCount64() when the close was asked
};
WindowState g_state;
MainWindowView g_view;

// Lets the main window handle its navigation keys (Tab, Esc).
bool TranslateKeyboard(MSG& message) {
    return g_state.window && IsDialogMessageW(g_state.window, &message);
}

std::wstring WindowText(HWND window) {
    if (!window) return std::wstring();
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void SetText(Control control, const std::wstring& text) {
    // The window is gone: nothing of it is touched.
    if (HWND window = ControlWindow(control)) SetWindowTextW(window, text.c_str());
}

// As a dialog does: the control that has the focus when the window goes
// inactive gets it back when the window is active again, so the keys work
// at once after a message box or the folder picker has closed.
void SaveFocus(HWND window) {
    HWND focus = GetFocus();
    if (focus && IsChild(window, focus)) g_state.savedFocus = focus;
}

void RestoreFocus(HWND window) {
    HWND focus = g_state.savedFocus;
    if (!focus || !IsChild(window, focus) || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
        focus = GetNextDlgTabItem(window, nullptr, FALSE);  // the first control that takes it
    if (focus) SetFocus(focus);
}

// True while a command's file work has not ended, or what follows it has
// not run yet.
bool CommandWorkPending() {
    return JobsPending(JobKind::MustFinish) > 0;
}

// Closing (Esc, Alt+F4, the system menu, WM_CLOSE, the end of the session):
// the window closes at once unless a command's file work runs. Then it
// takes no further command, says so on the hint line and closes when that
// work has ended (the 100 ms timer looks), at the latest after
// kFinishLimitMs: a disk that answers no more does not keep the program.
void CloseWhenWorkEnds(HWND window) {
    StopTakingWork();  // commands still waiting never start
    if (g_state.finishing) return;
    if (!CommandWorkPending()) {
        DestroyWindow(window);
        return;
    }
    g_state.finishing = true;
    g_state.finishingSince = GetTickCount64();
    ShutdownBlockReasonCreate(window, kShutdownReason);
    if (HWND hint = ControlWindow(Control::HintLine)) {
        SetWindowTextW(hint, kFinishingText);
        SetControlTextColor(Control::HintLine, kTextColor);
    }
    SetTimer(window, kFinishTimerId, kFinishLimitMs, nullptr);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return ColorControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_COMMAND: {
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {  // Esc
                CloseWhenWorkEnds(window);
                return 0;
            }
            const Control control = ControlFromWindow(reinterpret_cast<HWND>(lParam));
            if (control != Control::Count && HIWORD(wParam) == BN_CLICKED &&
                (control == Control::BrowseButton ||
                 (control >= Control::ThemeRadio1 && control <= Control::ThemeRadio7)))
                RaiseEvent(control, Event::Clicked);
            return 0;
        }
        case WM_MOUSEMOVE:
            RaiseEvent(Control::MainWindow, Event::MouseMoved);
            return 0;
        case WM_TIMER:
            if (wParam == kTimerId) {
                if (g_state.finishing && !CommandWorkPending()) {
                    DestroyWindow(window);
                    return 0;
                }
                RaiseEvent(Control::Ticker, Event::Periodic);
                return 0;
            }
            if (wParam == kFinishTimerId) {
                DestroyWindow(window);  // the disk did not answer in time
                return 0;
            }
            break;
        case kRaiseCreatedMessage:
            RaiseEvent(Control::MainWindow, Event::Created);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE)
                SaveFocus(window);
            else if (!HIWORD(wParam))
                RestoreFocus(window);  // not while minimised
            return 0;
        case WM_SETFOCUS:
            RestoreFocus(window);
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI (or its scale changed): the
            // window takes the place and size that the system suggests, and
            // the controls follow.
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            if (suggested)
                SetWindowPos(window, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            LayOutForDpi(window, HIWORD(wParam), false);
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case WM_DROPFILES:
            ChooseDroppedFolder(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_SYSCOMMAND:
            if (RunSystemMenuEntry(wParam)) return 0;
            break;
        case WM_CLOSE:
            CloseWhenWorkEnds(window);
            return 0;
        case WM_QUERYENDSESSION:
            if (!CommandWorkPending()) return TRUE;
            // Log-off or shut-down during a command's file work: the
            // system's screen names the reason, and the window closes
            // once the work has ended.
            CloseWhenWorkEnds(window);
            return FALSE;
        case WM_ENDSESSION:
            if (wParam) {
                // The session ends regardless: the process may be ended as
                // soon as this returns, so the work is waited for here.
                CloseWhenWorkEnds(window);
                if (g_state.finishing) {
                    const ULONGLONG spent = GetTickCount64() - g_state.finishingSince;
                    WaitForWorkers(
                        JobKind::MustFinish,
                        spent < kFinishLimitMs ? static_cast<DWORD>(kFinishLimitMs - spent) : 0);
                    DestroyWindow(window);
                }
            }
            return 0;
        case WM_DESTROY:
            KillTimer(window, kTimerId);
            KillTimer(window, kFinishTimerId);
            StopTakingWork();
            if (g_state.finishing) ShutdownBlockReasonDestroy(window);
            g_state.finishing = false;
            StopGameFolderSearch();
            // From here on the view finds no controls: a handler that
            // resumes after the window is gone touches nothing of it.
            ForgetControls();
            ForgetHoveredLink();
            g_state.window = nullptr;
            g_state.savedFocus = nullptr;
            SetMainWindowView(nullptr);
            SetKeyboardTranslator(nullptr);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // The controls are gone: their font can go too.
            ReleaseControlsFont();
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
    if (g_state.window) return g_state.window;
    RegisterPictureBoxClass(instance);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    WNDCLASSEXW existing{};
    if (!GetClassInfoExW(instance, kMainWindowClass, &existing) && !RegisterClassExW(&windowClass))
        return nullptr;

    // No WS_CLIPCHILDREN: the group box does not paint its inside, the window
    // beneath it does.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // WS_EX_ACCEPTFILES: folders dropped from Explorer arrive as WM_DROPFILES
    // (what DragAcceptFiles sets, without loading the shell before the window
    // is up).
    HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, kMainWindowClass, kMainWindowCaption, style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, kMainWindowWidth, kMainWindowHeight,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;
    g_state.window = window;
    SetMainWindowView(&g_view);
    SetKeyboardTranslator(TranslateKeyboard);
    TakeWorkAgain();
    // The window's size for the DPI of the monitor it is on.
    if (const int dpi = WindowDpi(window); dpi != kDesignDpi) LayOutForDpi(window, dpi, true);
    if (!CreateControls(window, instance)) {
        DestroyWindow(window);
        // Leave no quit request behind for a caller that goes on.
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        return nullptr;
    }
    // The ticker: a window event at least every 100 ms while the window lives.
    SetTimer(window, kTimerId, kTimerPeriodMs, nullptr);
    AddSystemMenuEntries(window);
    return window;
}

HWND MainWindow() {
    return g_state.window;
}

HWND LoadStartWindow() {
    HWND window = CreateMainWindow(GetModuleHandleW(nullptr));
    if (!window) return nullptr;

    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + ((work.right - work.left) - width) / 2;
    const int y = work.top + ((work.bottom - work.top) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowRememberedFolder();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(ControlWindow(Control::ThemeRadio1));
    // The window is on screen first; the created event (the first preview)
    // runs from the event loop once the window is visible.
    PostMessageW(window, kRaiseCreatedMessage, 0, 0);
    return window;
}

bool MainWindowView::IsOpen() const {
    return g_state.window != nullptr;
}

bool MainWindowView::Closing() const {
    return g_state.finishing;
}

int MainWindowView::SelectedTheme() const {
    for (int number = 1; number <= 7; ++number) {
        HWND radio = ControlWindow(RadioOfTheme(number));
        if (radio && SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return number;
    }
    return 0;
}

std::wstring MainWindowView::FolderBoxText() const {
    return WindowText(ControlWindow(Control::FolderBox));
}

void MainWindowView::SetFolderBoxText(const std::wstring& text) {
    SetText(Control::FolderBox, text);
}

void MainWindowView::ResetFolderBox() {
    SetText(Control::FolderBox, kFolderBoxStartText);
}

std::wstring MainWindowView::HintText() const {
    return WindowText(ControlWindow(Control::HintLine));
}

Color MainWindowView::HintColor() const {
    return ControlWindow(Control::HintLine) ? ControlTextColor(Control::HintLine) : Color{};
}

void MainWindowView::SetHint(const std::wstring& text, bool warning) {
    if (!ControlWindow(Control::HintLine)) return;
    SetText(Control::HintLine, text);
    // Repaint only when the colour changes: this runs on every mouse move.
    const Color color = warning ? kWarningColor : kTextColor;
    if (!(ControlTextColor(Control::HintLine) == color))
        SetControlTextColor(Control::HintLine, color);
}

void MainWindowView::SetHintText(const std::wstring& text) {
    SetText(Control::HintLine, text);
}

void MainWindowView::ShowPicture(std::string bytes) {
    if (HWND box = ControlWindow(Control::PreviewBox)) SetPictureBoxImage(box, bytes);
}

int MainWindowView::ChooseFromPopup(const std::vector<std::wstring>& items) {
    HWND window = g_state.window;
    if (!window) return -1;
    // Menu ids: the item at index i is i + 1 (0 is no choice).
    ScopedMenu menu(CreatePopupMenu());
    if (!menu) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        AppendMenuW(menu.get(), MF_STRING, static_cast<UINT>(i + 1), items[i].c_str());
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                       at.x, at.y, 0, window, nullptr));
    return chosen >= 1 && chosen <= items.size() ? static_cast<int>(chosen - 1) : -1;
}

}  // namespace quorvel
