// CheckGameFolder and MissesClientList called directly on real folders:
// what the hint line is told, and when a write needs the user's word.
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

std::string_view SmallPackage(int number) {
    static const std::string packages[kThemeCount] = {"1", "2", "3", "4", "5", "6", "7"};
    return packages[number - 1];
}

const ThemeList& Themes() {
    static const ThemeList themes = MakeThemeCatalog(SmallPackage);
    return themes;
}

TEST(CheckGameFolder, SaysWhatTheFolderHoldsAndWhenAWriteMustAsk) {
    const Theme& mn = Themes()[3];
    const std::string mnPackage(mn.packageFileName);
    const struct {
        const char* name;
        std::function<bool(const std::wstring& folder)> make;  // false: could not be made
        bool warning;
        const wchar_t* says;
        bool missesList;
    } cases[] = {
        {"no such folder", [](const std::wstring&) { return true; }, true, L"找不到这个文件夹",
         false},
        {"no list", [](const std::wstring& f) { return CreateDirectoryW(f.c_str(), nullptr) != 0; },
         true, L"看起来不是游戏目录", true},
        {"the client's list",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nPatchData.zip");
         },
         false, L"尚未应用", false},
        {"our list and its package",
         [&](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), mn.clientZipsText) &&
                    WriteFileBytes(JoinPath(f, std::wstring(mnPackage.begin(), mnPackage.end())),
                                   "4");
         },
         false, L"已应用：马年UI", false},
        {"our list without its package",
         [&](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), mn.clientZipsText);
         },
         true, L"缺少 _MNUI.zip", false},
        {"a list of no packages",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), std::string(64, '\0'));
         },
         true, L"不像游戏的包列表", false},
        {"the client's list in UTF-16",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"),
                                   std::string("\xff\xfe" "A\0.\0z\0i\0p\0", 12));
         },
         false, L"尚未应用", false},
        {"a list whose names cannot be read",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\n\xce\xd2.zip");
         },
         true, L"第 2 行含有非 ASCII 字符", false},
        {"the client's list put back from the backup",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nPatchData.zip") &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt.bak"), "Aatrox.zip\r\nPatchData.zip");
         },
         false, L"游戏自己的原列表", false},
        {"the client's list written over ours",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt"), "Aatrox.zip\r\nYone.zip") &&
                    WriteFileBytes(JoinPath(f, L"ClientZips.txt.bak"), "Aatrox.zip\r\nPatchData.zip");
         },
         true, L"UI已不再生效", false},
    };
    TempFolder root;
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = root.file(std::to_wstring(++serial));
        ASSERT_TRUE(c.make(folder));
        const FolderHint hint = CheckGameFolder(Themes(), folder);
        EXPECT_EQ(hint.warning, c.warning);
        EXPECT_NE(hint.text.find(c.says), std::wstring::npos);
        EXPECT_EQ(MissesClientList(folder), c.missesList);
    }
}

TEST(CheckGameFolder, AListTheClientHoldsIsNamedWithoutAWarning) {
    TempFolder folder;
    const std::wstring list = JoinPath(folder.path(), L"ClientZips.txt");
    ASSERT_TRUE(WriteFileBytes(list, "Aatrox.zip\r\nPatchData.zip"));
    const ScopedHandle held(CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    const FolderHint hint = CheckGameFolder(Themes(), folder.path());
    EXPECT_FALSE(hint.warning);
    EXPECT_NE(hint.text.find(L"无法读取"), std::wstring::npos);
    EXPECT_FALSE(MissesClientList(folder.path()));  // it is there: no question
}

}  // namespace
}  // namespace quorvel::testing
