#include "net/web_request.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "net/request_record.h"
#include "net/request_worker.h"
#include "net/text_helpers.h"
#include "platform/code_pages.h"
#include "platform/dispatching_wait.h"
#include "platform/scoped_handles.h"

namespace quorvel {
namespace {

RequestRecord RequestFor(std::string_view address, const RequestOptions& options) {
    RequestRecord record;
    record[RecordSlot::Address] = std::string(address);
    record[RecordSlot::Verb] = options.verb == kVerbPost ? "POST" : "GET";
    record[RecordSlot::Proxy] = std::string(options.proxy);
    record[RecordSlot::HeaderText] = std::string(options.headerText);
    record[RecordSlot::RequestBody] = std::string(options.body);
    record[RecordSlot::Cookies] = std::string(options.cookies);
    record[RecordSlot::RedirectFlag] = std::string(kFollowRedirects);  // always followed
    return record;
}

std::int64_t LimitMs(const RequestOptions& options) {
    return static_cast<std::int64_t>(options.timeLimitSeconds.value_or(kDefaultTimeLimitSeconds)) *
           1000;
}

std::string Decode(std::string body, int decoding) {
    switch (decoding) {
        case kDecodingUtf8:
            return Utf8ToGbk(AsText(body));
        case kDecodingBig5:
            return Big5ToGbkSimplified(AsText(body));
        default:
            return body;
    }
}

// The result of an exchange whose worker thread has ended.
std::string ResultOfEndedWorker(std::shared_ptr<RequestJob> job, const RequestOptions& options) {
    if (!job->Completed()) {
        // The worker could not read or write the record.
        if (options.responseHeaders) {
            *options.responseHeaders = std::string(AsText(options.cookies));
        }
        return {};
    }
    std::optional<std::string> bytes = ReadWholeStream(job->Stream());
    job.reset();  // the stream goes before the record is decoded from its copy
    RequestRecord answer;
    if (!bytes || !DecodeRecord(*bytes, &answer)) {
        return {};
    }
    bytes.reset();
    if (options.responseHeaders) {
        *options.responseHeaders = std::string(AsText(answer[RecordSlot::ResponseHeaders]));
    }
    return Decode(std::move(answer[RecordSlot::ResponseBody]), options.decoding);
}

}  // namespace

std::string WebRequest(std::string_view address, const RequestOptions& options) {
    if (TrimSpaces(AsText(address)).empty()) {
        return {};
    }
    ComPtr<IStream> stream = CreateMemoryStream();
    if (!stream || !WriteRecord(stream.Get(), RequestFor(address, options))) {
        return {};
    }
    const std::int64_t limitMs = LimitMs(options);
    auto job = std::make_shared<RequestJob>(std::move(stream), limitMs);
    if (!options.responseHeaders) {
        job->SkipResponseHeaders();
    }
    const ScopedHandle worker = StartRequestWorker(job);
    if (options.worker) {
        options.worker->running_ = job->WorkerRunning();
    }
    if (!worker) {
        return {};
    }
    if (WaitWhileDispatching(worker.get(), limitMs) != WaitOutcome::Signalled) {
        // Let the worker go: it stops at its next step, or its wait for the
        // server is cut short, and nothing of it reaches this call.
        job->Abandon();
        return std::string(kTimeoutText);
    }
    return ResultOfEndedWorker(std::move(job), options);
}

}  // namespace quorvel
