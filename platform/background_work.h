#pragma once
// The one way to run work beside the window. Work that must not hold up the
// window's thread (the disk, which may be a slow network drive; a download;
// a re-encoding; a search) runs on a worker thread of its own. When it has
// ended, what follows runs on the window's thread, from a message that
// carries the job's ticket to a message-only window of that thread. The
// window goes on answering meanwhile.
//
//     const Ticket ticket = RunAsync([result] { *result = Slow(); },
//                                    [result](bool failed) { Show(*result); });
//     ...
//     DropTicket(ticket);  // a newer request replaces it: `then` never runs
//
// The worker holds its own job; the window's thread and the worker share
// only what the job's closures share. What `work` throws is caught on the
// worker and reported to `then` as a failure, so an exception never ends
// the process from a thread without a handler.
//
// File work that changes the player's files is JobKind::MustFinish: closing
// the window waits for it (WaitForWorkers, bounded), where a download or a
// search may be left to end alone.
//
// On top of it, RunBeside is the command queue: pieces of file work that
// run one after another, in the order they were started. A piece started
// from inside a `then` continues that command: it runs before the pieces
// that were waiting already, so a command (a question between two steps of
// file work, say) is never interleaved with another.
//
// Everything here but the work itself is called on the window's thread
// (the thread that runs the event loop).

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/scoped_handles.h"

namespace quorvel {

// Names one job; 0 names none.
using Ticket = std::uint64_t;

enum class JobKind {
    MayBeLeft,   // may still run when the program ends (it changes no file)
    MustFinish,  // changes files: the program does not end under it unless it must
};

// Runs `work` on a worker thread. Once it has ended, `then` runs on the
// calling thread with `failed` true when `work` threw, unless the ticket
// was dropped meanwhile. Returns the job's ticket; 0 when no thread could
// be started, and then nothing runs and `then` is never called.
Ticket RunAsync(std::function<void()> work, std::function<void(bool failed)> then,
                JobKind kind = JobKind::MayBeLeft);

// The result of `ticket` is no longer wanted: its `then` does not run. The
// work itself goes on to its end, alone.
void DropTicket(Ticket ticket);

// A handle of the worker thread of `ticket`, signalled once it has ended,
// for a caller that waits for it itself; empty when the ticket's `then` has
// run already, or the ticket is unknown.
ScopedHandle WorkerThreadOf(Ticket ticket);

// How many workers of `kind` are still running (those of dropped tickets
// too).
std::size_t WorkersRunning(JobKind kind);

// How many jobs of `kind` have not ended: their worker still runs, or
// their `then` has not run yet.
std::size_t JobsPending(JobKind kind);

// Waits, without dispatching the window's events, until no worker of
// `kind` runs, for at most `limitMs`; true when none runs any more.
bool WaitForWorkers(JobKind kind, DWORD limitMs);

// The command queue: runs `work` beside the window (RunAsync), then `then`
// on the window's thread; a piece starts only once the piece before it has
// run its `then`. `then` runs also when `work` threw (whatever the work
// left is then seen). Without a worker thread (none could be started) the
// work runs at once on the calling thread. Once StopTakingWork has been
// called nothing more is taken.
void RunBeside(std::function<void()> work, std::function<void()> then,
               JobKind kind = JobKind::MayBeLeft);

// True while no piece of the queue is running or waiting.
bool BesideWorkIdle();

// The program is ending: the pieces still waiting are dropped, later ones
// are refused; a piece already running goes on, and its `then` still runs.
void StopTakingWork();
// A new window: pieces are taken again.
void TakeWorkAgain();

}  // namespace quorvel
