#include "themes/restore_command.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/scoped_handles.h"
#include "themes/client_list.h"
#include "themes/restore_message.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure_message.h"

namespace quorvel {
namespace {

// Removes the theme's package from the folder when its bytes are the
// package's. The check and the removal use one handle that keeps writers
// out, so a file that changes in between is not removed. Nothing is
// returned for a package that is not there.
std::optional<PackageCheck> RemoveIfOurs(const std::wstring& folder, const Theme& theme) {
    const std::wstring path = PathInFolder(folder, theme.packageFileName);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    auto failed = [&](FileAction action, DWORD error) {
        return PackageCheck{theme.packageFileName, PackageCheck::Result::Failed, action, error};
    };
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;  // gone meanwhile
        return failed(FileAction::Delete, error);
    }
    const PackageCheck different{theme.packageFileName, PackageCheck::Result::Different,
                                 FileAction::Read, 0};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return failed(FileAction::Read, GetLastError());
    if (static_cast<unsigned long long>(size.QuadPart) != theme.package.size()) return different;
    std::string bytes;
    if (!ReadAllFromFile(file.get(), theme.package.size(), &bytes)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_TOO_LARGE ? different : failed(FileAction::Read, error);
    }
    if (bytes != theme.package) return different;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        return failed(FileAction::Delete, GetLastError());
    if (!file.close()) return failed(FileAction::Delete, GetLastError());
    return PackageCheck{theme.packageFileName, PackageCheck::Result::Removed, FileAction::Delete,
                        0};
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
