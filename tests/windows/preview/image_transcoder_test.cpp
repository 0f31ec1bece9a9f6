// TranscodeImage through the real GDI+ and OLE streams
// (under Wine in the test run).

#include "preview/image_transcoder.h"

#include "preview/color_quantizer.h"

#include <windows.h>
// OLE streams; also declares PROPID, which the GDI+ headers use and
// WIN32_LEAN_AND_MEAN leaves out of <windows.h>.
#include <objbase.h>
#include <objidl.h>

#include "platform/code_pages.h"
#include "platform/scoped_gdiplus.h"  // the GDI+ flat API and owners for its objects
#include "test_support.h"
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::DecodePicture;
using Decoded = testing::DecodedPicture;
using testing::ReadFileBytes;
using testing::ReadSourceFile;
using testing::RunningUnderWine;
using testing::TempFolder;
using testing::WriteFileBytes;

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

// Looks up a GDI+ encoder class id by format code at index format - 1, so the codes start at 1,
// matching the order in FormatName.
CLSID EncoderFor(int format) {
    static const wchar_t* const ids[] = {
        L"{557CF400-1A04-11D3-9A73-0000F81EF32E}", L"{557CF401-1A04-11D3-9A73-0000F81EF32E}",
        L"{557CF402-1A04-11D3-9A73-0000F81EF32E}", L"{557CF405-1A04-11D3-9A73-0000F81EF32E}",
        L"{557CF406-1A04-11D3-9A73-0000F81EF32E}"};
    CLSID id{};
    CLSIDFromString(ids[format - 1], &id);
    return id;
}

// Bytes of an IStream over an HGLOBAL.
std::string StreamBytes(IStream* stream) {
    HGLOBAL block = nullptr;
    if (FAILED(GetHGlobalFromStream(stream, &block))) return {};
    STATSTG stat{};
    // The stream's logical size is taken from Stat, because the HGLOBAL block may be larger than
    // the bytes written.
    stream->Stat(&stat, STATFLAG_NONAME);
    const void* p = GlobalLock(block);
    std::string bytes;
    // If the lock fails, the result is empty, which callers treat as nothing encoded.
    if (p) bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(block);
    return bytes;
}

// Saves the image with the format's encoder into a growing memory stream. The TRUE passed when the
// stream is made frees the block when the stream is released. An empty result means GDI+ refused
// the save.
std::string Encode(gp::GpImage* image, int format) {
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    const CLSID encoder = EncoderFor(format);
    std::string bytes;
    if (flat::GdipSaveImageToStream(image, stream, &encoder, nullptr) == gp::Ok) bytes = StreamBytes(stream);
    stream->Release();
    return bytes;
}

constexpr int kWidth = 37;
constexpr int kHeight = 23;
// Opaque, since the top byte holds alpha in 0xAARRGGBB.
constexpr std::uint32_t kRed = 0xFFE01010u;

// A 37 x 23 picture: a colour gradient with a solid red block at (4..11, 4..11)
// and, when `transparent`, a fully transparent block at (20..29, 10..19).
std::vector<std::uint32_t> FixturePixels(bool transparent) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red rises with x, green with y and blue falls with x. At the far corner (36, 22)
            // they are 252, 242 and 147, so no channel overflows. Green is always a multiple of 11
            // and 0x10 is not, so no gradient pixel equals kRed.
            std::uint32_t c = 0xFF000000u | static_cast<std::uint32_t>(x * 7) << 16 |
                              static_cast<std::uint32_t>(y * 11) << 8 | static_cast<std::uint32_t>(255 - x * 3);
            if (x >= 4 && x < 12 && y >= 4 && y < 12) c = kRed;
            // White with alpha 0: a 10 x 10 block, the 100 transparent pixels counted in the GIF
            // test.
            if (transparent && x >= 20 && x < 30 && y >= 10 && y < 20) c = 0x00FFFFFFu;
            pixels[y * kWidth + x] = c;
        }
    }
    return pixels;
}

