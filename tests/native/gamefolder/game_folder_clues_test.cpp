/*
 * Tests how folders are found for a search for the game. FolderFromLocation and FolderFromCommand
 * turn an install-location value, or an icon or uninstall command, into a local folder, or into an
 * empty string when the value gives none. PlanSearchPlaces orders and removes duplicates from the
 * places to search, with a depth for each. FolderKey makes spellings of one folder compare equal.
 * InterestOfFolder decides, from a folder's parent and name, whether it is never searched,
 * searched first or searched as usual.
 */
#include "gamefolder/game_folder_clues.h"

#include <gtest/gtest.h>

#include <string>


namespace quorvel {
namespace {

// The value is trimmed of spaces and outer quotes, '/' becomes '\', doubled separators collapse,
// and a trailing separator is dropped except at a drive root; "E:" becomes "E:\". Network paths,
// relative paths, drive-relative paths such as "C:Client", two quoted paths and blank values give
// "".
TEST(UninstallFolder, FromInstallLocation) {
    const struct {
        const wchar_t* value;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Games\\Client", L"C:\\Games\\Client"},
        {L"C:\\Games\\Client\\", L"C:\\Games\\Client"},
        {L"  \"D:\\Game Client\\\"  ", L"D:\\Game Client"},
        {L"d:/games//client/", L"d:\\games\\client"},
        {L"E:\\", L"E:\\"},
        {L"E:", L"E:\\"},
        {L"E:\\\\", L"E:\\"},
        {L"\\\\server\\share\\Client", L""},  // network folders are not searched
        {L"Client", L""},
        {L"C:Client", L""},
        {L"\"C:\\a\" \"C:\\b\"", L""},
        {L"", L""},
        {L"   ", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderFromLocation(c.value), c.folder) << c.value;
    }
}

// The program path is cut from its arguments: at the closing quote, at a ",index" icon suffix, or
// at " /". Its folder is returned, and a file at a drive root gives the root itself. Commands that
// do not start with an absolute local path, network paths, a value ending in a separator and empty
// quotes give "".
TEST(UninstallFolder, FromIconOrUninstallCommand) {
    const struct {
        const wchar_t* value;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Games\\Client\\Client.exe", L"C:\\Games\\Client"},
        {L"C:\\Games\\Client\\Client.exe,0", L"C:\\Games\\Client"},
        {L"C:\\Games\\Client\\Client.exe,-101", L"C:\\Games\\Client"},
        {L"\"C:\\Program Files\\Game Client\\Client.exe\",0", L"C:\\Program Files\\Game Client"},
        {L"\"C:\\Program Files\\Game Client\\uninst.exe\" /S /D=x", L"C:\\Program Files\\Game Client"},
        {L"C:\\Program Files\\Game Client\\uninst.exe /S", L"C:\\Program Files\\Game Client"},
        {L"C:\\Program Files\\Game Client\\unins000.EXE", L"C:\\Program Files\\Game Client"},
        {L"C:\\Game\\icon.ico", L"C:\\Game"},
        {L"C:\\Game\\setup.dll,5", L"C:\\Game"},
        {L"C:\\Game\\uninstall /S", L"C:\\Game"},       // no ending: arguments from " /"
        {L"C:\\Game\\uninstall", L"C:\\Game"},
        {L"C:\\uninst.exe", L"C:\\"},
        {L"\"C:\\Game\\uninst.exe", L"C:\\Game"},        // quote never closed
        {L"  C:/Game/uninst.exe  ", L"C:\\Game"},
        {L"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}", L""},
        {L"rundll32.exe C:\\Game\\x.dll,Uninstall", L""},
        {L"\\\\server\\share\\uninst.exe", L""},
        {L"C:\\Game\\", L""},
        {L"\"\"", L""},
        {L",0", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderFromCommand(c.value), c.folder) << c.value;
    }
}

// The entries come first, in the order given, with depth 2. Each drive then adds its Program Files
// and Program Files (x86), and the drive roots come last, all with depth 3. A folder named both
// ways appears once, where the entry put it, with the larger depth.
TEST(SearchPlan, UninstallFoldersFirstThenProgramFilesThenDriveRoots) {
    const auto places = PlanSearchPlaces({L"D:\\Games\\Client", L"C:\\Program Files"},
                                         {L"C:\\", L"D:\\"});
    const struct {
        const wchar_t* folder;
        int depth;
    } expected[] = {
        {L"D:\\Games\\Client", 2},
        {L"C:\\Program Files", 3},  // named by an entry and a drive: the larger depth
        {L"C:\\Program Files (x86)", 3},
        {L"D:\\Program Files", 3},
        {L"D:\\Program Files (x86)", 3},
        {L"C:\\", 3},
        {L"D:\\", 3},
    };
    // ASSERT stops the test here, so the loop below cannot index past either array.
    ASSERT_EQ(places.size(), std::size(expected));
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].folder, expected[i].folder) << i;
        EXPECT_EQ(places[i].depth, expected[i].depth) << i;
    }
}

