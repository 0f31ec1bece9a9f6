#include "themes/install_commands.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "themes/client_list.h"
#include "themes/write_failure.h"

namespace quorvel {
namespace {

InstallOutcome WriteFailed(const std::wstring& path, unsigned long error) {
    InstallOutcome outcome;
    outcome.failure = InstallOutcome::Failure::Write;
    outcome.path = path;
    outcome.error = error;
    return outcome;
}

InstallOutcome BackupFailed(const std::wstring& listPath, const std::wstring& backupPath,
                            unsigned long error) {
    InstallOutcome outcome = WriteFailed(listPath, error);
    outcome.failure = InstallOutcome::Failure::Backup;
    outcome.backupPath = backupPath;
    return outcome;
}

// Writes `bytes` to `path`: a written outcome when it did, else which file
// and why not.
InstallOutcome Write(const std::wstring& path, std::string_view bytes) {
    unsigned long error = 0;
    if (WriteFileAtomically(path, bytes, &error)) return {};
    return WriteFailed(path, ExplainReplaceError(path, error));
}

// The folder's list and its backup as read, and the client's names among them.
struct FolderLists {
    std::string list;
    std::string backup;
    std::optional<std::string_view> clientList;  // a view of `list` or `backup`
};

// Before the folder's list is replaced with one of ours: keeps the most
// recent list this program did not write in the backup, and finds the
// client's list (ChooseClientList). A written outcome when the list may be
// replaced, else why not.
InstallOutcome KeepBackup(const ThemeList& themes, const std::wstring& folder, FolderLists* lists) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);
    unsigned long error = 0;
    unsigned long backupError = 0;
    // A backup that cannot be read (held, a folder, too large for a list)
    // is as good as none: the list replaces it.
    const bool haveBackup =
        ReadWholeFile(backupPath, kListReadLimit, &lists->backup, &backupError) == FileRead::Read;
    const std::optional<std::string_view> backup =
        haveBackup ? std::optional<std::string_view>(lists->backup) : std::nullopt;
    std::optional<std::string_view> list;
    switch (ReadWholeFile(listPath, kListReadLimit, &lists->list, &error)) {
        case FileRead::Missing:
            break;  // nothing to keep; the backup may hold the client's list
        case FileRead::Failed:
            // A list that cannot exist there (no such folder, or no valid
            // path) is left to the write, which reports why. One that
            // cannot be read cannot be kept, so it must not be replaced.
            if (ClassifyWriteError(error) == WriteFailure::MissingFolder) return {};
            return BackupFailed(listPath, backupPath, error);
        case FileRead::Read:
            list = lists->list;
            break;
    }
    const ClientListChoice choice = ChooseClientList(list, backup, themes);
    if (choice.unreadable != ListFile::None) {
        InstallOutcome refused;
        refused.failure = InstallOutcome::Failure::UnreadableList;
        refused.path = choice.unreadable == ListFile::List ? listPath : backupPath;
        refused.fault = choice.content.fault;
        refused.faultLine = choice.content.faultLine;
        return refused;
    }
    if (choice.names == ListFile::List) lists->clientList = list;
    if (choice.names == ListFile::Backup) lists->clientList = backup;
    if (DecideBackup(list, backup, themes) == BackupStep::Replace) {
        // Written beside and moved over: an older backup stays whole when this fails.
        if (!WriteFileAtomically(backupPath, *list, &error))
            return BackupFailed(listPath, backupPath, ExplainReplaceError(backupPath, error));
    }
    // The file the names do not come from is no longer needed.
    if (choice.names != ListFile::List) std::string().swap(lists->list);
    if (choice.names != ListFile::Backup) std::string().swap(lists->backup);
    return {};
}

}  // namespace

InstallOutcome LoadTheme(const Theme& theme, const std::wstring& folder) {
    if (theme.package.empty()) {
        InstallOutcome missing;
        missing.failure = InstallOutcome::Failure::MissingPackage;
        return missing;
    }
    return Write(PathInFolder(folder, theme.packageFileName), theme.package);
}

InstallOutcome ApplyTheme(const ThemeList& themes, const Theme& theme, const std::wstring& folder) {
    FolderLists lists;
    InstallOutcome kept = KeepBackup(themes, folder, &lists);
    if (!kept.written()) return kept;
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::string applied = ListToApply(theme, lists.clientList, themes);
    // Lines joined by CR LF in place of LF or CR alone make a list longer: one
    // that would no longer be read back (by restore, say) is not written.
    if (applied.size() > kListReadLimit) return WriteFailed(listPath, ERROR_FILE_TOO_LARGE);
    return Write(listPath, applied);
}

}  // namespace quorvel
