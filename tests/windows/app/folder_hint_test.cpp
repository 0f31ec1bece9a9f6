// The hint line about the folder chosen with "浏览": a red warning
// for a folder without a ClientZips.txt, the theme applied there, and a
// hint that comes back after the pointer has shown the Browse example.
#include "app/window_handlers.h"
#include "install_fixture.h"

namespace quorvel::testing {
namespace {

constexpr Color kRed{255};
constexpr Color kBlack{0};

TEST_F(InstallTest, ChoosingAFolderSaysWhatItsListHolds) {
    Browse(folder);
    EXPECT_EQ(Window().FolderBoxText(), folder);
    EXPECT_EQ(HintText(), L"这个文件夹里没有 ClientZips.txt，看起来不是游戏目录");
    EXPECT_EQ(HintColor(), kRed);

    MakeGameFolder();
    Browse(folder);
    EXPECT_EQ(HintText(), L"已找到游戏的 ClientZips.txt，尚未应用本程序的UI");
    EXPECT_EQ(HintColor(), kBlack);

    // One of the seven lists: the theme is named, and a missing package too.
    ASSERT_TRUE(WriteFileBytes(ListPath(), ThemeByNumber(5).clientZipsText));
    Browse(folder);
    EXPECT_EQ(HintText(), L"已应用：最强王者UI（缺少 _ZS2UI.zip，请先加载UI）");
    EXPECT_EQ(HintColor(), kRed);
    ASSERT_TRUE(WriteFileBytes(PackagePath(5), ThemeByNumber(5).package));
    Browse(folder);
    EXPECT_EQ(HintText(), L"已应用：最强王者UI（标准列表）");
    EXPECT_EQ(HintColor(), kBlack);

    ASSERT_TRUE(WriteFileBytes(ListPath(), std::string(583, '\0')));
    Browse(folder);
    EXPECT_EQ(HintText(), L"ClientZips.txt 的内容不像游戏的包列表，请确认游戏目录");
    EXPECT_EQ(HintColor(), kRed);

    // A cancelled picker empties the box and the line.
    Browse(L"");
    EXPECT_EQ(HintText(), L"");
    MoveOver(Control::MainWindow);
    EXPECT_EQ(HintText(), L"");
}

TEST_F(InstallTest, TheWarningComesBackWhenThePointerLeavesTheBrowseButton) {
    Browse(folder);
    const std::wstring warning = HintText();
    ASSERT_NE(warning.find(L"不是游戏目录"), std::wstring::npos);
    for (Control clears :
         {Control::MainWindow, Control::ThemeGroup, Control::FolderBox, Control::HintLine}) {
        MoveOver(Control::BrowseButton);
        ASSERT_EQ(HintText(), kBrowseHint);
        MoveOver(clears);
        EXPECT_EQ(HintText(), warning) << static_cast<int>(clears);
        EXPECT_EQ(HintColor(), kRed);
    }
    // Once the box holds another text the warning no longer applies.
    SetDirectory(folder + L"\\elsewhere");
    MoveOver(Control::MainWindow);
    EXPECT_EQ(HintText(), L"");
}

TEST_F(InstallTest, ApplyAndLoadTellTheHintLineWhatTheyDid) {
    MakeGameFolder();
    Browse(folder);
    Select(7);
    Run(kApplyLink);
    EXPECT_EQ(HintText(), L"已应用：王者UI 3（缺少 _ZQ2UI.zip，请先加载UI）");
    Run(kLoadLink);
    EXPECT_EQ(HintText(), L"已应用：王者UI 3（标准列表）");
    EXPECT_EQ(HintColor(), kBlack);
    MoveOver(Control::BrowseButton);
    MoveOver(Control::MainWindow);
    EXPECT_EQ(HintText(), L"已应用：王者UI 3（标准列表）");
}

}  // namespace
}  // namespace quorvel::testing
