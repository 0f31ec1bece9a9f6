#include "preview/transcode_worker.h"

#include <atomic>
#include <utility>

namespace quorvel {

// Written by the worker thread until it sets `finished`; read by the caller
// only after it has seen `finished` set, which orders the two.
struct TranscodeWorker::Job {
    std::string image;
    Reencoding reencode = nullptr;
    std::string output;
    std::atomic<bool> finished{false};
    HWND window = nullptr;
    UINT message = 0;
    WPARAM ticket = 0;
};

namespace {

// Thread entry: `parameter` is a heap-allocated reference to the job, which
// the thread owns. The job lives until both the caller and the thread have
// let go of it, whichever comes last.
DWORD WINAPI RunReencoding(void* parameter) {
    std::unique_ptr<std::shared_ptr<TranscodeWorker::Job>> reference(
        static_cast<std::shared_ptr<TranscodeWorker::Job>*>(parameter));
    TranscodeWorker::Job& job = **reference;
    try {
        job.output = job.reencode(job.image);
    } catch (...) {
        // Memory ran out for this picture: no picture, and the exception
        // must not end the process from a thread that has no handler.
        job.output.clear();
    }
    job.image = std::string();  // the input is not needed any more
    job.finished.store(true, std::memory_order_release);
    // The message may be handled before this thread has ended: the result
    // is ready once `finished` is set. A window that is gone meanwhile just
    // gets nothing.
    PostMessageW(job.window, job.message, job.ticket, 0);
    return 0;
}

const std::string kNoResult;

}  // namespace

TranscodeWorker::TranscodeWorker(std::string image, Reencoding reencode, HWND window, UINT message,
                                 WPARAM ticket)
    : job_(std::make_shared<Job>()) {
    job_->image = std::move(image);
    job_->reencode = reencode;
    job_->window = window;
    job_->message = message;
    job_->ticket = ticket;
    auto reference = std::make_unique<std::shared_ptr<Job>>(job_);
    thread_.reset(CreateThread(nullptr, 0, RunReencoding, reference.get(), 0, nullptr));
    if (thread_) reference.release();  // the thread owns it now
}

TranscodeWorker::~TranscodeWorker() = default;

bool TranscodeWorker::Done() const {
    return !thread_ || job_->finished.load(std::memory_order_acquire);
}

const std::string& TranscodeWorker::Result() const {
    return Done() ? job_->output : kNoResult;
}

}  // namespace quorvel
