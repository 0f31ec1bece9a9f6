#include "app/main_window.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/colors.h"
#include "app/game_folder_finder.h"
#include "app/picture_box.h"
#include "app/theme_handlers.h"
#include "app/window_handlers.h"
#include "app/resource_ids.h"
#include "platform/background_work.h"
#include "platform/dpi.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "platform/scoped_handles.h"
#include "platform/scoped_shell.h"
#include "preview/theme_preview.h"
#include "app/win32_runtime.h"
#include "app/theme_catalog_resources.h"
#include "app/user_settings.h"
#include "platform/background_work.h"

namespace quorvel {

const wchar_t kMainWindowCaption[] = L"Quorvel【完美支持S4】";
const wchar_t kFolderBoxStartText[] = L"请正确设置游戏目录否则会加载UI失败";

namespace {

const wchar_t kMainWindowClass[] = L"QuorvelMainWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 100;
constexpr int kFirstControlId = 1000;
// Posted once the window is shown: runs the created event from the loop.
constexpr UINT kRaiseCreatedMessage = WM_APP + 1;
// While closing waits for a command's file work: the longest wait.
constexpr UINT_PTR kFinishTimerId = 2;
constexpr UINT kFinishLimitMs = 10000;
const wchar_t kFinishingText[] = L"正在完成当前的文件操作，完成后程序将关闭……";
const wchar_t kShutdownReason[] = L"Quorvel 正在写入游戏目录中的文件，马上就好。";
// Each subclassed control keeps its own window procedure under this name.
const wchar_t kOriginalProcProperty[] = L"Quorvel.OriginalProc";

enum class Kind { GroupBox, Label, Picture, Radio, Link, Edit, Button };

struct ControlLayout {
    Control control;
    Kind kind;
    int x, y, width, height;
    const wchar_t* text;  // nullptr: the radio button's theme caption
    Color textColor;
};

// Positions are client coordinates of the main window; the group box sits at
// its top-left corner, so the controls inside it have the same coordinates.
// The group box comes first: it lies beneath the controls inside it.
const ControlLayout kLayout[] = {
    {Control::GroupBox1, Kind::GroupBox, 0, 0, 416, 264, L"Quorvel", kGroupBoxColor},
    {Control::Label2, Kind::Label, 88, 16, 304, 16,
     L"点击即可预览缩略图，应网络延迟加载图片可能会延迟", kAccentColor},
    {Control::PictureBox1, Kind::Picture, 120, 32, kPreviewBoxWidth, kPreviewBoxHeight, L"",
     Color{}},
    {Control::Radio1, Kind::Radio, 24, 24, 80, 24, nullptr, kAccentColor},
    {Control::Radio2, Kind::Radio, 24, 64, 80, 24, nullptr, kAccentColor},
    {Control::Radio3, Kind::Radio, 24, 104, 80, 24, nullptr, kAccentColor},
    {Control::Radio4, Kind::Radio, 24, 136, 80, 24, nullptr, kAccentColor},
    {Control::Radio5, Kind::Radio, 24, 168, 80, 24, nullptr, kAccentColor},
    {Control::Radio6, Kind::Radio, 24, 200, 80, 24, nullptr, kAccentColor},
    {Control::Radio7, Kind::Radio, 24, 232, 80, 24, nullptr, kAccentColor},
    {Control::Link1, Kind::Link, 128, 240, 80, 16, L"加载UI", kLinkColor},
    {Control::Link2, Kind::Link, 208, 240, 80, 16, L"应用该UI", kLinkColor},
    {Control::Link3, Kind::Link, 288, 240, 120, 16, L"操作流程（小白必看）", kLinkColor},
    {Control::EditBox1, Kind::Edit, 8, 272, 296, 24, kFolderBoxStartText, kTextColor},
    {Control::BrowseButton, Kind::Button, 320, 272, 80, 32, L"浏览", Color{}},
    {Control::Label1, Kind::Label, 8, 304, 408, 16, L"请浏览下您的游戏目录吧 亲！  完美支持S4",
     kTextColor},
};

using Handler = void (*)();

struct EventBinding {
    Control control;
    Event event;
    Handler handler;
};

void DoNothing() {}

void ShowPreviewOfTheme(int number) {
    ShowThemePreview(ThemeByNumber(number).previewAddress);
}

// Every window event that has a handler; all other events have none. The
// feedback events of "标签1" and "标签2" have empty handlers and are raised
// by nothing in this window, so they need no row.
const EventBinding kEventTable[] = {
    {Control::MainWindow, Event::Created, [] { ShowPreviewOfTheme(1); }},
    {Control::MainWindow, Event::MouseMoved, ClearHint},
    {Control::GroupBox1, Event::MouseMoved, ClearHint},
    {Control::EditBox1, Event::MouseMoved, ClearHint},
    {Control::Label1, Event::MouseMoved, ClearHint},
    {Control::BrowseButton, Event::MouseMoved, ShowBrowseHint},
    {Control::BrowseButton, Event::Clicked, PickGameDirectory},
    {Control::Link3, Event::LeftButtonDown, ShowInstructions},
    {Control::Link1, Event::LeftButtonDown, LoadSelectedTheme},
    {Control::Link2, Event::LeftButtonDown, ApplySelectedTheme},
    {Control::Radio1, Event::Clicked, [] { ShowPreviewOfTheme(1); }},
    {Control::Radio2, Event::Clicked, [] { ShowPreviewOfTheme(2); }},
    {Control::Radio3, Event::Clicked, [] { ShowPreviewOfTheme(3); }},
    {Control::Radio4, Event::Clicked, [] { ShowPreviewOfTheme(4); }},
    {Control::Radio5, Event::Clicked, [] { ShowPreviewOfTheme(5); }},
    {Control::Radio6, Event::Clicked, [] { ShowPreviewOfTheme(6); }},
    {Control::Radio7, Event::Clicked, [] { ShowPreviewOfTheme(7); }},
    {Control::Label1, Event::RightButtonUp, DoNothing},
    {Control::Timer1, Event::Periodic, DoNothing},
};
// A folder dropped on the window is not an event of this table: it carries
// the folder, and goes to UseGameFolder once the item has been looked at
// (WM_DROPFILES below).

// Extra entries of the window's system menu, below its own, in this order.
// The ids are multiples of 16 below 0xF000, as WM_SYSCOMMAND requires.
// Each access key differs from every other entry's, the system's own
// included (Restore R, Move M, Size S, Minimize N, Maximize X, Close C, and
// Wine's "About Wine" A): a letter that two entries share only moves the
// selection between them on Windows, and Wine runs the first one.
struct SystemMenuEntry {
    UINT id;
    const wchar_t* text;
    Handler handler;
};
const SystemMenuEntry kSystemMenu[] = {
    {0x0010, L"恢复原版(&U)", RestoreOriginalClient},
    {0x0040, L"查找游戏目录(&F)", FindGameFolderFromMenu},
    {0x0020, L"打开游戏目录(&O)", OpenGameFolder},
    {0x0030, L"关于 Quorvel(&Q)", ShowAbout},
};

// The window and its controls, valid from creation until WM_DESTROY.
struct WindowState {
    HWND window = nullptr;
    HWND controls[kControlCount] = {};
    COLORREF textColors[kControlCount] = {};
    Control hoveredLink = Control::Count;
    HWND savedFocus = nullptr;    // the control that had the focus when the window went inactive
    HBRUSH faceBrush = nullptr;   // system brush, not owned
    HBRUSH whiteBrush = nullptr;  // stock brush, not owned
    int dpi = kDesignDpi;         // the DPI the controls are laid out for
    ScopedGdiObject font;         // the controls' font when it is not the stock one
    // Closing waits for a command's file work: no further command is taken.
    bool finishing = false;
    ULONGLONG finishingSince = 0;  // GetTickCount64() when the close was asked
};
WindowState g_state;

int Index(Control control) {
    return static_cast<int>(control);
}

Control ControlFromWindow(HWND window) {
    for (int i = 0; i < kControlCount; ++i)
        if (g_state.controls[i] && g_state.controls[i] == window) return static_cast<Control>(i);
    return Control::Count;
}

bool IsLink(Control control) {
    return control == Control::Link1 || control == Control::Link2 || control == Control::Link3;
}

void SetHoveredLink(Control link) {
    if (g_state.hoveredLink == link) return;
    const Control previous = g_state.hoveredLink;
    g_state.hoveredLink = link;
    if (previous != Control::Count) InvalidateRect(ControlWindow(previous), nullptr, TRUE);
    if (link != Control::Count) InvalidateRect(ControlWindow(link), nullptr, TRUE);
}

// Enter or Space (pressed or typed): the keys that run a focused link.
bool IsLinkKey(const MSG* message) {
    return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) &&
           (message->wParam == VK_RETURN || message->wParam == VK_SPACE);
}

// The dotted focus rectangle around a focused link's caption, once the
// keyboard has been used in the window (the system hides focus cues after a
// start by mouse, as everywhere).
void DrawLinkFocus(HWND link) {
    if (GetFocus() != link) return;
    if (SendMessageW(link, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) return;
    const ScopedWindowDC windowDc(link);
    const HDC dc = windowDc.get();
    if (!dc) return;
    RECT client;
    GetClientRect(link, &client);
    const int length = GetWindowTextLengthW(link);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(link, text.data(), length + 1))));
    RECT extent = client;
    {
        SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(link, WM_GETFONT, 0, 0)));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The caption's width and one pixel around it, within the control.
    RECT focus{client.left, client.top, std::min(client.right, extent.right + 2), client.bottom};
    DrawFocusRect(dc, &focus);
}

