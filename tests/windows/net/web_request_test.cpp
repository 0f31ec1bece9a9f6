// The timed web request against the loopback server: the exact request the
// program's own preview request sends, addresses, redirects, cookies, error
// pages, broken and oversized bodies, the time limit, nested requests and
// the window events dispatched while it waits.

#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "net/request_composition.h"
#include "net/web_request.h"
#include "net_test_support.h"

namespace quorvel {
namespace {

using testing::HiddenWindow;
using testing::NowMs;
using testing::Pattern;
using testing::ServerPort;
using testing::ServerUrl;

// Header lines of an echoed request, without the request line.
std::vector<std::string> HeaderLines(const std::string& echoed) {
    std::vector<std::string> lines;
    const std::size_t end = echoed.find("\r\n\r\n");
    std::size_t at = echoed.find("\r\n") + 2;
    while (at < end) {
        const std::size_t next = echoed.find("\r\n", at);
        lines.push_back(echoed.substr(at, next - at));
        at = next + 2;
    }
    return lines;
}

int IndexOfHeader(const std::vector<std::string>& lines, const std::string& name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, name.size() + 1, name + ":") == 0) return static_cast<int>(i);
    }
    return -1;
}

RequestOptions Limit(int seconds, std::string* headers = nullptr) {
    RequestOptions options;
    options.timeLimitSeconds = seconds;
    options.responseHeaders = headers;
    return options;
}

RequestOptions HeadersInto(std::string* headers) {
    RequestOptions options;
    options.responseHeaders = headers;
    return options;
}

RequestOptions WithCookies(std::string_view cookies, std::string* headers = nullptr) {
    RequestOptions options = HeadersInto(headers);
    options.cookies = cookies;
    return options;
}

RequestOptions Decoded(int decoding) {
    RequestOptions options = Limit(10);
    options.decoding = decoding;
    return options;
}

