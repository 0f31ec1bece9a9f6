// Prints the picture probe's reading of each file given, one JSON object a
// line, for the comparison with an independent decoder
// (compare_with_identify.py). The first line holds the probe's limits.
//
//     image_probe_dump FILE...

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "preview/image_probe.h"

namespace {

// Builds a JSON string literal. Quotes and backslashes get a backslash before them, and control
// bytes below 0x20 become '?' rather than escapes. The cast to unsigned char keeps bytes of 0x80
// and above (such as UTF-8 sequences) from reading as negative, so they pass through unchanged.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += '?';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    // The first output line states the probe's side, frame and pixel limits. The comparison can
    // then judge each later line against the same bounds.
    std::printf("{\"limits\": {\"side\": %u, \"frames\": %u, \"pixels\": %llu}}\n", quorvel::kMaxImageSide,
                quorvel::kMaxImageFrames, static_cast<unsigned long long>(quorvel::kMaxImagePixels));
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            // An unreadable file makes the exit status 1, but the remaining files are still probed
            // and printed.
            status = 1;
            continue;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::vector<quorvel::ImageFrame> frames;
        const quorvel::ImageHeader h = quorvel::ProbeImageHeader(bytes.str(), &frames);
        std::string list;
        for (const quorvel::ImageFrame& f : frames) {
            char item[160];
            // Each frame becomes a seven-number array, with ", " before every array but the first.
            // Seven unsigned values of at most ten digits each, plus separators, stay well inside
            // the 160-byte buffer.
            std::snprintf(item, sizeof item, "%s[%u, %u, %u, %u, %u, %u, %u]", list.empty() ? "" : ", ", f.left,
                          f.top, f.width, f.height, f.bufferWidth, f.bufferHeight, f.bitsPerPixel);
            list += item;
        }
        std::printf("{\"file\": %s, \"kind\": \"%s\", \"problem\": \"%s\", \"width\": %u, \"height\": %u, "
                    "\"frames\": %u, \"pixels\": %llu, \"frame_list\": [%s]}\n",
                    Quoted(argv[i]).c_str(), quorvel::ImageKindName(h.kind), quorvel::ImageProblemName(h.problem),
                    h.width, h.height, h.frames, static_cast<unsigned long long>(h.pixels), list.c_str());
    }
    return status;
}
