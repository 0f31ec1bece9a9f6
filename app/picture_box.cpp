/*
 * Turns a picture's bytes into one GDI bitmap per frame with GDI+, paints the current frame
 * stretched over the box, and steps through the frames of a multi-frame picture on a timer. The
 * decoded Picture is owned through the window's extra bytes at offset 0, and ReplacePicture is
 * where the old one is deleted, the timer stopped and, for more than one frame, restarted. Each
 * WM_TIMER advances the frame and re-arms the timer with that frame's own delay.
 * RegisterPictureBoxClass must succeed before windows of kPictureBoxClass can be created.
 */
#include "app/picture_box.h"

#include <wrl/client.h>

#include <memory>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/scoped_gdiplus.h"
#include "platform/scoped_handles.h"
#include "preview/image_probe.h"

namespace quorvel {

const wchar_t kPictureBoxClass[] = L"QuorvelPictureBox";

namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT_PTR kAnimationTimer = 1;
// Delays read from the file are raised to at least this.
constexpr UINT kMinFrameDelayMs = 20;
constexpr UINT kDefaultFrameDelayMs = 100;
// Frames past this count are not decoded, which bounds the bitmaps one box keeps.
constexpr UINT kMaxFrames = 512;
// The frame dimension of animated GIF pictures.
constexpr GUID kFrameDimensionTime = {
    0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
// The property FrameDelays reads; its values are taken as units of 10 ms.
constexpr PROPID kFrameDelayTag = 0x5100;

struct Frame {
    ScopedGdiObject bitmap;
    UINT delayMs;
};

// The picture of one box: the file's bytes and its frames as device-
// independent bitmaps, so that nothing of GDI+ stays open between events.
struct Picture {
    // Kept so that PictureBoxImage can return the picture as it was given.
    std::string bytes;
    std::vector<Frame> frames;
    // Index into frames of the frame that is painted, moved on by WM_TIMER.
    size_t current = 0;
    // The source image's size, used as the source rectangle when stretching.
    int width = 0;
    int height = 0;
};

// The box shows GIF, JPEG, BMP, ICO and CUR pictures, and only those that
// the probe accepts: GDI+ decodes every frame (and the box keeps a bitmap
// of each) from sizes that the probe has checked.
bool IsShownPicture(std::string_view bytes) {
    ImageKind kind = ImageKind::kUnknown;
    if (!IsAcceptableImage(bytes, &kind)) return false;
    switch (kind) {
        case ImageKind::kGif:
        case ImageKind::kJpeg:
        case ImageKind::kBmp:
        case ImageKind::kIcon:
        case ImageKind::kCursor:
            return true;
        default:
            return false;
    }
}

// One delay per frame: 100 ms where the property is missing or too short. For example, three
// frames with values 5 and 0 give 50, 20 and 100 ms.
std::vector<UINT> FrameDelays(Gdiplus::GpImage* image, UINT frameCount) {
    std::vector<UINT> delays(frameCount, kDefaultFrameDelayMs);
    UINT size = 0;
    if (Gdiplus::DllExports::GdipGetPropertyItemSize(image, kFrameDelayTag, &size) != Gdiplus::Ok ||
        size < sizeof(Gdiplus::PropertyItem))
        return delays;
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (Gdiplus::DllExports::GdipGetPropertyItem(image, kFrameDelayTag, size, item) != Gdiplus::Ok)
        return delays;
    // Bounded by both the frame count and the number of LONGs in the property, so no value past
    // the buffer is read.
    const UINT count = std::min<UINT>(frameCount, item->length / sizeof(LONG));
    const LONG* values = static_cast<const LONG*>(item->value);
    for (UINT i = 0; i < count; ++i)
        delays[i] = std::max<UINT>(kMinFrameDelayMs, static_cast<UINT>(values[i]) * 10);
    return delays;
}

// Returns nullptr when the probe rejects the bytes, GDI+ cannot start or decode them, a side is
// zero, or no frame converts. The GDI+ session ends with this call; only the HBITMAPs remain.
std::unique_ptr<Picture> DecodePicture(std::string_view bytes) {
    if (!IsShownPicture(bytes)) return nullptr;
    GdiplusSession gdiplus;
    if (!gdiplus.ok()) return nullptr;
    ComPtr<IStream> stream = MemoryStreamOf(bytes);
    if (!stream) return nullptr;
    GdipImage image;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream.Get(), image.putBitmap()) !=
            Gdiplus::Ok ||
        !image)
        return nullptr;
    UINT width = 0, height = 0;
    Gdiplus::DllExports::GdipGetImageWidth(image.get(), &width);
    Gdiplus::DllExports::GdipGetImageHeight(image.get(), &height);
    if (width == 0 || height == 0) return nullptr;

