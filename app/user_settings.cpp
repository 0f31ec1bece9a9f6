/*
 * Reads and writes the remembered game folder in the current user's registry. A key that cannot be
 * opened for reading gives an empty folder.
 */
#include "app/user_settings.h"

#include "platform/registry.h"

namespace quorvel {

std::wstring RememberedGameFolder() {
    const ScopedRegistryKey key =
        OpenRegistryKey(HKEY_CURRENT_USER, kUserSettingsKey, KEY_QUERY_VALUE);
    return key ? ReadRegistryText(key.get(), kGameFolderValue) : std::wstring();
}

bool RememberGameFolder(const std::wstring& folder) {
    return WriteRegistryText(HKEY_CURRENT_USER, kUserSettingsKey, kGameFolderValue, folder);
}

}  // namespace quorvel
