/*
 * Tests the HintForFolder that takes the folder state, the list content and whether the package is
 * present directly. Each case gives the expected warning flag and a fragment of the hint text. A
 * missing folder, a missing list, a missing package and a foreign list warn; an unreadable list
 * and a client list do not. The last checks show that the no-list hint names ClientZips.txt, and
 * that NotGameFolderQuestion quotes the folder and names the package.
 */
#include "gamefolder/folder_hint.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(FolderHint, WarnsAboutAWrongFolderAndNamesTheAppliedTheme) {
    const ListContent none{ListKind::Foreign, nullptr};
    const ThemeList themes = MakeThemeCatalog(nullptr);
    const Theme& mn = themes[3];
    struct Case {
        FolderState state;
        ListContent content;
        bool packagePresent;
        bool warning;
        const wchar_t* says;
    };
    const Case cases[] = {
        {FolderState::Missing, none, false, true, L"找不到这个文件夹"},
        {FolderState::NoList, none, false, true, L"看起来不是游戏目录"},
        {FolderState::ListUnreadable, none, false, false, L"无法读取"},
        {FolderState::ListRead, {ListKind::Ours, &mn}, true, false, L"已应用：马年UI"},
        {FolderState::ListRead, {ListKind::Ours, &mn}, false, true, L"缺少 _MNUI.zip"},
        {FolderState::ListRead, {ListKind::Client, nullptr}, false, false, L"尚未应用"},
        {FolderState::ListRead, none, false, true, L"不像游戏的包列表"},
    };
    for (const Case& c : cases) {
        // The hint is built only from these three inputs.
        const FolderHint hint = HintForFolder(c.state, c.content, c.packagePresent);
        EXPECT_EQ(hint.warning, c.warning) << static_cast<int>(c.state);
        EXPECT_NE(hint.text.find(c.says), std::wstring::npos) << static_cast<int>(c.state);
    }
    EXPECT_NE(HintForFolder(FolderState::NoList, none, false).text.find(L"ClientZips.txt"),
              std::wstring::npos);

    const std::wstring question = NotGameFolderQuestion(L"D:\\下载", "_MNUI.zip");
    EXPECT_NE(question.find(L"“D:\\下载”"), std::wstring::npos);
    EXPECT_NE(question.find(L"_MNUI.zip"), std::wstring::npos);
}

}  // namespace
}  // namespace quorvel
