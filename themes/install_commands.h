#pragma once
// The commands that install the selected theme into the game folder.

namespace quorvel {

// Both ask first when the folder holds no ClientZips.txt, and "No" writes
// nothing. After a successful write the folder is remembered for the next
// run and the hint line says what the folder holds now.

// "加载UI": writes the selected theme's package into the game folder.
void LoadSelectedTheme();
// "应用该UI": writes ClientZips.txt naming the selected theme's package,
// after keeping the list it replaces in ClientZips.txt.bak when that is the
// newest list this program did not write.
void ApplySelectedTheme();

}  // namespace quorvel
