// "恢复原版": the backup goes back over ClientZips.txt and the packages this
// program wrote leave the game folder, whatever the list's state, with real
// files; every outcome is told. (The command is run as the system menu entry runs it.)
#include "app/theme_handlers.h"

#include "install_fixture.h"

namespace quorvel::testing {
namespace {

class RestoreTest : public InstallTest {
  protected:
    // The user's folder after loading and applying themes 4 and then 6,
    // with a file of the user's under the name of theme 5's package.
    void InstallTwoThemes() {
        SetDirectory(folder);
        MakeGameFolder();
        ASSERT_TRUE(WriteFileBytes(PackagePath(5), userFile));
        for (int theme : {4, 6}) {
            Select(theme);
            Run(kLoadLink);
            Run(kApplyLink);
        }
        ASSERT_TRUE(Holds(BackupPath(), kClientList));
        ASSERT_TRUE(Holds(ListPath(), ThemeByNumber(6).clientZipsText));
    }
    // Runs the command; returns the one message it must show.
    std::wstring Restore() {
        runtime.messages.clear();
        RestoreOriginalClient();
        EXPECT_TRUE(SettleBesideWork());
        EXPECT_EQ(runtime.messages.size(), 1u);
        if (runtime.messages.empty()) return {};
        EXPECT_EQ(runtime.messages[0].title, L"恢复原版");
        EXPECT_EQ(runtime.messages[0].buttons, kMessageOkOnly);
        return runtime.messages[0].text;
    }
    static bool Says(const std::wstring& text, const std::wstring& part) {
        return text.find(part) != std::wstring::npos;
    }

    const std::string userFile = "the user's own file, not one of the packages";
};

TEST_F(RestoreTest, GivesBackTheClientsListAndRemovesOnlyOurPackages) {
    InstallTwoThemes();
    const std::wstring text = Restore();
    EXPECT_TRUE(Says(text, L"已从备份 ClientZips.txt.bak 恢复原来的 ClientZips.txt。"))
        << text.size();
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_MNUI.zip、_ZQUI.zip。"));
    EXPECT_TRUE(Says(text, L"已保留：_ZS2UI.zip"));
    EXPECT_TRUE(Holds(ListPath(), kClientList));
    EXPECT_TRUE(Holds(PackagePath(5), userFile));
    EXPECT_EQ(Listing(folder),
              (std::vector<std::wstring>{L"ClientZips.txt", L"ClientZips.txt.bak", L"_ZS2UI.zip"}))
        << "left behind or removed too much";
    // The player put the client's list back: the hint says so, not in red.
    EXPECT_NE(HintText().find(L"游戏自己的原列表"), std::wstring::npos) << HintText().size();
    EXPECT_NE(HintColor().bgr, 0x0000FFu);

    // Again: the list is the original already, and nothing of ours is left.
    const std::wstring again = Restore();
    EXPECT_TRUE(Says(again, L"已经是原来的列表")) << again.size();
    EXPECT_TRUE(Says(again, L"文件夹里没有本程序写入的UI数据包"));
}

TEST_F(RestoreTest, WithoutABackupOurPackagesGoAndOurOwnListToo) {
    // Loaded, never applied: the client's list was never replaced, the package goes.
    SetDirectory(folder);
    MakeGameFolder();
    Select(3);
    Run(kLoadLink);
    std::wstring text = Restore();
    EXPECT_TRUE(Says(text, L"本程序没有改动过这里的 ClientZips.txt")) << text.size();
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_HKUI5.2.zip。"));
    EXPECT_FALSE(Says(text, L"未做任何更改"));
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"ClientZips.txt"});
    EXPECT_TRUE(Holds(ListPath(), kClientList));

    // Loaded and applied where there was no list at all: our list goes
    // with the package, and the folder is as it was.
    ASSERT_TRUE(DeleteFileW(ListPath().c_str()));
    Run(kLoadLink);
    Run(kApplyLink);
    ASSERT_TRUE(Holds(ListPath(), ThemeByNumber(3).clientZipsText));
    text = Restore();
    EXPECT_TRUE(Says(text, L"锐雯透明紫框界面UI")) << text.size();
    EXPECT_TRUE(Says(text, L"写入前这里没有列表，已将它删除"));
    EXPECT_TRUE(Says(text, L"_HKUI5.2.zip。"));
    EXPECT_TRUE(Listing(folder).empty());