// The control behind a child window's id, or Control::Count.
Control ControlOfId(int id) {
    const int index = id - kFirstControlId;
    return index > 0 && index < kControlCount ? static_cast<Control>(index) : Control::Count;
}

// Mouse and key messages of the controls become window events; the
// control's own behaviour follows the handler. Installed with
// SetWindowLongPtrW; the control's own procedure is kept in a property of
// the control, so it is found also while the main window is being torn down.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kOriginalProcProperty));
    const Control control = ControlOfId(GetDlgCtrlID(window));
    switch (message) {
        case WM_NCHITTEST:
            // A group box lets the mouse through to the window beneath it;
            // this one has mouse events of its own.
            if (control == Control::GroupBox1) return HTCLIENT;
            break;
        case WM_MOUSEMOVE:
            if (IsLink(control)) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
                TrackMouseEvent(&track);
                SetHoveredLink(control);
            }
            RaiseEvent(control, Event::MouseMoved);
            break;
        case WM_MOUSELEAVE:
            if (g_state.hoveredLink == control) SetHoveredLink(Control::Count);
            break;
        case WM_SETCURSOR:
            if (IsLink(control)) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
            RaiseEvent(control, Event::LeftButtonDown);
            break;
        case WM_GETDLGCODE:
            // A link takes Enter and Space for itself, as a button does;
            // everything else (Tab, Esc) stays the window's.
            if (IsLink(control) && IsLinkKey(reinterpret_cast<const MSG*>(lParam)))
                return DLGC_WANTMESSAGE;
            break;
        case WM_KEYDOWN:
            // Enter or Space on a focused link runs it as a click does; a
            // held key does not repeat it.
            if (IsLink(control) && (wParam == VK_RETURN || wParam == VK_SPACE) &&
                !(lParam & (1 << 30))) {
                RaiseEvent(control, Event::LeftButtonDown);
                return 0;
            }
            break;
        case WM_CHAR:
            if (IsLink(control) && (wParam == VK_RETURN || wParam == VK_SPACE)) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_UPDATEUISTATE:
            if (IsLink(control)) InvalidateRect(window, nullptr, TRUE);
            break;
        case WM_PAINT:
            if (IsLink(control) && original) {
                const LRESULT painted = CallWindowProcW(original, window, message, wParam, lParam);
                DrawLinkFocus(window);
                return painted;
            }
            break;
        case WM_RBUTTONUP:
            RaiseEvent(control, Event::RightButtonUp);
            break;
        case WM_NCDESTROY:
            // The control's last message: give it back its own procedure.
            if (original)
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            RemovePropW(window, kOriginalProcProperty);
            break;
    }
    // The handler may have closed the window; the control's own processing
    // still runs on a live control only.
    if (!IsWindow(window)) return 0;
    return original ? CallWindowProcW(original, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
}

