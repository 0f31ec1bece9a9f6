#pragma once
// OLE memory streams: made empty or over a copy of bytes, read and written
// whole.

#include <objidl.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/scoped_handles.h"

namespace quorvel {

// A growable memory stream (CreateStreamOnHGlobal); null when out of memory.
ComPtr<IStream> CreateMemoryStream();

// A growable memory stream holding a copy of `bytes`, positioned at its
// start (what GDI+ decodes from); null when out of memory.
ComPtr<IStream> MemoryStreamOf(std::string_view bytes);

// The stream's whole content, read from position 0; nothing when it cannot
// be read.
std::optional<std::string> ReadWholeStream(IStream* stream);
// Writes `bytes` from position 0 and cuts the stream after them, so that
// nothing of a longer earlier content is left behind.
bool WriteWholeStream(IStream* stream, std::string_view bytes);

}  // namespace quorvel
