#include "preview/image_probe.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace quorvel {
namespace {

// A frame of `width` x `height` pixels whose rows the decoder sizes at
// `bitsPerPixel`.
ImageFrame FrameOf(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel) {
    ImageFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = bitsPerPixel;
    return frame;
}

// Bounds-checked little/big-endian readers over the picture bytes; a read
// past the end reports failure instead of touching memory.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }

    // True when [at, at + length) lies within the bytes.
    bool Holds(std::uint64_t at, std::uint64_t length) const {
        return at <= bytes_.size() && length <= bytes_.size() - at;
    }
    bool U8(std::uint64_t at, std::uint32_t* v) const {
        if (!Holds(at, 1)) return false;
        *v = Byte(at);
        return true;
    }
    bool U16(std::uint64_t at, bool bigEndian, std::uint32_t* v) const {
        if (!Holds(at, 2)) return false;
        const std::uint32_t a = Byte(at), b = Byte(at + 1);
        *v = bigEndian ? (a << 8 | b) : (b << 8 | a);
        return true;
    }
    bool U32(std::uint64_t at, bool bigEndian, std::uint32_t* v) const {
        if (!Holds(at, 4)) return false;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value |= Byte(at + i) << (8 * (bigEndian ? 3 - i : i));
        }
        *v = value;
        return true;
    }
    bool StartsWith(std::uint64_t at, std::string_view text) const {
        return Holds(at, text.size()) &&
               bytes_.substr(static_cast<std::size_t>(at), text.size()) == text;
    }
    ByteReader Part(std::uint64_t at, std::uint64_t length) const {
        return ByteReader(
            bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
    }

private:
    std::uint32_t Byte(std::uint64_t at) const {
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at)]);
    }

    std::string_view bytes_;
};

// Gathers the frames of one picture and its first problem.
class Reading {
public:
    // `fileSize` is the size of the whole picture, which bounds the bytes
    // that its entries may point at (see Reference).
    Reading(ImageKind kind, std::vector<ImageFrame>* frames, std::uint64_t fileSize)
        : frames_(frames),
          referenceBudget_(kMaxBytesReferencedPerByte * fileSize + kBytesReferencedAllowance) {
        header_.kind = kind;
        header_.problem = ImageProblem::kNone;
    }

    bool ok() const { return header_.problem == ImageProblem::kNone; }
    // Records the first problem; returns false so that callers can
    // `return Fail(...)` out of a walk.
    bool Fail(ImageProblem problem) {
        if (ok()) header_.problem = problem;
        return false;
    }
    // False (and kTooManyFrames) once the frame limit is passed: the walk
    // stops there.
    bool AddFrame(const ImageFrame& frame) {
        if (header_.frames == kMaxImageFrames) return Fail(ImageProblem::kTooManyFrames);
        ++header_.frames;
        const std::uint64_t right = std::uint64_t{frame.left} + frame.width;
        const std::uint64_t bottom = std::uint64_t{frame.top} + frame.height;
        header_.width = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(header_.width, right), UINT32_MAX));
        header_.height = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(header_.height, bottom), UINT32_MAX));
        header_.pixels += std::uint64_t{frame.width} * frame.height +
                          std::uint64_t{frame.bufferWidth} * frame.bufferHeight;
        if (right > kMaxImageSide || bottom > kMaxImageSide || frame.bufferWidth > kMaxImageSide ||
            frame.bufferHeight > kMaxImageSide) {
            tooLarge_ = true;
        }
        if (frames_) frames_->push_back(frame);
        return true;
    }
    // A canvas set by the picture rather than by its frames (a GIF's
    // logical screen, which its frames may extend), and its pixel total.
    void SetCanvas(std::uint32_t width, std::uint32_t height, std::uint64_t pixels) {
        header_.width = std::max(header_.width, width);
        header_.height = std::max(header_.height, height);
        header_.pixels = pixels;
        if (width > kMaxImageSide || height > kMaxImageSide) tooLarge_ = true;
    }
    const ImageHeader& header() const { return header_; }

    // Counts `bytes` that an entry points at (an icon's image, a TIFF
    // value, strip or tile), which the probe or the decoder goes through.
    // False (and kTooMuchWork) once they add up to more than the budget:
    // entries that overlap would otherwise make both read the same bytes
    // over and over.
    bool Reference(std::uint64_t bytes) {
        if (bytes > referenceBudget_) {
            referenceBudget_ = 0;
            return Fail(ImageProblem::kTooMuchWork);
        }
        referenceBudget_ -= bytes;
        return true;
    }

    // The verdict: the first structural problem, else the limits.
    ImageHeader Finish() {
        if (ok()) {
            if (header_.frames == 0)
                Fail(ImageProblem::kMalformed);
            else if (tooLarge_)
                Fail(ImageProblem::kTooLarge);
            else if (header_.pixels > kMaxImagePixels)
                Fail(ImageProblem::kOverBudget);
        }
        return header_;
    }

private:
    ImageHeader header_;
    std::vector<ImageFrame>* frames_;
    std::uint64_t referenceBudget_;
    bool tooLarge_ = false;
};

