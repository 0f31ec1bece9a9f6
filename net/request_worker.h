#pragma once
// The request worker: one HTTP exchange through WinInet on a thread of its
// own, described by a request record in an OLE memory stream and answered
// in the same stream (body in slot 1, raw response headers in slot 6).

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/request_record.h"
#include "platform/memory_stream.h"
#include "platform/scoped_handles.h"
#include "platform/scoped_internet.h"

namespace quorvel {

// The record that the stream holds, through DecodeRecord. A failed read
// leaves `record` alone.
bool ReadRecord(IStream* stream, RequestRecord* record);
// The record, through EncodeRecord, as the stream's whole content. Takes
// the record by value so that its slots are freed before the stream grows.
bool WriteRecord(IStream* stream, RequestRecord record);

// What a caller and its worker thread share: the stream, the time at which
// the caller stops waiting, and the exchange's WinInet handles. Both sides
// hold a std::shared_ptr to it; the last one to let go releases the stream,
// so a worker that its caller gave up on never writes into released memory.
class RequestJob {
public:
    // The caller stops waiting `limitMs` milliseconds from now.
    RequestJob(ComPtr<IStream> stream, std::int64_t limitMs);
    RequestJob(const RequestJob&) = delete;
    RequestJob& operator=(const RequestJob&) = delete;

    IStream* Stream() const { return stream_.Get(); }

    // Caller: stops waiting. The worker stops at its next step and writes
    // nothing more. When it is waiting inside WinInet just then, its handles
    // are closed here, which is how WinInet cancels a waiting call from
    // another thread.
    void Abandon();
    // Caller, after the worker thread has ended: true when its answer is in
    // the stream.
    bool Completed() const { return completed_.load(std::memory_order_acquire); }

    // Worker: true once the caller has stopped waiting.
    bool Abandoned() const;
    // Worker: milliseconds until the caller stops waiting (negative after).
    std::int64_t MillisecondsLeft() const;
    // Caller, before the worker starts: the raw response headers are not
    // wanted (slot 6 of the answer stays empty; cookies are still stored).
    void SkipResponseHeaders() { wantsResponseHeaders_ = false; }
    bool WantsResponseHeaders() const { return wantsResponseHeaders_; }

    // Worker: its answer is in the stream.
    void MarkCompleted() { completed_.store(true, std::memory_order_release); }
    // True until the worker thread is about to end (StartRequestWorker's
    // thread clears it last); shared, so that a caller can watch the thread
    // without keeping the job and its stream.
    std::shared_ptr<const std::atomic<bool>> WorkerRunning() const { return workerRunning_; }
    void MarkWorkerEnded() { workerRunning_->store(false, std::memory_order_release); }

    // The exchange's handles, opened by the worker in this order.
    enum class Handle { Session, Connection, Request };
    // Worker: keeps `handle`, just opened, as the exchange's `which`; false
    // when it is null.
    bool Keep(Handle which, HINTERNET handle);
    HINTERNET Get(Handle which) const;
    // Worker: runs `call` with the request handle, for a WinInet call that
    // may wait on the network. While it runs, Abandon() closes the handles
    // to end it. False when the caller has given up, before or during the
    // call: the exchange then stops and uses its handles no more (a value
    // the caller closed may belong to another exchange's handle later).
    template <typename Call>
    bool CallThatWaits(Call&& call);
    // Worker: closes the handles still open, the request first. Each handle
    // is closed once, by the worker here or by the caller in Abandon().
    void CloseHandles();

private:
    void CloseHandlesHeld();  // with mutex_ held

    ComPtr<IStream> stream_;
    const ULONGLONG deadline_;  // GetTickCount64() reading
    std::atomic<bool> completed_{false};
    bool wantsResponseHeaders_ = true;  // set before the worker starts
    std::shared_ptr<std::atomic<bool>> workerRunning_ = std::make_shared<std::atomic<bool>>(true);

    mutable std::mutex mutex_;
    bool abandoned_ = false;  // the rest is guarded by mutex_
    bool waiting_ = false;    // the worker is inside a call that waits
    ScopedInternetHandle handles_[3];
};

template <typename Call>
bool RequestJob::CallThatWaits(Call&& call) {
    HINTERNET request = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (abandoned_) {
            return false;
        }
        waiting_ = true;
        request = handles_[static_cast<int>(Handle::Request)].get();
    }
    call(request);
    std::lock_guard<std::mutex> hold(mutex_);
    waiting_ = false;
    return !abandoned_;
}

// Carries out the exchange that the record in the job's stream describes
// and writes the answer back over it. Returns false, without writing, when
// the record cannot be read or written, or when the caller gave up.
bool RunRequestExchange(RequestJob& job);

// Starts a worker thread on the job; the thread holds its own reference
// until it ends. An empty handle when no thread could be started.
ScopedHandle StartRequestWorker(std::shared_ptr<RequestJob> job);

}  // namespace quorvel
