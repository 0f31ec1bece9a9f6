/*
 * Drives the real main window through a recording runtime and checks what users see and do. The
 * tests cover the layout and styles against an independently written table, text colours, radio
 * grouping, the hint line, keyboard handling, closing under running file work, and the timer.
 * Other tests check dropped files, the system menu entries, and the layout at other DPIs.
 * DiskCallWatch swaps the program's import slots for counting functions, so a test can prove that
 * disk and shell calls ran beside the window and never on its thread. Tests that make work beside
 * the window call SettleBesideWork before reading the outcome.
 */
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <map>

#include "app/version.h"
#include "app/window_commands.h"
#include "app/window_handlers.h"
#include "platform/background_work.h"
#include "recording_runtime.h"

namespace quorvel::testing {
namespace {

// One control as designed, at 96 DPI, in its parent's client coordinates. styleBits must all be
// present and absentBits must all be absent, so a test can require and forbid flags independently.
struct ExpectedControl {
    const wchar_t* className;
    int x, y, width, height;
    const wchar_t* text;
    DWORD styleBits;   // all of these must be set
    DWORD absentBits;  // none of these may be set
};

// The window as users must see it, written out independently of the code
// that builds it.
const std::map<Control, ExpectedControl>& Expected() {
    // Built once on first use and keyed by Control, so iteration follows the enum order.
    // MainWindowDpiTest scales these same numbers rather than keeping a second table.
    static const std::map<Control, ExpectedControl> expected = {
        {Control::ThemeGroup, {L"Button", 0, 0, 416, 264, L"Quorvel", BS_GROUPBOX | BS_CENTER, 0}},
        {Control::PreviewNote,
         {L"Static", 88, 16, 304, 16, L"点击即可预览缩略图，应网络延迟加载图片可能会延迟",
          SS_CENTER, WS_BORDER}},
        {Control::PreviewBox, {L"QuorvelPictureBox", 120, 32, 288, 208, L"", 0, WS_BORDER}},
        {Control::ThemeRadio1, {L"Button", 24, 24, 80, 24, L"大图标UI", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0}},
        {Control::ThemeRadio2, {L"Button", 24, 64, 80, 24, L"战斗机甲UI", BS_AUTORADIOBUTTON, WS_GROUP}},
        {Control::ThemeRadio3,
         {L"Button", 24, 104, 80, 24, L"锐雯透明紫框界面UI", BS_AUTORADIOBUTTON | BS_MULTILINE, WS_GROUP}},
        {Control::ThemeRadio4, {L"Button", 24, 136, 80, 24, L"马年UI", BS_AUTORADIOBUTTON, WS_GROUP}},
        {Control::ThemeRadio5, {L"Button", 24, 168, 80, 24, L"最强王者UI", BS_AUTORADIOBUTTON, WS_GROUP}},
        {Control::ThemeRadio6, {L"Button", 24, 200, 80, 24, L"王者UI 2", BS_AUTORADIOBUTTON, WS_GROUP}},
        {Control::ThemeRadio7, {L"Button", 24, 232, 80, 24, L"王者UI 3", BS_AUTORADIOBUTTON, WS_GROUP}},
        {Control::LoadLink, {L"Static", 128, 240, 80, 16, L"加载UI", SS_NOTIFY | WS_TABSTOP, 0}},
        {Control::ApplyLink, {L"Static", 208, 240, 80, 16, L"应用该UI", SS_NOTIFY | WS_TABSTOP, 0}},
        {Control::InstructionsLink, {L"Static", 288, 240, 120, 16, L"操作流程（小白必看）", SS_NOTIFY | WS_TABSTOP, 0}},
        {Control::FolderBox,
         {L"Edit", 8, 272, 296, 24, L"请正确设置游戏目录否则会加载UI失败", ES_READONLY | WS_TABSTOP, WS_BORDER}},
        {Control::BrowseButton, {L"Button", 320, 272, 80, 32, L"浏览", BS_CENTER | WS_TABSTOP, 0}},
        {Control::HintLine,
         {L"Static", 8, 304, 408, 16, L"请浏览下您的游戏目录吧 亲！  完美支持S4", SS_LEFTNOWORDWRAP, WS_BORDER}},
    };
    return expected;
}

// Maps a window handle back to its Control by asking ControlWindow for each one in turn.
// Control::Count is the "not one of ours" answer, and the layout test asserts against it.
Control ControlOf(HWND child) {
    for (int i = 0; i < kControlCount; ++i)
        if (ControlWindow(static_cast<Control>(i)) == child) return static_cast<Control>(i);
    return Control::Count;
}

// Class names longer than 63 characters would be truncated. The classes compared here are all
// shorter.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Reads at most 255 characters, which is enough for every caption in the layout table.
std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST_F(MainWindowTest, WindowHasItsCaptionSizeFrameAndPlace) {
    EXPECT_EQ(TextOf(window), L"Quorvel【完美支持S4】");
    RECT frame;
    GetWindowRect(window, &frame);
    // These are outer sizes, frame and caption included. The DPI test derives the client area from
    // them.
    EXPECT_EQ(frame.right - frame.left, 421);
    EXPECT_EQ(frame.bottom - frame.top, 346);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the window must not be resizable";
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The per-window icon is tried first. When WM_GETICON gives none, the class icon must be set
    // instead; either source being nonzero passes.
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0) ? 1 : GetClassLongPtrW(window, GCLP_HICON), 0);

