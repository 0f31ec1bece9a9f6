// The load and apply commands: which files they write, what they say, the
// backup of the list they replace, the question before writing into a
// folder without a ClientZips.txt, and the folder they remember.
#include "app/theme_handlers.h"

#include "app/window_handlers.h"
#include "install_fixture.h"
#include "platform/file_io.h"
#include "platform/path_text.h"

namespace quorvel::testing {
namespace {

TEST_F(InstallTest, LoadWritesEachThemesPackageAndOnlyThemeOneSaysSoAfterTheWrite) {
    SetDirectory(folder);
    std::vector<std::wstring> written;
    for (const Theme& theme : ThemeCatalog()) {
        SCOPED_TRACE(theme.number);
        Select(theme.number);
        // The package carried in the program is the generated archive, whole.
        const auto generated = ReadFileIfThere(InBuildTree("packages/" + std::string(theme.packageFileName)));
        ASSERT_TRUE(generated.has_value());
        ASSERT_EQ(theme.package.size(), generated->size());
        ASSERT_TRUE(theme.package == *generated);

        const std::wstring path = PackagePath(theme.number);
        const std::vector<Shown> shown = Run(kLoadLink, path);
        EXPECT_TRUE(Holds(path, theme.package));
        if (theme.number == 1) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, kLoaded);
            EXPECT_EQ(shown[0].buttons, kMessageOkOnly);
            EXPECT_EQ(shown[0].title, kDefaultTitle);
            // Shown only once the package was completely in place.
            EXPECT_TRUE(shown[0].watchedFile == std::string(theme.package))
                << "the message came before the package was in place";
        } else {
            EXPECT_TRUE(shown.empty());
        }
        written.push_back(Widen(theme.packageFileName));
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(Listing(folder), written) << "stray files beside the packages";

    // Loading again replaces the package with the same bytes.
    Select(5);
    WriteFileBytes(PackagePath(5), "an older, longer, different file than the package .....");
    Run(kLoadLink);
    EXPECT_TRUE(Holds(PackagePath(5), ThemeByNumber(5).package));
}

TEST_F(InstallTest, ApplyWritesEachThemesListAndThemesTwoToSevenSaySoAfterTheWrite) {
    SetDirectory(folder);
    for (const Theme& theme : ThemeCatalog()) {
        SCOPED_TRACE(theme.number);
        Select(theme.number);
        const std::vector<Shown> shown = Run(kApplyLink, ListPath());
        const std::string list(theme.clientZipsText);
        EXPECT_TRUE(Holds(ListPath(), list));
        if (theme.number == 1) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, kApplied);
            EXPECT_EQ(shown[0].buttons, kMessageOkOnly);
            EXPECT_EQ(shown[0].title, kDefaultTitle);
            EXPECT_TRUE(shown[0].watchedFile == list)
                << "the success message came before the list was written";
        }
    }
    // Each list replaced one the program itself had written: no backup.
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"ClientZips.txt"});
}

TEST_F(InstallTest, AFolderEndingInABackslashGetsNoSecondOne) {
    // A drive root comes back from the picker as "X:\": the path is then
    // "X:\name".
    SetDirectory(folder + L"\\");
    Select(2);
    EXPECT_TRUE(Run(kLoadLink).empty());
    EXPECT_TRUE(Holds(PackagePath(2), ThemeByNumber(2).package));
}

TEST_F(InstallTest, ADriveRootIsWrittenInto) {
    // A real drive root: a spare drive letter mapped onto the folder.
    // Wine 8 accepts the mapping but resolves drive letters for file access
    // through its dosdevices folder only, so there the test cannot run;
    // on Windows the mapped drive is the folder.
    std::wstring drive;
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y' && drive.empty(); ++letter)
        if (!(used & (1u << (letter - L'A')))) drive = std::wstring(1, letter) + L":";
    const std::wstring target = L"\\??\\" + folder;  // an NT path, as the object manager wants it
    if (drive.empty() || !DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), target.c_str()))
        GTEST_SKIP() << "no spare drive letter could be mapped onto the folder";
    if (!Exists(drive + L"\\")) {
        DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                         drive.c_str(), target.c_str());
        GTEST_SKIP() << "the mapped drive does not reach the folder (Wine)";
    }
    SetDirectory(drive + L"\\");
    Select(1);
    const std::vector<Shown> shown = Run(kApplyLink);
    const std::vector<Shown> loaded = Run(kLoadLink);
    DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                     drive.c_str(), target.c_str());
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].text, kLoaded);
    EXPECT_TRUE(Holds(ListPath(), ThemeByNumber(1).clientZipsText));
    EXPECT_TRUE(Holds(PackagePath(1), ThemeByNumber(1).package));
}