// The fixture encoded with GDI+'s own encoders. GIF input is made from an
// 8-bit palette bitmap, the only kind Wine's GIF encoder writes correctly.
std::string FixtureBytes(int format, bool transparent = false) {
    // Declared before bitmap, so the GDI+ session outlives the bitmap, which is destroyed first.
    GdiplusSession gdiplus;
    std::vector<std::uint32_t> pixels = FixturePixels(transparent);
    GdipImage bitmap;
    std::vector<BYTE> indices;
    if (format == kImageFormatGif) {
        // Rows of an 8-bit bitmap are padded to a multiple of four bytes: 37 becomes 40.
        const int stride = (kWidth + 3) & ~3;
        indices.assign(stride * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            // Index 1 is kRed in the palette below, and the other pixels cycle through indices 2
            // to 5 in diagonal stripes.
            for (int x = 0; x < kWidth; ++x) indices[y * stride + x] = pixels[y * kWidth + x] == kRed ? 1 : (x + y) % 4 + 2;
        }
        flat::GdipCreateBitmapFromScan0(kWidth, kHeight, stride, PixelFormat8bppIndexed, indices.data(),
                                        bitmap.putBitmap());
        // A ColorPalette is Flags and Count followed by its entries, so two UINTs of header plus
        // six entries fit exactly.
        std::vector<UINT> buffer(2 + 6);
        auto* palette = reinterpret_cast<gp::ColorPalette*>(buffer.data());
        palette->Flags = 0;
        palette->Count = 6;
        const gp::ARGB entries[] = {0xFF000000u, kRed, 0xFF2040FFu, 0xFF20C040u, 0xFFFFFF00u, 0xFF808080u};
        std::memcpy(palette->Entries, entries, sizeof entries);
        flat::GdipSetImagePalette(bitmap.get(), palette);
    } else {
        // 32-bit rows need no padding, so the stride is the width times four bytes.
        flat::GdipCreateBitmapFromScan0(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                                        reinterpret_cast<BYTE*>(pixels.data()), bitmap.putBitmap());
    }
    return Encode(bitmap.get(), format);
}

// Compares each of the four 8-bit channels, alpha included. A tolerance of 0 demands equality.
bool Near(gp::ARGB a, gp::ARGB b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

const char* FormatName(int format) {
    static const char* const names[] = {"?", "BMP", "JPEG", "GIF", "TIFF", "PNG"};
    return format >= 1 && format <= 5 ? names[format] : names[0];
}

// Checks only the leading magic bytes, using rfind at 0 as a starts-with test. The TIFF signatures
// are built with length 4 because they contain a NUL.
bool HasSignatureOf(const std::string& bytes, int format) {
    switch (format) {
        case kImageFormatBmp: return bytes.rfind("BM", 0) == 0;
        case kImageFormatJpeg: return bytes.rfind("\xFF\xD8", 0) == 0;
        case kImageFormatGif: return bytes.rfind("GIF8", 0) == 0;
        case kImageFormatTiff: return bytes.rfind(std::string("II*\0", 4), 0) == 0 || bytes.rfind(std::string("MM\0*", 4), 0) == 0;
        case kImageFormatPng: return bytes.rfind("\x89PNG", 0) == 0;
        default: return false;
    }
}

// Covers all 25 input and output pairs. The output starts non-empty, so success must replace it.
TEST(TranscodeImage, EveryInputFormatToEveryCode) {
    for (int input = kImageFormatBmp; input <= kImageFormatPng; ++input) {
        const std::string source = FixtureBytes(input);
        ASSERT_TRUE(HasSignatureOf(source, input)) << "fixture " << FormatName(input);
        for (int format = kImageFormatBmp; format <= kImageFormatPng; ++format) {
            SCOPED_TRACE(std::string(FormatName(input)) + " -> " + FormatName(format));
            std::string output = "previous";
            ASSERT_TRUE(TranscodeImage(source, format, &output));
            EXPECT_TRUE(HasSignatureOf(output, format));
            const Decoded d = DecodePicture(output);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, static_cast<UINT>(kWidth));
            EXPECT_EQ(d.height, static_cast<UINT>(kHeight));
            // The solid red block survives every encoder (JPEG within its loss).
            EXPECT_TRUE(Near(d.at(7, 7), kRed, format == kImageFormatJpeg || input == kImageFormatJpeg ? 40 : 0))
                << std::hex << d.at(7, 7);
        }
    }
}

// The quantiser run on the same pixels the transcoder sees (a PNG decodes
// to exactly these), as 0xAARRGGBB per pixel.
std::vector<std::uint32_t> QuantisedDirectly(const std::vector<std::uint32_t>& pixels, int w, int h) {
    // The words are passed as raw bytes with a stride of w * 4. On little-endian Windows, each
    // 0xAARRGGBB word lies in memory as B, G, R, A.
    const QuantizedImage q =
        QuantizeImage(reinterpret_cast<const std::uint8_t*>(pixels.data()), w, h, w * 4);
    std::vector<std::uint32_t> colours;
    // Each index is mapped back through the palette, giving the quantiser's colour for every pixel
    // in row order.
    for (std::uint8_t index : q.indices) colours.push_back(q.palette[index]);
    return colours;
}

// Counts only pixels with alpha of at least 128, and only their three colour channels. PSNR is 10
// log10(255² / mean squared error), so an error of 65.025 gives 30 dB. Identical pixels give a sum
// of 0 and the cap of 99 instead of a division by zero.
double PsnrOfOpaque(const std::vector<std::uint32_t>& want, const Decoded& got) {
    double sum = 0;
    int samples = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if ((want[i] >> 24) < 128) continue;
        for (int shift = 0; shift < 24; shift += 8) {
            const double diff = static_cast<double>((want[i] >> shift) & 0xFF) - ((got.pixels[i] >> shift) & 0xFF);
            sum += diff * diff;
            ++samples;
        }
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / samples));
}

