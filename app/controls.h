#pragma once
// The main window's controls and events, named by their role. Plain data:
// no Windows header, so the theme list and other Windows-free code can name
// the theme buttons too.

namespace quorvel {

enum class Control : int {
    MainWindow,
    ThemeGroup,   // the group box around the themes, the preview and the links
    PreviewNote,  // the line above the preview: click a theme to see it
    PreviewBox,   // the picture of the theme last clicked
    ThemeRadio1,  // one radio button per theme, in theme order
    ThemeRadio2,
    ThemeRadio3,
    ThemeRadio4,
    ThemeRadio5,
    ThemeRadio6,
    ThemeRadio7,
    LoadLink,          // writes the theme's package into the game folder
    ApplyLink,         // writes the list that makes the client use it
    InstructionsLink,  // shows how to use the program
    FolderBox,         // the game folder, read-only
    BrowseButton,      // the folder picker
    HintLine,          // what the folder holds, or the Browse example
    Ticker,            // the 100 ms timer: a window event at least that often
    Count
};

constexpr int kControlCount = static_cast<int>(Control::Count);

// The radio button of theme 1..7.
constexpr Control RadioOfTheme(int themeNumber) {
    return static_cast<Control>(static_cast<int>(Control::ThemeRadio1) + themeNumber - 1);
}

// Child window ids: the control's place in Control, from kFirstControlId.
constexpr int kFirstControlId = 1000;
constexpr int ControlId(Control control) {
    return kFirstControlId + static_cast<int>(control);
}
// The control behind a child window's id, or Control::Count.
constexpr Control ControlOfId(int id) {
    const int index = id - kFirstControlId;
    return index > 0 && index < kControlCount ? static_cast<Control>(index) : Control::Count;
}

// Window events that can have a handler.
enum class Event : int {
    Created,  // the main window, once it is shown
    MouseMoved,
    Clicked,         // push button or radio button
    LeftButtonDown,  // links
    RightButtonUp,
    Periodic,  // timer
};

}  // namespace quorvel
