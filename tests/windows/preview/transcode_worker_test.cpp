// TranscodeImage on a worker thread, waited for on the window's thread with
// its events dispatched: the real GDI+ and real threads (under Wine in the
// test run).

#include "preview/transcode_worker.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/scoped_handles.h"
#include "preview/image_transcoder.h"

namespace quorvel {
namespace {

namespace flat = Gdiplus::DllExports;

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

int ThreadsOfThisProcess() {
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    return count;
}

bool WaitForThreadCount(int count, DWORD limitMs) {
    const ULONGLONG start = GetTickCount64();
    while (ThreadsOfThisProcess() != count) {
        if (GetTickCount64() - start > limitMs) return false;
        Sleep(20);
    }
    return true;
}

void DropQuitRequests() {
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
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

int g_ticks = 0;
LRESULT CALLBACK CountTicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        ++g_ticks;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(TranscodeWorker, GivesWhatTheReencodingGives) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string direct = c.reencode(c.image);
        EXPECT_EQ(TranscodeWhileDispatching(c.image, c.reencode, 60000), direct);
        TranscodeWorker worker(c.image, c.reencode);
        EXPECT_EQ(worker.Wait(60000), WaitOutcome::Signalled);
        EXPECT_TRUE(worker.Done());
        EXPECT_EQ(worker.Result(), direct);
    }
    // A re-encoding that runs out of memory gives no picture, and the
    // process goes on.
    EXPECT_EQ(TranscodeWhileDispatching(png, Throws, 60000), "");
}

TEST(TranscodeWorker, TheWindowsEventsAreDispatchedWhileAPictureIsEncoded) {
    // Within the picture check's pixel budget (2^21), large enough to take a while.
    const std::string png = GradientPng(1400);
    ASSERT_FALSE(png.empty());
    // A window with a 20 ms timer stands for the main window.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountTicks;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorvelTranscodeTicks";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    g_ticks = 0;
    SetTimer(window, 1, 20, nullptr);
    const std::string gif = TranscodeWhileDispatching(png, Gif, 120000);
    const int ticksDuringTheTranscode = g_ticks;
    DestroyWindow(window);
    EXPECT_EQ(gif.rfind("GIF8", 0), 0u);
    // Run on the window's thread, the encoding would dispatch nothing.
    EXPECT_GE(ticksDuringTheTranscode, 3);
}

TEST(TranscodeWorker, AClosedWindowStopsTheWaitAndTheWorkerEndsAlone) {
    const std::string png = GradientPng(1024);
    ASSERT_FALSE(png.empty());
    const int baseline = ThreadsOfThisProcess();
    PostQuitMessage(0);  // what closing the main window queues
    EXPECT_EQ(TranscodeWhileDispatching(png, Gif, 120000), "");
    // The call returned without waiting for its worker, which goes on alone
    // with its own copy of the picture and then ends.
    EXPECT_EQ(ThreadsOfThisProcess(), baseline + 1);
    DropQuitRequests();
    EXPECT_TRUE(WaitForThreadCount(baseline, 120000));

    // A worker dropped while busy ends alone as well.
    {
        TranscodeWorker dropped(png, Gif);
        EXPECT_FALSE(dropped.Done());
        EXPECT_EQ(dropped.Result(), "");
    }
    EXPECT_TRUE(WaitForThreadCount(baseline, 120000));
}

TEST(TranscodeWorker, AnOverdueWorkerIsLeftAlone) {
    const std::string png = GradientPng(1024);
    const int baseline = ThreadsOfThisProcess();
    TranscodeWorker worker(png, Gif);
    EXPECT_EQ(worker.Wait(1), WaitOutcome::TimedOut);
    EXPECT_EQ(worker.Result(), "");
    EXPECT_EQ(worker.Wait(120000), WaitOutcome::Signalled);  // the same worker, waited for again
    EXPECT_EQ(worker.Result().rfind("GIF8", 0), 0u);
    EXPECT_TRUE(WaitForThreadCount(baseline, 10000));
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
