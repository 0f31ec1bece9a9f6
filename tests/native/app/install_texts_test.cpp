/*
 * Tests LoadMessage and ApplyMessage for an InstallOutcome. On success, only theme number 1 gets
 * the load text, and every other theme gets only the apply text; the command that does not fit
 * gives an empty string. On failure, both commands give the same text for every theme, naming the
 * file, the cause and, where needed, what was left unwritten. The constant messages for a missing
 * package and for choosing a folder are checked against these texts.
 */
#include "app/install_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/failure_texts.h"
#include "app/folder_texts.h"

namespace quorvel {
namespace {

// The catalog is built once, on first use, and shared by both tests through the static local.
const ThemeList& Themes() {
    static const ThemeList themes = MakeThemeCatalog(nullptr);
    return themes;
}

TEST(InstallMessage, OnlyLoadingThemeOneAndApplyingAnyOtherSaySo) {
    // A default-constructed outcome counts as a successful write.
    const InstallOutcome written;
    for (const Theme& theme : Themes()) {
        SCOPED_TRACE(theme.number);
        EXPECT_EQ(LoadMessage(theme, written), theme.number == 1 ? L"加载UI成功" : L"");
        EXPECT_EQ(ApplyMessage(theme, written), theme.number != 1 ? L"应用成功！祝您游戏愉快！" : L"");
    }
}

TEST(InstallMessage, AFailureIsToldByEitherCommandWithItsFileAndCause) {
    using Failure = InstallOutcome::Failure;
    const std::wstring list = L"D:\\游戏\\Game\\ClientZips.txt";
    const std::wstring backup = L"D:\\游戏\\Game\\ClientZips.txt.bak";
    InstallOutcome missing;
    missing.failure = Failure::MissingPackage;
    InstallOutcome write;
    write.failure = Failure::Write;
    write.path = list;
    write.error = 223;  // ERROR_FILE_TOO_LARGE
    // Copied from write, so this case keeps the list path and adds the backup path; its message
    // names both files.
    InstallOutcome kept = write;
    kept.failure = Failure::Backup;
    kept.backupPath = backup;
    kept.error = 32;  // ERROR_SHARING_VIOLATION
    InstallOutcome unreadable;
    unreadable.failure = Failure::UnreadableList;
    unreadable.path = backup;
    unreadable.fault = ListFault::Nul;
    unreadable.faultLine = 3;
    struct Case {
        // A reference is enough, because the outcomes are locals that outlive the array.
        const InstallOutcome& outcome;
        std::wstring message;
    };
    const Case cases[] = {
        {missing, L"程序内缺少该主题的数据包，无法加载。请重新下载本程序。"},
        {write, L"无法写入文件“" + list + L"”：文件过大，不可能是客户端的列表文件，请检查这个文件。"},
        {kept, L"无法把原有的“" + list + L"”备份为“" + backup +
                   L"”：文件正被其他程序使用，请关闭游戏客户端后重试。为保护您原有的列表，本次没有写入新的列表。"},
        {unreadable, L"无法把“" + backup + L"”读作包列表：" + ListFaultReason(ListFault::Nul, 3) +
                         L"。为了不丢失其中的包名，本次没有写入新的列表。请用记事本打开它，改正后另存为 "
                         L"ANSI、UTF-8 或 Unicode 编码，再点击“应用该UI”。"},
    };
    for (const Case& c : cases)
        for (const Theme& theme : {Themes()[0], Themes()[4]}) {
            SCOPED_TRACE(static_cast<int>(c.outcome.failure));
            // None of the failure outcomes may count as written.
            EXPECT_FALSE(c.outcome.written());
            EXPECT_EQ(LoadMessage(theme, c.outcome), c.message);
            EXPECT_EQ(ApplyMessage(theme, c.outcome), c.message);
        }
    // The missing-package text must be exactly the kMissingPackageMessage constant.
    EXPECT_EQ(std::wstring(kMissingPackageMessage), cases[0].message);
    EXPECT_NE(UnreadableListMessage(backup, ListFault::Nul, 3).find(L"第 3 行含有空字符"),
              std::wstring::npos);
    EXPECT_NE(std::wstring(kChooseFolderMessage).find(L"选择游戏目录"), std::wstring::npos);
}

}  // namespace
}  // namespace quorvel
