// A helper of the end-to-end scripts, run in the program's Wine session:
//   window_probe texts
//       prints the title and texts of every visible dialog box (message
//       boxes), one "title<TAB>text" line each, in UTF-8;
//   window_probe gaps CLASS SECONDS
//       for SECONDS, sends the window of class CLASS an empty message every
//       10 ms and waits for its answer; prints "longest_ms N", the longest
//       time the window took to answer (how long its thread did not
//       dispatch), and "answered N", the number of answers;
//   window_probe syscommand CLASS ID
//       posts the window of class CLASS the system menu command ID, as
//       choosing the menu entry does;
//   window_probe endsession CLASS
//       a log-off as the system makes it when the player logs off anyway:
//       sends the window WM_QUERYENDSESSION and prints "query N", its
//       answer, then sends WM_ENDSESSION (the session ends) and prints
//       "ended" once the window has returned from it.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring TextOf(HWND window) {
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

BOOL CALLBACK AddChildText(HWND child, LPARAM parameter) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (_wcsicmp(name, L"Static") == 0) {
        const std::wstring text = TextOf(child);
        if (!text.empty()) {
            auto* all = reinterpret_cast<std::wstring*>(parameter);
            if (!all->empty()) *all += L" ";
            *all += text;
        }
    }
    return TRUE;
}

BOOL CALLBACK PrintDialog(HWND window, LPARAM) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    std::wstring texts;
    EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&texts));
    for (wchar_t& c : texts)
        if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    std::printf("%s\t%s\n", Utf8(TextOf(window)).c_str(), Utf8(texts).c_str());
    return TRUE;
}

int Gaps(const wchar_t* windowClass, double seconds) {
    const ULONGLONG start = GetTickCount64();
    HWND window = nullptr;
    while (!(window = FindWindowW(windowClass, nullptr))) {
        if (GetTickCount64() - start > 30000) return 2;
        Sleep(10);
    }
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    double longest = 0;
    long answered = 0;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end && IsWindow(window)) {
        DWORD_PTR result = 0;
        QueryPerformanceCounter(&before);
        const bool answer =
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0;
        QueryPerformanceCounter(&after);
        if (!answer) break;
        ++answered;
        const double ms = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                          static_cast<double>(frequency.QuadPart);
        if (ms > longest) longest = ms;
        if (ms > 200)
            std::printf("slow %.1f ms at %.1f s\n", ms,
                        static_cast<double>(GetTickCount64() - start) / 1000.0);
        Sleep(10);
    }
    std::printf("longest_ms %.1f\nanswered %ld\n", longest, answered);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"texts") == 0) {
        EnumWindows(PrintDialog, 0);
        return 0;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"gaps") == 0) return Gaps(argv[2], _wtof(argv[3]));
    if (argc == 4 && std::wcscmp(argv[1], L"syscommand") == 0) {
        HWND window = FindWindowW(argv[2], nullptr);
        return window && PostMessageW(window, WM_SYSCOMMAND, _wtoi(argv[3]), 0) ? 0 : 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"endsession") == 0) {
        HWND window = FindWindowW(argv[2], nullptr);
        if (!window) return 1;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                 5000, &answer))
            return 1;
        std::printf("query %u\n", static_cast<unsigned>(answer));
        std::fflush(stdout);
        // The window may take its bound for the file work still running.
        if (!SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                 30000, &answer) &&
            IsWindow(window))
            return 1;
        std::printf("ended\n");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: window_probe texts | gaps CLASS SECONDS | syscommand CLASS ID | "
                 "endsession CLASS\n");
    return 2;
}
