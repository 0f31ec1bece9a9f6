#include "preview/image_transcoder.h"

#include <windows.h>
// OLE streams; also declares PROPID, which the GDI+ headers use and
// WIN32_LEAN_AND_MEAN leaves out of <windows.h>.
#include <objbase.h>
#include <objidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/scoped_gdiplus.h"
#include "platform/scoped_handles.h"
#include "preview/color_quantizer.h"
#include "preview/image_probe.h"
#include "preview/shrink_pixels.h"

namespace quorvel {
namespace {

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

// Class identifiers of GDI+'s built-in encoders, by format code; null for
// a code without an encoder.
const wchar_t* EncoderClassId(int format) {
    switch (format) {
        case kImageFormatBmp:
            return L"{557CF400-1A04-11D3-9A73-0000F81EF32E}";
        case kImageFormatJpeg:
            return L"{557CF401-1A04-11D3-9A73-0000F81EF32E}";
        case kImageFormatGif:
            return L"{557CF402-1A04-11D3-9A73-0000F81EF32E}";
        case kImageFormatTiff:
            return L"{557CF405-1A04-11D3-9A73-0000F81EF32E}";
        case kImageFormatPng:
            return L"{557CF406-1A04-11D3-9A73-0000F81EF32E}";
        default:
            return nullptr;
    }
}

// The encoder of `format`; false for a code without one.
bool FindEncoder(int format, CLSID* encoder) {
    const wchar_t* classId = EncoderClassId(format);
    return classId != nullptr && SUCCEEDED(CLSIDFromString(classId, encoder));
}

// A decoded picture and the stream it was decoded from, which GDI+ reads
// for as long as the picture lives (the picture goes first).
struct DecodedPicture {
    ComPtr<IStream> source;
    GdipImage image;
    UINT width = 0;
    UINT height = 0;
};

// Decodes `image` with GDI+ (which must be running). False when GDI+ makes
// no picture of it, or one without pixels or beyond the size limit.
bool DecodeImage(std::string_view image, DecodedPicture* decoded) {
    decoded->source = MemoryStreamOf(image);
    if (!decoded->source) return false;
    if (flat::GdipCreateBitmapFromStream(decoded->source.Get(), decoded->image.putBitmap()) !=
            gp::Ok ||
        !decoded->image) {
        return false;
    }
    return flat::GdipGetImageWidth(decoded->image.get(), &decoded->width) == gp::Ok &&
           flat::GdipGetImageHeight(decoded->image.get(), &decoded->height) == gp::Ok &&
           decoded->width > 0 && decoded->height > 0 && decoded->width <= kMaxImageSide &&
           decoded->height <= kMaxImageSide;
}

// The bytes that `encoder` makes of `image`; empty when it makes none.
std::string EncodeImage(gp::GpImage* image, const CLSID& encoder) {
    ComPtr<IStream> stream = CreateMemoryStream();
    if (!stream) return {};
    if (flat::GdipSaveImageToStream(image, stream.Get(), &encoder, nullptr) != gp::Ok) return {};
    return ReadWholeStream(stream.Get()).value_or(std::string());
}

// `source` shrunk to `newWidth` x `newHeight` (ShrinkPixels), as B, G, R, A
// bytes without padding. Read one strip of rows per new row, so that GDI+
// converts no more than a strip at a time to 32-bit pixels (a whole 8192 x
// 8192 picture would take another 256 MiB). Empty when it cannot be read.
std::vector<std::uint8_t> ShrinkBitmap(gp::GpBitmap* source, UINT width, UINT height, int newWidth,
                                       int newHeight) {
    std::vector<std::uint8_t> shrunk;
    shrunk.reserve(static_cast<std::size_t>(newWidth) * newHeight * 4);
    for (int row = 0; row < newHeight; ++row) {
        const auto top = static_cast<INT>(static_cast<std::uint64_t>(row) * height / newHeight);
        const auto bottom =
            static_cast<INT>(static_cast<std::uint64_t>(row + 1) * height / newHeight);
        BitmapBitsLock strip(source, gp::GpRect(0, top, static_cast<INT>(width), bottom - top),
                             PixelFormat32bppARGB);
        if (!strip.locked() || strip.data().Scan0 == nullptr) return {};
        const std::vector<std::uint8_t> line =
            ShrinkPixels(static_cast<const std::uint8_t*>(strip.data().Scan0),
                         static_cast<int>(width), bottom - top, strip.data().Stride, newWidth, 1);
        if (line.empty()) return {};
        shrunk.insert(shrunk.end(), line.begin(), line.end());
    }
    return shrunk;
}

// The pixels of `source` quantised to a palette of their own, for the GIF
// encoder, after shrinking to at most `maxWidth` x `maxHeight` (each side on
// its own) when the picture is larger. The GIF encoder's own handling of 24-
// and 32-bit bitmaps is not used: Windows' encoder maps them onto a fixed
// halftone palette, which bands and blotches photographs, and Wine's (as of
// Wine 8) returns Ok but writes a 24-byte GIF with no picture in it. Our
// quantiser chooses the palette from the picture, dithers, and gives
// transparent pixels (alpha below 128) a transparent palette entry. An empty
// palette when the pixels cannot be read.
QuantizedImage QuantisePixels(gp::GpBitmap* source, UINT width, UINT height, UINT maxWidth,
                              UINT maxHeight) {
    if (width <= maxWidth && height <= maxHeight) {
        BitmapBitsLock bits(source, width, height, PixelFormat32bppARGB);
        if (!bits.locked() || bits.data().Scan0 == nullptr) return {};
        return QuantizeImage(static_cast<const std::uint8_t*>(bits.data().Scan0),
                             static_cast<int>(width), static_cast<int>(height), bits.data().Stride);
    }
    const int newWidth = static_cast<int>(std::min(width, maxWidth));
    const int newHeight = static_cast<int>(std::min(height, maxHeight));
    const std::vector<std::uint8_t> shrunk =
        ShrinkBitmap(source, width, height, newWidth, newHeight);
    if (shrunk.empty()) return {};
    return QuantizeImage(shrunk.data(), newWidth, newHeight,
                         static_cast<std::ptrdiff_t>(newWidth) * 4);
}

// The 8-bit palette bitmap of `quantized`. `pixels` receives the index rows
// that the bitmap uses, and must outlive it.
bool MakePaletteBitmap(const QuantizedImage& quantized, std::vector<BYTE>* pixels,
                       GdipImage* indexed) {
    if (quantized.palette.empty()) return false;
    const auto width = static_cast<std::size_t>(quantized.width);
    const auto height = static_cast<std::size_t>(quantized.height);
    const std::size_t stride = (width + 3) & ~static_cast<std::size_t>(3);
    pixels->assign(stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(pixels->data() + stride * y, quantized.indices.data() + width * y, width);
    }
    if (flat::GdipCreateBitmapFromScan0(quantized.width, quantized.height, static_cast<INT>(stride),
                                        PixelFormat8bppIndexed, pixels->data(),
                                        indexed->putBitmap()) != gp::Ok ||
        !*indexed) {
        return false;
    }
    // ColorPalette is a header followed by a variable number of entries.
    std::vector<UINT> paletteBuffer(2 + quantized.palette.size());
    auto* palette = reinterpret_cast<gp::ColorPalette*>(paletteBuffer.data());
    palette->Flags = quantized.transparentIndex >= 0 ? gp::PaletteFlagsHasAlpha : 0;
    palette->Count = static_cast<UINT>(quantized.palette.size());
    for (std::size_t i = 0; i < quantized.palette.size(); ++i) {
        palette->Entries[i] = quantized.palette[i];
    }
    return flat::GdipSetImagePalette(indexed->get(), palette) == gp::Ok;
}

// `decoded` as a GIF of at most `maxWidth` x `maxHeight`, quantised by our
// own quantiser first (see QuantisePixels). Empty when nothing was encoded.
std::string EncodeQuantisedGif(const DecodedPicture& decoded, const CLSID& encoder, UINT maxWidth,
                               UINT maxHeight) {
    const QuantizedImage quantized =
        QuantisePixels(decoded.image.bitmap(), decoded.width, decoded.height, maxWidth, maxHeight);
    std::vector<BYTE> indexedPixels;  // outlives the bitmap made over it
    GdipImage indexed;
    if (!MakePaletteBitmap(quantized, &indexedPixels, &indexed)) return {};
    return EncodeImage(indexed.get(), encoder);
}

// Checks `image`, decodes it and encodes it with the encoder of `format`
// (GIF: at most `maxWidth` x `maxHeight`, see EncodeQuantisedGif). Empty
// when nothing was encoded.
std::string Reencode(std::string_view image, int format, UINT maxWidth, UINT maxHeight) {
    // Pictures are looked at before GDI+ sees them: only known raster kinds
    // within the size limit are decoded. Wine's GDI+ decodes every pixel as
    // soon as the bitmap is made, so a forged header of, say, 60000 x 60000
    // would otherwise cost gigabytes before any check could run. Refused
    // outright are also metafiles, which GDI+ would render.
    if (!IsAcceptableImage(image)) return {};
    CLSID encoder{};
    if (!FindEncoder(format, &encoder)) return {};

    GdiplusSession gdiplus;  // outlives the pictures below
    if (!gdiplus.ok()) return {};
    DecodedPicture decoded;
    if (!DecodeImage(image, &decoded)) return {};
    return format == kImageFormatGif ? EncodeQuantisedGif(decoded, encoder, maxWidth, maxHeight)
                                     : EncodeImage(decoded.image.get(), encoder);
}

}  // namespace

bool TranscodeImage(std::string_view image, int format, std::string* output) {
    constexpr UINT kAnySize = std::numeric_limits<UINT>::max();
    std::string bytes = Reencode(image, format, kAnySize, kAnySize);
    if (bytes.empty()) return false;
    if (output) output->swap(bytes);
    return true;
}

std::string TranscodePreviewGif(std::string_view image, int maxWidth, int maxHeight) {
    if (maxWidth < 1 || maxHeight < 1) return {};
    return Reencode(image, kImageFormatGif, static_cast<UINT>(maxWidth),
                    static_cast<UINT>(maxHeight));
}

}  // namespace quorvel
