#include "preview/carried_pictures.h"

#include <windows.h>

#include "platform/resource_ids.h"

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

// An RCDATA resource of the program file, read in place: resource memory
// stays mapped for the life of the process and needs no release.
std::string_view ProgramResource(int id) {
    const HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
    const HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, info))
                : std::string_view();
}

}  // namespace

std::string_view CarriedPicture(std::string_view pictureName) {
    for (const CarriedEntry& entry : kCarried) {
        if (entry.name == pictureName) return ProgramResource(entry.resource);
    }
    return {};
}

std::vector<std::string_view> CarriedPictureNames() {
    std::vector<std::string_view> names;
    for (const CarriedEntry& entry : kCarried) names.push_back(entry.name);
    return names;
}

}  // namespace quorvel
