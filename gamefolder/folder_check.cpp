#include "gamefolder/folder_check.h"

#include <windows.h>

#include "platform/file_io.h"

namespace quorvel {
namespace {

bool IsFile(const std::wstring& path) {
    return LookAtPath(path).kind == PathKind::File;
}

}  // namespace

FolderFacts CheckGameFolder(const ThemeList& themes, const std::wstring& folder) {
    FolderFacts facts;
    if (!IsFolder(folder)) return facts;  // Missing
    std::string bytes;
    unsigned long error = 0;
    switch (ReadWholeFile(PathInFolder(folder, kListFileName), kListReadLimit, &bytes, &error)) {
        case FileRead::Missing:
            facts.state = FolderState::NoList;
            return facts;
        case FileRead::Failed:
            // A file far longer than any list is no list; otherwise the
            // client may be holding it.
            facts.state =
                error == ERROR_FILE_TOO_LARGE ? FolderState::ListRead : FolderState::ListUnreadable;
            return facts;
        case FileRead::Read:
            break;
    }
    facts.state = FolderState::ListRead;
    facts.content = ClassifyList(bytes, themes);
    const ListContent& content = facts.content;
    facts.packagePresent =
        content.theme && IsFile(PathInFolder(folder, content.theme->packageFileName));
    if (content.kind == ListKind::Client) {
        // Only the client's list asks what the backup is: the same bytes
        // mean restore put it back, other bytes that the client wrote its
        // own list over ours. A backup that cannot be read is the latter.
        std::string backupBytes;
        const std::wstring backupPath = PathInFolder(folder, kBackupFileName);
        switch (ReadWholeFile(backupPath, kListReadLimit, &backupBytes, &error)) {
            case FileRead::Missing:
                break;
            case FileRead::Read:
                facts.backup =
                    backupBytes == bytes ? BackupBeside::SameAsList : BackupBeside::Other;
                break;
            case FileRead::Failed:
                if (IsFile(backupPath)) facts.backup = BackupBeside::Other;
                break;
        }
    }
    return facts;
}

bool MissesClientList(const std::wstring& folder) {
    // Only a list that is surely not there makes the folder doubtful.
    return IsFolder(folder) &&
           LookAtPath(PathInFolder(folder, kListFileName)).kind == PathKind::Missing;
}

}  // namespace quorvel
