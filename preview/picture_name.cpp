/*
 * Strips any query or fragment, then returns the text after the last slash, but only when a slash
 * follows the host.
 */
#include "preview/picture_name.h"

namespace quorvel {

std::string_view PreviewPictureName(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    const std::size_t scheme = address.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t pathStart = address.find('/', hostStart);
    if (pathStart == std::string_view::npos) return {};
    return address.substr(address.find_last_of('/') + 1);
}

}  // namespace quorvel
