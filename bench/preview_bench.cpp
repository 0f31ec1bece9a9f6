// The theme preview under Wine, against loopback preview hosts:
//
//  1. per picture, the pieces: download (WebRequest), re-encode as GIF
//     (TranscodeImage) and show in a real picture box; median times;
//  2. the window's longest gap between dispatched events during a whole
//     preview (ShowThemePreview: download, re-encoding on its worker, show),
//     for an ordinary picture and for the pictures given after --gap-only
//     (the largest ones, pictures the check refuses, the hostile corpus);
//  3. click to painted: from the call of ShowThemePreview to the end of the
//     box's first paint, with the carried picture and with the picture kept
//     from the first download, against a host that answers after 1 s.
//
//   preview_bench.exe BASE ROUNDS --pictures NAME... [--gap-only NAME...] [--slow SLOW_BASE]
//   (started by bench/preview.py, which serves the pictures)

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/picture_box.h"
#include "net/web_request.h"
#include "platform/event_loop.h"
#include "preview/image_transcoder.h"
#include "app/main_window.h"
#include "app/theme_handlers.h"
#include "preview/theme_preview.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double NowMs() { return Ms(Clock::now().time_since_epoch()); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The real main window, with its pictures going to the bench's own box.
class BenchRuntime : public quorvel::MainWindowView {
public:
    explicit BenchRuntime(HWND box) : box_(box) {}
    void ShowPicture(std::string bytes) override { quorvel::SetPictureBoxImage(box_, bytes); }

private:
    HWND box_;
};

// Times of the window's events: a 10 ms timer, and probe messages that
// another thread posts every 5 ms (their delay from posting to dispatch).
struct EventGaps {
    double start = 0;
    double lastTick = 0;
    double longestTickGap = 0;
    double longestGapEnd = 0;  // when the longest gap ended, from start
    double longestProbeDelay = 0;
};
EventGaps* g_gaps = nullptr;
constexpr UINT kProbe = WM_APP + 1;

LRESULT CALLBACK GapWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_gaps && message == WM_TIMER) {
        const double now = NowMs();
        if (g_gaps->lastTick > 0 && now - g_gaps->lastTick > g_gaps->longestTickGap) {
            g_gaps->longestTickGap = now - g_gaps->lastTick;
            g_gaps->longestGapEnd = now - g_gaps->start;
        }
        g_gaps->lastTick = now;
        return 0;
    }
    if (g_gaps && message == kProbe) {
        const double posted = static_cast<double>(lParam) / 1000.0;
        g_gaps->longestProbeDelay = std::max(g_gaps->longestProbeDelay, NowMs() - posted);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The process's peak working set so far, in MiB.
double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

// Pumps the window's events until the preview's re-encoding has reached the
// window (at most 120 s).
void PumpUntilPreviewShown() {
    const double end = NowMs() + 120000;
    while (quorvel::PreviewEncodingPending() && NowMs() < end) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        quorvel::ProcessEvents();
    }
}

// Pumps the window's events for `ms` milliseconds.
void Pump(double ms) {
    const double end = NowMs() + ms;
    while (NowMs() < end) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        quorvel::ProcessEvents();
    }
}

void PiecesTable(HWND box, const std::string& base, int rounds, const std::vector<std::string>& names) {
    std::printf("%-12s %9s %9s %12s %9s %9s %9s\n", "picture", "bytes", "gif", "download ms",
                "gif ms", "show ms", "total ms");
    for (const std::string& name : names) {
        const std::string address = base + name;
        std::vector<double> download, transcode, show, total;
        size_t bytes = 0, gifBytes = 0;
        for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
            const auto t0 = Clock::now();
            const std::string body = quorvel::WebRequest(address);
            const auto t1 = Clock::now();
            std::string gif;
            quorvel::TranscodeImage(body, quorvel::kImageFormatGif, &gif);
            const auto t2 = Clock::now();
            quorvel::SetPictureBoxImage(box, gif);
            UpdateWindow(box);
            const auto t3 = Clock::now();
            if (gif.empty() || quorvel::PictureBoxFrameCount(box) == 0) {
                std::printf("%-12s no picture\n", name.c_str());
                break;
            }
            if (round == 0) continue;
            bytes = body.size();
            gifBytes = gif.size();
            download.push_back(Ms(t1 - t0));
            transcode.push_back(Ms(t2 - t1));
            show.push_back(Ms(t3 - t2));
            total.push_back(Ms(t3 - t0));
        }
        if (total.empty()) continue;
        std::printf("%-12s %9zu %9zu %12.1f %9.1f %9.1f %9.1f\n", name.c_str(), bytes, gifBytes,
                    Median(download), Median(transcode), Median(show), Median(total));
    }
}

// The box's window procedure, wrapped to time the end of its first paint
// of a new picture after the bench arms it.
WNDPROC g_boxProcedure = nullptr;
bool g_paintArmed = false;
std::string g_pictureBefore;
double g_firstPaintEnd = 0;

LRESULT CALLBACK TimedBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcW(g_boxProcedure, box, message, wParam, lParam);
    if (message == WM_PAINT && g_paintArmed && quorvel::PictureBoxImage(box) != g_pictureBefore) {
        g_firstPaintEnd = NowMs();
        g_paintArmed = false;
    }
    return result;
}

