#pragma once
// The main window: its controls, their colours and the binding of window
// events to handlers.

#include <windows.h>

#include "app/controls.h"
#include "app/window_runtime.h"

namespace quorvel {

extern const wchar_t kMainWindowCaption[];
// What "编辑框1" holds at start when no game folder is remembered.
extern const wchar_t kFolderBoxStartText[];
constexpr int kMainWindowWidth = 421;  // outer size, frame and title bar included
constexpr int kMainWindowHeight = 346;

// Creates the main window hidden, with its controls; the timer starts here.
HWND CreateMainWindow(HINSTANCE instance);
HWND MainWindow();

// Runs the handler bound to `event` of `control`, if there is one.
void RaiseEvent(Control control, Event event);

// The window handle of a control of the main window; nullptr when the
// window has not been created or is gone.
HWND ControlWindow(Control control);

// Creates the main window with its controls and shows it centred; the
// created event runs once the window is visible, from the event loop (a
// message posted here). Returns the window, or nullptr.
HWND LoadStartWindow();

// The control's text colour (labels, radio buttons, hyperlinks, group box).
Color ControlTextColor(Control control);
void SetControlTextColor(Control control, Color color);

}  // namespace quorvel
