#include "platform/dispatching_wait.h"

#include "platform/event_loop.h"

namespace quorvel {

WaitOutcome WaitWhileDispatching(HANDLE object, std::int64_t limitMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (QuitPending()) {
            return WaitOutcome::QuitRequested;  // the window is gone: do not keep the process alive
        }
        const auto elapsed = static_cast<std::int64_t>(GetTickCount64() - start);
        std::int64_t left = limitMs - elapsed;
        if (left < 0) {
            left = 0;
        }
        const DWORD timeout =
            left >= static_cast<std::int64_t>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(left);
        // MWMO_INPUTAVAILABLE: wake for any event in the queue, also one
        // that a look at the queue (QuitPending's) has already seen. Without
        // it the wait wakes only for events new since that look, and a timer
        // tick seen so stays undispatched until the object or the limit
        // ends the wait (measured under Wine: seconds without an event).
        DWORD result =
            MsgWaitForMultipleObjectsEx(1, &object, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (static_cast<std::int64_t>(GetTickCount64() - start) >= limitMs) {
            result = WAIT_TIMEOUT;
        }
        ProcessEvents();
        if (result == WAIT_OBJECT_0) {
            return WaitOutcome::Signalled;
        }
        if (result == WAIT_TIMEOUT) {
            return WaitOutcome::TimedOut;
        }
        if (result == WAIT_FAILED) {
            Sleep(1);  // never spin on a wait that cannot be made
        }
    }
}

}  // namespace quorvel
