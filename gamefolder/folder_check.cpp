#include "gamefolder/folder_check.h"

#include <windows.h>

#include "platform/file_io.h"

namespace quorvel {
namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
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
    if (!IsFolder(folder)) return false;
    const DWORD attributes = GetFileAttributesW(PathInFolder(folder, kListFileName).c_str());
    // Only a list that is surely not there makes the folder doubtful.
    return attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace quorvel
