// The program's catalogue: the packages are RCDATA resources of the
// program, handed out in place.
#include "app/theme_catalog_resources.h"

#include "app/resource_ids.h"
#include "platform/resources.h"

namespace quorvel {
namespace {

std::string_view PackageResource(int themeNumber) {
    return ResourceBytes(IDR_THEME_PACKAGE_BASE + themeNumber);
}

}  // namespace

const ThemeList& ThemeCatalog() {
    static const ThemeList catalog = MakeThemeCatalog(PackageResource);
    return catalog;
}

}  // namespace quorvel