// Counts one more part of a kind limited to `limit`; false past the limit.
bool CountPart(std::uint32_t* count, std::uint32_t limit) {
    if (*count >= limit) return false;
    ++*count;
    return true;
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Deflate expands at most 1032 : 1. A colour profile whose compressed
// length is at most this inflates to at most about 4 MiB.
constexpr std::uint32_t kMaxCompressedProfile = 4096;

// The CRC-32 of PNG chunks (ISO 3309, as in zlib), eight bytes at a step
// from eight tables: the image data of a 64 MiB picture is checked in
// some 40 ms.
std::uint32_t Crc32(std::string_view bytes) {
    struct Tables {
        std::uint32_t t[8][256];
        Tables() {
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
                t[0][n] = c;
            }
            for (std::uint32_t n = 0; n < 256; ++n) {
                for (int k = 1; k < 8; ++k)
                    t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
            }
        }
    };
    static const Tables tables;
    const auto& t = tables.t;
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint32_t low =
            crc ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
              t[4][low >> 24] ^ t[3][byte(i + 4)] ^ t[2][byte(i + 5)] ^ t[1][byte(i + 6)] ^
              t[0][byte(i + 7)];
    }
    for (; i < bytes.size(); ++i) crc = t[0][(crc ^ byte(i)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG: the IHDR chunk, then every chunk up to IEND, each within the bytes;
// critical chunks with a wrong CRC are refused, as the decoder refuses
// them. Refused are also chunks that the decoder inflates to a size of the
// file's choosing: compressed text, and colour profiles beyond the limit
// above; and more chunks than kMaxPngChunks, or more metadata chunks than
// kMaxPngMetadataChunks.
void ProbePng(const ByteReader& in, Reading* r) {
    std::uint32_t length = 0, w = 0, h = 0, depth = 0, color = 0, compression = 0, filter = 0,
                  interlace = 0;
    if (!in.U32(8, true, &length) || !in.StartsWith(12, "IHDR") || !in.U32(16, true, &w) ||
        !in.U32(20, true, &h) || !in.U8(24, &depth) || !in.U8(25, &color) ||
        !in.U8(26, &compression) || !in.U8(27, &filter) || !in.U8(28, &interlace)) {
        r->Fail(in.size() >= 16 && !in.StartsWith(12, "IHDR") ? ImageProblem::kMalformed
                                                              : ImageProblem::kTruncated);
        return;
    }
    if (length != 13 || w == 0 || h == 0 || compression != 0 || filter != 0 || interlace > 1) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    std::uint32_t channels = 0;
    switch (color) {
        case 0:
            channels =
                (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) ? 1 : 0;
            break;
        case 2:
            channels = (depth == 8 || depth == 16) ? 3 : 0;
            break;
        case 3:
            channels = (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? 1 : 0;
            break;
        case 4:
            channels = (depth == 8 || depth == 16) ? 2 : 0;
            break;
        case 6:
            channels = (depth == 8 || depth == 16) ? 4 : 0;
            break;
        default:
            break;
    }
    if (channels == 0) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    ImageFrame frame = FrameOf(w, h, channels * depth);
    r->AddFrame(frame);

    std::uint32_t chunks = 0, metadataChunks = 0;
    std::uint64_t at = 8;
    for (;;) {
        if (!CountPart(&chunks, kMaxPngChunks)) {
            r->Fail(ImageProblem::kTooMuchWork);
            return;
        }
        std::uint32_t chunkLength = 0;
        if (!in.U32(at, true, &chunkLength) || !in.Holds(at + 4, 4)) {
            r->Fail(ImageProblem::kTruncated);  // no IEND
            return;
        }
        if (chunkLength > 0x7FFFFFFFu) {
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        if (!in.Holds(at, 12 + std::uint64_t{chunkLength})) {
            r->Fail(ImageProblem::kTruncated);
            return;
        }
        const std::string_view type = in.bytes().substr(static_cast<std::size_t>(at + 4), 4);
        const std::string_view data =
            in.bytes().substr(static_cast<std::size_t>(at + 8), chunkLength);
        std::uint32_t crc = 0;
        in.U32(at + 8 + chunkLength, true, &crc);
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && crc != Crc32(in.bytes().substr(static_cast<std::size_t>(at + 4),
                                                       4 + std::size_t{chunkLength}))) {
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        if (type == "IEND") return;
        if (type != "IHDR" && type != "PLTE" && type != "IDAT" &&
            !CountPart(&metadataChunks, kMaxPngMetadataChunks)) {
            r->Fail(ImageProblem::kTooMuchWork);
            return;
        }
        if (type == "zTXt") {
            r->Fail(ImageProblem::kUnsupported);
            return;
        }
        if (type == "iTXt") {
            // Keyword, a zero byte, then the compression flag.
            const std::size_t end = data.find('\0');
            if (end == std::string_view::npos || end + 1 >= data.size() || data[end + 1] != 0) {
                r->Fail(ImageProblem::kUnsupported);
                return;
            }
        }
        if (type == "iCCP" && chunkLength > kMaxCompressedProfile) {
            r->Fail(ImageProblem::kUnsupported);
            return;
        }
        at += 12 + std::uint64_t{chunkLength};
    }
}

// Skips the entropy-coded data of a scan that starts at `at`: up to the
// first marker that is neither a stuffed zero nor a restart marker. False
// when the bytes end first.
bool SkipJpegScanData(const ByteReader& in, std::uint64_t* at) {
    // A plain walk: scan data may be all stuffed bytes (FF 00), where a
    // search call per 0xFF would cost several times as much.
    const std::string_view bytes = in.bytes();
    for (std::size_t i = static_cast<std::size_t>(*at); i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\xFF') continue;
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            ++i;
            continue;
        }
        *at = i;  // a marker, or fill bytes before one
        return true;
    }
    return false;
}

// JPEG: every segment up to the end of the picture, each within the bytes,
// with exactly one frame header: baseline, extended or progressive Huffman
// coding, 8-bit samples, 1, 3 or 4 components with sampling factors 1 to 4
// (the decoder sizes a buffer per component from them). The scans' data is
// skipped; each scan costs the decoder a pass over the picture, so scans
// are limited to kMaxJpegScans and segments to kMaxJpegSegments. The bytes
// may end within or after a scan: the decoder takes the end as the end of
// the picture.
void ProbeJpeg(const ByteReader& in, Reading* r) {
    std::uint64_t at = 2;
    bool haveFrame = false;
    std::uint32_t segments = 0, scans = 0;
    for (;;) {
        std::uint32_t byte = 0;
        if (!in.U8(at, &byte)) {
            if (scans == 0) r->Fail(ImageProblem::kTruncated);
            return;
        }
        if (byte != 0xFF) {
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        std::uint32_t marker = 0xFF;
        while (marker == 0xFF) {  // fill bytes
            if (!in.U8(++at, &marker)) {
                if (scans == 0) r->Fail(ImageProblem::kTruncated);
                return;
            }
        }
        ++at;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 && scans > 0) return;                   // the end of the picture
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00) {  // SOI again, EOI before a scan
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        if (!CountPart(&segments, kMaxJpegSegments)) {
            r->Fail(ImageProblem::kTooMuchWork);
            return;
        }
        std::uint32_t length = 0;
        if (!in.U16(at, true, &length) || !in.Holds(at, length)) {
            if (scans == 0) r->Fail(ImageProblem::kTruncated);
            return;
        }
        if (length < 2) {
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        if (marker == 0xDA) {
            if (!haveFrame) {
                r->Fail(ImageProblem::kMalformed);
                return;
            }
            if (!CountPart(&scans, kMaxJpegScans)) {
                r->Fail(ImageProblem::kTooMuchWork);
                return;
            }
            at += length;
            if (!SkipJpegScanData(in, &at)) return;  // ends within the scan
            continue;
        }
        const bool frameMarker =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameMarker) {
            if (haveFrame) {
                r->Fail(ImageProblem::kMalformed);
                return;
            }
            haveFrame = true;
            std::uint32_t precision = 0, h = 0, w = 0, components = 0;
            if (!in.U8(at + 2, &precision) || !in.U16(at + 3, true, &h) ||
                !in.U16(at + 5, true, &w) || !in.U8(at + 7, &components)) {
                r->Fail(ImageProblem::kMalformed);
                return;
            }
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
                r->Fail(ImageProblem::kUnsupported);  // lossless, hierarchical, arithmetic coding
                return;
            }
            if (precision != 8 || (components != 1 && components != 3 && components != 4)) {
                r->Fail(ImageProblem::kUnsupported);
                return;
            }
            // h == 0 leaves the height to a DNL marker after the scan.
            if (w == 0 || h == 0 || length != 8 + 3 * components) {
                r->Fail(ImageProblem::kMalformed);
                return;
            }
            for (std::uint32_t c = 0; c < components; ++c) {
                std::uint32_t sampling = 0;
                in.U8(at + 8 + 3 * c + 1, &sampling);
                const std::uint32_t hs = sampling >> 4, vs = sampling & 15;
                if (hs < 1 || hs > 4 || vs < 1 || vs > 4) {
                    r->Fail(ImageProblem::kMalformed);
                    return;
                }
            }
            ImageFrame frame = FrameOf(w, h, 8 * components);
            r->AddFrame(frame);
        }
        at += length;
    }
}

// Skips GIF data sub-blocks starting at `at`, up to and past the zero
// length that ends them, counting those with data in `count` up to
// `limit`. Records kTruncated when they run past the end, kTooMuchWork
// past the limit; false then.
bool SkipGifSubBlocks(const ByteReader& in, std::uint64_t* at, std::uint32_t* count,
                      std::uint32_t limit, Reading* r) {
    std::uint32_t length = 0;
    for (;;) {
        if (!in.U8(*at, &length)) return r->Fail(ImageProblem::kTruncated);
        *at += 1 + std::uint64_t{length};
        if (length == 0) return true;
        if (!CountPart(count, limit)) return r->Fail(ImageProblem::kTooMuchWork);
    }
}

// GIF: the whole block structure up to the trailer, every image
// descriptor: the decoder reads every frame when the picture is opened.
// The decoder keeps every extension and each of its sub-blocks, and reads
// image data a sub-block at a time: extensions, their sub-blocks and the
// image data sub-blocks are limited over the whole file.
void ProbeGif(const ByteReader& in, Reading* r) {
    std::uint32_t screenW = 0, screenH = 0, flags = 0;
    if (!in.U16(6, false, &screenW) || !in.U16(8, false, &screenH) || !in.U8(10, &flags) ||
        !in.Holds(0, 13)) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    std::uint64_t canvasW = screenW, canvasH = screenH;
    std::uint64_t at = 13;
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);
    bool trailer = false;
    std::uint32_t extensions = 0, extensionBlocks = 0, dataBlocks = 0;
    while (r->ok() && !trailer) {
        std::uint32_t block = 0;
        if (!in.U8(at, &block)) {
            r->Fail(ImageProblem::kTruncated);
            break;
        }
        if (block == 0x3B) {
            trailer = true;
        } else if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            if (!CountPart(&extensions, kMaxGifExtensions)) {
                r->Fail(ImageProblem::kTooMuchWork);
                break;
            }
            SkipGifSubBlocks(in, &at, &extensionBlocks, kMaxGifExtensionSubBlocks, r);
        } else if (block == 0x2C) {
            std::uint32_t left = 0, top = 0, w = 0, h = 0, imageFlags = 0, codeSize = 0;
            if (!in.U16(at + 1, false, &left) || !in.U16(at + 3, false, &top) ||
                !in.U16(at + 5, false, &w) || !in.U16(at + 7, false, &h) ||
                !in.U8(at + 9, &imageFlags)) {
                r->Fail(ImageProblem::kTruncated);
                break;
            }
            at += 10;
            if (imageFlags & 0x80) at += 3u << ((imageFlags & 7) + 1);
            if (!in.U8(at, &codeSize)) {
                r->Fail(ImageProblem::kTruncated);
                break;
            }
            ++at;
            if (w == 0 || h == 0 || codeSize < 1 || codeSize > 8) {
                r->Fail(ImageProblem::kMalformed);
                break;
            }
            ImageFrame frame = FrameOf(w, h, 8);
            frame.left = left;
            frame.top = top;
            if (!r->AddFrame(frame)) break;
            canvasW = std::max<std::uint64_t>(canvasW, std::uint64_t{left} + w);
            canvasH = std::max<std::uint64_t>(canvasH, std::uint64_t{top} + h);
            SkipGifSubBlocks(in, &at, &dataBlocks, kMaxGifDataSubBlocks, r);
        } else {
            r->Fail(ImageProblem::kMalformed);
        }
    }
    // Each frame is composed onto the canvas, and shown as a whole canvas.
    r->SetCanvas(screenW, screenH, std::uint64_t{r->header().frames} * canvasW * canvasH);
}

