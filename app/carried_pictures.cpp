#include "app/carried_pictures.h"

#include "app/resource_ids.h"
#include "platform/resources.h"

namespace quorvel {
namespace {

struct CarriedEntry {
    std::string_view name;
    int resource;
};

// By the picture names of the theme catalogue's preview addresses.
constexpr CarriedEntry kCarried[] = {
    {"jddtb2.jpg", IDR_PREVIEW_JDDTB2}, {"zdjjui.png", IDR_PREVIEW_ZDJJUI},
    {"hkui52.jpg", IDR_PREVIEW_HKUI52}, {"mnui.png", IDR_PREVIEW_MNUI},
    {"zs2ui.jpg", IDR_PREVIEW_ZS2UI},   {"zqui.jpg", IDR_PREVIEW_ZQUI},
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
