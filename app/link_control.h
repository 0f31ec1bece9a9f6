#pragma once
// The links: texts that run their command when clicked, or when Enter or
// Space is pressed while they have the focus. The pointer over a link is a
// hand and turns its text the hover colour; a focused link shows a dotted
// focus rectangle around its caption once the keyboard has been used.

#include <windows.h>

#include "app/controls.h"

namespace quorvel {

bool IsLink(Control control);

// The link's own part of its messages, before the events every control
// raises. True when the message is done with `*result`; false when it goes
// on to the control's event and own procedure (`original`).
bool HandleLinkMessage(HWND link, Control control, UINT message, WPARAM wParam, LPARAM lParam,
                       WNDPROC original, LRESULT* result);

// True while the pointer is over `link`.
bool LinkHovered(Control link);
// The window is gone: no link is hovered.
void ForgetHoveredLink();

}  // namespace quorvel