// A device-independent bitmap: its header in `in` at `at` (a BMP file's,
// or an icon entry's), its palette and its pixel array. `pixelsAt` is where
// the pixel array starts (0 when it follows the header and palette, as in
// icons). Everything the decoder reads must lie within `in`: some decoders
// read past the end of such files (Wine 8's BMP decoder faults on a pixel
// offset beyond the end).
void ProbeDib(const ByteReader& in, std::uint64_t at, std::uint64_t pixelsAt, bool icon,
              Reading* r) {
    std::uint32_t headerSize = 0;
    if (!in.U32(at, false, &headerSize)) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    std::uint32_t w = 0, h = 0, bitCount = 0, compression = 0, colorsUsed = 0;
    bool topDown = false;
    if (headerSize == 12) {
        if (!in.U16(at + 4, false, &w) || !in.U16(at + 6, false, &h) ||
            !in.U16(at + 10, false, &bitCount)) {
            r->Fail(ImageProblem::kTruncated);
            return;
        }
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        std::uint32_t rawW = 0, rawH = 0;
        if (!in.Holds(at, headerSize) || !in.U32(at + 4, false, &rawW) ||
            !in.U32(at + 8, false, &rawH) || !in.U16(at + 14, false, &bitCount) ||
            !in.U32(at + 16, false, &compression) || !in.U32(at + 32, false, &colorsUsed)) {
            r->Fail(ImageProblem::kTruncated);
            return;
        }
        if (rawW & 0x80000000u) {  // negative width
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        w = rawW;
        // A negative height means rows stored top-down.
        topDown = (rawH & 0x80000000u) != 0;
        h = topDown ? static_cast<std::uint32_t>(0u - rawH) : rawH;
    } else {
        r->Fail(ImageProblem::kUnsupported);
        return;
    }
    if (icon) h /= 2;  // an icon's DIB holds the colour and the mask rows
    if (w == 0 || h == 0) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    bool fits = false;
    switch (compression) {
        case 0:
            fits = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                   bitCount == 24 || bitCount == 32;
            break;
        case 1:
            fits = bitCount == 8 && !topDown && !icon;
            break;  // RLE8
        case 2:
            fits = bitCount == 4 && !topDown && !icon;
            break;  // RLE4
        case 3:     // bit fields
        case 6:
            fits = bitCount == 16 || bitCount == 32;
            break;  // bit fields with alpha
        default:
            break;  // embedded JPEG or PNG: another decoder's sizes
    }
    if (!fits) {
        r->Fail(ImageProblem::kUnsupported);
        return;
    }
    // The palette: at most 2^bitCount entries for indexed pictures.
    if (bitCount <= 8 && colorsUsed > (1u << bitCount)) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    if (bitCount > 8 && colorsUsed > 256) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    const std::uint64_t masks = headerSize == 40 ? (compression == 3   ? 12
                                                    : compression == 6 ? 16
                                                                       : 0)
                                                 : 0;
    const std::uint64_t colors =
        bitCount <= 8 ? (colorsUsed ? colorsUsed : 1u << bitCount) : colorsUsed;
    const std::uint64_t paletteEnd = at + headerSize + masks + colors * (headerSize == 12 ? 3 : 4);
    if (paletteEnd > in.size()) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    if (pixelsAt == 0) pixelsAt = paletteEnd;
    if (pixelsAt < at + headerSize) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    if (pixelsAt >= in.size()) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    if (compression != 1 && compression != 2) {
        const std::uint64_t stride = ((std::uint64_t{w} * bitCount + 31) / 32) * 4;
        if (!in.Holds(pixelsAt, stride * h)) {
            r->Fail(ImageProblem::kTruncated);
            return;
        }
    }
    ImageFrame frame = FrameOf(w, h, bitCount);
    r->AddFrame(frame);
}

void ProbeBmp(const ByteReader& in, Reading* r) {
    std::uint32_t pixelsAt = 0;
    if (!in.U32(10, false, &pixelsAt)) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    ProbeDib(in, 14, pixelsAt, false, r);
}

// Icons and cursors: every directory entry, and the PNG or DIB that each
// holds, which may state other dimensions than the directory. The images
// of all entries together count against the bytes referenced.
void ProbeIcon(const ByteReader& in, Reading* r) {
    std::uint32_t count = 0;
    if (!in.U16(4, false, &count)) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    if (count == 0) {
        r->Fail(ImageProblem::kMalformed);
        return;
    }
    if (count > kMaxImageFrames) {
        r->Fail(ImageProblem::kTooManyFrames);
        return;
    }
    if (!in.Holds(6, 16 * std::uint64_t{count})) {
        r->Fail(ImageProblem::kTruncated);
        return;
    }
    for (std::uint32_t i = 0; i < count && r->ok(); ++i) {
        const std::uint64_t entry = 6 + 16 * std::uint64_t{i};
        std::uint32_t dirW = 0, dirH = 0, size = 0, offset = 0;
        in.U8(entry, &dirW);
        in.U8(entry + 1, &dirH);
        in.U32(entry + 8, false, &size);
        in.U32(entry + 12, false, &offset);
        if (dirW == 0) dirW = 256;
        if (dirH == 0) dirH = 256;
        if (size == 0) {
            r->Fail(ImageProblem::kMalformed);
            return;
        }
        if (!in.Holds(offset, size)) {
            r->Fail(ImageProblem::kTruncated);
            return;
        }
        // Entries may overlap: all of them pointing at one large PNG would
        // have it read once for each.
        if (!r->Reference(size)) return;
        const ByteReader image = in.Part(offset, size);
        std::vector<ImageFrame> inner;
        Reading innerReading(ImageKind::kUnknown, &inner, size);
        if (image.StartsWith(0, kPngSignature)) {
            ProbePng(image, &innerReading);
        } else {
            ProbeDib(image, 0, 0, true, &innerReading);
        }
        if (!innerReading.ok() || inner.empty()) {
            r->Fail(innerReading.ok() ? ImageProblem::kMalformed : innerReading.header().problem);
            return;
        }
        ImageFrame frame = inner.front();
        frame.width = std::max(frame.width, dirW);
        frame.height = std::max(frame.height, dirH);
        if (!r->AddFrame(frame)) return;
    }
}

// TIFF (classic, either byte order): every directory in the chain. In each,
// the tags that the decoder sizes its buffers from, the first of a tag
// counting (a later copy with another value is refused as conflicting):
// ImageWidth, ImageLength, BitsPerSample, SamplesPerPixel, Compression,
// Photometric, PlanarConfig, ColorMap, RowsPerStrip or TileWidth and
// TileLength, and the strip or tile offsets and byte counts, one per strip
// or tile, each within the bytes. The decoder computes its tile buffer as
// tile height x ((bits per pixel x tile width + 7) / 8) in 32 bits; tiles
// and strips within kMaxImageSide keep that far from overflowing. Bounded
// as the decoder's walk: at most kMaxTiffTags entries a directory,
// kMaxTiffParts strips and tiles over all directories, and their values
// and parts within the bytes referenced.
class TiffProbe {
public:
    TiffProbe(const ByteReader& in, bool bigEndian, Reading* r) : in_(in), be_(bigEndian), r_(r) {}

    void Run() {
        std::uint32_t ifd = 0;
        if (!in_.U32(4, be_, &ifd)) {
            r_->Fail(ImageProblem::kTruncated);
            return;
        }
        std::vector<std::uint32_t> seen;
        while (ifd != 0 && r_->ok()) {
            if (std::find(seen.begin(), seen.end(), ifd) != seen.end()) {
                r_->Fail(ImageProblem::kMalformed);  // a loop in the chain
                return;
            }
            if (seen.size() == kMaxImageFrames) {
                r_->Fail(ImageProblem::kTooManyFrames);
                return;
            }
            seen.push_back(ifd);
            ifd = Directory(ifd);
        }
    }

private:
    enum Tag : std::uint32_t {
        kWidth = 256,
        kLength = 257,
        kBitsPerSample = 258,
        kCompression = 259,
        kPhotometric = 262,
        kStripOffsets = 273,
        kSamplesPerPixel = 277,
        kRowsPerStrip = 278,
        kStripByteCounts = 279,
        kPlanarConfig = 284,
        kColorMap = 320,
        kTileWidth = 322,
        kTileLength = 323,
        kTileOffsets = 324,
        kTileByteCounts = 325,
    };
    static constexpr Tag kTags[] = {
        kWidth,        kLength,          kBitsPerSample, kCompression,     kPhotometric,
        kStripOffsets, kSamplesPerPixel, kRowsPerStrip,  kStripByteCounts, kPlanarConfig,
        kColorMap,     kTileWidth,       kTileLength,    kTileOffsets,     kTileByteCounts};
    static constexpr std::size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);

    struct Field {
        bool present = false;
        std::uint32_t type = 0;
        std::uint32_t count = 0;
        std::uint64_t valuesAt = 0;  // where the values are: in the entry, or at its offset
    };

    static std::uint32_t TypeSize(std::uint32_t type) {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
            case 3:
            case 8:
                return 2;  // SHORT, SSHORT
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;  // LONG, SLONG, FLOAT, IFD
            case 5:
            case 10:
            case 12:
                return 8;  // RATIONAL, SRATIONAL, DOUBLE
            default:
                return 0;
        }
    }

    Field* FieldOf(std::uint32_t tag) {
        for (std::size_t i = 0; i < kTagCount; ++i) {
            if (kTags[i] == tag) return &fields_[i];
        }
        return nullptr;
    }

    // The index-th value of an unsigned BYTE, SHORT or LONG field.
    bool Value(const Field& f, std::uint32_t index, std::uint32_t* v) const {
        if (index >= f.count) return false;
        switch (f.type) {
            case 1:
                return in_.U8(f.valuesAt + index, v);
            case 3:
                return in_.U16(f.valuesAt + 2 * std::uint64_t{index}, be_, v);
            case 4:
                return in_.U32(f.valuesAt + 4 * std::uint64_t{index}, be_, v);
            default:
                return false;
        }
    }

    // A single-valued field, or `fallback` when absent. False (with the
    // problem recorded) when it is present but not a single number.
    bool Single(Tag tag, std::uint32_t fallback, std::uint32_t* v) {
        const Field& f = *FieldOf(tag);
        if (!f.present) {
            *v = fallback;
            return true;
        }
        if (f.count != 1 || !Value(f, 0, v)) return r_->Fail(ImageProblem::kMalformed);
        return true;
    }

    std::uint32_t Stop(ImageProblem problem) {
        r_->Fail(problem);
        return 0;
    }

    // Reads the directory at `ifd`; returns the offset of the next one (0
    // at the end or on a problem).
    std::uint32_t Directory(std::uint32_t ifd) {
        for (Field& f : fields_) f = Field{};
        std::uint32_t count = 0;
        if (!in_.U16(ifd, be_, &count)) return Stop(ImageProblem::kTruncated);
        if (count == 0) return Stop(ImageProblem::kMalformed);
        if (count > kMaxTiffTags) return Stop(ImageProblem::kTooMuchWork);
        if (!in_.Holds(ifd, 2 + 12 * std::uint64_t{count} + 4))
            return Stop(ImageProblem::kTruncated);
        // The values of every entry are read into memory: they count
        // against the bytes referenced, over all directories.
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = ifd + 2 + 12 * std::uint64_t{i};
            std::uint32_t tag = 0, type = 0, n = 0, offset = 0;
            in_.U16(entry, be_, &tag);
            in_.U16(entry + 2, be_, &type);
            in_.U32(entry + 4, be_, &n);
            in_.U32(entry + 8, be_, &offset);
            const std::uint32_t size = TypeSize(type);
            if (size == 0) return Stop(ImageProblem::kUnsupported);
            const std::uint64_t bytes = std::uint64_t{n} * size;
            Field field{true, type, n, entry + 8};
            if (bytes > 4) {
                if (!in_.Holds(offset, bytes)) return Stop(ImageProblem::kTruncated);
                if (!r_->Reference(bytes)) return 0;
                field.valuesAt = offset;
            }
            Field* known = FieldOf(tag);
            if (known == nullptr) continue;
            if (n == 0) return Stop(ImageProblem::kMalformed);
            if (!known->present) {
                *known = field;
            } else if (known->type != type || known->count != n ||
                       in_.bytes().substr(static_cast<std::size_t>(known->valuesAt),
                                          static_cast<std::size_t>(bytes)) !=
                           in_.bytes().substr(static_cast<std::size_t>(field.valuesAt),
                                              static_cast<std::size_t>(bytes))) {
                // Decoders keep the first copy, but another reader may
                // not: refused, and the first copy still read (and
                // reported) as the decoders read it.
                r_->Fail(ImageProblem::kMalformed);
            }
        }
        std::uint32_t next = 0;
        in_.U32(ifd + 2 + 12 * std::uint64_t{count}, be_, &next);
        return Frame() ? next : 0;
    }

    // Bits per pixel of the decoder's rows for the sample layout, or 0
    // when the decoder does not take that layout.
    static std::uint32_t BitsPerPixel(std::uint32_t photometric, std::uint32_t bps,
                                      std::uint32_t samples) {
        switch (photometric) {
            case 0:  // grey, white is zero
            case 1:  // grey, black is zero
                if (samples == 1 && (bps == 1 || bps == 4 || bps == 8 || bps == 16)) return bps;
                if (samples == 2 && bps == 8) return 32;  // grey and alpha, as BGRA
                return 0;
            case 2:  // RGB, with or without alpha
                return (samples == 3 || samples == 4) && (bps == 8 || bps == 16) ? bps * samples
                                                                                 : 0;
            case 3:  // palette
                return samples == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8) ? bps : 0;
            case 5:  // CMYK
                return samples == 4 && (bps == 8 || bps == 16) ? bps * samples : 0;
            default:
                return 0;
        }
    }

    // The picture of the directory just read, with its strips or tiles.
    bool Frame() {
        std::uint32_t w = 0, h = 0, samples = 0, compression = 0, photometric = 0, planar = 0;
        if (!FieldOf(kWidth)->present || !FieldOf(kLength)->present ||
            !FieldOf(kPhotometric)->present) {
            return r_->Fail(ImageProblem::kMalformed);
        }
        if (!Single(kWidth, 0, &w) || !Single(kLength, 0, &h) ||
            !Single(kSamplesPerPixel, 1, &samples) || !Single(kCompression, 1, &compression) ||
            !Single(kPhotometric, 0, &photometric) || !Single(kPlanarConfig, 1, &planar)) {
            return false;
        }
        if (w == 0 || h == 0 || samples == 0) return r_->Fail(ImageProblem::kMalformed);
        // Every sample of the same depth.
        std::uint32_t bps = 1;
        const Field& bits = *FieldOf(kBitsPerSample);
        if (bits.present) {
            if (bits.count != 1 && bits.count != samples) return r_->Fail(ImageProblem::kMalformed);
            for (std::uint32_t i = 0; i < bits.count; ++i) {
                std::uint32_t v = 0;
                if (!Value(bits, i, &v)) return r_->Fail(ImageProblem::kMalformed);
                if (i == 0)
                    bps = v;
                else if (v != bps)
                    return r_->Fail(ImageProblem::kUnsupported);
            }
        }
        // Uncompressed, LZW, Deflate (both codes) and PackBits decode into
        // the strip or tile buffer and nothing larger.
        if (compression != 1 && compression != 5 && compression != 8 && compression != 32946 &&
            compression != 32773) {
            return r_->Fail(ImageProblem::kUnsupported);
        }
        if (planar != 1 && !(planar == 2 && samples == 1))
            return r_->Fail(ImageProblem::kUnsupported);
        const std::uint32_t bpp = BitsPerPixel(photometric, bps, samples);
        if (bpp == 0) return r_->Fail(ImageProblem::kUnsupported);
        if (photometric == 3) {
            const Field& map = *FieldOf(kColorMap);
            if (!map.present || map.type != 3 || map.count != 3u << bps)
                return r_->Fail(ImageProblem::kMalformed);
        }

        ImageFrame frame = FrameOf(w, h, bpp);
        const bool tiled = FieldOf(kTileWidth)->present || FieldOf(kTileLength)->present;
        const bool stripped = FieldOf(kStripOffsets)->present || FieldOf(kStripByteCounts)->present;
        std::uint64_t parts = 0;
        Tag offsetsTag = kStripOffsets, countsTag = kStripByteCounts;
        if (tiled) {
            std::uint32_t tw = 0, th = 0;
            if (stripped || !FieldOf(kTileWidth)->present || !FieldOf(kTileLength)->present ||
                !Single(kTileWidth, 0, &tw) || !Single(kTileLength, 0, &th) || tw == 0 || th == 0) {
                return r_->Fail(ImageProblem::kMalformed);
            }
            frame.bufferWidth = tw;
            frame.bufferHeight = th;
            parts = ((std::uint64_t{w} + tw - 1) / tw) * ((std::uint64_t{h} + th - 1) / th);
            offsetsTag = kTileOffsets;
            countsTag = kTileByteCounts;
        } else {
            std::uint32_t rows = 0;
            if (!Single(kRowsPerStrip, UINT32_MAX, &rows)) return false;
            if (rows == 0) return r_->Fail(ImageProblem::kMalformed);
            rows = std::min(rows, h);
            frame.bufferWidth = w;
            frame.bufferHeight = rows;
            parts = (std::uint64_t{h} + rows - 1) / rows;
        }
        // One offset and one byte count per strip or tile, each part within
        // the bytes. The decoder reads every part on its own: their number
        // over all directories is limited, and their bytes count against
        // the bytes referenced.
        if (parts > kMaxTiffParts - parts_) return r_->Fail(ImageProblem::kTooMuchWork);
        parts_ += static_cast<std::uint32_t>(parts);
        const Field& offsets = *FieldOf(offsetsTag);
        const Field& counts = *FieldOf(countsTag);
        if (!offsets.present || !counts.present || offsets.count != parts ||
            counts.count != parts) {
            return r_->Fail(ImageProblem::kMalformed);
        }
        for (std::uint32_t i = 0; i < parts; ++i) {
            std::uint32_t at = 0, length = 0;
            if (!Value(offsets, i, &at) || !Value(counts, i, &length) || length == 0) {
                return r_->Fail(ImageProblem::kMalformed);
            }
            if (!in_.Holds(at, length)) return r_->Fail(ImageProblem::kTruncated);
            if (!r_->Reference(length)) return false;
        }
        return r_->AddFrame(frame);
    }

    const ByteReader& in_;
    bool be_;
    Reading* r_;
    Field fields_[kTagCount];
    std::uint32_t parts_ = 0;  // strips and tiles of the directories read so far
};

