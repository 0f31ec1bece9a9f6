#pragma once
// Re-encoding a picture on a worker thread of its own, which tells a window
// when it is done: the window's thread never waits for it (GIF encoding
// takes Wine about 0.6 µs per pixel).

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/scoped_handles.h"

namespace quorvel {

// A re-encoding: the encoded bytes of a picture, empty when nothing was
// encoded. Runs on the worker thread; it must touch nothing but `image`.
using Reencoding = std::string (*)(std::string_view image);

class TranscodeWorker {
public:
    // Starts `reencode` on `image`. When it has ended, `message` is posted
    // to `window` with `ticket` as WPARAM (LPARAM 0). When no thread can be
    // started nothing is encoded and nothing is posted (Started() is false).
    TranscodeWorker(std::string image, Reencoding reencode, HWND window, UINT message,
                    WPARAM ticket);
    // Lets go of the worker without waiting: a worker still running
    // finishes alone, frees what it holds and still posts its message.
    ~TranscodeWorker();
    TranscodeWorker(const TranscodeWorker&) = delete;
    TranscodeWorker& operator=(const TranscodeWorker&) = delete;

    bool Started() const { return thread_.valid(); }
    // True once the re-encoding has ended (or never started); does not wait.
    bool Done() const;
    // The encoded bytes once Done(); empty when nothing was encoded or the
    // worker has not finished.
    const std::string& Result() const;

    struct Job;  // what the caller and the worker thread share

private:
    std::shared_ptr<Job> job_;
    ScopedHandle thread_;
};

}  // namespace quorvel
