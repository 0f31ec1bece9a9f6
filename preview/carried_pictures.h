#pragma once
// The theme preview pictures that the program carries (RCDATA resources),
// so that a theme always has a preview, also when the preview host cannot
// be reached.

#include <string_view>
#include <vector>

namespace quorvel {

// The bytes of the carried picture of that name (a JPEG or PNG file as it
// lies in preview/pictures), valid for the whole run; empty when the
// program carries no picture of that name.
std::string_view CarriedPicture(std::string_view pictureName);

// The names of all carried pictures.
std::vector<std::string_view> CarriedPictureNames();

}  // namespace quorvel