void ProbeLittleEndianTiff(const ByteReader& in, Reading* r) {
    TiffProbe(in, false, r).Run();
}

void ProbeBigEndianTiff(const ByteReader& in, Reading* r) {
    TiffProbe(in, true, r).Run();
}

// BigTIFF: 64-bit offsets and counts, which the TIFF probe does not read.
void RefuseBigTiff(const ByteReader&, Reading* r) {
    r->Fail(ImageProblem::kUnsupported);
}

// What a picture is, by the bytes it starts with, and the probe that reads it.
struct Signature {
    std::string_view magic;
    ImageKind kind;
    void (*probe)(const ByteReader& in, Reading* r);
};

const Signature kSignatures[] = {
    {kPngSignature, ImageKind::kPng, ProbePng},
    {"\xFF\xD8", ImageKind::kJpeg, ProbeJpeg},
    {"GIF87a", ImageKind::kGif, ProbeGif},
    {"GIF89a", ImageKind::kGif, ProbeGif},
    {"BM", ImageKind::kBmp, ProbeBmp},
    {std::string_view("II*\0", 4), ImageKind::kTiff, ProbeLittleEndianTiff},
    {std::string_view("MM\0*", 4), ImageKind::kTiff, ProbeBigEndianTiff},
    {std::string_view("II+\0", 4), ImageKind::kTiff, RefuseBigTiff},
    {std::string_view("MM\0+", 4), ImageKind::kTiff, RefuseBigTiff},
    {std::string_view("\0\0\1\0", 4), ImageKind::kIcon, ProbeIcon},
    {std::string_view("\0\0\2\0", 4), ImageKind::kCursor, ProbeIcon},
};

}  // namespace

