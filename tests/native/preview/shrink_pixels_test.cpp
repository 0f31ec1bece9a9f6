// Area-averaging shrink of BGRA pictures (the preview's large pictures).

#include "preview/shrink_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorvel {
namespace {

using Bgra = std::uint32_t;  // 0xAARRGGBB, stored as the bytes B, G, R, A

// A picture with `padding` bytes of junk after each row.
struct Picture {
    int width, height;
    std::ptrdiff_t stride;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h, int padding = 0) : width(w), height(h), stride(w * 4 + padding), bytes(stride * h, 0xEE) {}
    void Set(int x, int y, Bgra c) {
        for (int i = 0; i < 4; ++i) bytes[y * stride + x * 4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    }
    std::vector<std::uint8_t> Shrink(int w, int h) const { return ShrinkPixels(bytes.data(), width, height, stride, w, h); }
};

Bgra At(const std::vector<std::uint8_t>& shrunk, int newWidth, int x, int y) {
    Bgra c = 0;
    for (int i = 0; i < 4; ++i) c |= static_cast<Bgra>(shrunk[(y * newWidth + x) * 4 + i]) << (8 * i);
    return c;
}

TEST(ShrinkPixels, BlocksAverageToTheirOwnColourOnly) {
    // 7 x 5 with padding: left 4 columns red, right 3 blue. Shrunk to 2 x 1
    // the blocks are columns 0..2 and 3..6: red, then one red column among
    // three blue ones. Shrunk to 7 x 5 nothing changes.
    Picture picture(7, 5, /*padding=*/12);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) picture.Set(x, y, x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
    const auto two = picture.Shrink(2, 1);
    ASSERT_EQ(two.size(), 2u * 4);
    EXPECT_EQ(At(two, 2, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(two, 2, 1, 0), 0xFF4000BFu);  // 255/4 = 64 red, 3 x 255/4 = 191 blue
    const auto same = picture.Shrink(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(At(same, 7, x, y), x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
}

TEST(ShrinkPixels, EverySizeOfAFlatPictureStaysFlat) {
    Picture picture(13, 11, 4);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) picture.Set(x, y, 0xFF336699u);
    for (int w = 1; w <= 13; ++w) {
        for (int h = 1; h <= 11; ++h) {
            const auto shrunk = picture.Shrink(w, h);
            ASSERT_EQ(shrunk.size(), static_cast<std::size_t>(w * h * 4));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_EQ(At(shrunk, w, x, y), 0xFF336699u) << w << "x" << h;
        }
    }
}

TEST(ShrinkPixels, TransparentPixelsLendNoColour) {
    // A 2 x 2 block: one opaque green pixel, three transparent white ones.
    Picture picture(2, 2);
    picture.Set(0, 0, 0xFF00FF00u);
    picture.Set(1, 0, 0x00FFFFFFu);
    picture.Set(0, 1, 0x00FFFFFFu);
    picture.Set(1, 1, 0x00FFFFFFu);
    EXPECT_EQ(At(picture.Shrink(1, 1), 1, 0, 0), 0x4000FF00u);  // alpha 255/4, colour green
    Picture clear(2, 1);
    clear.Set(0, 0, 0x00FFFFFFu);
    clear.Set(1, 0, 0x00808080u);
    EXPECT_EQ(At(clear.Shrink(1, 1), 1, 0, 0), 0x00000000u);
}

TEST(ShrinkPixels, SizesOutOfRangeGiveNothing) {
    Picture picture(4, 3);
    for (const auto& size : {std::pair<int, int>{0, 1}, {1, 0}, {5, 3}, {4, 4}, {-1, 2}}) {
        EXPECT_TRUE(picture.Shrink(size.first, size.second).empty()) << size.first << "x" << size.second;
    }
    EXPECT_TRUE(ShrinkPixels(nullptr, 4, 3, 16, 2, 2).empty());
}

}  // namespace
}  // namespace quorvel