TEST_F(InstallTest, AnEmptyBoxWritesNothingAndAsksForTheGameFolder) {
    // After a cancelled picker the box is empty; the paths would name the
    // root of the current drive.
    SetDirectory(L"");
    const bool rootHadPackage = Exists(L"\\_JDDTB2.zip");
    const bool rootHadList = Exists(L"\\ClientZips.txt");
    for (int theme : {1, 4}) {
        SCOPED_TRACE(theme);
        Select(theme);
        for (Control command : {kLoadLink, kApplyLink}) {
            const std::vector<Shown> shown = Run(command);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find(L"选择游戏目录"), std::wstring::npos);
            EXPECT_EQ(shown[0].text.find(L"成功"), std::wstring::npos);
        }
    }
    EXPECT_EQ(Exists(L"\\_JDDTB2.zip"), rootHadPackage);
    EXPECT_EQ(Exists(L"\\_MNUI.zip"), false);
    EXPECT_EQ(Exists(L"\\ClientZips.txt"), rootHadList);
}

TEST_F(InstallTest, TheStartTextNamesAFolderUnderTheProgramsFolder) {
    ASSERT_FALSE(startText.empty());
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::wstring relative = std::wstring(current) + L"\\" + startText;
    RemoveTree(relative);

    // No such folder: the write fails, and Load says so instead of claiming success.
    Select(1);
    std::vector<Shown> shown = Run(kLoadLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(L"找不到目标文件夹"), std::wstring::npos) << "got: " << shown.size();
    EXPECT_NE(shown[0].text.find(startText + L"\\_JDDTB2.zip"), std::wstring::npos);

    ASSERT_TRUE(CreateDirectoryW(relative.c_str(), nullptr));
    Select(3);
    EXPECT_TRUE(Run(kLoadLink).empty());
    EXPECT_TRUE(Holds(relative + L"\\_HKUI5.2.zip", ThemeByNumber(3).package));
    RemoveTree(relative);
}

// A failed write leaves the earlier file as it was, leaves nothing beside
// it, shows no success message and says which file and why.
TEST_F(InstallTest, FailedWritesKeepTheEarlierFileAndSayWhy) {
    const std::string earlier = "an earlier file that must survive";

    // Missing folder: Load (theme 1, which used to claim success) and Apply.
    const std::wstring missing = folder + L"\\no such folder";
    SetDirectory(missing);
    Select(1);
    std::vector<Shown> shown = Run(kLoadLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(missing + L"\\_JDDTB2.zip"), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"找不到目标文件夹"), std::wstring::npos);
    Select(5);
    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(missing + L"\\ClientZips.txt"), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"找不到目标文件夹"), std::wstring::npos);
    EXPECT_FALSE(Exists(missing));

    SetDirectory(folder);

    // A read-only package file.
    ASSERT_TRUE(WriteFileBytes(PackagePath(6), earlier));
    ASSERT_TRUE(SetFileAttributesW(PackagePath(6).c_str(), FILE_ATTRIBUTE_READONLY));
    Select(6);
    shown = Run(kLoadLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(PackagePath(6)), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"没有写入权限"), std::wstring::npos) << "got: " << shown[0].text.size();
    EXPECT_TRUE(Holds(PackagePath(6), earlier));

    // A read-only list that the program wrote itself (so no backup is due).
    ASSERT_TRUE(WriteFileBytes(ListPath(), std::string(ThemeByNumber(2).clientZipsText)));
    ASSERT_TRUE(SetFileAttributesW(ListPath().c_str(), FILE_ATTRIBUTE_READONLY));
    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(ListPath()), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"没有写入权限"), std::wstring::npos);
    EXPECT_TRUE(Holds(ListPath(), ThemeByNumber(2).clientZipsText));

    // A package file that another program holds open without sharing.
    ASSERT_TRUE(WriteFileBytes(PackagePath(7), earlier));
    HANDLE held = CreateFileW(PackagePath(7).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Select(7);
    shown = Run(kLoadLink);
    CloseHandle(held);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(PackagePath(7)), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"正被其他程序使用"), std::wstring::npos);
    EXPECT_TRUE(Holds(PackagePath(7), earlier));

    EXPECT_EQ(Listing(folder), (std::vector<std::wstring>{L"ClientZips.txt", L"_ZQ2UI.zip", L"_ZQUI.zip"}))
        << "a failed write left something behind";
}

