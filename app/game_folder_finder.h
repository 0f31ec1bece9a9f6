#pragma once
// The program finds the game folder by itself: at start, when no folder is
// remembered, and again from the system menu's "查找游戏目录". The search
// runs on a worker thread; the window only takes its result.

#include <windows.h>

namespace quorvel {

// Posted to the main window when a search has ended; WPARAM is its ticket.
constexpr UINT kGameFolderFoundMessage = WM_APP + 2;

// At start: searches without holding the window back. The result fills
// "编辑框1" unless the user has chosen a folder in the meantime.
void FindGameFolderAtStart(HWND window);
// System menu "查找游戏目录": searches again and offers what it found.
void FindGameFolderFromMenu();
// kGameFolderFoundMessage: takes the search's result to the window.
void TakeGameFolderSearchResult(HWND window, WPARAM ticket);
// The window is closing: ends a running search at once.
void StopGameFolderSearch();

}  // namespace quorvel
