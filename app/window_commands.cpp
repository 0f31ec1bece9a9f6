#include "app/window_commands.h"

#include <memory>
#include <string>

#include "app/game_folder_finder.h"
#include "app/theme_catalog_resources.h"
#include "app/theme_handlers.h"
#include "app/window_handlers.h"
#include "app/window_view.h"
#include "platform/background_work.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "platform/scoped_shell.h"

namespace quorvel {
namespace {

using Handler = void (*)();

struct EventBinding {
    Control control;
    Event event;
    Handler handler;
};

void DoNothing() {}

void PreviewTheme(int number) {
    ShowThemePreview(ThemeByNumber(number).previewAddress);
}

// Every window event that has a handler; all other events have none. The
// feedback events of the two labels have empty handlers and are raised by
// nothing in this window, so they need no row.
const EventBinding kEventTable[] = {
    {Control::MainWindow, Event::Created, [] { PreviewTheme(1); }},
    {Control::MainWindow, Event::MouseMoved, ClearHint},
    {Control::ThemeGroup, Event::MouseMoved, ClearHint},
    {Control::FolderBox, Event::MouseMoved, ClearHint},
    {Control::HintLine, Event::MouseMoved, ClearHint},
    {Control::BrowseButton, Event::MouseMoved, ShowBrowseHint},
    {Control::BrowseButton, Event::Clicked, PickGameDirectory},
    {Control::InstructionsLink, Event::LeftButtonDown, ShowInstructions},
    {Control::LoadLink, Event::LeftButtonDown, LoadSelectedTheme},
    {Control::ApplyLink, Event::LeftButtonDown, ApplySelectedTheme},
    {Control::ThemeRadio1, Event::Clicked, [] { PreviewTheme(1); }},
    {Control::ThemeRadio2, Event::Clicked, [] { PreviewTheme(2); }},
    {Control::ThemeRadio3, Event::Clicked, [] { PreviewTheme(3); }},
    {Control::ThemeRadio4, Event::Clicked, [] { PreviewTheme(4); }},
    {Control::ThemeRadio5, Event::Clicked, [] { PreviewTheme(5); }},
    {Control::ThemeRadio6, Event::Clicked, [] { PreviewTheme(6); }},
    {Control::ThemeRadio7, Event::Clicked, [] { PreviewTheme(7); }},
    {Control::HintLine, Event::RightButtonUp, DoNothing},
    {Control::Ticker, Event::Periodic, DoNothing},
};
// A folder dropped on the window is not an event of this table: it carries
// the folder, and goes to UseGameFolder once the item has been looked at
// (ChooseDroppedFolder).

// Extra entries of the window's system menu, below its own, in this order.
// The ids are multiples of 16 below 0xF000, as WM_SYSCOMMAND requires.
// Each access key differs from every other entry's, the system's own
// included (Restore R, Move M, Size S, Minimize N, Maximize X, Close C, and
// Wine's "About Wine" A): a letter that two entries share only moves the
// selection between them on Windows, and Wine runs the first one.
struct SystemMenuEntry {
    UINT id;
    const wchar_t* text;
    Handler handler;
};
const SystemMenuEntry kSystemMenu[] = {
    {0x0010, L"恢复原版(&U)", RestoreOriginalClient},
    {0x0040, L"查找游戏目录(&F)", FindGameFolderFromMenu},
    {0x0020, L"打开游戏目录(&O)", OpenGameFolder},
    {0x0030, L"关于 Quorvel(&Q)", ShowAbout},
};

// The folder that a dropped item stands for: a folder itself, or the folder
// that holds a file. A drive root keeps its backslash, as the picker gives it.
std::wstring FolderOfDroppedItem(const std::wstring& path) {
    const PathFacts item = LookAtPath(path);
    if (item.folder) return path;
    if (item.kind != PathKind::File && item.kind != PathKind::Link) return std::wstring();
    return ParentFolder(path);
}

}  // namespace

void RaiseEvent(Control control, Event event) {
    if (Window().Closing()) return;  // closing: no further command
    for (const EventBinding& binding : kEventTable)
        if (binding.control == control && binding.event == event) binding.handler();
}

void AddSystemMenuEntries(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const SystemMenuEntry& entry : kSystemMenu)
        AppendMenuW(menu, MF_STRING, entry.id, entry.text);
}

bool RunSystemMenuEntry(WPARAM command) {
    if (Window().Closing()) return (command & 0xFFF0) < 0xF000;  // ours are taken, and do nothing
    for (const SystemMenuEntry& entry : kSystemMenu) {
        if ((command & 0xFFF0) == entry.id) {
            entry.handler();
            return true;
        }
    }
    return false;
}

void ChooseDroppedFolder(HDROP drop) {
    ScopedDrop owner(drop);
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) return;
    std::wstring path(static_cast<size_t>(length) + 1, L'\0');
    if (DragQueryFileW(drop, 0, path.data(), length + 1) != length) return;
    path.resize(length);
    owner.reset();  // released before the handler, which may show a message
    // What the item is, a folder or a file, is looked at beside the window:
    // it may be on a drive that answers slowly. A folder chosen meanwhile
    // (with the picker, say) is the user's later choice and stays.
    auto folder = std::make_shared<std::wstring>();
    const std::wstring boxAtDrop = Window().FolderBoxText();
    RunBeside([path, folder] { *folder = FolderOfDroppedItem(path); },
              [folder, boxAtDrop] {
                  if (!folder->empty() && Window().FolderBoxText() == boxAtDrop)
                      UseGameFolder(*folder);
              });
}

}  // namespace quorvel
