#include "themes/install_commands.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_work.h"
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

void Show(const std::wstring& text) {
    Runtime().ShowMessage(text, kMessageOkOnly, kDefaultMessageTitle);
}

// Writes `bytes` to `path` (file work); on failure the message that says
// which file and why.
std::optional<std::wstring> Write(const std::wstring& path, std::string_view bytes) {
    unsigned long error = 0;
    if (WriteWholeFile(path, bytes, &error)) return std::nullopt;
    return WriteFailureMessage(path, ExplainReplaceError(path, error));
}

// Before the folder's list is replaced with one of ours (file work): keeps
// the most recent list this program did not write in the backup. The
// message that says why, when the list must not be replaced.
std::optional<std::wstring> KeepBackup(const std::wstring& folder) {
    const std::wstring listPath = PathInFolder(folder, kListFileName);
    const std::wstring backupPath = PathInFolder(folder, kBackupFileName);
    std::string list;
    unsigned long error = 0;
    switch (ReadWholeFile(listPath, kListReadLimit, &list, &error)) {
        case FileRead::Missing:
            return std::nullopt;  // nothing to keep
        case FileRead::Failed:
            // A list that cannot exist there (no such folder, or no valid
            // path) is left to the write, which reports why. One that
            // cannot be read cannot be kept, so it must not be replaced.
            if (ClassifyWriteError(error) == WriteFailure::MissingFolder) return std::nullopt;
            return BackupFailureMessage(listPath, backupPath, error);
        case FileRead::Read:
            break;
    }
    // A backup that cannot be read is as good as none: the list replaces it.
    std::string backup;
    const bool haveBackup =
        ReadWholeFile(backupPath, kListReadLimit, &backup, &error) == FileRead::Read;
    if (DecideBackup(list, haveBackup ? std::optional<std::string_view>(backup) : std::nullopt,
                     ThemeCatalog()) == BackupStep::Keep)
        return std::nullopt;
    // Written beside and moved over: an older backup stays whole when this fails.
    if (WriteWholeFile(backupPath, list, &error)) return std::nullopt;
    return BackupFailureMessage(listPath, backupPath, ExplainReplaceError(backupPath, error));
}

// What a command's file work found, for the window's thread.
struct Written {
    std::optional<std::wstring> failure;  // the message when something could not be written
    FolderHint hint;                      // what the folder holds afterwards
};

// The steps of a command that writes into `folder`: the question when the
// folder holds no list, then `write` beside the window; on success the
// folder is remembered, the hint line says what the folder holds now, and
// `done` runs; otherwise the failure is shown.
void WriteIntoFolder(const std::wstring& folder, std::string_view fileName,
                     std::function<std::optional<std::wstring>()> write,
                     std::function<void()> done) {
    auto lacksList = std::make_shared<bool>(false);
    RunBeside([folder, lacksList] { *lacksList = FolderLacksList(folder); },
              [folder, fileName, lacksList, write, done] {
                  if (*lacksList && !AskToWriteIntoFolder(folder, fileName)) return;
                  auto written = std::make_shared<Written>();
                  RunBeside(
                      [folder, write, written] {
                          written->failure = write();
                          if (!written->failure) written->hint = LookAtFolder(folder);
                      },
                      [folder, written, done] {
                          if (written->failure) {
                              Show(*written->failure);
                              return;
                          }
                          RememberGameFolder(folder);
                          ShowCheckedFolder(folder, written->hint);
                          done();
                      });
              });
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
    const std::wstring path = PathInFolder(folder, theme->packageFileName);
    // The hint line then also sees a package that the applied list missed.
    WriteIntoFolder(
        folder, theme->packageFileName, [path, theme] { return Write(path, theme->package); },
        [theme] {
            if (theme->number == 1) Show(kLoadedMessage);
        });
}

void ApplySelectedTheme() {
    const Theme* theme = nullptr;
    std::wstring folder;
    if (!ReadSelection(&theme, &folder)) return;
    // The hint line then names the theme applied now.
    WriteIntoFolder(
        folder, kListFileName,
        [folder, theme]() -> std::optional<std::wstring> {
            if (std::optional<std::wstring> failure = KeepBackup(folder)) return failure;
            return Write(PathInFolder(folder, kListFileName), theme->clientZipsText);
        },
        [theme] {
            if (theme->number != 1) Show(kAppliedMessage);
        });
}

}  // namespace quorvel
