/*
 * Opens registry keys and reads and writes text values: reading asks for the value's size first,
 * reads into a buffer one character larger, then expands environment variables of a REG_EXPAND_SZ.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace quorvel {

ScopedRegistryKey OpenRegistryKey(HKEY parent, const wchar_t* path, REGSAM access) {
    ScopedRegistryKey key;
    // release empties the key without closing it, so a failed open returns an empty key.
    if (RegOpenKeyExW(parent, path, 0, access, key.put()) != ERROR_SUCCESS) key.release();
    return key;
}

std::wstring ReadRegistryText(HKEY key, const wchar_t* name) {
    constexpr DWORD kMaxBytes = 128 * 1024;  // any path, with room to spare
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > kMaxBytes) {
        return {};
    }
    // The extra character leaves room for a NUL when the stored value has none: a value of 10
    // bytes gives 6 characters, 5 of text and one zero.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};  // changed in between, or no longer text: not worth a second try
    }
    text.resize(std::min<std::size_t>(bytes / sizeof(wchar_t), text.size()));
    text.resize(std::wcslen(text.c_str()));  // up to the first NUL, stored or not
    if (type == REG_EXPAND_SZ && !text.empty()) {
        // Called with no buffer, ExpandEnvironmentStringsW gives the length needed including the
        // NUL, hence written - 1 below.
        const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (needed == 0 || needed > kMaxBytes) return {};
        std::wstring expanded(needed, L'\0');
        const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
        if (written == 0 || written > needed) return {};
        expanded.resize(written - 1);
        text = std::move(expanded);
    }
    return text;
}

bool WriteRegistryText(HKEY parent, const wchar_t* path, const wchar_t* name,
                       const std::wstring& text) {
    ScopedRegistryKey key;
    if (RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The size in bytes counts the terminating NUL along with the text.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

}  // namespace quorvel
