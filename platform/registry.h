#pragma once
// Reading and writing text values of the registry.

#include <windows.h>

#include <string>

#include "platform/scoped_handles.h"

namespace quorvel {

// The key `path` under `parent`, opened with `access`; empty when it cannot
// be opened.
ScopedRegistryKey OpenRegistryKey(HKEY parent, const wchar_t* path, REGSAM access);

// The text of value `name` of `key`: a REG_SZ, or a REG_EXPAND_SZ with its
// environment variables expanded, up to its first NUL. Empty when there is
// no such value, it is of another type or longer than 128 KB.
std::wstring ReadRegistryText(HKEY key, const wchar_t* name);

// Sets value `name` of the key `path` under `parent` (created when missing)
// to the REG_SZ `text`; false when the registry refused.
bool WriteRegistryText(HKEY parent, const wchar_t* path, const wchar_t* name,
                       const std::wstring& text);

}  // namespace quorvel
