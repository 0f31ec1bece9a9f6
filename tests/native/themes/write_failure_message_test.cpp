/*
 * Tests that Windows error codes map to a few reason groups, with 0 and unlisted codes falling to
 * Other. Also tests that the wide-string messages built from those groups name the file.
 * WriteFailureMessage starts with a fixed prefix quoting the path, then the group's reason, or the
 * numeric code for Other. BackupFailureMessage quotes both files, UnreadableListMessage words a
 * ListFault with its line, and FailureReason words the same code differently for writing, reading
 * and deleting.
 */
#include "themes/write_failure_message.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(WriteFailureMessage, WindowsErrorCodesMapToTheReasonsUsersCanActOn) {
    struct Case {
        unsigned long code;
        WriteFailure failure;
    };
    // Several codes share each group; anything not listed, such as 0, 87 or 1117, is Other.
    const Case cases[] = {
        {2, WriteFailure::MissingFolder},     // ERROR_FILE_NOT_FOUND
        {3, WriteFailure::MissingFolder},     // ERROR_PATH_NOT_FOUND
        {15, WriteFailure::MissingFolder},    // ERROR_INVALID_DRIVE
        {21, WriteFailure::MissingFolder},    // ERROR_NOT_READY (no medium)
        {53, WriteFailure::MissingFolder},    // ERROR_BAD_NETPATH
        {123, WriteFailure::MissingFolder},   // ERROR_INVALID_NAME
        {267, WriteFailure::MissingFolder},   // ERROR_DIRECTORY
        {5, WriteFailure::NoPermission},      // ERROR_ACCESS_DENIED
        {19, WriteFailure::NoPermission},     // ERROR_WRITE_PROTECT
        {1314, WriteFailure::NoPermission},   // ERROR_PRIVILEGE_NOT_HELD
        {32, WriteFailure::FileInUse},        // ERROR_SHARING_VIOLATION
        {33, WriteFailure::FileInUse},        // ERROR_LOCK_VIOLATION
        {1224, WriteFailure::FileInUse},      // ERROR_USER_MAPPED_FILE
        {39, WriteFailure::DiskFull},         // ERROR_HANDLE_DISK_FULL
        {112, WriteFailure::DiskFull},        // ERROR_DISK_FULL
        {1295, WriteFailure::DiskFull},       // ERROR_DISK_QUOTA_EXCEEDED
        {336, WriteFailure::FolderInsteadOfFile},  // ERROR_DIRECTORY_NOT_SUPPORTED
        {4395, WriteFailure::Link},                // ERROR_REPARSE_POINT_ENCOUNTERED
        {223, WriteFailure::TooLarge},             // ERROR_FILE_TOO_LARGE
        {0, WriteFailure::Other},
        {87, WriteFailure::Other},            // ERROR_INVALID_PARAMETER
        {1117, WriteFailure::Other},          // ERROR_IO_DEVICE
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyWriteError(c.code), c.failure) << "code " << c.code;
}

TEST(WriteFailureMessage, NamesTheFileAndTheReason) {
    // The path holds non-ASCII wide characters, so the message must carry it unchanged.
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
        // rfind with position 0 matches only at the start, so the message must begin with the
        // quoted path prefix.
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
    EXPECT_EQ(other.find(L"磁盘空间不足"), std::wstring::npos);
}

TEST(WriteFailureMessage, BackupFailureSaysTheListWasLeftAlone) {
    const std::wstring list = L"C:\\Game\\ClientZips.txt";
    const std::wstring backup = L"C:\\Game\\ClientZips.txt.bak";
    // 32 falls in FileInUse, so that group's reason appears beside both quoted paths.
    const std::wstring message = BackupFailureMessage(list, backup, 32);
    EXPECT_NE(message.find(L"“" + list + L"”"), std::wstring::npos);
    EXPECT_NE(message.find(L"“" + backup + L"”"), std::wstring::npos);
    EXPECT_NE(message.find(L"正被其他程序使用"), std::wstring::npos);
    EXPECT_NE(message.find(L"没有写入新的列表"), std::wstring::npos);
    EXPECT_NE(std::wstring(kChooseFolderMessage).find(L"选择游戏目录"), std::wstring::npos);
}

TEST(WriteFailureMessage, AListThatCannotBeReadIsNamedWithItsCause) {
    const std::wstring backup = L"D:\\游戏\\ClientZips.txt.bak";
    // The line number 3 is written into the reason sentence.
    const std::wstring message = UnreadableListMessage(backup, ListFault::Nul, 3);
    EXPECT_NE(message.find(L"“" + backup + L"”"), std::wstring::npos);
    EXPECT_NE(message.find(L"第 3 行含有空字符"), std::wstring::npos);
    EXPECT_NE(message.find(L"没有写入新的列表"), std::wstring::npos);
    // Every cause reads differently; the encodings' need no line.
    const ListFault faults[] = {ListFault::Nul, ListFault::Control, ListFault::NotAscii,
                                ListFault::BrokenUtf16, ListFault::UnknownEncoding};
    for (const ListFault a : faults)
        for (const ListFault b : faults)
            if (a != b) EXPECT_NE(ListFaultReason(a, 1), ListFaultReason(b, 1));
    // The encoding fault applies to the whole file, so its text carries no line wording.
    EXPECT_EQ(ListFaultReason(ListFault::UnknownEncoding, 1).find(L"行"), std::wstring::npos);
}

TEST(WriteFailureMessage, ReasonsAreWordedForWhatWasBeingDone) {
    struct Case {
        FileAction action;
        unsigned long code;
        const wchar_t* reason;
    };
    // The same code 5 gives a different wording per FileAction, and an Other code such as 1117
    // still carries the code when reading or deleting.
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

}  // namespace
}  // namespace quorvel