// A folder where a file should be, or a list far too large to be one, is
// named as what it is (not blamed on permissions or a failed write), and
// nothing changes.
TEST_F(InstallTest, RefusalsNameWhatIsWrongAndChangeNothing) {
    SetDirectory(folder);
    const std::wstring inside = L"\\kept.txt";

    // A folder under the package's name.
    ASSERT_TRUE(CreateDirectoryW(PackagePath(3).c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(PackagePath(3) + inside, "kept"));
    MakeGameFolder();
    Select(3);
    std::vector<Shown> shown = Run(kLoadLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(L"无法写入文件“" + PackagePath(3) + L"”：这是一个文件夹，不是文件"),
              std::wstring::npos);
    EXPECT_TRUE(Holds(PackagePath(3) + inside, "kept"));

    // A folder under the list's name.
    ASSERT_TRUE(DeleteFileW(ListPath().c_str()));
    ASSERT_TRUE(CreateDirectoryW(ListPath().c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(ListPath() + inside, "kept"));
    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(ListPath()), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"这是一个文件夹，不是文件"), std::wstring::npos);
    EXPECT_EQ(shown[0].text.find(L"权限"), std::wstring::npos);
    EXPECT_TRUE(Holds(ListPath() + inside, "kept"));
    RemoveTree(ListPath());

    // A "list" of 100 MiB is kept whole and not replaced.
    {
        HANDLE large = CreateFileW(ListPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(large, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        size.QuadPart = LONGLONG{100} << 20;
        EXPECT_TRUE(SetFilePointerEx(large, size, nullptr, FILE_BEGIN) && SetEndOfFile(large));
        CloseHandle(large);
    }
    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(ListPath()), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"文件过大"), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"没有写入新的列表"), std::wstring::npos);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(ListPath().c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, ULONGLONG{100} << 20);
    EXPECT_FALSE(Exists(BackupPath()));
}

TEST_F(InstallTest, TheBackupHoldsTheNewestListThisProgramDidNotWrite) {
    SetDirectory(folder);
    const std::string own = "MyMod.zip\r\nAatrox.zip\r\nDatas.zip";
    // A short list of the client's: the theme's package goes last.
    auto with = [](const std::string& list, int theme) {
        return list + "\r\n" + std::string(ThemeByNumber(theme).packageFileName);
    };
    ASSERT_TRUE(WriteFileBytes(ListPath(), own));
    Select(3);
    std::vector<Shown> shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kApplied);
    EXPECT_TRUE(Holds(BackupPath(), own));
    EXPECT_TRUE(Holds(ListPath(), with(own, 3)));

    // Applying over the program's own list keeps the backup.
    Select(1);
    EXPECT_TRUE(Run(kApplyLink).empty());
    EXPECT_TRUE(Holds(BackupPath(), own));

    // The client writes a newer list of its own (an update): it takes the
    // older one's place in the backup.
    const std::string updated = own + "\r\nYone.zip";
    ASSERT_TRUE(WriteFileBytes(ListPath(), updated));
    Select(6);
    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kApplied);
    EXPECT_TRUE(Holds(BackupPath(), updated));
    EXPECT_TRUE(Holds(ListPath(), with(updated, 6)));

    // A list left as NUL bytes (a crash while it was written) is no list:
    // the real one stays in the backup, and apply goes by it.
    ASSERT_TRUE(WriteFileBytes(ListPath(), std::string(600, '\0')));
    Select(2);
    ASSERT_EQ(Run(kApplyLink).size(), 1u);
    EXPECT_TRUE(Holds(BackupPath(), updated));
    EXPECT_TRUE(Holds(ListPath(), with(updated, 2)));
    EXPECT_EQ(Listing(folder),
              (std::vector<std::wstring>{L"ClientZips.txt", L"ClientZips.txt.bak"}))
        << "a backup write left something behind";
}

