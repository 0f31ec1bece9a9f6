#include "platform/path_join.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(JoinPath, OneBackslashBetweenFolderAndName) {
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\Games\\Client", L"ClientZips.txt", L"C:\\Games\\Client\\ClientZips.txt"},
        {L"C:\\", L"Program Files", L"C:\\Program Files"},   // a drive root keeps its own
        {L"D:\\下载\\", L"_MNUI.zip", L"D:\\下载\\_MNUI.zip"},  // as the picker gives a root
        {L"E:/Games/", L"a", L"E:/Games/a"},                 // a slash ends a folder too
        {L"\\\\?\\C:\\a", L"*", L"\\\\?\\C:\\a\\*"},
        {L"", L"x", L"\\x"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << c.folder;
}

}  // namespace
}  // namespace quorvel
