#include "app/main_window_layout.h"

#include <string>
#include <utility>

#include "app/control_events.h"
#include "app/link_control.h"
#include "app/picture_box.h"
#include "app/theme_catalog_resources.h"
#include "platform/dpi.h"
#include "platform/scoped_handles.h"
#include "preview/theme_preview.h"

namespace quorvel {

const wchar_t kFolderBoxStartText[] = L"请正确设置游戏目录否则会加载UI失败";

namespace {

struct ControlLayout {
    Control control;
    const wchar_t* className;
    DWORD style;  // beside WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS
    DWORD exStyle;
    int x, y, width, height;
    const wchar_t* text;  // nullptr: the radio button's theme caption
    Color textColor;
};

// A theme's radio button; the first one starts the group and is its tab stop.
constexpr DWORD kRadioStyle = BS_AUTORADIOBUTTON | BS_MULTILINE | BS_VCENTER | BS_LEFT;
// A label: one line, no border; notifies so that it has mouse events of its own.
constexpr DWORD kLabelStyle = SS_NOTIFY | SS_CENTERIMAGE;
// A link: a tab stop, run by Enter or Space (link_control); the first link
// starts a group of its own, after the Browse button.
constexpr DWORD kLinkStyle = SS_NOTIFY | SS_LEFT | WS_TABSTOP;

// Positions are client coordinates of the main window; the group box sits at
// its top-left corner, so the controls inside it have the same coordinates.
// The group box comes first: it lies beneath the controls inside it.
const ControlLayout kLayout[] = {
    {Control::ThemeGroup, L"Button", BS_GROUPBOX | BS_CENTER, 0, 0, 0, 416, 264, L"Quorvel",
     kGroupBoxColor},
    {Control::PreviewNote, L"Static", kLabelStyle | SS_CENTER, 0, 88, 16, 304, 16,
     L"点击即可预览缩略图，应网络延迟加载图片可能会延迟", kAccentColor},
    {Control::PreviewBox, kPictureBoxClass, 0, 0, 120, 32, kPreviewBoxWidth, kPreviewBoxHeight, L"",
     Color{}},
    {Control::ThemeRadio1, L"Button", kRadioStyle | WS_GROUP | WS_TABSTOP, 0, 24, 24, 80, 24,
     nullptr, kAccentColor},
    {Control::ThemeRadio2, L"Button", kRadioStyle, 0, 24, 64, 80, 24, nullptr, kAccentColor},
    {Control::ThemeRadio3, L"Button", kRadioStyle, 0, 24, 104, 80, 24, nullptr, kAccentColor},
    {Control::ThemeRadio4, L"Button", kRadioStyle, 0, 24, 136, 80, 24, nullptr, kAccentColor},
    {Control::ThemeRadio5, L"Button", kRadioStyle, 0, 24, 168, 80, 24, nullptr, kAccentColor},
    {Control::ThemeRadio6, L"Button", kRadioStyle, 0, 24, 200, 80, 24, nullptr, kAccentColor},
    {Control::ThemeRadio7, L"Button", kRadioStyle, 0, 24, 232, 80, 24, nullptr, kAccentColor},
    {Control::LoadLink, L"Static", kLinkStyle | WS_GROUP, 0, 128, 240, 80, 16, L"加载UI",
     kLinkColor},
    {Control::ApplyLink, L"Static", kLinkStyle, 0, 208, 240, 80, 16, L"应用该UI", kLinkColor},
    {Control::InstructionsLink, L"Static", kLinkStyle, 0, 288, 240, 120, 16,
     L"操作流程（小白必看）", kLinkColor},
    {Control::FolderBox, L"Edit", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
     WS_EX_STATICEDGE, 8, 272, 296, 24, kFolderBoxStartText, kTextColor},
    {Control::BrowseButton, L"Button", BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP | WS_GROUP, 0, 320,
     272, 80, 32, L"浏览", Color{}},
    {Control::HintLine, L"Static", kLabelStyle | SS_LEFTNOWORDWRAP, 0, 8, 304, 408, 16,
     L"请浏览下您的游戏目录吧 亲！  完美支持S4", kTextColor},
};

// The controls, valid from creation until the window is destroyed.
struct Controls {
    HWND windows[kControlCount] = {};
    COLORREF textColors[kControlCount] = {};
    HBRUSH faceBrush = nullptr;   // system brush, not owned
    HBRUSH whiteBrush = nullptr;  // stock brush, not owned
    int dpi = kDesignDpi;         // the DPI the controls are laid out for
    ScopedGdiObject font;         // the controls' font when it is not the stock one
};
Controls g_controls;

int Index(Control control) {
    return static_cast<int>(control);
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

HWND CreateControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, HFONT font) {
    std::wstring text = layout.text ? layout.text : L"";
    if (!layout.text) {
        const int number = Index(layout.control) - Index(Control::ThemeRadio1) + 1;
        text = std::wstring(ThemeByNumber(number).caption);
    }
    const RECT rect = ScaledRect(layout, g_controls.dpi);
    HWND control =
        CreateWindowExW(layout.exStyle, layout.className, text.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | layout.style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(layout.control))),
                        instance, nullptr);
    if (!control) return nullptr;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!RouteControlEvents(control)) {
        DestroyWindow(control);
        return nullptr;
    }
    return control;
}

}  // namespace

