#pragma once
// The theme preview pictures that the program carries (RCDATA resources),
// so that a theme always has a preview, also when the preview host cannot
// be reached.

#include <string_view>
#include <vector>

namespace quorvel {

// The bytes of the carried picture of that name, valid for the whole run;
// empty when the program carries no picture of that name. Each is of a
// kind the box shows as it is: a JPEG as it lies in preview/pictures, and
// for a PNG there (the box shows no PNG) the GIF that PreviewGif makes of
// it, made once by tools/make-carried-gifs and kept in preview/carried.
std::string_view CarriedPicture(std::string_view pictureName);

// The names of all carried pictures.
std::vector<std::string_view> CarriedPictureNames();

}  // namespace quorvel
