#pragma once
// "恢复原版(&U)" on the window's system menu: undoes what the load and apply
// commands did in the game folder of the box "编辑框1".

namespace quorvel {

// Writes the backup ClientZips.txt.bak back over ClientZips.txt (unless the
// list there is already the original or a newer one of the client's), then
// removes the theme packages whose bytes are those this program writes.
// Without a backup nothing is changed. The outcome is always shown.
void RestoreOriginalClient();

}  // namespace quorvel
