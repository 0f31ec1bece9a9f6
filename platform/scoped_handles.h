#pragma once
// Owners of the kernel, GDI and user handles the program holds. Each closes
// or releases its handle when it goes out of scope, on every path; none can
// be copied. COM objects are held by Microsoft::WRL::ComPtr instead. The
// owners of WinINet, shell, GDI+ and Winsock handles have headers of their
// own (scoped_internet.h, scoped_shell.h, scoped_gdiplus.h,
// scoped_winsock.h), so that a file that needs none of those gets none of
// their headers.
//
//   ScopedOwner          the owner the others are made of (a handle type and its closing)
//   ScopedHandle         kernel handles (files, threads, events)
//   ScopedGlobal         global memory blocks, until a stream takes them over
//   GlobalLockScope      a lock on a global memory block
//   ScopedGdiObject      GDI objects (bitmaps, brushes, fonts)
//   ScopedMemoryDC       memory device contexts from CreateCompatibleDC
//   ScopedWindowDC       a window's (or the screen's) device context, GetDC / ReleaseDC
//   SelectedObject       an object selected into a DC, the previous one restored
//   ScopedPaint          BeginPaint / EndPaint
//   ScopedRegistryKey    registry keys
//   ScopedMenu           menus made with CreateMenu / CreatePopupMenu
//   ScopedFindHandle     directory searches from FindFirstFile(Ex)

#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <utility>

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
inline bool Global(HGLOBAL h) {
    return GlobalFree(h) == nullptr;
}
inline bool GdiObject(HGDIOBJ h) {
    return DeleteObject(h) != 0;
}
inline bool MemoryDC(HDC h) {
    return DeleteDC(h) != 0;
}
inline bool RegistryKey(HKEY h) {
    return RegCloseKey(h) == ERROR_SUCCESS;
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

using ScopedGlobal = ScopedOwner<HGLOBAL, NullEmptyTraits<HGLOBAL, closing::Global>>;
using ScopedGdiObject = ScopedOwner<HGDIOBJ, NullEmptyTraits<HGDIOBJ, closing::GdiObject>>;
using ScopedMemoryDC = ScopedOwner<HDC, NullEmptyTraits<HDC, closing::MemoryDC>>;
using ScopedRegistryKey = ScopedOwner<HKEY, NullEmptyTraits<HKEY, closing::RegistryKey>>;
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

// GetDC in the constructor, ReleaseDC in the destructor; the DC is null
// when GetDC failed. A null window is the screen.
class ScopedWindowDC {
public:
    explicit ScopedWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ScopedWindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    ScopedWindowDC(const ScopedWindowDC&) = delete;
    ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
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

}  // namespace quorvel