    // Centred on the work area.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A tolerance of 1 absorbs the integer halving of odd sizes, such as the 421-pixel width.
    EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(MainWindowTest, EveryChildMatchesTheLayout) {
    std::vector<HWND> children;
    // EnumChildWindows also visits grandchildren. With the count check and the GetParent check
    // below, this proves there are exactly the listed direct children and nothing nested.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    ASSERT_EQ(children.size(), Expected().size());

    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND child : children) {
        const Control control = ControlOf(child);
        ASSERT_NE(control, Control::Count) << "unexpected child window";
        const ExpectedControl& want = Expected().at(control);
        SCOPED_TRACE(::testing::Message() << "control " << static_cast<int>(control));
        EXPECT_EQ(GetParent(child), window);
        EXPECT_EQ(ClassOf(child), want.className);
        RECT rect;
        GetWindowRect(child, &rect);
        // Converts the screen rectangle into the main window's client coordinates by treating the
        // RECT as two POINTs.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, want.x);
        EXPECT_EQ(rect.top, want.y);
        EXPECT_EQ(rect.right - rect.left, want.width);
        EXPECT_EQ(rect.bottom - rect.top, want.height);
        EXPECT_EQ(TextOf(child), want.text);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        EXPECT_EQ(style & want.styleBits, want.styleBits);
        EXPECT_EQ(style & want.absentBits, 0u);
        EXPECT_TRUE(style & WS_VISIBLE);
        // The picture box is left out of the font check; every other child must use the stock GUI
        // font.
        if (control != Control::PreviewBox)
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), guiFont);
    }
    // The edit box has the thin flat-sunken edge.
    EXPECT_TRUE(GetWindowLongW(Child(Control::FolderBox), GWL_EXSTYLE) & WS_EX_STATICEDGE);
    // The group box lies beneath the controls inside it.
    EXPECT_EQ(GetWindow(Child(Control::ThemeGroup), GW_HWNDNEXT), nullptr);
}

// Sends WM_CTLCOLORSTATIC straight to the window with a real DC. The test then reads the text and
// background colours the handler set on that DC.
TEST_F(MainWindowTest, TextColoursAreThoseOfTheDesign) {
    const std::pair<Control, COLORREF> colours[] = {
        {Control::ThemeGroup, RGB(96, 96, 96)}, {Control::PreviewNote, RGB(192, 96, 0)},
        {Control::ThemeRadio1, RGB(192, 96, 0)},    {Control::ThemeRadio7, RGB(192, 96, 0)},
        {Control::LoadLink, RGB(0, 0, 255)},      {Control::InstructionsLink, RGB(0, 0, 255)},
        {Control::HintLine, RGB(0, 0, 0)},
    };
    HDC dc = GetDC(window);
    for (const auto& [control, colour] : colours) {
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Child(control)));
        EXPECT_EQ(GetTextColor(dc), colour) << static_cast<int>(control);
        EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
    }
    // The read-only folder box also asks through WM_CTLCOLORSTATIC, but it must answer black on
    // white, not on the button-face colour.
    SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(Child(Control::FolderBox)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));

    // A hyperlink turns dark blue under the pointer.
    SendMessageW(Child(Control::ApplyLink), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(Child(Control::ApplyLink)));
    EXPECT_EQ(GetTextColor(dc), RGB(10, 36, 106));
    SendMessageW(Child(Control::ApplyLink), WM_MOUSELEAVE, 0, 0);
    SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(Child(Control::ApplyLink)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    ReleaseDC(window, dc);
}

TEST_F(MainWindowTest, RadioButtonsFormOneGroupStartingAtThemeOne) {
    // Collects each theme number from 1 to 7 that SelectedTheme reports. Comparing with a
    // one-element vector checks that exactly that theme is the selected one.
    auto selected = [&] {
        std::vector<int> on;
        for (int n = 1; n <= 7; ++n)
            if (Window().SelectedTheme() == n) on.push_back(n);
        return on;
    };
    EXPECT_EQ(selected(), std::vector<int>{1});
    // Clicking 7 twice shows that clicking the selected radio keeps it selected.
    for (int n : {4, 7, 7, 2}) {
        SendMessageW(Child(RadioOfTheme(n)), BM_CLICK, 0, 0);
        EXPECT_EQ(selected(), std::vector<int>{n});
    }
}

