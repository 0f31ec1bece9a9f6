// Writes the GIF that the preview box is given for a picture file, as the
// program makes it of a downloaded picture: carried_gif PICTURE GIF.
// tools/make-carried-gifs runs it for the PNG previews, whose GIFs the
// program carries because the box shows no PNG.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "preview/theme_preview.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: carried_gif PICTURE GIF\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string gif = quorvel::PreviewGif(picture);
    if (gif.empty()) {
        std::fprintf(stderr, "carried_gif: %s is no picture\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(gif.data(), static_cast<std::streamsize>(gif.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "carried_gif: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
