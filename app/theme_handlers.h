#pragma once
// Handlers of the theme commands: each reads the controls, calls the
// feature with the theme and the folder, and shows what came of it.

#include <string_view>

namespace quorvel {

// "加载UI": writes the selected theme's package into the game folder of
// the folder box. Asks first when the folder holds no ClientZips.txt, and "No"
// writes nothing. After a successful write the folder is remembered for the
// next run and the hint line says what the folder holds now.
void LoadSelectedTheme();
// "应用该UI": writes ClientZips.txt naming the selected theme's package (see
// ApplyTheme), with the same question, memory and hint as "加载UI".
void ApplySelectedTheme();
// System menu "恢复原版": puts the client's own list of the folder in
// the folder box back (see RestoreOriginal); the outcome is always shown.
void RestoreOriginalClient();

// Shows the preview picture of `address` in The preview box: at once the picture
// downloaded from it earlier in this run, else the picture of that name
// that the program carries (no picture when there is neither); then the
// picture fetched from `address`, which is kept for the rest of the run.
// The download's wait dispatches the window's events; its re-encoding runs
// beside the window. A failed fetch leaves what is shown. A downloaded
// picture is shown while the latest call is on its address, also when that
// call found the address's download under way and started none of its own:
// the box always ends with the picture of the latest click.
void ShowThemePreview(std::string_view address);
// True while a preview's re-encoding has not been taken to the window.
bool PreviewEncodingPending();

}  // namespace quorvel
