#pragma once
// Owners of every kind of platform handle the program holds. Each closes or
// releases its handle when it goes out of scope, on every path; none can be
// copied. COM objects are held by Microsoft::WRL::ComPtr instead.
//
//   ScopedHandle         kernel handles (files, threads, events)
//   ScopedInternetHandle WinInet handles
//   ScopedGlobal         global memory blocks, until a stream takes them over
//   GlobalLockScope      a lock on a global memory block
//   ScopedGdiObject      GDI objects (bitmaps, brushes, fonts)
//   ScopedMemoryDC       memory device contexts from CreateCompatibleDC
//   SelectedObject       an object selected into a DC, the previous one restored
//   ScopedPaint          BeginPaint / EndPaint
//   ScopedPidl           shell item lists from the shell's allocator
//   ScopedRegistryKey    registry keys
//   ScopedMenu           menus made with CreateMenu / CreatePopupMenu
//   ScopedFindHandle     directory searches from FindFirstFile(Ex)
//   ScopedDrop           files dropped on a window (WM_DROPFILES), until DragFinish
//   GdiplusSession       one GDI+ start-up
//   GdipImage            GDI+ images and bitmaps
//   BitmapBitsLock       GdipBitmapLockBits / GdipBitmapUnlockBits

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wininet.h>
#include <wrl/client.h>

#include <utility>

#include "platform/gdiplus_api.h"

namespace quorvel {

using Microsoft::WRL::ComPtr;

// A handle that `Close` releases and `kInvalid` marks as empty.
template <typename Handle, typename Traits>
class ScopedOwner {
public:
    ScopedOwner() = default;
    explicit ScopedOwner(Handle handle) : handle_(handle) {}
    ~ScopedOwner() { reset(); }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;
    ScopedOwner(ScopedOwner&& other) noexcept : handle_(other.release()) {}
    ScopedOwner& operator=(ScopedOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    bool valid() const { return Traits::IsValid(handle_); }
    explicit operator bool() const { return valid(); }
    Handle get() const { return handle_; }
    // Gives up ownership without closing.
    Handle release() {
        Handle handle = handle_;
        handle_ = Traits::Invalid();
        return handle;
    }
    // Closes the handle held (if any) and takes `handle`; false when closing
    // failed (for a file: a write may be lost).
    bool reset(Handle handle = Traits::Invalid()) {
        bool ok = true;
        if (valid()) ok = Traits::Close(handle_);
        handle_ = handle;
        return ok;
    }
    // Closes the handle now; false when closing failed.
    bool close() { return reset(); }
    // For out-parameters; closes any handle held first.
    Handle* put() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Invalid();
};

// Kernel handles: CreateFile and FindFirstFile fail with
// INVALID_HANDLE_VALUE, most others with null; both count as empty.
template <bool (*CloseFunction)(HANDLE)>
struct KernelHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return CloseFunction(h); }
};

// The closing functions of the owners below, each true when it succeeded.
namespace closing {
inline bool KernelHandle(HANDLE h) {
    return CloseHandle(h) != 0;
}
inline bool FindHandle(HANDLE h) {
    return FindClose(h) != 0;
}
inline bool InternetHandle(HINTERNET h) {
    return InternetCloseHandle(h) != 0;
}
inline bool Global(HGLOBAL h) {
    return GlobalFree(h) == nullptr;
}
inline bool GdiObject(HGDIOBJ h) {
    return DeleteObject(h) != 0;
}
inline bool MemoryDC(HDC h) {
    return DeleteDC(h) != 0;
}
inline bool Pidl(PIDLIST_ABSOLUTE h) {
    CoTaskMemFree(h);
    return true;
}
inline bool RegistryKey(HKEY h) {
    return RegCloseKey(h) == ERROR_SUCCESS;
}
inline bool Drop(HDROP h) {
    DragFinish(h);
    return true;
}
inline bool Menu(HMENU h) {
    return DestroyMenu(h) != 0;
}
}  // namespace closing

// Handles that are empty when null and closed by `Close`.
template <typename Handle, bool (*CloseFunction)(Handle)>
struct NullEmptyTraits {
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static bool Close(Handle h) { return CloseFunction(h); }
};

using ScopedInternetHandle =
    ScopedOwner<HINTERNET, NullEmptyTraits<HINTERNET, closing::InternetHandle>>;
using ScopedGlobal = ScopedOwner<HGLOBAL, NullEmptyTraits<HGLOBAL, closing::Global>>;
using ScopedGdiObject = ScopedOwner<HGDIOBJ, NullEmptyTraits<HGDIOBJ, closing::GdiObject>>;
using ScopedMemoryDC = ScopedOwner<HDC, NullEmptyTraits<HDC, closing::MemoryDC>>;
using ScopedPidl = ScopedOwner<PIDLIST_ABSOLUTE, NullEmptyTraits<PIDLIST_ABSOLUTE, closing::Pidl>>;
using ScopedRegistryKey = ScopedOwner<HKEY, NullEmptyTraits<HKEY, closing::RegistryKey>>;
using ScopedDrop = ScopedOwner<HDROP, NullEmptyTraits<HDROP, closing::Drop>>;
using ScopedMenu = ScopedOwner<HMENU, NullEmptyTraits<HMENU, closing::Menu>>;

using ScopedHandle = ScopedOwner<HANDLE, KernelHandleTraits<closing::KernelHandle>>;
using ScopedFindHandle = ScopedOwner<HANDLE, KernelHandleTraits<closing::FindHandle>>;

// Holds a lock on a global memory block; the address is null when the
// block could not be locked (an empty block, for one).
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL block)
        : block_(block), address_(block ? GlobalLock(block) : nullptr) {}
    ~GlobalLockScope() { unlock(); }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    void* address() const { return address_; }
    void unlock() {
        if (address_) GlobalUnlock(block_);
        address_ = nullptr;
    }

private:
    HGLOBAL block_;
    void* address_;
};

// Selects `object` into `dc` and puts the previous object back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// BeginPaint in the constructor, EndPaint in the destructor.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~ScopedPaint() { EndPaint(window_, &paint_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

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
