/*
 * Handles the window thread's messages in one place. RunEventLoop blocks on GetMessageW, and
 * ProcessEvents drains the queue without waiting. Both hand each message to Dispatch, which first
 * offers it to the translator stored by SetKeyboardTranslator.
 */
#include "platform/event_loop.h"

#include <ole2.h>

#include <string>
#include <vector>

#include "platform/path_text.h"

namespace quorvel {
namespace {

KeyboardTranslator g_translator = nullptr;

void Dispatch(MSG& message) {
    // A translator that returns true consumes the message, so neither TranslateMessage nor
    // DispatchMessageW sees it.
    if (g_translator && g_translator(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

RuntimeSession::RuntimeSession() {
    // On failure ok_ stays false, and the current directory is left unchanged.
    if (FAILED(OleInitialize(nullptr))) return;
    ok_ = true;
    // Relative paths the program forms resolve in the program's own folder.
    std::vector<wchar_t> module(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // A length equal to the buffer size means the name was cut short, so the folder is not used.
    if (length > 0 && length < module.size()) {
        const std::wstring folder = ParentFolder(std::wstring_view(module.data(), length));
        if (!folder.empty()) SetCurrentDirectoryW(folder.c_str());
    }
}

RuntimeSession::~RuntimeSession() {
    if (ok_) OleUninitialize();
}

void ProcessEvents() {
    MSG message;
    // The first look does not remove the message, so a WM_QUIT can stay queued for RunEventLoop's
    // GetMessageW.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT) return;  // stays queued for the event loop
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
        if (message.message == WM_QUIT) {
            // Taken off between the two looks: put it back.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

bool QuitPending() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

int RunEventLoop() {
    MSG message;
    BOOL result;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // GetMessageW returns -1 on error, which ends the loop with exit code 1.
        if (result == -1) return 1;
        Dispatch(message);
    }
    // After WM_QUIT, wParam holds the code that was given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

void SetKeyboardTranslator(KeyboardTranslator translator) {
    g_translator = translator;
}

}  // namespace quorvel
