#pragma once
// The theme preview: the picture of a theme's preview address, fetched and
// re-encoded as the preview box shows it, and the pictures kept for the run.

#include <map>
#include <string>
#include <string_view>

namespace quorvel {

// The preview box, in pixels at 96 DPI: the window lays it out at this
// size, and it stretches what it shows.
inline constexpr int kPreviewBoxWidth = 288;
inline constexpr int kPreviewBoxHeight = 208;

// The GIF that the box is given for `image`: its re-encoding (a picture
// larger than twice the box on a side shrunk to that first; see
// TranscodePreviewGif), or
// an empty block when `image` is no picture. Runs on the calling thread.
std::string PreviewGif(std::string_view image);

// What the preview host answers for `address` (WebRequest: the window's
// events are dispatched while it waits), for PreviewGif to make a picture
// of. The raw response headers are not asked for: nothing uses them, and a
// host that sends 100,000 header lines would keep the worker busy for
// minutes while WinInet builds their text. Nothing is requested, and an
// empty block comes back, while the worker of an earlier download from
// `address` still runs.
std::string DownloadPreview(std::string_view address, std::string_view proxy = {});

// The pictures downloaded in this run, by address; used on the window's
// thread only.
class PreviewPictures {
public:
    // The picture carried in the program under a picture name ("mnui.png"),
    // shown as it is; empty when there is none.
    using CarriedSource = std::string_view (*)(std::string_view pictureName);
    explicit PreviewPictures(CarriedSource carried) : carried_(carried) {}

    // The picture to show at once for `address`: the one downloaded from it
    // earlier in this run, else the carried picture of its name (which the
    // box shows as it is); empty when there is neither.
    std::string AtOnce(std::string_view address) const;

    // Keeps the picture downloaded from `address` for the rest of the run.
    // A preview GIF is at most 576 x 416 (some 100 KB, under 0.5 MB in any
    // case), and there are six addresses.
    void Keep(std::string_view address, const std::string& gif);

private:
    CarriedSource carried_;
    std::map<std::string, std::string> downloaded_;
};

}  // namespace quorvel
