#pragma once
// The DPI of windows and of the system, for programs that declare
// themselves DPI aware. The functions that know a window's own DPI arrived
// with Windows 10 1607; where they are missing (Windows 7, 8, 8.1 and 10
// before 1607) the system DPI stands for every window, as it does there
// for a system-aware program.

#include <windows.h>

#include "platform/dpi_scale.h"

namespace quorvel {

// The DPI that the system's own fonts and metrics were made for.
int SystemDpi();

// The DPI of the monitor that `window` is on (per-monitor aware), or the
// system DPI.
int WindowDpi(HWND window);

// The window rectangle around `client` for a window of `style` and
// `exStyle` at `dpi`; without the per-DPI function, the frame is the one
// of the system DPI scaled to `dpi`.
RECT WindowRectForClient(const RECT& client, DWORD style, DWORD exStyle, int dpi);

}  // namespace quorvel