    // A failed or zero frame count is treated as a single still picture.
    UINT frameCount = 0;
    if (Gdiplus::DllExports::GdipImageGetFrameCount(image.get(), &kFrameDimensionTime,
                                                    &frameCount) != Gdiplus::Ok ||
        frameCount == 0)
        frameCount = 1;
    frameCount = std::min(frameCount, kMaxFrames);
    const std::vector<UINT> delays = FrameDelays(image.get(), frameCount);

    auto picture = std::make_unique<Picture>();
    picture->bytes.assign(bytes.data(), bytes.size());
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF holds 0x00BBGGRR and ARGB wants 0xAARRGGBB, so the channels are swapped and made
    // opaque; transparent pixels then show the button face colour.
    const Gdiplus::ARGB background =
        0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    // A frame that cannot be selected or converted ends the loop; the frames before it are kept.
    for (UINT i = 0; i < frameCount; ++i) {
        if (frameCount > 1 && Gdiplus::DllExports::GdipImageSelectActiveFrame(
                                  image.get(), &kFrameDimensionTime, i) != Gdiplus::Ok)
            break;
        HBITMAP bitmap = nullptr;
        if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(image.bitmap(), &bitmap, background) !=
                Gdiplus::Ok ||
            !bitmap)
            break;
        picture->frames.push_back(Frame{ScopedGdiObject(bitmap), delays[i]});
    }
    if (picture->frames.empty()) return nullptr;
    return picture;
}

Picture* PictureOf(HWND box) {
    return reinterpret_cast<Picture*>(GetWindowLongPtrW(box, 0));
}

// Takes ownership of `picture` (nullptr clears the box). The timer is killed before the old
// picture is deleted, and is only restarted for animations.
void ReplacePicture(HWND box, std::unique_ptr<Picture> picture) {
    KillTimer(box, kAnimationTimer);
    delete PictureOf(box);
    SetWindowLongPtrW(box, 0, reinterpret_cast<LONG_PTR>(picture.release()));
    Picture* now = PictureOf(box);
    if (now && now->frames.size() > 1)
        SetTimer(box, kAnimationTimer, now->frames[0].delayMs, nullptr);
    InvalidateRect(box, nullptr, TRUE);
}

void Paint(HWND box) {
    ScopedPaint paint(box);
    HDC dc = paint.dc();
    RECT client;
    GetClientRect(box, &client);
    Picture* picture = PictureOf(box);
    if (!picture) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        ScopedMemoryDC source(CreateCompatibleDC(dc));
        SelectedObject frame(source.get(), picture->frames[picture->current].bitmap.get());
        // HALFTONE stretching needs the brush origin set afterwards.
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        // Stretched over the whole box, proportions not kept.
        StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, picture->width,
                   picture->height, SRCCOPY);
    }
}

LRESULT CALLBACK PictureBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers the whole box
        case WM_PAINT:
            Paint(box);
            return 0;
        case WM_TIMER:
            if (wParam == kAnimationTimer) {
                if (Picture* picture = PictureOf(box); picture && picture->frames.size() > 1) {
                    // Wraps around: with three frames, frame 2 is followed by frame 0.
                    picture->current = (picture->current + 1) % picture->frames.size();
                    // Re-armed each tick so that every frame stays for its own delay.
                    SetTimer(box, kAnimationTimer, picture->frames[picture->current].delayMs,
                             nullptr);
                    InvalidateRect(box, nullptr, FALSE);
                }
                return 0;
            }
            break;
        case WM_NCDESTROY:
            // The box's last message: its picture and timer go with it.
            ReplacePicture(box, nullptr);
            break;
    }
    return DefWindowProcW(box, message, wParam, lParam);
}

}  // namespace

bool RegisterPictureBoxClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    // An existing class counts as success, so repeated calls are harmless.
    if (GetClassInfoExW(instance, kPictureBoxClass, &existing)) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = PictureBoxProc;
    // Room for the Picture pointer that PictureOf reads at offset 0.
    windowClass.cbWndExtra = sizeof(Picture*);
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPictureBoxClass;
    return RegisterClassExW(&windowClass) != 0;
}

void SetPictureBoxImage(HWND box, std::string_view bytes) {
    if (!box) return;
    // Empty bytes clear the box, and so do bytes that fail to decode.
    ReplacePicture(box, bytes.empty() ? nullptr : DecodePicture(bytes));
}

std::string PictureBoxImage(HWND box) {
    Picture* picture = box ? PictureOf(box) : nullptr;
    // A copy of the stored bytes, or empty when nothing is shown.
    return picture ? picture->bytes : std::string();
}

int PictureBoxFrameCount(HWND box) {
    Picture* picture = box ? PictureOf(box) : nullptr;
    return picture ? static_cast<int>(picture->frames.size()) : 0;
}

}  // namespace quorvel
