#pragma once
// The window's commands: the handler each window event runs, the extra
// entries of the window's system menu, and a folder dropped on the window.

#include <windows.h>
#include <shellapi.h>

#include "app/controls.h"

namespace quorvel {

// Runs the handler bound to `event` of `control`, if there is one; none
// while the window closes.
void RaiseEvent(Control control, Event event);

// Adds the program's entries to the window's system menu.
void AddSystemMenuEntries(HWND window);
// WM_SYSCOMMAND: runs the program's entry `command`; true when it was one
// of ours (while the window closes ours are taken and do nothing).
bool RunSystemMenuEntry(WPARAM command);

// WM_DROPFILES: the first dropped item chooses the game folder.
void ChooseDroppedFolder(HDROP drop);

}  // namespace quorvel
