// The memory "应用该UI" takes over the largest ClientZips.txt the program
// accepts (kListReadLimit): the peak working set of the process above what
// it held just before, with ApplyTheme run on a temp folder (the real file
// reads, the list rule and the atomic writes). Each shape runs in a process
// of its own, so that every peak starts from idle:
//   short  - ~1.5 million short names, and a client's backup of that size
//   long   - names of 4 KiB each, and a backup of that size
//   utf16  - the list saved as UTF-16 with a byte-order mark (Notepad's
//            "Unicode"), and a backup of that size
//   ours   - one of our lists holding the client's names, beside a backup
//            too large to be a list (the names come from our list)
// Run under Wine: tools/wine-run apply_list_bench.exe [shape]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/install_texts.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "themes/client_list.h"
#include "themes/install_commands.h"
#include "themes/theme_catalog.h"

namespace {

const char* const kShapes[] = {"short", "long", "utf16", "ours"};

double MiB(size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Writes `size` bytes to `path`: `head`, then `line(i)` for i = 0, 1, ...
// as long as whole lines fit, then spaces (`space`, one of the list's
// encoding). Written piece by piece, so that making the file costs no
// memory worth counting.
template <typename Line>
bool WriteList(const std::wstring& path, size_t size, const std::string& head, Line line,
               const std::string& space = " ") {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string piece = head;
    size_t written = 0;
    bool ok = true;
    auto flush = [&] {
        ok = ok && quorvel::WriteAllToFile(file, piece);
        written += piece.size();
        piece.clear();
    };
    for (size_t i = 0;; ++i) {
        const std::string next = line(i);
        if (written + piece.size() + next.size() > size) break;
        piece += next;
        if (piece.size() >= (1 << 16)) flush();
    }
    while (written + piece.size() + space.size() <= size) {
        piece += space;
        if (piece.size() >= (1 << 16)) flush();
    }
    flush();
    CloseHandle(file);
    return ok;
}

std::string Number(size_t i, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*zu", width, i);
    return text;
}

std::string Hex(size_t i, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, i & 0xfffff);
    return text;
}

int RunShape(const std::string& shape) {
    const quorvel::ThemeList themes = quorvel::MakeThemeCatalog(nullptr);
    const quorvel::Theme& theme = themes[4];
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"quorvel-apply-bench-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return 2;
    const std::wstring list = quorvel::JoinPath(folder, L"ClientZips.txt");
    const std::wstring backup = quorvel::JoinPath(folder, L"ClientZips.txt.bak");
    const size_t size = quorvel::kListReadLimit;
    const std::string head = "Aatrox.zip\r\nDatas1.zip\r\n";
    bool made = false;
    if (shape == "short") {
        // CR LF, and room for the theme's line: the list Apply writes still
        // fits the limit (a longer one is refused).
        made = WriteList(list, size - 64, head, [](size_t i) { return Hex(i, "%05zx") + ".zip\r\n"; }) &&
               WriteList(backup, size, head, [](size_t i) { return Hex(i, "%05zX") + ".zip\r\n"; });
    } else if (shape == "long") {
        auto line = [](char first) {
            return [first](size_t i) {
                return std::string(1, first) + Number(i, 8) + std::string(4096 - 15, 'x') +
                       ".zip\r\n";
            };
        };
        made = WriteList(list, size, head, line('N')) && WriteList(backup, size, head, line('B'));
    } else if (shape == "utf16") {
        auto wide = [](const std::string& ascii) {
            std::string bytes;
            for (const char c : ascii) bytes += {c, '\0'};
            return bytes;
        };
        made = WriteList(
                   list, size, "\xff\xfe" + wide(head),
                   [&](size_t i) { return wide("N" + Number(i, 6) + ".zip\r\n"); }, wide(" ")) &&
               WriteList(backup, size, head, [](size_t i) { return "B" + Number(i, 6) + ".zip\n"; });
    } else if (shape == "ours") {
        const std::string ours = head + std::string(theme.packageFileName) + "\r\n";
        made = WriteList(list, size, ours, [](size_t i) { return "N" + Number(i, 6) + ".zip\r\n"; }) &&
               WriteList(backup, size + 1, head, [](size_t i) { return "B" + Number(i, 6) + ".zip\n"; });
    }
    int code = 1;
    if (made) {
        WIN32_FILE_ATTRIBUTE_DATA read{};
        GetFileAttributesExW(list.c_str(), GetFileExInfoStandard, &read);
        const PROCESS_MEMORY_COUNTERS before = Memory();
        const quorvel::InstallOutcome outcome = quorvel::ApplyTheme(themes, theme, folder);
        const PROCESS_MEMORY_COUNTERS after = Memory();
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(list.c_str(), GetFileExInfoStandard, &data);
        std::printf("%-6s list %.4f MiB: idle %.1f MiB, peak before %.1f MiB, peak during apply "
                    "%.1f MiB, %.1f MiB above idle; written: %s, new list %.2f MiB\n",
                    shape.c_str(), MiB(read.nFileSizeLow), MiB(before.WorkingSetSize),
                    MiB(before.PeakWorkingSetSize), MiB(after.PeakWorkingSetSize),
                    MiB(after.PeakWorkingSetSize) - MiB(before.WorkingSetSize),
                    outcome.written() ? "yes" : "NO", MiB(data.nFileSizeLow));
        if (!outcome.written()) {
            const std::wstring message = quorvel::ApplyMessage(theme, outcome);
            std::string text(message.size() * 3, '\0');
            text.resize(WideCharToMultiByte(CP_UTF8, 0, message.data(),
                                            static_cast<int>(message.size()), text.data(),
                                            static_cast<int>(text.size()), nullptr, nullptr));
            std::printf("  message: %s\n", text.c_str());
        }
        code = outcome.written() ? 0 : 1;
    } else {
        std::printf("%s: cannot make the files\n", shape.c_str());
    }
    DeleteFileW(list.c_str());
    DeleteFileW(backup.c_str());
    RemoveDirectoryW(folder.c_str());
    return code;
}

// Runs this program once for each shape and waits for it.
int RunEveryShape() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    int failed = 0;
    for (const char* shape : kShapes) {
        std::wstring command = L"\"" + std::wstring(self) + L"\" ";
        for (const char* c = shape; *c; ++c) command += static_cast<wchar_t>(*c);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            ++failed;
            continue;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        failed += code != 0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return RunShape(argv[1]);
    std::fflush(stdout);
    return RunEveryShape();
}
