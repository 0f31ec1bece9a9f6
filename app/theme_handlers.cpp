#include "app/theme_handlers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/carried_pictures.h"
#include "app/folder_texts.h"
#include "app/install_texts.h"
#include "app/restore_texts.h"
#include "app/theme_catalog_resources.h"
#include "app/user_settings.h"
#include "app/window_handlers.h"
#include "app/user_dialogs.h"
#include "app/window_view.h"
#include "gamefolder/folder_check.h"
#include "platform/background_work.h"
#include "platform/event_loop.h"
#include "preview/theme_preview.h"
#include "preview/transcode_worker.h"
#include "themes/client_list.h"
#include "themes/install_commands.h"
#include "themes/restore_command.h"

namespace quorvel {
namespace {

void Show(const std::wstring& text, const std::wstring& title = kDefaultMessageTitle) {
    Dialogs().ShowMessage(text, kMessageOkOnly, title);
}

// The theme whose radio button is selected.
const Theme* SelectedTheme() {
    const int number = Window().SelectedTheme();
    for (const Theme& theme : ThemeCatalog())
        if (theme.number == number) return &theme;
    return nullptr;
}

// The game folder from the directory box. An empty box (the picker was
// cancelled) names no folder: the user is asked to choose one.
bool ReadFolder(std::wstring* folder) {
    *folder = Window().FolderBoxText();
    if (!folder->empty()) return true;
    Show(kChooseFolderMessage);
    return false;
}

// Shown when a command's file work ended without an outcome (it ran out of
// memory).
const wchar_t kUnfinishedMessage[] = L"操作没有完成（内存不足），请关闭其他程序后重试。";

// Runs `command`, a piece of file work on `folder`, beside the window
// (RunBeside), followed there by the folder's check when `looked` says the
// command looked at the folder; then `show` has both on the window's
// thread. A command that ended without an outcome (it ran out of memory)
// is told under `title` instead.
template <typename Outcome>
void RunCommandBeside(const std::wstring& folder, const std::wstring& title,
                      std::function<Outcome()> command, bool (*looked)(const Outcome&),
                      std::function<void(const Outcome&, const FolderHint&)> show) {
    struct Done {
        bool finished = false;
        Outcome outcome;
        FolderHint hint;
    };
    auto done = std::make_shared<Done>();
    const ThemeList* themes = &ThemeCatalog();
    RunBeside(
        [folder, command, looked, done, themes] {
            done->outcome = command();
            if (looked(done->outcome)) done->hint = HintForFolder(CheckGameFolder(*themes, folder));
            done->finished = true;
        },
        [title, show, done] {
            if (!done->finished) {
                Show(kUnfinishedMessage, title);
                return;
            }
            show(done->outcome, done->hint);
        },
        JobKind::MustFinish);
}

// A command that writes into `folder`: whether the folder surely holds no
// ClientZips.txt, then the question before writing `fileName` into such a
// folder, then `write`, each piece of file work beside the window. After a
// successful write the folder is remembered and the hint line says what
// the folder holds now; then the outcome's message (`say`), if any, is shown.
void WriteIntoFolder(const std::wstring& folder, std::string_view fileName,
                     std::function<InstallOutcome()> write,
                     std::function<std::wstring(const InstallOutcome&)> say) {
    auto misses = std::make_shared<bool>(false);
    RunBeside([folder, misses] { *misses = MissesClientList(folder); },
              [folder, fileName, misses, write, say] {
                  if (*misses && !Dialogs().AskYesNo(NotGameFolderQuestion(folder, fileName),
                                                     kNotGameFolderTitle))
                      return;
                  RunCommandBeside<InstallOutcome>(
                      folder, kDefaultMessageTitle, write,
                      [](const InstallOutcome& outcome) { return outcome.written(); },
                      [folder, say](const InstallOutcome& outcome, const FolderHint& hint) {
                          if (outcome.written()) {
                              RememberGameFolder(folder);
                              ShowCheckedFolder(folder, hint);
                          }
                          const std::wstring message = say(outcome);
                          if (!message.empty()) Show(message);
                      });
              });
}

// The address of the latest call of ShowThemePreview: a downloaded picture
// is shown when it is of that address, also when the latest call started no
// download of its own because one from the address was under way already;
// a picture of another address is only kept.
std::string g_latestAddress;

PreviewPictures& Previews() {
    static PreviewPictures pictures(CarriedPicture);
    return pictures;
}

// Re-encodings of downloaded previews whose picture has not come back yet.
std::size_t g_encodingsPending = 0;

void ShowPicture(std::string picture) {
    // When the window was closed meanwhile nothing is written.
    Window().ShowPicture(std::move(picture));
}

}  // namespace

void LoadSelectedTheme() {
    const Theme* theme = SelectedTheme();
    std::wstring folder;
    if (!theme || !ReadFolder(&folder)) return;
    if (theme->package.empty()) {
        Show(kMissingPackageMessage);
        return;
    }
    WriteIntoFolder(
        folder, theme->packageFileName, [theme, folder] { return LoadTheme(*theme, folder); },
        [theme](const InstallOutcome& outcome) { return LoadMessage(*theme, outcome); });
}

void ApplySelectedTheme() {
    const Theme* theme = SelectedTheme();
    std::wstring folder;
    if (!theme || !ReadFolder(&folder)) return;
    const ThemeList* themes = &ThemeCatalog();
    WriteIntoFolder(
        folder, kListFileName,
        [themes, theme, folder] { return ApplyTheme(*themes, *theme, folder); },
        [theme](const InstallOutcome& outcome) { return ApplyMessage(*theme, outcome); });
}

void RestoreOriginalClient() {
    const std::wstring folder = Window().FolderBoxText();
    if (folder.empty()) {
        Show(kChooseFolderMessage, kRestoreTitle);
        return;
    }
    const ThemeList* themes = &ThemeCatalog();
    RunCommandBeside<RestoreResult>(
        folder, kRestoreTitle, [themes, folder] { return RestoreOriginal(*themes, folder); },
        [](const RestoreResult& result) { return result.folderLookedAt; },
        [folder](const RestoreResult& result, const FolderHint& hint) {
            if (result.folderLookedAt) ShowCheckedFolder(folder, hint);
            Show(RestoreMessage(folder, result), kRestoreTitle);
        });
}

void ShowThemePreview(std::string_view address) {
    g_latestAddress = std::string(address);

    // At once: the picture kept from an earlier download, else the carried
    // one (an empty box when there is neither).
    ShowPicture(Previews().AtOnce(address));

    // Then the download, re-encoded on a worker; its picture is kept, and
    // replaces the one shown while the latest click is still on this
    // address. When no picture comes of it, what is shown stays.
    std::string downloaded = DownloadPreview(address);
    if (downloaded.empty() || QuitPending() || !Window().IsOpen()) return;
    const std::string key(address);
    ++g_encodingsPending;
    const Ticket ticket = ReencodeBeside(std::move(downloaded), PreviewGif, [key](std::string gif) {
        --g_encodingsPending;
        if (gif.empty()) return;
        Previews().Keep(key, gif);
        if (key == g_latestAddress) ShowPicture(std::move(gif));
    });
    if (ticket == 0) --g_encodingsPending;
}

bool PreviewEncodingPending() {
    return g_encodingsPending > 0;
}

}  // namespace quorvel
