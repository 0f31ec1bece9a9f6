#pragma once
// What the request worker hands to WinInet for one request record: the
// address, host, port and path, the user agent and proxy list, the request
// flags, the header text in its completed form and whether the body goes
// along. Plain logic, so that it is tested without a network.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/request_record.h"

namespace quorvel {

// WinInet request flags (checked against <wininet.h> where the worker is built).
constexpr std::uint32_t kFlagReload = 0x80000000u;
constexpr std::uint32_t kFlagNeedFile = 0x00000010u;
constexpr std::uint32_t kFlagNoCookies = 0x00080000u;
constexpr std::uint32_t kFlagNoAutoRedirect = 0x00200000u;
constexpr std::uint32_t kFlagSecure = 0x00800000u;
constexpr std::uint32_t kFlagIgnoreRedirectToHttps = 0x00004000u;
constexpr std::uint32_t kFlagNoCacheWrite = 0x04000000u;
constexpr std::uint32_t kFlagNoAuth = 0x00040000u;
constexpr std::uint32_t kFlagNoUi = 0x00000200u;

// Every request carries these: nothing of it is written to WinInet's cache
// (the program keeps its pictures in memory for the run), no
// authentication challenge is ever answered (WinInet would otherwise log on
// with the player's Windows credentials to a host that asks for NTLM or
// Negotiate), no dialog is shown, WinInet follows no redirect on its own
// (the worker follows them itself, a bounded number of times), and WinInet
// leaves cookies alone: the worker sends the stored ones and stores at most
// kMaxStoredCookies of an answer itself, where WinInet would store every
// one of them inside HttpSendRequest (10,000 take Wine over a minute).
constexpr std::uint32_t kAlwaysFlags =
    kFlagNoCacheWrite | kFlagNoAuth | kFlagNoUi | kFlagNoAutoRedirect | kFlagNoCookies;

inline constexpr std::string_view kDefaultUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
inline constexpr std::string_view kProxyListPrefix = "http=";
inline constexpr std::string_view kHttpVersion = "HTTP/1.1";
inline constexpr std::string_view kDefaultAcceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
inline constexpr std::string_view kNoRefererMarker = "RefererNo";
inline constexpr std::string_view kDefaultLanguageLine = "Accept-Language: zh-cn\r\n";
inline constexpr std::string_view kDefaultContentTypeLine =
    "Content-Type: application/x-www-form-urlencoded\r\n";

// A response body beyond this size is cut off and the exchange counts as
// failed: a preview picture is far smaller (under 1 MB), and a server that
// never stops sending must not cost the program much memory. The body
// passes through a few copies on its way to the caller (the growing
// buffer, the record, the stream, the record read back), so the cap is
// kept well below the program's memory budget for a response.
constexpr std::size_t kMaxResponseBody = 8u * 1024u * 1024u;
// Cookies stored from one response (the first ones of it); WinInet on
// Windows keeps no more than 50 for one host either.
constexpr std::size_t kMaxStoredCookies = 50;
// Redirects followed for one request; the next one makes it fail.
constexpr int kMaxRedirects = 20;
// A Location header longer than this is not followed.
constexpr std::size_t kMaxLocationLength = 8192;
// The body is read in pieces of at most this many bytes.
constexpr std::size_t kReadPieceSize = 1024;

enum class SendMode {
    None,      // a verb other than GET or POST: nothing is sent
    Headers,   // the header text alone
    WithBody,  // the header text and the request body as optional data
};

struct RequestPlan {
    std::string address;  // with "http://" put in front when it has no scheme
    std::string verb;
    bool secure = false;
    std::string host;
    std::string path;
    int port = 0;
    bool portValid = true;  // false for a port beyond 65535
    std::string userAgent;
    bool useProxy = false;
    std::string proxyList;  // "http=" + proxy, for the http scheme only
    std::string proxyHost;  // the proxy's host and port (80 when it names none)
    int proxyPort = 0;
    // Where WinInet's TCP connection goes (see AimConnection).
    std::string connectHost;
    int connectPort = 0;
    std::uint32_t flags = 0;
    std::string headers;  // the complete header text, before any stored cookies
    // The host's stored cookies go along (a Cookie line added by
    // WithCookieLine): not when the caller gave a cookie text of its own, or
    // a Cookie line in its header text.
    bool sendStoredCookies = false;
    SendMode send = SendMode::None;
    bool followRedirects = false;  // the worker follows redirects (up to kMaxRedirects)
    // The header text for a request that turns into a GET on a redirect
    // (303, or 301/302 after a POST): that of step one without body lines.
    std::string headersWithoutBody;
};

// "http://" in front of an address that begins with neither "http://" nor
// "https://" (in any letter case).
std::string NormalizeAddress(std::string_view address);

// The user agent for a header text: the trimmed text of its "User-Agent:"
// line when it has one (searched ignoring case, cut exactly), else the
// default agent.
std::string ChooseUserAgent(std::string_view headerText);

// Request flags for the given choice, kAlwaysFlags included.
std::uint32_t RequestFlags(bool secure);

// Where WinInet connects for `plan`: the proxy for an http address, and
// the host itself for an https one, since the proxy list names a proxy for
// the http scheme only (WinInet on Windows goes direct for a scheme that
// the list does not name).
void AimConnection(RequestPlan& plan);

// `headers` with a Cookie line carrying `storedCookies` (the "a=1; b=2"
// text of the cookie store) added at the end, on a line of its own; as it
// is when there are none.
std::string WithCookieLine(std::string_view headers, std::string_view storedCookies);

// The header text completed with the default Accept, Referer and
// Accept-Language lines (in that order), and for a POST with a body the
// content type, content length and cookie lines.
std::string CompleteHeaders(std::string_view headerText, std::string_view normalizedAddress,
                            std::string_view verb, std::string_view body, std::string_view cookies);

// Everything the worker needs for a request record (slots as the caller
// wrote them).
RequestPlan PlanRequest(const RequestRecord& request);

// True for the statuses that redirect with a Location header (301, 302,
// 303, 307, 308).
bool IsRedirectStatus(unsigned status);

// The address that a Location header value leads to from `address` (a
// normalised http or https address): an absolute http or https address as
// it is, "//host/path" with the current scheme, "/path" on the same host
// and port, anything else relative to the current path's folder. Empty when
// it is not to be followed: another scheme, an empty or overlong value, or
// control characters in it.
std::string RedirectAddress(std::string_view address, std::string_view location);

// False for a redirect that WinInet refuses: from an https address to one
// that is not https (the answer would leave the secure connection).
bool RedirectAllowed(const RequestPlan& plan, std::string_view next);

// The plan for the next request of a redirect with `status` to `next` (a
// RedirectAddress): host, path, port and security of the new address; a
// 303, and a 301 or 302 after a POST, continue as a GET without body.
RequestPlan RedirectedPlan(const RequestPlan& plan, std::string next, unsigned status);

struct CookieToStore {
    std::string url;   // "http://" + host
    std::string name;  // empty when the line has no "="
    std::string data;  // the value and every attribute after it
};

// The cookies to store from the values of an answer's Set-Cookie headers,
// in their order: the first kMaxStoredCookies, each split at its first "="
// (the value and attributes after it), for the address "http://" + host.
std::vector<CookieToStore> CookiesToStore(const std::vector<std::string>& setCookieValues,
                                          std::string_view host);

}  // namespace quorvel