TEST_F(MainWindowTest, HintLineFollowsThePointer) {
    auto move = [&](Control control) {
        // Posting rather than sending routes the move through the queue and ProcessEvents, as real
        // pointer input arrives.
        PostMessageW(Child(control), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        ProcessEvents();
    };
    auto colour = [&] { return runtime.HintColor(); };
    // The hint starts black. The Browse hint turns it red, and the clearing moves below leave it
    // red.
    EXPECT_EQ(colour(), Color{0});

    move(Control::BrowseButton);
    EXPECT_EQ(runtime.HintText(), kBrowseHint);
    EXPECT_EQ(colour(), Color{255});

    // No handled mouse event over these: the hint stays.
    for (Control keeps : {Control::ThemeRadio3, Control::LoadLink, Control::PreviewBox, Control::PreviewNote}) {
        move(keeps);
        EXPECT_EQ(runtime.HintText(), kBrowseHint) << static_cast<int>(keeps);
    }
    // Each clearing area empties it; the colour stays red.
    for (Control clears : {Control::MainWindow, Control::ThemeGroup, Control::FolderBox, Control::HintLine}) {
        move(Control::BrowseButton);
        ASSERT_EQ(runtime.HintText(), kBrowseHint);
        move(clears);
        EXPECT_EQ(runtime.HintText(), L"") << static_cast<int>(clears);
        EXPECT_EQ(colour(), Color{255});
    }
}

// pickerAnswer is what the recorded picker returns, and prompts records each prompt it was shown.
// One click must show the prompt once.
TEST_F(MainWindowTest, BrowseFillsTheBoxWithThePickersAnswerEvenWhenEmpty) {
    runtime.pickerAnswer = L"D:\\Games\\英雄联盟\\Game";
    SendMessageW(Child(Control::BrowseButton), BM_CLICK, 0, 0);
    EXPECT_EQ(Window().FolderBoxText(), runtime.pickerAnswer);
    ASSERT_EQ(runtime.prompts.size(), 1u);
    EXPECT_EQ(runtime.prompts[0], L"请选择路径");

    runtime.pickerAnswer = L"E:\\";
    SendMessageW(Child(Control::BrowseButton), BM_CLICK, 0, 0);
    EXPECT_EQ(Window().FolderBoxText(), L"E:\\");

    // An empty answer stands for a cancelled picker. The box is emptied rather than keeping the
    // previous folder.
    runtime.pickerAnswer.clear();  // cancelled
    SendMessageW(Child(Control::BrowseButton), BM_CLICK, 0, 0);
    EXPECT_EQ(Window().FolderBoxText(), L"");
}

TEST_F(MainWindowTest, EditBoxIgnoresTyping) {
    HWND edit = Child(Control::FolderBox);
    SetFocus(edit);
    SendMessageW(edit, WM_CHAR, L'x', 0);
    SendMessageW(edit, WM_PASTE, 0, 0);
    // The box still holds its initial text after a typed character and a paste.
    EXPECT_EQ(Window().FolderBoxText(), L"请正确设置游戏目录否则会加载UI失败");
}

TEST_F(MainWindowTest, InstructionsLinkShowsTheFourLineMessage) {
    SendMessageW(Child(Control::InstructionsLink), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ASSERT_EQ(runtime.messages.size(), 1u);
    const ShownMessage& shown = runtime.messages[0];
    EXPECT_EQ(shown.title, L"小白必看说明");
    EXPECT_EQ(shown.buttons, 0);
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the first line.
    EXPECT_EQ(shown.text.rfind(L"首先选择你喜欢的UI点击即可预览\r\n", 0), 0u);
    EXPECT_NE(shown.text.find(L"\r\n正确设置路径后加载UI，然后应用该UI即可，祝您游戏愉快,"), std::wstring::npos);
    size_t breaks = 0;
    // Counts CRLF pairs, stepping two characters past each one. Three breaks and no trailing break
    // make exactly four lines.
    for (size_t at = shown.text.find(L"\r\n"); at != std::wstring::npos; at = shown.text.find(L"\r\n", at + 2)) ++breaks;
    EXPECT_EQ(breaks, 3u);
    EXPECT_NE(shown.text.substr(shown.text.size() - 2), L"\r\n");

    // The other links and a right click on the hint line show nothing.
    SendMessageW(Child(Control::HintLine), WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageW(Child(Control::PreviewNote), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(runtime.messages.size(), 1u);
}

// Six Tab presses from the first radio visit the five other stops and wrap back to it. The seven
// radios count as a single stop.
TEST_F(MainWindowTest, TabMovesAmongTheControlsThatTakeTheFocus) {
    SetFocus(Child(Control::ThemeRadio1));
    std::vector<HWND> visited;
    for (int i = 0; i < 6; ++i) {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
        ProcessEvents();
        visited.push_back(GetFocus());
    }
    EXPECT_EQ(visited, (std::vector<HWND>{Child(Control::FolderBox), Child(Control::BrowseButton),
                                          Child(Control::LoadLink), Child(Control::ApplyLink),
                                          Child(Control::InstructionsLink), Child(Control::ThemeRadio1)}));
}

// Bit 30 of a WM_KEYDOWN lParam marks an auto-repeat of a key already down. Such a repeat must not
// run the link again, and 'A' must not run it at all.
TEST_F(MainWindowTest, EnterOrSpaceOnAFocusedLinkRunsItAsAClickDoes) {
    // Through the window's keyboard handling (the dialog manager), as typed.
    const struct {
        WPARAM key;
        LPARAM flags;
        size_t messagesAfter;
    } cases[] = {
        {VK_RETURN, 0, 1},
        {VK_SPACE, 0, 2},
        {VK_SPACE, LPARAM{1} << 30, 2},  // held down: no second run
        {'A', 0, 2},
    };
    SetFocus(Child(Control::InstructionsLink));
    ASSERT_EQ(GetFocus(), Child(Control::InstructionsLink));
    for (const auto& c : cases) {
        PostMessageW(GetFocus(), WM_KEYDOWN, c.key, c.flags);
        ProcessEvents();
        EXPECT_EQ(runtime.messages.size(), c.messagesAfter) << "key " << c.key;
    }
    for (const ShownMessage& shown : runtime.messages) EXPECT_EQ(shown.title, L"小白必看说明");
    EXPECT_EQ(GetFocus(), Child(Control::InstructionsLink)) << "Enter and Space leave the focus where it is";
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindowTest, EscapeClosesTheWindowAndAsksToQuitWithCodeZero) {
    // Escape is pressed from a non-link control; it must destroy the window and leave WM_QUIT with
    // code 0 queued.
    SetFocus(Child(Control::BrowseButton));
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    ProcessEvents();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(QuitPending());
    MSG quit;
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// The first job blocks on an event for up to 20 seconds as MustFinish work, and a second job waits
// behind it. Both WM_CLOSE and IDCANCEL arrive while the first job runs. The window must stay open
// with the waiting hint until the work ends. Only the first job's follow-up may run, then the
// window closes once.
TEST_F(MainWindowTest, ClosingWaitsForACommandsFileWorkAndTakesNoFurtherCommand) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    bool followed = false, later = false;
    RunBeside([release] { WaitForSingleObject(release, 20000); }, [&] { followed = true; },
              JobKind::MustFinish);
    RunBeside(nullptr, [&] { later = true; });  // a command waiting behind it
    SendMessageW(window, WM_CLOSE, 0, 0);
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);  // Esc as well: still one close
    ProcessEvents();
    ASSERT_TRUE(IsWindow(window)) << "closed under the running work";
    EXPECT_EQ(runtime.HintText(),
              L"正在完成当前的文件操作，完成后程序将关闭……");
    // No further command: the instructions link shows nothing.
    RaiseEvent(Control::InstructionsLink, Event::LeftButtonDown);
    EXPECT_TRUE(runtime.messages.empty());
    EXPECT_FALSE(QuitPending());

    SetEvent(release);
    const ULONGLONG start = GetTickCount64();
    while (IsWindow(window) && GetTickCount64() - start < 10000) {
        // With no handles, this sleeps up to 20 ms or until input arrives, then pumps. The loop
        // gives up after 10 seconds.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        ProcessEvents();
    }
    CloseHandle(release);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(followed) << "what follows the work ran before the close";
    EXPECT_FALSE(later) << "a waiting command started";
    EXPECT_TRUE(QuitPending());
    MSG quit;
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The window's 100 ms timer should deliver about ten WM_TIMER messages in one second. The bounds
// of 7 and 12 leave room for scheduling jitter.
TEST_F(MainWindowTest, TimerTicksEveryHundredMilliseconds) {
    // The timer is what wakes a waiting download; count its messages.
    int ticks = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000) {
        MSG message;
        if (PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) ++ticks;
        else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
    }
    EXPECT_GE(ticks, 7);
    EXPECT_LE(ticks, 12);
}

// After DestroyWindow, the view's setters must do nothing and its getters read empty or zero. The
// destruction itself leaves a quit request.
TEST_F(MainWindowTest, AfterTheWindowClosedItsViewTouchesNothing) {
    DestroyWindow(window);
    // What a handler resuming after the close would do.
    runtime.SetHint(L"late", true);
    runtime.ShowPicture(std::string("GIF89a"));
    EXPECT_EQ(runtime.FolderBoxText(), L"");
    EXPECT_EQ(runtime.HintText(), L"");
    EXPECT_EQ(runtime.SelectedTheme(), 0);
    EXPECT_TRUE(QuitPending());
}

// The program's own calls that look at the disk for a drop and for "打开游戏目录"
// (the attributes of a path, and the shell), counted by the thread that
// makes them: each goes through its slot in this program's import table,
// which the watch points at a counting stand-in for its time. (The shell's
// slot is a delay-import slot: the stand-in calls the shell's function
// itself, so the slot is never bound behind the watch's back.)
extern "C" decltype(&GetFileAttributesExW) __imp_GetFileAttributesExW;
extern "C" decltype(&ShellExecuteExW) __imp_ShellExecuteExW;

// For its lifetime, points the program's import slots for GetFileAttributesExW and ShellExecuteExW
// at counting functions. Calls are counted by thread, and the destructor puts the saved slot
// values back.
class DiskCallWatch {
public:
    // The window thread's id is recorded so Note can tell calls made on it from calls made beside
    // it. The counters are reset for each watch.
    DiskCallWatch() {
        s_windowThread = GetCurrentThreadId();
        s_onWindowThread = s_beside = 0;
        // The real function is read from the slot before Patch overwrites it, so Attributes can
        // forward each call to it.
        s_attributes = __imp_GetFileAttributesExW;
        s_shell = reinterpret_cast<decltype(&ShellExecuteExW)>(reinterpret_cast<void*>(GetProcAddress(
            LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "ShellExecuteExW")));
        Patch(reinterpret_cast<void**>(&__imp_GetFileAttributesExW), reinterpret_cast<void*>(&Attributes),
              &savedAttributes_);
        Patch(reinterpret_cast<void**>(&__imp_ShellExecuteExW), reinterpret_cast<void*>(&Shell), &savedShell_);
    }
    ~DiskCallWatch() {
        void* ignored = nullptr;
        Patch(reinterpret_cast<void**>(&__imp_GetFileAttributesExW), savedAttributes_, &ignored);
        Patch(reinterpret_cast<void**>(&__imp_ShellExecuteExW), savedShell_, &ignored);
    }
    DiskCallWatch(const DiskCallWatch&) = delete;
    DiskCallWatch& operator=(const DiskCallWatch&) = delete;

    int onWindowThread() const { return s_onWindowThread; }
    int beside() const { return s_beside; }

private:
    // Import slots are usually read-only. The page is made writable for the swap, then given its
    // old protection back. A failed VirtualProtect ends the test through ASSERT_TRUE.
    static void Patch(void** slot, void* value, void** saved) {
        DWORD protection = 0;
        ASSERT_TRUE(VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection));
        *saved = *slot;
        *slot = value;
        VirtualProtect(slot, sizeof(void*), protection, &protection);
    }
    static void Note() {
        if (GetCurrentThreadId() == s_windowThread)
            ++s_onWindowThread;
        else
            ++s_beside;
    }
    static BOOL WINAPI Attributes(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
        Note();
        return s_attributes(path, level, data);
    }
    static BOOL WINAPI Shell(SHELLEXECUTEINFOW* info) {
        Note();
        return s_shell(info);
    }

    static inline DWORD s_windowThread = 0;
    // Atomic, because work threads increment these while the test thread may read them.
    static inline std::atomic<int> s_onWindowThread{0};
    static inline std::atomic<int> s_beside{0};
    static inline decltype(&GetFileAttributesExW) s_attributes = nullptr;
    static inline decltype(&ShellExecuteExW) s_shell = nullptr;
    void* savedAttributes_ = nullptr;
    void* savedShell_ = nullptr;
};

// A file dropped from Explorer: DROPFILES and the wide paths, in global memory.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths) {
    // Example: one path of 10 characters gives 1 + 11 = 12 characters. The block is then
    // sizeof(DROPFILES) + 24 bytes.
    size_t chars = 1;  // the list ends with an empty name
    for (const std::wstring& path : paths) chars += path.size() + 1;
    // GHND makes the block movable and zero-filled. The zero fill supplies each name's terminator
    // and the final empty name.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!block) return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the byte offset from the block's start to the first name, which sits right after
    // the header.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    wchar_t* out = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& path : paths) {
        std::copy(path.begin(), path.end(), out);
        out += path.size() + 1;  // GHND zeroed the terminators
    }
    GlobalUnlock(block);
    return block;
}

