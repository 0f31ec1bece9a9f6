#include "net/request_worker.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <wininet.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "net/request_composition.h"
#include "net/text_helpers.h"
#include "platform/background_work.h"
#include "platform/scoped_winsock.h"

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
static_assert(kFlagNoCacheWrite == INTERNET_FLAG_NO_CACHE_WRITE, "INTERNET_FLAG_NO_CACHE_WRITE");
static_assert(kFlagNoAuth == INTERNET_FLAG_NO_AUTH, "INTERNET_FLAG_NO_AUTH");
static_assert(kFlagNoUi == INTERNET_FLAG_NO_UI, "INTERNET_FLAG_NO_UI");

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

// The longest wait for one address of a host to take a connection.
constexpr std::int64_t kSliceMs = 100;

// True when a TCP connection to `host`:`port` completes before the caller's
// limit (plus the grace) and before the caller gives up. Wine 8's WinInet
// applies no timeout to its connect (a host that never answers the
// connection request holds the worker for minutes, as long as the system
// retries it), and closing the handles does not end it either: so the
// worker tries the connection itself first, with a bound, and hands the
// exchange to WinInet only once the host has taken one. On Windows the
// connect timeout and the closed handles would end WinInet's own attempt.
bool HostTakesConnections(RequestJob& job, const std::string& host, int port) {
    const WinsockSession winsock;
    if (!winsock.ok()) return true;  // no probe: WinInet's own connect decides
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ScopedAddressInfo found;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, found.put()) != 0) {
        return true;  // let WinInet report the name it cannot resolve
    }
    bool connected = false;
    int tried = 0;
    for (addrinfo* address = found.get(); address && !connected && tried < 4;
         address = address->ai_next, ++tried) {
        const ScopedSocket probe(
            socket(address->ai_family, address->ai_socktype, address->ai_protocol));
        if (!probe) continue;
        u_long nonBlocking = 1;
        ioctlsocket(probe.get(), FIONBIO, &nonBlocking);
        if (connect(probe.get(), address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0) {
            connected = true;
        } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
            // Waits in slices, so that a caller giving up ends the wait.
            while (!job.Abandoned() && job.MillisecondsLeft() + kWaitGraceMs > 0) {
                fd_set writable, failed;
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(probe.get(), &writable);
                FD_SET(probe.get(), &failed);
                timeval slice{0, static_cast<long>(kSliceMs * 1000)};
                const int ready = select(0, nullptr, &writable, &failed, &slice);
                if (ready < 0 || FD_ISSET(probe.get(), &failed)) break;
                if (ready > 0 && FD_ISSET(probe.get(), &writable)) {
                    connected = true;
                    break;
                }
            }
        }
    }
    return connected;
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

// The host's stored cookies for `address`, as the "a=1; b=2" text that a
// Cookie line carries (HttpOnly ones included, as WinInet sends them);
// empty when there are none.
std::string StoredCookies(const std::string& address) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = 0;
        if (!InternetGetCookieExA(address.c_str(), nullptr, nullptr, &size,
                                  INTERNET_COOKIE_HTTPONLY, nullptr) ||
            size == 0) {
            return {};
        }
        std::string buffer(size, '\0');
        DWORD length = size;
        if (InternetGetCookieExA(address.c_str(), nullptr, buffer.data(), &length,
                                 INTERNET_COOKIE_HTTPONLY, nullptr)) {
            buffer.resize(std::min<std::size_t>(length, buffer.size()));
            return std::string(AsText(buffer));
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return {};
        }
        // Another worker stored a cookie in between: ask for the size again.
    }
    return {};
}

