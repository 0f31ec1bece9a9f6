#include "preview/theme_preview.h"

#include <cstdint>
#include <map>
#include <string>

#include "net/web_request.h"
#include "platform/event_loop.h"
#include "preview/image_transcoder.h"
#include "preview/picture_name.h"
#include "preview/transcode_worker.h"

namespace quorvel {

namespace {

// How long the window's thread waits for a re-encoding; past this limit the
// worker is left to finish alone and the preview gives no picture. The
// largest picture takes seconds.
constexpr std::int64_t kTranscodeLimitMs = 120 * 1000;

// "图片框1" is 288 x 208 and stretches what it shows. A preview larger than
// twice that on a side is shrunk to it first: it looks the same in the box,
// and neither the GIF encoder (Wine's takes 34 s for 8192 x 8192) nor the
// box, which decodes on the window's thread, pays for the pixels that the
// box cannot show. The repository's pictures are exactly this size.
constexpr int kPreviewMaxWidth = 2 * 288;
constexpr int kPreviewMaxHeight = 2 * 208;

}  // namespace

std::string PreviewPictures::AtOnce(std::string_view address) const {
    const auto kept = downloaded_.find(std::string(address));
    if (kept != downloaded_.end()) return kept->second;
    return carried_ ? std::string(carried_(PreviewPictureName(address))) : std::string();
}

void PreviewPictures::Keep(std::string_view address, const std::string& gif) {
    downloaded_[std::string(address)] = gif;
}

std::string PreviewGif(std::string_view image) {
    return TranscodePreviewGif(image, kPreviewMaxWidth, kPreviewMaxHeight);
}

std::string FetchPreviewGif(std::string_view address, std::string_view proxy,
                            std::string* responseHeaders) {
    // A GET with the default headers and time limit; whatever comes back
    // (a picture, an error page, the timeout text, nothing) goes to the
    // transcoder, and only a picture comes out of it. The re-encoding runs
    // on a worker thread, so the window keeps handling its events.
    RequestOptions options;
    options.proxy = proxy;
    options.responseHeaders = responseHeaders;
    const std::string downloaded = WebRequest(address, options);
    if (downloaded.empty() || QuitPending()) return {};
    // The worker gets a copy of its own, which it can keep after this call.
    return TranscodeWhileDispatching(downloaded, PreviewGif, kTranscodeLimitMs);
}

}  // namespace quorvel
