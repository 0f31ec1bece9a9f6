#pragma once
// The main window's layout: one row per control with its place, size,
// style, text and colour; the window's size; DPI, fonts and the colours the
// controls are drawn in. Owns the controls' window handles.

#include <windows.h>

#include "app/colors.h"
#include "app/controls.h"

namespace quorvel {

// What the folder box holds at start when no game folder is known.
extern const wchar_t kFolderBoxStartText[];
constexpr int kMainWindowWidth = 421;  // outer size, frame and title bar included
constexpr int kMainWindowHeight = 346;

// Creates the controls in `window` for the window's DPI, in the layout's
// order and with its tab order; the first theme is selected. False when a
// control could not be made.
bool CreateControls(HWND window, HINSTANCE instance);
// Lays the window out for `dpi`: its size (when `resize`), every control's
// place and size, and the font; at 96 DPI exactly the designed layout.
void LayOutForDpi(HWND window, int dpi, bool resize);
// The window is being destroyed: no control is found any more.
void ForgetControls();
// The controls are gone: their font goes too.
void ReleaseControlsFont();

// The window handle of a control of the main window; nullptr when the
// window has not been created or is gone.
HWND ControlWindow(Control control);
// The control of a child window, or Control::Count.
Control ControlFromWindow(HWND window);

// The control's text colour (labels, radio buttons, links, group box).
Color ControlTextColor(Control control);
void SetControlTextColor(Control control, Color color);
// WM_CTLCOLORSTATIC / WM_CTLCOLORBTN: the colours of `control`; the brush
// of its background.
LRESULT ColorControl(HDC dc, HWND control);

}  // namespace quorvel
