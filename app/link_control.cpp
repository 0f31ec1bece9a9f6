#include "app/link_control.h"

#include <algorithm>
#include <string>

#include "app/window_commands.h"
#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

// The link under the pointer, and its window.
Control g_hovered = Control::Count;
HWND g_hoveredWindow = nullptr;

void SetHoveredLink(Control link, HWND window) {
    if (g_hovered == link) return;
    HWND previous = g_hoveredWindow;
    g_hovered = link;
    g_hoveredWindow = window;
    if (previous) InvalidateRect(previous, nullptr, TRUE);
    if (window) InvalidateRect(window, nullptr, TRUE);
}

bool IsRunKey(WPARAM key) {
    return key == VK_RETURN || key == VK_SPACE;
}

// Enter or Space (pressed or typed): the keys that run a focused link.
bool IsLinkKey(const MSG* message) {
    return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) &&
           IsRunKey(message->wParam);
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

}  // namespace

bool IsLink(Control control) {
    return control == Control::LoadLink || control == Control::ApplyLink ||
           control == Control::InstructionsLink;
}

bool HandleLinkMessage(HWND link, Control control, UINT message, WPARAM wParam, LPARAM lParam,
                       WNDPROC original, LRESULT* result) {
    switch (message) {
        case WM_MOUSEMOVE: {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, link, 0};
            TrackMouseEvent(&track);
            SetHoveredLink(control, link);
            return false;
        }
        case WM_MOUSELEAVE:
            if (g_hovered == control) SetHoveredLink(Control::Count, nullptr);
            return false;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            *result = TRUE;
            return true;
        case WM_GETDLGCODE:
            // A link takes Enter and Space for itself, as a button does;
            // everything else (Tab, Esc) stays the window's.
            if (!IsLinkKey(reinterpret_cast<const MSG*>(lParam))) return false;
            *result = DLGC_WANTMESSAGE;
            return true;
        case WM_KEYDOWN:
            // Enter or Space on a focused link runs it as a click does; a
            // held key does not repeat it.
            if (!IsRunKey(wParam) || (lParam & (1 << 30))) return false;
            RaiseEvent(control, Event::LeftButtonDown);
            *result = 0;
            return true;
        case WM_CHAR:
            if (!IsRunKey(wParam)) return false;
            *result = 0;
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_UPDATEUISTATE:
            InvalidateRect(link, nullptr, TRUE);
            return false;
        case WM_PAINT:
            if (!original) return false;
            *result = CallWindowProcW(original, link, message, wParam, lParam);
            DrawLinkFocus(link);
            return true;
    }
    return false;
}

bool LinkHovered(Control link) {
    return g_hovered != Control::Count && g_hovered == link;
}

void ForgetHoveredLink() {
    g_hovered = Control::Count;
    g_hoveredWindow = nullptr;
}

}  // namespace quorvel
