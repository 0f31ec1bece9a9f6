#pragma once
// The program's own theme catalogue, with the packages it carries.

#include "themes/theme_catalog.h"

namespace quorvel {

// The seven themes with their packages from the program's resources.
const ThemeList& ThemeCatalog();

// The row of theme 1..7 of the program's catalogue.
inline const Theme& ThemeByNumber(int number) {
    return ThemeCatalog().at(number - 1);
}

}  // namespace quorvel
