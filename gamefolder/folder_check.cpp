#include "gamefolder/folder_check.h"

#include <windows.h>

#include "platform/file_io.h"

namespace quorvel {
namespace {

bool IsFile(const std::wstring& path) {
    return LookAtPath(path).kind == PathKind::File;
}

}  // namespace

FolderHint CheckGameFolder(const ThemeList& themes, const std::wstring& folder) {
    const ListContent none{ListKind::Foreign, nullptr};
    if (!IsFolder(folder)) return HintForFolder(FolderState::Missing, none, false, false);
    std::string bytes;
    unsigned long error = 0;
    switch (ReadWholeFile(PathInFolder(folder, kListFileName), kListReadLimit, &bytes, &error)) {
        case FileRead::Missing:
            return HintForFolder(FolderState::NoList, none, false, false);
        case FileRead::Failed:
            // A file far longer than any list is no list; otherwise the
            // client may be holding it.
            return HintForFolder(
                error == ERROR_FILE_TOO_LARGE ? FolderState::ListRead : FolderState::ListUnreadable,
                none, false, false);
        case FileRead::Read:
            break;
    }
    const ListContent content = ClassifyList(bytes, themes);
    const bool packagePresent =
        content.theme && IsFile(PathInFolder(folder, content.theme->packageFileName));
    const bool backupPresent = IsFile(PathInFolder(folder, kBackupFileName));
    return HintForFolder(FolderState::ListRead, content, packagePresent, backupPresent);
}

bool MissesClientList(const std::wstring& folder) {
    // Only a list that is surely not there makes the folder doubtful.
    return IsFolder(folder) &&
           LookAtPath(PathInFolder(folder, kListFileName)).kind == PathKind::Missing;
}

}  // namespace quorvel
