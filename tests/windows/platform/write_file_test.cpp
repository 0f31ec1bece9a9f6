/*
 * Exercises WriteFileAtomically from platform/file_io.h against the real Windows file system, each
 * test in a TempFolder of its own. On success the target must hold exactly the new bytes and the
 * error out parameter must be 0. On failure the earlier file must stay unchanged and the Win32
 * error code must come back through error. Several tests use UpcomingTemporaryName to predict the
 * names a write will try beside the target, occupy those names beforehand, and then count what is
 * left in the folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace quorvel {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;

// Files directly in `folder` (reached through the \\?\ form).
int FilesIn(const std::wstring& folder) {
    // Only non-directory entries are counted, so the . and .. entries and subfolders are skipped.
    // A folder that cannot be searched gives 0 rather than an error.
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

TEST(WriteFileAtomically, ReplacesALongerFileWithExactlyTheNewBytes) {
    TempFolder folder(L"longer");
    const std::wstring target = folder.file(L"ClientZips.txt");
    // A 5000-byte file comes first, so the 6-byte write below shows that the target is replaced;
    // an overwrite in place would leave the old tail behind.
    ASSERT_TRUE(WriteFileAtomically(target, std::string(5000, 'x'), nullptr));
    // The explicit length of 6 keeps the embedded NUL, which the literal alone would cut off after
    // 'a'. The CR LF pair must come back byte for byte.
    const std::string shorter("a\0b\r\nc", 6);
    // Starts nonzero so the test proves that a successful write stores 0 in error rather than
    // leaving it alone.
    unsigned long error = 12345;
    EXPECT_TRUE(WriteFileAtomically(target, shorter, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(ReadFileBytes(target), shorter);
    // One file means the temporary file was renamed over the target or removed.
    EXPECT_EQ(folder.FileCount(), 1) << "a temporary file was left behind";

    // An empty payload is a valid write and gives a zero-length file.
    EXPECT_TRUE(WriteFileAtomically(target, "", nullptr));
    EXPECT_EQ(ReadFileBytes(target), "");
}

TEST(WriteFileAtomically, MissingFolderFailsAndCreatesNothing) {
    TempFolder folder(L"missing");
    unsigned long error = 0;
    // The parent folder does not exist, so the write fails with ERROR_PATH_NOT_FOUND and the test
    // folder stays empty.
    EXPECT_FALSE(WriteFileAtomically(folder.file(L"no such folder\\_MNUI.zip"), "data", &error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(folder.FileCount(), 0);
    // Only the result is checked for an empty path, not the error code.
    EXPECT_FALSE(WriteFileAtomically(L"", "data", &error));
}

TEST(WriteFileAtomically, ReadOnlyTargetStaysAsItWas) {
    TempFolder folder(L"readonly");
    const std::wstring target = folder.file(L"_JDDTB2.zip");
    ASSERT_TRUE(WriteFileAtomically(target, "earlier", nullptr));
    // Once the read-only attribute is set, the replacement is refused with ERROR_ACCESS_DENIED,
    // and the earlier bytes and the single file remain.
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    unsigned long error = 0;
    EXPECT_FALSE(WriteFileAtomically(target, "new content", &error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(target), "earlier");
    EXPECT_EQ(folder.FileCount(), 1);
}

TEST(WriteFileAtomically, TargetHeldOpenByAnotherHandleStaysAsItWas) {
    TempFolder folder(L"locked");
    const std::wstring target = folder.file(L"ClientZips.txt");
    ASSERT_TRUE(WriteFileAtomically(target, "earlier", nullptr));
    // Share mode 0 denies every other open of the target while holder stays open.
    HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    unsigned long error = 0;
    EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
    // Either code counts as the expected refusal, and the actual value is printed if neither
    // matches.
    EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
    // Closed before reading back, because the share mode 0 handle would block ReadFileBytes.
    CloseHandle(holder);
    EXPECT_EQ(ReadFileBytes(target), "earlier");
    EXPECT_EQ(folder.FileCount(), 1);
}

TEST(WriteFileAtomically, KeepsEveryCharacterOfAUnicodePath) {
    // Korean and an emoji: neither exists in code page 936.
    TempFolder folder(L"게임폴더 \U0001F3AE");
    const std::wstring target = folder.file(L"_ZQUI.zip");
    // The payload contains bytes above 0x7F, so it also checks that the content is written as raw
    // bytes.
    ASSERT_TRUE(WriteFileAtomically(target, "PK\x05\x06", nullptr));
    EXPECT_EQ(ReadFileBytes(target), "PK\x05\x06");
    // Checks through the wide API that the file exists under its exact Unicode name.
    EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A file written directly, as another process (or a killed write) leaves it.
bool PutFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_NEW fails if the path already exists, so nothing that is already there gets
    // overwritten. A short write also counts as failure.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // The handle is closed even when the write failed, and the result is true only if both steps
    // succeed.
    return CloseHandle(file) && ok;
}

TEST(WriteFileAtomically, LeftoverTemporaryFilesNeverMakeAWriteFail) {
    TempFolder folder(L"leftover");
    const std::wstring target = folder.file(L"ClientZips.txt");
    ASSERT_TRUE(WriteFileAtomically(target, "earlier", nullptr));
    // What a killed write of an earlier process with the same id left
    // behind: files under the very names the next write would pick.
    std::vector<std::wstring> leftovers;
    // UpcomingTemporaryName(target, ahead) gives the name that the write ahead places from now
    // would try. These are the first three candidates.
    for (unsigned ahead = 0; ahead < 3; ++ahead) leftovers.push_back(UpcomingTemporaryName(target, ahead));
    for (const std::wstring& leftover : leftovers) {
        // rfind at position 0 is a prefix test: each name must start with the full target path
        // followed by a dot.
        ASSERT_EQ(leftover.rfind(target + L".", 0), 0u) << "the temporary file lies beside the target";
        ASSERT_TRUE(PutFile(leftover, "leftover"));
    }
    unsigned long error = 12345;
    EXPECT_TRUE(WriteFileAtomically(target, "new content", &error)) << error;
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(ReadFileBytes(target), "new content");
    // The target plus three leftovers make four. The write had to skip the occupied names, leave
    // them alone and remove its own temporary file.
    EXPECT_EQ(folder.FileCount(), 4) << "the leftovers are not ours to remove, and nothing else stays";
    for (const std::wstring& leftover : leftovers) EXPECT_EQ(ReadFileBytes(leftover), "leftover");

    // The names of one process do not repeat: a second write picks past them.
    EXPECT_NE(UpcomingTemporaryName(target, 0), UpcomingTemporaryName(target, 1));
    EXPECT_TRUE(WriteFileAtomically(target, "again", nullptr));
    EXPECT_EQ(ReadFileBytes(target), "again");
}

TEST(WriteFileAtomically, GivesUpAfterABoundedNumberOfTakenNamesAndKeepsTheEarlierFile) {
    TempFolder folder(L"taken");
    const std::wstring target = folder.file(L"_MNUI.zip");
    ASSERT_TRUE(WriteFileAtomically(target, "earlier", nullptr));
    std::vector<std::wstring> taken;
    // Occupies 200 candidate names in a row. The write must stop trying within them and report
    // ERROR_FILE_EXISTS.
    for (unsigned ahead = 0; ahead < 200; ++ahead) taken.push_back(UpcomingTemporaryName(target, ahead));
    for (const std::wstring& name : taken) ASSERT_TRUE(PutFile(name, "x"));
    unsigned long error = 0;
    EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFileBytes(target), "earlier");
    // 201 is the target plus the 200 occupied names, so the failed write left no temporary file of
    // its own.
    EXPECT_EQ(folder.FileCount(), 201);
}

// A target just under MAX_PATH is writable directly; its temporary name is
// not, unless it is written in the \\?\ form.
TEST(WriteFileAtomically, TargetJustUnderMaxPathIsWrittenThroughItsTemporaryFile) {
    TempFolder folder(L"long");
    const std::wstring name = L"ClientZips.txt";
    // Two long folders (a name on disk holds at most 255 bytes) bring the
    // target to MAX_PATH - 1 characters.
    const size_t room = MAX_PATH - 1 - folder.path().size() - name.size() - 3;
    const std::wstring first = folder.path() + L"\\" + std::wstring(room / 2, L'd');
    const std::wstring second = first + L"\\" + std::wstring(room - room / 2, L'e');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + first).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + second).c_str(), nullptr));
    const std::wstring target = second + L"\\" + name;
    ASSERT_EQ(target.size(), static_cast<size_t>(MAX_PATH - 1));

    // Writable directly, in the plain form.
    HANDLE direct = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(direct, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(direct);

    const std::wstring temporary = UpcomingTemporaryName(target, 0);
    EXPECT_TRUE(temporary.size() < MAX_PATH || temporary.rfind(L"\\\\?\\", 0) == 0) << temporary.size();
    unsigned long error = 0;
    EXPECT_TRUE(WriteFileAtomically(target, "PK\x05\x06", &error)) << error;
    EXPECT_EQ(ReadFileBytes(target), "PK\x05\x06");
    EXPECT_EQ(FilesIn(second), 1) << "a temporary file was left behind";

    // The same target named relative to the current folder.
    wchar_t previous[MAX_PATH] = {};
    // The current folder belongs to the whole process, so it is saved here and restored right
    // after the write.
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(first.c_str()));
    // Short as written, but it resolves against first to the same MAX_PATH - 1 target, so its
    // temporary name is just as long.
    const std::wstring relative = std::wstring(room - room / 2, L'e') + L"\\" + name;
    const bool written = WriteFileAtomically(relative, "relative", &error);
    SetCurrentDirectoryW(previous);
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(ReadFileBytes(target), "relative");
    // Only the target remains after the relative write as well.
    EXPECT_EQ(FilesIn(second), 1);
}

}  // namespace
}  // namespace quorvel
