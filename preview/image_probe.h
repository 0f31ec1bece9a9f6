#pragma once
// Reads the kind, the frames and the pixel dimensions of a raster picture
// from its headers, without decoding it, so that a picture is handed to a
// decoder only when every size that decoder allocates from has been read
// and checked: every frame of a GIF, every directory of a TIFF with its
// tiles or strips, every entry of an icon, the PNG header, the JPEG frame
// header with its components, the BMP header with its palette. A picture
// whose structure cannot be checked completely (truncated, inconsistent, or
// a variant whose allocations are not read here) is refused.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel {

enum class ImageKind { kUnknown, kPng, kJpeg, kGif, kBmp, kTiff, kIcon, kCursor };

// Why a picture is refused; kNone when it is acceptable.
enum class ImageProblem {
    kNone,
    kNotAPicture,    // no known signature
    kTruncated,      // a structure reaches past the end of the bytes
    kMalformed,      // zero sizes, counts that do not match, conflicting tags
    kUnsupported,    // a variant whose allocations are not checked here
    kTooLarge,       // a side (of the picture, a frame, a tile or strip) over kMaxImageSide
    kTooManyFrames,  // more than kMaxImageFrames frames
    kOverBudget,     // more than kMaxImagePixels pixels over all frames
    kTooMuchWork,    // more chunks, segments, scans, extensions, sub-blocks, tags,
                     // strips or tiles than the limits below, or entries that
                     // point at more bytes than kMaxBytesReferencedPerByte and
                     // kBytesReferencedAllowance allow
};

// One frame as its decoder reads it: an image of a GIF, a directory of a
// TIFF, an entry of an icon; the whole picture for the other kinds.
struct ImageFrame {
    std::uint32_t left = 0;  // position on the canvas (GIF frames)
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // TIFF: the tile, or the strip (picture width x rows per strip), that
    // the decoder holds while it decodes; 0 for the other kinds.
    std::uint32_t bufferWidth = 0;
    std::uint32_t bufferHeight = 0;
    // Bits per pixel as the decoder sizes its rows.
    std::uint32_t bitsPerPixel = 0;
};

struct ImageHeader {
    ImageKind kind = ImageKind::kUnknown;
    // The canvas: the largest width and height of any frame, frames placed
    // at their position; 0 when not read.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Frames the decoder reads (GIF frames, TIFF directories, icon entries).
    std::uint32_t frames = 0;
    // Pixels the decoders allocate for over all frames: each GIF frame
    // counts as the whole canvas (it is composed onto it and shown as it);
    // a TIFF directory counts its picture plus its tile or strip buffer.
    std::uint64_t pixels = 0;
    ImageProblem problem = ImageProblem::kNotAPicture;
};

// Pictures larger than this on any side (of the canvas, a frame, a TIFF
// tile or strip) are refused.
constexpr std::uint32_t kMaxImageSide = 8192;
// Pictures with more frames than this are refused.
constexpr std::uint32_t kMaxImageFrames = 1024;
// The pixel budget over all frames: 2^21 pixels (e.g. 1920 x 1080). The
// decode and our transcode hold at most about 20 bytes per pixel at once
// (decoder working buffers of up to 8, the decoded bitmap of up to 4, the
// 32-bit lock buffer of 4, the quantiser's index plane and the 8-bit
// bitmap of 1 each, the encoded GIF), so 40 MiB, which leaves room under
// 64 MiB for the code and tables the decoders load on first use. Under
// Wine 8 the largest accepted picture of each kind grows the program by at
// most about 30 MiB (bench/hostile_previews.py); twice the budget would
// not leave that margin.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 21;

// Limits on the work of walking a picture, apart from its pixels. The
// previews have under a dozen chunks or segments and one scan; these
// limits leave a wide margin over what any encoder writes for a picture
// within the pixel budget, and keep the slowest 64 MiB file (eight times
// the largest body a request keeps) far under a second of decoding
// (bench/probe_work.py prints the worst).
// PNG: chunks of any type. An encoder writes its image data in chunks of
// 8 KiB or more; 16 MiB (the largest image data within the budget) in
// 8 KiB chunks is 2048 of them.
constexpr std::uint32_t kMaxPngChunks = 4096;
// PNG: chunks other than IHDR, PLTE, IDAT and IEND (text, colour
// information, private data). The decoder turns each into a metadata
// item, at a cost that grows faster than their number under Wine.
constexpr std::uint32_t kMaxPngMetadataChunks = 256;
// JPEG: marker segments before and between the scans. An ICC profile
// split into 64 KiB pieces is a few dozen.
constexpr std::uint32_t kMaxJpegSegments = 1024;
// JPEG: scans. A progressive picture has about 10; each costs the decoder
// a pass over the picture's coefficients.
constexpr std::uint32_t kMaxJpegScans = 64;
// GIF: extension blocks (a frame usually has one) and data sub-blocks of
// extensions, which the decoder keeps one by one, over the whole file.
constexpr std::uint32_t kMaxGifExtensions = 4096;
constexpr std::uint32_t kMaxGifExtensionSubBlocks = 8192;
// GIF: image data sub-blocks over all frames; the largest image data
// within the pixel budget fills about 12,000.
constexpr std::uint32_t kMaxGifDataSubBlocks = 65536;
// TIFF: entries of one directory (a few dozen in practice).
constexpr std::uint32_t kMaxTiffTags = 512;
// TIFF: strips and tiles over all directories; a picture 8192 rows high
// in strips of one row is 8192.
constexpr std::uint32_t kMaxTiffParts = 65536;
// Icon entries, TIFF values out of their entries, and TIFF strips and
// tiles point at bytes of the file: together no more than this many times
// its size, plus the allowance below (they do not overlap in a picture as
// encoders write it, but a small file may well repeat one blank tile or
// one icon image, which costs next to nothing to read again).
constexpr std::uint32_t kMaxBytesReferencedPerByte = 2;
constexpr std::uint64_t kBytesReferencedAllowance = std::uint64_t{1} << 20;

// Kind, canvas, frames, pixel total and verdict of the picture in `bytes`.
// When `frames` is given it receives each frame as read (up to the first
// problem that stops the walk).
ImageHeader ProbeImageHeader(std::string_view bytes, std::vector<ImageFrame>* frames = nullptr);

// True when `bytes` hold a picture whose structure was checked completely
// and that is within the side, frame and pixel limits above. `kind`, when
// given, receives the picture's kind (for callers that show only some).
bool IsAcceptableImage(std::string_view bytes, ImageKind* kind = nullptr);

// Short English names, for test output and tools.
const char* ImageKindName(ImageKind kind);
const char* ImageProblemName(ImageProblem problem);

}  // namespace quorvel