TEST_F(MainWindowTest, DroppedFolderOrFileInsideOneChoosesThatFolder) {
    ASSERT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "Explorer does not drop on it";
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"quorvel-drop-" + std::to_wstring(GetCurrentProcessId()) +
                                L" 英雄联盟\\Game";
    const std::wstring file = folder + L"\\ClientZips.txt";
    // The parent folder, named with the process id and a non-ASCII part, is made first, because
    // CreateDirectoryW does not create intermediate folders.
    CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // CREATE_NEW fails if the file already exists, so the test starts from a fresh empty file.
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);

    const struct {
        std::vector<std::wstring> dropped;
        std::wstring box;  // what the folder box holds afterwards
    } cases[] = {
        {{folder}, folder},
        {{file}, folder},
        {{L"C:\\"}, L"C:\\"},                // a drive root keeps its backslash
        {{file, L"C:\\"}, folder},           // the first item decides
        {{folder + L"\\gone.txt"}, folder},  // nothing there: the box keeps its folder
    };
    // The box starts at "start", so the first drop's folder is a visible change.
    runtime.SetFolderBoxText(L"start");
    std::wstring box = L"start";
    DiskCallWatch watch;
    for (const auto& drop : cases) {
        // The path is narrowed character by character only for the trace text.
        SCOPED_TRACE(::testing::Message() << "dropped " << drop.dropped.size() << " item(s), first "
                                          << std::string(drop.dropped[0].begin(), drop.dropped[0].end()));
        HGLOBAL block = MakeDrop(drop.dropped);
        ASSERT_NE(block, nullptr);
        SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
        // The item is looked at beside the window: nothing is chosen before that.
        EXPECT_EQ(Window().FolderBoxText(), box);
        // Waits for the work beside the window to finish, so the box now holds the outcome of this
        // drop.
        EXPECT_TRUE(SettleBesideWork());
        // The assignment carries this outcome forward as the expected "before" text of the next
        // drop.
        EXPECT_EQ(box = Window().FolderBoxText(), drop.box);
    }
    EXPECT_EQ(watch.onWindowThread(), 0) << "the window's thread looked at the disk";
    // Each of the five drops must look at the disk at least once, beside the window.
    EXPECT_GE(watch.beside(), 5);
    EXPECT_TRUE(runtime.messages.empty());
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str());
}

