#pragma once
// The picture that a preview address names.

#include <string_view>

namespace quorvel {

// What follows the last "/" of the address's path, without a query or
// fragment: "jddtb2.jpg" for "http://host/themes/jddtb2.jpg?v=2". Empty
// when the address has no path.
std::string_view PreviewPictureName(std::string_view address);

}  // namespace quorvel
