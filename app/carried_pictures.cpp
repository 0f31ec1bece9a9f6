#include "app/carried_pictures.h"

#include "platform/resources.h"

namespace quorvel {
namespace {

struct CarriedEntry {
    std::string_view name;
    int resource;
};

// By the picture names of the theme catalogue's preview addresses; made by
// the build from themes/catalog.txt with the resource lines of the pictures.
constexpr CarriedEntry kCarried[] = {
#include "carried_pictures.inc"
};

}  // namespace

std::string_view CarriedPicture(std::string_view pictureName) {
    for (const CarriedEntry& entry : kCarried) {
        if (entry.name == pictureName) return ResourceBytes(entry.resource);
    }
    return {};
}

std::vector<std::string_view> CarriedPictureNames() {
    std::vector<std::string_view> names;
    for (const CarriedEntry& entry : kCarried) names.push_back(entry.name);
    return names;
}

}  // namespace quorvel
