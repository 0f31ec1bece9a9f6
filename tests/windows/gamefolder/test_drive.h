#pragma once
// A drive letter of its own for a test: a fresh temporary folder, mapped to
// a free drive letter for the lifetime of the object, with helpers to fill
// it. Under Wine the mapping is a link in the prefix's dosdevices folder
// (what winecfg makes), and folder links are Linux symbolic links, both made
// with Linux's own tools through "start /unix". On Windows the mapping is a
// DefineDosDevice drive (as subst makes) and folder links are junctions.

#include <windows.h>

#include <string>
#include <string_view>

namespace quorvel::testing {

bool RunningUnderWine();

class TestDrive {
public:
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // False when no drive could be mapped; `Problem()` says why.
    bool Ready() const { return !root_.empty(); }
    const std::string& Problem() const { return problem_; }

    // "T:\" (the letter differs from run to run).
    const std::wstring& Root() const { return root_; }
    // `relative` below the root ("a\b" -> "T:\a\b").
    std::wstring Path(std::wstring_view relative) const;
    // The folder behind the drive, as this program sees it without the drive.
    const std::wstring& Folder() const { return folder_; }

    // Creates `relative` and the folders above it.
    bool MakeFolders(std::wstring_view relative) const;
    // Writes a file (folders above it are made).
    bool WriteFile(std::wstring_view relative, std::string_view bytes) const;
    // Sets a file's or folder's last write time, in FILETIME units.
    bool SetLastWrite(std::wstring_view relative, unsigned long long time) const;
    // Makes `relative` a link to the folder `target` (an absolute path):
    // a Linux symbolic link under Wine, a junction on Windows.
    bool MakeFolderLink(std::wstring_view relative, const std::wstring& target) const;

private:
    std::wstring folder_;
    std::wstring root_;
    std::string unixFolder_;   // under Wine
    std::string unixMapping_;  // under Wine: the dosdevices link
    std::string problem_;
};

// Runs a /bin/sh script through Wine's "start /unix" and waits (up to 20 s)
// until it has run to its end. False when it did not.
bool RunUnixScript(const std::string& script);

// The Linux path of a Windows path under Wine, or empty.
std::string UnixPath(const std::wstring& path);

}  // namespace quorvel::testing
