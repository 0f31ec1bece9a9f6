/*
 * Shrinks a BGRA picture by averaging each block of source pixels into one output pixel, one
 * output row at a time. Column block edges are computed once and shared by all rows. For each
 * output row, one sums buffer is cleared, filled with alpha-weighted colour and alpha from the
 * source rows of that block, and then divided down into the result.
 */
#include "preview/shrink_pixels.h"

namespace quorvel {

std::vector<std::uint8_t> ShrinkPixels(const std::uint8_t* pixels, int width, int height,
                                       std::ptrdiff_t stride, int newWidth, int newHeight) {
    if (pixels == nullptr || newWidth < 1 || newHeight < 1 || newWidth > width || newHeight > height) {
        return {};
    }
    // Column blocks: new column i covers old columns [firstColumn[i], firstColumn[i + 1]).
    std::vector<int> firstColumn(static_cast<std::size_t>(newWidth) + 1);
    for (int i = 0; i <= newWidth; ++i) {
        // Floor division spreads the columns evenly: a width of 5 shrunk to 2 gives edges 0, 2, 5,
        // so blocks of 2 and 3 columns. Because newWidth is at most width, every block has at
        // least one column.
        firstColumn[i] = static_cast<int>(static_cast<std::int64_t>(i) * width / newWidth);
    }
    std::vector<std::uint8_t> shrunk(static_cast<std::size_t>(newWidth) * newHeight * 4);
    // Sums of one row of blocks: alpha, and blue, green, red weighted by alpha.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(newWidth) * 4);
    for (int row = 0; row < newHeight; ++row) {
        const int top = static_cast<int>(static_cast<std::int64_t>(row) * height / newHeight);
        const int bottom = static_cast<int>(static_cast<std::int64_t>(row + 1) * height / newHeight);
        sums.assign(sums.size(), 0);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int column = 0; column < newWidth; ++column) {
                std::uint64_t* sum = &sums[static_cast<std::size_t>(column) * 4];
                for (int x = firstColumn[column]; x < firstColumn[column + 1]; ++x) {
                    const std::uint8_t* p = line + static_cast<std::size_t>(x) * 4;
                    const std::uint64_t alpha = p[3];
                    // Alpha is held as 64-bit, so each colour-times-alpha product and its sum are
                    // computed in 64 bits rather than int.
                    sum[0] += p[0] * alpha;
                    sum[1] += p[1] * alpha;
                    sum[2] += p[2] * alpha;
                    sum[3] += alpha;
                }
            }
        }
        for (int column = 0; column < newWidth; ++column) {
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(column) * 4];
            const std::uint64_t area = static_cast<std::uint64_t>(bottom - top) *
                                       static_cast<std::uint64_t>(firstColumn[column + 1] - firstColumn[column]);
            std::uint8_t* out = &shrunk[(static_cast<std::size_t>(row) * newWidth + column) * 4];
            const std::uint64_t alpha = sum[3];
            for (int channel = 0; channel < 3; ++channel) {
                // This is a rounded division by the block's total alpha. A fully transparent block
                // gets colour 0 instead of a division by zero.
                out[channel] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[channel] + alpha / 2) / alpha);
            }
            // Alpha is averaged over the block's whole area and rounded: a 2x2 block with alphas
            // 255, 255, 0, 0 gives (510 + 2) / 4 = 128. The area is never zero, since every block
            // has at least one row and one column.
            out[3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
        }
    }
    return shrunk;
}

}  // namespace quorvel
