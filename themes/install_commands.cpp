#include "themes/install_commands.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/user_settings.h"
#include "platform/window_runtime.h"
#include "themes/client_list.h"
#include "themes/game_folder.h"
#include "themes/theme_catalog.h"
#include "themes/write_failure_message.h"

namespace quorvel {
namespace {

const wchar_t* const kLoadedMessage = L"加载UI成功";
const wchar_t* const kAppliedMessage = L"应用成功！祝您游戏愉快！";
const wchar_t* const kMissingPackageMessage =
    L"程序内缺少该主题的数据包，无法加载。请重新下载本程序。";

// The theme whose radio button is selected, looking at 1..7 in order.
const Theme* SelectedTheme() {
    for (const Theme& theme : ThemeCatalog())
        if (ReadSelected(theme.radioButton)) return &theme;
    return nullptr;
}

void Show(const std::wstring& text) { Runtime().ShowMessage(text, kMessageOkOnly, kDefaultMessageTitle); }

// Writes `bytes` to `path`; on failure tells the user which file and why.
bool Write(const std::wstring& path, std::string_view bytes) {
    unsigned long error = 0;
    if (Runtime().WriteBytesToFile(path, bytes, &error)) return true;
    Show(WriteFailureMessage(path, ExplainReplaceError(path, error)));
    return false;
}

// Before the folder's list is replaced with one of ours: keeps the most
// recent list this program did not write in the backup. False, with the
// user told why, when the list must not be replaced.
bool KeepBackup(const std::wstring& folder) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);
    std::string list;
    unsigned long error = 0;
    switch (ReadWholeFile(listPath, kListReadLimit, &list, &error)) {
        case FileRead::Missing:
            return true;  // nothing to keep
        case FileRead::Failed:
            // A list that cannot exist there (no such folder, or no valid
            // path) is left to the write, which reports why. One that
            // cannot be read cannot be kept, so it must not be replaced.
            if (ClassifyWriteError(error) == WriteFailure::MissingFolder) return true;
            Show(BackupFailureMessage(listPath, backupPath, error));
            return false;
        case FileRead::Read:
            break;
    }
    // A backup that cannot be read is as good as none: the list replaces it.
    std::string backup;
    const bool haveBackup =
        ReadWholeFile(backupPath, kListReadLimit, &backup, &error) == FileRead::Read;
    if (DecideBackup(list, haveBackup ? std::optional<std::string_view>(backup) : std::nullopt,
                     ThemeCatalog()) == BackupStep::Keep)
        return true;
    // Written beside and moved over: an older backup stays whole when this fails.
    if (Runtime().WriteBytesToFile(backupPath, list, &error)) return true;
    Show(BackupFailureMessage(listPath, backupPath, ExplainReplaceError(backupPath, error)));
    return false;
}

// The selected theme and the game folder from the directory box. An empty
// box (the picker was cancelled) names no folder: the user is asked to
// choose one and nothing is written.
bool ReadSelection(const Theme** theme, std::wstring* folder) {
    *theme = SelectedTheme();
    if (!*theme) return false;
    *folder = ReadText(Control::EditBox1);
    if (folder->empty()) {
        Show(kChooseFolderMessage);
        return false;
    }
    return true;
}

}  // namespace

void LoadSelectedTheme() {
    const Theme* theme = nullptr;
    std::wstring folder;
    if (!ReadSelection(&theme, &folder)) return;
    if (theme->package.empty()) {
        Show(kMissingPackageMessage);
        return;
    }
    if (!ConfirmGameFolder(folder, theme->packageFileName)) return;
    if (!Write(PathInFolder(folder, theme->packageFileName), theme->package)) return;
    RememberGameFolder(folder);
    ShowFolderCheck(folder);  // a package the applied list missed may be here now
    if (theme->number == 1) Show(kLoadedMessage);
}

void ApplySelectedTheme() {
    const Theme* theme = nullptr;
    std::wstring folder;
    if (!ReadSelection(&theme, &folder)) return;
    if (!ConfirmGameFolder(folder, kListFileName)) return;
    if (!KeepBackup(folder)) return;
    if (!Write(PathInFolder(folder, kListFileName), theme->clientZipsText)) return;
    RememberGameFolder(folder);
    ShowFolderCheck(folder);  // the hint line names the theme applied now
    if (theme->number != 1) Show(kAppliedMessage);
}

}  // namespace quorvel
