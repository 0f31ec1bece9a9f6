#pragma once
// The window thread's event loop and its pump: what a thread with windows
// needs to keep them alive, whatever the windows are.

#include <windows.h>

namespace quorvel {

// The window thread's runtime while the session lives: OLE for the thread
// (uninitialised again at the end), and the folder that holds the program
// file becomes the current directory. ok() is false when OLE cannot be
// initialised.
class RuntimeSession {
public:
    RuntimeSession();
    ~RuntimeSession();
    RuntimeSession(const RuntimeSession&) = delete;
    RuntimeSession& operator=(const RuntimeSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Dispatches every pending window event without waiting; a quit request
// stays queued.
void ProcessEvents();
// True once the program has been asked to end: a quit request is queued
// for the event loop.
bool QuitPending();

// Dispatches events until the quit request; returns the exit code.
int RunEventLoop();

// Keyboard navigation (Tab, Esc) of the thread's dialog-like window: given
// each message before it is dispatched, true when it consumed it. Null (the
// default) translates nothing.
using KeyboardTranslator = bool (*)(MSG& message);
void SetKeyboardTranslator(KeyboardTranslator translator);

}  // namespace quorvel