TEST_F(InstallTest, ThemeSurvivesAClientUpdateAndRestoreGivesBackTheUpdatedList) {
    SetDirectory(folder);
    // The client's list with a name the standard one lacks and without one
    // it has; then the patcher's next list, one more package at the end.
    std::string v1 = kClientList;
    v1.replace(v1.find("Jinx.zip"), 8, "Zeri.zip");
    const std::string v2 = v1 + "\r\nNewChampion.zip";
    auto applied = [](std::string list) {
        return list.insert(list.find("Datas1.zip\r\n") + 12, "_MNUI.zip\r\n");
    };
    ASSERT_TRUE(WriteFileBytes(ListPath(), v1));
    Select(4);
    Run(kLoadLink);
    Run(kApplyLink);
    EXPECT_TRUE(Holds(ListPath(), applied(v1)));
    EXPECT_TRUE(Holds(BackupPath(), v1));
    EXPECT_NE(HintText().find(L"已应用：马年UI（游戏自己的列表，保留了其中 1 个"), std::wstring::npos);

    // The client's update writes its list over ours: the folder check says
    // the theme is off, and the next Apply puts it into the new list.
    ASSERT_TRUE(WriteFileBytes(ListPath(), v2));
    Browse(folder);
    EXPECT_NE(HintText().find(L"UI已不再生效"), std::wstring::npos);
    EXPECT_EQ(HintColor().bgr, 0x0000FFu) << "in red";
    Run(kApplyLink);
    EXPECT_TRUE(Holds(ListPath(), applied(v2)));
    EXPECT_TRUE(Holds(BackupPath(), v2));
    EXPECT_NE(HintText().find(L"保留了其中 2 个"), std::wstring::npos);

    // Restore gives back the updated list byte for byte.
    RestoreOriginalClient();
    EXPECT_TRUE(SettleBesideWork());
    EXPECT_TRUE(Holds(ListPath(), v2));
    EXPECT_EQ(GetFileAttributesW(PackagePath(4).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InstallTest, OnTheStandardListApplyWritesTheThemesListByteForByte) {
    SetDirectory(folder);
    MakeGameFolder();
    Select(7);
    Run(kLoadLink);
    Run(kApplyLink);
    EXPECT_TRUE(Holds(ListPath(), ThemeByNumber(7).clientZipsText));
    EXPECT_TRUE(Holds(BackupPath(), kClientList));
    EXPECT_NE(HintText().find(L"已应用：王者UI 3（标准列表）"), std::wstring::npos);
}

TEST_F(InstallTest, TheUsersListStaysWhenNoBackupCanBeMade) {
    SetDirectory(folder);
    const std::string own = "MyMod.zip\r\nDatas.zip";

    // The backup name is taken by a folder.
    ASSERT_TRUE(WriteFileBytes(ListPath(), own));
    ASSERT_TRUE(CreateDirectoryW(BackupPath().c_str(), nullptr));
    Select(4);
    std::vector<Shown> shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(BackupPath()), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"没有写入新的列表"), std::wstring::npos);
    EXPECT_TRUE(Holds(ListPath(), own));
    RemoveDirectoryW(BackupPath().c_str());

    // The list is held open without sharing, so it cannot even be read.
    HANDLE held = CreateFileW(ListPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Select(1);
    shown = Run(kApplyLink);
    CloseHandle(held);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(ListPath()), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"正被其他程序使用"), std::wstring::npos);
    EXPECT_TRUE(Holds(ListPath(), own));
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"ClientZips.txt"});
}

