#include "preview/theme_preview.h"

#include <cstdint>
#include <map>
#include <string>

#include "platform/window_runtime.h"
#include "net/web_request.h"
#include "preview/carried_pictures.h"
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

// Numbers the calls of ShowThemePreview. Only the latest call writes its
// picture: a call that resumes after a later click (its wait dispatched
// that click's handler) has been overtaken, and its picture is dropped.
std::uint64_t g_latestPreview = 0;

// The pictures downloaded in this run; used on the window's thread only.
class PreviewPictures {
public:
    // The picture to show at once for `address`: the one downloaded from it
    // earlier in this run, else the carried picture of its name (which the
    // box shows as it is); empty when there is neither.
    std::string AtOnce(std::string_view address) const {
        const auto kept = downloaded_.find(std::string(address));
        if (kept != downloaded_.end()) return kept->second;
        return std::string(CarriedPicture(PreviewPictureName(address)));
    }

    // Keeps the picture downloaded from `address` for the rest of the run.
    // A preview GIF is at most 576 x 416 (some 100 KB, under 0.5 MB in any
    // case), and there are six addresses.
    void Keep(std::string_view address, const std::string& gif) {
        downloaded_[std::string(address)] = gif;
    }

private:
    std::map<std::string, std::string> downloaded_;  // by address
};

PreviewPictures& Pictures() {
    static PreviewPictures pictures;
    return pictures;
}

void ShowPicture(std::string picture) {
    // When the window was closed meanwhile the runtime writes nothing.
    Runtime().WriteProperty(Control::PictureBox1, Property::Picture, std::move(picture));
}

}  // namespace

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
    if (downloaded.empty() || Runtime().QuitPending()) return {};
    // The worker gets a copy of its own, which it can keep after this call.
    return TranscodeWhileDispatching(downloaded, PreviewGif, kTranscodeLimitMs);
}

void ShowThemePreview(std::string_view address) {
    const std::uint64_t call = ++g_latestPreview;
    PreviewPictures& pictures = Pictures();

    // At once: the picture kept from an earlier download, else the carried
    // one (an empty box when there is neither).
    const std::string shown = pictures.AtOnce(address);
    if (call == g_latestPreview) ShowPicture(shown);

    // Then the download, whose picture replaces it and is kept. When no
    // picture comes of it, what is shown stays.
    std::string responseHeaders;
    std::string gif = FetchPreviewGif(address, {}, &responseHeaders);
    if (gif.empty()) return;
    pictures.Keep(address, gif);
    if (call == g_latestPreview && gif != shown) ShowPicture(std::move(gif));
}

}  // namespace quorvel