TEST(TranscodeImage, GifFromTrueColourPicturesDecodesToOurQuantisedPicture) {
    // Wine's GIF encoder writes a 24-byte file with no picture when it is
    // given a 32-bit bitmap; our palette bitmap must give a real GIF, and
    // the GIF must hold exactly the palette and indices our quantiser chose.
    const std::vector<std::uint32_t> source = FixturePixels(/*transparent=*/true);
    const std::string png = FixtureBytes(kImageFormatPng, /*transparent=*/true);
    std::string gif;
    ASSERT_TRUE(TranscodeImage(png, kImageFormatGif, &gif));
    // Over 100 bytes rules out the near-empty file described above.
    EXPECT_GT(gif.size(), 100u);
    const Decoded d = DecodePicture(gif);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, static_cast<UINT>(kWidth));
    ASSERT_EQ(d.height, static_cast<UINT>(kHeight));
    // The quantiser runs on the same pixels, so the GIF must reproduce its palette and indices
    // exactly.
    const std::vector<std::uint32_t> quantised = QuantisedDirectly(source, kWidth, kHeight);
    int transparentSeen = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t want = quantised[y * kWidth + x];
            const gp::ARGB got = d.at(x, y);
            if ((source[y * kWidth + x] >> 24) == 0) {
                ++transparentSeen;
                // Windows' GIF encoder marks the palette entry with alpha 0 as
                // the transparent colour. Wine 8's writes no graphic control
                // extension, so there the pixels come back as the transparent
                // entry's colour, opaque black.
                if (RunningUnderWine()) {
                    EXPECT_EQ(got & 0xFFFFFFu, 0u) << x << "," << y;
                } else {
                    EXPECT_EQ(got >> 24, 0u) << x << "," << y;
                }
                continue;
            }
            // ASSERT stops at the first mismatch instead of reporting up to 851 pixels.
            ASSERT_EQ(got, want) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(transparentSeen, 100);
    EXPECT_EQ(d.at(7, 7), kRed);
    // Besides matching the quantiser, the result must stay close to the unquantised source.
    EXPECT_GT(PsnrOfOpaque(source, d), 30.0);
}

TEST(TranscodeImage, GifOfAManyColouredPictureIsCloseToIt) {
    // 200 x 120 with about 24000 colours: quantised and dithered.
    constexpr int w = 200, h = 120;
    std::vector<std::uint32_t> pixels(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each channel is a ramp scaled to 0..255: red across x, green down y, blue along x +
            // y.
            pixels[y * w + x] = 0xFF000000u | (x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 |
                                ((x + y) * 255 / (w + h - 2));
        }
    }
    std::string png;
    {
        GdiplusSession gdiplus;
        GdipImage bitmap;
        flat::GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                        bitmap.putBitmap());
        png = Encode(bitmap.get(), kImageFormatPng);
    }
    std::string gif;
    ASSERT_TRUE(TranscodeImage(png, kImageFormatGif, &gif));
    const Decoded d = DecodePicture(gif);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, static_cast<UINT>(w));
    ASSERT_EQ(d.height, static_cast<UINT>(h));
    const std::vector<std::uint32_t> expected = QuantisedDirectly(pixels, w, h);
    // The four-iterator std::equal also fails if the decoded pixel count differs.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), d.pixels.begin(), d.pixels.end()));
    EXPECT_GT(PsnrOfOpaque(pixels, d), 32.0);
}

TEST(TranscodeImage, NothingEncodedLeavesOutputAlone) {
    const std::string png = FixtureBytes(kImageFormatPng);
    const struct {
        const char* name;
        std::string image;
        int format;
    } cases[] = {
        {"empty input", "", kImageFormatGif},
        {"HTML page", "<html><body>502 Bad Gateway</body></html>", kImageFormatGif},
        {"timeout text", "\xB3\xAC\xCA\xB1", kImageFormatPng},
        {"code 0", png, 0},
        {"code 6", png, 6},
        {"code -1", png, -1},
        {"truncated PNG header", png.substr(0, 20), kImageFormatGif},
    };
    // Each case runs twice: once with an output that must keep its previous bytes, and once with
    // no output at all. Both runs must return false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "previous bytes";
        EXPECT_FALSE(TranscodeImage(c.image, c.format, &output));
        EXPECT_EQ(output, "previous bytes");
        EXPECT_FALSE(TranscodeImage(c.image, c.format));  // no output given
    }
}

