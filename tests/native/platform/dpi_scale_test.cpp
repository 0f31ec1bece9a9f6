#include <gtest/gtest.h>

#include "platform/dpi_scale.h"

namespace quorvel {
namespace {

TEST(ScaleToDpi, RoundsToTheNearestPixelAndKeepsDesignPixelsAt96) {
    const struct {
        int value, dpi, scaled;
    } cases[] = {
        {421, 96, 421}, {0, 144, 0},     {415, 144, 623},  // 622.5 rounds up
        {321, 144, 482}, {80, 120, 100}, {13, 120, 16},    // 16.25
        {3, 168, 5},     {1, 192, 2},    {-11, 144, -17},  // font heights are negative
        {-3, 120, -4},   {2147483, 192, 4294966},          // no overflow on the way
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
}

}  // namespace
}  // namespace quorvel
