/*
 * Tests the Chinese failure texts: WriteFailureMessage for a file that could not be written,
 * FailureReason for each file action and error code, and ListFaultReason for each way a list can
 * be unreadable. Each test holds a table of codes with the fragment each text must contain, and
 * looks for it with find. The tests also check every pair in a table, so that no code's message
 * contains the reason that belongs to another code.
 */
#include "app/failure_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(WriteFailureMessage, NamesTheFileAndTheReason) {
    // The path has non-ASCII folder names, to show that it is quoted exactly as given.
    const std::wstring path = L"D:\\游戏\\英雄\\Game\\_JDDTB2.zip";
    struct Case {
        unsigned long code;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {3, L"找不到目标文件夹"},
        {5, L"没有写入权限"},
        {32, L"正被其他程序使用"},
        {112, L"磁盘空间不足"},
        {336, L"这是一个文件夹，不是文件"},
        {4395, L"这是一个链接"},
        {223, L"文件过大"},
    };
    for (const Case& c : cases) {
        const std::wstring message = WriteFailureMessage(path, c.code);
        // rfind at position 0 checks that the message begins with the fixed lead-in followed by
        // the quoted path and a colon.
        EXPECT_EQ(message.rfind(L"无法写入文件“" + path + L"”：", 0), 0u) << c.code;
        EXPECT_NE(message.find(c.reason), std::wstring::npos) << c.code;
    }
    // Each cause has its own reason, never blamed on another.
    for (const Case& c : cases)
        for (const Case& other : cases)
            if (c.code != other.code)
                EXPECT_EQ(WriteFailureMessage(path, c.code).find(other.reason), std::wstring::npos)
                    << c.code << " speaks of " << other.code;
    // Anything else still names the file and gives the code to look up.
    const std::wstring other = WriteFailureMessage(path, 1117);
    EXPECT_NE(other.find(path), std::wstring::npos);
    EXPECT_NE(other.find(L"1117"), std::wstring::npos);
    // The fallback must not borrow the reason that belongs to code 112.
    EXPECT_EQ(other.find(L"磁盘空间不足"), std::wstring::npos);
}

// The same code 5 gets a different wording for writing, reading and deleting. An unlisted code
// gives a failure text for that action with the code in parentheses.
TEST(FailureReason, ReasonsAreWordedForWhatWasBeingDone) {
    struct Case {
        FileAction action;
        unsigned long code;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {FileAction::Write, 5, L"没有写入权限"},
        {FileAction::Read, 5, L"没有读取权限"},
        {FileAction::Delete, 5, L"没有删除权限"},
        {FileAction::Delete, 32, L"正被其他程序使用"},
        {FileAction::Read, 1117, L"读取失败（错误代码 1117）"},
        {FileAction::Delete, 1117, L"删除失败（错误代码 1117）"},
    };
    for (const Case& c : cases)
        EXPECT_NE(FailureReason(c.action, c.code).find(c.reason), std::wstring::npos)
            << static_cast<int>(c.action) << " " << c.code;
}

TEST(ListFaultReason, EveryCauseReadsDifferentlyAndTheEncodingsNeedNoLine) {
    const ListFault faults[] = {ListFault::Nul, ListFault::Control, ListFault::NotAscii,
                                ListFault::BrokenUtf16, ListFault::UnknownEncoding};
    for (const ListFault a : faults)
        for (const ListFault b : faults)
            if (a != b) EXPECT_NE(ListFaultReason(a, 1), ListFaultReason(b, 1));
    // An unknown encoding belongs to no line, so its text must not contain the character for
    // "line".
    EXPECT_EQ(ListFaultReason(ListFault::UnknownEncoding, 1).find(L"行"), std::wstring::npos);
    EXPECT_EQ(ListFaultReason(ListFault::NotAscii, 7).rfind(L"第 7 行含有非 ASCII 字符", 0), 0u);
}

}  // namespace
}  // namespace quorvel
