#pragma once
// Work that must not hold up the window (anything that touches the disk,
// which may be a slow network drive) runs on a worker thread; what follows
// it runs on the window's thread once the worker has ended, from a message
// to a message-only window of that thread. The window goes on answering
// meanwhile.
//
// The pieces run one after another, in the order they were started: a
// piece's work starts only once the piece before it has run its `then`.
// A piece started from inside a `then` continues that command: it runs
// before the pieces that were waiting already, so a command (a question
// between two steps of file work, say) is never interleaved with another.

#include <functional>

namespace quorvel {

// Runs `work` on a worker thread, then `then` on the calling (window's)
// thread. `work` must not touch the window; an exception it throws is
// caught (and `then` runs all the same). Must be called on the thread that
// runs the event loop. Without a worker thread (none could be started) the
// work runs at once on the calling thread.
void RunBeside(std::function<void()> work, std::function<void()> then);

// True while no piece is running or waiting.
bool BesideWorkIdle();

}  // namespace quorvel
