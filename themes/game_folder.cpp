#include "themes/game_folder.h"

#include <windows.h>

#include <memory>

#include "platform/background_work.h"
#include "platform/file_io.h"
#include "platform/window_runtime.h"
#include "themes/client_list.h"
#include "themes/theme_catalog.h"

namespace quorvel {
namespace {

constexpr Color kWarningColor{255};  // pure red, as the Browse hint
constexpr Color kInfoColor{0};       // black, as the start caption

// The last check, for the hint line to return to.
struct FolderCheck {
    std::wstring folder;
    FolderHint hint;
};
FolderCheck g_last;
bool g_haveLast = false;

bool IsFile(const std::wstring& path) {
    return LookAtPath(path).kind == PathKind::File;
}

}  // namespace

FolderHint LookAtFolder(const std::wstring& folder) {
    const ListContent none{ListKind::Foreign, nullptr};
    if (!IsFolder(folder)) return HintForFolder(FolderState::Missing, none, false);
    std::string bytes;
    unsigned long error = 0;
    switch (ReadWholeFile(PathInFolder(folder, kListFileName), kListReadLimit, &bytes, &error)) {
        case FileRead::Missing:
            return HintForFolder(FolderState::NoList, none, false);
        case FileRead::Failed:
            // A file far longer than any list is no list; otherwise the
            // client may be holding it.
            return HintForFolder(
                error == ERROR_FILE_TOO_LARGE ? FolderState::ListRead : FolderState::ListUnreadable,
                none, false);
        case FileRead::Read:
            break;
    }
    const ListContent content = ClassifyList(bytes, ThemeCatalog());
    const bool packagePresent =
        content.theme && IsFile(PathInFolder(folder, content.theme->packageFileName));
    return HintForFolder(FolderState::ListRead, content, packagePresent);
}

namespace {

void ShowHint(const FolderHint& hint) {
    Runtime().WriteProperty(Control::Label1, Property::Caption, hint.text);
    const Color color = hint.warning ? kWarningColor : kInfoColor;
    // Repaint only when the colour changes: this runs on every mouse move.
    const PropertyValue current = Runtime().ReadProperty(Control::Label1, Property::TextColor);
    if (!std::holds_alternative<Color>(current) || !(std::get<Color>(current) == color))
        Runtime().WriteProperty(Control::Label1, Property::TextColor, color);
}

}  // namespace

void ShowCheckedFolder(const std::wstring& folder, const FolderHint& hint) {
    g_last = {folder, hint};
    g_haveLast = true;
    ShowHint(hint);
}

void ShowFolderCheck(const std::wstring& folder) {
    if (folder.empty()) {
        g_haveLast = false;
        Runtime().WriteProperty(Control::Label1, Property::Caption, std::wstring());
        return;
    }
    auto hint = std::make_shared<FolderHint>();
    RunBeside([folder, hint] { *hint = LookAtFolder(folder); },
              [folder, hint] {
                  // A folder chosen meanwhile has its own check coming.
                  if (ReadText(Control::EditBox1) == folder) ShowCheckedFolder(folder, *hint);
              });
}

bool ShowLastFolderCheck() {
    if (!g_haveLast || ReadText(Control::EditBox1) != g_last.folder) return false;
    ShowHint(g_last.hint);
    return true;
}

bool FolderLacksList(const std::wstring& folder) {
    // Only a list that is surely not there makes the folder doubtful; a
    // folder that does not exist is left to the write, which says so.
    return IsFolder(folder) &&
           LookAtPath(PathInFolder(folder, kListFileName)).kind == PathKind::Missing;
}

bool AskToWriteIntoFolder(const std::wstring& folder, std::string_view fileName) {
    return Runtime().AskYesNo(NotGameFolderQuestion(folder, fileName), kNotGameFolderTitle);
}

}  // namespace quorvel
