#include "net/request_worker.h"

#include <wininet.h>

#include <algorithm>
#include <string>
#include <utility>

#include "net/request_composition.h"
#include "net/text_helpers.h"

namespace quorvel {

// The flag numbers of the Windows-free request composition are WinInet's.
static_assert(kFlagReload == INTERNET_FLAG_RELOAD, "INTERNET_FLAG_RELOAD");
static_assert(kFlagNeedFile == INTERNET_FLAG_NEED_FILE, "INTERNET_FLAG_NEED_FILE");
static_assert(kFlagNoCookies == INTERNET_FLAG_NO_COOKIES, "INTERNET_FLAG_NO_COOKIES");
static_assert(kFlagNoAutoRedirect == INTERNET_FLAG_NO_AUTO_REDIRECT,
              "INTERNET_FLAG_NO_AUTO_REDIRECT");
static_assert(kFlagSecure == INTERNET_FLAG_SECURE, "INTERNET_FLAG_SECURE");
static_assert(kFlagIgnoreRedirectToHttps == INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS,
              "INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS");

namespace {

// A WinInet wait (connect, send, receive) lasts at most this long past the
// caller's limit, so that a worker whose caller gave up ends soon after.
constexpr std::int64_t kWaitGraceMs = 1000;
// The longest timeout WinInet is given (its options are 32-bit; all ones
// would mean no timeout at all).
constexpr std::int64_t kLongestWaitMs = 0x7FFFFFFF;
// A failed read is tried once more before the exchange gives up.
bool ReadRequest(IStream* stream, RequestRecord* record) {
    return ReadRecord(stream, record) || ReadRecord(stream, record);
}

// Opens the Internet handle, the connection and the request into the job;
// false when one cannot be opened or the port is out of range.
bool OpenHandles(RequestJob& job, const RequestPlan& plan) {
    using Handle = RequestJob::Handle;
    if (!job.Keep(
            Handle::Session,
            InternetOpenA(plan.userAgent.c_str(),
                          plan.useProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                          plan.useProxy ? plan.proxyList.c_str() : nullptr, nullptr, 0))) {
        return false;
    }
    if (!plan.portValid) {
        return false;  // a port beyond 65535 cannot be connected to
    }
    if (!job.Keep(Handle::Connection,
                  InternetConnectA(job.Get(Handle::Session), plan.host.c_str(),
                                   static_cast<INTERNET_PORT>(plan.port), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0))) {
        return false;
    }
    return job.Keep(
        Handle::Request,
        HttpOpenRequestA(job.Get(Handle::Connection), plan.verb.c_str(), plan.path.c_str(),
                         std::string(kHttpVersion).c_str(), nullptr, nullptr, plan.flags, 0));
}

// Gives the request connect, send and receive timeouts that end each wait
// for the server at most kWaitGraceMs after the caller's limit. Wine applies
// the receive timeout when it reads the response headers and keeps it for
// the body, so a body wait may outlast the grace by as long as the headers
// took to come (a host that sends its headers late and then falls silent);
// on Windows the caller ends such a wait by closing the handles.
void LimitWaitsToTheCallersLimit(RequestJob& job) {
    const std::int64_t timeout =
        std::min(std::max<std::int64_t>(job.MillisecondsLeft(), 0) + kWaitGraceMs, kLongestWaitMs);
    DWORD value = static_cast<DWORD>(timeout);
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        InternetSetOptionA(job.Get(RequestJob::Handle::Request), option, &value, sizeof value);
    }
}

// Sends the header text, and for a POST with a body the body as optional
// data. The send's own result is not needed: a failed send shows as an
// empty body and no response headers. False when the caller gave up.
bool SendRequest(RequestJob& job, const RequestPlan& plan, std::string& body) {
    if (plan.send == SendMode::None) {
        return !job.Abandoned();
    }
    const DWORD headerLength = static_cast<DWORD>(plan.headers.size());
    const char* headers = plan.headers.empty() ? nullptr : plan.headers.c_str();
    const bool withBody = plan.send == SendMode::WithBody;
    return job.CallThatWaits([&](HINTERNET request) {
        HttpSendRequestA(request, headers, headerLength, withBody ? body.data() : nullptr,
                         withBody ? static_cast<DWORD>(body.size()) : 0);
    });
}

// Reads the body onto the end of `body`. Each read asks first how much has
// come and takes no more than that, so that no read waits for bytes the
// server has not sent (a host that sends a byte now and then still lets the
// worker notice its caller giving up). A failed wait or read ends the body
// and keeps what came before it; a body beyond the cap is dropped whole.
// False when the caller gave up.
bool ReadBody(RequestJob& job, std::string* body) {
    for (;;) {
        if (body->size() > kMaxResponseBody) {
            body->clear();
            body->shrink_to_fit();
            return true;
        }
        DWORD available = 0;
        BOOL ok = FALSE;
        if (!job.CallThatWaits([&](HINTERNET request) {
                ok = InternetQueryDataAvailable(request, &available, 0, 0);
            })) {
            return false;
        }
        if (!ok || available == 0) {
            return true;
        }
        const std::size_t before = body->size();
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(available, kReadPieceSize));
        body->resize(before + piece);
        DWORD read = 0;
        const bool going = job.CallThatWaits([&](HINTERNET request) {
            ok = InternetReadFile(request, body->data() + before, piece, &read);
        });
        body->resize(before + (ok ? read : 0));
        if (!going) {
            return false;
        }
        if (!ok || read == 0) {
            return true;
        }
    }
}

