#pragma once
// The owner of WinINet handles (sessions, connections, requests), closed
// when it goes out of scope.

#include <windows.h>
#include <wininet.h>

#include "platform/scoped_handles.h"

namespace quorvel {

namespace closing {
inline bool InternetHandle(HINTERNET h) {
    return InternetCloseHandle(h) != 0;
}
}  // namespace closing

using ScopedInternetHandle =
    ScopedOwner<HINTERNET, NullEmptyTraits<HINTERNET, closing::InternetHandle>>;

}  // namespace quorvel
