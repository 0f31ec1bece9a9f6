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

// Before the folder's list is replaced with one of ours: keeps the most
// recent list this program did not write in the backup, and gives the
// client's list (ClientListOf) to `clientList`. Empty when the list may be
// replaced, else why not.
std::wstring KeepBackup(const ThemeList& themes, const std::wstring& folder,
                        std::optional<std::string>* clientList) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);
    std::string list;
    unsigned long error = 0;
    std::string backup;
    unsigned long backupError = 0;
    // A backup that cannot be read is as good as none: the list replaces it.
    const bool haveBackup =
        ReadWholeFile(backupPath, kListReadLimit, &backup, &backupError) == FileRead::Read;
    const std::optional<std::string_view> maybeBackup =
        haveBackup ? std::optional<std::string_view>(backup) : std::nullopt;
    switch (ReadWholeFile(listPath, kListReadLimit, &list, &error)) {
        case FileRead::Missing:
            // Nothing to keep; the backup may hold the client's list.
            if (const auto client = ClientListOf(std::nullopt, maybeBackup, themes))
                *clientList = std::string(*client);
            return {};
        case FileRead::Failed:
            // A list that cannot exist there (no such folder, or no valid
            // path) is left to the write, which reports why. One that
            // cannot be read cannot be kept, so it must not be replaced.
            if (ClassifyWriteError(error) == WriteFailure::MissingFolder) return {};
            return BackupFailureMessage(listPath, backupPath, error);
        case FileRead::Read:
            break;
    }
    if (const auto client = ClientListOf(list, maybeBackup, themes))
        *clientList = std::string(*client);
    if (DecideBackup(list, maybeBackup, themes) == BackupStep::Keep) return {};
    // Written beside and moved over: an older backup stays whole when this fails.
    if (WriteFileAtomically(backupPath, list, &error)) return {};
    return BackupFailureMessage(listPath, backupPath, ExplainReplaceError(backupPath, error));
}

}  // namespace

InstallOutcome LoadTheme(const Theme& theme, const std::wstring& folder) {
    if (theme.package.empty()) return Failed(kMissingPackageMessage);
    std::wstring failure = Write(PathInFolder(folder, theme.packageFileName), theme.package);
    if (!failure.empty()) return Failed(std::move(failure));
    return {true, theme.number == 1 ? kLoadedMessage : L""};
}

InstallOutcome ApplyTheme(const ThemeList& themes, const Theme& theme, const std::wstring& folder) {
    std::optional<std::string> clientList;
    std::wstring failure = KeepBackup(themes, folder, &clientList);
    if (failure.empty())
        failure = Write(
            PathInFolder(folder, kListFileName),
            ListToApply(theme,
                        clientList ? std::optional<std::string_view>(*clientList) : std::nullopt,
                        themes));
    if (!failure.empty()) return Failed(std::move(failure));
    return {true, theme.number != 1 ? kAppliedMessage : L""};
}

}  // namespace quorvel
