#pragma once
// Helpers that the Windows test programs share: real folders and files on
// disk, and whether the tests run under Wine.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// True under Wine, where a few platform behaviours differ from Windows.
bool RunningUnderWine();

// Dispatches this thread's events until `done` holds, for at most
// `limitMs`; false when it still did not hold then.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs);
// Dispatches the window's events until the file work started beside the
// window (RunBeside) and what follows it have all run, for at most
// `limitMs`; false when work was still going on then.
bool SettleBesideWork(DWORD limitMs = 60000);

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFileIfThere(const std::wstring& path);
// The whole content of a file, or "<missing>" when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
// True when there is a file or folder at `path`.
bool Exists(const std::wstring& path);
// Names of the files and folders directly in `folder`, sorted.
std::vector<std::wstring> Listing(const std::wstring& folder);
// Removes `folder` with everything in it, long paths included. A junction
// or symbolic link inside is removed as a link: the walk never enters it,
// so nothing outside the tree is touched.
void RemoveTree(const std::wstring& folder);
// Creates or replaces the file with exactly `bytes`; false on any failure.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);
// A file of the source tree by its path there ("tests/data/..."); empty
// when it cannot be read.
std::string ReadSourceFile(const std::string& relative);

// A picture decoded by GDI+: its size, format and pixels (ARGB, row by row;
// of a multi-frame picture the first frame). `ok` is false when GDI+ could
// not decode the bytes.
struct DecodedPicture {
    bool ok = false;
    unsigned width = 0;
    unsigned height = 0;
    GUID rawFormat{};
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
DecodedPicture DecodePicture(std::string_view bytes);

// A fresh folder under the temp folder, named after the process and `leaf`
// (a counter when none is given); removed with everything in it at the end,
// long paths included.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& leaf = std::wstring());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
    // Names of the files and folders directly in it, sorted.
    std::vector<std::wstring> Names() const;
    // Number of files (not folders) directly in it.
    int FileCount() const;

private:
    std::wstring path_;
};

}  // namespace quorvel::testing