TEST_F(InstallTest, AFolderWithoutAListIsQuestionedAndNoWritesNothing) {
    SetDirectory(folder);
    runtime.answerYes = false;
    for (int theme : {1, 4}) {
        SCOPED_TRACE(theme);
        Select(theme);
        const struct {
            Control link;
            std::wstring file;
        } commands[] = {{kLoadLink, Widen(ThemeByNumber(theme).packageFileName)},
                        {kApplyLink, L"ClientZips.txt"}};
        for (const auto& command : commands) {
            runtime.questions.clear();
            EXPECT_TRUE(Run(command.link).empty()) << "a message after No";
            ASSERT_EQ(runtime.questions.size(), 1u);
            EXPECT_EQ(runtime.questions[0].title, L"这可能不是游戏目录");
            EXPECT_NE(runtime.questions[0].text.find(L"“" + folder + L"”"), std::wstring::npos);
            EXPECT_NE(runtime.questions[0].text.find(L"看起来不是游戏目录"), std::wstring::npos);
            EXPECT_NE(runtime.questions[0].text.find(command.file), std::wstring::npos);
        }
    }
    EXPECT_TRUE(Listing(folder).empty()) << "No wrote something";
    EXPECT_FALSE(RegistryGameFolder().has_value()) << "No remembered the folder";

    // Yes writes.
    runtime.answerYes = true;
    Select(4);
    Run(kLoadLink);
    EXPECT_TRUE(Holds(PackagePath(4), ThemeByNumber(4).package));

    // A folder that holds a ClientZips.txt is not questioned, nor one that
    // does not exist (the write then says that it is missing).
    MakeGameFolder();
    runtime.questions.clear();
    Run(kLoadLink);
    Run(kApplyLink);
    SetDirectory(folder + L"\\no such folder");
    ASSERT_EQ(Run(kLoadLink).size(), 1u);
    EXPECT_TRUE(runtime.questions.empty());
}

// The real question box: "No" is its default button, so Enter answers No.
HWND g_questionBox = nullptr;
int g_focusedButton = 0;
std::wstring g_questionTitle;

void CALLBACK PressEnterOnTheQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    g_questionBox = box;
    wchar_t title[64] = {};
    GetWindowTextW(box, title, 64);
    g_questionTitle = title;
    HWND focus = GetFocus();
    g_focusedButton = focus ? GetDlgCtrlID(focus) : 0;
    PostMessageW(focus ? focus : box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(focus ? focus : box, WM_KEYUP, VK_RETURN, 0);
}

TEST_F(InstallTest, TheRealQuestionAnswersNoOnEnter) {
    SetDirectory(folder);
    runtime.realQuestion = true;
    Select(5);
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, PressEnterOnTheQuestion);
    const std::vector<Shown> shown = Run(kApplyLink);
    KillTimer(nullptr, timer);
    ASSERT_NE(g_questionBox, nullptr) << "no question box appeared";
    EXPECT_EQ(g_focusedButton, IDNO);
    EXPECT_EQ(g_questionTitle, L"这可能不是游戏目录");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Listing(folder).empty()) << "Enter wrote the list";
    EXPECT_TRUE(IsWindowEnabled(MainWindow())) << "the main window must be usable again";
}

TEST_F(InstallTest, TheFolderOfTheLastSuccessfulCommandIsRemembered) {
    SetDirectory(folder);
    MakeGameFolder();
    Select(2);
    ASSERT_FALSE(RegistryGameFolder().has_value());
    Run(kLoadLink);
    EXPECT_EQ(RegistryGameFolder(), folder);

    // A failed write, and No to the question, leave it as it was.
    SetDirectory(folder + L"\\no such folder");
    ASSERT_EQ(Run(kApplyLink).size(), 1u);
    EXPECT_EQ(RegistryGameFolder(), folder);
    const std::wstring other = folder + L"\\其他 文件夹";
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    SetDirectory(other);
    runtime.answerYes = false;
    Run(kApplyLink);
    EXPECT_EQ(RegistryGameFolder(), folder);

    // A successful apply elsewhere takes its place.
    runtime.answerYes = true;
    Run(kApplyLink);
    EXPECT_EQ(RegistryGameFolder(), other);

    // Nothing but that one value is kept.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD subkeys = 0, values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 1u);
}

