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

#include "themes/theme_catalog.h"

namespace quorvel {

inline constexpr std::string_view kListFileName = "ClientZips.txt";
inline constexpr std::string_view kBackupFileName = "ClientZips.txt.bak";
// The most bytes read from a ClientZips.txt or its backup (a real list is
// well under a kilobyte).
inline constexpr size_t kListReadLimit = size_t{16} << 20;

enum class ListKind {
    Ours,     // byte for byte one of the seven lists this program writes
    Client,   // a package list that this program did not write: text naming .zip packages
    Foreign,  // no package list at all: empty, binary (a file of NUL bytes after a
              // crash, say) or without a single .zip line
};

struct ListContent {
    ListKind kind;
    const Theme* theme;  // the theme whose list it is (Ours only), else nullptr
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

// What the hint line "标签1" says about the folder in the box.
enum class FolderState {
    Missing,         // no such folder
    NoList,          // the folder holds no ClientZips.txt: likely not the game folder
    ListUnreadable,  // there is one, but it cannot be read (the client may hold it)
    ListRead,
};
struct FolderHint {
    std::wstring text;
    bool warning;  // shown in red
};
// `content` and `packagePresent` matter for ListRead only: whether the
// package that the applied list names is in the folder.
FolderHint HintForFolder(FolderState state, const ListContent& content, bool packagePresent);

// The Yes/No question before writing `fileName` into a folder without a
// ClientZips.txt ("No" is the default).
extern const wchar_t kNotGameFolderTitle[];
std::wstring NotGameFolderQuestion(const std::wstring& folder, std::string_view fileName);

}  // namespace quorvel
