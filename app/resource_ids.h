#pragma once
// Resource identifiers shared by the resource script and the code.

#define IDI_QUORVEL 1
// The theme packages are RCDATA resources 101..107 (theme 1..7).
#define IDR_THEME_PACKAGE_BASE 100
// The preview pictures carried in the program are RCDATA resources too, one
// for each picture of themes/catalog.txt; the build numbers them
// (cmake/theme_catalog.cmake) and makes their lines and their map
// (app/carried_pictures.cpp).
