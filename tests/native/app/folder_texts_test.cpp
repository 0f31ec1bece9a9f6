/*
 * Tests HintForFolder, which turns FolderFacts into a hint text and a warning flag. FolderFacts
 * holds the folder's state, what its list holds, whether the theme's package is present and which
 * backup lies beside the list. The Hint helper fills these facts from each table case. The cases
 * run from a missing folder, through a folder without a list, to lists written by the program, by
 * the client or by neither. They then cover the two backup situations and a list whose names
 * cannot be read. Last, NotGameFolderQuestion must quote the folder and name the package.
 */
#include "app/folder_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/failure_texts.h"

namespace quorvel {
namespace {

// Sets only these four fields; any other field of FolderFacts keeps its default.
FolderHint Hint(FolderState state, const ListContent& content, bool packagePresent,
                BackupBeside backup) {
    FolderFacts facts;
    facts.state = state;
    facts.content = content;
    facts.packagePresent = packagePresent;
    facts.backup = backup;
    return HintForFolder(facts);
}

TEST(HintForFolder, WarnsAboutAWrongFolderAndNamesTheAppliedTheme) {
    const ListContent none{ListKind::Foreign, nullptr};
    // The catalog is built with nullptr, and entry 3 is the theme whose name the expected texts
    // contain.
    const ThemeList themes = MakeThemeCatalog(nullptr);
    const Theme& mn = themes[3];
    struct Case {
        FolderState state;
        ListContent content;
        bool packagePresent;
        bool warning;
        const wchar_t* says;
    };
    ListContent standard{ListKind::Ours, &mn};
    // A list marked standard is reported as the standard list.
    standard.standard = true;
    ListContent merged{ListKind::Ours, &mn};
    // A merged list is reported as the game's own list, with the count of names kept from it, here
    // 3.
    merged.ownNames = 3;
    // An unreadable list is no warning, but a missing folder, a missing list, a missing package
    // and a foreign list each are.
    const Case cases[] = {
        {FolderState::Missing, none, false, true, L"找不到这个文件夹"},
        {FolderState::NoList, none, false, true, L"看起来不是游戏目录"},
        {FolderState::ListUnreadable, none, false, false, L"无法读取"},
        {FolderState::ListRead, standard, true, false, L"已应用：马年UI（标准列表）"},
        {FolderState::ListRead, merged, true, false, L"已应用：马年UI（游戏自己的列表，保留了其中 3 个"},
        {FolderState::ListRead, standard, false, true, L"缺少 _MNUI.zip"},
        {FolderState::ListRead, {ListKind::Client, nullptr}, false, false, L"尚未应用"},
        {FolderState::ListRead, none, false, true, L"不像游戏的包列表"},
    };
    for (const Case& c : cases) {
        const FolderHint hint = Hint(c.state, c.content, c.packagePresent, BackupBeside::None);
        EXPECT_EQ(hint.warning, c.warning) << static_cast<int>(c.state);
        EXPECT_NE(hint.text.find(c.says), std::wstring::npos) << static_cast<int>(c.state);
    }
    // The hint for a folder without a list must name the list file the program looks for.
    EXPECT_NE(Hint(FolderState::NoList, none, false, BackupBeside::None).text.find(L"ClientZips.txt"),
              std::wstring::npos);
    // A backup beside the client's list: a theme was applied here, and the
    // client has put its own list back since.
    const FolderHint gone =
        Hint(FolderState::ListRead, {ListKind::Client, nullptr}, false, BackupBeside::Other);
    EXPECT_TRUE(gone.warning);
    EXPECT_NE(gone.text.find(L"UI已不再生效"), std::wstring::npos);
    EXPECT_NE(gone.text.find(L"应用该UI"), std::wstring::npos);
    // The backup itself is back in place (restore): said without alarm.
    const FolderHint restored = Hint(FolderState::ListRead, {ListKind::Client, nullptr},
                                              false, BackupBeside::SameAsList);
    EXPECT_FALSE(restored.warning);
    EXPECT_NE(restored.text.find(L"游戏自己的原列表"), std::wstring::npos);
    EXPECT_EQ(restored.text.find(L"不再生效"), std::wstring::npos);

    // A list whose names cannot be read: the same cause Apply gives.
    ListContent unreadable{ListKind::Unreadable, nullptr};
    // Fault and line come from the list content, and the hint must contain the very
    // ListFaultReason text for them.
    unreadable.fault = ListFault::NotAscii;
    unreadable.faultLine = 7;
    const FolderHint refused =
        Hint(FolderState::ListRead, unreadable, false, BackupBeside::None);
    EXPECT_TRUE(refused.warning);
    EXPECT_NE(refused.text.find(ListFaultReason(ListFault::NotAscii, 7)), std::wstring::npos);
    EXPECT_NE(refused.text.find(L"第 7 行"), std::wstring::npos);

    const std::wstring question = NotGameFolderQuestion(L"D:\\下载", "_MNUI.zip");
    // The folder must appear inside the Chinese quotation marks, not bare.
    EXPECT_NE(question.find(L"“D:\\下载”"), std::wstring::npos);
    EXPECT_NE(question.find(L"_MNUI.zip"), std::wstring::npos);
}

}  // namespace
}  // namespace quorvel
