#pragma once
// What a game folder's ClientZips.txt holds, and what the apply and restore
// commands do with its copy ClientZips.txt.bak. Plain data: no Windows
// header, so every rule here is tested on every platform.
//
// The backup always holds the most recent list that this program did not
// write. A newer list of the client's (after a client update) replaces an
// older backup; one of the seven lists this program writes never does.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "themes/theme_catalog.h"

namespace quorvel {

inline constexpr std::string_view kListFileName = "ClientZips.txt";
inline constexpr std::string_view kBackupFileName = "ClientZips.txt.bak";
// The most bytes read from a ClientZips.txt or its backup (a real list is
// well under a kilobyte).
inline constexpr size_t kListReadLimit = size_t{16} << 20;

// The shapes of ClientZips.txt that are read as a list of names: bytes
// (ASCII, or UTF-8) with or without a UTF-8 byte-order mark, UTF-16 LE or BE
// with one; lines ended by CR LF, LF or CR alone. A name is its line with
// the blanks (spaces, tabs) around it taken off. Every name must be ASCII,
// as the lists this program writes are (ASCII, lines joined by CR LF): a
// name in code page 936 or in UTF-8 cannot be read.
enum class ListFault {
    None,
    Nul,              // a NUL among the names: a damaged file, or UTF-16 without a byte-order mark
    Control,          // another control character in a line
    NotAscii,         // a character outside ASCII (a Chinese name, say)
    BrokenUtf16,      // UTF-16 with a byte-order mark, cut in the middle of a character
    UnknownEncoding,  // a byte-order mark of an encoding not read here (UTF-32)
};

enum class ListKind {
    Ours,        // a package list naming one of the seven theme packages: this program wrote it
    Client,      // any other package list (text naming .zip packages): the client's
    Foreign,     // no package list at all, nothing in it to lose: empty, NUL bytes alone (a
                 // crash), blanks, or ASCII text without a single .zip line
    Unreadable,  // text that cannot be read as names (`fault`): it is never written over
};

struct ListContent {
    ListKind kind;
    const Theme* theme;  // the theme whose package it names first (Ours only), else nullptr
    // Ours only: byte for byte the theme's standard list, or else how many
    // names of the client's own (not among the standard names) it keeps.
    bool standard = false;
    std::size_t ownNames = 0;
    // Unreadable only: why, and the first line (from 1) where it shows.
    ListFault fault = ListFault::None;
    std::size_t faultLine = 0;
};

// The path of the (ASCII) file name in the folder (JoinPath).
std::wstring PathInFolder(const std::wstring& folder, std::string_view fileName);

// True when `bytes` (a ClientZips.txt) are a package list: a line names a
// .zip package. The client's own list, each of ours and a list the player
// edited or saved in another shape are; an empty file, NUL bytes after a
// crash or other text are not. The game folder's check and search and the
// backup all go by this.
bool IsPackageList(std::string_view bytes);

ListContent ClassifyList(std::string_view bytes, const ThemeList& themes);

// Which of a folder's two files (nullopt: that file is missing or cannot be
// read) apply takes the client's names from:
// - ClientZips.txt when it is the client's;
// - when it is ours: the backup when that is the client's, else our list
//   itself (it holds the client's names, with the theme's package);
// - else the backup when that is the client's, or none.
// A file among these whose names cannot be read (Unreadable) is named
// instead, with nothing to take: apply then writes nothing.
enum class ListFile { None, List, Backup };
struct ClientListChoice {
    ListFile names = ListFile::None;                  // the file whose names apply keeps
    ListFile unreadable = ListFile::None;             // the file that stops apply
    ListContent content{ListKind::Foreign, nullptr};  // that file's (its fault)
};
ClientListChoice ChooseClientList(std::optional<std::string_view> list,
                                  std::optional<std::string_view> backup, const ThemeList& themes);

// What apply writes as ClientZips.txt for `theme`. Without a client's list,
// or when it names exactly the 29 standard names (in any order), the
// theme's own list, byte for byte. Otherwise the client's list (read in any
// of the shapes above, and not Unreadable) as it is,
// with every line that names one of the seven theme packages taken out and
// the theme's package put right after the line "Datas1.zip" (without one:
// as line 19, or last in a shorter list); its lines joined by CR LF, none
// after the last, blank lines left out. Nothing the client's list names is
// lost, so a theme survives a client update that adds packages.
std::string ListToApply(const Theme& theme, std::optional<std::string_view> clientList,
                        const ThemeList& themes);

// Before apply replaces `list` (nullopt: there is none) with one of our
// lists: whether `list` is first copied over the backup (nullopt: there is
// none, or it cannot be read). A file with no list in it never takes the
// place of one that holds names, readable or not.
enum class BackupStep { Keep, Replace };
BackupStep DecideBackup(std::optional<std::string_view> list,
                        std::optional<std::string_view> backup, const ThemeList& themes);

// What "恢复原版" does with ClientZips.txt.
enum class RestoreStep {
    NoBackup,        // there is nothing to restore: nothing is changed
    BackupIsOurs,    // the backup holds one of our lists, no original: nothing is changed
    WriteBackup,     // our list (or none, or no list at all) is in place: the backup goes back
    ListIsOriginal,  // ClientZips.txt already equals the backup: it stays
    ListIsNewer,     // a newer list that this program did not write (a client update): it stays
};
RestoreStep DecideRestore(std::optional<std::string_view> list,
                          std::optional<std::string_view> backup, const ThemeList& themes);

}  // namespace quorvel
