#pragma once
// Shrinking a 32-bit BGRA picture by area averaging.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

// The picture at `pixels` (`height` rows of `width` pixels, rows `stride`
// bytes apart, each pixel the 4 bytes B, G, R, A) shrunk to `newWidth` x
// `newHeight` (each at least 1 and at most the old size). Every new pixel
// is the average of the block of old pixels it covers, the colours weighted
// by alpha so that transparent pixels lend no colour. The result holds
// `newWidth` x `newHeight` pixels, rows top to bottom, without padding, as
// the same 4 bytes each. Empty when a size is out of range.
std::vector<std::uint8_t> ShrinkPixels(const std::uint8_t* pixels, int width, int height,
                                       std::ptrdiff_t stride, int newWidth, int newHeight);

}  // namespace quorvel
