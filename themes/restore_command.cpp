#include "themes/restore_command.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "themes/client_list.h"
#include "themes/restore_message.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure_message.h"

namespace quorvel {
namespace {

// Removes the theme's package from the folder when its bytes are the
// package's; a link is never removed. Nothing is returned for a package
// that is not there.
std::optional<PackageCheck> RemoveIfOurs(const std::wstring& folder, const Theme& theme) {
    unsigned long error = 0;
    auto check = [&](PackageCheck::Result result, FileAction action) {
        return PackageCheck{theme.packageFileName, result, action, error};
    };
    switch (
        RemoveFileIfItHolds(PathInFolder(folder, theme.packageFileName), theme.package, &error)) {
        case Removal::Missing:
            return std::nullopt;
        case Removal::Removed:
            return check(PackageCheck::Result::Removed, FileAction::Delete);
        case Removal::Different:
            return check(PackageCheck::Result::Different, FileAction::Read);
        case Removal::ReadFailed:
            return check(PackageCheck::Result::Failed, FileAction::Read);
        case Removal::DeleteFailed:
            break;
    }
    return check(PackageCheck::Result::Failed, FileAction::Delete);
}

std::vector<PackageCheck> RemoveOurPackages(const ThemeList& themes, const std::wstring& folder) {
    std::vector<PackageCheck> packages;
    for (const Theme& theme : themes)
        if (std::optional<PackageCheck> check = RemoveIfOurs(folder, theme))
            packages.push_back(*check);
    return packages;
}

}  // namespace

RestoreResult RestoreOriginal(const ThemeList& themes, const std::wstring& folder) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);

    std::string backup;
    unsigned long error = 0;
    const FileRead backupRead = ReadWholeFile(backupPath, kListReadLimit, &backup, &error);
    if (backupRead == FileRead::Failed)
        return {false, RestoreReadFailureMessage(backupPath, error)};
    std::string list;
    const FileRead listRead = ReadWholeFile(listPath, kListReadLimit, &list, &error);
    // Without a backup the list is looked at only to say what it is.
    if (listRead == FileRead::Failed && backupRead == FileRead::Read)
        return {false, RestoreReadFailureMessage(listPath, error)};
    auto view = [](FileRead read, const std::string& bytes) {
        return read == FileRead::Read ? std::optional<std::string_view>(bytes) : std::nullopt;
    };

    RestoreOutcome outcome;
    outcome.step = DecideRestore(view(listRead, list), view(backupRead, backup), themes);
    switch (outcome.step) {
        case RestoreStep::NoBackup:
            if (listRead == FileRead::Read) outcome.ourList = ClassifyList(list, themes).theme;
            break;
        case RestoreStep::BackupIsOurs:
            outcome.ourList = ClassifyList(backup, themes).theme;
            break;
        case RestoreStep::WriteBackup:
            if (!WriteFileAtomically(listPath, backup, &error))
                outcome.listError =
                    error ? ExplainReplaceError(listPath, error) : ERROR_WRITE_FAULT;
            break;
        case RestoreStep::ListIsOriginal:
        case RestoreStep::ListIsNewer:
            break;
    }
    if (PackagesFollowList(outcome)) outcome.packages = RemoveOurPackages(themes, folder);
    return {true, RestoreMessage(folder, outcome)};
}

}  // namespace quorvel
