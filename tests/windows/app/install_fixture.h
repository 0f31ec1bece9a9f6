#pragma once
// The load, apply and restore commands through the real dialogs and the
// real main window, writing into real folders. Only the message box, the
// Yes/No question and the folder picker are replaced, by a recorder that
// also notes what a watched file held at the moment each message was shown.
// The remembered game folder in the registry is put back after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/user_settings.h"
#include "app/theme_catalog_resources.h"
#include "recording_runtime.h"
#include "test_support.h"

namespace quorvel::testing {

inline const std::wstring kLoaded = L"加载UI成功";
inline const std::wstring kApplied = L"应用成功！祝您游戏愉快！";
inline const std::wstring kDefaultTitle = L"信息：";

inline std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Compares a file with the bytes it should hold, reporting only sizes and
// the first difference (packages are megabytes of binary data).
inline ::testing::AssertionResult Holds(const std::wstring& path, std::string_view expected) {
    const std::optional<std::string> actual = ReadFileIfThere(path);
    if (!actual) return ::testing::AssertionFailure() << "file missing";
    if (*actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "file has " << actual->size() << " bytes, expected "
                                         << expected.size() << ", first difference at " << at;
}

// A file of the build tree (under Wine the build folder is a Unix path,
// reached through drive Z:).
inline std::wstring InBuildTree(const std::string& relative) {
    std::wstring path = Widen(QUORVEL_BINARY_DIR "/" + relative);
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

using Shown = ShownMessage;

// The REG_SZ value GameFolder under HKCU\Software\Quorvel, read directly.
inline std::optional<std::wstring> RegistryGameFolder() {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue, RRF_RT_ANY, &type,
                     nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue, RRF_RT_REG_SZ, nullptr,
                     text.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcslen(text.c_str()));
    return text;
}

// Puts the registry as a test found it: the value, and the key itself.
class RegistryGuard {
  public:
    RegistryGuard() {
        HKEY key = nullptr;
        keyExisted_ =
            RegOpenKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        value_ = RegistryGameFolder();
    }
    ~RegistryGuard() { Restore(); }
    void Restore() {
        if (value_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue, REG_SZ,
                            value_->c_str(),
                            static_cast<DWORD>((value_->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue);
            if (!keyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kUserSettingsKey);
        }
    }

  private:
    bool keyExisted_ = false;
    std::optional<std::wstring> value_;
};

// The real main window with the recorder installed, and a fresh folder.
class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts with no remembered folder.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue);
        runtime.answerYes = true;  // write into a folder without a list unless a test says No
        SetDialogs(&runtime);
        SetWindowView(&runtime);
        ASSERT_NE(LoadStartWindow(), nullptr);
        startText = runtime.FolderBoxText();
        static int serial = 0;
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::wstring(temp) + L"quorvel 主题 " + std::to_wstring(GetCurrentProcessId()) +
                 L"-" + std::to_wstring(++serial);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    void TearDown() override {
        registry.Restore();
        RemoveTree(folder);
        if (MainWindow()) DestroyWindow(MainWindow());
        ProcessEvents();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SetDialogs(nullptr);
        SetWindowView(nullptr);
    }

    void Select(int themeNumber) {
        SendMessageW(ControlWindow(RadioOfTheme(themeNumber)), BM_CLICK, 0, 0);
        ASSERT_EQ(runtime.SelectedTheme(), themeNumber);
    }
    void SetDirectory(const std::wstring& text) {
        ASSERT_TRUE(SetWindowTextW(ControlWindow(Control::FolderBox), text.c_str()));
    }
    std::wstring PackagePath(int themeNumber) const {
        return folder + L"\\" + Widen(ThemeByNumber(themeNumber).packageFileName);
    }
    std::wstring ListPath() const { return folder + L"\\ClientZips.txt"; }
    // Makes the folder look like the game's, with the client's own list.
    void MakeGameFolder() { ASSERT_TRUE(WriteFileBytes(ListPath(), kClientList)); }
    std::wstring BackupPath() const { return folder + L"\\ClientZips.txt.bak"; }

    // Presses a command's link ("加载UI" or "应用该UI") as the user does
    // and returns the messages the command showed.
    std::vector<Shown> Run(Control link, const std::wstring& watch = {}) {
        runtime.messages.clear();
        runtime.watched = watch;
        SendMessageW(ControlWindow(link), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_TRUE(SettleBesideWork());
        return runtime.messages;
    }
    static constexpr Control kLoadLink = Control::LoadLink;
    static constexpr Control kApplyLink = Control::ApplyLink;

    // Clicks "浏览"; the picker answers `chosen`.
    void Browse(const std::wstring& chosen) {
        runtime.pickerAnswer = chosen;
        SendMessageW(ControlWindow(Control::BrowseButton), BM_CLICK, 0, 0);
        EXPECT_TRUE(SettleBesideWork());
    }
    std::wstring HintText() {
        EXPECT_TRUE(SettleBesideWork());
        return runtime.HintText();
    }
    Color HintColor() {
        return runtime.HintColor();
    }
    void MoveOver(Control control) {
        SendMessageW(ControlWindow(control), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    }

    // The client's standard list: the 29 names of a theme's list but its
    // package. Apply writes the theme's own list over it, byte for byte.
    static inline const std::string kClientList = [] {
        std::string list(ThemeByNumber(1).clientZipsText);
        return list.erase(list.find("\r\n_JDDTB2.zip"), 13);
    }();

    RegistryGuard registry;  // made before SetUp, so it sees the registry as the test found it
    RecordingRuntime runtime;
    std::wstring startText;
    std::wstring folder;
};

}  // namespace quorvel::testing