bool CreateControls(HWND window, HINSTANCE instance) {
    g_controls.faceBrush = GetSysColorBrush(COLOR_BTNFACE);
    g_controls.whiteBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    g_controls.dpi = WindowDpi(window);
    ScopedGdiObject owned;
    HFONT font = FontForDpi(g_controls.dpi, &owned);
    g_controls.font = std::move(owned);
    g_controls.windows[Index(Control::MainWindow)] = window;
    for (const ControlLayout& layout : kLayout) {
        HWND control = CreateControl(window, instance, layout, font);
        if (!control) return false;
        g_controls.windows[Index(layout.control)] = control;
        g_controls.textColors[Index(layout.control)] = layout.textColor.bgr;
    }
    // Tab goes from the theme to the folder box and Browse, then to the
    // links: the tab order is the order of the children, so the links
    // follow the controls below the group box.
    HWND previous = ControlWindow(Control::HintLine);
    for (Control link : {Control::LoadLink, Control::ApplyLink, Control::InstructionsLink}) {
        SetWindowPos(ControlWindow(link), previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = ControlWindow(link);
    }
    // The group box lies beneath everything inside it.
    SetWindowPos(ControlWindow(Control::ThemeGroup), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(ControlWindow(Control::ThemeRadio1), BM_SETCHECK, BST_CHECKED, 0);
    return true;
}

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
    g_controls.font = std::move(owned);
    g_controls.dpi = dpi;
}

void ForgetControls() {
    for (HWND& control : g_controls.windows) control = nullptr;
}

void ReleaseControlsFont() {
    g_controls.font.reset();
    g_controls.dpi = kDesignDpi;
}

HWND ControlWindow(Control control) {
    if (control == Control::Count || control == Control::Ticker) return nullptr;
    return g_controls.windows[Index(control)];
}

Control ControlFromWindow(HWND window) {
    for (int i = 0; i < kControlCount; ++i)
        if (g_controls.windows[i] && g_controls.windows[i] == window)
            return static_cast<Control>(i);
    return Control::Count;
}

Color ControlTextColor(Control control) {
    if (control == Control::Count) return Color{};
    return Color{static_cast<std::uint32_t>(g_controls.textColors[Index(control)])};
}

void SetControlTextColor(Control control, Color color) {
    if (control == Control::Count) return;
    g_controls.textColors[Index(control)] = static_cast<COLORREF>(color.bgr);
    if (HWND window = ControlWindow(control)) InvalidateRect(window, nullptr, TRUE);
}

LRESULT ColorControl(HDC dc, HWND controlWindow) {
    const Control control = ControlFromWindow(controlWindow);
    if (control == Control::FolderBox) {
        SetTextColor(dc, kTextColor.bgr);
        SetBkColor(dc, kEditBackColor.bgr);
        return reinterpret_cast<LRESULT>(g_controls.whiteBrush);
    }
    COLORREF color = control == Control::Count ? GetSysColor(COLOR_WINDOWTEXT)
                                               : g_controls.textColors[Index(control)];
    if (IsLink(control) && LinkHovered(control)) color = kLinkHoverColor.bgr;
    SetTextColor(dc, color);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(g_controls.faceBrush);
}

}  // namespace quorvel
