#pragma once
// The window's colours, one table: the controls' text colours and the
// colours of the hint line "标签1".

#include "app/window_runtime.h"

namespace quorvel {

constexpr Color Rgb(int r, int g, int b) {
    return Color{static_cast<std::uint32_t>(r | (g << 8) | (b << 16))};
}

constexpr Color kWarningColor = Rgb(255, 0, 0);  // the hint line's warnings and the Browse example
constexpr Color kInfoColor = Rgb(0, 0, 0);       // the hint line otherwise, as its start caption
constexpr Color kGroupBoxColor = Rgb(96, 96, 96);
constexpr Color kRadioColor = Rgb(192, 96, 0);
constexpr Color kLinkColor = Rgb(0, 0, 255);
constexpr Color kLinkHoverColor = Rgb(10, 36, 106);

}  // namespace quorvel