// When the window is active again after another window of the program had
// the activation (a message box, the folder picker), the control that had
// the focus has it again, so Esc and Tab work without a click. (Under Wine
// only a window manager hands the activation back after a message box:
// tests/e2e/test_keys_after_dialogs.py runs that part under one.)
TEST_F(MainWindowTest, FocusComesBackWhenTheWindowIsActiveAgain) {
    for (Control focused : {Control::FolderBox, Control::BrowseButton}) {
        SetFocus(Child(focused));
        ASSERT_EQ(GetFocus(), Child(focused));
        // A visible popup on the same thread takes the activation, and with it the focus.
        // Activating the main window again must hand the focus back to the remembered control.
        HWND other = CreateWindowExW(0, L"Static", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        SetActiveWindow(other);
        ASSERT_EQ(GetActiveWindow(), other);
        EXPECT_NE(GetFocus(), Child(focused));
        DestroyWindow(other);
        SetActiveWindow(window);
        EXPECT_EQ(GetFocus(), Child(focused)) << static_cast<int>(focused);
    }
    // The final Escape shows the keyboard works on the restored focus without a click.
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    ProcessEvents();
    EXPECT_FALSE(IsWindow(window));
}

// The id of the system menu entry that reads `text`, or 0.
UINT SystemMenuId(HWND window, const std::wstring& text) {
    // FALSE returns the window's own copy of the menu without resetting it, so the program's
    // entries are present.
    HMENU menu = GetSystemMenu(window, FALSE);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t shown[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), shown, 64, MF_BYPOSITION);
        // The comparison includes the ampersand, so callers pass the entry text exactly as it is
        // stored.
        if (text == shown) return GetMenuItemID(menu, i);
    }
    return 0;
}