// Spellings that differ only in case, slash direction or a trailing separator count as one folder,
// and the first spelling is kept. An empty entry is dropped, and the parent folder stays a place
// of its own.
TEST(SearchPlan, SameFolderInOtherSpellingIsKeptOnce) {
    const auto places = PlanSearchPlaces(
        {L"C:\\Games\\Client", L"c:\\GAMES\\client", L"C:/Games/Client/", L"", L"C:\\Games"}, {});
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].folder, L"C:\\Games\\Client");
    EXPECT_EQ(places[1].folder, L"C:\\Games");
    EXPECT_EQ(FolderKey(L"C:\\Games\\Client\\"), FolderKey(L"c:/games/CLIENT"));
    // A folder's key must not match another folder whose name only begins the same way.
    EXPECT_NE(FolderKey(L"C:\\Games\\Client"), FolderKey(L"C:\\Games\\Client2"));
}

// An empty parent stands for a drive root. Some system names are excluded only at the root, some
// only under a given parent (matched in any case), and some anywhere. Game-related names are
// Likely at the root or under Program Files. Anything else, including near-miss names and an empty
// name, is Ordinary.
TEST(FolderInterest, SystemFoldersAreNeverSearchedAndGameNamesFirst) {
    const struct {
        const wchar_t* parent;
        const wchar_t* name;
        FolderInterest interest;
    } cases[] = {
        {L"", L"Windows", FolderInterest::Never},
        {L"", L"WINDOWS", FolderInterest::Never},
        {L"Games", L"Windows", FolderInterest::Ordinary},  // only the root's
        {L"", L"$Recycle.Bin", FolderInterest::Never},
        {L"Backup", L"$RECYCLE.BIN", FolderInterest::Never},
        {L"", L"System Volume Information", FolderInterest::Never},
        {L"Windows", L"WinSxS", FolderInterest::Never},
        {L"ProgramData", L"Microsoft", FolderInterest::Never},
        {L"programdata", L"Package Cache", FolderInterest::Never},
        {L"Program Files", L"Microsoft", FolderInterest::Ordinary},
        {L"web", L"node_modules", FolderInterest::Never},
        {L"", L"Recovery", FolderInterest::Never},
        {L"Tools", L"Recovery", FolderInterest::Ordinary},
        {L"", L"Games", FolderInterest::Likely},
        {L"", L"WeGameApps", FolderInterest::Likely},
        {L"Program Files", L"Riot Games", FolderInterest::Likely},
        {L"", L"腾讯游戏", FolderInterest::Likely},
        {L"腾讯游戏", L"英雄联盟", FolderInterest::Likely},
        {L"Program Files (x86)", L"Steam", FolderInterest::Likely},
        {L"", L"a00", FolderInterest::Ordinary},
        {L"", L"Gam", FolderInterest::Ordinary},
        {L"", L"", FolderInterest::Ordinary},
    };
    for (const auto& c : cases) {
        // &c - cases gives the case's index, because c refers into the array.
        EXPECT_EQ(InterestOfFolder(c.parent, c.name), c.interest) << "case " << (&c - cases);
    }
}

}  // namespace
}  // namespace quorvel
