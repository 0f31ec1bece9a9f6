#pragma once
// Waiting on the window's thread for work done elsewhere, while the window
// keeps handling its events: the program's one pumping wait. Only the timed
// web request uses it, whose callers must have the answer in hand when it
// returns and whose window's handlers may run (and even start requests)
// inside the wait. The window uses it for one thing: the preview's
// download, so that a click on another theme during a download is handled
// at once while the download still returns its bytes to the click that
// asked for it. All other slow work runs beside the window through RunAsync
// (platform/background_work.h), whose result comes back by a message, and
// never waits like this.

#include <windows.h>

#include <cstdint>

namespace quorvel {

enum class WaitOutcome {
    Signalled,      // the object was signalled within the limit
    TimedOut,       // the limit passed first
    QuitRequested,  // the program was asked to end (the main window closed)
};

// Waits for `object` (a thread, an event) for at most `limitMs`
// milliseconds, dispatching the window's events through the runtime's
// ProcessEvents whenever they arrive, so their handlers run inside the
// wait. An object signalled in the very pass that reaches the limit counts
// as too late. Each pass waits only for what is left of the limit, so the
// limit holds with or without window events.
WaitOutcome WaitWhileDispatching(HANDLE object, std::int64_t limitMs);

}  // namespace quorvel
