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

enum class ListKind {
    Ours,     // a package list naming one of the seven theme packages: this program wrote it
    Client,   // any other package list (text naming .zip packages): the client's
    Foreign,  // no package list at all: empty, binary (a file of NUL bytes after a
              // crash, say) or without a single .zip line
};

struct ListContent {
    ListKind kind;
    const Theme* theme;  // the theme whose package it names first (Ours only), else nullptr
    // Ours only: byte for byte the theme's standard list, or else how many
    // names of the client's own (not among the standard names) it keeps.
    bool standard = false;
    std::size_t ownNames = 0;
};

// The path of the (ASCII) file name in the folder (JoinPath).
std::wstring PathInFolder(const std::wstring& folder, std::string_view fileName);

// True when `bytes` (a ClientZips.txt) are a package list: text (no control
// characters but tabs and line breaks) with a line naming a .zip package.
// The client's own list, each of ours and a list the player edited are;
// an empty file, NUL bytes after a crash or other text are not. The game
// folder's check and search and the backup all go by this.
bool IsPackageList(std::string_view bytes);

ListContent ClassifyList(std::string_view bytes, const ThemeList& themes);

// The client's list among a folder's two files (nullopt: that file is
// missing or unreadable): ClientZips.txt when it is the client's, else the
// backup when that is, else none.
std::optional<std::string_view> ClientListOf(std::optional<std::string_view> list,
                                             std::optional<std::string_view> backup,
                                             const ThemeList& themes);

// What apply writes as ClientZips.txt for `theme`. Without a client's list,
// or when it names exactly the 29 standard names (in any order), the
// theme's own list, byte for byte. Otherwise the client's list as it is,
// with every line that names one of the seven theme packages taken out and
// the theme's package put right after the line "Datas1.zip" (without one:
// as line 19, or last in a shorter list); its lines joined by CR LF, none
// after the last, blank lines left out. Nothing the client's list names is
// lost, so a theme survives a client update that adds packages.
std::string ListToApply(const Theme& theme, std::optional<std::string_view> clientList,
                        const ThemeList& themes);

// Before apply replaces `list` (nullopt: there is none) with one of our
// lists: whether `list` is first copied over the backup (nullopt: there is
// none, or it cannot be read).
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
