// Asks a top-level window to close, as its close button would: posts
// WM_CLOSE to the window of the given class (and title, when given) on the
// desktop of the Wine session it runs in. tools/run uses it to end the
// program after its screenshots, where a key could go to whichever window
// has the keyboard.
//
//   close_window CLASS [TITLE]
//
// Exit codes: 0 posted, 1 no such window, 2 usage, 3 the post failed.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: close_window CLASS [TITLE]\n", stderr);
        return 2;
    }
    const HWND window = FindWindowW(argv[1], argc == 3 ? argv[2] : nullptr);
    if (window == nullptr) {
        std::fputs("close_window: no such window\n", stderr);
        return 1;
    }
    if (!PostMessageW(window, WM_CLOSE, 0, 0)) {
        std::fprintf(stderr, "close_window: PostMessage failed (%lu)\n", GetLastError());
        return 3;
    }
    return 0;
}
