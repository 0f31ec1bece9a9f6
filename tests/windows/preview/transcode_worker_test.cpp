// TranscodeImage beside the window: on a worker, while the window's thread
// goes on with its events, the encoded bytes then given on the window's
// thread: the real GDI+, real threads and a real message window (under Wine
// in the test run).

#include "preview/transcode_worker.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/scoped_gdiplus.h"
#include "platform/scoped_handles.h"
#include "preview/image_transcoder.h"
#include "test_support.h"

namespace quorvel {
namespace {

namespace flat = Gdiplus::DllExports;
using testing::PumpUntil;

// A PNG of `width` x `height` whose pixel (x, y) is colour(x, y), 0xAARRGGBB.
template <typename Colour>
std::string Png(int width, int height, Colour colour) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = colour(x, y);
    }
    GdiplusSession gdiplus;
    GdipImage bitmap;
    flat::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                    reinterpret_cast<BYTE*>(pixels.data()), bitmap.putBitmap());
    CLSID png{};
    CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
    if (flat::GdipSaveImageToStream(bitmap.get(), stream.Get(), &png, nullptr) != Gdiplus::Ok) return {};
    HGLOBAL block = nullptr;
    GetHGlobalFromStream(stream.Get(), &block);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    GlobalLockScope lock(block);
    return std::string(static_cast<const char*>(lock.address()), static_cast<std::size_t>(stat.cbSize.QuadPart));
}

// A `side` x `side` colour gradient as a PNG. Wine's GIF encoder spends
// about 0.6 µs per pixel, so a 1024 x 1024 picture keeps a worker busy for
// a second or more there, and a 2048 x 2048 one for a good part of a second
// on Windows too.
std::string GradientPng(int side) {
    return Png(side, side, [side](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 255 / side) << 16 |
               static_cast<std::uint32_t>(y * 255 / side) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
    });
}

// Width, height and two pixels (0xAARRGGBB) of a decoded picture.
struct Seen {
    UINT width = 0, height = 0;
    Gdiplus::ARGB left = 0, right = 0;  // at a quarter and three quarters across, half way down
};

Seen Look(const std::string& bytes) {
    Seen seen;
    GdiplusSession gdiplus;
    ComPtr<IStream> stream = MemoryStreamOf(bytes);
    GdipImage image;
    if (!stream || flat::GdipCreateBitmapFromStream(stream.Get(), image.putBitmap()) != Gdiplus::Ok) return seen;
    flat::GdipGetImageWidth(image.get(), &seen.width);
    flat::GdipGetImageHeight(image.get(), &seen.height);
    flat::GdipBitmapGetPixel(image.bitmap(), seen.width / 4, seen.height / 2, &seen.left);
    flat::GdipBitmapGetPixel(image.bitmap(), seen.width * 3 / 4, seen.height / 2, &seen.right);
    return seen;
}

std::string Gif(std::string_view image) {
    std::string gif;
    TranscodeImage(image, kImageFormatGif, &gif);
    return gif;
}

std::string Bmp(std::string_view image) {
    std::string bmp;
    TranscodeImage(image, kImageFormatBmp, &bmp);
    return bmp;
}

std::string Throws(std::string_view) { throw std::bad_alloc(); }

// The window's thread: counts the ticks of a timer while it dispatches.
int g_ticks = 0;
VOID CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
}


TEST(ReencodeBeside, GivesWhatTheReencodingGivesOnTheWindowThread) {
    const std::string png = GradientPng(64);
    ASSERT_FALSE(png.empty());
    const struct {
        const char* name;
        std::string image;
        Reencoding reencode;
    } cases[] = {
        {"PNG to GIF", png, Gif},
        {"PNG to BMP", png, Bmp},
        {"an HTML page", "<html><body>not found</body></html>", Gif},
        {"nothing", "", Gif},
        // A re-encoding that runs out of memory gives no picture, and the
        // process goes on.
        {"out of memory", png, Throws},
    };
    const DWORD windowThread = GetCurrentThreadId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string direct = c.reencode == Throws ? std::string() : c.reencode(c.image);
        bool given = false;
        std::string encoded = "unset";
        DWORD thread = 0;
        const Ticket ticket = ReencodeBeside(c.image, c.reencode, [&](std::string bytes) {
            given = true;
            encoded = std::move(bytes);
            thread = GetCurrentThreadId();
        });
        ASSERT_NE(ticket, 0u);
        ASSERT_TRUE(PumpUntil([&] { return given; }, 60000));
        EXPECT_EQ(encoded, direct);
        EXPECT_EQ(thread, windowThread);
    }
}

