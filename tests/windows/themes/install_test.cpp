// LoadTheme, ApplyTheme and RestoreOriginal called directly on a temporary
// folder, with a catalogue of small packages: what each does to the files
// and the outcome it hands back (which file, why) for the window to tell.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/path_text.h"
#include "platform/scoped_handles.h"
#include "test_support.h"
#include "themes/client_list.h"
#include "themes/install_commands.h"
#include "themes/restore_command.h"
#include "themes/write_failure.h"

namespace quorvel::testing {
namespace {

// Package bytes for theme `number`, counted from 1, so number 1 gives packages[0]. The strings are
// built on the first call and live for the whole program, so the returned view stays valid.
std::string_view SmallPackage(int number) {
    static const std::string packages[kThemeCount] = {
        "PK package 1", "PK package 2", "PK package 3", "PK package 4",
        "PK package 5", "PK package 6", "PK package 7"};
    return packages[number - 1];
}

const ThemeList& Themes() {
    // The catalogue is built once, with SmallPackage supplying each theme's package, and every
    // test reads the same list.
    static const ThemeList themes = MakeThemeCatalog(SmallPackage);
    return themes;
}

std::wstring In(const TempFolder& folder, std::string_view name) {
    // Each char is widened one to one, so only ASCII names come out as written.
    return JoinPath(folder.path(), std::wstring(name.begin(), name.end()));
}

// Opens `path` for reading without sharing it, as a program that holds it.
ScopedHandle HoldWithoutSharing(const std::wstring& path) {
    // With share mode 0, every other open of the file fails until this handle closes, which the
    // code under test reports as a file in use.
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Three names joined by CR LF with no final break. The expected lists below add "\r\n" and a
// package name after this text.
const std::string kClientList = "Aatrox.zip\r\nDatas.zip\r\nPatchData.zip";
using Failure = InstallOutcome::Failure;

// Each theme gets a fresh folder, and the folder must end up holding that theme's package bytes
// under its package file name and nothing else.
TEST(LoadTheme, WritesThePackageAlone) {
    for (const Theme& theme : Themes()) {
        SCOPED_TRACE(theme.number);
        TempFolder folder;
        const InstallOutcome outcome = LoadTheme(theme, folder.path());
        EXPECT_TRUE(outcome.written());
        EXPECT_EQ(ReadFileBytes(In(folder, theme.packageFileName)), theme.package);
        EXPECT_EQ(folder.Names().size(), 1u);
    }
}

TEST(LoadTheme, WritesNothingWithoutAPackageOrAFolder) {
    TempFolder folder;
    // A catalogue made with no package source, so theme [1] has no package bytes and LoadTheme
    // reports MissingPackage.
    const ThemeList withoutPackages = MakeThemeCatalog(nullptr);
    InstallOutcome outcome = LoadTheme(withoutPackages[1], folder.path());
    EXPECT_EQ(outcome.failure, Failure::MissingPackage);

    // `gone` is never created, so the write fails with an error classified as MissingFolder. The
    // outcome names the file it tried to write inside `gone`, and the folder stays empty.
    const std::wstring gone = folder.file(L"gone");
    outcome = LoadTheme(Themes()[1], gone);
    EXPECT_EQ(outcome.failure, Failure::Write);
    EXPECT_EQ(outcome.path, JoinPath(gone, L"_ZdjjUI.zip"));
    EXPECT_EQ(ClassifyWriteError(outcome.error), WriteFailure::MissingFolder) << outcome.error;
    EXPECT_TRUE(folder.Names().empty());
}

TEST(ApplyTheme, KeepsTheClientsListInTheBackupAndNeverOneOfOurs) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    const std::wstring backup = In(folder, "ClientZips.txt.bak");
    ASSERT_TRUE(WriteFileBytes(list, kClientList));

    // The client's list is first copied byte for byte to the backup, then rewritten with theme
    // [3]'s package after the client's names.
    InstallOutcome outcome = ApplyTheme(Themes(), Themes()[3], folder.path());
    EXPECT_TRUE(outcome.written());
    // A short list of the client's own: kept, the theme's package last.
    EXPECT_EQ(ReadFileBytes(list), kClientList + "\r\n_MNUI.zip");
    EXPECT_EQ(ReadFileBytes(backup), kClientList);

    // The list that theme 1 replaces is ours and is not kept, and the
    // client's list in the backup is the one it goes by.
    outcome = ApplyTheme(Themes(), Themes()[0], folder.path());
    EXPECT_TRUE(outcome.written());
    EXPECT_EQ(ReadFileBytes(list), kClientList + "\r\n_JDDTB2.zip");
    EXPECT_EQ(ReadFileBytes(backup), kClientList);
    // Only the list and its backup remain, because ApplyTheme writes no package file.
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
        // While the list is held, the backup copy cannot be made, so the list is never touched.
        // The outcome names the list, the intended backup path and a FileInUse error.
        outcome = ApplyTheme(Themes(), Themes()[2], folder.path());
    }
    EXPECT_EQ(outcome.failure, Failure::Backup);
    EXPECT_EQ(outcome.path, list);
    EXPECT_EQ(outcome.backupPath, In(folder, "ClientZips.txt.bak"));
    EXPECT_EQ(ClassifyWriteError(outcome.error), WriteFailure::FileInUse) << outcome.error;
    EXPECT_EQ(ReadFileBytes(list), kClientList);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"ClientZips.txt"});
}