// Routes the control's messages through ControlProc first.
bool SubclassControl(HWND control) {
    const LONG_PTR original = GetWindowLongPtrW(control, GWLP_WNDPROC);
    if (!original || !SetPropW(control, kOriginalProcProperty, reinterpret_cast<HANDLE>(original)))
        return false;
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
    return true;
}

// The layout's rectangle of a control at `dpi`: its edges scaled, so that
// controls that meet at 96 DPI meet at every DPI.
RECT ScaledRect(const ControlLayout& layout, int dpi) {
    return RECT{ScaleToDpi(layout.x, dpi), ScaleToDpi(layout.y, dpi),
                ScaleToDpi(layout.x + layout.width, dpi),
                ScaleToDpi(layout.y + layout.height, dpi)};
}

// The controls' font at `dpi`: the system's GUI font, which is made for the
// system DPI, as it is there and scaled elsewhere. `owned` receives a font
// that was made here.
HFONT FontForDpi(int dpi, ScopedGdiObject* owned) {
    HFONT stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const int system = SystemDpi();
    if (dpi == system) return stock;
    LOGFONTW font{};
    if (!GetObjectW(stock, sizeof(font), &font)) return stock;
    font.lfHeight = MulDiv(font.lfHeight, dpi, system);
    font.lfWidth = MulDiv(font.lfWidth, dpi, system);
    ScopedGdiObject scaled(CreateFontIndirectW(&font));
    if (!scaled) return stock;
    *owned = std::move(scaled);
    return static_cast<HFONT>(owned->get());
}

