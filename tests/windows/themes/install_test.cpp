// LoadTheme, ApplyTheme and RestoreOriginal called directly on a temporary
// folder, with a catalogue of small packages: what each does to the files
// and the outcome it hands back for the window to show.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/path_text.h"
#include "platform/scoped_handles.h"
#include "test_support.h"
#include "themes/install_commands.h"
#include "themes/restore_command.h"

namespace quorvel::testing {
namespace {

std::string_view SmallPackage(int number) {
    static const std::string packages[kThemeCount] = {
        "PK package 1", "PK package 2", "PK package 3", "PK package 4",
        "PK package 5", "PK package 6", "PK package 7"};
    return packages[number - 1];
}

const ThemeList& Themes() {
    static const ThemeList themes = MakeThemeCatalog(SmallPackage);
    return themes;
}

std::wstring In(const TempFolder& folder, std::string_view name) {
    return JoinPath(folder.path(), std::wstring(name.begin(), name.end()));
}

// Opens `path` for reading without sharing it, as a program that holds it.
ScopedHandle HoldWithoutSharing(const std::wstring& path) {
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

const std::string kClientList = "Aatrox.zip\r\nDatas.zip\r\nPatchData.zip";
const std::wstring kLoaded = L"加载UI成功";
const std::wstring kApplied = L"应用成功！祝您游戏愉快！";

TEST(LoadTheme, WritesThePackageAloneAndOnlyThemeOneSaysSo) {
    for (const Theme& theme : Themes()) {
        SCOPED_TRACE(theme.number);
        TempFolder folder;
        const InstallOutcome outcome = LoadTheme(theme, folder.path());
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.message, theme.number == 1 ? kLoaded : L"");
        EXPECT_EQ(ReadFileBytes(In(folder, theme.packageFileName)), theme.package);
        EXPECT_EQ(folder.Names().size(), 1u);
    }
}

TEST(LoadTheme, WritesNothingWithoutAPackageOrAFolder) {
    TempFolder folder;
    const ThemeList withoutPackages = MakeThemeCatalog(nullptr);
    InstallOutcome outcome = LoadTheme(withoutPackages[1], folder.path());
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.message, kMissingPackageMessage);

    const std::wstring gone = folder.file(L"gone");
    outcome = LoadTheme(Themes()[1], gone);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.message.find(L"“" + JoinPath(gone, L"_ZdjjUI.zip") + L"”"), std::wstring::npos);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(ApplyTheme, KeepsTheClientsListInTheBackupAndNeverOneOfOurs) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    const std::wstring backup = In(folder, "ClientZips.txt.bak");
    ASSERT_TRUE(WriteFileBytes(list, kClientList));

    InstallOutcome outcome = ApplyTheme(Themes(), Themes()[3], folder.path());
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.message, kApplied);
    // A short list of the client's own: kept, the theme's package last.
    EXPECT_EQ(ReadFileBytes(list), kClientList + "\r\n_MNUI.zip");
    EXPECT_EQ(ReadFileBytes(backup), kClientList);

    // Theme 1 says nothing; the list it replaces is ours and is not kept,
    // and the client's list in the backup is the one it goes by.
    outcome = ApplyTheme(Themes(), Themes()[0], folder.path());
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.message, L"");
    EXPECT_EQ(ReadFileBytes(list), kClientList + "\r\n_JDDTB2.zip");
    EXPECT_EQ(ReadFileBytes(backup), kClientList);
    EXPECT_EQ(folder.Names().size(), 2u);
}

TEST(ApplyTheme, AListThatCannotBeKeptIsNotReplaced) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    ASSERT_TRUE(WriteFileBytes(list, kClientList));
    InstallOutcome outcome;
    {
        const ScopedHandle held = HoldWithoutSharing(list);
        ASSERT_TRUE(held.valid());
        outcome = ApplyTheme(Themes(), Themes()[2], folder.path());
    }
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.message.find(L"本次没有写入新的列表"), std::wstring::npos);
    EXPECT_EQ(ReadFileBytes(list), kClientList);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"ClientZips.txt"});
}

TEST(RestoreOriginal, PutsTheBackupBackAndRemovesOnlyTheBytesOfOurPackages) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    ASSERT_TRUE(WriteFileBytes(list, kClientList));
    ASSERT_TRUE(LoadTheme(Themes()[3], folder.path()).written);
    ASSERT_TRUE(ApplyTheme(Themes(), Themes()[3], folder.path()).written);
    const std::string usersFile = "the user's own file under a package's name";
    ASSERT_TRUE(WriteFileBytes(In(folder, Themes()[4].packageFileName), usersFile));

    const RestoreResult result = RestoreOriginal(Themes(), folder.path());
    EXPECT_TRUE(result.folderLookedAt);
    EXPECT_NE(result.message.find(L"已删除本程序写入的UI数据包：_MNUI.zip。"), std::wstring::npos);
    EXPECT_EQ(ReadFileBytes(list), kClientList);
    EXPECT_EQ(ReadFileBytes(In(folder, Themes()[4].packageFileName)), usersFile);
    EXPECT_EQ(folder.Names(),
              (std::vector<std::wstring>{L"ClientZips.txt", L"ClientZips.txt.bak", L"_ZS2UI.zip"}));
}

TEST(RestoreOriginal, ABackupThatCannotBeReadChangesNothing) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    const std::wstring backup = In(folder, "ClientZips.txt.bak");
    ASSERT_TRUE(WriteFileBytes(list, Themes()[5].clientZipsText));
    ASSERT_TRUE(WriteFileBytes(backup, kClientList));
    ASSERT_TRUE(LoadTheme(Themes()[5], folder.path()).written);
    RestoreResult result;
    {
        const ScopedHandle held = HoldWithoutSharing(backup);
        ASSERT_TRUE(held.valid());
        result = RestoreOriginal(Themes(), folder.path());
    }
    EXPECT_FALSE(result.folderLookedAt);
    EXPECT_NE(result.message.find(L"“" + backup + L"”"), std::wstring::npos);
    EXPECT_EQ(ReadFileBytes(list), Themes()[5].clientZipsText);
    EXPECT_EQ(ReadFileBytes(In(folder, Themes()[5].packageFileName)), Themes()[5].package);
}

}  // namespace
}  // namespace quorvel::testing
