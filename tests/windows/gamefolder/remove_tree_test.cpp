// The tests' RemoveTree on a real folder with a link in it (a Linux
// symbolic link under Wine, a junction on Windows): the link goes, what it
// points to stays.
#include <gtest/gtest.h>

#include "test_drive.h"
#include "test_support.h"

namespace quorvel::testing {
namespace {

TEST(RemoveTree, TakesAFolderLinkAwayAsALinkAndLeavesWhatItPointsTo) {
    TestDrive drive;
    ASSERT_TRUE(drive.Ready()) << drive.Problem();
    ASSERT_TRUE(drive.WriteFile(L"outside\\keep.txt", "kept"));
    ASSERT_TRUE(drive.WriteFile(L"tree\\inner\\file.txt", "gone"));
    ASSERT_TRUE(drive.MakeFolderLink(L"tree\\inner\\link", drive.Folder() + L"\\outside"));

    RemoveTree(drive.Path(L"tree"));
    EXPECT_FALSE(Exists(drive.Path(L"tree\\inner\\file.txt")));
    EXPECT_EQ(ReadFileBytes(drive.Path(L"outside\\keep.txt")), "kept");
    EXPECT_EQ(Listing(drive.Path(L"outside")), std::vector<std::wstring>{L"keep.txt"});
    if (RunningUnderWine()) {
        // Wine 8 removes a Linux symbolic link to a folder through no Windows
        // call (RemoveDirectoryW, DeleteFileW and a delete disposition on
        // the link opened as a reparse point all refuse): the link stays,
        // with the folder that holds it, and the drive's own cleanup takes
        // them. On Windows the junction goes like any empty folder.
        EXPECT_EQ(Listing(drive.Path(L"tree\\inner")), std::vector<std::wstring>{L"link"});
    } else {
        EXPECT_FALSE(Exists(drive.Path(L"tree")));
    }
}

}  // namespace
}  // namespace quorvel::testing
