/*
 * Turns one request record into the RequestPlan that the worker hands to WinInet, and carries a
 * plan across a redirect. PlanRequest normalises the address, derives host, path, port and
 * security from it, picks the user agent and proxy, aims the connection and completes the header
 * text twice: once for the request as given and once as a bodiless GET for a later redirect.
 * RedirectAddress resolves a Location value against the current address, RedirectAllowed refuses
 * leaving https, and RedirectedPlan rebuilds every address-derived field. CookiesToStore splits
 * Set-Cookie values for storing.
 */
#include "net/request_composition.h"

#include "net/text_helpers.h"

namespace quorvel {

std::string NormalizeAddress(std::string_view address) {
    if (!SchemePrefix(address).empty()) {
        return std::string(address);
    }
    std::string normalized = "http://";
    normalized.append(address);
    return normalized;
}

std::string ChooseUserAgent(std::string_view headerText) {
    if (!ContainsText(headerText, "User-Agent:", Case::Ignore)) {
        return std::string(kDefaultUserAgent);
    }
    // The cut is exact: a line written "user-agent:" gives an empty agent,
    // and the line itself still goes out with the header text.
    return TrimSpaces(TextBetween(headerText, "User-Agent:", "\r\n"));
}

// Beyond kFlagSecure the two sets differ: a plain request also gets kFlagReload and
// kFlagIgnoreRedirectToHttps.
std::uint32_t RequestFlags(bool secure) {
    if (secure) {
        return kFlagSecure | kAlwaysFlags;
    }
    return kFlagReload | kAlwaysFlags | kFlagIgnoreRedirectToHttps;
}

// Needs useProxy, proxy host and port, and secure to be set first, so PlanRequest and
// RedirectedPlan call it only after updating them. Example: with a proxy and an https address, the
// connection goes to the host itself.
void AimConnection(RequestPlan& plan) {
    const bool viaProxy = plan.useProxy && !plan.secure;
    plan.connectHost = viaProxy ? plan.proxyHost : plan.host;
    plan.connectPort = viaProxy ? plan.proxyPort : plan.port;
}

std::string WithCookieLine(std::string_view headers, std::string_view storedCookies) {
    std::string sent(headers);
    if (storedCookies.empty()) {
        return sent;
    }
    // "A: b" becomes "A: b\r\nCookie: x=1\r\n"; empty headers give the Cookie line alone, with no
    // leading line break.
    if (!sent.empty() && sent.back() != '\n') {
        sent.append("\r\n");  // the caller's last line keeps its own end
    }
    return sent.append("Cookie: ").append(storedCookies).append("\r\n");
}

std::string CompleteHeaders(std::string_view headerText, std::string_view normalizedAddress,
                            std::string_view verb, std::string_view body,
                            std::string_view cookies) {
    std::string headers(headerText);
    // Each default line is added only when ContainsText does not find its name in the text
    // ignoring case.
    if (!ContainsText(headers, "Accept", Case::Ignore)) {
        headers.append(kDefaultAcceptLine);
    }
    // The marker is removed and no Referer line is added; otherwise the Referer is the request's
    // own normalised address.
    if (ContainsText(headers, kNoRefererMarker, Case::Ignore)) {
        headers = RemoveAll(headers, kNoRefererMarker);
    } else if (!ContainsText(headers, "Referer", Case::Ignore)) {
        headers.append("Referer: ").append(normalizedAddress).append("\r\n");
    }
    if (!ContainsText(headers, "Accept-Language", Case::Ignore)) {
        headers.append(kDefaultLanguageLine);
    }
    if (verb == "POST" && !body.empty()) {
        if (!ContainsText(headers, "Content-Type", Case::Ignore)) {
            headers.append(kDefaultContentTypeLine);
        }
        if (!ContainsText(headers, "Content-Length", Case::Ignore)) {
            headers.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
        }
        // Only a POST with a body carries the cookie slot here, and its line ends the header text
        // with a blank line.
        if (!cookies.empty()) {
            headers.append("Cookie: ").append(cookies).append("\r\n\r\n");
        }
    }
    return headers;
}

namespace {

// True when a line of the header text begins with "Cookie:" (any case).
bool HasCookieLine(std::string_view headerText) {
    // Tests the start of the text and the text after each '\n'; a line with leading spaces before
    // "Cookie:" does not count.
    std::size_t lineStart = 0;
    while (lineStart < headerText.size()) {
        if (StartsWithText(headerText.substr(lineStart), "Cookie:", Case::Ignore)) {
            return true;
        }
        const std::size_t lineEnd = headerText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

}  // namespace

RequestPlan PlanRequest(const RequestRecord& request) {
    RequestPlan plan;
    plan.address = NormalizeAddress(AsText(request[RecordSlot::Address]));
    plan.verb = std::string(AsText(request[RecordSlot::Verb]));
    const std::string_view proxy = AsText(request[RecordSlot::Proxy]);
    const std::string_view headerText = AsText(request[RecordSlot::HeaderText]);
    // The body slot is used as its raw bytes; the other slots go through AsText.
    const std::string_view body = request[RecordSlot::RequestBody];
    const std::string_view cookies = AsText(request[RecordSlot::Cookies]);
    const bool followRedirects = AsText(request[RecordSlot::RedirectFlag]) == kFollowRedirects;

    plan.secure = IsSecureAddress(plan.address);
    plan.host = UrlHost(plan.address);
    plan.path = UrlPath(plan.address);
    plan.port = UrlPort(plan.address);
    // OpenHandles refuses a plan whose portValid is false.
    plan.portValid = plan.port >= 0 && plan.port <= 65535;
    plan.userAgent = ChooseUserAgent(headerText);
    plan.useProxy = !proxy.empty();
    if (plan.useProxy) {
        plan.proxyList = std::string(kProxyListPrefix).append(proxy);
        // The proxy is normalised so that UrlHost and UrlPort can parse a bare "host:port".
        plan.proxyHost = UrlHost(NormalizeAddress(proxy));
        plan.proxyPort = UrlPort(NormalizeAddress(proxy));
    }
    AimConnection(plan);
    plan.flags = RequestFlags(plan.secure);
    plan.followRedirects = followRedirects;
    plan.headers = CompleteHeaders(headerText, plan.address, plan.verb, body, cookies);
    // Stored cookies go along only when the cookie slot is blank after trimming and the header
    // text has no Cookie line.
    plan.sendStoredCookies = TrimSpaces(cookies).empty() && !HasCookieLine(headerText);
    // Built from the caller's header text as a GET with no body, so the POST block adds no
    // Content-Type, Content-Length or Cookie line; RedirectedPlan uses it.
    plan.headersWithoutBody = CompleteHeaders(headerText, plan.address, "GET", {}, {});
    // Any other verb keeps SendMode::None, and a POST with an empty body sends the header text
    // alone.
    if (plan.verb == "GET") {
        plan.send = SendMode::Headers;
    } else if (plan.verb == "POST") {
        plan.send = body.empty() ? SendMode::Headers : SendMode::WithBody;
    }
    return plan;
}

bool IsRedirectStatus(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string RedirectAddress(std::string_view address, std::string_view location) {
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) {
        location.remove_prefix(1);
    }
    while (!location.empty() && (location.back() == ' ' || location.back() == '\t')) {
        location.remove_suffix(1);
    }
    if (location.empty() || location.size() > kMaxLocationLength) {
        return {};
    }
    for (const char c : location) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return {};
        }
    }
    if (!SchemePrefix(location).empty()) {
        return std::string(location);
    }
    const std::string_view scheme = SchemePrefix(address);
    if (scheme.empty()) {
        return {};
    }
    if (location.size() >= 2 && location[0] == '/' && location[1] == '/') {
        return std::string(scheme.substr(0, scheme.size() - 2)).append(location);
    }
    const std::size_t colon = location.find(':');
    // A colon before any '/', '?' or '#' marks a scheme; "a/b:c" stays relative.
    if (colon != std::string_view::npos && location.find_first_of("/?#") > colon) {
        return {};  // another scheme ("ftp:", "file:", "javascript:")
    }
    // The origin is scheme, host and port, up to the first '/' after the scheme.
    const std::size_t hostEnd = address.find('/', scheme.size());
    const std::string_view origin =
        hostEnd == std::string_view::npos ? address : address.substr(0, hostEnd);
    if (location.front() == '/') {
        return std::string(origin).append(location);
    }
    // Relative to the folder of the current path (its query left out).
    std::string path = UrlPath(address);
    path = path.substr(0, path.find_first_of("?#"));
    path = path.substr(0, path.rfind('/') + 1);
    return std::string(origin).append(path).append(location);
}

bool RedirectAllowed(const RequestPlan& plan, std::string_view next) {
    return !plan.secure || IsSecureAddress(next);
}

RequestPlan RedirectedPlan(const RequestPlan& plan, std::string next, unsigned status) {
    RequestPlan redirected = plan;
    redirected.address = std::move(next);
    redirected.secure = IsSecureAddress(redirected.address);
    redirected.host = UrlHost(redirected.address);
    redirected.path = UrlPath(redirected.address);
    redirected.port = UrlPort(redirected.address);
    redirected.portValid = redirected.port >= 0 && redirected.port <= 65535;
    AimConnection(redirected);
    redirected.flags = RequestFlags(redirected.secure);
    // 307 and 308 keep the verb and body, and so do 301 and 302 after a GET; every other field is
    // copied from the old plan.
    if (status == 303 || ((status == 301 || status == 302) && plan.verb == "POST")) {
        redirected.verb = "GET";
        redirected.send = SendMode::Headers;
        redirected.headers = plan.headersWithoutBody;
    }
    return redirected;
}

std::vector<CookieToStore> CookiesToStore(const std::vector<std::string>& setCookieValues,
                                          std::string_view host) {
    std::vector<CookieToStore> cookies;
    for (std::string_view value : setCookieValues) {
        // The cap is tested before each value, so only the first kMaxStoredCookies values are
        // stored.
        if (cookies.size() == kMaxStoredCookies) {
            break;
        }
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        CookieToStore cookie;
        cookie.url = std::string("http://").append(host);
        // Split at the first '=': "a=b=c; Path=/" gives the name "a" and the data "b=c; Path=/".
        const std::size_t equals = value.find('=');
        if (equals == std::string_view::npos) {
            cookie.data = std::string(value);
        } else {
            cookie.name = std::string(value.substr(0, equals));
            cookie.data = std::string(value.substr(equals + 1));
        }
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

}  // namespace quorvel
