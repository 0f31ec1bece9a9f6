/*
 * Builds small PNG, JPEG, GIF, BMP, ICO/CUR and TIFF files byte by byte and checks what
 * ProbeImageHeader and IsAcceptableImage report for them. The builders near the top return
 * std::string buffers that each test passes to the probe. The TIFF helpers Without, With and
 * Duplicated edit a directory before Tiff() writes it out. The tests cover accepted pictures with
 * their sizes and pixel totals, the ImageProblem given for each refused shape, the inclusive side,
 * budget and frame limits, the limits on parsing work and on overlapping references, truncated
 * prefixes, and a corpus of files listed in a manifest.
 */
#include "preview/image_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Little-endian 16-bit field with the low byte first, so Le16(0x1234) yields the bytes 0x34, 0x12;
// bits above 16 are dropped.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// Little-endian 32-bit field built from two Le16 halves, low half first.
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// Big-endian counterparts, high byte first, as PNG, JPEG and big-endian TIFF need.
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string Be32(unsigned v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// --- PNG -------------------------------------------------------------------
unsigned Crc32(const std::string& bytes) {
    // The reflected CRC-32 with polynomial 0xEDB88320 that PNG uses over a chunk's type and data.
    // The register starts as all ones, each byte is folded in low bit first, and the result is
    // inverted on return.
    unsigned crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // For each bit, shift right and XOR in the polynomial when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}
std::string PngChunk(const std::string& type, const std::string& data) {
    // A chunk is its data length (big-endian, not counting type or CRC), the four-letter type, the
    // data, and a CRC over type plus data. An empty chunk such as IEND is therefore 12 bytes.
    return Be32(static_cast<unsigned>(data.size())) + type + data + Be32(Crc32(type + data));
}
// Writes the signature, a 13-byte IHDR, any extra chunks, one IDAT with a fixed 8-byte payload,
// and IEND. IHDR ends at offset 8 + 4 + 4 + 13 + 4 = 33 and its CRC starts at 29; the tests below
// rely on both offsets.
std::string Png(unsigned w, unsigned h, const std::string& chunks = "", unsigned depth = 8, unsigned color = 6) {
    // IHDR holds width, height, bit depth and colour type, then three zero bytes for compression,
    // filter and interlace.
    const std::string ihdr = Be32(w) + Be32(h) + std::string{static_cast<char>(depth), static_cast<char>(color)} +
                             std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + chunks +
           PngChunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + PngChunk("IEND", "");
}

// --- JPEG ------------------------------------------------------------------
// A frame header of `marker` with `components` components, each with the
// sampling byte `sampling`, then a scan header and a little scan data.
std::string Jpeg(unsigned w, unsigned h, unsigned components = 3, unsigned sampling = 0x11,
                 unsigned char marker = 0xC0, unsigned precision = 8) {
    // The frame header's length field counts itself. Two bytes of length plus precision, height,
    // width and component count make 8, plus 3 bytes (id, sampling, table 0) per component, so
    // three components give 17.
    std::string sof = std::string("\xFF", 1) + static_cast<char>(marker) + Be16(8 + 3 * components) +
                      static_cast<char>(precision) + Be16(h) + Be16(w) + static_cast<char>(components);
    for (unsigned c = 0; c < components; ++c) sof += std::string{static_cast<char>(c + 1), static_cast<char>(sampling), 0};
    // SOI and an 18-byte APP0 segment fill offsets 0 to 19, the fill bytes sit at 20 and 21, and
    // the frame header starts at 22, ending at 41 with three components. A 10-byte scan header, 16
    // bytes of scan data and EOI follow, so the tests cut these files at 20, 22, 41 and size minus
    // 2.
    return std::string("\xFF\xD8\xFF\xE0", 4) + Be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) +
           std::string("\xFF\xFF", 2) +  // a fill byte before the frame header
           sof + std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x00\x3F\x00", 6) +
           std::string(16, '\x55') + std::string("\xFF\xD9", 2);
}

// --- GIF -------------------------------------------------------------------
struct GifFrame {
    // The frame's position and size, written into its image descriptor.
    unsigned left, top, w, h;
    // The LZW minimum code size that starts the frame's data. Gif() writes it unchecked, so a case
    // can pass 12.
    unsigned codeSize = 2;
};
// A logical screen with a 2-entry colour table, a graphic control extension
// before each frame, each frame's data in one sub-block, then the trailer.
std::string Gif(unsigned w, unsigned h, const std::vector<GifFrame>& frames, bool trailer = true) {
    // Header, then screen width and height, then a packed byte whose top bit announces a global
    // colour table of two entries. Background and aspect bytes and the 6 table bytes follow.
    std::string gif = "GIF89a" + Le16(w) + Le16(h) + std::string("\x80\0\0", 3) + std::string(6, '\0');
    for (const GifFrame& f : frames) {
        // Graphic control extension: introducer, label, block size 4, four zero bytes and the
        // terminator.
        gif += std::string("\x21\xF9\x04\0\0\0\0\0", 8);
        // The image descriptor's packed byte is zero, so no local colour table follows.
        gif += "\x2C" + Le16(f.left) + Le16(f.top) + Le16(f.w) + Le16(f.h) + std::string(1, '\0');
        // Code size, one sub-block of 2 data bytes, and the zero-length block that ends the data.
        gif += std::string{static_cast<char>(f.codeSize), 2, 0x4C, 0x01, 0};
    }
    // Without the trailer the bytes end right after the last frame, which the truncation case
    // expects to be refused.
    return trailer ? gif + "\x3B" : gif;
}
std::vector<GifFrame> Frames(unsigned count, unsigned w, unsigned h) {
    // count identical frames at the origin; the screen size given to Gif() may be larger or
    // smaller than they are.
    return std::vector<GifFrame>(count, GifFrame{0, 0, w, h});
}

// --- BMP -------------------------------------------------------------------
struct BmpSpec {
    // The defaults give a 3 x 2, 24-bit, uncompressed picture with a 40-byte info header. h is
    // written as given, so 0u - 2u stores -2 for a top-down picture.
    unsigned w = 3, h = 2, bitCount = 24, compression = 0, colorsUsed = 0, headerSize = 40;
    long pixelsAt = -1;  // -1: right after the header and palette
    long pixelBytes = -1;  // -1: exactly the pixel array
};
std::string Bmp(const BmpSpec& s) {
    // rows is the magnitude of h read as a signed 32-bit value. 0x80000000 has no positive
    // counterpart, so it stays 0x80000000, which the INT_MIN height case uses.
    const unsigned rows = (s.h & 0x80000000u) ? 0u - s.h : s.h;
    // Up to 8 bits, the palette has colorsUsed entries, or 2^bitCount entries when colorsUsed is
    // 0; above 8 bits it has only colorsUsed entries. At 4 bytes each, 8 bits with 16 colours
    // gives 64 bytes, and with 0 colours gives 1024.
    const unsigned palette = (s.bitCount <= 8 ? (s.colorsUsed ? s.colorsUsed : 1u << s.bitCount) : s.colorsUsed) * 4;
    // The default pixel offset is the 14-byte file header, the info header and the palette, e.g.
    // 14 + 40 + 0 = 54 for the defaults.
    const unsigned pixelsAt = s.pixelsAt >= 0 ? static_cast<unsigned>(s.pixelsAt) : 14 + s.headerSize + palette;
    // Each row is padded to a multiple of 4 bytes. Three pixels of 24 bits are 72 bits, (72 + 31)
    // / 32 * 4 = 12 bytes, and 2 rows make 24.
    const std::size_t pixels = s.pixelBytes >= 0 ? static_cast<std::size_t>(s.pixelBytes)
                                                 : static_cast<std::size_t>((s.w * s.bitCount + 31) / 32 * 4) * rows;
    // Info header fields in order: size, width, height, one plane, bit count, compression, image
    // size 0, two resolutions, colours used, and important colours 0.
    std::string info = Le32(s.headerSize) + Le32(s.w) + Le32(s.h) + Le16(1) + Le16(s.bitCount) + Le32(s.compression) +
                       Le32(0) + Le32(2835) + Le32(2835) + Le32(s.colorsUsed) + Le32(0);
    // Cuts the 40 bytes of fields down for a shorter header, as in the 20-byte case, or zero-pads
    // them up to 124 for a v5 header.
    info.resize(s.headerSize, '\0');
    // File size and reserved words stay zero. The palette bytes are 0x10 and the pixel bytes 0x7F.
    return "BM" + Le32(0) + Le32(0) + Le32(pixelsAt) + info + std::string(palette, '\x10') +
           std::string(pixels, '\x7F');
}

// --- ICO -------------------------------------------------------------------
struct IconEntry {
    // Only the low byte of each is written into the directory entry, so a width of 256 would come
    // out as 0; the 256 case passes 0 directly.
    unsigned dirW, dirH;
    // The entry's image, a DIB from IconDib or a PNG, stored after the directory.
    std::string image;
};
std::string Icon(const std::vector<IconEntry>& entries, unsigned type = 1) {
    // Reserved 0, then the type (1 for the icon cases, 2 for the cursor case), then the entry
    // count.
    std::string dir = Le16(0) + Le16(type) + Le16(static_cast<unsigned>(entries.size()));
    std::string data;
    // Images start right after the 6-byte header and the 16-byte entries, e.g. 6 + 16 * 3 = 54 for
    // three entries, and follow each other in entry order.
    unsigned at = 6 + 16 * static_cast<unsigned>(entries.size());
    for (const IconEntry& e : entries) {
        // Entry: width, height, colour count 0, reserved 0, one plane, 32 bits, then the image's
        // byte size and its offset.
        dir += std::string{static_cast<char>(e.dirW), static_cast<char>(e.dirH), 0, 0} + Le16(1) + Le16(32) +
               Le32(static_cast<unsigned>(e.image.size())) + Le32(at);
        data += e.image;
        at += static_cast<unsigned>(e.image.size());
    }
    return dir + data;
}
std::string IconDib(unsigned w, unsigned h2) {
    // A 40-byte DIB header (16 bytes of fields plus 24 zero bytes) whose height h2 is twice the
    // picture height. It is followed by 32-bit colour data for h2 / 2 rows and a 1-bit mask with
    // each row padded to 4 bytes. IconDib(16, 32) is 40 + 1024 + 64 bytes.
    return Le32(40) + Le32(w) + Le32(h2) + Le16(1) + Le16(32) + std::string(24, '\0') +
           std::string(static_cast<std::size_t>(w) * (h2 / 2) * 4 + (w + 31) / 32 * 4 * (h2 / 2), '\0');
}

// --- TIFF ------------------------------------------------------------------
struct TiffEntry {
    unsigned tag, type;  // 3 SHORT, 4 LONG
    // The values in order. Each becomes 2 bytes for type 3 (SHORT) and 4 bytes for any other type.
    std::vector<unsigned> values;
    // Nonzero: the entry points at this offset for its values (as many as
    // `values` holds) instead of carrying them.
    unsigned valuesAt = 0;
};
using TiffIfd = std::vector<TiffEntry>;

// Writes a TIFF of the given directories, chained in order. The picture
// data (`dataSize` bytes) starts at offset 8; strip and tile offsets in the
// entries refer to it.
std::string Tiff(const std::vector<TiffIfd>& ifds, std::size_t dataSize, bool bigEndian = false) {
    // Every multi-byte field follows the byte order that the header announces.
    auto u16 = [&](unsigned v) { return bigEndian ? Be16(v) : Le16(v); };
    auto u32 = [&](unsigned v) { return bigEndian ? Be32(v) : Le32(v); };
    // The header is the byte-order mark and 42, then the first directory's offset. That offset is
    // 8 + dataSize because the picture data fills the bytes from offset 8 up to there with 0x40.
    std::string out = std::string(bigEndian ? "MM\0*" : "II*\0", 4) + u32(static_cast<unsigned>(8 + dataSize)) +
                      std::string(dataSize, '\x40');
    for (std::size_t d = 0; d < ifds.size(); ++d) {
        const TiffIfd& ifd = ifds[d];
        const std::size_t start = out.size();
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link. Values that do not
        // fit in an entry go right after the link, at dataAt. Nine entries at offset 11 give
        // dataAt = 11 + 2 + 108 + 4 = 125.
        const std::size_t dataAt = start + 2 + 12 * ifd.size() + 4;
        std::string entries = u16(static_cast<unsigned>(ifd.size())), outOfLine;
        for (const TiffEntry& e : ifd) {
            std::string values;
            for (unsigned v : e.values) values += e.type == 3 ? u16(v) : u32(v);
            entries += u16(e.tag) + u16(e.type) + u32(static_cast<unsigned>(e.values.size()));
            // A set valuesAt is written as the value offset and no values are stored, so several
            // entries can point at the same bytes.
            if (e.valuesAt != 0) {
                entries += u32(e.valuesAt);
            } else if (values.size() <= 4) {
                values.resize(4, '\0');
                entries += values;
            } else {
                // Out-of-line values are placed one after another after the link, in entry order.
                entries += u32(static_cast<unsigned>(dataAt + outOfLine.size()));
                outOfLine += values;
            }
        }
        const bool last = d + 1 == ifds.size();
        // The link points just past this directory's out-of-line values, which is where the next
        // pass appends the next directory. The last directory links to 0.
        entries += u32(last ? 0u : static_cast<unsigned>(dataAt + outOfLine.size()));
        out += entries + outOfLine;
    }
    return out;
}
// An 8-bit RGB picture in strips of `rows` rows, the picture data at 8.
TiffIfd TiffRgb(unsigned w, unsigned h, unsigned rows) {
    // The strip count is h / rows rounded up, computed in 64 bits so that rows = 0xFFFFFFFF does
    // not wrap the sum; h = 20 and rows = 7 give 3 strips. rows must not be 0 because that would
    // divide by zero, so the RowsPerStrip 0 case sets tag 278 through With instead.
    const unsigned strips = static_cast<unsigned>((std::uint64_t{h} + rows - 1) / rows);
    // Bytes per full strip, with rows capped at h, e.g. 30 x 7 x 3 = 630. Every strip gets this
    // count, including the last, shorter one.
    const unsigned stripBytes = w * std::min(rows, h) * 3;
    std::vector<unsigned> offsets, counts;
    for (unsigned i = 0; i < strips; ++i) {
        // Every strip starts at offset 8, so all strips share the single block of picture data.
        offsets.push_back(8);
        counts.push_back(stripBytes);
    }
    // ImageWidth, ImageLength, BitsPerSample 8,8,8, Compression 1, Photometric 2, StripOffsets,
    // SamplesPerPixel 3, RowsPerStrip and StripByteCounts, in ascending tag order.
    return {{256, 4, {w}}, {257, 4, {h}}, {258, 3, {8, 8, 8}}, {259, 3, {1}}, {262, 3, {2}},
            {273, 4, offsets}, {277, 3, {3}}, {278, 4, {rows}}, {279, 4, counts}};
}
// A picture of `bps`-bit samples (`samples` of them, photometric
// `photometric`) in tiles of tw x th, every tile's data at 8.
TiffIfd TiffTiled(unsigned w, unsigned h, unsigned tw, unsigned th, unsigned bps = 8, unsigned samples = 3,
                  unsigned photometric = 2, unsigned tileBytes = 64) {
    // Tiles across times tiles down, each rounded up: 40 x 20 in 16 x 16 tiles gives 3 x 2 = 6
    // tiles.
    const unsigned tiles = ((w + tw - 1) / tw) * ((h + th - 1) / th);
    // The same tags as TiffRgb, but with TileWidth, TileLength, TileOffsets (all 8) and
    // TileByteCounts (all tileBytes) in place of the strip tags.
    return {{256, 4, {w}}, {257, 4, {h}}, {258, 3, std::vector<unsigned>(samples, bps)}, {259, 3, {1}},
            {262, 3, {photometric}}, {277, 3, {samples}}, {322, 4, {tw}}, {323, 4, {th}},
            {324, 4, std::vector<unsigned>(tiles, 8)}, {325, 4, std::vector<unsigned>(tiles, tileBytes)}};
}
TiffIfd Without(TiffIfd ifd, unsigned tag) {
    // Copies ifd without any entry of tag; the result is unchanged when the tag is absent.
    TiffIfd out;
    for (const TiffEntry& e : ifd) {
        if (e.tag != tag) out.push_back(e);
    }
    return out;
}
TiffIfd With(TiffIfd ifd, const TiffEntry& entry) {
    // Replaces the first entry of entry.tag in place, keeping its position, or appends entry at
    // the end when no entry has that tag.
    for (TiffEntry& e : ifd) {
        if (e.tag == entry.tag) {
            e = entry;
            return ifd;
        }
    }
    ifd.push_back(entry);
    return ifd;
}
// Inserts `entry` again right after the first entry of its tag.
TiffIfd Duplicated(TiffIfd ifd, const TiffEntry& entry) {
    // If no entry has the tag, nothing is inserted and ifd comes back unchanged.
    for (std::size_t i = 0; i < ifd.size(); ++i) {
        if (ifd[i].tag == entry.tag) {
            // The + 1 places the copy directly after the first match, so two entries of the tag
            // sit side by side.
            ifd.insert(ifd.begin() + static_cast<std::ptrdiff_t>(i) + 1, entry);
            break;
        }
    }
    return ifd;
}

// The pixel budget as unsigned, for the PNG and GIF dimensions the tests derive from it.
constexpr unsigned kBudget = static_cast<unsigned>(kMaxImagePixels);

// Each case must be accepted with the expected kind, canvas size, frame count and pixel total, and
// IsAcceptableImage must agree and report the same kind.
TEST(ImageProbe, ReadsEveryFrameOfEachFormat) {
    struct Case {
        const char* name;
        std::string bytes;
        ImageKind kind;
        unsigned width, height, frames;
        std::uint64_t pixels;
    };
    const Case cases[] = {
        {"png", Png(640, 480), ImageKind::kPng, 640, 480, 1, 640 * 480},
        {"png 16-bit grey and alpha, interlaced text and a small profile",
         Png(33, 7, PngChunk("tEXt", std::string("k\0v", 3)) + PngChunk("iCCP", std::string(200, 'p')) +
                        PngChunk("iTXt", std::string("k\0\0\0\0text", 9)), 16, 4),
         ImageKind::kPng, 33, 7, 1, 33 * 7},
        {"png ancillary chunk with a wrong CRC", [] {
             // The tEXt chunk starts at 33, after the signature and IHDR; 8 bytes of length and
             // type and 3 bytes of data put its CRC at 44. The case expects the picture to be
             // accepted anyway.
             std::string png = Png(5, 5, PngChunk("tEXt", std::string("k\0v", 3)));
             png[33 + 8 + 3] ^= 1;  // the text's CRC
             return png;
         }(),
         ImageKind::kPng, 5, 5, 1, 25},
        {"jpeg baseline", Jpeg(1920, 1080), ImageKind::kJpeg, 1920, 1080, 1, 1920 * 1080},
        {"jpeg progressive grey", Jpeg(20, 30, 1, 0x11, 0xC2), ImageKind::kJpeg, 20, 30, 1, 600},
        {"jpeg cmyk 4:2:0 sampling", Jpeg(64, 48, 4, 0x22), ImageKind::kJpeg, 64, 48, 1, 64 * 48},
        {"gif", Gif(100, 50, {{1, 2, 10, 10}}), ImageKind::kGif, 100, 50, 1, 100 * 50},
        {"gif: every frame counts as the canvas", Gif(100, 50, Frames(5, 10, 10)), ImageKind::kGif, 100, 50, 5,
         5 * 100 * 50},
        {"gif frame beyond the screen", Gif(10, 10, {{1, 2, 600, 20}}), ImageKind::kGif, 601, 22, 1, 601 * 22},
        {"gif later frame beyond the screen", Gif(10, 10, {{0, 0, 1, 1}, {0, 0, 1, 1}, {5, 0, 100, 3}}),
         ImageKind::kGif, 105, 10, 3, 3 * 105 * 10},
        {"bmp", Bmp({}), ImageKind::kBmp, 3, 2, 1, 6},
        {"bmp top-down", Bmp({3, 0u - 2u}), ImageKind::kBmp, 3, 2, 1, 6},
        {"bmp 8-bit with 16 palette entries", Bmp({5, 5, 8, 0, 16}), ImageKind::kBmp, 5, 5, 1, 25},
        {"bmp RLE8", Bmp({40, 30, 8, 1, 0, 40, -1, 20}), ImageKind::kBmp, 40, 30, 1, 1200},
        {"bmp v5 bit fields", Bmp({4, 4, 32, 3, 0, 124}), ImageKind::kBmp, 4, 4, 1, 16},
        {"bmp core", "BM" + Le32(0) + Le32(0) + Le32(26) + Le32(12) + Le16(7) + Le16(9) + Le16(1) + Le16(24) +
                         std::string(24 * 9, '\0'),
         ImageKind::kBmp, 7, 9, 1, 63},
        {"icon with 0 meaning 256", Icon({{0, 0, IconDib(256, 512)}}), ImageKind::kIcon, 256, 256, 1, 65536},
        {"icon: every entry", Icon({{16, 16, IconDib(16, 32)}, {32, 32, Png(32, 32)}, {48, 48, IconDib(48, 96)}}),
         ImageKind::kIcon, 48, 48, 3, 256 + 1024 + 2304},
        {"icon whose PNG claims more", Icon({{16, 16, Png(400, 16)}}), ImageKind::kIcon, 400, 16, 1, 6400},
        {"cursor", Icon({{32, 32, IconDib(32, 64)}}, 2), ImageKind::kCursor, 32, 32, 1, 1024},
        // A TIFF counts its picture and its strip or tile buffer.
        {"tiff in one strip", Tiff({TiffRgb(30, 20, 20)}, 1800), ImageKind::kTiff, 30, 20, 1, 600 + 600},
        {"tiff: RowsPerStrip beyond the height", Tiff({TiffRgb(30, 20, 0xFFFFFFFFu)}, 1800), ImageKind::kTiff, 30,
         20, 1, 600 + 600},
        {"tiff in strips of 7 rows", Tiff({TiffRgb(30, 20, 7)}, 630), ImageKind::kTiff, 30, 20, 1, 600 + 210},
        {"tiff big-endian", Tiff({TiffRgb(30, 20, 20)}, 1800, true), ImageKind::kTiff, 30, 20, 1, 1200},
        {"tiff tiled 16-bit RGB", Tiff({TiffTiled(40, 20, 16, 16, 16)}, 64), ImageKind::kTiff, 40, 20, 1,
         800 + 256},
        {"tiff tile larger than the picture", Tiff({TiffTiled(16, 16, 256, 256)}, 64), ImageKind::kTiff, 16, 16, 1,
         256 + 65536},
        {"tiff: every directory", Tiff({TiffRgb(30, 20, 20), TiffTiled(64, 64, 32, 32, 8, 1, 1)}, 1800),
         ImageKind::kTiff, 64, 64, 2, 1200 + 4096 + 1024},
        {"tiff palette",
         Tiff({With(With(With(With(TiffRgb(8, 8, 8), {258, 3, {4}}), {277, 3, {1}}), {262, 3, {3}}),
                    {320, 3, std::vector<unsigned>(48, 0)})},
              192),
         ImageKind::kTiff, 8, 8, 1, 128},
        {"tiff with an identical duplicate tag", Tiff({Duplicated(TiffRgb(30, 20, 20), {256, 4, {30}})}, 1800),
         ImageKind::kTiff, 30, 20, 1, 1200},
    };
    for (const Case& c : cases) {
        // The frame list is passed so that the probe fills it in; its size must match h.frames.
        std::vector<ImageFrame> frames;
        const ImageHeader h = ProbeImageHeader(c.bytes, &frames);
        EXPECT_EQ(h.problem, ImageProblem::kNone) << c.name << ": " << ImageProblemName(h.problem);
        EXPECT_EQ(h.kind, c.kind) << c.name;
        EXPECT_EQ(h.width, c.width) << c.name;
        EXPECT_EQ(h.height, c.height) << c.name;
        EXPECT_EQ(h.frames, c.frames) << c.name;
        EXPECT_EQ(h.pixels, c.pixels) << c.name;
        EXPECT_EQ(frames.size(), c.frames) << c.name;
        ImageKind kind = ImageKind::kUnknown;
        EXPECT_TRUE(IsAcceptableImage(c.bytes, &kind)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

// Every case must produce exactly the named problem, and IsAcceptableImage must refuse it.
TEST(ImageProbe, RefusesWhatItCannotCheckOrWhatIsTooLarge) {
    using P = ImageProblem;
    // A 16 x 16 RGB directory in one 768-byte strip (16 x 16 x 3), the base that most TIFF cases
    // change with With or Without.
    const TiffIfd rgb = TiffRgb(16, 16, 16);
    const std::string pngHead = Png(16, 16).substr(0, 33);  // signature and IHDR
    struct Case {
        const char* name;
        std::string bytes;
        ImageProblem problem;
    };
    // In "jpeg two frame headers", the first 41 bytes end with the first file's frame header, and
    // substr(22) of the second file starts at its own frame header, so a 9000-square header
    // follows at once. "bmp INT_MIN height" relies on Bmp keeping 0x80000000 rows.
    const Case cases[] = {
        // Not pictures.
        {"empty", "", P::kNotAPicture},
        {"html", "<html><body>Not found</body></html>", P::kNotAPicture},
        {"metafile", std::string("\x01\0\0\0", 4) + std::string(80, '\0'), P::kNotAPicture},
        // The side limit, on the canvas, a frame, a tile or a strip.
        {"png one pixel too wide", Png(kMaxImageSide + 1, 1), P::kTooLarge},
        {"png 4 G high", Png(10, 0xFFFFFFFFu), P::kTooLarge},
        {"jpeg 20000 square", Jpeg(20000, 20000), P::kTooLarge},
        {"gif frame beyond the limit", Gif(10, 10, {{0, 0, 9000, 1}}), P::kTooLarge},
        {"gif 1x1 then one 16000 square frame", Gif(1, 1, {{0, 0, 1, 1}, {0, 0, 16000, 16000}}), P::kTooLarge},
        {"icon whose PNG claims 9000", Icon({{16, 16, Png(16, 9000)}}), P::kTooLarge},
        {"tiff 16x16 with one 65536 square tile", Tiff({TiffTiled(16, 16, 65536, 65536)}, 64), P::kTooLarge},
        {"tiff tiles of 268435456 x 16", Tiff({TiffTiled(16, 16, 268435456, 16)}, 64), P::kTooLarge},
        {"tiff grey tiles of 65536 square", Tiff({TiffTiled(16, 16, 65536, 65536, 8, 1, 1)}, 64), P::kTooLarge},
        {"tiff 16-bit tiles of 65536 x 16", Tiff({TiffTiled(16, 16, 65536, 16, 16)}, 64), P::kTooLarge},
        {"tiff strip wider than the limit", Tiff({TiffRgb(9000, 1, 1)}, 27000), P::kTooLarge},
        // The pixel budget over all frames.
        {"png one row over the budget", Png(2048, kBudget / 2048 + 1), P::kOverBudget},
        {"gif 1x1 then 8 frames of 8192 square", Gif(1, 1, [] {
             // Each 8192-square frame alone is expected to pass the side check; the case expects
             // the pixel budget to refuse them together.
             std::vector<GifFrame> f{{0, 0, 1, 1}};
             for (int i = 0; i < 8; ++i) f.push_back({0, 0, 8192, 8192});
             return f;
         }()),
         P::kOverBudget},
        {"gif frames within the side limit, over the budget", Gif(1024, 1024, Frames(3, 1024, 1024)), P::kOverBudget},
        {"gif tiny frames on a large canvas", Gif(2048, 1024, Frames(2, 1, 1)), P::kOverBudget},
        {"icon entries over the budget", Icon(std::vector<IconEntry>(33, {0, 0, Png(256, 256)})), P::kOverBudget},
        {"tiff picture and strip over the budget",
         Tiff({With(TiffRgb(2048, 1024, 1), {279, 4, std::vector<unsigned>(1024, 6)})}, 6144), P::kOverBudget},
        {"tiff directories over the budget",
         Tiff(std::vector<TiffIfd>(3, TiffTiled(1024, 512, 512, 512)), 64), P::kOverBudget},
        // Frame counts.
        {"gif of 1025 frames", Gif(1, 1, Frames(kMaxImageFrames + 1, 1, 1)), P::kTooManyFrames},
        {"icon of 1025 entries", Icon(std::vector<IconEntry>(kMaxImageFrames + 1, {16, 16, IconDib(1, 2)})),
         P::kTooManyFrames},
        {"tiff of 1025 directories", Tiff(std::vector<TiffIfd>(kMaxImageFrames + 1, TiffRgb(1, 1, 1)), 3),
         P::kTooManyFrames},
        // Zero and inconsistent sizes.
        {"png zero width", Png(0, 10), P::kMalformed},
        {"png 16-bit palette", Png(4, 4, "", 16, 3), P::kMalformed},
        {"png IHDR with a wrong CRC", [] {
             std::string png = Png(16, 16);
             // Offset 29 is the first byte of IHDR's CRC: 8 bytes of signature, 8 of length and
             // type, and 13 of data come before it.
             png[29] ^= 1;
             return png;
         }(),
         P::kMalformed},
        {"png IHDR of 12 bytes", std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", std::string(12, '\1')) +
                                     PngChunk("IEND", ""),
         P::kMalformed},
        {"jpeg height left to a DNL marker", Jpeg(100, 0), P::kMalformed},
        {"jpeg sampling factor 5", Jpeg(16, 16, 3, 0x51), P::kMalformed},
        {"jpeg sampling factor 0", Jpeg(16, 16, 3, 0x10), P::kMalformed},
        {"jpeg two frame headers", Jpeg(16, 16).substr(0, 41) + Jpeg(9000, 9000).substr(22),
         P::kMalformed},
        {"jpeg end of image before a frame", std::string("\xFF\xD8\xFF\xD9", 4), P::kMalformed},
        {"gif zero-sized frame", Gif(10, 10, {{0, 0, 0, 5}}), P::kMalformed},
        {"gif code size 12", Gif(10, 10, {{0, 0, 10, 10, 12}}), P::kMalformed},
        {"gif garbage block", Gif(10, 10, {{0, 0, 10, 10}}, false) + "\x99", P::kMalformed},
        {"bmp negative width", Bmp({0x80000000u, 10, 24, 0, 0, 40, -1, 64}), P::kMalformed},
        {"bmp pixels inside the header", Bmp({8, 8, 24, 0, 0, 40, 20}), P::kMalformed},
        {"bmp 300 colours for 8 bits", Bmp({4, 4, 8, 0, 300}), P::kMalformed},
        {"icon of no entries", Le16(0) + Le16(1) + Le16(0), P::kMalformed},
        {"tiff duplicated ImageWidth/ImageLength",
         Tiff({Duplicated(Duplicated(With(With(rgb, {256, 4, {12000}}), {257, 4, {12000}}), {256, 4, {16}}),
                          {257, 4, {16}})},
              768),
         P::kMalformed},
        {"tiff RowsPerStrip 0", Tiff({With(rgb, {278, 4, {0}})}, 768), P::kMalformed},
        {"tiff fewer strip offsets than strips", Tiff({With(TiffRgb(16, 16, 4), {273, 4, {8, 8}})}, 192),
         P::kMalformed},
        {"tiff 65536 tile offsets for one tile", [] {
             TiffIfd ifd = TiffTiled(16, 16, 16, 16);
             // The picture is one tile by its size but has 65536 offsets and byte counts; each
             // list is 256 KiB, stored out of line.
             return Tiff({With(With(ifd, {324, 4, std::vector<unsigned>(1 << 16, 8)}),
                               {325, 4, std::vector<unsigned>(1 << 16, 64)})},
                         64);
         }(),
         P::kMalformed},
        {"tiff zero strip byte count", Tiff({With(rgb, {279, 4, {0}})}, 768), P::kMalformed},
        {"tiff without strip offsets", Tiff({Without(rgb, 273)}, 768), P::kMalformed},
        {"tiff with both strips and tiles", Tiff({With(TiffTiled(16, 16, 16, 16), {273, 4, {8}})}, 64),
         P::kMalformed},
        {"tiff tile width without tile length", Tiff({Without(TiffTiled(16, 16, 16, 16), 323)}, 64), P::kMalformed},
        {"tiff without photometric", Tiff({Without(rgb, 262)}, 768), P::kMalformed},
        {"tiff palette without colour map", Tiff({With(With(With(rgb, {258, 3, {8}}), {277, 3, {1}}), {262, 3, {3}})},
                                                 768),
         P::kMalformed},
        {"tiff directory loop", [] {
             // The directory starts at 8 + 3 and has 9 entries; its link
             // to the next one points back to itself.
             std::string t = Tiff({TiffRgb(1, 1, 1)}, 3);
             // Le32 matches the little-endian header that Tiff writes by default.
             t.replace(11 + 2 + 9 * 12, 4, Le32(11));
             return t;
         }(),
         P::kMalformed},
        // Variants whose allocations the probe does not read.
        {"png compressed text", Png(4, 4, PngChunk("zTXt", std::string("k\0\0xyz", 6))), P::kUnsupported},
        {"png compressed international text", Png(4, 4, PngChunk("iTXt", std::string("k\0\1\0\0xyz", 8))),
         P::kUnsupported},
        {"png large colour profile", Png(4, 4, PngChunk("iCCP", std::string(5000, 'p'))), P::kUnsupported},
        {"jpeg 12-bit", Jpeg(16, 16, 3, 0x11, 0xC0, 12), P::kUnsupported},
        {"jpeg lossless", Jpeg(16, 16, 3, 0x11, 0xC3), P::kUnsupported},
        {"jpeg arithmetic", Jpeg(16, 16, 3, 0x11, 0xC9), P::kUnsupported},
        {"jpeg 2 components", Jpeg(16, 16, 2), P::kUnsupported},
        {"bmp embedded PNG", Bmp({4, 4, 0, 5, 0, 40, -1, 64}), P::kUnsupported},
        {"bmp 7 bits", Bmp({4, 4, 7}), P::kUnsupported},
        {"bmp header of 20 bytes", Bmp({4, 4, 24, 0, 0, 20}), P::kUnsupported},
        {"tiff JPEG compression", Tiff({With(rgb, {259, 3, {7}})}, 768), P::kUnsupported},
        {"tiff CCITT compression", Tiff({With(rgb, {259, 3, {4}})}, 768), P::kUnsupported},
        {"tiff 32-bit samples", Tiff({With(rgb, {258, 3, {32, 32, 32}})}, 768), P::kUnsupported},
        {"tiff mixed sample depths", Tiff({With(rgb, {258, 3, {8, 16, 8}})}, 768), P::kUnsupported},
        {"tiff separate planes", Tiff({With(rgb, {284, 3, {2}})}, 768), P::kUnsupported},
        {"tiff YCbCr", Tiff({With(rgb, {262, 3, {6}})}, 768), P::kUnsupported},
        {"bigtiff", std::string("II+\0\x08\0\0\0", 8) + std::string(32, '\0'), P::kUnsupported},
        // Structures that run past the end of the bytes.
        {"png without IEND", pngHead, P::kTruncated},
        {"gif without trailer", Gif(10, 10, {{0, 0, 10, 10}}, false), P::kTruncated},
        {"bmp pixel array past the end", Bmp({8, 8, 24, 0, 0, 40, 0x7FFFFFF0}), P::kTruncated},
        {"bmp INT_MIN height", Bmp({10, 0x80000000u, 24, 0, 0, 40, -1, 64}), P::kTruncated},
        {"bmp short pixel array", Bmp({8, 8, 24, 0, 0, 40, -1, 100}), P::kTruncated},
        {"bmp palette past the end", Bmp({4, 4, 8, 0, 0, 40, 54, 0}).substr(0, 60), P::kTruncated},
        {"icon entries past the end", Le16(0) + Le16(1) + Le16(500) + IconDib(16, 32).substr(0, 40), P::kTruncated},
        {"icon entry past the end", Icon({{16, 16, IconDib(16, 32)}}).substr(0, 200), P::kTruncated},
        {"tiff strip past the end", Tiff({With(rgb, {279, 4, {0x7FFFFFF0}})}, 768), P::kTruncated},
        {"tiff first directory past the end", std::string("II*\0", 4) + Le32(0x7FFFFFF0) + std::string(40, '\0'),
         P::kTruncated},
    };
    for (const Case& c : cases) {
        // The probe is called here without a frame list.
        const ImageHeader h = ProbeImageHeader(c.bytes);
        EXPECT_EQ(h.problem, c.problem) << c.name << ": " << ImageProblemName(h.problem);
        EXPECT_FALSE(IsAcceptableImage(c.bytes)) << c.name;
    }
}

// Each limit is reached exactly and must still be accepted.
TEST(ImageProbe, TheBudgetAndTheSideLimitAreInclusive) {
    // The largest row count at width 2048 within the budget; the refusing case above adds one row.
    const unsigned rows = kBudget / 2048;
    EXPECT_TRUE(IsAcceptableImage(Png(2048, rows)));
    EXPECT_TRUE(IsAcceptableImage(Png(kMaxImageSide, kBudget / kMaxImageSide)));
    EXPECT_TRUE(IsAcceptableImage(Gif(1024, 1024, Frames(2, 1024, 1024))));
    EXPECT_TRUE(IsAcceptableImage(Png(1, 1)));
    // 1024 frames, and the tile buffer counted with the picture.
    EXPECT_TRUE(IsAcceptableImage(Gif(1, 1, Frames(kMaxImageFrames, 1, 1))));
    // 2048 x 1016 plus one 2048 x 8 tile buffer is 2048 x 1024 pixels, the same total as the two
    // accepted 1024-square GIF frames; one more row goes over the budget.
    EXPECT_TRUE(IsAcceptableImage(Tiff({TiffTiled(2048, 1016, 2048, 8)}, 64)));
    EXPECT_EQ(ProbeImageHeader(Tiff({TiffTiled(2048, 1017, 2048, 8)}, 64)).problem, ImageProblem::kOverBudget);
    // Frames of 1025 rows make the canvas 1024 x 1025, so two frames come to 2,099,200 pixels,
    // 2048 more than the accepted 2,097,152.
    EXPECT_EQ(ProbeImageHeader(Gif(1024, 1024, Frames(2, 1024, 1025))).problem, ImageProblem::kOverBudget);
    // Both the picture and its single tile are as wide as the side limit and 16 rows high.
    EXPECT_TRUE(IsAcceptableImage(Tiff({TiffTiled(kMaxImageSide, 16, kMaxImageSide, 16)}, 64)));
}

// The parts that a decoder walks one by one are limited apart from the
// pixels: each limit is inclusive, and one part more is refused.
TEST(ImageProbe, TheWorkOfWalkingAPictureIsBounded) {
    // Concatenates n copies of part.
    auto repeat = [](const std::string& part, std::size_t n) {
        std::string out;
        out.reserve(part.size() * n);
        for (std::size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    // PNG: IHDR, the chunks given, one IDAT and IEND.
    auto pngWith = [&](const std::string& chunk, std::size_t n) { return Png(4, 4, repeat(chunk, n)); };
    // A 15-byte metadata chunk. The empty IDAT adds a chunk of image data and nothing else.
    const std::string text = PngChunk("tEXt", std::string("k\0v", 3));
    const std::string idat = PngChunk("IDAT", "");
    // JPEG: the frame and first scan of Jpeg(), then more scans.
    auto jpegScans = [&](std::size_t scans) {
        const std::string one = Jpeg(16, 16);
        // The scan is the 10-byte scan header plus the 16 data bytes before EOI.
        const std::string scan = one.substr(one.size() - 2 - 16 - 10, 10 + 16);
        // Drops EOI, appends scans - 1 more copies and ends with EOI again, so the picture holds
        // exactly `scans` scans; scans must be at least 1.
        return one.substr(0, one.size() - 2) + repeat(scan, scans - 1) + "\xFF\xD9";
    };
    // JPEG: APP0, the frame header, the scan and `comments` segments.
    auto jpegSegments = [&](std::size_t comments) {
        const std::string one = Jpeg(16, 16);
        // Inserts the comments at offset 20, between APP0 and the fill bytes before the frame
        // header. Each is a 5-byte COM segment whose length 3 counts itself and one byte.
        return one.substr(0, 20) + repeat(std::string("\xFF\xFE", 2) + Be16(3) + "c", comments) + one.substr(20);
    };
    // GIF: one frame whose data is in `dataBlocks` one-byte sub-blocks,
    // after `comments` comment extensions of `commentBlocks` sub-blocks.
    auto gif = [&](std::size_t comments, std::size_t commentBlocks, std::size_t dataBlocks) {
        // A comment extension: introducer, label, commentBlocks one-byte sub-blocks, and a
        // terminator.
        const std::string comment = "\x21\xFE" + repeat(std::string("\x01x", 2), commentBlocks) + std::string(1, '\0');
        // The packed byte here is 0, so there is no global colour table. After the image
        // descriptor come code size 2, dataBlocks one-byte sub-blocks, the terminator and the
        // trailer.
        return "GIF89a" + Le16(4) + Le16(4) + std::string(3, '\0') + repeat(comment, comments) + "\x2C" +
               Le16(0) + Le16(0) + Le16(4) + Le16(4) + std::string("\0\x02", 2) +
               repeat(std::string("\x01\x4C", 2), dataBlocks) + std::string("\0\x3B", 2);
    };
    // TIFF: a directory with `extra` more entries of private tags.
    auto tiffTags = [&](std::size_t extra) {
        TiffIfd ifd = TiffRgb(16, 16, 16);
        // Private SHORT tags from 40000 up are appended after the nine TiffRgb tags, so extra =
        // kMaxTiffTags - 9 gives exactly kMaxTiffTags entries.
        for (std::size_t i = 0; i < extra; ++i) ifd.push_back({static_cast<unsigned>(40000 + i), 3, {1}});
        return Tiff({ifd}, 768);
    };
    // TIFF: directories of 1 pixel x each height given, in strips of one
    // row of one byte each.
    auto tiffStrips = [&](const std::vector<unsigned>& heights) {
        std::vector<TiffIfd> ifds;
        // TiffRgb gives h one-row strips. Their byte counts are cut to 1 each so that the 3 bytes
        // of picture data at 8 cover every strip.
        for (unsigned h : heights) ifds.push_back(With(TiffRgb(1, h, 1), {279, 4, std::vector<unsigned>(h, 1)}));
        return Tiff(ifds, 3);
    };
    // kMaxTiffParts / 8192 directories of 8192 strips each; oneMore adds one directory of a single
    // strip.
    std::vector<unsigned> fullHeights(kMaxTiffParts / 8192, 8192);
    std::vector<unsigned> oneMore = fullHeights;
    oneMore.push_back(1);
    struct Case {
        const char* name;
        std::string within, beyond;
    };
    // In each pair, the first string is at the limit and the second is one part over. For PNG and
    // JPEG, the limit is offset by the parts the builders already hold: IHDR, IDAT and IEND, or
    // APP0, frame header and scan.
    const Case cases[] = {
        {"png metadata chunks", pngWith(text, kMaxPngMetadataChunks), pngWith(text, kMaxPngMetadataChunks + 1)},
        {"png chunks of image data", pngWith(idat, kMaxPngChunks - 3), pngWith(idat, kMaxPngChunks - 2)},
        {"jpeg scans", jpegScans(kMaxJpegScans), jpegScans(kMaxJpegScans + 1)},
        {"jpeg segments", jpegSegments(kMaxJpegSegments - 3), jpegSegments(kMaxJpegSegments - 2)},
        {"gif extensions", gif(kMaxGifExtensions, 0, 1), gif(kMaxGifExtensions + 1, 0, 1)},
        {"gif extension sub-blocks", gif(1, kMaxGifExtensionSubBlocks, 1), gif(1, kMaxGifExtensionSubBlocks + 1, 1)},
        {"gif image data sub-blocks", gif(0, 0, kMaxGifDataSubBlocks), gif(0, 0, kMaxGifDataSubBlocks + 1)},
        {"tiff tags of a directory", tiffTags(kMaxTiffTags - 9), tiffTags(kMaxTiffTags - 8)},
        {"tiff strips over all directories", tiffStrips(fullHeights), tiffStrips(oneMore)},
    };
    // The string at the limit must be accepted, and the one beyond it must be refused as too much
    // work.
    for (const Case& c : cases) {
        const ImageHeader within = ProbeImageHeader(c.within);
        EXPECT_EQ(within.problem, ImageProblem::kNone) << c.name << ": " << ImageProblemName(within.problem);
        const ImageHeader beyond = ProbeImageHeader(c.beyond);
        EXPECT_EQ(beyond.problem, ImageProblem::kTooMuchWork) << c.name << ": " << ImageProblemName(beyond.problem);
    }
    // The shapes that took the decoder minutes: 200,000 text chunks, and a
    // progressive picture of 10,000 scans.
    EXPECT_EQ(ProbeImageHeader(pngWith(text, 200000)).problem, ImageProblem::kTooMuchWork);
    EXPECT_EQ(ProbeImageHeader(jpegScans(10000)).problem, ImageProblem::kTooMuchWork);
    // A frame header after the first scan, which the probe never read.
    const std::string first = Jpeg(16, 16);
    // substr(20) starts at the second file's fill bytes, so its 9000-square frame header follows
    // the first scan; the probe must call this malformed rather than take a size from it.
    EXPECT_EQ(ProbeImageHeader(first.substr(0, first.size() - 2) + Jpeg(9000, 9000).substr(20)).problem,
              ImageProblem::kMalformed);
}

// Entries that point at the same bytes over and over are refused: together
// they may reference at most twice the file and 1 MiB. Each shape points at
// one part of 0.6 MB: once or twice is within that, four times is not.
TEST(ImageProbe, OverlappingEntriesAreRefused) {
    // Twice kPart is 1.2 MB referenced in a file of about 0.6 MB, which is within 2 x 0.6 MB + 1
    // MiB, about 2.25 MB. Four times is 2.4 MB, which goes over it.
    static constexpr unsigned kPart = 600000;
    // Icon entries all pointing at one PNG.
    auto icon = [](unsigned entries) {
        // A 16 x 16 PNG padded by one private chunk of kPart bytes.
        const std::string png = Png(16, 16, PngChunk("prIv", std::string(kPart, 'x')));
        std::string dir = Le16(0) + Le16(1) + Le16(entries);
        for (unsigned i = 0; i < entries; ++i) {
            // Every entry gives the same size and the same offset, right after the directory.
            dir += std::string{16, 16, 0, 0} + Le16(1) + Le16(32) + Le32(static_cast<unsigned>(png.size())) +
                   Le32(6 + 16 * entries);
        }
        return dir + png;
    };
    EXPECT_EQ(ProbeImageHeader(icon(2)).problem, ImageProblem::kNone);
    EXPECT_EQ(ProbeImageHeader(icon(4)).problem, ImageProblem::kTooMuchWork);
    // 1024 entries are within kMaxImageFrames, so the overlap, not the frame count, is what
    // refuses them.
    EXPECT_EQ(ProbeImageHeader(icon(kMaxImageFrames)).problem, ImageProblem::kTooMuchWork);

    // Strips of one directory that each span the whole picture data.
    auto tiffStrips = [](unsigned strips) {
        // `strips` one-row strips, each starting at 8 with a byte count of kPart, so each one
        // spans all of the picture data.
        return Tiff({With(With(TiffRgb(16, strips, 1), {273, 4, std::vector<unsigned>(strips, 8)}),
                          {279, 4, std::vector<unsigned>(strips, kPart)})},
                    kPart);
    };
    EXPECT_EQ(ProbeImageHeader(tiffStrips(2)).problem, ImageProblem::kNone);
    EXPECT_EQ(ProbeImageHeader(tiffStrips(4)).problem, ImageProblem::kTooMuchWork);

    // Private tags of several directories whose values are all the same
    // bytes of the file.
    auto tiffValues = [](std::size_t directories) {
        // Each directory's tag 40000 holds kPart / 4 LONGs (kPart bytes), and valuesAt 8 points
        // them at the shared picture data, so no copy of the values is written.
        return Tiff(std::vector<TiffIfd>(directories,
                                         With(TiffRgb(1, 1, 1), {40000, 4, std::vector<unsigned>(kPart / 4), 8})),
                    kPart);
    };
    EXPECT_EQ(ProbeImageHeader(tiffValues(2)).problem, ImageProblem::kNone);
    EXPECT_EQ(ProbeImageHeader(tiffValues(4)).problem, ImageProblem::kTooMuchWork);
}

// Cuts each sample at every length from 0 to one byte short of whole. Each prefix must be refused
// unless it is a JPEG cut inside its scan data, which must report the same size and pixels as the
// whole file.
TEST(ImageProbe, EveryShorterPrefixIsRefusedOrReadsTheSame) {
    const std::string samples[] = {
        Png(64, 64, PngChunk("tEXt", "a")), Bmp({}), Bmp({5, 5, 8, 0, 16}),
        Gif(64, 64, {{0, 0, 64, 64}, {1, 1, 8, 8}}), Jpeg(64, 64),
        Tiff({TiffRgb(8, 4, 2)}, 96), Tiff({TiffTiled(40, 20, 16, 16)}, 64, true),
        Icon({{16, 16, IconDib(16, 32)}, {16, 16, Png(16, 16)}})};
    for (const std::string& full : samples) {
        const ImageHeader whole = ProbeImageHeader(full);
        // ASSERT stops the test if a whole sample is refused, since its prefixes would then prove
        // nothing.
        ASSERT_EQ(whole.problem, ImageProblem::kNone);
        for (std::size_t n = 0; n < full.size(); ++n) {
            const ImageHeader h = ProbeImageHeader(full.substr(0, n));
            if (h.problem != ImageProblem::kNone) continue;
            // Only a JPEG cut inside its scan data is still the same picture.
            EXPECT_EQ(h.kind, ImageKind::kJpeg) << n;
            EXPECT_EQ(h.width, whole.width) << n;
            EXPECT_EQ(h.height, whole.height) << n;
            EXPECT_EQ(h.pixels, whole.pixels) << n;
        }
    }
}

TEST(ImageProbe, HostileCorpusFilesAreRefusedOrWithinTheLimits) {
    // Every file of the corpus is either refused or within the limits; the
    // probe itself must get through all of them (run under sanitizers).
    const std::string dir = std::string(QUORVEL_SOURCE_DIR) + "/tests/data/hostile/";
    std::ifstream list(dir + "MANIFEST");
    ASSERT_TRUE(list) << "missing " << dir << "MANIFEST";
    std::string name, expected;
    int files = 0;
    // MANIFEST holds whitespace-separated pairs of a file name and an expectation. Only "refused"
    // and "accepted" are checked; any other word leaves just the limit checks. Reading stops at
    // the first incomplete pair.
    while (list >> name >> expected) {
        std::ifstream in(dir + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::ostringstream bytes;
        // Reads the whole file, in binary mode, into a string.
        bytes << in.rdbuf();
        std::vector<ImageFrame> frames;
        const ImageHeader h = ProbeImageHeader(bytes.str(), &frames);
        if (expected == "refused") EXPECT_NE(h.problem, ImageProblem::kNone) << name;
        if (expected == "accepted") EXPECT_EQ(h.problem, ImageProblem::kNone) << name;
        // Any accepted file must stay within the side and pixel limits and list as many frames as
        // it reports.
        if (h.problem == ImageProblem::kNone) {
            EXPECT_LE(h.width, kMaxImageSide) << name;
            EXPECT_LE(h.height, kMaxImageSide) << name;
            EXPECT_LE(h.pixels, kMaxImagePixels) << name;
            EXPECT_EQ(frames.size(), h.frames) << name;
        }
        ++files;
    }
    // More than 50 files must have been read, so an empty or short manifest cannot pass unnoticed.
    EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace quorvel
