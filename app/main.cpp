// Quorvel: installs one of seven HUD themes into a game client's folder.

#include <windows.h>

#include "app/game_folder_finder.h"
#include "app/main_window.h"
#include "app/window_handlers.h"
#include "platform/event_loop.h"
#include "platform/dll_search.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL by name: only the system folder's.
    quorvel::RestrictDllSearchToSystemFolder();
    const quorvel::RuntimeSession runtime;
    if (!runtime.ok()) {
        MessageBoxW(nullptr, L"程序初始化失败。", quorvel::kMainWindowCaption,
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    HWND window = quorvel::LoadStartWindow();
    if (!window) {
        MessageBoxW(nullptr, L"无法创建主窗口，程序将退出。", quorvel::kMainWindowCaption,
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    // The game folder: the one of the last load or apply, or else one the
    // program finds by itself while the window is already in use.
    quorvel::RestoreRememberedFolder([] { quorvel::FindGameFolderAtStart(); });
    return quorvel::RunEventLoop();
}
