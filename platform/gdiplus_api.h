#pragma once
// The GDI+ flat API. Include this instead of <gdiplus.h>: the GDI+ headers
// need min and max, which NOMINMAX hides. Owners of GDI+ objects are in
// platform/scoped_handles.h.

#include <windows.h>
#include <objidl.h>  // IStream and PROPID, also under WIN32_LEAN_AND_MEAN

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
