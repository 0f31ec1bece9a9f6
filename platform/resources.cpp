#include "platform/resources.h"

#include <windows.h>

namespace quorvel {
namespace {

HMODULE ThisModule() {
    HMODULE module = nullptr;
    // The module that contains this function; no reference is taken, so
    // there is nothing to release.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ThisModule), &module))
        return GetModuleHandleW(nullptr);
    return module;
}

}  // namespace

std::string_view ResourceBytes(int id) {
    const HMODULE module = ThisModule();
    const HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!info) return {};
    const HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, info);
    if (!data || size == 0) return {};
    return std::string_view(static_cast<const char*>(data), size);
}

}  // namespace quorvel