// The window's client size at `dpi`: the client area of the 96-DPI window,
// scaled.
SIZE ClientSizeForDpi(DWORD style, DWORD exStyle, int dpi) {
    const RECT frame = WindowRectForClient(RECT{0, 0, 0, 0}, style, exStyle, kDesignDpi);
    const int width = kMainWindowWidth - (frame.right - frame.left);
    const int height = kMainWindowHeight - (frame.bottom - frame.top);
    return SIZE{ScaleToDpi(width, dpi), ScaleToDpi(height, dpi)};
}

// Lays the window out for `dpi`: its size (when `resize`), every control's
// place and size, and the font; at 96 DPI exactly the designed layout.
void LayOutForDpi(HWND window, int dpi, bool resize) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    if (resize) {
        int width = kMainWindowWidth, height = kMainWindowHeight;
        if (dpi != kDesignDpi) {
            const SIZE client = ClientSizeForDpi(style, exStyle, dpi);
            const RECT outer =
                WindowRectForClient(RECT{0, 0, client.cx, client.cy}, style, exStyle, dpi);
            width = outer.right - outer.left;
            height = outer.bottom - outer.top;
        }
        SetWindowPos(window, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ScopedGdiObject owned;
    HFONT font = FontForDpi(dpi, &owned);
    for (const ControlLayout& layout : kLayout) {
        HWND control = ControlWindow(layout.control);
        if (!control) continue;
        const RECT rect = ScaledRect(layout, dpi);
        SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // The controls have the new font: the one they had can go.
    g_state.font = std::move(owned);
    g_state.dpi = dpi;
}

HWND CreateControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, HFONT font) {
    const wchar_t* className = L"Static";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    std::wstring text = layout.text ? layout.text : L"";
    switch (layout.kind) {
        case Kind::GroupBox:
            className = L"Button";
            style |= BS_GROUPBOX | BS_CENTER;
            break;
        case Kind::Label:
            // One line, no border; notifies so that it has mouse events of its own.
            style |= SS_NOTIFY | SS_CENTERIMAGE |
                     (layout.control == Control::Label2 ? SS_CENTER : SS_LEFTNOWORDWRAP);
            break;
        case Kind::Picture:
            className = kPictureBoxClass;
            break;
        case Kind::Radio: {
            className = L"Button";
            style |= BS_AUTORADIOBUTTON | BS_MULTILINE | BS_VCENTER | BS_LEFT;
            if (layout.control == Control::Radio1) style |= WS_GROUP | WS_TABSTOP;
            const int number = Index(layout.control) - Index(Control::Radio1) + 1;
            text = std::wstring(ThemeByNumber(number).caption);
            break;
        }
        case Kind::Link:
            // A tab stop, run by Enter or Space (ControlProc); the first
            // link starts a group of its own, after the Browse button.
            style |= SS_NOTIFY | SS_LEFT | WS_TABSTOP;
            if (layout.control == Control::Link1) style |= WS_GROUP;
            break;
        case Kind::Edit:
            className = L"Edit";
            style |= ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP;
            exStyle |= WS_EX_STATICEDGE;
            break;
        case Kind::Button:
            className = L"Button";
            style |= BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP | WS_GROUP;
            break;
    }
    const int id = kFirstControlId + Index(layout.control);
    const RECT rect = ScaledRect(layout, g_state.dpi);
    HWND control =
        CreateWindowExW(exStyle, className, text.c_str(), style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!control) return nullptr;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!SubclassControl(control)) {
        DestroyWindow(control);
        return nullptr;
    }
    return control;
}