// The program's four entries must be the last four items. Close must still be there, and the
// mnemonic letters across the whole menu must be distinct.
TEST_F(MainWindowTest, SystemMenuEndsWithTheProgramsEntries) {
    HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 5);
    auto textAt = [&](int position) {
        wchar_t shown[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), shown, 64, MF_BYPOSITION);
        return std::wstring(shown);
    };
    EXPECT_EQ(textAt(count - 4), L"恢复原版(&U)");
    EXPECT_EQ(textAt(count - 3), L"查找游戏目录(&F)");
    EXPECT_EQ(textAt(count - 2), L"打开游戏目录(&O)");
    EXPECT_EQ(textAt(count - 1), L"关于 Quorvel(&Q)");
    // GetMenuState returns -1 when no item has the command, so anything else means Close is still
    // present.
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1)) << "Close is kept";
    // Alt+Space, then a letter runs an entry only when no other entry of the
    // menu, the system's own included, has that letter.
    std::map<wchar_t, std::wstring> letters;
    for (int i = 0; i < count; ++i) {
        const std::wstring text = textAt(i);
        const size_t amp = text.find(L'&');
        if (amp == std::wstring::npos || amp + 1 >= text.size()) continue;
        // towupper makes &o and &O the same mnemonic, as menus treat them.
        const wchar_t letter = static_cast<wchar_t>(towupper(text[amp + 1]));
        // emplace leaves an existing key alone and returns it. A clash therefore reports both
        // entries that share the letter.
        const auto [at, added] = letters.emplace(letter, text);
        EXPECT_TRUE(added) << "\"" << ::testing::PrintToString(text) << "\" shares its letter with "
                           << ::testing::PrintToString(at->second);
    }
    EXPECT_GE(letters.size(), 4u);
    for (const wchar_t* entry : {L"打开游戏目录(&O)", L"关于 Quorvel(&Q)"}) {
        const UINT id = SystemMenuId(window, entry);
        // WM_SYSCOMMAND keeps the low four bits for the system.
        EXPECT_TRUE(id != 0 && id < 0xF000 && (id & 0xF) == 0) << id;
    }
}

TEST_F(MainWindowTest, AboutNamesTheVersionAndWhereThePreviewsComeFrom) {
    SendMessageW(window, WM_SYSCOMMAND, SystemMenuId(window, L"关于 Quorvel(&Q)"), 0);
    ASSERT_EQ(runtime.messages.size(), 1u);
    const ShownMessage& about = runtime.messages[0];
    EXPECT_EQ(about.title, L"关于 Quorvel");
    EXPECT_EQ(about.buttons, kMessageOkOnly);
    // The version and preview base come from build macros. They are widened one char at a time
    // before searching the message.
    const std::string version = QUORVEL_VERSION_TEXT, base = QUORVEL_PREVIEW_BASE;
    EXPECT_NE(about.text.find(std::wstring(version.begin(), version.end())), std::wstring::npos);
    EXPECT_NE(about.text.find(std::wstring(base.begin(), base.end())), std::wstring::npos);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindowTest, OpenGameFolderSaysWhyWhenTheBoxHoldsNoFolder) {
    wchar_t module[MAX_PATH];
    // The running test's own path names something that exists but is a file, not a folder.
    GetModuleFileNameW(nullptr, module, MAX_PATH);  // a file, not a folder
    const struct {
        std::wstring box;
        std::wstring said;  // a part of the message
    } cases[] = {
        {L"请正确设置游戏目录否则会加载UI失败", L"“请正确设置游戏目录否则会加载UI失败”不是一个存在的文件夹"},
        {L"", L"还没有选择游戏目录"},
        {module, L"不是一个存在的文件夹"},
        {L"Z:\\no\\such\\游戏", L"“Z:\\no\\such\\游戏”不是一个存在的文件夹"},
    };
    const UINT id = SystemMenuId(window, L"打开游戏目录(&O)");
    DiskCallWatch watch;
    for (const auto& step : cases) {
        runtime.messages.clear();
        runtime.SetFolderBoxText(step.box);
        SendMessageW(window, WM_SYSCOMMAND, id, 0);
        EXPECT_TRUE(SettleBesideWork());
        ASSERT_EQ(runtime.messages.size(), 1u) << std::string(step.said.begin(), step.said.end());
        EXPECT_EQ(runtime.messages[0].title, L"打开游戏目录");
        EXPECT_NE(runtime.messages[0].text.find(step.said), std::wstring::npos);
        EXPECT_NE(runtime.messages[0].text.find(L"浏览"), std::wstring::npos) << "says what to do";
    }
    EXPECT_EQ(watch.onWindowThread(), 0) << "the window's thread looked at the disk";
    // Across the four cases, at least three disk calls must have been made beside the window.
    EXPECT_GE(watch.beside(), 3);
}