TEST_F(InstallTest, TheNextStartShowsTheRememberedFolderWhileItExists) {
    const std::wstring startCaption = HintText();
    SetDirectory(folder);
    MakeGameFolder();
    Select(4);
    Run(kLoadLink);
    Run(kApplyLink);

    // The window shows with the remembered folder in the box (a command
    // clicked at once goes there); the check beside it follows.
    auto restart = [&](const std::wstring& shownAtOnce) {
        DestroyWindow(MainWindow());
        ProcessEvents();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ASSERT_NE(LoadStartWindow(), nullptr);
        ASSERT_EQ(Window().FolderBoxText(), shownAtOnce);
        RestoreRememberedFolder([] {});
        EXPECT_TRUE(SettleBesideWork());
    };
    // What an interrupted write of this program left (a process that no
    // longer runs), and files that only look alike: only the first goes.
    const std::wstring package = JoinPath(folder, L"_MNUI.zip");
    const std::wstring leftover = package + L".4000000000-0badf00d.tmp";
    const std::wstring others[] = {JoinPath(folder, L"notes.txt.12-0badf00d.tmp"),
                                   package + L".12-0badf00.tmp", package + L".12-0BADF00D.tmp",
                                   package + L".-0badf00d.tmp"};
    for (const std::wstring& path : others) ASSERT_TRUE(WriteFileAtomically(path, "x", nullptr));
    ASSERT_TRUE(WriteFileAtomically(leftover, "half a package", nullptr));
    restart(folder);
    EXPECT_EQ(Window().FolderBoxText(), folder);
    EXPECT_EQ(HintText(), L"已应用：马年UI（标准列表）");
    EXPECT_EQ(HintColor(), Color{0});
    EXPECT_EQ(LookAtPath(leftover).kind, PathKind::Missing);
    for (const std::wstring& path : others) EXPECT_EQ(LookAtPath(path).kind, PathKind::File) << path;

    // The folder is gone: the box returns to its start text, the line keeps its caption.
    RemoveTree(folder);
    restart(folder);
    EXPECT_EQ(Window().FolderBoxText(), startText);
    EXPECT_EQ(HintText(), startCaption);

    // Nothing remembered.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue);
    restart(startText);
    EXPECT_EQ(Window().FolderBoxText(), startText);
}

// Run by tests/full_disk/run_full_disk.sh, which mounts a 320 KB tmpfs and
// names it in QUORVEL_FULL_DISK_DIR; skipped when run on its own.
TEST_F(InstallTest, FullDiskKeepsTheEarlierFileAndSaysTheDiskIsFull) {
    wchar_t unixPath[1024];
    const DWORD length = GetEnvironmentVariableW(L"QUORVEL_FULL_DISK_DIR", unixPath, 1024);
    if (length == 0 || length >= 1024) GTEST_SKIP() << "no small disk prepared";
    std::wstring small = unixPath;
    std::replace(small.begin(), small.end(), L'/', L'\\');
    if (!small.empty() && small[0] == L'\\') small = L"Z:" + small;  // Wine's drive for "/"
    const std::wstring package = small + L"\\_ZQUI.zip";
    const std::wstring list = small + L"\\ClientZips.txt";
    const std::string earlier = "an earlier package that must survive";
    DeleteFileW(package.c_str());
    DeleteFileW(list.c_str());
    ASSERT_TRUE(WriteFileBytes(package, earlier));
    // Nearly fill the disk, so that even a list no longer fits.
    const std::wstring filler = small + L"\\filler";
    ASSERT_TRUE(WriteFileBytes(filler, std::string(300 * 1024, 'x')));
    while (WriteFileBytes(filler + std::to_wstring(Listing(small).size()), std::string(512, 'x'))) {
    }

    SetDirectory(small);
    Select(6);  // 1.8 MB
    std::vector<Shown> shown = Run(kLoadLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(package), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"磁盘空间不足"), std::wstring::npos);
    EXPECT_TRUE(Holds(package, earlier));

    shown = Run(kApplyLink);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(list), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L"磁盘空间不足"), std::wstring::npos);
    EXPECT_FALSE(Exists(list));
    for (const std::wstring& name : Listing(small))
        EXPECT_TRUE(name == L"_ZQUI.zip" || name.rfind(L"filler", 0) == 0) << "left behind: " << name.size();

    for (const std::wstring& name : Listing(small)) DeleteFileW((small + L"\\" + name).c_str());
}

}  // namespace
}  // namespace quorvel::testing
