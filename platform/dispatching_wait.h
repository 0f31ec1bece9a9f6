#pragma once
// Waiting on the window's thread for work done elsewhere, while the window
// keeps handling its events: the one pumping wait. It is for a caller that
// must have the answer in hand when the wait returns, while the window's
// handlers may run (and even start more such waits) inside it: a click
// during the wait is handled at once, and the wait still returns its answer
// to the caller that asked. Other slow work runs beside the window through
// RunAsync (platform/background_work.h), whose result comes back by a
// message, and never waits like this.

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
