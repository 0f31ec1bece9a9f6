// What the request worker hands to WinInet: flags, user agent, proxy list,
// port and path, and the completed header text, for the program's own
// request and for the edge cases of callers' header texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/request_composition.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

RequestRecord Request(std::string address, std::string verb = "GET", std::string headers = {},
                      std::string body = {}, std::string cookies = {},
                      std::string redirect = std::string(kFollowRedirects)) {
    RequestRecord record;
    record[RecordSlot::Address] = std::move(address);
    record[RecordSlot::Verb] = std::move(verb);
    record[RecordSlot::HeaderText] = std::move(headers);
    record[RecordSlot::RequestBody] = std::move(body);
    record[RecordSlot::Cookies] = std::move(cookies);
    record[RecordSlot::RedirectFlag] = std::move(redirect);
    return record;
}

const std::string kAccept(kDefaultAcceptLine);
const std::string kLanguage(kDefaultLanguageLine);

TEST(NetRequestComposition, ProgramsOwnPreviewRequest) {
    const RequestPlan plan = PlanRequest(Request("http://previews.example/themes/a.jpg"));
    EXPECT_EQ(plan.address, "http://previews.example/themes/a.jpg");
    EXPECT_FALSE(plan.secure);
    EXPECT_EQ(plan.host, "previews.example");
    EXPECT_EQ(plan.path, "/themes/a.jpg");
    EXPECT_EQ(plan.port, 80);
    EXPECT_TRUE(plan.portValid);
    EXPECT_EQ(plan.userAgent, kDefaultUserAgent);
    EXPECT_FALSE(plan.useProxy);
    // Reload, write no cache, answer no authentication challenge, show no
    // dialog, follow no redirect and handle no cookie inside WinInet, allow
    // http to https.
    EXPECT_EQ(plan.flags, 0x842C4200u);
    EXPECT_TRUE(plan.followRedirects);
    EXPECT_EQ(plan.headers,
              kAccept + "Referer: http://previews.example/themes/a.jpg\r\n" + kLanguage);
    EXPECT_TRUE(plan.sendStoredCookies);
    EXPECT_EQ(plan.send, SendMode::Headers);
}

TEST(NetRequestComposition, AddressNormalisation) {
    EXPECT_EQ(NormalizeAddress("host/p"), "http://host/p");
    EXPECT_EQ(NormalizeAddress(" host/p"), "http:// host/p");
    EXPECT_EQ(NormalizeAddress("HTTP://host/p"), "HTTP://host/p");
    EXPECT_EQ(NormalizeAddress("https://host/p"), "https://host/p");
    EXPECT_EQ(NormalizeAddress("ftp://host/p"), "http://ftp://host/p");

    const RequestPlan plan = PlanRequest(Request("host:8081/p?q"));
    EXPECT_EQ(plan.port, 8081);
    EXPECT_EQ(plan.path, "/p?q");
    EXPECT_NE(plan.headers.find("Referer: http://host:8081/p?q\r\n"), std::string::npos);
}

TEST(NetRequestComposition, FlagsAndStoredCookies) {
    EXPECT_EQ(RequestFlags(false), 0x842C4200u);
    EXPECT_EQ(RequestFlags(true), 0x04AC0200u);  // secure: no reload
    for (bool secure : {false, true}) {
        // Whatever else is chosen: no cache file, no logon, no automatic
        // redirect, no cookie handled by WinInet.
        const std::uint32_t always =
            kFlagNoCacheWrite | kFlagNoAuth | kFlagNoAutoRedirect | kFlagNoCookies;
        EXPECT_EQ(RequestFlags(secure) & always, always) << secure;
        EXPECT_EQ(RequestFlags(secure) & kFlagNeedFile, 0u) << secure;
    }
    // The host's stored cookies go along unless the caller brings its own:
    // a cookie text (spaces only count as none) or a Cookie line.
    struct Case {
        const char* name;
        std::string headers, cookies;
        bool sendStored;
    } cases[] = {
        {"nothing given", "", "", true},
        {"cookie text of spaces", "", " \xA1\xA1 ", true},
        {"cookie text", "", "a=b", false},
        {"own Cookie line", "X-A: 1\r\ncookie: a=b\r\n", "", false},
        {"own Cookie line first", "Cookie:a=b", "", false},
        {"Cookie only inside a line", "X-Cookie: a\r\nX-B: Cookie: b\r\n", "", true},
    };
    for (const Case& c : cases) {
        const RequestPlan plan = PlanRequest(Request("http://h/", "GET", c.headers, "", c.cookies));
        EXPECT_EQ(plan.sendStoredCookies, c.sendStored) << c.name;
        EXPECT_EQ(plan.flags, RequestFlags(false)) << c.name;
    }
    // A redirect flag other than the exact marker forbids redirects.
    EXPECT_FALSE(PlanRequest(Request("http://h/", "GET", "", "", "", "yes")).followRedirects);
    EXPECT_FALSE(PlanRequest(Request("http://h/", "GET", "", "", "", "")).followRedirects);
}

