#pragma once
// The window's colours, one table: the controls' text colours (0x00BBGGRR,
// as COLORREF) and the colours of the hint line.

#include <cstdint>

namespace quorvel {

// A colour value 0x00BBGGRR (255 is pure red).
struct Color {
    std::uint32_t bgr = 0;
    friend bool operator==(Color a, Color b) { return a.bgr == b.bgr; }
};

constexpr Color Rgb(int r, int g, int b) {
    return Color{static_cast<std::uint32_t>(r | (g << 8) | (b << 16))};
}

// Text: the folder box, the hint line's start caption and its news.
constexpr Color kTextColor = Rgb(0, 0, 0);
constexpr Color kEditBackColor = Rgb(255, 255, 255);
// The hint line's warnings (a doubtful folder) and the Browse example.
constexpr Color kWarningColor = Rgb(255, 0, 0);
constexpr Color kGroupBoxColor = Rgb(96, 96, 96);
// The radio buttons and the line above the picture.
constexpr Color kAccentColor = Rgb(192, 96, 0);
constexpr Color kLinkColor = Rgb(0, 0, 255);
constexpr Color kLinkHoverColor = Rgb(10, 36, 106);

}  // namespace quorvel
