#include "app/game_folder_finder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/window_handlers.h"
#include "app/user_dialogs.h"
#include "app/window_view.h"
#include "gamefolder/game_folder_search.h"

namespace quorvel {
namespace {

// The most folders the popup menu offers.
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
    Window().SetHint(text, warning);
}

void TakeResult(Ticket ticket);

void Start(Asker asker) {
    FinderState& state = State();
    state.runner.Stop();  // a newer search replaces one still running
    state.asker = asker;
    state.boxAtStart = Window().FolderBoxText();
    if (state.runner.Start(TakeResult, DefaultSearchScope()) == 0 && asker == Asker::Menu) {
        Dialogs().ShowMessage(L"无法开始查找游戏目录，请点击“浏览”选择。", kMessageOkOnly,
                              kDefaultMessageTitle);
    }
}

// At start: the most recently changed folder goes into the box.
void UseFoundAtStart(const GameFolderSearchResult& result) {
    if (Window().FolderBoxText() != State().boxAtStart) return;  // the user's choice wins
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
void OfferFound(const GameFolderSearchResult& result) {
    if (result.found.empty()) {
        Dialogs().ShowMessage(L"没有找到游戏目录，请点击“浏览”选择游戏目录。", kMessageOkOnly,
                              kDefaultMessageTitle);
        return;
    }
    std::vector<std::wstring> folders;
    const std::size_t count = std::min(result.found.size(), kMostChoices);
    for (std::size_t i = 0; i < count; ++i) folders.push_back(result.found[i].folder);
    const int chosen = Window().ChooseFromPopup(folders);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < count)
        UseGameFolder(result.found[static_cast<std::size_t>(chosen)].folder);
}

// The search's result, to the window.
void TakeResult(Ticket ticket) {
    const std::optional<GameFolderSearchResult> result = State().runner.TakeResult(ticket);
    if (!result || !Window().IsOpen()) return;
    if (State().asker == Asker::Start) {
        UseFoundAtStart(*result);
    } else {
        OfferFound(*result);
    }
}

}  // namespace

void FindGameFolderAtStart() {
    Start(Asker::Start);
}

void FindGameFolderFromMenu() {
    if (Window().IsOpen()) Start(Asker::Menu);
}

void StopGameFolderSearch() {
    State().runner.Stop();
}

}  // namespace quorvel
