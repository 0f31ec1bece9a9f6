/*
 * Looks up user32's per-DPI functions at run time and falls back to system-wide values where they
 * are missing. SystemDpi tries GetDpiForSystem, then the screen DC's LOGPIXELSY, then kDesignDpi.
 * WindowDpi and WindowRectForClient fall back on SystemDpi. Each function keeps its looked-up
 * pointer in a function-local static, so the lookup is done once, on the first call.
 */
#include "platform/dpi.h"

#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

// A function of user32 that older Windows versions lack, looked up in the
// copy already loaded into the process (no library is loaded here).
template <typename Function>
Function User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

int SystemDpi() {
    // A null pointer for a missing function is kept as well, so later calls go straight to the
    // fallback.
    static const GetDpiForSystemFunction getDpiForSystem =
        User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
    if (getDpiForSystem) {
        // A zero answer is not taken as a DPI and falls through to the screen DC.
        if (const UINT dpi = getDpiForSystem()) return static_cast<int>(dpi);
    }
    int dpi = 0;
    const ScopedWindowDC screen(nullptr);
    if (screen.get()) dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    // Without a DC, or with a value of zero or less, the design DPI of 96 is used.
    return dpi > 0 ? dpi : kDesignDpi;
}

int WindowDpi(HWND window) {
    static const GetDpiForWindowFunction getDpiForWindow =
        User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

RECT WindowRectForClient(const RECT& client, DWORD style, DWORD exStyle, int dpi) {
    static const AdjustWindowRectExForDpiFunction adjustForDpi =
        User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    // Adjusting an empty rectangle leaves just the frame's offsets: negative left and top,
    // positive right and bottom.
    RECT frame{0, 0, 0, 0};
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        // Reset, since a failed per-DPI call may have changed it.
        frame = RECT{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        // Before Windows 10 1607: the system's frame, at the system DPI.
        const int system = SystemDpi();
        if (system != dpi) {
            // For example, a left edge of -8 at system 96 becomes MulDiv(-8, 144, 96) = -12 at 144
            // DPI.
            frame.left = MulDiv(frame.left, dpi, system);
            frame.top = MulDiv(frame.top, dpi, system);
            frame.right = MulDiv(frame.right, dpi, system);
            frame.bottom = MulDiv(frame.bottom, dpi, system);
        }
    }
    // For example, client {0,0,800,600} with frame {-8,-31,8,8} gives the window {-8,-31,808,608}.
    return RECT{client.left + frame.left, client.top + frame.top, client.right + frame.right,
                client.bottom + frame.bottom};
}

}  // namespace quorvel
