#pragma once
// Conversions between code pages through the platform's code-page
// services. All are pure and re-entrant.

#include <string>
#include <string_view>

namespace quorvel {

constexpr unsigned kCodePageGbk = 936;
constexpr unsigned kCodePageBig5 = 950;
constexpr unsigned kCodePageUtf8 = 65001;

// The UTF-16 form of `text` in `codePage` (all of it, zero bytes included);
// empty when it is empty or cannot be converted.
std::wstring ToWide(unsigned codePage, std::string_view text);
// `wide` in `codePage`; characters it lacks become `defaultChar` (the code
// page's own default when null). Empty when it cannot be converted.
std::string FromWide(unsigned codePage, std::wstring_view wide, const char* defaultChar = nullptr);

// The two conversions of response bodies take a text (a byte block read up
// to its first zero byte).
//
// UTF-8 bytes to code page 936. Characters that code page 936 lacks become
// its default character; malformed UTF-8 becomes that character too.
std::string Utf8ToGbk(std::string_view text);

// Code page 950 (Big5) bytes to code page 936, traditional characters mapped
// to simplified ones (locale 2052). Characters that code page 936 lacks
// become "?" and the rest of the text is kept.
std::string Big5ToGbkSimplified(std::string_view text);

}  // namespace quorvel
