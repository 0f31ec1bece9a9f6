#include "preview/transcode_worker.h"

#include <utility>

namespace quorvel {

// Written by the worker thread until it ends; read by the caller only after
// the thread's handle is signalled, which orders the two.
struct TranscodeWorker::Job {
    std::string image;
    Reencoding reencode = nullptr;
    std::string output;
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
    return 0;
}

const std::string kNoResult;

}  // namespace

TranscodeWorker::TranscodeWorker(std::string image, Reencoding reencode) : job_(std::make_shared<Job>()) {
    job_->image = std::move(image);
    job_->reencode = reencode;
    auto reference = std::make_unique<std::shared_ptr<Job>>(job_);
    thread_.reset(CreateThread(nullptr, 0, RunReencoding, reference.get(), 0, nullptr));
    if (thread_) reference.release();  // the thread owns it now
}

TranscodeWorker::~TranscodeWorker() = default;

bool TranscodeWorker::Done() const {
    return !thread_ || WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

WaitOutcome TranscodeWorker::Wait(std::int64_t limitMs) {
    if (!thread_) return WaitOutcome::Signalled;
    return WaitWhileDispatching(thread_.get(), limitMs);
}

const std::string& TranscodeWorker::Result() const {
    return Done() ? job_->output : kNoResult;
}

std::string TranscodeWhileDispatching(std::string image, Reencoding reencode, std::int64_t limitMs) {
    TranscodeWorker worker(std::move(image), reencode);
    if (worker.Wait(limitMs) != WaitOutcome::Signalled) return {};
    return worker.Result();
}

}  // namespace quorvel