TEST(NetRequestComposition, CookieLineOfStoredCookies) {
    const std::string base = kAccept + "Referer: http://h/\r\n" + kLanguage;
    EXPECT_EQ(WithCookieLine(base, "a=1; b=2"), base + "Cookie: a=1; b=2\r\n");
    EXPECT_EQ(WithCookieLine(base, ""), base);
    // A caller's last line without its end keeps it: the Cookie line starts a line.
    EXPECT_EQ(WithCookieLine("X-A: 1", "a=1"), "X-A: 1\r\nCookie: a=1\r\n");
    EXPECT_EQ(WithCookieLine("", "a=1"), "Cookie: a=1\r\n");
}

TEST(NetRequestComposition, RedirectAddresses) {
    const std::string from = "http://h:81/a/b/c.jpg?x=/y";
    struct Case {
        const char* location;
        const char* next;  // empty: not followed
    } cases[] = {
        {"http://o/p", "http://o/p"},
        {"HTTPS://o:8443/p", "HTTPS://o:8443/p"},
        {"//o/p?q", "http://o/p?q"},
        {"/p/q", "http://h:81/p/q"},
        {"  /p  ", "http://h:81/p"},
        {"d.jpg", "http://h:81/a/b/d.jpg"},
        {"?v=2", "http://h:81/a/b/?v=2"},
        {"d:e/f", ""},  // reads as a scheme
        {"ftp://o/p", ""},
        {"file:///C:/x", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
        {"   ", ""},
        {"/p\r\nX-Injected: 1", ""},
        {"/p\x01", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RedirectAddress(from, c.location), c.next) << c.location;
    }
    EXPECT_EQ(RedirectAddress("http://h", "p"), "http://h/p");
    EXPECT_EQ(RedirectAddress(from, "/" + std::string(kMaxLocationLength - 1, 'a')).size(),
              std::string("http://h:81/").size() + kMaxLocationLength - 1);
    EXPECT_EQ(RedirectAddress(from, "/" + std::string(kMaxLocationLength, 'a')), "");
}

TEST(NetRequestComposition, RedirectedPlans) {
    const RequestPlan post = PlanRequest(Request("http://h/form", "POST", "X-A: 1\r\n", "a=1", "sid=9"));
    ASSERT_EQ(post.send, SendMode::WithBody);
    // 307 and 308 repeat the request as it was, on the new address.
    for (unsigned status : {307u, 308u}) {
        const RequestPlan next = RedirectedPlan(post, "https://o:444/done", status);
        EXPECT_EQ(next.verb, "POST");
        EXPECT_EQ(next.send, SendMode::WithBody);
        EXPECT_EQ(next.headers, post.headers);
        EXPECT_TRUE(next.secure);
        EXPECT_EQ(next.host, "o");
        EXPECT_EQ(next.port, 444);
        EXPECT_EQ(next.path, "/done");
        EXPECT_EQ(next.flags, RequestFlags(true));
        EXPECT_EQ(next.connectHost, "o");
        EXPECT_EQ(next.connectPort, 444);
    }
    // 303 always, and 301/302 after a POST: a GET without the body's lines.
    for (unsigned status : {301u, 302u, 303u}) {
        const RequestPlan next = RedirectedPlan(post, "http://h:70000/x", status);
        EXPECT_EQ(next.verb, "GET") << status;
        EXPECT_EQ(next.send, SendMode::Headers);
        EXPECT_EQ(next.headers, "X-A: 1\r\n" + kAccept + "Referer: http://h/form\r\n" + kLanguage);
        EXPECT_FALSE(next.portValid);
        EXPECT_EQ(next.flags, RequestFlags(false));
    }
    const RequestPlan get = PlanRequest(Request("http://h/"));
    EXPECT_EQ(RedirectedPlan(get, "http://h/z", 302).headers, get.headers);
    for (unsigned status : {300u, 304u, 305u, 306u, 200u, 309u}) {
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
    }
}

TEST(NetRequestComposition, SecureOnlyByScheme) {
    const RequestPlan https = PlanRequest(Request("HTTPS://h:8443/x", "GET", "", "", "", "no"));
    EXPECT_TRUE(https.secure);
    EXPECT_EQ(https.port, 8443);
    EXPECT_EQ(https.flags, kFlagSecure | kAlwaysFlags);
    EXPECT_EQ(PlanRequest(Request("https://h/x")).port, 443);
    // "https://" inside the query of an http address does not make it secure.
    const RequestPlan http = PlanRequest(Request("http://h:81/?next=https://o/"));
    EXPECT_FALSE(http.secure);
    EXPECT_EQ(http.port, 81);
    EXPECT_FALSE(PlanRequest(Request("http://h:70000/")).portValid);
}

TEST(NetRequestComposition, HeaderCompletionTable) {
    const std::string referer = "Referer: http://h/\r\n";
    struct Case {
        const char* name;
        std::string given;
        std::string sent;
    } cases[] = {
        {"defaults in order", "", kAccept + referer + kLanguage},
        {"Accept found inside Accept-Language", "Accept-Language: en\r\n",
         "Accept-Language: en\r\n" + referer},
        {"own Accept kept", "accept: */*\r\n", "accept: */*\r\n" + referer + kLanguage},
        {"marker removed, CRLF stays", "RefererNo\r\n", "\r\n" + kAccept + kLanguage},
        {"marker removal is exact", "refererno\r\nRefererNo\r\n",
         "refererno\r\n\r\n" + kAccept + kLanguage},
        {"own Referer kept", "Referer: x\r\n", "Referer: x\r\n" + kAccept + kLanguage},
        {"no CRLF runs into the next line", "X-A: 1", "X-A: 1" + kAccept + referer + kLanguage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanRequest(Request("http://h/", "GET", c.given)).headers, c.sent) << c.name;
    }
}

TEST(NetRequestComposition, PostBodyHeaders) {
    const std::string base = kAccept + "Referer: http://h/\r\n" + kLanguage;
    RequestPlan plan = PlanRequest(Request("http://h/", "POST", "", "a=1&b=2", "sid=9"));
    EXPECT_EQ(plan.send, SendMode::WithBody);
    EXPECT_EQ(plan.headers, base + std::string(kDefaultContentTypeLine) +
                                "Content-Length: 7\r\nCookie: sid=9\r\n\r\n");

    plan = PlanRequest(Request("http://h/", "POST", "content-type: text/plain\r\nCONTENT-LENGTH: 3\r\n",
                               "abc"));
    EXPECT_EQ(plan.headers, "content-type: text/plain\r\nCONTENT-LENGTH: 3\r\n" + base);

    // Spaces-only cookie text counts as none for the stored cookies, but
    // its Cookie line goes out.
    plan = PlanRequest(Request("http://h/", "POST", "", "x", "  "));
    EXPECT_TRUE(plan.sendStoredCookies);
    EXPECT_NE(plan.headers.find("Cookie:   \r\n\r\n"), std::string::npos);

    // POST without a body: the headers of a GET; body with zero bytes counts.
    plan = PlanRequest(Request("http://h/", "POST", "", "", "sid=9"));
    EXPECT_EQ(plan.send, SendMode::Headers);
    EXPECT_EQ(plan.headers, base);
    plan = PlanRequest(Request("http://h/", "POST", "", "\0\0"s));
    EXPECT_NE(plan.headers.find("Content-Length: 2\r\n"), std::string::npos);

    // A GET never carries cookies or the body.
    plan = PlanRequest(Request("http://h/", "GET", "", "body", "sid=9"));
    EXPECT_EQ(plan.send, SendMode::Headers);
    EXPECT_EQ(plan.headers, base);
    EXPECT_EQ(PlanRequest(Request("http://h/", "get")).send, SendMode::None);
}

TEST(NetRequestComposition, UserAgentAndProxy) {
    EXPECT_EQ(ChooseUserAgent("User-Agent:  Probe/1 \xA1\xA1\r\nX: y\r\n"), "Probe/1");
    EXPECT_EQ(ChooseUserAgent("user-agent: Probe/1\r\n"), "");  // found, but not cut
    EXPECT_EQ(ChooseUserAgent("User-Agent: Probe/1"), "");
    EXPECT_EQ(ChooseUserAgent("X-User: a\r\n"), kDefaultUserAgent);

    const RequestPlan plan =
        PlanRequest(Request("http://h/", "GET", "User-Agent: Probe/1\r\n"));
    EXPECT_EQ(plan.userAgent, "Probe/1");
    EXPECT_EQ(plan.headers.rfind("User-Agent: Probe/1\r\n", 0), 0u);  // the line stays

    RequestRecord viaProxy = Request("http://h/");
    viaProxy[RecordSlot::Proxy] = "10.0.0.1:3128";
    const RequestPlan proxied = PlanRequest(viaProxy);
    EXPECT_TRUE(proxied.useProxy);
    EXPECT_EQ(proxied.proxyList, "http=10.0.0.1:3128");
    // The connection goes to the proxy, also after a redirect.
    EXPECT_EQ(proxied.connectHost, "10.0.0.1");
    EXPECT_EQ(proxied.connectPort, 3128);
    const RequestPlan redirected = RedirectedPlan(proxied, "http://o:81/x", 302);
    EXPECT_EQ(redirected.connectHost, "10.0.0.1");
    EXPECT_EQ(redirected.connectPort, 3128);
    // The list names a proxy for http only: an https address goes direct,
    // also when a redirect leads there, and back to the proxy for http.
    const RequestPlan toHttps = RedirectedPlan(proxied, "https://o/x", 302);
    EXPECT_EQ(toHttps.connectHost, "o");
    EXPECT_EQ(toHttps.connectPort, 443);
    RequestRecord secureViaProxy = Request("https://s:8443/");
    secureViaProxy[RecordSlot::Proxy] = "10.0.0.1:3128";
    const RequestPlan secure = PlanRequest(secureViaProxy);
    EXPECT_EQ(secure.proxyList, "http=10.0.0.1:3128");
    EXPECT_EQ(secure.connectHost, "s");
    EXPECT_EQ(secure.connectPort, 8443);
    viaProxy[RecordSlot::Proxy] = "cache.lan";
    EXPECT_EQ(PlanRequest(viaProxy).connectPort, 80);
    const RequestPlan direct = PlanRequest(Request("http://h:8080/"));
    EXPECT_EQ(direct.connectHost, "h");
    EXPECT_EQ(direct.connectPort, 8080);
}

TEST(NetRequestComposition, RedirectsThatLeaveHttpsAreRefused) {
    const RequestPlan https = PlanRequest(Request("https://h/a"));
    const RequestPlan http = PlanRequest(Request("http://h/a?from=https://x/"));
    struct Case {
        const RequestPlan* from;
        const char* next;
        bool allowed;
    } cases[] = {
        {&https, "https://o/b", true},
        {&https, "HTTPS://o/b", true},
        {&https, "http://h/b", false},
        {&https, "http://h/b?to=https://o/", false},
        {&http, "https://o/b", true},
        {&http, "http://o/b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RedirectAllowed(*c.from, c.next), c.allowed) << c.from->address << " " << c.next;
    }
    // From an https address that one redirect led to, the same.
    EXPECT_FALSE(RedirectAllowed(RedirectedPlan(http, "https://o/b", 302), "http://o/c"));
}

TEST(NetRequestComposition, CookiesFromSetCookieValues) {
    const auto cookies = CookiesToStore({"a=b; path=/", "  c=d=e", "flag", "=v"}, "127.0.0.1");
    ASSERT_EQ(cookies.size(), 4u);
    EXPECT_EQ(cookies[0].url, "http://127.0.0.1");
    EXPECT_EQ(cookies[0].name, "a");
    EXPECT_EQ(cookies[0].data, "b; path=/");
    EXPECT_EQ(cookies[1].name, "c");
    EXPECT_EQ(cookies[1].data, "d=e");
    EXPECT_EQ(cookies[2].name, "");
    EXPECT_EQ(cookies[2].data, "flag");
    EXPECT_EQ(cookies[3].name, "");
    EXPECT_EQ(cookies[3].data, "v");
    EXPECT_TRUE(CookiesToStore({}, "h").empty());

    // Of a host's 10,000, the first kMaxStoredCookies.
    std::vector<std::string> many;
    for (int i = 0; i < 10000; ++i) many.push_back("c" + std::to_string(i) + "=v");
    const auto stored = CookiesToStore(many, "h");
    ASSERT_EQ(stored.size(), kMaxStoredCookies);
    EXPECT_EQ(stored.front().name, "c0");
    EXPECT_EQ(stored.back().name, "c" + std::to_string(kMaxStoredCookies - 1));
}

}  // namespace
}  // namespace quorvel
