#pragma once
// The controls' mouse and key messages become window events (RaiseEvent);
// the control's own behaviour follows the handler.

#include <windows.h>

namespace quorvel {

// Routes the control's messages through the window's events first; the
// control's id says which control it is (ControlOfId). False when the
// control could not be routed.
bool RouteControlEvents(HWND control);

}  // namespace quorvel
