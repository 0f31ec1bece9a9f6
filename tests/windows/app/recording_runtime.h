#pragma once
// The real main window's view with the modal dialogs replaced by recorders,
// and a fixture that opens the real main window for each test. The one recorder
// of the window tests: it also notes what a watched file held at the moment
// each message was shown.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/user_dialogs.h"
#include "platform/event_loop.h"
#include "test_support.h"

namespace quorvel::testing {

struct ShownMessage {
    std::wstring text;
    int buttons;
    std::wstring title;
    std::optional<std::string> watchedFile;  // the watched file's bytes at that moment
};

class RecordingRuntime : public SystemDialogs, public MainWindowView {
public:
    void ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) override {
        messages.push_back({text, buttons, title,
                            watched.empty() ? std::nullopt : ReadFileIfThere(watched)});
    }
    // Answers `answerYes` unless `realQuestion` shows the real box.
    bool AskYesNo(const std::wstring& text, const std::wstring& title) override {
        questions.push_back({text, 0, title, std::nullopt});
        return realQuestion ? SystemDialogs::AskYesNo(text, title) : answerYes;
    }
    std::wstring BrowseForFolder(const std::wstring& prompt) override {
        prompts.push_back(prompt);
        return useRealPicker ? SystemDialogs::BrowseForFolder(prompt) : pickerAnswer;
    }
    void ShowPicture(std::string bytes) override {
        pictureWrittenWhileVisible.push_back(MainWindow() && IsWindowVisible(MainWindow()));
        MainWindowView::ShowPicture(std::move(bytes));
    }

    std::vector<ShownMessage> messages;
    std::vector<ShownMessage> questions;
    bool answerYes = false;
    bool realQuestion = false;
    std::vector<std::wstring> prompts;
    std::vector<bool> pictureWrittenWhileVisible;
    std::wstring pickerAnswer;
    bool useRealPicker = false;
    std::wstring watched;  // a file whose bytes each message notes
};

// Opens the main window with the recording runtime installed and lets its
// created event (the first preview, which follows the window) finish;
// closes it and drops any quit request afterwards so the next test starts
// clean.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDialogs(&runtime);
        SetWindowView(&runtime);
        // The pointer starts at the screen's centre, where the window opens:
        // the move event it would get there clears the hint line that the
        // tests read. Real users' moves are tested by the hint's own tests.
        SetCursorPos(0, 0);
        window = LoadStartWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !runtime.pictureWrittenWhileVisible.empty(); },
                              90000))
            << "the created handler did not run";
    }
    void TearDown() override {
        if (MainWindow()) DestroyWindow(MainWindow());
        ProcessEvents();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SetDialogs(nullptr);
        SetWindowView(nullptr);
    }
    HWND Child(Control control) { return ControlWindow(control); }

    RecordingRuntime runtime;
    HWND window = nullptr;
};

}  // namespace quorvel::testing
