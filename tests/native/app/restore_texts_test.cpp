/*
 * Tests RestoreMessage. Given a RestoreOutcome, the message must say what became of the list and
 * of each package. Given a RestoreResult, it says either which file could not be read or the same
 * text as its outcome. Each case checks fragments that must appear, and some that must not, using
 * Says. The tables cover removed, kept and failed packages, and a link standing under a package's
 * name. They also cover restore steps where there is no backup, where the write back fails and
 * where the backup is not the original.
 */
#include "app/restore_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

const ThemeList& Themes() {
    static const ThemeList themes = MakeThemeCatalog(nullptr);
    return themes;
}

// Substring test, so a case can match any part of a longer message.
bool Says(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

const std::wstring kFolder = L"D:\\游戏\\Game";
using R = PackageCheck::Result;

TEST(RestoreMessage, SaysWhatWasRestoredRemovedKeptAndWhatFailed) {
    RestoreOutcome outcome;
    // Removed packages are listed together, joined in the order given. Different packages are
    // kept. Failed ones give a reason worded for their action and error code.
    outcome.step = RestoreStep::WriteBackup;
    outcome.packages = {
        {"_JDDTB2.zip", R::Removed, FileAction::Delete, 0},
        {"_MNUI.zip", R::Different, FileAction::Read, 0},
        {"_ZQUI.zip", R::Removed, FileAction::Delete, 0},
        {"_ZQ2UI.zip", R::Failed, FileAction::Delete, 32},
        {"_ZS2UI.zip", R::Failed, FileAction::Read, 5},
    };
    std::wstring text = RestoreMessage(kFolder, outcome);
    EXPECT_TRUE(Says(text, L"已从备份 ClientZips.txt.bak 恢复原来的 ClientZips.txt"));
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_JDDTB2.zip、_ZQUI.zip。"));
    EXPECT_TRUE(Says(text, L"已保留：_MNUI.zip"));
    // A failed delete with code 32 and a failed read with code 5 each get the reason for their own
    // action.
    EXPECT_TRUE(Says(text, L"_ZQ2UI.zip：无法删除，文件正被其他程序使用"));
    EXPECT_TRUE(Says(text, L"_ZS2UI.zip：无法读取，没有读取权限"));
    // Something changed, so the nothing-changed sentence must be absent.
    EXPECT_FALSE(Says(text, L"未做任何更改"));

    // A link under a package's name is named as one; closing the client
    // is no advice for it.
    outcome.packages = {{"_JDDTB2.zip", R::Failed, FileAction::Delete, 4395}};
    text = RestoreMessage(kFolder, outcome);
    EXPECT_TRUE(Says(text, L"_JDDTB2.zip：无法删除，这是一个链接"));
    EXPECT_FALSE(Says(text, L"关闭游戏客户端"));

    // Only a file of the user's under a package's name: none of ours.
    outcome.packages = {{"_MNUI.zip", R::Different, FileAction::Read, 0}};
    text = RestoreMessage(kFolder, outcome);
    EXPECT_TRUE(Says(text, L"没有本程序写入的UI数据包"));
    EXPECT_TRUE(Says(text, L"已保留：_MNUI.zip"));
    EXPECT_FALSE(Says(text, L"已删除"));

    // When the list is newer than the backup, the message says that it was kept.
    const RestoreOutcome newer{RestoreStep::ListIsNewer};
    EXPECT_TRUE(Says(RestoreMessage(kFolder, newer), L"已保留"));

    // A list or backup that could not be read: that file, and that nothing changed.
    RestoreResult unread;
    // A set unreadPath makes the message the read-failure text followed by a line saying nothing
    // was changed, and it must equal RestoreReadFailureMessage for that path and code.
    unread.unreadPath = kFolder + L"\\ClientZips.txt.bak";
    unread.readError = 32;
    text = RestoreMessage(kFolder, unread);
    EXPECT_EQ(text, L"无法读取文件“D:\\游戏\\Game\\ClientZips.txt.bak”：文件正被其他程序使用，请关闭游戏"
                    L"客户端后重试。\r\n未做任何更改。");
    EXPECT_EQ(text, RestoreReadFailureMessage(unread.unreadPath, 32));
    RestoreResult lookedAt;
    // A RestoreResult that looked at the folder gives the same message as its outcome alone.
    lookedAt.folderLookedAt = true;
    lookedAt.outcome = outcome;
    EXPECT_EQ(RestoreMessage(kFolder, lookedAt), RestoreMessage(kFolder, outcome));
}

// Whatever became of the list, the message says it and what became of the
// packages; a package that a list of ours left in place names is said to stay.
TEST(RestoreMessage, SaysWhatBecameOfTheListAndOfEveryPackage) {
    const Theme& hk = Themes()[2];
    const std::vector<PackageCheck> removedOne = {
        {"_MNUI.zip", R::Removed, FileAction::Delete, 0}};
    // Each outcome is filled in field order. Going by the cases, that order is the step, the theme
    // or null, a flag, an error code, the package name the list still uses, and the package
    // checks.
    const struct {
        RestoreOutcome outcome;
        std::vector<std::wstring> says;
        std::vector<std::wstring> never;
    } cases[] = {
        {{RestoreStep::NoBackup, nullptr, false, 0, {}, removedOne},
         {L"本程序没有改动过这里的 ClientZips.txt，它保持原样", L"已删除本程序写入的UI数据包：_MNUI.zip"},
         {L"未做任何更改"}},
        {{RestoreStep::NoBackup, &hk, true, 0, {}, removedOne},
         {L"锐雯透明紫框界面UI", L"写入前这里没有列表，已将它删除", L"已删除本程序写入的UI数据包：_MNUI.zip"},
         {L"没有改动过", L"未做任何更改"}},
        {{RestoreStep::NoBackup, &hk, false, 32, "_HKUI5.2.zip", removedOne},
         {L"但没能删除它：文件正被其他程序使用", L"仍然使用UI数据包 _HKUI5.2.zip，所以它没有删除",
          L"已删除本程序写入的UI数据包：_MNUI.zip"},
         {}},
        {{RestoreStep::NoBackup, &hk, false, 0, "_HKUI5.2.zip", {}},
         {L"又没有原来的列表可以恢复，所以保留", L"仍然使用UI数据包 _HKUI5.2.zip"},
         {L"没有本程序写入的UI数据包"}},
        {{RestoreStep::WriteBackup, nullptr, false, 32, "_ZQUI.zip", removedOne},
         {L"无法写入文件“D:\\游戏\\Game\\ClientZips.txt”", L"原来的列表没有恢复",
          L"仍然使用UI数据包 _ZQUI.zip", L"已删除本程序写入的UI数据包：_MNUI.zip"},
         {L"已从备份"}},
        {{RestoreStep::BackupIsOurs, &hk, false, 0, {}, {}},
         {L"不是原来的列表，无法恢复", L"没有本程序写入的UI数据包"},
         {}},
    };
    for (const auto& c : cases) {
        const std::wstring text = RestoreMessage(kFolder, c.outcome);
        SCOPED_TRACE(static_cast<int>(c.outcome.step));
        for (const std::wstring& part : c.says) EXPECT_TRUE(Says(text, part)) << part.size();
        for (const std::wstring& part : c.never) EXPECT_FALSE(Says(text, part)) << part.size();
    }
}

}  // namespace
}  // namespace quorvel
