#pragma once
// Resource identifiers shared by the resource script and the code.

#define IDI_QUORVEL 1
// The theme packages are RCDATA resources 101..107 (theme 1..7).
#define IDR_THEME_PACKAGE_BASE 100
// The preview pictures carried in the program are RCDATA resources 201..206
// (preview/pictures; themes 6 and 7 share the last one).
#define IDR_PREVIEW_JDDTB2 201
#define IDR_PREVIEW_ZDJJUI 202
#define IDR_PREVIEW_HKUI52 203
#define IDR_PREVIEW_MNUI 204
#define IDR_PREVIEW_ZS2UI 205
#define IDR_PREVIEW_ZQUI 206
