#pragma once
// Re-encoding a picture on a worker thread of its own, so that the window's
// thread goes on dispatching events meanwhile (GIF encoding takes Wine about
// 0.6 µs per pixel).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dispatching_wait.h"
#include "platform/scoped_handles.h"

namespace quorvel {

// A re-encoding: the encoded bytes of a picture, empty when nothing was
// encoded. Runs on the worker thread; it must touch nothing but `image`.
using Reencoding = std::string (*)(std::string_view image);

class TranscodeWorker {
public:
    // Starts `reencode` on a copy of `image`. When no thread can be started
    // nothing is encoded.
    TranscodeWorker(std::string image, Reencoding reencode);
    // Lets go of the worker without waiting: a worker still running
    // finishes alone and frees what it holds; nothing of it reaches this
    // object any more.
    ~TranscodeWorker();
    TranscodeWorker(const TranscodeWorker&) = delete;
    TranscodeWorker& operator=(const TranscodeWorker&) = delete;

    // True once the worker has ended (or never started); does not wait.
    bool Done() const;
    // Waits for the worker for at most `limitMs` ms, dispatching the
    // window's events meanwhile (WaitWhileDispatching). Done() after
    // Signalled; after TimedOut or QuitRequested the worker is still busy.
    WaitOutcome Wait(std::int64_t limitMs);
    // The encoded bytes once Done(); empty when nothing was encoded or the
    // worker has not finished.
    const std::string& Result() const;

    struct Job;  // what the caller and the worker thread share

private:
    std::shared_ptr<Job> job_;
    ScopedHandle thread_;
};

// Runs `reencode` on `image` on a worker thread and waits for it with the
// window's events dispatched. Empty when nothing was encoded, when the
// program is asked to end meanwhile, or after `limitMs`; the worker is then
// left to finish alone.
std::string TranscodeWhileDispatching(std::string image, Reencoding reencode, std::int64_t limitMs);

}  // namespace quorvel
