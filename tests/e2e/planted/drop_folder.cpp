// Drops a folder on the program's window as Explorer would: a WM_DROPFILES
// whose HDROP names the folder, posted to the top-level window whose title
// begins with "Quorvel". Then prints the text of the window's first edit
// box (the game folder box) once it shows the folder, or what it shows
// after 10 s.
//
// An HDROP is memory of the receiving process: Explorer's drop makes it
// there. Wine passes a posted WM_DROPFILES on as it is, so the block is
// written into the program's memory here (a fixed block: the HGLOBAL is its
// address) and the message carries that address.
//
//     drop_folder.exe FOLDER

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HWND g_window = nullptr;
HWND g_edit = nullptr;

BOOL CALLBACK FindMainWindow(HWND window, LPARAM) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (std::wcsncmp(title, L"Quorvel", 7) == 0 && IsWindowVisible(window)) {
        g_window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, L"Edit") == 0) {
        g_edit = child;
        return FALSE;
    }
    return TRUE;
}

std::wstring EditText() {
    wchar_t text[1024] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(g_edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                        2000, &result);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring folder = argv[1];
    EnumWindows(FindMainWindow, 0);
    if (!g_window) {
        std::printf("no window\n");
        return 1;
    }
    EnumChildWindows(g_window, FindEdit, 0);
    DWORD process = 0;
    GetWindowThreadProcessId(g_window, &process);
    HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    if (!target) {
        std::printf("cannot open the process\n");
        return 1;
    }
    std::string block(sizeof(DROPFILES) + (folder.size() + 2) * sizeof(wchar_t), '\0');
    DROPFILES files{};
    files.pFiles = sizeof(DROPFILES);
    files.fWide = TRUE;
    std::memcpy(block.data(), &files, sizeof files);
    std::memcpy(block.data() + sizeof files, folder.c_str(), folder.size() * sizeof(wchar_t));
    void* there = VirtualAllocEx(target, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                 PAGE_READWRITE);
    if (!there || !WriteProcessMemory(target, there, block.data(), block.size(), nullptr) ||
        !PostMessageW(g_window, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0)) {
        std::printf("the drop could not be made\n");
        return 1;
    }
    CloseHandle(target);
    std::wstring shown;
    for (int i = 0; i < 100; ++i) {
        Sleep(100);
        shown = g_edit ? EditText() : L"";
        if (shown == folder) break;
    }
    std::printf("%ls\n", shown.c_str());
    return 0;
}
