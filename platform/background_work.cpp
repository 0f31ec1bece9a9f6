#include "platform/background_work.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

const wchar_t kMessageWindowClass[] = L"QuorvelBesideWork";
// WPARAM: the ticket; LPARAM: 1 when the work threw.
constexpr UINT kWorkEndedMessage = WM_APP + 1;

// A job as the window's thread knows it, until its `then` has run (or its
// ended message has been taken for a dropped ticket).
struct Running {
    ScopedHandle thread;
    std::function<void(bool)> then;  // empty once dropped
    JobKind kind = JobKind::MayBeLeft;
};

struct Jobs {
    std::map<Ticket, Running> running;
    Ticket lastTicket = 0;
    HWND messages = nullptr;  // the message-only window of the window's thread
};
Jobs g_jobs;

void TakeEnded(Ticket ticket, bool failed) {
    const auto found = g_jobs.running.find(ticket);
    if (found == g_jobs.running.end()) return;
    std::function<void(bool)> then = std::move(found->second.then);
    g_jobs.running.erase(found);
    if (then) then(failed);
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kWorkEndedMessage) {
        TakeEnded(static_cast<Ticket>(wParam), lParam != 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MessageWindow() {
    if (g_jobs.messages && IsWindow(g_jobs.messages)) return g_jobs.messages;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kMessageWindowClass;
    WNDCLASSEXW existing{};
    if (!GetClassInfoExW(windowClass.hInstance, kMessageWindowClass, &existing))
        RegisterClassExW(&windowClass);
    g_jobs.messages = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, windowClass.hInstance, nullptr);
    return g_jobs.messages;
}

// What the worker thread owns: its work, and where to say that it ended.
struct Job {
    std::function<void()> work;
    HWND messages;
    Ticket ticket;
};

DWORD WINAPI RunJob(void* parameter) {
    std::unique_ptr<Job> job(static_cast<Job*>(parameter));
    bool failed = false;
    try {
        job->work();
    } catch (...) {
        failed = true;  // memory ran out, say: reported, never rethrown here
    }
    try {
        job->work = nullptr;  // what the work held goes on this thread
    } catch (...) {
        failed = true;
    }
    PostMessageW(job->messages, kWorkEndedMessage, static_cast<WPARAM>(job->ticket),
                 failed ? 1 : 0);
    return 0;
}

bool IsRunning(const Running& job) {
    return job.thread && WaitForSingleObject(job.thread.get(), 0) == WAIT_TIMEOUT;
}

// The command queue.
struct Piece {
    std::function<void()> work;
    std::function<void()> then;
    JobKind kind = JobKind::MayBeLeft;
};

struct Pieces {
    std::deque<Piece> waiting;
    bool running = false;           // a piece's work or its `then` is under way
    bool inThen = false;            // a `then` is running
    bool closed = false;            // StopTakingWork was called
    std::size_t continuations = 0;  // pieces the running `then` has started so far
};
Pieces g_pieces;

void StartNext();

void RunPieceThen(std::function<void()> then) {
    g_pieces.inThen = true;
    g_pieces.continuations = 0;
    if (then) then();
    g_pieces.inThen = false;
    g_pieces.running = false;
    StartNext();
}

void StartNext() {
    while (!g_pieces.running && !g_pieces.waiting.empty()) {
        Piece piece = std::move(g_pieces.waiting.front());
        g_pieces.waiting.pop_front();
        g_pieces.running = true;
        auto work = std::make_shared<std::function<void()>>(std::move(piece.work));
        auto then = std::make_shared<std::function<void()>>(std::move(piece.then));
        const Ticket ticket = RunAsync(
            [work] {
                if (*work) (*work)();
            },
            [then](bool) { RunPieceThen(std::move(*then)); }, piece.kind);
        if (ticket != 0) return;
        // No worker: the work runs here rather than not at all.
        try {
            if (*work) (*work)();
        } catch (...) {
        }
        RunPieceThen(std::move(*then));
    }
}

}  // namespace

Ticket RunAsync(std::function<void()> work, std::function<void(bool failed)> then, JobKind kind) {
    HWND messages = MessageWindow();
    if (!messages) return 0;
    Ticket ticket = ++g_jobs.lastTicket;
    if (ticket == 0) ticket = ++g_jobs.lastTicket;
    auto job = std::make_unique<Job>(Job{std::move(work), messages, ticket});
    ScopedHandle thread(CreateThread(nullptr, 0, RunJob, job.get(), 0, nullptr));
    if (!thread) return 0;
    job.release();  // the thread owns it now
    g_jobs.running[ticket] = Running{std::move(thread), std::move(then), kind};
    return ticket;
}

void DropTicket(Ticket ticket) {
    const auto found = g_jobs.running.find(ticket);
    if (found != g_jobs.running.end()) found->second.then = nullptr;
}

ScopedHandle WorkerThreadOf(Ticket ticket) {
    const auto found = g_jobs.running.find(ticket);
    if (found == g_jobs.running.end() || !found->second.thread) return ScopedHandle();
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, found->second.thread.get(), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return ScopedHandle();
    return ScopedHandle(copy);
}

std::size_t WorkersRunning(JobKind kind) {
    std::size_t count = 0;
    for (const auto& entry : g_jobs.running)
        if (entry.second.kind == kind && IsRunning(entry.second)) ++count;
    return count;
}

std::size_t JobsPending(JobKind kind) {
    std::size_t count = 0;
    for (const auto& entry : g_jobs.running)
        if (entry.second.kind == kind && (entry.second.then || IsRunning(entry.second))) ++count;
    return count;
}

bool WaitForWorkers(JobKind kind, DWORD limitMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        std::vector<HANDLE> threads;
        for (const auto& entry : g_jobs.running)
            if (entry.second.kind == kind && IsRunning(entry.second))
                threads.push_back(entry.second.thread.get());
        if (threads.empty()) return true;
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= limitMs) return false;
        // One at a time: the handles stay valid, as nothing here erases an entry.
        WaitForSingleObject(threads.front(), static_cast<DWORD>(limitMs - elapsed));
    }
}

void RunBeside(std::function<void()> work, std::function<void()> then, JobKind kind) {
    if (g_pieces.closed) return;
    Piece piece{std::move(work), std::move(then), kind};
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

void StopTakingWork() {
    g_pieces.closed = true;
    g_pieces.waiting.clear();
}

void TakeWorkAgain() {
    g_pieces.closed = false;
}

}  // namespace quorvel