// From calling ShowThemePreview(address) to the end of the box's first
// paint of another picture than it showed before; negative when there was
// none.
double ClickToPainted(HWND box, const std::string& address) {
    quorvel::SetPictureBoxImage(box, {});
    Pump(50);  // nothing pending from before
    g_pictureBefore = quorvel::PictureBoxImage(box);
    g_paintArmed = true;
    const double start = NowMs();
    quorvel::ShowThemePreview(address);
    PumpUntilPreviewShown();
    g_paintArmed = false;
    return g_firstPaintEnd >= start ? g_firstPaintEnd - start : -1;
}

void ClickTable(HWND box, const std::string& slowBase, const std::vector<std::string>& names,
                double firstOfTheRun, const std::string& firstName) {
    std::printf("\nclick to painted (host answers after 1 s; carried: first click, kept: second click)\n");
    std::printf("%-12s %12s %12s\n", "picture", "carried ms", "kept ms");
    for (const std::string& name : names) {
        // A query of its own makes an address that nothing is kept for yet.
        const std::string address = slowBase + name + "?click-table";
        const double carried = ClickToPainted(box, address);
        const double kept = ClickToPainted(box, address);
        std::printf("%-12s %12.1f %12.1f\n", name.c_str(), carried, kept);
    }
    std::printf("the run's first click, on %s (carried): %.1f ms\n", firstName.c_str(), firstOfTheRun);
}

void GapTable(HWND box, const std::string& base, const std::vector<std::string>& names) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = GapWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorvelPreviewBenchGaps";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    std::printf("\nwindow during ShowThemePreview (timer every 10 ms, probe posted every 5 ms;\n"
                "peak: the process's peak working set so far, %.0f MiB before the first)\n",
                PeakWorkingSetMiB());
    std::printf("%-46s %10s %9s %16s %12s %18s %10s\n", "picture", "preview ms", "shown", "longest gap ms",
                "gap end ms", "longest probe ms", "peak MiB");
    double longestOfAll = 0;
    std::string longestName;
    for (const std::string& name : names) {
        EventGaps gaps;
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop) {
                PostMessageW(window, kProbe, 0, static_cast<LPARAM>(NowMs() * 1000.0));
                Sleep(5);
            }
        });
        SetTimer(window, 1, 10, nullptr);
        quorvel::SetPictureBoxImage(box, {});
        Pump(100);
        // Gaps count from the preview's start, not from the pump before it.
        const double start = NowMs();
        gaps.start = start;
        g_gaps = &gaps;
        quorvel::ShowThemePreview(base + name);
        PumpUntilPreviewShown();
        const double took = NowMs() - start;
        UpdateWindow(box);
        Pump(100);  // the gap that the show step made shows at the next tick
        stop = true;
        poster.join();
        KillTimer(window, 1);
        g_gaps = nullptr;
        std::printf("%-46s %10.0f %9s %16.1f %12.0f %18.1f %10.0f\n", name.c_str(), took,
                    quorvel::PictureBoxFrameCount(box) > 0 ? "yes" : "no", gaps.longestTickGap,
                    gaps.longestGapEnd, gaps.longestProbeDelay, PeakWorkingSetMiB());
        if (gaps.longestTickGap > longestOfAll) {
            longestOfAll = gaps.longestTickGap;
            longestName = name;
        }
    }
    std::printf("longest gap over these %zu pictures: %.1f ms (%s)\n", names.size(), longestOfAll,
                longestName.c_str());
    DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: preview_bench BASE ROUNDS --pictures NAME... [--gap-only NAME...] [--slow SLOW_BASE]\n");
        return 2;
    }
    const std::string base = argv[1];
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<std::string> pictures, gapOnly, slow;
    std::vector<std::string>* list = &pictures;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pictures") list = &pictures;
        else if (arg == "--gap-only") list = &gapOnly;
        else if (arg == "--slow") list = &slow;
        else list->push_back(arg);
    }
    const quorvel::RuntimeSession session;
    if (pictures.empty() || !session.ok()) return 2;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    quorvel::RegisterPictureBoxClass(instance);
    // The box is a child of a shown window, as in the program.
    HWND frame = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 220, nullptr,
                                 nullptr, instance, nullptr);
    HWND box = CreateWindowExW(0, quorvel::kPictureBoxClass, L"", WS_CHILD | WS_VISIBLE, 6, 6, 288,
                               208, frame, nullptr, instance, nullptr);
    if (!box) return 1;
    BenchRuntime runtime(box);
    quorvel::SetWindowView(&runtime);
    // The main window, hidden, receives the re-encoded pictures.
    if (!quorvel::CreateMainWindow(instance)) return 1;

    // The run's first click, before anything else has run in the process:
    // on the first PNG theme of the list, whose carried picture is the GIF
    // made of it, so that the click only decodes and paints it.
    double firstOfTheRun = -1;
    std::string firstName;
    if (!slow.empty()) {
        g_boxProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimedBoxProc)));
        for (const std::string& name : pictures) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                firstName = name;
                break;
            }
        }
        if (!firstName.empty()) firstOfTheRun = ClickToPainted(box, slow.front() + firstName);
    }

    PiecesTable(box, base, rounds, pictures);
    std::vector<std::string> gapPictures{pictures.front()};
    gapPictures.insert(gapPictures.end(), gapOnly.begin(), gapOnly.end());
    GapTable(box, base, gapPictures);
    if (!slow.empty()) {
        ClickTable(box, slow.front(), pictures, firstOfTheRun, firstName);
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_boxProcedure));
    }

    quorvel::SetWindowView(nullptr);
    DestroyWindow(frame);
    return 0;
}