// The raw response headers, however long: the size is asked for first.
std::string RawResponseHeaders(HINTERNET request) {
    DWORD size = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string buffer(size, '\0');
        DWORD length = size;
        if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, size ? buffer.data() : nullptr,
                           &length, nullptr)) {
            buffer.resize(length < size ? length : size);
            return std::string(AsText(buffer));
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length <= size) {
            return {};
        }
        size = length;
    }
    return {};
}

// Puts the cookies that the response sets into WinInet's cookie store.
void StoreCookies(std::string_view rawHeaders, std::string_view host) {
    for (const CookieToStore& cookie : CookiesToStore(rawHeaders, host)) {
        InternetSetCookieA(cookie.url.c_str(), cookie.name.empty() ? nullptr : cookie.name.c_str(),
                           cookie.data.c_str());
    }
}

// Writes the answer into the stream, unless the caller has given up.
bool WriteAnswer(RequestJob& job, RequestRecord record) {
    return !job.Abandoned() && WriteRecord(job.Stream(), std::move(record));
}

// Thread start routine; the parameter is the thread's own reference to its
// job, handed over by StartRequestWorker.
DWORD WINAPI RequestWorker(void* parameter) {
    const std::unique_ptr<std::shared_ptr<RequestJob>> reference(
        static_cast<std::shared_ptr<RequestJob>*>(parameter));
    RequestJob& job = **reference;
    if (RunRequestExchange(job)) {
        job.MarkCompleted();
    }
    return 0;
}

}  // namespace

bool ReadRecord(IStream* stream, RequestRecord* record) {
    const std::optional<std::string> bytes = ReadWholeStream(stream);
    return bytes && DecodeRecord(*bytes, record);
}

bool WriteRecord(IStream* stream, RequestRecord record) {
    const std::string bytes = EncodeRecord(record);
    if (bytes.empty()) {
        return false;  // a slot too large for its count
    }
    record = RequestRecord();
    return WriteWholeStream(stream, bytes);
}

RequestJob::RequestJob(ComPtr<IStream> stream, std::int64_t limitMs)
    : stream_(std::move(stream)),
      deadline_(GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(limitMs, 0))) {}

void RequestJob::Abandon() {
    // Closing a handle from another thread is how WinInet cancels a call that
    // waits on it (Wine 8 only marks the handles closed and lets the call run
    // into its timeout, which LimitWaitsToTheCallersLimit keeps short). They
    // are closed here only while the worker is in such a call, so that it
    // makes no later call with a closed handle's value: WinInet gives that
    // value to the next handle opened once the call has returned. (In the few
    // instructions between CallThatWaits marking the wait and WinInet taking
    // the handle, a handle that another worker opened in that same instant
    // could get the value; WinInet offers nothing that closes this gap.)
    std::lock_guard<std::mutex> hold(mutex_);
    abandoned_ = true;
    if (waiting_) {
        CloseHandlesHeld();
    }
}

bool RequestJob::Abandoned() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return abandoned_;
}

std::int64_t RequestJob::MillisecondsLeft() const {
    return static_cast<std::int64_t>(deadline_) - static_cast<std::int64_t>(GetTickCount64());
}

bool RequestJob::Keep(Handle which, HINTERNET handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    handles_[static_cast<int>(which)].reset(handle);
    return handle != nullptr;
}

HINTERNET RequestJob::Get(Handle which) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return handles_[static_cast<int>(which)].get();
}

void RequestJob::CloseHandles() {
    std::lock_guard<std::mutex> hold(mutex_);
    CloseHandlesHeld();
}

void RequestJob::CloseHandlesHeld() {
    for (int which = static_cast<int>(Handle::Request); which >= 0; --which) {
        handles_[which].reset();
    }
}

bool RunRequestExchange(RequestJob& job) {
    RequestRecord record;
    if (!ReadRequest(job.Stream(), &record)) {
        return false;
    }
    const RequestPlan plan = PlanRequest(record);
    record[RecordSlot::ResponseBody].clear();
    if (job.Abandoned()) {
        return false;
    }
    if (!OpenHandles(job, plan)) {
        // The failure ending: an empty body, and slot 6 keeps the cookie text.
        job.CloseHandles();
        return WriteAnswer(job, std::move(record));
    }
    LimitWaitsToTheCallersLimit(job);
    if (!SendRequest(job, plan, record[RecordSlot::RequestBody]) ||
        !ReadBody(job, &record[RecordSlot::ResponseBody])) {
        job.CloseHandles();
        return false;
    }
    record[RecordSlot::ResponseHeaders] = RawResponseHeaders(job.Get(RequestJob::Handle::Request));
    job.CloseHandles();
    StoreCookies(record[RecordSlot::ResponseHeaders], plan.host);
    return WriteAnswer(job, std::move(record));
}

ScopedHandle StartRequestWorker(std::shared_ptr<RequestJob> job) {
    auto reference = std::make_unique<std::shared_ptr<RequestJob>>(std::move(job));
    ScopedHandle thread(CreateThread(nullptr, 0, RequestWorker, reference.get(), 0, nullptr));
    if (thread) {
        reference.release();  // the thread's now: RequestWorker takes it over
    }
    return thread;
}

}  // namespace quorvel
