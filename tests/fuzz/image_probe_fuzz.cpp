// Fuzzes the picture header probe with arbitrary bytes, and the colour
// quantiser with the same bytes read as a small BGRA picture.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "preview/color_quantizer.h"
#include "preview/image_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<quorvel::ImageFrame> frames;
    const quorvel::ImageHeader header = quorvel::ProbeImageHeader(bytes, &frames);
    // The quick acceptance check must agree with the full header probe, and any disagreement
    // traps.
    if (quorvel::IsAcceptableImage(bytes) != (header.problem == quorvel::ImageProblem::kNone)) __builtin_trap();
    if (header.problem == quorvel::ImageProblem::kNone) {
        // An accepted picture is within every limit, frame by frame.
        if (header.width == 0 || header.height == 0 || header.width > quorvel::kMaxImageSide ||
            header.height > quorvel::kMaxImageSide || header.frames == 0 ||
            header.frames > quorvel::kMaxImageFrames || header.pixels > quorvel::kMaxImagePixels ||
            frames.size() != header.frames) {
            __builtin_trap();
        }
        for (const quorvel::ImageFrame& f : frames) {
            // Each frame must lie inside the canvas, and its buffer may be no larger than the side
            // limit.
            if (f.width == 0 || f.height == 0 || f.left + f.width > header.width ||
                f.top + f.height > header.height || f.bufferWidth > quorvel::kMaxImageSide ||
                f.bufferHeight > quorvel::kMaxImageSide) {
                __builtin_trap();
            }
        }
    }
    if (size >= 2) {
        // The first byte picks a width of 1 to 32, and the bytes after the two control bytes are
        // read as whole 4-byte pixels.
        const int width = 1 + data[0] % 32;
        const std::size_t pixels = (size - 2) / 4;
        // The height is 0 when fewer pixels than one row remain, and the quantiser is still called
        // with it. Pixels that fill no whole row are left out.
        const int height = static_cast<int>(pixels / static_cast<std::size_t>(width));
        quorvel::QuantizerOptions options;
        // The second byte gives palette sizes of 2 to 257, and its low bit switches dithering.
        options.maxColors = 2 + data[1];
        options.dither = (data[1] & 1) == 0;
        const quorvel::QuantizedImage q =
            quorvel::QuantizeImage(data + 2, width, height, width * 4, options);
        // Every index must name an entry of the returned palette.
        for (std::uint8_t index : q.indices) {
            if (index >= q.palette.size()) __builtin_trap();
        }
    }
    return 0;
}
