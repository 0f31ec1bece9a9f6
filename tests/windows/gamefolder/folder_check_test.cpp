// CheckGameFolder and MissesClientList called directly on real folders:
// what the hint line is told of (the folder's state, the list's kind and
// theme, the package and backup beside it), and when a write needs the
// user's word.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "gamefolder/folder_check.h"
#include "platform/path_text.h"
#include "platform/scoped_handles.h"
#include "test_support.h"

namespace quorvel::testing {
namespace {

// Maps a theme number from 1 to kThemeCount to a one-character package; a number outside that
// range indexes past the array.
std::string_view SmallPackage(int number) {
    static const std::string packages[kThemeCount] = {"1", "2", "3", "4", "5", "6", "7"};
    return packages[number - 1];
}

const ThemeList& Themes() {
    // A function-local static, so the catalog is built once and shared by every test in this file.
    static const ThemeList themes = MakeThemeCatalog(SmallPackage);
    return themes;
}

// With only a state given, this describes a foreign list with no theme, no package beside it and
// no backup.
FolderFacts Facts(FolderState state, ListKind kind = ListKind::Foreign, const Theme* theme = nullptr,
                  bool packagePresent = false, BackupBeside backup = BackupBeside::None) {
    FolderFacts facts;
    facts.state = state;
    facts.content = {kind, theme};
    facts.packagePresent = packagePresent;
    facts.backup = backup;
    return facts;
}

// Every field is compared, including fault and faultLine. A case that sets neither therefore
// expects the found facts to carry the defaults FolderFacts starts with.
void ExpectFacts(const FolderFacts& found, const FolderFacts& expected) {
    EXPECT_EQ(found.state, expected.state);
    EXPECT_EQ(found.content.kind, expected.content.kind);
    EXPECT_EQ(found.content.theme, expected.content.theme);
    EXPECT_EQ(found.content.fault, expected.content.fault);
    EXPECT_EQ(found.content.faultLine, expected.content.faultLine);
    EXPECT_EQ(found.packagePresent, expected.packagePresent);
    EXPECT_EQ(found.backup, expected.backup);
}

// Each case builds its own numbered folder under one temporary root. It then checks both the facts
// CheckGameFolder reports and whether MissesClientList would ask before a write.
TEST(CheckGameFolder, SaysWhatTheFolderHoldsAndWhenAWriteMustAsk) {
    const FolderFacts read = Facts(FolderState::ListRead);
    const FolderFacts client = Facts(FolderState::ListRead, ListKind::Client);
    FolderFacts unreadable = Facts(FolderState::ListRead, ListKind::Unreadable);
    unreadable.content.fault = ListFault::NotAscii;
    unreadable.content.faultLine = 2;
    // mn is the fourth catalog entry; its list text and package file name come from the catalog,
    // so the case needs no hand-written list.
    const Theme& mn = Themes()[3];
    const std::string mnPackage(mn.packageFileName);
    const struct {
        const char* name;
        std::function<bool(const std::wstring& folder)> make;  // false: could not be made
        FolderFacts facts;
        bool missesList;
    } cases[] = {
        {"no such folder", [](const std::wstring&) { return true; }, Facts(FolderState::Missing), false},
        {"no list", [](const std::wstring& f) { return CreateDirectoryW(f.c_str(), nullptr) != 0; },
         Facts(FolderState::NoList), true},
        {"the client's list",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nPatchData.zip");
         },
         client, false},
        {"our list and its package",
         [&](const std::wstring& f) {
             // The package gets the same bytes SmallPackage gives for number 4, and the expected
             // facts then say the package is present.
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), mn.clientZipsText) &&
                    WriteFileBytes(JoinPath(f, std::wstring(mnPackage.begin(), mnPackage.end())),
                                   "4");
         },
         Facts(FolderState::ListRead, ListKind::Ours, &mn, true), false},
        {"our list without its package",
         [&](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), mn.clientZipsText);
         },
         Facts(FolderState::ListRead, ListKind::Ours, &mn), false},
        {"a list of no packages",
         [](const std::wstring& f) {
             // A list of 64 NUL bytes names no package, so it reads as foreign rather than the
             // client's and expects neither a theme nor a fault.
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), std::string(64, '\0'));
         },
         read, false},
        {"the client's list in UTF-16",
         [](const std::wstring& f) {
             // The bytes start with a UTF-16 little-endian byte order mark, and this list is still
             // recognised as the client's.
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"),
                                   std::string("\xff\xfe" "A\0.\0z\0i\0p\0", 12));
         },
         client, false},
        {"a list whose names cannot be read",
         [](const std::wstring& f) {
             // The second line holds non-ASCII bytes, so the expected facts carry
             // ListFault::NotAscii with faultLine 2.
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\n\xce\xd2.zip");
         },
         unreadable, false},
        {"the client's list put back from the backup",
         [](const std::wstring& f) {
             // A backup whose bytes match the list is reported as SameAsList; at 213 a backup that
             // differs is reported as Other.
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nPatchData.zip") &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt.bak"), "Aatrox.zip\r\nPatchData.zip");
         },
         Facts(FolderState::ListRead, ListKind::Client, nullptr, false, BackupBeside::SameAsList),
         false},
        {"the client's list written over ours",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nYone.zip") &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt.bak"), "Aatrox.zip\r\nPatchData.zip");
         },
         Facts(FolderState::ListRead, ListKind::Client, nullptr, false, BackupBeside::Other),
         false},
    };
    TempFolder root;
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // serial counts from 1, so each case gets a fresh folder "1", "2" and so on. The first
        // case makes nothing, so its folder stays missing.
        const std::wstring folder = root.file(std::to_wstring(++serial));
        ASSERT_TRUE(c.make(folder));
        ExpectFacts(CheckGameFolder(Themes(), folder), c.facts);
        // Only the folder without a list asks before a write; a missing folder and every folder
        // holding a list do not.
        EXPECT_EQ(MissesClientList(folder), c.missesList);
    }
}

TEST(CheckGameFolder, AListTheClientHoldsIsThereButUnread) {
    TempFolder folder;
    const std::wstring list = JoinPath(folder.path(), L"ClientZips.txt");
    ASSERT_TRUE(WriteFileBytes(list, "Aatrox.zip\r\nPatchData.zip"));
    // A share mode of 0 keeps the file open exclusively, so the check's own open fails while held
    // lives.
    const ScopedHandle held(CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    // The list cannot be opened, so only the state ListUnreadable is reported; its kind, theme,
    // package and backup stay at their defaults.
    ExpectFacts(CheckGameFolder(Themes(), folder.path()), Facts(FolderState::ListUnreadable));
    EXPECT_FALSE(MissesClientList(folder.path()));  // it is there: no question
}

}  // namespace
}  // namespace quorvel::testing