ImageHeader ProbeImageHeader(std::string_view bytes, std::vector<ImageFrame>* frames) {
    const ByteReader in(bytes);
    for (const Signature& signature : kSignatures) {
        if (!in.StartsWith(0, signature.magic)) continue;
        Reading r(signature.kind, frames, bytes.size());
        signature.probe(in, &r);
        return r.Finish();
    }
    return ImageHeader{};
}

bool IsAcceptableImage(std::string_view bytes, ImageKind* kind) {
    const ImageHeader header = ProbeImageHeader(bytes);
    if (kind) *kind = header.kind;
    return header.problem == ImageProblem::kNone;
}

const char* ImageKindName(ImageKind kind) {
    // In the order of ImageKind.
    static const char* const kNames[] = {"unknown", "png",  "jpeg", "gif",
                                         "bmp",     "tiff", "ico",  "cur"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(ImageKind::kCursor) + 1,
                  "a name for every kind");
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(kNames) ? kNames[index] : "unknown";
}

const char* ImageProblemName(ImageProblem problem) {
    // In the order of ImageProblem.
    static const char* const kNames[] = {
        "none",      "not-a-picture",   "truncated",   "malformed",    "unsupported",
        "too-large", "too-many-frames", "over-budget", "too-much-work"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(ImageProblem::kTooMuchWork) + 1,
                  "a name for every problem");
    const auto index = static_cast<std::size_t>(problem);
    return index < std::size(kNames) ? kNames[index] : "?";
}

}  // namespace quorvel
