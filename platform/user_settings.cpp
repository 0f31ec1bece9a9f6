/*
 * Stores and reads back the game folder as a REG_SZ value under a per-user registry key.
 */
#include "platform/user_settings.h"

#include <windows.h>

#include <vector>

#include "platform/scoped_handles.h"

namespace quorvel {

std::wstring RememberedGameFolder() {
    // The value may change size between the two calls: try again a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first call asks only for the size in bytes, NUL included; less than one wchar_t
        // means there is no usable text. Example: C:\G gives 10 bytes, so the buffer gets 5 + 1
        // wide characters, and the extra one keeps the text terminated.
        DWORD size = 0;
        LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue,
                                      RRF_RT_REG_SZ, nullptr, nullptr, &size);
        if (status != ERROR_SUCCESS || size < sizeof(wchar_t)) return std::wstring();
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue, RRF_RT_REG_SZ,
                              nullptr, text.data(), &size);
        // The value grew after its size was read, so ask again; after three such tries the
        // function gives up with an empty string.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::wstring();
        return std::wstring(text.data());  // RegGetValueW ends the text with a NUL
    }
    return std::wstring();
}

bool RememberGameFolder(const std::wstring& folder) {
    ScopedRegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The byte count includes the terminating NUL: four characters give 10 bytes.
    const DWORD bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), kGameFolderValue, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(folder.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace quorvel
