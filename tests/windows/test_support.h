#pragma once
// Helpers that the Windows test programs share: real folders and files on
// disk, and whether the tests run under Wine.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// True under Wine, where a few platform behaviours differ from Windows.
bool RunningUnderWine();

// The whole content of a file, or "<missing>" when it cannot be opened.
std::string ReadFileBytes(const std::wstring& path);
// Creates or replaces the file with exactly `bytes`; false on any failure.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);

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
    // Names of the files and folders directly in it.
    std::vector<std::wstring> Names() const;
    // Number of files (not folders) directly in it.
    int FileCount() const;

private:
    std::wstring path_;
};

}  // namespace quorvel::testing
