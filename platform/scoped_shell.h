#pragma once
// Owners of the shell's handles, each let go of when it goes out of scope:
//
//   ScopedPidl           shell item lists from the shell's allocator
//   ScopedDrop           files dropped on a window (WM_DROPFILES), until DragFinish

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/scoped_handles.h"

namespace quorvel {

namespace closing {
inline bool Pidl(PIDLIST_ABSOLUTE h) {
    CoTaskMemFree(h);
    return true;
}
inline bool Drop(HDROP h) {
    DragFinish(h);
    return true;
}
}  // namespace closing

using ScopedPidl = ScopedOwner<PIDLIST_ABSOLUTE, NullEmptyTraits<PIDLIST_ABSOLUTE, closing::Pidl>>;
using ScopedDrop = ScopedOwner<HDROP, NullEmptyTraits<HDROP, closing::Drop>>;

}  // namespace quorvel
