#pragma once
// Owners of GDI+ (flat API) sessions, images and bitmap locks; each lets go
// of what it holds when it goes out of scope, on every path.
//
//   GdiplusSession       one GDI+ start-up
//   GdipImage            GDI+ images and bitmaps
//   BitmapBitsLock       GdipBitmapLockBits / GdipBitmapUnlockBits

#include <windows.h>

#include "platform/gdiplus_api.h"

namespace quorvel {

// One GDI+ start-up, shut down again when the session ends.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;  // version 1, default options
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// Owns a GDI+ image (bitmaps included) and disposes of it.
class GdipImage {
public:
    GdipImage() = default;
    explicit GdipImage(Gdiplus::GpImage* image) : image_(image) {}
    ~GdipImage() { reset(); }
    GdipImage(const GdipImage&) = delete;
    GdipImage& operator=(const GdipImage&) = delete;
    GdipImage(GdipImage&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
    GdipImage& operator=(GdipImage&& other) noexcept {
        if (this != &other) {
            reset();
            image_ = other.image_;
            other.image_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (image_) Gdiplus::DllExports::GdipDisposeImage(image_);
        image_ = nullptr;
    }
    Gdiplus::GpImage* get() const { return image_; }
    Gdiplus::GpBitmap* bitmap() const { return static_cast<Gdiplus::GpBitmap*>(image_); }
    // For the flat API's out-parameters; disposes of any image held first.
    Gdiplus::GpImage** put() {
        reset();
        return &image_;
    }
    Gdiplus::GpBitmap** putBitmap() {
        reset();
        return reinterpret_cast<Gdiplus::GpBitmap**>(&image_);
    }
    explicit operator bool() const { return image_ != nullptr; }

private:
    Gdiplus::GpImage* image_ = nullptr;
};

// Holds GdipBitmapLockBits of a bitmap (all of it, or a rectangle) until
// destroyed.
class BitmapBitsLock {
public:
    BitmapBitsLock(Gdiplus::GpBitmap* bitmap, UINT width, UINT height, Gdiplus::PixelFormat format)
        : BitmapBitsLock(bitmap,
                         Gdiplus::GpRect(0, 0, static_cast<INT>(width), static_cast<INT>(height)),
                         format) {}
    // Only the rectangle `rect` of the bitmap.
    BitmapBitsLock(Gdiplus::GpBitmap* bitmap, Gdiplus::GpRect rect, Gdiplus::PixelFormat format)
        : bitmap_(bitmap) {
        locked_ = Gdiplus::DllExports::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead,
                                                          format, &data_) == Gdiplus::Ok;
    }
    ~BitmapBitsLock() {
        if (locked_) Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap_, &data_);
    }
    BitmapBitsLock(const BitmapBitsLock&) = delete;
    BitmapBitsLock& operator=(const BitmapBitsLock&) = delete;
    bool locked() const { return locked_; }
    const Gdiplus::BitmapData& data() const { return data_; }

private:
    Gdiplus::GpBitmap* bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

}  // namespace quorvel