bool CreateControls(HWND window, HINSTANCE instance) {
    g_state.dpi = WindowDpi(window);
    ScopedGdiObject owned;
    HFONT font = FontForDpi(g_state.dpi, &owned);
    g_state.font = std::move(owned);
    g_state.controls[Index(Control::MainWindow)] = window;
    for (const ControlLayout& layout : kLayout) {
        HWND control = CreateControl(window, instance, layout, font);
        if (!control) return false;
        g_state.controls[Index(layout.control)] = control;
        g_state.textColors[Index(layout.control)] = layout.textColor.bgr;
    }
    // Tab goes from the theme to the folder box and Browse, then to the
    // links: the tab order is the order of the children, so the links
    // follow the controls below the group box.
    HWND previous = ControlWindow(Control::Label1);
    for (Control link : {Control::Link1, Control::Link2, Control::Link3}) {
        SetWindowPos(ControlWindow(link), previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = ControlWindow(link);
    }
    // The group box lies beneath everything inside it.
    SetWindowPos(ControlWindow(Control::GroupBox1), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(ControlWindow(Control::Radio1), BM_SETCHECK, BST_CHECKED, 0);
    // "时钟1": a window event at least every 100 ms while the window lives.
    SetTimer(window, kTimerId, kTimerPeriodMs, nullptr);
    return true;
}

LRESULT ColorControl(HDC dc, HWND controlWindow) {
    const Control control = ControlFromWindow(controlWindow);
    if (control == Control::EditBox1) {
        SetTextColor(dc, kTextColor.bgr);
        SetBkColor(dc, kEditBackColor.bgr);
        return reinterpret_cast<LRESULT>(g_state.whiteBrush);
    }
    COLORREF color = control == Control::Count ? GetSysColor(COLOR_WINDOWTEXT)
                                               : g_state.textColors[Index(control)];
    if (IsLink(control) && g_state.hoveredLink == control) color = kLinkHoverColor.bgr;
    SetTextColor(dc, color);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(g_state.faceBrush);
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

// The folder that a dropped item stands for: a folder itself, or the folder
// that holds a file. A drive root keeps its backslash, as the picker gives it.
std::wstring FolderOfDroppedItem(const std::wstring& path) {
    const PathFacts item = LookAtPath(path);
    if (item.folder) return path;
    if (item.kind != PathKind::File && item.kind != PathKind::Link) return std::wstring();
    return ParentFolder(path);
}

// WM_DROPFILES: the first dropped item chooses the game folder.
void ChooseDroppedFolder(HDROP drop) {
    ScopedDrop owner(drop);
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) return;
    std::wstring path(static_cast<size_t>(length) + 1, L'\0');
    if (DragQueryFileW(drop, 0, path.data(), length + 1) != length) return;
    path.resize(length);
    owner.reset();  // released before the handler, which may show a message
    // What the item is, a folder or a file, is looked at beside the window:
    // it may be on a drive that answers slowly. A folder chosen meanwhile
    // (with the picker, say) is the user's later choice and stays.
    auto folder = std::make_shared<std::wstring>();
    const std::wstring boxAtDrop = ReadText(Control::EditBox1);
    RunBeside([path, folder] { *folder = FolderOfDroppedItem(path); },
              [folder, boxAtDrop] {
                  if (!folder->empty() && ReadText(Control::EditBox1) == boxAtDrop)
                      UseGameFolder(*folder);
              });
}

void AddSystemMenuEntries(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const SystemMenuEntry& entry : kSystemMenu)
        AppendMenuW(menu, MF_STRING, entry.id, entry.text);
}

bool RunSystemMenuEntry(WPARAM command) {
    if (g_state.finishing) return (command & 0xFFF0) < 0xF000;  // ours are taken, and do nothing
    for (const SystemMenuEntry& entry : kSystemMenu) {
        if ((command & 0xFFF0) == entry.id) {
            entry.handler();
            return true;
        }
    }
    return false;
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
    if (HWND hint = ControlWindow(Control::Label1)) {
        SetWindowTextW(hint, kFinishingText);
        SetControlTextColor(Control::Label1, kTextColor);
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
                 (control >= Control::Radio1 && control <= Control::Radio7)))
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
                RaiseEvent(Control::Timer1, Event::Periodic);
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
            // From here on the runtime finds no controls: a handler that
            // resumes after the window is gone touches nothing of it.
            for (HWND& control : g_state.controls) control = nullptr;
            g_state.window = nullptr;
            g_state.hoveredLink = Control::Count;
            g_state.savedFocus = nullptr;
            SetWindowHost(nullptr);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // The controls are gone: their font can go too.
            g_state.font.reset();
            g_state.dpi = kDesignDpi;
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The runtime reaches the controls through the main window while it exists.
class MainWindowHost final : public WindowHost {
public:
    PropertyValue ReadProperty(Control control, Property property) override {
        HWND window = ControlWindow(control);
        switch (property) {
            case Property::Selected:
                return window && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
            case Property::Text:
            case Property::Caption:
                return window ? WindowText(window) : std::wstring();
            case Property::TextColor:
                return window ? ControlTextColor(control) : Color{};
            case Property::Picture:
                return PictureBoxImage(window);
        }
        return false;
    }

    void WriteProperty(Control control, Property property, const PropertyValue& value) override {
        HWND window = ControlWindow(control);
        if (!window) return;  // the window is gone: nothing of it is touched
        switch (property) {
            case Property::Selected:
                if (const bool* selected = std::get_if<bool>(&value))
                    SendMessageW(window, BM_SETCHECK, *selected ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case Property::Text:
            case Property::Caption:
                if (const std::wstring* text = std::get_if<std::wstring>(&value))
                    SetWindowTextW(window, text->c_str());
                break;
            case Property::TextColor:
                if (const Color* color = std::get_if<Color>(&value))
                    SetControlTextColor(control, *color);
                break;
            case Property::Picture:
                if (const std::string* bytes = std::get_if<std::string>(&value))
                    SetPictureBoxImage(window, *bytes);
                break;
        }
    }

    bool Closing() const override { return g_state.finishing; }

    bool TranslateKeyboard(MSG& message) override {
        return g_state.window && IsDialogMessageW(g_state.window, &message);
    }

private:
    static std::wstring WindowText(HWND window) {
        const int length = GetWindowTextLengthW(window);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(window, text.data(), length + 1);
        text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
        return text;
    }
};
MainWindowHost g_host;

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

    g_state.faceBrush = GetSysColorBrush(COLOR_BTNFACE);
    g_state.whiteBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));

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
    SetWindowHost(&g_host);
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
    AddSystemMenuEntries(window);
    return window;
}

HWND MainWindow() {
    return g_state.window;
}

HWND ControlWindow(Control control) {
    if (!g_state.window || control == Control::Count || control == Control::Timer1) return nullptr;
    return g_state.controls[Index(control)];
}

void RaiseEvent(Control control, Event event) {
    if (g_state.finishing) return;  // closing: no further command
    for (const EventBinding& binding : kEventTable)
        if (binding.control == control && binding.event == event) binding.handler();
}

Color ControlTextColor(Control control) {
    if (control == Control::Count) return Color{};
    return Color{static_cast<std::uint32_t>(g_state.textColors[Index(control)])};
}

void SetControlTextColor(Control control, Color color) {
    if (control == Control::Count) return;
    g_state.textColors[Index(control)] = static_cast<COLORREF>(color.bgr);
    if (HWND window = ControlWindow(control)) InvalidateRect(window, nullptr, TRUE);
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
    SetFocus(ControlWindow(Control::Radio1));
    // The window is on screen first; the created event (the first preview)
    // runs from the event loop once the window is visible.
    PostMessageW(window, kRaiseCreatedMessage, 0, 0);
    return window;
}

}  // namespace quorvel