TEST(ReencodeBeside, AReencodingThatThrowsEndsItsThread) {
    bool given = false;
    std::string encoded = "unset";
    const Ticket ticket = ReencodeBeside("picture", Throws, [&](std::string bytes) {
        given = true;
        encoded = std::move(bytes);
    });
    ASSERT_NE(ticket, 0u);
    const ScopedHandle worker = WorkerThreadOf(ticket);
    ASSERT_TRUE(worker.valid());
    ASSERT_TRUE(PumpUntil([&] { return given; }, 10000)) << "the window was not told";
    EXPECT_EQ(encoded, "");
    EXPECT_EQ(WaitForSingleObject(worker.get(), 10000), WAIT_OBJECT_0) << "the worker did not end";
}

TEST(ReencodeBeside, TheWindowsEventsGoOnWhileAPictureIsEncoded) {
    // Within the picture check's pixel budget (2^21), large enough to take a while.
    const std::string png = GradientPng(1400);
    ASSERT_FALSE(png.empty());
    g_ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
    bool given = false;
    std::string encoded;
    ASSERT_NE(ReencodeBeside(png, Gif,
                             [&](std::string bytes) {
                                 given = true;
                                 encoded = std::move(bytes);
                             }),
              0u);
    EXPECT_FALSE(given);  // nothing before it is done
    ASSERT_TRUE(PumpUntil([&] { return given; }, 120000));
    KillTimer(nullptr, timer);
    EXPECT_EQ(encoded.rfind("GIF8", 0), 0u);
    // Run on the window's thread, the encoding would let no tick through.
    EXPECT_GE(g_ticks, 3);
}

TEST(ReencodeBeside, ADroppedTicketsWorkerEndsAloneAndNothingFollows) {
    const std::string png = GradientPng(1024);
    ASSERT_FALSE(png.empty());
    bool given = false;
    const Ticket ticket = ReencodeBeside(png, Gif, [&](std::string) { given = true; });
    ASSERT_NE(ticket, 0u);
    const ScopedHandle worker = WorkerThreadOf(ticket);
    ASSERT_TRUE(worker.valid());
    EXPECT_EQ(WorkersRunning(JobKind::MayBeLeft), 1u);
    DropTicket(ticket);  // a newer click replaced it while it is busy
    ASSERT_TRUE(PumpUntil([] { return WorkersRunning(JobKind::MayBeLeft) == 0; }, 120000));
    EXPECT_EQ(WaitForSingleObject(worker.get(), 10000), WAIT_OBJECT_0);
    PumpUntil([] { return false; }, 200);  // its message, if any, is taken
    EXPECT_FALSE(given);
    EXPECT_EQ(JobsPending(JobKind::MayBeLeft), 0u);
}

TEST(TranscodePreviewGif, LargePicturesAreShrunkToTheLimitOthersAreAsTranscodeImageGivesThem) {
    // Left half red, right half blue: what the stretched box shows survives.
    const auto halves = [](int width) {
        return [width](int x, int) { return x < width / 2 ? 0xFFE00000u : 0xFF0000E0u; };
    };
    const struct {
        int width, height;
        UINT wantWidth, wantHeight;
    } cases[] = {
        {576, 416, 576, 416},    // the limit itself: unchanged
        {300, 200, 300, 200},    // smaller: never enlarged
        {2000, 100, 576, 100},   // each side on its own
        {100, 1000, 100, 416},
        {1600, 1200, 576, 416},  // proportions need not be kept: the box stretches anyway
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string png = Png(c.width, c.height, halves(c.width));
        const std::string gif = TranscodePreviewGif(png, 576, 416);
        const Seen seen = Look(gif);
        EXPECT_EQ(gif.rfind("GIF8", 0), 0u);
        EXPECT_EQ(seen.width, c.wantWidth);
        EXPECT_EQ(seen.height, c.wantHeight);
        EXPECT_EQ(seen.left, 0xFFE00000u);
        EXPECT_EQ(seen.right, 0xFF0000E0u);
        if (c.wantWidth == static_cast<UINT>(c.width) && c.wantHeight == static_cast<UINT>(c.height)) {
            EXPECT_EQ(gif, Gif(png));
        }
    }
    const std::string png = Png(40, 30, halves(40));
    EXPECT_EQ(TranscodePreviewGif("<html></html>", 576, 416), "");
    EXPECT_EQ(TranscodePreviewGif(png, 0, 416), "");
    EXPECT_EQ(TranscodePreviewGif(png, 576, -1), "");
}

}  // namespace
}  // namespace quorvel
