#include "app/window_handlers.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/theme_catalog_resources.h"
#include "app/user_settings.h"
#include "app/version.h"
#include "app/user_dialogs.h"
#include "app/window_view.h"
#include "gamefolder/folder_check.h"
#include "platform/background_work.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "themes/client_list.h"

namespace quorvel {

const wchar_t kBrowseHint[] =
    L"举例：F:\\Program Files\\腾讯游戏\\英雄联盟\\Game只用搜索到game目录即可";
const wchar_t kInstructionsTitle[] = L"小白必看说明";
const wchar_t kInstructionsText[] =
    L"首先选择你喜欢的UI点击即可预览\r\n"
    L"然后加载该UI，切记得正确设置游戏目录否则加载失败\r\n"
    L"鼠标移动到浏览按钮会显示设置信息\r\n"
    L"正确设置路径后加载UI，然后应用该UI即可，祝您游戏愉快,玩得开心！";
const wchar_t kFolderPickerPrompt[] = L"请选择路径";

namespace {
const wchar_t kOpenFolderTitle[] = L"打开游戏目录";
const wchar_t kChooseFolderAdvice[] = L"请点击“浏览”选择游戏目录，或把游戏目录拖到窗口上。";

// The full path of `folder` when it names an existing folder (a relative
// one is taken from the current folder, as the load and apply commands
// take it); empty otherwise.
std::wstring ExistingFolder(const std::wstring& folder) {
    if (folder.empty()) return std::wstring();
    const std::wstring full = FullPathOf(folder);
    return !full.empty() && IsFolder(full) ? full : std::wstring();
}

// The last check of the folder in the box, for the hint line to return to.
struct FolderCheck {
    std::wstring folder;
    FolderHint hint;
};
FolderCheck g_lastCheck;
bool g_haveLastCheck = false;

void ShowHint(const FolderHint& hint) {
    Window().SetHint(hint.text, hint.warning);
}

// Puts the last check's hint back on the hint line while the folder box still holds
// the folder it was made for; false, and nothing written, otherwise.
bool ShowLastFolderCheck() {
    if (!g_haveLastCheck || Window().FolderBoxText() != g_lastCheck.folder) return false;
    ShowHint(g_lastCheck.hint);
    return true;
}

// Runs on a worker: the shell looks at the folder itself. It is told to
// finish its work before it returns (the worker goes on to other work)
// and to show no dialog of its own (the window's thread tells a failure).
bool ShellOpens(const wchar_t* verb, const std::wstring& folder) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

// The shell wants COM on the thread that calls it.
class ComOnThisThread {
public:
    ComOnThisThread()
        : initialized_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComOnThisThread() {
        if (initialized_) CoUninitialize();
    }
    ComOnThisThread(const ComOnThisThread&) = delete;
    ComOnThisThread& operator=(const ComOnThisThread&) = delete;

private:
    bool initialized_;
};

// What came of opening a folder in Explorer.
struct Opening {
    bool finished = false;    // false: the work ended without an outcome (out of memory)
    std::wstring folder;      // the existing folder; empty when the text names none
    unsigned long error = 0;  // the shell's error, 0 when it opened the folder
};

Opening OpenInExplorer(const std::wstring& text) {
    Opening opening;
    opening.finished = true;
    opening.folder = ExistingFolder(text);
    if (opening.folder.empty()) return opening;
    const ComOnThisThread com;
    if (ShellOpens(L"explore", opening.folder) || ShellOpens(L"open", opening.folder))
        return opening;
    opening.error = GetLastError();
    if (opening.error == 0) opening.error = ERROR_GEN_FAILURE;
    return opening;
}
}  // namespace

void ShowBrowseHint() {
    Window().SetHint(kBrowseHint, true);
}

void ClearHint() {
    // Over the Browse button the line shows the example; elsewhere it
    // keeps saying what the chosen folder holds, so the warning about a
    // wrong folder is not lost on the next move of the pointer.
    if (ShowLastFolderCheck()) return;
    Window().SetHintText(std::wstring());
}

void PickGameDirectory() {
    // Whatever the picker gives, also an empty text after a cancel, is
    // chosen: the box never keeps a folder the user turned away from, and
    // the hint line follows the box.
    UseGameFolder(Dialogs().BrowseForFolder(kFolderPickerPrompt));
}

void UseGameFolder(const std::wstring& folder) {
    Window().SetFolderBoxText(folder);
    ShowGameFolderHint(folder);
}

void ShowCheckedFolder(const std::wstring& folder, const FolderHint& hint) {
    g_lastCheck = {folder, hint};
    g_haveLastCheck = true;
    ShowHint(hint);
}

void ShowGameFolderHint(const std::wstring& folder) {
    if (folder.empty()) {
        g_haveLastCheck = false;
        Window().SetHintText(std::wstring());
        return;
    }
    // The check reads the folder's list, which may be on a slow drive.
    auto hint = std::make_shared<FolderHint>();
    const ThemeList* themes = &ThemeCatalog();
    RunBeside([themes, folder, hint] { *hint = HintForFolder(CheckGameFolder(*themes, folder)); },
              [folder, hint] {
                  // A folder chosen meanwhile has its own check coming.
                  if (Window().FolderBoxText() == folder) ShowCheckedFolder(folder, *hint);
              });
}

void ShowRememberedFolder() {
    const std::wstring folder = RememberedGameFolder();
    if (!folder.empty()) Window().SetFolderBoxText(folder);
}

void RestoreRememberedFolder(std::function<void()> otherwise) {
    const std::wstring folder = RememberedGameFolder();
    if (folder.empty()) {
        otherwise();
        return;
    }
    if (Window().FolderBoxText() != folder) Window().SetFolderBoxText(folder);
    // Whether it still exists, and what it holds, is file work: the folder
    // may be on a drive that answers slowly. The names whose temporaries
    // may be left there: what the commands write.
    std::vector<std::wstring> written;
    for (const Theme& theme : ThemeCatalog()) written.push_back(WidenAscii(theme.packageFileName));
    written.push_back(WidenAscii(kListFileName));
    written.push_back(WidenAscii(kBackupFileName));
    const ThemeList* themes = &ThemeCatalog();
    auto found = std::make_shared<std::optional<FolderHint>>();
    RunBeside(
        [themes, folder, found, written] {
            if (!IsFolder(folder)) return;
            RemoveLeftoverTemporaries(folder, written);
            *found = HintForFolder(CheckGameFolder(*themes, folder));
        },
        [folder, found, otherwise] {
            if (Window().FolderBoxText() != folder) return;  // the user chose meanwhile
            if (!*found) {
                Window().ResetFolderBox();
                otherwise();
                return;
            }
            ShowCheckedFolder(folder, **found);
        });
}

void ShowInstructions() {
    Dialogs().ShowMessage(kInstructionsText, kMessageOkOnly, kInstructionsTitle);
}

void OpenGameFolder() {
    const std::wstring text = Window().FolderBoxText();
    if (text.empty()) {
        Dialogs().ShowMessage(std::wstring(L"还没有选择游戏目录。\r\n") + kChooseFolderAdvice,
                              kMessageOkOnly, kOpenFolderTitle);
        return;
    }
    // Whether the folder exists, and Explorer opening it, is file work: the
    // folder may be on a drive that answers slowly.
    auto opening = std::make_shared<Opening>();
    RunBeside([text, opening] { *opening = OpenInExplorer(text); },
              [text, opening] {
                  if (!opening->finished) return;  // nothing is known of the folder
                  if (opening->folder.empty()) {
                      Dialogs().ShowMessage(
                          L"“" + text + L"”不是一个存在的文件夹。\r\n" + kChooseFolderAdvice,
                          kMessageOkOnly, kOpenFolderTitle);
                      return;
                  }
                  if (opening->error == 0) return;
                  Dialogs().ShowMessage(L"无法在资源管理器中打开“" + opening->folder +
                                            L"”（错误代码 " + std::to_wstring(opening->error) +
                                            L"）。",
                                        kMessageOkOnly, kOpenFolderTitle);
              });
}

void ShowAbout() {
    Dialogs().ShowMessage(L"Quorvel 版本 " QUORVEL_VERSION_TEXT L"\r\n\r\n"
                          L"主题预览图片下载自：\r\n" QUORVEL_PREVIEW_BASE,
                          kMessageOkOnly, L"关于 Quorvel");
}

}  // namespace quorvel