TEST(TranscodeImage, HostileCorpusNeitherCrashesNorHangs) {
    // MANIFEST holds whitespace-separated pairs of a file name and an expectation.
    std::istringstream manifest(ReadSourceFile("tests/data/hostile/MANIFEST"));
    std::string name, expected;
    int files = 0;
    while (manifest >> name >> expected) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadSourceFile("tests/data/hostile/" + name);
        for (int format : {kImageFormatGif, kImageFormatPng}) {
            std::string output = "untouched";
            const bool encoded = TranscodeImage(bytes, format, &output);
            // Only files marked "refused" must fail. Any other file may encode or not, but any
            // output must decode within 8192 pixels per side.
            if (expected == "refused") EXPECT_FALSE(encoded);
            if (encoded) {
                const Decoded d = DecodePicture(output);
                EXPECT_TRUE(d.ok);
                EXPECT_LE(d.width, 8192u);
                EXPECT_LE(d.height, 8192u);
            } else {
                EXPECT_EQ(output, "untouched");
            }
        }
        ++files;
    }
    // Keeps an empty or unreadable manifest from passing with no files checked.
    EXPECT_GT(files, 30);
}

TEST(TranscodeImage, DamagedPicturesNeverCrash) {
    // Seeded byte damage to valid pictures of every input kind.
    std::mt19937 random(20261211);
    for (int format = kImageFormatBmp; format <= kImageFormatPng; ++format) {
        const std::string good = FixtureBytes(format);
        for (int round = 0; round < 40; ++round) {
            std::string bad = good;
            // One to eight random bytes are overwritten per round, and every fifth round the
            // picture is also cut to a random shorter length.
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<char>(random());
            if (round % 5 == 0) bad.resize(random() % bad.size());
            std::string output;
            // Failure is acceptable here. Only output that was produced must decode.
            if (TranscodeImage(bad, kImageFormatGif, &output)) {
                EXPECT_TRUE(DecodePicture(output).ok) << FormatName(format) << " round " << round;
            }
        }
    }
}

TEST(TranscodeImage, PicturesBeyondTheSizeLimitAreRefused) {
    GdiplusSession gdiplus;
    // 8192 x 2 sits at the limit and must succeed, while 8193 in either dimension must be refused.
    for (const auto& size : {std::pair<int, int>{8192, 2}, {8193, 2}, {2, 8193}}) {
        GdipImage bitmap;
        // Stride 0 and a null buffer let GDI+ allocate the pixels itself.
        ASSERT_EQ(flat::GdipCreateBitmapFromScan0(size.first, size.second, 0, PixelFormat24bppRGB, nullptr,
                                                  bitmap.putBitmap()),
                  gp::Ok);
        const std::string png = Encode(bitmap.get(), kImageFormatPng);
        ASSERT_FALSE(png.empty());
        std::string output;
        EXPECT_EQ(TranscodeImage(png, kImageFormatGif, &output), size.first <= 8192 && size.second <= 8192)
            << size.first << "x" << size.second;
    }
}

TEST(TranscodeImage, RepeatedCallsDoNotLeak) {
    // Each call makes GDI+ objects, two streams and their blocks; a leak of
    // any of them grows the process by at least the picture's size per call.
    constexpr int w = 256, h = 256;
    std::vector<std::uint32_t> pixels(w * h);
    // Multiplying the index by a large odd constant gives neighbouring pixels unrelated colours,
    // all of them opaque.
    for (int i = 0; i < w * h; ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    std::string bmp;
    {
        GdiplusSession gdiplus;
        GdipImage bitmap;
        flat::GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                        bitmap.putBitmap());
        bmp = Encode(bitmap.get(), kImageFormatBmp);
    }
    auto usage = [] {
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        // PagefileUsage is the process's committed private memory, which grows with any leaked
        // heap or global block.
        return counters.PagefileUsage;
    };
    std::string output;
    // Untimed calls first, so one-time allocations inside GDI+ do not count as growth.
    for (int i = 0; i < 5; ++i) TranscodeImage(bmp, kImageFormatGif, &output);  // warm up
    const SIZE_T before = usage();
    const DWORD handlesBefore = [] { DWORD n = 0; GetProcessHandleCount(GetCurrentProcess(), &n); return n; }();
    for (int i = 0; i < 60; ++i) {
        // Alternates GIF and PNG output, so both encoding paths are measured.
        ASSERT_TRUE(TranscodeImage(bmp, i % 2 ? kImageFormatGif : kImageFormatPng, &output));
    }
    const SIZE_T after = usage();
    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    // 60 leaked input copies alone would be 60 x 256 KiB = 15 MiB.
    EXPECT_LT(after > before ? after - before : 0, 4u << 20);
    // Up to two extra handles are tolerated across the 60 calls.
    EXPECT_LE(handlesAfter, handlesBefore + 2);
}

}  // namespace
}  // namespace quorvel