TEST_F(MainWindowTest, OpenGameFolderShowsTheFolderInExplorer) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id makes the folder name unique, and Explorer's window is found by this leaf
    // name.
    const std::wstring leaf = L"quorvel-open-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = std::wstring(base) + leaf;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    runtime.SetFolderBoxText(folder);
    DiskCallWatch watch;
    SendMessageW(window, WM_SYSCOMMAND, SystemMenuId(window, L"打开游戏目录(&O)"), 0);
    EXPECT_TRUE(SettleBesideWork());
    EXPECT_TRUE(runtime.messages.empty());
    // The folder was looked at, and the shell called, beside the window only.
    EXPECT_EQ(watch.onWindowThread(), 0);
    EXPECT_GE(watch.beside(), 2);
    // Explorer runs in a process of its own and names its window after the folder.
    HWND explorer = nullptr;
    // Pumps messages for up to 15 seconds while waiting for Explorer's window to appear.
    PumpUntil([&] { return (explorer = FindWindowW(nullptr, leaf.c_str())) != nullptr; }, 15000);
    EXPECT_NE(explorer, nullptr) << "no Explorer window for the folder";
    if (explorer) PostMessageW(explorer, WM_CLOSE, 0, 0);
    // Explorer may still hold the folder open after WM_CLOSE, so removal is retried for up to
    // about five seconds.
    for (int i = 0; i < 50 && !RemoveDirectoryW(folder.c_str()); ++i) Sleep(100);
}

// The window as a per-monitor DPI aware program has it (the program's
// manifest asks for that): the test thread takes that awareness for the
// window it makes. At 96 DPI this is the layout above; the end-to-end test
// of high DPI runs these tests again in a prefix at 144 DPI, with
// QUORVEL_EXPECT_DPI=144 so that they cannot pass at another DPI.
class MainWindowDpiTest : public MainWindowTest {
protected:
    using SetContext = void*(WINAPI*)(void*);
    using DpiOfWindow = UINT(WINAPI*)(HWND);
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

    // Resolves a user32 function by name at run time. The result is null where the system lacks
    // it, and the callers assert on that.
    template <typename F>
    static F User32(const char* name) {
        return reinterpret_cast<F>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
    }

    void SetUp() override {
        const auto setContext = User32<SetContext>("SetThreadDpiAwarenessContext");
        ASSERT_NE(setContext, nullptr) << "this system has no per-monitor DPI awareness";
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as the manifest asks;
        // Wine 8 knows only per-monitor v1 (-3), which lays out alike.
        previous = setContext(reinterpret_cast<void*>(static_cast<INT_PTR>(-4)));
        // A null return means the first context was refused, so the fallback context is tried.
        if (!previous) previous = setContext(reinterpret_cast<void*>(static_cast<INT_PTR>(-3)));
        ASSERT_NE(previous, nullptr);
        MainWindowTest::SetUp();
        // The window's actual DPI, as opposed to the system's, drives every Scaled value below.
        dpi = static_cast<int>(User32<DpiOfWindow>("GetDpiForWindow")(window));
        // When the variable is set, the test fails at any other DPI instead of passing trivially
        // at 96.
        if (const char* expected = std::getenv("QUORVEL_EXPECT_DPI")) {
            ASSERT_EQ(dpi, std::atoi(expected));
        }
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        if (previous) User32<SetContext>("SetThreadDpiAwarenessContext")(previous);
    }
    // MulDiv rounds to the nearest pixel. At 144 DPI, 24 becomes 36 and 80 becomes 120.
    int Scaled(int value) const { return MulDiv(value, dpi, 96); }

    // Every control at its designed place and size, scaled to `dpi`.
    void ExpectControlsLaidOut() {
        // Right and bottom are checked as the scaled sums rather than as scaled widths, matching
        // how the design is scaled. At 144 DPI, x 24 with width 80 gives left 36 and right 156.
        for (const auto& [control, want] : Expected()) {
            SCOPED_TRACE(::testing::Message() << "control " << static_cast<int>(control) << ", dpi " << dpi);
            RECT rect;
            GetWindowRect(Child(control), &rect);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
            EXPECT_EQ(rect.left, Scaled(want.x));
            EXPECT_EQ(rect.top, Scaled(want.y));
            EXPECT_EQ(rect.right, Scaled(want.x + want.width));
            EXPECT_EQ(rect.bottom, Scaled(want.y + want.height));
        }
    }

    void* previous = nullptr;
    int dpi = 96;
};

TEST_F(MainWindowDpiTest, LayoutIsTheDesignScaledToTheWindowsDpi) {
    // The client area: that of the 421 x 346 window at 96 DPI, scaled.
    const auto adjust = User32<AdjustForDpi>("AdjustWindowRectExForDpi");
    ASSERT_NE(adjust, nullptr);
    // Adjusting an empty rectangle leaves only the frame, with a negative left and top and a
    // positive right and bottom. Its width and height are the non-client thickness at 96 DPI.
    RECT frame96{0, 0, 0, 0};
    ASSERT_TRUE(adjust(&frame96, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), 96));
    RECT client;
    GetClientRect(window, &client);
    // The client size is the 96-DPI outer size minus that frame, then scaled. The tolerance of 2
    // absorbs rounding of the frame parts.
    EXPECT_NEAR(client.right, Scaled(421 - (frame96.right - frame96.left)), 2) << "dpi " << dpi;
    EXPECT_NEAR(client.bottom, Scaled(346 - (frame96.bottom - frame96.top)), 2) << "dpi " << dpi;

    ExpectControlsLaidOut();
}

