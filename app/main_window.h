#pragma once
// The main window: its state, its window procedure, creating and showing
// it, and the typed calls (WindowView) through which the handlers reach it.

#include <windows.h>

#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "app/window_view.h"

namespace quorvel {

extern const wchar_t kMainWindowCaption[];

// Creates the main window hidden, with its controls; the timer starts here.
HWND CreateMainWindow(HINSTANCE instance);
HWND MainWindow();

// Creates the main window with its controls and shows it centred; the
// created event runs once the window is visible, from the event loop (a
// message posted here). Returns the window, or nullptr.
HWND LoadStartWindow();

// The open main window as the handlers see it. Every instance reaches the
// one window; once it is gone reads are empty and writes change nothing.
class MainWindowView : public WindowView {
public:
    bool IsOpen() const override;
    bool Closing() const override;
    int SelectedTheme() const override;
    std::wstring FolderBoxText() const override;
    void SetFolderBoxText(const std::wstring& text) override;
    void ResetFolderBox() override;
    std::wstring HintText() const override;
    Color HintColor() const override;
    void SetHint(const std::wstring& text, bool warning) override;
    void SetHintText(const std::wstring& text) override;
    void ShowPicture(std::string bytes) override;
    int ChooseFromPopup(const std::vector<std::wstring>& items) override;
};

}  // namespace quorvel
