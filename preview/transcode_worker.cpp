#include "preview/transcode_worker.h"

#include <memory>
#include <utility>

namespace quorvel {

Ticket ReencodeBeside(std::string image, Reencoding reencode,
                      std::function<void(std::string encoded)> then) {
    // The worker writes `output` before it ends; the window's thread reads
    // it only in `then`, after the worker's message.
    auto output = std::make_shared<std::string>();
    auto input = std::make_shared<std::string>(std::move(image));
    return RunAsync(
        [input, reencode, output] {
            std::string picture = std::move(*input);
            *output = reencode(picture);
        },
        [output, then = std::move(then)](bool failed) {
            if (failed) output->clear();
            if (then) then(std::move(*output));
        });
}

}  // namespace quorvel
