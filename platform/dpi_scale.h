#pragma once
// Sizes designed in pixels at 96 DPI, scaled to another DPI. Plain
// arithmetic: no Windows header.

namespace quorvel {

// The DPI at which a layout's pixels are its design pixels (100 %).
inline constexpr int kDesignDpi = 96;

// `value` design pixels at `dpi`, rounded to the nearest pixel (halves away
// from zero, as MulDiv rounds). At kDesignDpi every value stays as it is.
constexpr int ScaleToDpi(int value, int dpi) {
    const long long product = static_cast<long long>(value) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi));
}

}  // namespace quorvel
