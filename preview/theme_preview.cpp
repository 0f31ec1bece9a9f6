#include "preview/theme_preview.h"

#include <cstdint>
#include <map>
#include <string>

#include "net/web_request.h"
#include "preview/image_transcoder.h"
#include "preview/picture_name.h"

namespace quorvel {

namespace {

// A preview larger than twice the box on a side is shrunk to that first: it
// looks the same in the box, and neither the GIF encoder (Wine's is slow on
// large pictures: bench/preview.py) nor the box, which decodes on the
// window's thread, pays for the pixels that the box cannot show. The
// repository's pictures are exactly this size.
constexpr int kPreviewMaxWidth = 2 * kPreviewBoxWidth;
constexpr int kPreviewMaxHeight = 2 * kPreviewBoxHeight;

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

std::string DownloadPreview(std::string_view address, std::string_view proxy) {
    // A GET with the default headers and time limit; whatever comes back
    // (a picture, an error page, the timeout text, nothing) is for the
    // re-encoding to judge, and only a picture comes out of it.
    //
    // One worker per address at a time: while the worker of an earlier
    // download from it still runs (a click while it waits, or a worker that
    // outlived its limit inside the HTTP stack), no second one is started,
    // so repeated clicks on a hostile host's theme never pile workers up.
    static std::map<std::string, WorkerWatch, std::less<>> workers;
    WorkerWatch& worker = workers[std::string(address)];
    if (worker.Running()) return {};
    RequestOptions options;
    options.proxy = proxy;
    options.worker = &worker;
    return WebRequest(address, options);
}

}  // namespace quorvel
