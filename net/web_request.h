#pragma once
// The program's HTTP request routine: one exchange on a worker thread under
// a time limit, while the window keeps handling its events.
//
// Its wait is the one wait of the program that dispatches the window's
// events (platform/dispatching_wait.h). The window uses it for a theme's
// preview download only: a click on another theme during a download is
// handled at once, and the download still returns its bytes to the click
// that asked for them. Every other slow piece of work runs beside the
// window and reports back by message (platform/background_work.h).

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Returned instead of a body when the limit passes (code page 936):
// "超时返回，你可以把参数中的超时值设置长一些。"
inline constexpr std::string_view kTimeoutText =
    "\xB3\xAC\xCA\xB1\xB7\xB5\xBB\xD8\xA3\xAC\xC4\xE3\xBF\xC9\xD2\xD4\xB0\xD1\xB2\xCE\xCA\xFD"
    "\xD6\xD0\xB5\xC4\xB3\xAC\xCA\xB1\xD6\xB5\xC9\xE8\xD6\xC3\xB3\xA4\xD2\xBB\xD0\xA9\xA1\xA3";

constexpr int kDefaultTimeLimitSeconds = 60;

// The request's verb.
enum RequestVerb : int {
    kVerbGet = 0,   // a GET (also any other value)
    kVerbPost = 1,  // a POST
};

// How the body is converted for the result.
enum ResultDecoding : int {
    kDecodingNone = 0,  // the body's bytes unchanged (also any other value)
    kDecodingUtf8 = 1,  // body read as text, UTF-8 to code page 936
    kDecodingBig5 = 2,  // body read as text, Big5 to simplified code page 936
};

struct RequestOptions;

// Tells whether the worker thread of a request still runs. A worker can
// outlive its call: after the limit the call returns at once and lets the
// worker end alone, which it does within about a second. Only a caller that
// asks for the raw response headers can keep it longer, inside WinInet
// (under Wine the text of 100,000 header lines takes minutes). A caller
// that must not start a second worker for the same thing checks this first.
class WorkerWatch {
public:
    bool Running() const { return running_ && running_->load(std::memory_order_acquire); }

private:
    friend std::string WebRequest(std::string_view, const RequestOptions&);
    std::shared_ptr<const std::atomic<bool>> running_;
};

// Everything about a request but its address; what is left out is empty.
struct RequestOptions {
    int verb = kVerbGet;
    std::string_view proxy;       // "host:port" of an HTTP proxy; empty for a direct connection
    std::string_view headerText;  // extra request header lines, each ended by "\r\n"
    std::string_view body;        // request body, sent with a POST
    std::string_view cookies;     // cookie text, sent with a POST that has a body
    std::optional<int> timeLimitSeconds;  // how long to wait; kDefaultTimeLimitSeconds when empty
    // Receives the raw response headers. Left out, they are not read at all
    // (Wine's WinInet takes minutes to give the text of 100,000 header lines).
    std::string* responseHeaders = nullptr;
    int decoding = kDecodingNone;
    WorkerWatch* worker = nullptr;  // receives a watch on the request's worker thread
};

// Requests `address` ("http://" is put in front when it has no scheme) and
// returns the response body, converted as `options.decoding` says.
//
// Runs on the window's thread: while it waits it dispatches the window's
// events, and their handlers may call it again. When the limit passes, or
// the program is asked to end, it returns kTimeoutText at once, leaves the
// response headers untouched and lets the worker finish alone. A failed
// exchange gives an empty result, and the response headers then receive the
// cookie text. An address that is empty or only spaces gives an empty
// result without any request.
std::string WebRequest(std::string_view address, const RequestOptions& options = {});

}  // namespace quorvel
