/*
 * Tests the client list rules: ClassifyList sorts a list's bytes into ours, the client's, foreign
 * or unreadable; DecideBackup and DecideRestore choose what happens to the backup file;
 * ChooseClientList picks which file supplies the client's names; and ListToApply builds the text a
 * theme writes. Themes() builds the catalogue once, and each theme's clientZipsText is the list
 * this program writes for it. Folder replays apply and restore on two in-memory optionals, so runs
 * of applies, client overwrites and crashes can be checked end to end. In Folder::Apply both
 * decisions read the list as it was before the write, so the list is replaced last.
 */
#include "themes/client_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>


namespace quorvel {
namespace {

// Passed to MakeThemeCatalog as the per-theme lookup, and answers every number with an empty view.
std::string_view NoPackage(int) {
    return {};
}

// The function-local static builds the catalogue once and shares it across tests, so the Theme
// addresses compared against content.theme are the same objects on every call.
const ThemeList& Themes() {
    static const ThemeList themes = MakeThemeCatalog(NoPackage);
    return themes;
}
// number is 1-based, like theme.number, so Ours(4) is the text of Themes()[3]; the result is a
// copy that callers may edit.
std::string Ours(int number) {
    return std::string(Themes()[number - 1].clientZipsText);
}

// Lists of the kinds a game folder meets.
const std::string kClientV1 = "Aatrox.zip\r\nCharacters.zip\r\nDatas.zip\r\nPatchData.zip";
// One line longer than kClientV1, so it differs from a backup holding V1 and counts as a newer
// client list.
const std::string kClientV2 = kClientV1 + "\r\nYone.zip";  // after a client update
// An existing but empty list file, which is not the same as a missing file (nullopt in the tables
// below).
const std::string kEmpty;
// 583 zero bytes, the same length as the first theme's own list in the catalogue test.
const std::string kZeroed(583, '\0');  // what a crash mid-write can leave
const std::string kUnreadable = "Aatrox.zip\r\n\xce\xd2\xb5\xc4.zip";  // a name in code page 936

// Drops theme 4's package line, leaving only the standard names, which must then classify as the
// client's. The line must be present: find would return npos and erase would throw.
std::string WithoutLine19(std::string list) {
    const std::string line = "\r\n_MNUI.zip";
    return list.erase(list.find(line), line.size());
}

// Each catalogue list is Ours, points at its own theme and is standard. Edited lists that still
// name a package are Ours but not standard. Lists without a package are the client's when they
// hold a usable name.zip line, and foreign otherwise.
TEST(ClientList, TellsOurListsFromTheClientsAndFromNoListAtAll) {
    for (const Theme& theme : Themes()) {
        const ListContent content = ClassifyList(theme.clientZipsText, Themes());
        EXPECT_EQ(content.kind, ListKind::Ours) << theme.number;
        EXPECT_EQ(content.theme, &theme);
        EXPECT_TRUE(content.standard);
    }
    // Any list naming a theme package is one this program wrote: the
    // theme is the one whose package it names first.
    const struct {
        std::string bytes;
        int theme;
        // Names beyond the standard ones and the theme packages: in the third row Yone.zip and
        // MyMod.zip give 2, while Aatrox.zip is standard.
        size_t ownNames;
    } ours[] = {
        {Ours(4) + "\r\n", 4, 0},
        {kClientV1 + "\r\n_zqui.ZIP", 6, 0},  // Aatrox, Characters, Datas, PatchData are standard
        {"Yone.zip\r\n  _MNUI.zip \r\nAatrox.zip\r\nMyMod.zip\r\n_JDDTB2.zip", 4, 2},
    };
    for (const auto& c : ours) {
        const ListContent content = ClassifyList(c.bytes, Themes());
        EXPECT_EQ(content.kind, ListKind::Ours) << c.bytes;
        EXPECT_EQ(content.theme, &Themes()[c.theme - 1]) << c.bytes;
        // Even Ours(4) with one trailing CR LF yields standard false, so any edit clears the flag.
        EXPECT_FALSE(content.standard) << c.bytes;
        EXPECT_EQ(content.ownNames, c.ownNames) << c.bytes;
    }
    struct Case {
        std::string bytes;
        ListKind kind;
        const char* what;
    };
    // None of these name a theme package, so theme stays nullptr; the last five hold no usable
    // name.zip line and are Foreign.
    const Case cases[] = {
        {kClientV1, ListKind::Client, "the client's own list"},
        {WithoutLine19(Ours(4)), ListKind::Client, "ours without the theme's line"},
        {"Aatrox.zip\nDatas.zip\n", ListKind::Client, "LF line breaks"},
        {"# my mods\r\nMyMod.ZIP  \r\n\r\n", ListKind::Client,
         "a comment, upper case, spaces, blank line"},
        {kEmpty, ListKind::Foreign, "an empty file"},
        {kZeroed, ListKind::Foreign, "NUL bytes"},
        {" \t\r\n" + kZeroed + "\r\n", ListKind::Foreign, "blanks and NUL bytes"},
        {"hello world\r\n", ListKind::Foreign, "no .zip line"},
        {".zip\r\nzip", ListKind::Foreign, "no file name before .zip"},
    };
    for (const Case& c : cases) {
        const ListContent content = ClassifyList(c.bytes, Themes());
        EXPECT_EQ(content.kind, c.kind) << c.what;
        EXPECT_EQ(content.theme, nullptr) << c.what;
    }
}

// A null pointer stands for a missing file and becomes nullopt; otherwise the result views the
// pointed string, which must outlive its use.
std::optional<std::string_view> Maybe(const std::string* bytes) {
    return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
}

// Rules checked: our list never enters the backup; a missing list keeps the backup; identical
// bytes keep it; a different client list replaces it. A damaged list replaces only a missing or
// damaged backup, never one with names, readable or not.
TEST(ClientList, TheBackupTakesTheNewestListThisProgramDidNotWrite) {
    const std::string ours3 = Ours(3);
    struct Case {
        const std::string* list;
        const std::string* backup;
        BackupStep step;
        const char* what;
    };
    const Case cases[] = {
        {nullptr, nullptr, BackupStep::Keep, "no list"},
        {nullptr, &kClientV1, BackupStep::Keep, "no list, a backup"},
        {&ours3, nullptr, BackupStep::Keep, "our list is never kept"},
        {&ours3, &kClientV1, BackupStep::Keep, "our list never replaces a backup"},
        {&kClientV1, nullptr, BackupStep::Replace, "the first backup"},
        {&kClientV1, &kClientV1, BackupStep::Keep, "the same list"},
        {&kClientV2, &kClientV1, BackupStep::Replace, "a client update"},
        {&kClientV1, &ours3, BackupStep::Replace, "a backup that holds one of ours"},
        {&kEmpty, nullptr, BackupStep::Replace,
         "a damaged list is kept when there is nothing else"},
        {&kZeroed, &kClientV1, BackupStep::Keep, "a damaged list never replaces a real one"},
        {&kZeroed, &kEmpty, BackupStep::Replace, "a damaged list replaces another damaged one"},
        {&kZeroed, &kUnreadable, BackupStep::Keep,
         "a damaged list never replaces one whose names cannot be read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideBackup(Maybe(c.list), Maybe(c.backup), Themes()), c.step) << c.what;
}

// NoBackup whenever there is no backup, BackupIsOurs when the backup itself is ours, and
// WriteBackup for our, missing or damaged lists. An equal list gives ListIsOriginal; a differing
// client list or an unreadable one gives ListIsNewer, so restore never writes over names it did
// not put there.
TEST(ClientList, RestoreWritesTheBackupOnlyOverWhatItShouldUndo) {
    const std::string ours5 = Ours(5);
    struct Case {
        const std::string* list;
        const std::string* backup;
        RestoreStep step;
        const char* what;
    };
    const Case cases[] = {
        {&ours5, nullptr, RestoreStep::NoBackup, "our list without a backup"},
        {nullptr, nullptr, RestoreStep::NoBackup, "nothing at all"},
        {&kClientV1, &ours5, RestoreStep::BackupIsOurs, "a backup that is one of ours"},
        {&ours5, &kClientV1, RestoreStep::WriteBackup, "our list"},
        {nullptr, &kClientV1, RestoreStep::WriteBackup, "the list was removed"},
        {&kZeroed, &kClientV1, RestoreStep::WriteBackup, "a damaged list"},
        {&kClientV1, &kClientV1, RestoreStep::ListIsOriginal, "already restored"},
        {&kClientV2, &kClientV1, RestoreStep::ListIsNewer, "a client update after the last apply"},
        {&kUnreadable, &kClientV1, RestoreStep::ListIsNewer, "names that cannot be read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideRestore(Maybe(c.list), Maybe(c.backup), Themes()), c.step) << c.what;
}

// A game folder as apply, the client and restore leave it, run through the
// two decisions the way the commands use them.
struct Folder {
    // nullopt means the folder has no list file.
    std::optional<std::string> list;
    // nullopt means no backup file exists.
    std::optional<std::string> backup;

    // False when apply refuses (nothing is changed).
    bool Apply(int theme) {
        // These views point into list and backup, and assigning either member leaves them
        // dangling, so every read of them comes before the two assignments at the end.
        const auto maybeList = list ? std::optional<std::string_view>(*list) : std::nullopt;
        const auto maybeBackup = backup ? std::optional<std::string_view>(*backup) : std::nullopt;
        const ClientListChoice choice = ChooseClientList(maybeList, maybeBackup, Themes());
        // Apply refuses when either file's names cannot be read, so both files stay as they were.
        if (choice.unreadable != ListFile::None) return false;
        // choice.names says which file supplies the client's names; with None, ListToApply writes
        // the theme's own catalogue list, as the no-client case in the apply test shows.
        const std::optional<std::string_view> client = choice.names == ListFile::List ? maybeList
                                                       : choice.names == ListFile::Backup
                                                           ? maybeBackup
                                                           : std::nullopt;
        std::string applied = ListToApply(Themes()[theme - 1], client, Themes());
        // Decided on the pre-apply list; on Replace the old list is copied into the backup before
        // it is overwritten.
        if (DecideBackup(maybeList, maybeBackup, Themes()) == BackupStep::Replace) backup = list;
        list = std::move(applied);
        return true;
    }
    // Only WriteBackup changes the list; every other step leaves both files untouched.
    RestoreStep Restore() {
        const RestoreStep step = DecideRestore(
            list ? std::optional<std::string_view>(*list) : std::nullopt,
            backup ? std::optional<std::string_view>(*backup) : std::nullopt, Themes());
        if (step == RestoreStep::WriteBackup) list = backup;
        return step;
    }
};

TEST(ClientList, RestoreAfterAnyRunOfAppliesGivesBackTheNewestClientList) {
    Folder folder{kClientV1, std::nullopt};
    // The first apply sees V1 with no backup, so V1 is backed up; the two applies that follow see
    // our own list, so the backup stays V1.
    folder.Apply(2);
    folder.Apply(5);
    folder.Apply(5);
    EXPECT_EQ(folder.Restore(), RestoreStep::WriteBackup);
    EXPECT_EQ(folder.list, kClientV1);

    // The client updates its list over ours; the next apply keeps the new one.
    folder.Apply(3);
    // Simulates the client writing V2 over our list; Apply(7) then finds a client list that
    // differs from the V1 backup, and Replace stores V2.
    folder.list = kClientV2;
    folder.Apply(7);
    folder.Apply(1);
    EXPECT_EQ(folder.backup, kClientV2);
    EXPECT_EQ(folder.Restore(), RestoreStep::WriteBackup);
    EXPECT_EQ(folder.list, kClientV2);
    // The list now equals the backup, so nothing is written.
    EXPECT_EQ(folder.Restore(), RestoreStep::ListIsOriginal);

    // A crash leaves the list zeroed: the real list stays in the backup.
    folder.Apply(4);
    // The zeroed list is Foreign: the V2 backup is kept, and ChooseClientList takes the names from
    // the backup.
    folder.list = kZeroed;
    folder.Apply(6);
    EXPECT_EQ(folder.Restore(), RestoreStep::WriteBackup);
    EXPECT_EQ(folder.list, kClientV2);

    // A fresh folder without a list: nothing to give back.
    Folder fresh;
    // With no list and no backup, the theme's catalogue list is written and DecideBackup keeps the
    // (absent) backup.
    fresh.Apply(2);
    EXPECT_FALSE(fresh.backup.has_value());
    EXPECT_EQ(fresh.Restore(), RestoreStep::NoBackup);
    EXPECT_EQ(fresh.list, Ours(2));
}

// The 29 standard names in the standard order, joined by `separator`.
std::string StandardList(const char* separator = "\r\n") {
    // Theme 1's 30-line list minus its package line leaves the 29 standard names.
    std::string list = Ours(1);
    list.erase(list.find("\r\n_JDDTB2.zip"), std::string("\r\n_JDDTB2.zip").size());
    std::string joined;
    // Walks lines split on CR LF: on the last line end is npos and substr takes the rest, and
    // separator goes only between lines, so there is none at the end.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t end = list.find("\r\n", at);
        joined += list.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? end : end + 2;
        if (at != std::string::npos) joined += separator;
    }
    return joined;
}

TEST(ClientList, ApplyKeepsEveryNameOfTheClientsListAndPutsTheThemeAfterDatas1) {
    // Themes()[3] is theme 4, whose package is _MNUI.zip.
    const Theme& mn = Themes()[3];
    // The standard list with Yone.zip added and Lucian.zip gone.
    std::string updated = StandardList();
    // 10 is the length of "Lucian.zip".
    updated.replace(updated.find("Lucian.zip"), 10, "Yone.zip");
    std::string expectedUpdated = updated;
    // 12 is the length of "Datas1.zip\r\n", so the package line lands right after Datas1.zip.
    expectedUpdated.insert(expectedUpdated.find("Datas1.zip\r\n") + 12, "_MNUI.zip\r\n");
    std::string twenty;
    // Builds P1.zip through P20.zip joined by CR LF, with no Datas1.zip.
    for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? "\r\n" : "") + ("P" + std::to_string(i) + ".zip");
    std::string twentyApplied = twenty;
    twentyApplied.insert(twentyApplied.find("P19.zip"), "_MNUI.zip\r\n");

    const struct {
        const char* what;
        std::optional<std::string> client;
        std::string applied;
    } cases[] = {
        {"no client's list", std::nullopt, Ours(4)},
        {"the standard names", StandardList(), Ours(4)},
        {"the standard names, LF, other order and case, a blank line",
         "patchdata.zip\n" + StandardList("\n").substr(0, StandardList("\n").rfind('\n')) + "\n\n",
         Ours(4)},
        {"one name more, one less", updated, expectedUpdated},
        {"an older theme's package in it", updated + "\r\n_ZQ2UI.zip", expectedUpdated},
        {"no Datas1.zip: line 19", twenty, twentyApplied},
        {"no Datas1.zip, shorter: last", "A.zip\nB.zip\n", "A.zip\r\nB.zip\r\n_MNUI.zip"},
        {"lines kept as they are", "A.zip \r\n\r\n datas1.ZIP\r\n#note", "A.zip \r\n datas1.ZIP\r\n_MNUI.zip\r\n#note"},
    };
    for (const auto& c : cases) {
        const auto client = c.client ? std::optional<std::string_view>(*c.client) : std::nullopt;
        EXPECT_EQ(ListToApply(mn, client, Themes()), c.applied) << c.what;
    }

    // What apply writes is recognised as the theme's.
    const ListContent content = ClassifyList(expectedUpdated, Themes());
    EXPECT_EQ(content.kind, ListKind::Ours);
    EXPECT_EQ(content.theme, &mn);
    EXPECT_EQ(content.ownNames, 1u);  // Yone.zip
}

// `ascii` as UTF-16 with a byte-order mark, little or big endian.
std::string Utf16(std::string_view ascii, bool bigEndian = false) {
    // FF FE marks little endian, FE FF big endian.
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    // Each ASCII character becomes two bytes with a zero high byte, ordered per endianness.
    for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// Preference: the list when it is the client's; otherwise the backup when it holds names;
// otherwise our own list when an earlier apply carried client names into it. When the chosen
// file's names cannot be read, names is None and unreadable names that file.
TEST(ClientList, ApplyTakesTheClientsNamesFromTheListElseTheBackupElseOurList) {
    const std::string ours2 = Ours(2);
    // Theme 2's list built over V2: ours, yet it carries Yone.zip.
    const std::string oursWithNames = ListToApply(Themes()[1], kClientV2, Themes());
    struct Case {
        std::optional<std::string> list;
        std::optional<std::string> backup;  // nullopt: none, or it cannot be read (a folder, too large)
        ListFile names;
        ListFile unreadable;
        const char* what;
    };
    const Case cases[] = {
        {kClientV2, kClientV1, ListFile::List, ListFile::None, "the client's list"},
        {ours2, kClientV1, ListFile::Backup, ListFile::None, "ours: the backup"},
        {kZeroed, kClientV1, ListFile::Backup, ListFile::None, "a damaged list: the backup"},
        {std::nullopt, kClientV1, ListFile::Backup, ListFile::None, "no list: the backup"},
        {oursWithNames, std::nullopt, ListFile::List, ListFile::None,
         "ours, the backup unreadable: our list"},
        {oursWithNames, kUnreadable, ListFile::List, ListFile::None,
         "ours, the backup's names unreadable: our list"},
        {oursWithNames, kZeroed, ListFile::List, ListFile::None, "ours, a damaged backup: our list"},
        {kUnreadable, kClientV1, ListFile::None, ListFile::List, "the list's names unreadable"},
        {kZeroed, kUnreadable, ListFile::None, ListFile::Backup,
         "a damaged list, the backup's names unreadable"},
        {std::nullopt, kUnreadable, ListFile::None, ListFile::Backup,
         "no list, the backup's names unreadable"},
        {ours2, ours2, ListFile::List, ListFile::None, "ours twice"},
        {std::nullopt, std::nullopt, ListFile::None, ListFile::None, "nothing"},
    };
    for (const Case& c : cases) {
        const ClientListChoice choice = ChooseClientList(
            c.list ? std::optional<std::string_view>(*c.list) : std::nullopt,
            c.backup ? std::optional<std::string_view>(*c.backup) : std::nullopt, Themes());
        EXPECT_EQ(choice.names, c.names) << c.what;
        EXPECT_EQ(choice.unreadable, c.unreadable) << c.what;
        if (c.unreadable != ListFile::None) {
            EXPECT_EQ(choice.content.fault, ListFault::NotAscii) << c.what;
            EXPECT_EQ(choice.content.faultLine, 2u) << c.what;
        }
    }
}

TEST(ClientList, OurListBesideABackupThatCannotBeReadKeepsEveryClientName) {
    for (const std::optional<std::string>& backup :
         {std::optional<std::string>(), std::optional<std::string>(kZeroed),
          std::optional<std::string>(kUnreadable)}) {
        Folder folder{kClientV2, std::nullopt};
        ASSERT_TRUE(folder.Apply(5));
        // Changed after the first apply, so the second apply meets a list that is ours beside a
        // backup without usable names.
        folder.backup = backup;  // the backup went wrong
        ASSERT_TRUE(folder.Apply(2));
        EXPECT_EQ(*folder.list, ListToApply(Themes()[1], kClientV2, Themes()));
        EXPECT_EQ(folder.list->find("_ZS2UI.zip"), std::string::npos);
        EXPECT_EQ(folder.backup, backup) << "a backup that holds names, or might, is kept";
    }
    // A list whose names cannot be read is not applied over, and restore
    // leaves it as it is.
    Folder unreadable{kUnreadable, kClientV1};
    // ChooseClientList marks the list unreadable, so Apply writes nothing.
    EXPECT_FALSE(unreadable.Apply(3));
    EXPECT_EQ(unreadable.list, kUnreadable);
    EXPECT_EQ(unreadable.Restore(), RestoreStep::ListIsNewer);
    EXPECT_EQ(unreadable.list, kUnreadable);
}

TEST(ClientList, ReadsEveryShapeAnEditorSavesAListIn) {
    const Theme& mn = Themes()[3];
    const std::string client = "Aatrox.zip\r\n Datas1.zip\r\n\r\nYone.zip";
    const std::string applied = "Aatrox.zip\r\n Datas1.zip\r\n_MNUI.zip\r\nYone.zip";
    const struct {
        std::string bytes;
        const char* what;
    } shapes[] = {
        {client, "ASCII, CR LF"},
        {"Aatrox.zip\n Datas1.zip\n\nYone.zip\n", "LF"},
        {"Aatrox.zip\r Datas1.zip\r\rYone.zip\r", "CR alone"},
        {"Aatrox.zip\r Datas1.zip\n\r\nYone.zip", "mixed"},
        {"\xef\xbb\xbf" + client, "UTF-8 with a byte-order mark"},
        {"\xef\xbb\xbf_ZQUI.zip\r\n" + client, "UTF-8 with a byte-order mark, a theme first"},
        {Utf16(client), "UTF-16 LE"},
        {Utf16(client, true), "UTF-16 BE"},
        {Utf16("Aatrox.zip\r Datas1.zip\r\r_ZQ2UI.zip\rYone.zip"), "UTF-16 LE, CR alone, a theme"},
    };
    for (const auto& shape : shapes) {
        EXPECT_TRUE(IsPackageList(shape.bytes)) << shape.what;
        const ListContent content = ClassifyList(shape.bytes, Themes());
        EXPECT_NE(content.kind, ListKind::Unreadable) << shape.what;
        // ownNames is 1 (Yone.zip) only for shapes that name a theme package and so are Ours;
        // plain client lists report 0.
        EXPECT_EQ(content.ownNames, content.kind == ListKind::Ours ? 1u : 0u) << shape.what;
        EXPECT_EQ(ListToApply(mn, shape.bytes, Themes()), applied) << shape.what;
    }
    // A byte-order mark hides no name: the theme named first is found.
    EXPECT_EQ(ClassifyList("\xef\xbb\xbf_ZQUI.zip\r\n" + client, Themes()).theme, &Themes()[5]);
    // A big-endian UTF-16 copy of theme 3's list still maps to theme 3.
    EXPECT_EQ(ClassifyList(Utf16(Ours(3), true), Themes()).theme, &Themes()[2]);
    // The input is UTF-16, yet the output is the ASCII CR LF catalogue text.
    EXPECT_EQ(ListToApply(mn, Utf16(StandardList(), true), Themes()), Ours(4));

    const struct {
        std::string bytes;
        ListFault fault;
        size_t line;
        // faultLine is 1-based, and for encoding faults it is 1.
        const char* what;
    } refused[] = {
        {kUnreadable, ListFault::NotAscii, 2, "a name in code page 936"},
        {"Aatrox.zip\r\n\xe6\x88\x91.zip", ListFault::NotAscii, 2, "a name in UTF-8"},
        {Utf16("Aatrox.zip\r\nX.zip").replace(16, 2, "\x11\x62"), ListFault::NotAscii, 1,
         "a name in UTF-16"},
        {"Aatrox.zip\r\nDa" + std::string(1, '\0') + "tas.zip\r\nYone.zip", ListFault::Nul, 2, "a NUL inside a name"},
        {kClientV1 + std::string(40, '\0'), ListFault::Nul, 4, "a list cut off by NUL bytes"},
        {Utf16(client).substr(2), ListFault::Nul, 1, "UTF-16 without a byte-order mark"},
        {"Datas.zip\x1a", ListFault::Control, 1, "a control character"},
        {Utf16(client).substr(0, Utf16(client).size() - 1), ListFault::BrokenUtf16, 4,
         "UTF-16 cut in a character"},
        {std::string("\xff\xfe\0\0A\0\0\0", 8), ListFault::UnknownEncoding, 1, "UTF-32 LE"},
        {std::string("\0\0\xfe\xff\0\0\0A", 8), ListFault::UnknownEncoding, 1, "UTF-32 BE"},
    };
    for (const auto& c : refused) {
        const ListContent content = ClassifyList(c.bytes, Themes());
        EXPECT_EQ(content.kind, ListKind::Unreadable) << c.what;
        EXPECT_EQ(content.theme, nullptr) << c.what;
        EXPECT_EQ(content.fault, c.fault) << c.what;
        EXPECT_EQ(content.faultLine, c.line) << c.what;
    }
}

TEST(ClientList, ThemeSurvivesAClientUpdateAndRestoreGivesBackTheUpdatedList) {
    std::string v1 = StandardList();
    // 8 is the length of "Jinx.zip".
    v1.replace(v1.find("Jinx.zip"), 8, "Zeri.zip");  // one name more, one less
    std::string v2 = v1 + "\r\nNewChampion.zip";       // the patcher's next list
    Folder folder{v1, std::nullopt};
    folder.Apply(5);
    EXPECT_EQ(ClassifyList(*folder.list, Themes()).theme, &Themes()[4]);
    EXPECT_NE(folder.list->find("Zeri.zip"), std::string::npos);
    folder.list = v2;  // the client's update writes its list over ours
    // The list is V2, a client list that differs from the V1 backup, so V2 both supplies the names
    // and replaces the backup.
    folder.Apply(5);
    EXPECT_NE(folder.list->find("NewChampion.zip"), std::string::npos);
    // The package still follows Datas1.zip after the update.
    EXPECT_NE(folder.list->find("Datas1.zip\r\n_ZS2UI.zip\r\n"), std::string::npos);
    EXPECT_EQ(folder.backup, v2);
    EXPECT_EQ(folder.Restore(), RestoreStep::WriteBackup);
    EXPECT_EQ(folder.list, v2);
}

}  // namespace
}  // namespace quorvel
