#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvel {
namespace {

// A full path of exactly `length` characters under `start`.
std::wstring PathOfLength(const std::wstring& start, std::size_t length) {
    std::wstring path = start;
    while (path.size() < length) {
        const std::size_t left = length - path.size();
        path += left > 1 ? L"\\" + std::wstring(std::min<std::size_t>(left - 1, 200), L'd') : L"d";
    }
    return path;
}

TEST(LongPathForm, PathsPastTheLimitGetTheExtendedFormAndOthersStayAsGiven) {
    const std::wstring drive259 = PathOfLength(L"C:", 259);
    const std::wstring drive260 = PathOfLength(L"C:", 260);
    const std::wstring unc300 = PathOfLength(L"\\\\server\\share", 300);
    struct Case {
        std::wstring path;
        std::size_t reserve;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\Games\\ClientZips.txt", 0, L"C:\\Games\\ClientZips.txt"},
        {drive259, 0, drive259},                      // the longest ordinary path
        {drive260, 0, L"\\\\?\\" + drive260},         // one past it
        {drive259, 1, L"\\\\?\\" + drive259},         // a suffix the caller adds counts
        {PathOfLength(L"z:", 300), 0, L"\\\\?\\" + PathOfLength(L"z:", 300)},
        {unc300, 0, L"\\\\?\\UNC\\" + unc300.substr(2)},  // a network path keeps its server and share
        {L"\\\\server\\share\\x", 300, L"\\\\?\\UNC\\server\\share\\x"},
        // Already free of the limit, a device, or no absolute path: untouched.
        {L"\\\\?\\" + drive260, 0, L"\\\\?\\" + drive260},
        {L"\\\\?\\UNC\\" + unc300.substr(2), 0, L"\\\\?\\UNC\\" + unc300.substr(2)},
        {L"\\\\.\\" + PathOfLength(L"C:", 300), 0, L"\\\\.\\" + PathOfLength(L"C:", 300)},
        {PathOfLength(L"relative", 300), 0, PathOfLength(L"relative", 300)},
        {L"\\\\server" + std::wstring(300, L'x'), 0, L"\\\\server" + std::wstring(300, L'x')},
        {std::wstring(), 300, std::wstring()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongPathForm(c.path, c.reserve), c.expected)
            << "length " << c.path.size() << " reserve " << c.reserve;
}

}  // namespace
}  // namespace quorvel
