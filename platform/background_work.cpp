#include "platform/background_work.h"

#include <windows.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

struct Piece {
    std::function<void()> work;
    std::function<void()> then;
};

const wchar_t kMessageWindowClass[] = L"QuorvelBesideWork";
constexpr UINT kWorkEndedMessage = WM_APP + 1;

struct Pieces {
    std::deque<Piece> waiting;
    bool running = false;           // a piece's work or its `then` is under way
    bool inThen = false;            // a `then` is running
    std::size_t continuations = 0;  // pieces the running `then` has started so far
    HWND messages = nullptr;        // the message-only window of the window's thread
    Piece current;
};
Pieces g_pieces;

void StartNext();

void RunThen() {
    Piece piece = std::move(g_pieces.current);
    g_pieces.current = Piece{};
    g_pieces.inThen = true;
    g_pieces.continuations = 0;
    if (piece.then) piece.then();
    g_pieces.inThen = false;
    g_pieces.running = false;
    StartNext();
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kWorkEndedMessage) {
        RunThen();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MessageWindow() {
    if (g_pieces.messages && IsWindow(g_pieces.messages)) return g_pieces.messages;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kMessageWindowClass;
    WNDCLASSEXW existing{};
    if (!GetClassInfoExW(windowClass.hInstance, kMessageWindowClass, &existing))
        RegisterClassExW(&windowClass);
    g_pieces.messages = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, windowClass.hInstance, nullptr);
    return g_pieces.messages;
}

// What the worker thread holds: the work, and where to say that it ended.
struct Job {
    std::function<void()> work;
    HWND messages;
};

DWORD WINAPI RunWork(void* parameter) {
    std::unique_ptr<Job> job(static_cast<Job*>(parameter));
    try {
        job->work();
    } catch (...) {
        // Memory ran out, say: the `then` sees whatever the work left, and
        // the exception must not end the process from a thread without a
        // handler.
    }
    job->work = nullptr;
    PostMessageW(job->messages, kWorkEndedMessage, 0, 0);
    return 0;
}

void StartNext() {
    while (!g_pieces.running && !g_pieces.waiting.empty()) {
        g_pieces.current = std::move(g_pieces.waiting.front());
        g_pieces.waiting.pop_front();
        g_pieces.running = true;
        HWND messages = MessageWindow();
        if (messages) {
            auto job = std::make_unique<Job>(Job{std::move(g_pieces.current.work), messages});
            ScopedHandle thread(CreateThread(nullptr, 0, RunWork, job.get(), 0, nullptr));
            if (thread) {
                job.release();  // the thread owns it now
                return;
            }
            g_pieces.current.work = std::move(job->work);
        }
        // No worker: the work runs here rather than not at all.
        try {
            if (g_pieces.current.work) g_pieces.current.work();
        } catch (...) {
        }
        RunThen();
    }
}

}  // namespace

void RunBeside(std::function<void()> work, std::function<void()> then) {
    Piece piece{std::move(work), std::move(then)};
    if (g_pieces.inThen) {
        // A continuation of the running command: before what waits already,
        // after the continuations this `then` started before it.
        g_pieces.waiting.insert(
            g_pieces.waiting.begin() + static_cast<std::ptrdiff_t>(g_pieces.continuations++),
            std::move(piece));
    } else {
        g_pieces.waiting.push_back(std::move(piece));
    }
    StartNext();
}

bool BesideWorkIdle() {
    return !g_pieces.running && g_pieces.waiting.empty();
}

}  // namespace quorvel