TEST(WebRequest, ProgramsOwnPreviewRequestIsSentExactly) {
    const std::string address = ServerUrl("/echo/themes/pic.jpg?v=2");
    std::string headers = "old";
    const std::string echoed = WebRequest(address, HeadersInto(&headers));

    ASSERT_EQ(echoed.rfind("GET /echo/themes/pic.jpg?v=2 HTTP/1.1\r\n", 0), 0u) << echoed;
    const auto lines = HeaderLines(echoed);
    const std::string expected[] = {
        "User-Agent: " + std::string(kDefaultUserAgent),
        std::string(kDefaultAcceptLine.substr(0, kDefaultAcceptLine.size() - 2)),
        "Referer: " + address,
        "Accept-Language: zh-cn",
    };
    int previous = -1;
    for (const std::string& line : expected) {
        const std::string name = line.substr(0, line.find(':'));
        const int index = IndexOfHeader(lines, name);
        ASSERT_GE(index, 0) << name << " missing in\n" << echoed;
        EXPECT_EQ(lines[static_cast<std::size_t>(index)], line);
        EXPECT_GT(index, previous) << name << " out of order in\n" << echoed;
        previous = index;
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(IndexOfHeader(lines, "Host"))],
              "Host: 127.0.0.1:" + std::to_string(ServerPort()));
    // The raw response headers: status line, header lines, empty line.
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("Content-Length: " + std::to_string(echoed.size()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
}

TEST(WebRequest, PortAndPathComeFromTheAddress) {
    const std::string port = std::to_string(ServerPort());
    // No scheme: requested as http, and the Referer carries the "http://".
    std::string echoed = WebRequest("127.0.0.1:" + port + "/echo/a%20b?x=1&y=/z");
    EXPECT_EQ(echoed.rfind("GET /echo/a%20b?x=1&y=/z HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_NE(echoed.find("Referer: http://127.0.0.1:" + port + "/echo/a%20b?x=1&y=/z\r\n"),
              std::string::npos);
    // An upper-case scheme is a scheme.
    echoed = WebRequest("HTTP://127.0.0.1:" + port + "/echo/upper");
    EXPECT_EQ(echoed.rfind("GET /echo/upper HTTP/1.1\r\n", 0), 0u) << echoed;
}

TEST(WebRequest, CallersHeadersAndPostBody) {
    RequestOptions post;
    post.verb = kVerbPost;
    post.headerText = "User-Agent: Probe/1\r\nRefererNo\r\n";
    post.body = "a=1&b=2";
    post.cookies = "sid=9";
    const std::string echoed = WebRequest(ServerUrl("/echo/post"), post);
    EXPECT_EQ(echoed.rfind("POST /echo/post HTTP/1.1\r\n", 0), 0u) << echoed;
    const auto lines = HeaderLines(echoed);
    EXPECT_EQ(IndexOfHeader(lines, "Referer"), -1) << echoed;
    EXPECT_NE(IndexOfHeader(lines, "User-Agent"), -1);
    for (const char* line : {"User-Agent: Probe/1", "Content-Length: 7", "Cookie: sid=9",
                             "Content-Type: application/x-www-form-urlencoded"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                           << echoed;
    }
    EXPECT_EQ(echoed.substr(echoed.size() - 7), "a=1&b=2");
}

// Requests so far whose path begins with `prefix`, and how many of them
// carried an Authorization header.
std::pair<int, int> Hits(const std::string& prefix) {
    int total = -1, authorized = -1;
    std::sscanf(WebRequest(ServerUrl("/hits?prefix=" + prefix), Limit(10)).c_str(), "%d %d",
                &total, &authorized);
    return {total, authorized};
}

TEST(WebRequest, RedirectsAreFollowedTwentyTimesAtMost) {
    std::string headers;
    const std::string echoed = WebRequest(ServerUrl("/redirect?to=/echo/after%3Ffrom=302"),
                                          Limit(10, &headers));
    EXPECT_EQ(echoed.rfind("GET /echo/after?from=302 HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    // Relative, absolute and scheme-relative Location values.
    const std::string port = std::to_string(ServerPort());
    for (const std::string& to : {std::string("echo/relative"), std::string("/echo/relative"),
                                  "//127.0.0.1:" + port + "/echo/relative"}) {
        EXPECT_EQ(WebRequest(ServerUrl("/redirect?to=" + to), Limit(10))
                      .rfind("GET /echo/relative HTTP/1.1\r\n", 0),
                  0u)
            << to;
    }

    // Twenty redirects are followed; the twenty-first fails the request.
    EXPECT_EQ(WebRequest(ServerUrl("/chain?n=20"), Limit(10, &headers)), "end of chain");
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    headers = "before";
    EXPECT_EQ(WebRequest(ServerUrl("/chain?n=21"), Limit(10, &headers)), "");
    EXPECT_EQ(headers, "");

    // A loop whose addresses grow: 21 requests, then the request fails, well
    // within its limit.
    const int before = Hits("/loop").first;
    const ULONGLONG start = NowMs();
    EXPECT_EQ(WebRequest(ServerUrl("/loop"), Limit(30)), "");
    EXPECT_LT(NowMs() - start, 10000u);
    EXPECT_EQ(Hits("/loop").first - before, kMaxRedirects + 1);

    // A Location of another scheme is not followed.
    EXPECT_EQ(WebRequest(ServerUrl("/redirect?to=file:///C:/windows/win.ini"), Limit(10)), "");
}

TEST(WebRequest, RedirectedPostKeepsOrDropsItsBodyByStatus) {
    RequestOptions post = Limit(10);
    post.verb = kVerbPost;
    post.body = "a=1";
    std::string echoed = WebRequest(ServerUrl("/redirect?code=307&to=/echo/kept"), post);
    EXPECT_EQ(echoed.rfind("POST /echo/kept HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_EQ(echoed.substr(echoed.size() - 3), "a=1");
    for (const char* code : {"302", "303"}) {
        echoed = WebRequest(ServerUrl(std::string("/redirect?code=") + code + "&to=/echo/got"),
                            post);
        EXPECT_EQ(echoed.rfind("GET /echo/got HTTP/1.1\r\n", 0), 0u) << code << echoed;
        EXPECT_EQ(echoed.find("Content-Length"), std::string::npos) << code << echoed;
        EXPECT_EQ(echoed.substr(echoed.size() - 4), "\r\n\r\n") << code;
    }
}

TEST(WebRequest, AuthenticationChallengesAreNeverAnswered) {
    // NTLM and Negotiate would make WinInet log on with the player's own
    // Windows credentials; no request of the program needs a login.
    for (const char* scheme : {"NTLM", "Negotiate", "Basic%20realm%3D%22x%22", "Digest%20realm%3D%22x%22"}) {
        std::string headers;
        const std::string path = std::string("/challenge?scheme=") + scheme;
        const std::pair<int, int> before = Hits("/challenge");
        EXPECT_EQ(WebRequest(ServerUrl(path), Limit(10, &headers)), "log on first") << scheme;
        EXPECT_EQ(headers.rfind("HTTP/1.1 401", 0), 0u) << scheme << headers;
        const std::pair<int, int> after = Hits("/challenge");
        EXPECT_EQ(after.first - before.first, 1) << scheme;
        EXPECT_EQ(after.second - before.second, 0) << scheme;
    }
}

// Every cookie stored for the loopback server, HttpOnly ones included, as
// one "; a=1; b=2;" text.
std::string AllStoredCookies() {
    DWORD size = 0;
    InternetGetCookieExA("http://127.0.0.1/", nullptr, nullptr, &size, INTERNET_COOKIE_HTTPONLY,
                         nullptr);
    std::string cookies(size + 1, '\0');
    if (!InternetGetCookieExA("http://127.0.0.1/", nullptr, cookies.data(), &size,
                              INTERNET_COOKIE_HTTPONLY, nullptr)) {
        return {};
    }
    return "; " + std::string(cookies.c_str()) + ";";
}

// The Cookie lines of an echoed request.
std::vector<std::string> CookieLines(const std::string& echoed) {
    std::vector<std::string> found;
    for (const std::string& line : HeaderLines(echoed)) {
        if (line.rfind("Cookie:", 0) == 0) found.push_back(line);
    }
    return found;
}

TEST(WebRequest, CookiesFromResponsesAreStoredAndSentLater) {
    // WinInet is told to leave cookies alone: the worker stores them (an
    // HttpOnly one too, as WinInet does for an answer) and sends them back.
    const std::string value = "v" + std::to_string(GetTickCount64());
    EXPECT_EQ(WebRequest(ServerUrl("/cookie?name=qv_probe&value=" + value +
                                   "&attributes=path%3D%2F")),
              "cookie set");
    EXPECT_EQ(WebRequest(ServerUrl("/cookie?name=qv_only&value=" + value +
                                   "&attributes=path%3D%2F%3B%20HttpOnly")),
              "cookie set");
    const std::string stored = AllStoredCookies();
    EXPECT_NE(stored.find("; qv_probe=" + value + ";"), std::string::npos) << stored;
    EXPECT_NE(stored.find("; qv_only=" + value + ";"), std::string::npos) << stored;

    // One Cookie line, as WinInet would write it: every stored cookie of the host.
    std::vector<std::string> cookies = CookieLines(WebRequest(ServerUrl("/echo/with-cookie")));
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ("; " + cookies[0].substr(8) + ";", stored);

    // A caller's own cookies replace the stored ones: a cookie text, or a
    // Cookie line of its header text.
    RequestOptions post;
    post.verb = kVerbPost;
    post.body = "a=1";
    post.cookies = "sid=9";
    cookies = CookieLines(WebRequest(ServerUrl("/echo/post-cookie"), post));
    EXPECT_EQ(cookies, std::vector<std::string>{"Cookie: sid=9"});
    RequestOptions own;
    own.headerText = "Cookie: mine=1\r\n";
    cookies = CookieLines(WebRequest(ServerUrl("/echo/own-cookie"), own));
    EXPECT_EQ(cookies, std::vector<std::string>{"Cookie: mine=1"});
}

TEST(WebRequest, CookiesStoredFromOneResponseAreBounded) {
    // The first kMaxStoredCookies of the response's, for a request like the
    // preview's (no cookie text).
    const unsigned long long start = GetTickCount64() % 100000 * 100;
    EXPECT_EQ(WebRequest(ServerUrl("/cookies?n=60&start=" + std::to_string(start))),
              "many cookies");
    const std::string stored = AllStoredCookies();
    const auto cookie = [&](std::size_t i) { return "; c" + std::to_string(start + i) + "=v;"; };
    EXPECT_NE(stored.find(cookie(0)), std::string::npos) << stored;
    EXPECT_NE(stored.find(cookie(kMaxStoredCookies - 1)), std::string::npos) << stored;
    EXPECT_EQ(stored.find(cookie(kMaxStoredCookies)), std::string::npos) << stored;
}

TEST(WebRequest, AnswerOfTenThousandCookiesEndsItsWorkerWithinItsLimit) {
    // WinInet left to store an answer's cookies itself does it inside
    // HttpSendRequest, where nothing ends it: Wine 8 took 25 s for 10,000
    // and more than nine minutes when they are persistent (it writes the
    // host's cookie file again for each). The worker stores 50.
    for (const char* kind : {"", "&persistent=1"}) {
        RequestOptions options = Limit(15);
        WorkerWatch worker;
        options.worker = &worker;
        EXPECT_EQ(WebRequest(ServerUrl(std::string("/cookies?n=10000") + kind), options),
                  "many cookies")
            << kind;
        EXPECT_FALSE(worker.Running()) << kind;
    }
}

TEST(WebRequest, ResponseOfVeryManyHeaderLinesWithoutTheirText) {
    // Wine's WinInet takes minutes to give the text of 100,000 header lines;
    // a caller that does not ask for it gets the body within its limit.
    EXPECT_EQ(WebRequest(ServerUrl("/headers?n=100000"), Limit(30)), "many headers");
}

TEST(WebRequest, ErrorPagesBrokenBodiesAndLongHeaders) {
    std::string headers;
    EXPECT_EQ(WebRequest(ServerUrl("/error?status=404"), Limit(10, &headers)),
              "<html><body>error page 404</body></html>");
    EXPECT_EQ(headers.rfind("HTTP/1.1 404", 0), 0u) << headers;

    // The connection breaks after 300 of 1000 bytes: what came is kept.
    EXPECT_EQ(WebRequest(ServerUrl("/close-mid?n=1000&sent=300"), Limit(10)),
              Pattern(300));
    EXPECT_EQ(WebRequest(ServerUrl("/drip?n=12&ms=20"), Limit(10)), Pattern(12));
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=102400"), Limit(10)), Pattern(102400));

    // Response headers of any length come whole.
    EXPECT_EQ(WebRequest(ServerUrl("/long-headers?n=20000"), Limit(10, &headers)),
              "long headers");
    EXPECT_GT(headers.size(), 20000u);
    EXPECT_NE(headers.find("X-Long-0000: 0000-"), std::string::npos);
    EXPECT_NE(headers.find("\r\nX-Last: end\r\n"), std::string::npos);
    EXPECT_EQ(headers.find(std::string(64, ' ')), std::string::npos);
}

TEST(WebRequest, BodyBeyondTheCapIsDropped) {
    // Announced by its length or only streamed: the cap itself is a body,
    // one byte more is none.
    for (const char* route : {"/bytes?n=", "/stream?n="}) {
        std::string headers = "before";
        EXPECT_EQ(WebRequest(ServerUrl(route + std::to_string(kMaxResponseBody)),
                             Limit(60, &headers)),
                  Pattern(kMaxResponseBody))
            << route;
        headers = "before";
        EXPECT_EQ(WebRequest(ServerUrl(route + std::to_string(kMaxResponseBody + 1)),
                             Limit(60, &headers)),
                  "")
            << route;
        EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << route;
    }
}

TEST(WebRequest, FailuresGiveEmptyResults) {
    std::string headers = "untouched";
    EXPECT_EQ(WebRequest("  \xA1\xA1 ", Limit(5, &headers)), "");
    EXPECT_EQ(headers, "untouched");
    EXPECT_EQ(WebRequest("", Limit(5, &headers)), "");
    EXPECT_EQ(headers, "untouched");
    // A port beyond 65535 cannot be connected: the cookie text comes back.
    EXPECT_EQ(WebRequest("http://127.0.0.1:70000/", WithCookies("sid=1", &headers)), "");
    EXPECT_EQ(headers, "sid=1");
}

TEST(WebRequest, DecodingOfTheBody) {
    // "中文" in UTF-8, then a zero byte and more.
    EXPECT_EQ(WebRequest(ServerUrl("/body?hex=e4b8ade69687007878"), Decoded(kDecodingUtf8)),
              "\xD6\xD0\xCE\xC4");
    // "中文" in Big5.
    EXPECT_EQ(WebRequest(ServerUrl("/body?hex=a4a4a4e5"), Decoded(kDecodingBig5)),
              "\xD6\xD0\xCE\xC4");
    // Any other value: the bytes unchanged, zero bytes included.
    EXPECT_EQ(WebRequest(ServerUrl("/body?hex=e4b800ff"), Decoded(7)),
              std::string("\xE4\xB8\x00\xFF", 4));
}

TEST(WebRequest, TimeoutTextWhenTheServerNeverAnswers) {
    std::string headers = "untouched";
    const ULONGLONG start = NowMs();
    const std::string result = WebRequest(ServerUrl("/never"), Limit(1, &headers));
    const ULONGLONG elapsed = NowMs() - start;
    EXPECT_EQ(result, kTimeoutText);
    EXPECT_EQ(headers, "untouched");
    EXPECT_GE(elapsed, 950u);
    EXPECT_LT(elapsed, 3000u);

    // A limit of 0 or below has passed at the first wake.
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=10"), Limit(0)), kTimeoutText);
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=10"), Limit(-5)), kTimeoutText);
}

// Threads of `ids` that are still running.
std::set<DWORD> StillRunning(const std::set<DWORD>& ids) {
    std::set<DWORD> running;
    for (DWORD id : testing::ThreadIds()) {
        if (ids.count(id)) running.insert(id);
    }
    return running;
}

TEST(WebRequest, TimedOutWorkersEndWithinTwoSecondsOfTheirLimit) {
    // Hosts that hold a connection open without finishing the response:
    // whatever they do, each worker ends within 2 s of its limit, so that
    // after five timed-out requests the thread count is back where it was.
    const struct {
        const char* path;
        const char* host;
    } hosts[] = {
        {"/never", "accepts and stays silent"},
        {"/headers-then-silence?n=100000", "sends headers, then nothing"},
        {"/drip?n=100000&ms=300", "sends a byte every 0.3 s"},
        {"/redirect-to-stalled", "redirects to a host whose connect never completes"},
    };
    for (const auto& host : hosts) {
        const std::set<DWORD> before = testing::ThreadIds();
        // Every thread that appears while the requests run: their workers.
        std::set<DWORD> appeared;
        HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) {
            if (message != WM_TIMER) return;
            for (DWORD id : testing::ThreadIds()) {
                if (!before.count(id)) appeared.insert(id);
            }
        });
        SetTimer(window.Handle(), 1, 100, nullptr);
        std::size_t peak = 0;
        for (int request = 0; request < 5; ++request) {
            EXPECT_EQ(WebRequest(ServerUrl(host.path), Limit(1)), kTimeoutText) << host.host;
            peak = std::max(peak, testing::ThreadIds().size());
        }
        KillTimer(window.Handle(), 1);
        const ULONGLONG lastLimit = NowMs();
        ASSERT_FALSE(appeared.empty()) << host.host << ": no worker thread was seen";
        while (!StillRunning(appeared).empty() && NowMs() - lastLimit < 2000) Sleep(10);
        const ULONGLONG ended = NowMs() - lastLimit;
        EXPECT_TRUE(StillRunning(appeared).empty())
            << host.host << ": " << StillRunning(appeared).size()
            << " thread(s) still running 2 s after the last limit";
        const std::size_t after = testing::ThreadIds().size();
        EXPECT_LE(after, before.size()) << host.host;
        std::printf("[ figures  ] host that %s: threads %zu before, %zu at most, %zu after; "
                    "last worker gone %llu ms after the last limit\n",
                    host.host, before.size(), peak, after, ended);
    }
}

TEST(WebRequest, AWatchTellsWhetherTheWorkerStillRuns) {
    EXPECT_FALSE(WorkerWatch().Running());
    // A worker that the call waited for has ended when the call returns.
    WorkerWatch watch;
    RequestOptions options = Limit(10);
    options.worker = &watch;
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=10"), options), Pattern(10));
    EXPECT_FALSE(watch.Running());
    // One that the call let go of at its limit runs on a little, then ends.
    options = Limit(1);
    options.worker = &watch;
    EXPECT_EQ(WebRequest(ServerUrl("/never"), options), kTimeoutText);
    EXPECT_TRUE(watch.Running());
    const ULONGLONG start = NowMs();
    while (watch.Running() && NowMs() - start < 5000) Sleep(10);
    EXPECT_FALSE(watch.Running());
}

TEST(WebRequest, TheLimitHoldsWhenAnEventArrivesJustBeforeIt) {
    // One window event at 900 ms of a 1 s limit must not start a new wait
    // of the whole limit.
    HiddenWindow window([](HWND hwnd, UINT message, WPARAM id, LPARAM) {
        if (message == WM_TIMER) KillTimer(hwnd, id);
    });
    SetTimer(window.Handle(), 1, 900, nullptr);
    const ULONGLONG start = NowMs();
    EXPECT_EQ(WebRequest(ServerUrl("/never"), Limit(1)), kTimeoutText);
    EXPECT_LT(NowMs() - start, 1700u);
}

TEST(WebRequest, WindowEventsAreDispatchedDuringTheWait) {
    int ticks = 0;
    HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_TIMER) ++ticks;
    });
    SetTimer(window.Handle(), 1, 100, nullptr);
    EXPECT_EQ(WebRequest(ServerUrl("/slow?ms=1200"), Limit(10)), "slow");
    KillTimer(window.Handle(), 1);
    EXPECT_GE(ticks, 6);  // about 12 in 1.2 s
}

TEST(WebRequest, NestedRequestFinishesBeforeTheOuterOne) {
    std::vector<std::string> events;
    HiddenWindow window([&](HWND hwnd, UINT message, WPARAM id, LPARAM) {
        if (message != WM_TIMER) return;
        KillTimer(hwnd, id);
        events.push_back("inner start");
        events.push_back("inner " + WebRequest(ServerUrl("/slow?ms=300"), Limit(10)));
    });
    SetTimer(window.Handle(), 1, 100, nullptr);
    events.push_back("outer " + WebRequest(ServerUrl("/slow?ms=800"), Limit(10)));
    const std::vector<std::string> expected = {"inner start", "inner slow", "outer slow"};
    EXPECT_EQ(events, expected);
}

TEST(WebRequest, OuterLimitPassedDuringANestedRequestGivesTheTimeoutText) {
    std::string inner;
    HiddenWindow window([&](HWND hwnd, UINT message, WPARAM id, LPARAM) {
        if (message != WM_TIMER) return;
        KillTimer(hwnd, id);
        inner = WebRequest(ServerUrl("/slow?ms=1500"), Limit(10));
    });
    SetTimer(window.Handle(), 1, 50, nullptr);
    // The outer worker ends at once, but the outer limit passes inside the
    // nested request.
    EXPECT_EQ(WebRequest(ServerUrl("/slow?ms=200"), Limit(1)), kTimeoutText);
    EXPECT_EQ(inner, "slow");
}

TEST(WebRequest, ClosingTheWindowEndsTheWaitAtOnce) {
    HiddenWindow window([](HWND hwnd, UINT message, WPARAM id, LPARAM) {
        if (message == WM_TIMER) {
            KillTimer(hwnd, id);
            PostQuitMessage(0);  // what closing the main window does
        }
    });
    SetTimer(window.Handle(), 1, 200, nullptr);
    std::string headers = "untouched";
    const ULONGLONG start = NowMs();
    EXPECT_EQ(WebRequest(ServerUrl("/never"), Limit(30, &headers)), kTimeoutText);
    EXPECT_LT(NowMs() - start, 3000u);
    EXPECT_EQ(headers, "untouched");
    EXPECT_TRUE(QuitPending());  // the quit request stays for the event loop
    // A request made while the quit request is pending ends at once too.
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=10"), Limit(30)), kTimeoutText);
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    EXPECT_EQ(WebRequest(ServerUrl("/bytes?n=10"), Limit(30)), Pattern(10));
}

TEST(WebRequest, TimeoutTextBytes) {
    const wchar_t* text = L"超时返回，你可以把参数中的超时值设置长一些。";
    char bytes[128];
    const int length = WideCharToMultiByte(936, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    ASSERT_GT(length, 1);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(length - 1)), kTimeoutText);
}

}  // namespace
}  // namespace quorvel
