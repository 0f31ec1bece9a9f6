#include "themes/restore_command.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "themes/client_list.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure.h"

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

// Removes every package of `themes` that is ours but that of `keep`.
std::vector<PackageCheck> RemoveOurPackages(const ThemeList& themes, const std::wstring& folder,
                                            const Theme* keep) {
    std::vector<PackageCheck> packages;
    for (const Theme& theme : themes)
        if (&theme != keep)
            if (std::optional<PackageCheck> check = RemoveIfOurs(folder, theme))
                packages.push_back(*check);
    return packages;
}

// Without a backup, our list in ClientZips.txt was written where there was
// no list. When it is still the theme's own list, byte for byte, it goes,
// and the folder has no list again, as before. One with names of the
// client's in it stays: it is the only list there is.
void RemoveOurOnlyList(const std::wstring& listPath, const std::string& list,
                       RestoreOutcome* outcome) {
    const Theme& theme = *outcome->ourList;
    if (list != theme.clientZipsText) return;
    unsigned long error = 0;
    switch (RemoveFileIfItHolds(listPath, theme.clientZipsText, &error)) {
        case Removal::Removed:
        case Removal::Missing:
            outcome->listRemoved = true;
            return;
        case Removal::Different:
            return;
        case Removal::ReadFailed:
        case Removal::DeleteFailed:
            outcome->listError = error ? error : ERROR_ACCESS_DENIED;
            return;
    }
}

// ClientZips.txt or its backup at `path` could not be read: nothing changes.
RestoreResult NotRead(const std::wstring& path, unsigned long error) {
    RestoreResult result;
    result.unreadPath = path;
    result.readError = error;
    return result;
}

}  // namespace

RestoreResult RestoreOriginal(const ThemeList& themes, const std::wstring& folder) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);

    std::string backup;
    unsigned long error = 0;
    const FileRead backupRead = ReadWholeFile(backupPath, kListReadLimit, &backup, &error);
    if (backupRead == FileRead::Failed) return NotRead(backupPath, error);
    // A list that cannot be read may name one of our packages: nothing is
    // removed from under it.
    std::string list;
    const FileRead listRead = ReadWholeFile(listPath, kListReadLimit, &list, &error);
    if (listRead == FileRead::Failed) return NotRead(listPath, error);
    auto view = [](FileRead read, const std::string& bytes) {
        return read == FileRead::Read ? std::optional<std::string_view>(bytes) : std::nullopt;
    };
    // The theme whose package the list in place names, when it is one of ours.
    const Theme* listTheme = nullptr;
    if (listRead == FileRead::Read) {
        const ListContent content = ClassifyList(list, themes);
        if (content.kind == ListKind::Ours) listTheme = content.theme;
    }

    RestoreResult result;
    result.folderLookedAt = true;
    RestoreOutcome& outcome = result.outcome;
    outcome.step = DecideRestore(view(listRead, list), view(backupRead, backup), themes);
    switch (outcome.step) {
        case RestoreStep::NoBackup:
            outcome.ourList = listTheme;
            if (listTheme) {
                RemoveOurOnlyList(listPath, list, &outcome);
                if (outcome.listRemoved) listTheme = nullptr;
            }
            break;
        case RestoreStep::BackupIsOurs:
            outcome.ourList = ClassifyList(backup, themes).theme;
            break;
        case RestoreStep::WriteBackup:
            if (!WriteFileAtomically(listPath, backup, &error))
                outcome.listError =
                    error ? ExplainReplaceError(listPath, error) : ERROR_WRITE_FAULT;
            else
                listTheme = nullptr;
            break;
        case RestoreStep::ListIsOriginal:
        case RestoreStep::ListIsNewer:
            listTheme = nullptr;
            break;
    }
    // Every package of ours goes, but the one a list of ours that stays
    // still names: the client would miss it.
    if (listTheme &&
        LookAtPath(PathInFolder(folder, listTheme->packageFileName)).kind == PathKind::File)
        outcome.keptPackage = listTheme->packageFileName;
    outcome.packages = RemoveOurPackages(themes, folder, listTheme);
    return result;
}

}  // namespace quorvel
