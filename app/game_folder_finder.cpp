#include "app/game_folder_finder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/colors.h"
#include "app/main_window.h"
#include "app/window_handlers.h"
#include "platform/scoped_handles.h"
#include "app/window_runtime.h"
#include "gamefolder/game_folder_search.h"

namespace quorvel {
namespace {

// Ids of the popup menu's entries: the found folder at index i is kFirstChoice + i.
constexpr UINT kFirstChoice = 1;
constexpr std::size_t kMostChoices = 20;

enum class Asker { Start, Menu };

struct FinderState {
    GameFolderSearchRunner runner;
    Asker asker = Asker::Start;
    // The box's text when the start-up search began: a different text when
    // the result arrives means the user chose a folder, which wins.
    std::wstring boxAtStart;
};

FinderState& State() {
    static FinderState state;
    return state;
}

void SayOnHintLine(const std::wstring& text, bool warning) {
    Runtime().WriteProperty(Control::Label1, Property::Caption, text);
    Runtime().WriteProperty(Control::Label1, Property::TextColor,
                            warning ? kWarningColor : kTextColor);
}

void TakeResult(Ticket ticket);

void Start(Asker asker) {
    FinderState& state = State();
    state.runner.Stop();  // a newer search replaces one still running
    state.asker = asker;
    state.boxAtStart = ReadText(Control::EditBox1);
    if (state.runner.Start(TakeResult, DefaultSearchScope()) == 0 && asker == Asker::Menu) {
        Runtime().ShowMessage(L"无法开始查找游戏目录，请点击“浏览”选择。", kMessageOkOnly,
                              kDefaultMessageTitle);
    }
}

// At start: the most recently changed folder goes into the box.
void UseFoundAtStart(const GameFolderSearchResult& result) {
    if (ReadText(Control::EditBox1) != State().boxAtStart) return;  // the user's choice wins
    if (result.found.empty()) {
        SayOnHintLine(L"没有自动找到游戏目录，请点击“浏览”选择游戏目录。", true);
        return;
    }
    UseGameFolder(result.found.front().folder);
    if (result.found.size() == 1) {
        SayOnHintLine(L"已自动找到游戏目录。", false);
    } else {
        SayOnHintLine(L"找到 " + std::to_wstring(result.found.size()) +
                          L" 个游戏目录，已选最近更新的一个；可在系统菜单“查找游戏目录”中更换。",
                      false);
    }
}

// From the menu: a small popup menu of the folders found, at the pointer.
void OfferFound(HWND window, const GameFolderSearchResult& result) {
    if (result.found.empty()) {
        Runtime().ShowMessage(L"没有找到游戏目录，请点击“浏览”选择游戏目录。", kMessageOkOnly,
                              kDefaultMessageTitle);
        return;
    }
    ScopedMenu menu(CreatePopupMenu());
    if (!menu) return;
    const std::size_t count = std::min(result.found.size(), kMostChoices);
    for (std::size_t i = 0; i < count; ++i) {
        AppendMenuW(menu.get(), MF_STRING, kFirstChoice + static_cast<UINT>(i),
                    result.found[i].folder.c_str());
    }
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                       at.x, at.y, 0, window, nullptr));
    menu.reset();
    if (chosen >= kFirstChoice && chosen < kFirstChoice + count)
        UseGameFolder(result.found[chosen - kFirstChoice].folder);
}

// The search's result, to the window.
void TakeResult(Ticket ticket) {
    const std::optional<GameFolderSearchResult> result = State().runner.TakeResult(ticket);
    HWND window = MainWindow();
    if (!result || !window) return;
    if (State().asker == Asker::Start) {
        UseFoundAtStart(*result);
    } else {
        OfferFound(window, *result);
    }
}

}  // namespace

void FindGameFolderAtStart() {
    Start(Asker::Start);
}

void FindGameFolderFromMenu() {
    if (MainWindow()) Start(Asker::Menu);
}

void StopGameFolderSearch() {
    State().runner.Stop();
}

}  // namespace quorvel
