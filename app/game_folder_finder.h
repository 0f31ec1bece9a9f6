#pragma once
// The program finds the game folder by itself: at start, when no folder is
// remembered, and again from the system menu's "查找游戏目录". The search
// runs on a worker thread; the window only takes its result.

namespace quorvel {

// At start: searches without holding the window back. The result fills
// the folder box unless the user has chosen a folder in the meantime.
void FindGameFolderAtStart();
// System menu "查找游戏目录": searches again and offers what it found.
void FindGameFolderFromMenu();
// The window is closing: ends a running search at once.
void StopGameFolderSearch();

}  // namespace quorvel