// `ascii` as Notepad saves it as "Unicode": UTF-16 LE with a byte-order mark.
std::string Utf16(std::string_view ascii) {
    // The byte-order mark, then each character followed by a zero byte, so "Ab" becomes six bytes.
    std::string bytes = "\xff\xfe";
    for (const char c : ascii) bytes += {c, '\0'};
    return bytes;
}

TEST(ApplyTheme, KeepsEveryNameOfAListSavedInAnotherShape) {
    const std::string expected = kClientList + "\r\n_ZQUI.zip";
    // The same names in three shapes: UTF-16 LE with a byte-order mark, UTF-8 with a byte-order
    // mark, and lone CR line ends. Each is rewritten as ASCII lines joined by CR LF.
    for (const std::string& shape :
         {Utf16(kClientList), "\xef\xbb\xbf" + kClientList, std::string("Aatrox.zip\rDatas.zip\rPatchData.zip")}) {
        TempFolder folder;
        const std::wstring list = In(folder, "ClientZips.txt");
        ASSERT_TRUE(WriteFileBytes(list, shape));
        const InstallOutcome outcome = ApplyTheme(Themes(), Themes()[5], folder.path());
        EXPECT_TRUE(outcome.written());
        EXPECT_EQ(ReadFileBytes(list), expected);
        // The player's file is kept byte for byte, and restore gives it back.
        EXPECT_EQ(ReadFileBytes(In(folder, "ClientZips.txt.bak")), shape);
        EXPECT_TRUE(RestoreOriginal(Themes(), folder.path()).folderLookedAt);
        EXPECT_EQ(ReadFileBytes(list), shape);
    }
}

TEST(ApplyTheme, OurListGivesTheClientsNamesWhenTheBackupCannotBeRead) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    const std::wstring backup = In(folder, "ClientZips.txt.bak");
    const std::string client = kClientList + "\r\nYone.zip";
    ASSERT_TRUE(WriteFileBytes(list, client));
    // The first apply puts the client's four names in the backup, and our list then holds them
    // plus theme [3]'s package.
    ASSERT_TRUE(ApplyTheme(Themes(), Themes()[3], folder.path()).written());
    const std::string expected = client + "\r\n_ZS2UI.zip";

    // A backup too large to be a list (a byte over the limit), then a
    // folder in its place: our list holds the client's names.
    ASSERT_TRUE(DeleteFileW(backup.c_str()));
    // A backup of kListReadLimit + 1 bytes is not read as a list, so apply takes the names from
    // our current list and swaps only the theme's package.
    ASSERT_TRUE(WriteFileBytes(backup, std::string(kListReadLimit + 1, 'x')));
    InstallOutcome outcome = ApplyTheme(Themes(), Themes()[4], folder.path());
    EXPECT_TRUE(outcome.written());
    EXPECT_EQ(ReadFileBytes(list), expected);
    ASSERT_TRUE(DeleteFileW(backup.c_str()));
    // A folder under the backup's name cannot be read as a file, so apply again goes by our list.
    ASSERT_TRUE(CreateDirectoryW(backup.c_str(), nullptr));
    outcome = ApplyTheme(Themes(), Themes()[1], folder.path());
    EXPECT_TRUE(outcome.written());
    EXPECT_EQ(ReadFileBytes(list), client + "\r\n_ZdjjUI.zip");
}

