#include "themes/install_commands.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "themes/client_list.h"
#include "themes/write_failure_message.h"

namespace quorvel {

const wchar_t kMissingPackageMessage[] = L"程序内缺少该主题的数据包，无法加载。请重新下载本程序。";

namespace {

const wchar_t kLoadedMessage[] = L"加载UI成功";
const wchar_t kAppliedMessage[] = L"应用成功！祝您游戏愉快！";

InstallOutcome Failed(std::wstring message) {
    return {false, std::move(message)};
}

// Writes `bytes` to `path`; empty when it did, else which file and why not.
std::wstring Write(const std::wstring& path, std::string_view bytes) {
    unsigned long error = 0;
    if (WriteFileAtomically(path, bytes, &error)) return {};
    return WriteFailureMessage(path, ExplainReplaceError(path, error));
}

// The folder's list and its backup as read, and the client's names among them.
struct FolderLists {
    std::string list;
    std::string backup;
    std::optional<std::string_view> clientList;  // a view of `list` or `backup`
};

// Before the folder's list is replaced with one of ours: keeps the most
// recent list this program did not write in the backup, and finds the
// client's list (ChooseClientList). Empty when the list may be replaced,
// else why not.
std::wstring KeepBackup(const ThemeList& themes, const std::wstring& folder, FolderLists* lists) {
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
            return BackupFailureMessage(listPath, backupPath, error);
        case FileRead::Read:
            list = lists->list;
            break;
    }
    const ClientListChoice choice = ChooseClientList(list, backup, themes);
    if (choice.unreadable != ListFile::None)
        return UnreadableListMessage(choice.unreadable == ListFile::List ? listPath : backupPath,
                                     choice.content.fault, choice.content.faultLine);
    if (choice.names == ListFile::List) lists->clientList = list;
    if (choice.names == ListFile::Backup) lists->clientList = backup;
    if (DecideBackup(list, backup, themes) == BackupStep::Replace) {
        // Written beside and moved over: an older backup stays whole when this fails.
        if (!WriteFileAtomically(backupPath, *list, &error))
            return BackupFailureMessage(listPath, backupPath,
                                        ExplainReplaceError(backupPath, error));
    }
    // The file the names do not come from is no longer needed.
    if (choice.names != ListFile::List) std::string().swap(lists->list);
    if (choice.names != ListFile::Backup) std::string().swap(lists->backup);
    return {};
}

}  // namespace

InstallOutcome LoadTheme(const Theme& theme, const std::wstring& folder) {
    if (theme.package.empty()) return Failed(kMissingPackageMessage);
    std::wstring failure = Write(PathInFolder(folder, theme.packageFileName), theme.package);
    if (!failure.empty()) return Failed(std::move(failure));
    return {true, theme.number == 1 ? kLoadedMessage : L""};
}

InstallOutcome ApplyTheme(const ThemeList& themes, const Theme& theme, const std::wstring& folder) {
    FolderLists lists;
    std::wstring failure = KeepBackup(themes, folder, &lists);
    if (!failure.empty()) return Failed(std::move(failure));
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::string applied = ListToApply(theme, lists.clientList, themes);
    // Lines joined by CR LF in place of LF or CR alone make a list longer: one
    // that would no longer be read back (by restore, say) is not written.
    if (applied.size() > kListReadLimit)
        return Failed(WriteFailureMessage(listPath, ERROR_FILE_TOO_LARGE));
    failure = Write(listPath, applied);
    if (!failure.empty()) return Failed(std::move(failure));
    return {true, theme.number != 1 ? kAppliedMessage : L""};
}

}  // namespace quorvel
