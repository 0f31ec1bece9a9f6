#pragma once
// The theme preview shown in "图片框1".

#include <string>
#include <string_view>

namespace quorvel {

// The GIF that the box is given for `image`: its re-encoding (a picture
// larger than 576 x 416 shrunk to that first; see TranscodePreviewGif), or
// an empty block when `image` is no picture. Runs on the calling thread.
std::string PreviewGif(std::string_view image);

// Downloads the picture at `address` and returns it re-encoded as GIF (a
// picture larger than 576 x 416 shrunk to that first; see
// TranscodePreviewGif), or an empty block when no picture could be made.
// The re-encoding runs on a worker thread while the window's events are
// dispatched. `responseHeaders`, when given, receives the raw response
// headers.
std::string FetchPreviewGif(std::string_view address, std::string_view proxy = {},
                            std::string* responseHeaders = nullptr);

// Shows the preview picture of `address` in "图片框1": at once the picture
// downloaded from it earlier in this run, else the picture of that name
// that the program carries (no picture when there is neither); then the
// picture fetched from `address`, which is kept for the rest of the run.
// A failed fetch leaves what is shown. When a later call has begun
// meanwhile (a click handled during a wait of this one), this call writes
// nothing more: the box always ends with the pictures of the latest call.
void ShowThemePreview(std::string_view address);

}  // namespace quorvel