// Sends the header text (with the host's stored cookies when the plan says
// so), and for a POST with a body the body as optional data. The send's
// own result is not needed: a failed send shows as an empty body and no
// response headers. False when the caller gave up.
bool SendRequest(RequestJob& job, const RequestPlan& plan, std::string& body) {
    if (plan.send == SendMode::None) {
        return !job.Abandoned();
    }
    const std::string headers = plan.sendStoredCookies
                                    ? WithCookieLine(plan.headers, StoredCookies(plan.address))
                                    : plan.headers;
    const DWORD headerLength = static_cast<DWORD>(headers.size());
    const char* headerText = headers.empty() ? nullptr : headers.c_str();
    const bool withBody = plan.send == SendMode::WithBody;
    return job.CallThatWaits([&](HINTERNET request) {
        HttpSendRequestA(request, headerText, headerLength, withBody ? body.data() : nullptr,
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
    // A declared length beyond the cap is refused before a byte is read; a
    // smaller one sizes the buffer once, so that it does not grow by
    // doubling (which would hold up to twice the body).
    DWORD declared = 0;
    DWORD size = sizeof declared;
    if (HttpQueryInfoA(job.Get(RequestJob::Handle::Request),
                       HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &declared, &size,
                       nullptr)) {
        if (declared > kMaxResponseBody) {
            return true;
        }
        body->reserve(declared);
    }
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

// The response's HTTP status; 0 when there is none.
unsigned StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        return 0;
    }
    return status;
}

// The response's Location header; empty when it has none or it is longer
// than a redirect is followed for.
std::string LocationHeader(HINTERNET request) {
    std::string buffer(kMaxLocationLength + 1, '\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!HttpQueryInfoA(request, HTTP_QUERY_LOCATION, buffer.data(), &length, nullptr)) {
        return {};
    }
    buffer.resize(std::min<std::size_t>(length, buffer.size()));
    return std::string(AsText(buffer));
}

// The values of the answer's first kMaxStoredCookies Set-Cookie headers,
// each asked for by its index (WinInet's parsed headers, never the raw
// header text, whose whole text Wine 8 builds in time that grows with the
// square of the header count: over five minutes for 100,000 lines).
std::vector<std::string> SetCookieValues(HINTERNET request) {
    std::vector<std::string> values;
    for (DWORD index = 0; values.size() < kMaxStoredCookies;) {
        std::string value(4096, '\0');
        DWORD length = static_cast<DWORD>(value.size());
        const DWORD asked = index;
        if (!HttpQueryInfoA(request, HTTP_QUERY_SET_COOKIE, value.data(), &length, &index)) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
            index = asked + 1;  // a cookie longer than 4 KiB is not stored
            continue;
        }
        if (index == asked) break;  // no progress: the end
        value.resize(std::min<std::size_t>(length, value.size()));
        values.emplace_back(AsText(value));
    }
    return values;
}

// Stores the cookies that the answer sets, as WinInet would have stored
// them had it been left to (HttpOnly ones included): at most
// kMaxStoredCookies of one answer, for the address "http://" + host.
void StoreCookies(HINTERNET request, std::string_view host) {
    for (const CookieToStore& cookie : CookiesToStore(SetCookieValues(request), host)) {
        InternetSetCookieExA(cookie.url.c_str(),
                             cookie.name.empty() ? nullptr : cookie.name.c_str(),
                             cookie.data.c_str(), INTERNET_COOKIE_HTTPONLY, 0);
    }
}

// Writes the answer into the stream, unless the caller has given up.
bool WriteAnswer(RequestJob& job, RequestRecord record) {
    return !job.Abandoned() && WriteRecord(job.Stream(), std::move(record));
}

// The worker's run: the exchange, then the job is marked ended. What it
// throws (memory ran out for its strings, a std::bad_alloc) ends it as not
// completed, which its caller reports as a failure.
void RunRequestWorker(RequestJob& job) {
    try {
        if (RunRequestExchange(job)) {
            job.MarkCompleted();
        }
    } catch (...) {
        job.CloseHandles();
    }
    job.MarkWorkerEnded();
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
    RequestPlan plan = PlanRequest(record);
    record[RecordSlot::ResponseBody].clear();
    // WinInet is told to follow no redirect (Wine follows them without a
    // bound); the worker follows up to kMaxRedirects itself, each on a
    // request of its own with the waits cut to the caller's limit. One more
    // redirect, or one it will not follow, fails the request.
    for (int redirects = 0;; ++redirects) {
        if (job.Abandoned()) {
            job.CloseHandles();
            return false;
        }
        // Where WinInet connects (AimConnection): the proxy for an http
        // address, the host itself for an https one. Wine 8's WinInet sends
        // an https request through a proxy named for http as well (Windows
        // goes direct), so under Wine the probe can find a host that WinInet
        // then does not reach; the program itself names no proxy.
        if (plan.portValid && plan.connectPort > 0 && plan.connectPort <= 65535 &&
            !HostTakesConnections(job, plan.connectHost, plan.connectPort)) {
            if (job.Abandoned()) {
                return false;
            }
            return WriteAnswer(job, std::move(record));  // failed: an empty body
        }
        if (!OpenHandles(job, plan)) {
            // The failure ending: an empty body, and slot 6 keeps the cookie text.
            job.CloseHandles();
            return WriteAnswer(job, std::move(record));
        }
        LimitWaitsToTheCallersLimit(job);
        if (!SendRequest(job, plan, record[RecordSlot::RequestBody])) {
            job.CloseHandles();
            return false;
        }
        const HINTERNET request = job.Get(RequestJob::Handle::Request);
        // Every answer's cookies are stored, a redirect's too, as WinInet
        // stores them when it is left to.
        StoreCookies(request, plan.host);
        const unsigned status = StatusCode(request);
        if (!plan.followRedirects || !IsRedirectStatus(status)) {
            break;
        }
        std::string next = RedirectAddress(plan.address, LocationHeader(request));
        job.CloseHandles();
        // One redirect too many, one it cannot follow, or one from https to
        // http (which WinInet refuses): the request fails.
        if (next.empty() || redirects == kMaxRedirects || !RedirectAllowed(plan, next)) {
            return WriteAnswer(job, std::move(record));  // failed: an empty body
        }
        plan = RedirectedPlan(plan, std::move(next), status);
    }
    if (!ReadBody(job, &record[RecordSlot::ResponseBody])) {
        job.CloseHandles();
        return false;
    }
    // The raw headers only for a caller that wants them (their text can cost
    // WinInet minutes, see SetCookieValues).
    if (job.WantsResponseHeaders()) {
        record[RecordSlot::ResponseHeaders] =
            RawResponseHeaders(job.Get(RequestJob::Handle::Request));
    } else {
        record[RecordSlot::ResponseHeaders].clear();
    }
    job.CloseHandles();
    return WriteAnswer(job, std::move(record));
}

ScopedHandle StartRequestWorker(std::shared_ptr<RequestJob> job) {
    // Beside the window, as all slow work: the worker holds its own
    // reference to the job, and its caller waits for the thread itself
    // (WebRequest's dispatching wait), so nothing follows on the window's
    // thread.
    const Ticket ticket = RunAsync([job] { RunRequestWorker(*job); }, nullptr);
    if (ticket == 0) {
        job->MarkWorkerEnded();
        return ScopedHandle();
    }
    return WorkerThreadOf(ticket);
}

}  // namespace quorvel