    // Our list without a backup that names packages of the client's too (the
    // player removed the backup): it is the only list, so it stays, and so
    // does the package it names; another theme's package goes.
    const std::string merged = kClientList + "\r\n_HKUI5.2.zip";
    ASSERT_TRUE(WriteFileBytes(ListPath(), merged));
    Run(kLoadLink);
    Select(4);
    Run(kLoadLink);
    text = Restore();
    EXPECT_TRUE(Says(text, L"又没有原来的列表可以恢复，所以保留")) << text.size();
    EXPECT_TRUE(Says(text, L"仍然使用UI数据包 _HKUI5.2.zip"));
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_MNUI.zip。"));
    EXPECT_TRUE(Holds(ListPath(), merged));
    EXPECT_EQ(Listing(folder), (std::vector<std::wstring>{L"ClientZips.txt", L"_HKUI5.2.zip"}));

    // An empty box names no folder.
    SetDirectory(L"");
    EXPECT_TRUE(Says(Restore(), L"选择游戏目录"));
}

TEST_F(RestoreTest, ANewerListOfTheClientsStays) {
    InstallTwoThemes();
    const std::string updated = kClientList + "\r\nYone.zip";
    ASSERT_TRUE(WriteFileBytes(ListPath(), updated));  // the client updated itself
    const std::wstring text = Restore();
    EXPECT_TRUE(Says(text, L"比备份更新")) << text.size();
    EXPECT_TRUE(Says(text, L"_MNUI.zip、_ZQUI.zip"));
    EXPECT_TRUE(Holds(ListPath(), updated));
    EXPECT_FALSE(Exists(PackagePath(4)));
}

TEST_F(RestoreTest, PartialFailuresAreNamedAndAListLeftInPlaceKeepsItsPackage) {
    InstallTwoThemes();

    // The list cannot be written back (read-only): the package it names
    // stays for the client, the other of ours goes.
    ASSERT_TRUE(SetFileAttributesW(ListPath().c_str(), FILE_ATTRIBUTE_READONLY));
    std::wstring text = Restore();
    EXPECT_TRUE(Says(text, L"无法写入文件“" + ListPath() + L"”")) << text.size();
    EXPECT_TRUE(Says(text, L"原来的列表没有恢复"));
    EXPECT_TRUE(Says(text, L"仍然使用UI数据包 _ZQUI.zip"));
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_MNUI.zip。"));
    EXPECT_TRUE(Holds(ListPath(), ThemeByNumber(6).clientZipsText));
    EXPECT_FALSE(Exists(PackagePath(4)));
    EXPECT_TRUE(Holds(PackagePath(6), ThemeByNumber(6).package));
    ASSERT_TRUE(SetFileAttributesW(ListPath().c_str(), FILE_ATTRIBUTE_NORMAL));
    Select(4);
    Run(kLoadLink);

    // The list cannot even be read (held without sharing): nothing changes.
    HANDLE held = CreateFileW(ListPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    text = Restore();
    CloseHandle(held);
    EXPECT_TRUE(Says(text, L"无法读取文件“" + ListPath() + L"”")) << text.size();
    EXPECT_TRUE(Says(text, L"未做任何更改"));
    EXPECT_TRUE(Holds(PackagePath(4), ThemeByNumber(4).package));

    // One package is held open by another program: the rest goes, it is named.
    held = CreateFileW(PackagePath(6).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    text = Restore();
    CloseHandle(held);
    EXPECT_TRUE(Says(text, L"已从备份 ClientZips.txt.bak 恢复原来的 ClientZips.txt"))
        << text.size();
    EXPECT_TRUE(Says(text, L"已删除本程序写入的UI数据包：_MNUI.zip。"));
    EXPECT_TRUE(Says(text, L"_ZQUI.zip：无法删除，文件正被其他程序使用"));
    EXPECT_TRUE(Holds(ListPath(), kClientList));
    EXPECT_FALSE(Exists(PackagePath(4)));
    EXPECT_TRUE(Holds(PackagePath(6), ThemeByNumber(6).package));
}

TEST_F(RestoreTest, ABackupThatCannotBeReadChangesNothing) {
    InstallTwoThemes();
    HANDLE held = CreateFileW(BackupPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::wstring text = Restore();
    CloseHandle(held);
    EXPECT_TRUE(Says(text, L"无法读取文件“" + BackupPath() + L"”：文件正被其他程序使用"))
        << text.size();
    EXPECT_TRUE(Says(text, L"未做任何更改"));
    EXPECT_TRUE(Holds(ListPath(), ThemeByNumber(6).clientZipsText));
    EXPECT_TRUE(Holds(PackagePath(6), ThemeByNumber(6).package));
}

}  // namespace
}  // namespace quorvel::testing
