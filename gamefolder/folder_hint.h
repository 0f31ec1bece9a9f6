#pragma once
// The words about a chosen folder: the hint under the folder box, and the
// question before writing into a folder without a ClientZips.txt. Plain
// data: no Windows header, so these texts are tested on every platform.

#include <string>
#include <string_view>

#include "themes/client_list.h"

namespace quorvel {

// What the line under the folder box says about the chosen folder.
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
// What is beside ClientZips.txt as its backup ClientZips.txt.bak.
enum class BackupBeside {
    None,
    SameAsList,  // the same bytes as ClientZips.txt (the client's list, put back by restore)
    Other,
};
// `content`, `packagePresent` and `backup` matter for ListRead only:
// whether the package that the applied list names is in the folder, and
// what backup is beside the list (one means a theme was applied here: a
// client's list other than the backup means the client has written its
// own list over ours, so the theme is no longer applied).
FolderHint HintForFolder(FolderState state, const ListContent& content, bool packagePresent,
                         BackupBeside backup);

// The Yes/No question before writing `fileName` into a folder without a
// ClientZips.txt ("No" is the default).
extern const wchar_t kNotGameFolderTitle[];
std::wstring NotGameFolderQuestion(const std::wstring& folder, std::string_view fileName);

}  // namespace quorvel
