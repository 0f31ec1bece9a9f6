// libFuzzer target for the HTTP code's Windows-free parts: the 1-based text
// searches, trimming, address parts, the request record decoding and the
// request composition built on a decoded record. Checks the invariants
// that callers rely on, not just the absence of crashes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/request_composition.h"
#include "net/request_record.h"
#include "net/text_helpers.h"

using namespace quorvel;

namespace {

// Aborts on a false condition, so libFuzzer records the input as a crash; unlike assert, it is not
// switched off by NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Walks the bytes from the start and pairs each byte of 0x80 or above with the byte after it, then
// tells whether index lands on the second byte of a pair. For "\x81\x82\x83", index 1 is a second
// byte, but index 2 is not, because 0x82 was taken as the second byte and does not begin a pair.
bool IsSecondByteOfPair(const std::string& text, std::size_t index) {
    bool second = false;
    for (std::size_t i = 0; i < index; ++i) {
        // A byte that follows a lead byte is always a second byte, whatever its value, and it can
        // never start a pair itself.
        second = !second && static_cast<unsigned char>(text[i]) >= 0x80;
    }
    return second;
}

void FuzzSearch(FuzzedDataProvider& input) {
    const std::string text = input.ConsumeRandomLengthString(256);
    const std::string what = input.ConsumeRandomLengthString(16);
    // The start range goes past both ends of any text, from -3 up to 300 against a text of at most
    // 256 bytes.
    const int start = input.ConsumeIntegralInRange(-3, 300);
    const Case mode = input.ConsumeBool() ? Case::Ignore : Case::Exact;
    const int found = FindText(text, what, start, mode);
    // -1 means nothing was found, and nothing else can be checked.
    if (found == -1) return;
    Check(found >= 1 && found >= start && static_cast<std::size_t>(found) <= text.size());
    const std::size_t at = static_cast<std::size_t>(found) - 1;
    Check(at + what.size() <= text.size());
    // Only exact mode can be compared byte for byte, because ignore-case matches may differ in
    // letter case.
    if (mode == Case::Exact) Check(text.compare(at, what.size(), what) == 0);
    // The pairing is judged from byte 0, so a match must not split a pair only when the search
    // itself began at or before the first byte.
    if (start <= 1) Check(!IsSecondByteOfPair(text, at));
    Check(LowerAscii(text).size() == text.size());
}

void FuzzAddress(FuzzedDataProvider& input) {
    const std::string address = input.ConsumeRandomLengthString(200);
    const std::string path = UrlPath(address);
    // The path must start with '/' for any input, garbage included.
    Check(!path.empty() && path[0] == '/');
    Check(UrlHost(address).size() <= address.size());
    const int port = UrlPort(address);
    Check(port >= 0 && port <= 999999);
    const std::string trimmed = TrimSpaces(address);
    Check(trimmed.size() <= address.size());
    // Trimming twice must give the same result as trimming once.
    Check(TrimSpaces(trimmed) == trimmed);
    const std::string removed = RemoveAll(address, "http://");
    Check(removed.size() <= address.size());
    const std::string between = TextBetween(address, "User-Agent:", "\r\n");
    Check(between.size() <= address.size());
}

void FuzzRecord(const std::string& bytes) {
    RequestRecord record;
    std::size_t consumed = 0;
    // Input that does not decode as a record is skipped.
    if (!DecodeRecord(bytes, &record, &consumed)) return;
    Check(consumed <= bytes.size());
    // Re-encoding the record must give back exactly the bytes that were consumed, so decoding
    // neither drops nor invents content.
    Check(EncodeRecord(record) == bytes.substr(0, consumed));
    const RequestPlan plan = PlanRequest(record);
    Check(plan.path[0] == '/');
    Check(!plan.secure || plan.flags == RequestFlags(true));
    // The caller's header text goes out first and whole, unless it holds
    // the no-Referer marker that is cut out of it.
    const std::string_view given = AsText(record[RecordSlot::HeaderText]);
    if (!ContainsText(given, kNoRefererMarker, Case::Ignore)) {
        Check(plan.headers.compare(0, given.size(), given) == 0);
    }
    const std::vector<std::string> values = {record[RecordSlot::ResponseHeaders],
                                             record[RecordSlot::Cookies]};
    for (const CookieToStore& cookie : CookiesToStore(values, plan.host)) {
        Check(cookie.url.rfind("http://", 0) == 0);
        Check(cookie.name.find('=') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The first value drawn picks the target; every later draw belongs to that target.
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        FuzzSearch(input);
        break;
    case 1:
        FuzzAddress(input);
        break;
    default:
        // The record target gets all the remaining bytes as one raw string.
        FuzzRecord(input.ConsumeRemainingBytesAsString());
        break;
    }
    return 0;
}
