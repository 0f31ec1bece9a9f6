#include "app/control_events.h"

#include "app/controls.h"
#include "app/link_control.h"
#include "app/window_commands.h"

namespace quorvel {
namespace {

// Each routed control keeps its own window procedure under this name.
const wchar_t kOriginalProcProperty[] = L"Quorvel.OriginalProc";

// Installed with SetWindowLongPtrW; the control's own procedure is kept in a
// property of the control, so it is found also while the main window is
// being torn down.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kOriginalProcProperty));
    const Control control = ControlOfId(GetDlgCtrlID(window));
    LRESULT result = 0;
    if (IsLink(control) &&
        HandleLinkMessage(window, control, message, wParam, lParam, original, &result))
        return result;
    switch (message) {
        case WM_NCHITTEST:
            // A group box lets the mouse through to the window beneath it;
            // this one has mouse events of its own.
            if (control == Control::ThemeGroup) return HTCLIENT;
            break;
        case WM_MOUSEMOVE:
            RaiseEvent(control, Event::MouseMoved);
            break;
        case WM_LBUTTONDOWN:
            RaiseEvent(control, Event::LeftButtonDown);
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

}  // namespace

bool RouteControlEvents(HWND control) {
    const LONG_PTR original = GetWindowLongPtrW(control, GWLP_WNDPROC);
    if (!original || !SetPropW(control, kOriginalProcProperty, reinterpret_cast<HANDLE>(original)))
        return false;
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
    return true;
}

}  // namespace quorvel