TEST(ApplyTheme, AListWhoseNamesCannotBeReadIsRefusedAndNamed) {
    const std::string nulInName = "Aatrox.zip\r\nDa" + std::string(1, '\0') + "tas.zip";
    // Each case gives the list bytes, an optional backup, the file the refusal names, and the
    // first fault with its line counted from 1. In the last case the list holds only NUL bytes,
    // which counts as no list, so the backup's non-ASCII second line is the one refused.
    const struct {
        std::string list;
        std::optional<std::string> backup;
        const char* refused;  // the file named
        ListFault fault;
        std::size_t line;
    } cases[] = {
        {nulInName, std::nullopt, "ClientZips.txt", ListFault::Nul, 2},
        {Utf16(kClientList).substr(2), kClientList, "ClientZips.txt", ListFault::Nul, 1},
        {"Aatrox.zip\r\n\xce\xd2.zip", std::nullopt, "ClientZips.txt", ListFault::NotAscii, 2},
        {std::string(64, '\0'), "Aatrox.zip\r\n\xce\xd2.zip", "ClientZips.txt.bak",
         ListFault::NotAscii, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        TempFolder folder;
        const std::wstring list = In(folder, "ClientZips.txt");
        const std::wstring backup = In(folder, "ClientZips.txt.bak");
        ASSERT_TRUE(WriteFileBytes(list, c.list));
        if (c.backup) ASSERT_TRUE(WriteFileBytes(backup, *c.backup));
        const InstallOutcome outcome = ApplyTheme(Themes(), Themes()[2], folder.path());
        EXPECT_EQ(outcome.failure, Failure::UnreadableList);
        EXPECT_EQ(outcome.path, In(folder, c.refused));
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(outcome.faultLine, c.line);
        // Neither file changes and none is added: one entry, or two with a backup.
        EXPECT_EQ(ReadFileBytes(list), c.list);
        if (c.backup) EXPECT_EQ(ReadFileBytes(backup), *c.backup);
        EXPECT_EQ(folder.Names().size(), c.backup ? 2u : 1u);
    }

    // LF line ends that CR LF would make longer than any list is read: the
    // list is not written, so that restore can still read it.
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    // "Ab.zip\n" is 7 bytes, and the loop stops while the file is still within kListReadLimit, so
    // the list can be read. Writing each line end as CR LF adds one byte per line, which pushes
    // the rewritten list past the limit.
    std::string longList;
    while (longList.size() + 8 <= kListReadLimit) longList += "Ab.zip\n";
    ASSERT_TRUE(WriteFileBytes(list, longList));
    const InstallOutcome outcome = ApplyTheme(Themes(), Themes()[2], folder.path());
    // Apply refuses with ERROR_FILE_TOO_LARGE and leaves the list byte for byte as it was.
    EXPECT_EQ(outcome.failure, Failure::Write);
    EXPECT_EQ(outcome.path, list);
    EXPECT_EQ(outcome.error, static_cast<unsigned long>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(ReadFileBytes(list), longList);
}

TEST(RestoreOriginal, PutsTheBackupBackAndRemovesOnlyTheBytesOfOurPackages) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    ASSERT_TRUE(WriteFileBytes(list, kClientList));
    ASSERT_TRUE(LoadTheme(Themes()[3], folder.path()).written());
    ASSERT_TRUE(ApplyTheme(Themes(), Themes()[3], folder.path()).written());
    const std::string usersFile = "the user's own file under a package's name";
    // The user's own bytes under theme [4]'s package file name, which do not match that theme's
    // package.
    ASSERT_TRUE(WriteFileBytes(In(folder, Themes()[4].packageFileName), usersFile));

    // Restore writes the backup over the list. A package file is removed only when its bytes equal
    // the theme's package: theme [3]'s file is Removed, and the user's file is reported Different
    // and kept.
    const RestoreResult result = RestoreOriginal(Themes(), folder.path());
    EXPECT_TRUE(result.folderLookedAt);
    EXPECT_EQ(result.outcome.step, RestoreStep::WriteBackup);
    EXPECT_EQ(result.outcome.listError, 0u);
    ASSERT_EQ(result.outcome.packages.size(), 2u);
    EXPECT_EQ(result.outcome.packages[0].fileName, "_MNUI.zip");
    EXPECT_EQ(result.outcome.packages[0].result, PackageCheck::Result::Removed);
    EXPECT_EQ(result.outcome.packages[1].fileName, "_ZS2UI.zip");
    EXPECT_EQ(result.outcome.packages[1].result, PackageCheck::Result::Different);
    EXPECT_EQ(ReadFileBytes(list), kClientList);
    EXPECT_EQ(ReadFileBytes(In(folder, Themes()[4].packageFileName)), usersFile);
    // The backup is still there after restore.
    EXPECT_EQ(folder.Names(),
              (std::vector<std::wstring>{L"ClientZips.txt", L"ClientZips.txt.bak", L"_ZS2UI.zip"}));
}

TEST(RestoreOriginal, ABackupThatCannotBeReadChangesNothing) {
    TempFolder folder;
    const std::wstring list = In(folder, "ClientZips.txt");
    const std::wstring backup = In(folder, "ClientZips.txt.bak");
    // The list is theme [5]'s own list text, the backup is the client's list, and theme [5]'s
    // package is loaded.
    ASSERT_TRUE(WriteFileBytes(list, Themes()[5].clientZipsText));
    ASSERT_TRUE(WriteFileBytes(backup, kClientList));
    ASSERT_TRUE(LoadTheme(Themes()[5], folder.path()).written());
    RestoreResult result;
    {
        const ScopedHandle held = HoldWithoutSharing(backup);
        ASSERT_TRUE(held.valid());
        // While the backup is held, restore reads nothing it can go by. It reports the backup as
        // unread with a FileInUse error and changes neither the list nor the package.
        result = RestoreOriginal(Themes(), folder.path());
    }
    EXPECT_FALSE(result.folderLookedAt);
    EXPECT_EQ(result.unreadPath, backup);
    EXPECT_EQ(ClassifyWriteError(result.readError), WriteFailure::FileInUse) << result.readError;
    EXPECT_EQ(ReadFileBytes(list), Themes()[5].clientZipsText);
    EXPECT_EQ(ReadFileBytes(In(folder, Themes()[5].packageFileName)), Themes()[5].package);
}

}  // namespace
}  // namespace quorvel::testing
