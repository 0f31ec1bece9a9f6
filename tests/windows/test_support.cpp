#include "test_support.h"


#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/background_work.h"
#include "platform/event_loop.h"
#include "platform/file_io.h"
#include "platform/memory_stream.h"
#include "platform/scoped_gdiplus.h"
#include "platform/scoped_handles.h"

namespace quorvel::testing {
namespace {

// The \\?\ form, which reaches paths longer than MAX_PATH.
std::wstring LongForm(const std::wstring& path) {
    // rfind at position 0 tests for the prefix, so a path already in that form is not prefixed
    // twice; "C:\t" becomes "\\?\C:\t".
    return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

}  // namespace

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
    const ULONGLONG start = GetTickCount64();
    // The condition is checked before any waiting, so one that already holds returns true without
    // pumping.
    while (!done()) {
        // Subtracting GetTickCount64 values never wraps, so the limit holds for a long-running
        // machine too.
        if (GetTickCount64() - start > limitMs) return false;
        // MWMO_INPUTAVAILABLE also returns for input that is already queued, so queued events are
        // not left waiting out the full 10 ms.
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        ProcessEvents();
    }
    return true;
}

bool SettleBesideWork(DWORD limitMs) {
    return PumpUntil(BesideWorkIdle, limitMs);
}

std::optional<std::string> ReadFileIfThere(const std::wstring& path) {
    std::string bytes;
    unsigned long error = 0;
    // The read is capped at 1 << 30 bytes; any result other than FileRead::Read, including a file
    // over the cap, gives nullopt.
    if (ReadWholeFile(path, std::size_t{1} << 30, &bytes, &error) != FileRead::Read)
        return std::nullopt;
    return bytes;
}

std::string ReadFileBytes(const std::wstring& path) {
    return ReadFileIfThere(path).value_or("<missing>");
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> Listing(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    ScopedFindHandle search(FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &found));
    if (!search) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::wstring& folder) {
    const std::wstring reach = LongForm(folder);
    WIN32_FIND_DATAW found;
    {
        // The search handle lives in this inner block, so the folder is no longer held open when
        // it is removed below.
        ScopedFindHandle search(FindFirstFileW((reach + L"\\*").c_str(), &found));
        if (search) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring item = reach + L"\\" + name;
                // Clearing the read-only attribute first lets DeleteFileW or RemoveDirectoryW
                // remove the item.
                SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A junction or link goes as a link: what it points to
                    // is outside the tree and stays.
                    // (Wine 8 removes a Linux symbolic link to a folder in
                    // neither way: it stays, and so does its folder.)
                    if (!RemoveDirectoryW(item.c_str())) DeleteFileW(item.c_str());
                } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(item);
                } else {
                    DeleteFileW(item.c_str());
                }
            } while (FindNextFileW(search.get(), &found));
        }
    }
    // Failures are ignored; a folder that could not be emptied simply stays.
    RemoveDirectoryW(reach.c_str());
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const bool written = WriteAllToFile(file.get(), bytes);
    // The close runs even after a failed write, and only both succeeding gives true.
    return file.close() && written;
}

TempFolder::TempFolder(const std::wstring& leaf) {
    // Shared by every TempFolder in the process. With process id 4242 and no leaf, the first
    // folder is "quorvel-4242-1". A given leaf leaves the counter untouched.
    static int counter = 0;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"quorvel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            (leaf.empty() ? std::to_wstring(++counter) : leaf);
    // A failure is ignored, so a folder left behind under the same leaf is reused as it is.
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::vector<std::wstring> TempFolder::Names() const { return Listing(path_); }

int TempFolder::FileCount() const {
    int count = 0;
    for (const std::wstring& name : Names()) {
        const DWORD attributes = GetFileAttributesW(LongForm(file(name)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            ++count;
    }
    return count;
}

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

DecodedPicture DecodePicture(std::string_view bytes) {
    namespace flat = Gdiplus::DllExports;
    DecodedPicture decoded;
    GdiplusSession gdiplus;
    ComPtr<IStream> stream = MemoryStreamOf(bytes);
    if (!stream) return decoded;
    GdipImage image;
    // On a failed stream or decode, `ok` stays false and the size stays 0 x 0.
    if (flat::GdipCreateBitmapFromStream(stream.Get(), image.putBitmap()) != Gdiplus::Ok || !image) {
        return decoded;
    }
    flat::GdipGetImageWidth(image.get(), &decoded.width);
    flat::GdipGetImageHeight(image.get(), &decoded.height);
    flat::GdipGetImageRawFormat(image.get(), &decoded.rawFormat);
    // The product is taken in size_t, so it does not overflow in UINT for large pictures.
    decoded.pixels.reserve(static_cast<std::size_t>(decoded.width) * decoded.height);
    for (UINT y = 0; y < decoded.height; ++y) {
        for (UINT x = 0; x < decoded.width; ++x) {
            Gdiplus::ARGB colour = 0;
            flat::GdipBitmapGetPixel(image.bitmap(), static_cast<INT>(x), static_cast<INT>(y), &colour);
            decoded.pixels.push_back(colour);
        }
    }
    decoded.ok = true;
    return decoded;
}

}  // namespace quorvel::testing
