#pragma once
// Re-encoding a picture beside the window (RunAsync): the window's thread
// never waits for it (GIF encoding is slow under Wine: bench/preview_bench
// prints how slow).

#include <functional>
#include <string>
#include <string_view>

#include "platform/background_work.h"

namespace quorvel {

// A re-encoding: the encoded bytes of a picture, empty when nothing was
// encoded. Runs on the worker thread; it must touch nothing but `image`.
using Reencoding = std::string (*)(std::string_view image);

// Starts `reencode` on `image` on a worker. Once it has ended, `then`
// receives the encoded bytes on the calling (window's) thread: empty when
// nothing was encoded, also when the re-encoding threw (memory ran out).
// Returns the job's ticket (DropTicket: `then` never runs, the worker ends
// alone); 0 when no worker could be started, and then nothing runs.
Ticket ReencodeBeside(std::string image, Reencoding reencode,
                      std::function<void(std::string encoded)> then);

}  // namespace quorvel