// Moved to a monitor of another DPI, the window gets WM_DPICHANGED with the
// new DPI and the rectangle that the system suggests for it: it takes that
// rectangle, and every control and the font follow the new DPI. (Wine has
// one DPI for every monitor and never sends the message: the test sends it
// as Windows does, there and back.)
TEST_F(MainWindowDpiTest, FollowsTheNewDpiAndTheSuggestedRectangleOnDpiChanged) {
    const auto adjust = User32<AdjustForDpi>("AdjustWindowRectExForDpi");
    ASSERT_NE(adjust, nullptr);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    RECT frame96{0, 0, 0, 0};
    ASSERT_TRUE(adjust(&frame96, style, FALSE, exStyle, 96));
    const int clientWidth96 = 421 - (frame96.right - frame96.left);
    const int clientHeight96 = 346 - (frame96.bottom - frame96.top);
    const int start = dpi;
    // Moves to the other DPI and back. Starting at 96, the steps are 144 then 96; starting
    // elsewhere, 96 then the start.
    for (const int next : {start == 96 ? 144 : 96, start}) {
        SCOPED_TRACE(::testing::Message() << "dpi " << start << " -> " << next);
        // The suggested rectangle is the scaled client area grown by the frame at the new DPI,
        // then moved so its top-left is at 40,50.
        RECT suggested{0, 0, MulDiv(clientWidth96, next, 96), MulDiv(clientHeight96, next, 96)};
        ASSERT_TRUE(adjust(&suggested, style, FALSE, exStyle, static_cast<UINT>(next)));
        OffsetRect(&suggested, 40 - suggested.left, 50 - suggested.top);
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(next, next), reinterpret_cast<LPARAM>(&suggested));
        // Updating dpi makes Scaled and ExpectControlsLaidOut judge against the new DPI.
        dpi = next;

        RECT placed;
        GetWindowRect(window, &placed);
        EXPECT_TRUE(EqualRect(&placed, &suggested))
            << placed.left << "," << placed.top << " " << placed.right - placed.left << "x"
            << placed.bottom - placed.top;
        ExpectControlsLaidOut();
        HWND label = Child(Control::PreviewNote);
        HDC dc = GetDC(label);
        ASSERT_NE(dc, nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        // The label's font height must lie between the scaled 11 and 17 pixels, with one pixel of
        // slack either side.
        EXPECT_GE(metrics.tmHeight, Scaled(11) - 1);
        EXPECT_LE(metrics.tmHeight, Scaled(17) + 1);
    }
}

TEST_F(MainWindowDpiTest, EveryCaptionFitsItsControl) {
    for (const auto& [control, want] : Expected()) {
        HWND child = Child(control);
        const std::wstring text = TextOf(child);
        if (text.empty()) continue;
        SCOPED_TRACE(::testing::Message() << "control " << static_cast<int>(control) << ", dpi " << dpi);
        RECT client;
        GetClientRect(child, &client);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        // BS_TYPEMASK isolates the button type, so the group box, also of class Button, is not
        // treated as a radio.
        const bool radio = (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && ClassOf(child) == L"Button";
        // A radio button's caption starts after its round box and a gap.
        const int available = client.right - (radio ? Scaled(17) : 0);
        const bool multiline = radio && (style & BS_MULTILINE);

        HDC dc = GetDC(child);
        ASSERT_NE(dc, nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
        // With a width of 0, DT_CALCRECT on a single line measures the natural width. For the
        // multiline radio, the width is the available space, so DT_WORDBREAK wraps within it.
        RECT extent{0, 0, multiline ? available : 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_NOPREFIX | (multiline ? DT_WORDBREAK : DT_SINGLELINE));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(child, dc);

        EXPECT_LE(extent.right - extent.left, available) << ::testing::PrintToString(text);
        // One line, or for the two-line radio caption two (at 96 DPI its two
        // lines already fill the 24 pixels, leading included).
        const int lines = (extent.bottom - extent.top + metrics.tmHeight - 1) / metrics.tmHeight;
        EXPECT_LE(lines, multiline ? 2 : 1) << ::testing::PrintToString(text);
        // The font grew with the DPI (a 96-DPI font would fit anywhere).
        EXPECT_GE(metrics.tmHeight, Scaled(11) - 1);
    }
}

// pictureWrittenWhileVisible records the window's visibility at each preview write. It must be
// empty right after LoadStartWindow. The loop then pumps for up to 90 seconds until the first
// write arrives. That write must be the only one and must have happened with the window visible.
TEST(StartUp, WindowIsShownFirstAndTheCreatedHandlerFollowsFromTheLoop) {
    RecordingRuntime runtime;
    SetDialogs(&runtime);
    SetWindowView(&runtime);
    HWND window = LoadStartWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(runtime.pictureWrittenWhileVisible.empty()) << "the first preview ran before the window showed";
    EXPECT_TRUE(PumpUntil([&] { return !runtime.pictureWrittenWhileVisible.empty(); }, 90000));
    EXPECT_EQ(runtime.pictureWrittenWhileVisible, std::vector<bool>{true});
    DestroyWindow(window);
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetDialogs(nullptr);
    SetWindowView(nullptr);
}

TEST(ProcessEvents, DispatchesPendingEventsAndLeavesTheQuitRequestQueued) {
    // Static, because the window procedure below is a captureless lambda converted to a plain
    // function pointer.
    static int handled = 0;
    handled = 0;
    // A message-only window receives posted messages but is never shown.
    HWND sink = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    SetWindowLongPtrW(sink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP) { ++handled; return 0; }
        return DefWindowProcW(w, m, wp, lp);
    }));
    PostMessageW(sink, WM_APP, 0, 0);
    PostMessageW(sink, WM_APP, 0, 0);
    PostQuitMessage(7);
    ProcessEvents();
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(QuitPending());
    // After both passes, the only message left is WM_QUIT, still carrying exit code 7.
    ProcessEvents();  // a second pass must not eat the request either
    MSG quit;
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 7u);
    DestroyWindow(sink);
}

}  // namespace
}  // namespace quorvel::testing
