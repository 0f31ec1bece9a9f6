#pragma once
// Re-encoding of pictures held in memory through GDI+.

#include <string>
#include <string_view>

namespace quorvel {

// Codes of the output formats of TranscodeImage.
enum ImageFormat : int {
    kImageFormatBmp = 1,
    kImageFormatJpeg = 2,
    kImageFormatGif = 3,
    kImageFormatTiff = 4,
    kImageFormatPng = 5,
};

// Decodes `image` (BMP, GIF, JPEG, PNG, TIFF or ICO; of a multi-frame
// picture the first frame) and encodes it anew in `format`. True when bytes
// were encoded: `output` (when given) then holds exactly those bytes. False
// when nothing was encoded (no picture, an unknown format code, a picture
// larger than 8192 pixels on a side, GDI+ unavailable): `output` is left as
// it was.
//
// GIF output is quantised by our own colour quantiser to an 8-bit palette
// picture (with a transparent entry for transparent pixels) before the
// GIF encoder sees it.
bool TranscodeImage(std::string_view image, int format, std::string* output = nullptr);

// The GIF of `image` for a preview box that stretches whatever it shows:
// as TranscodeImage(image, kImageFormatGif) gives it, except that a picture
// wider than `maxWidth` or higher than `maxHeight` is first shrunk to at
// most that size (each side on its own, by area averaging). So a huge
// picture costs the GIF encoder and the box no more than a small one. Empty
// when nothing was encoded.
std::string TranscodePreviewGif(std::string_view image, int maxWidth, int maxHeight);

}  // namespace quorvel
