#include "platform/path_text.h"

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

TEST(PathText, ParentFolderAndLastName) {
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* lastName;
    } cases[] = {
        {L"C:\\Games\\Client\\Client.exe", L"C:\\Games\\Client", L"Client.exe"},
        {L"C:\\Games\\Client\\", L"C:\\Games\\Client", L"Client"},  // a folder ending in one
        {L"C:\\Client.exe", L"C:\\", L"Client.exe"},  // a drive root keeps its backslash
        {L"C:\\", L"C:\\", L""},                      // a root has no last name
        {L"C:", L"", L""},
        {L"D:/下载/_MNUI.zip", L"D:/下载", L"_MNUI.zip"},  // a slash separates too
        {L"D:/x", L"D:\\", L"x"},
        {L"\\\\?\\C:\\a", L"\\\\?\\C:\\", L"a"},  // the long form's root keeps it as well
        {L"\\\\?\\C:\\a\\b", L"\\\\?\\C:\\a", L"b"},
        {L"\\\\server\\share\\Game", L"\\\\server\\share", L"Game"},
        {L"Client.exe", L"", L"Client.exe"},  // no folder in it
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(LastName(c.path), c.lastName) << c.path;
    }
}

TEST(PathText, WidenAsciiKeepsEveryCharacter) {
    EXPECT_EQ(WidenAscii("_HKUI5.2.zip"), L"_HKUI5.2.zip");
    EXPECT_EQ(WidenAscii(""), L"");
    EXPECT_EQ(WidenAscii(std::string_view("a\0b~", 4)), std::wstring(L"a\0b~", 4));
}

}  // namespace
}  // namespace quorvel
