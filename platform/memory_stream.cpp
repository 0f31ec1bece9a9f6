#include "platform/memory_stream.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

namespace quorvel {
namespace {

// IStream reads and writes take a 32-bit count: larger blocks go in pieces.
constexpr std::size_t kStreamPiece = std::size_t{1} << 30;

bool SeekToStart(IStream* stream) {
    LARGE_INTEGER zero{};
    return SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
}

// Calls `transfer(offset, count)` over `size` bytes in pieces that an IStream
// call can take; false as soon as one piece fails.
template <typename Transfer>
bool InStreamPieces(std::size_t size, Transfer transfer) {
    for (std::size_t offset = 0; offset < size;) {
        const ULONG count = static_cast<ULONG>(std::min(size - offset, kStreamPiece));
        if (!transfer(offset, count)) {
            return false;
        }
        offset += count;
    }
    return true;
}

}  // namespace

ComPtr<IStream> CreateMemoryStream() {
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    return stream;
}

std::optional<std::string> ReadWholeStream(IStream* stream) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || !SeekToStart(stream) ||
        stat.cbSize.QuadPart > std::string().max_size()) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    const bool read = InStreamPieces(bytes.size(), [&](std::size_t offset, ULONG count) {
        ULONG done = 0;
        return SUCCEEDED(stream->Read(bytes.data() + offset, count, &done)) && done == count;
    });
    if (!read) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteWholeStream(IStream* stream, std::string_view bytes) {
    ULARGE_INTEGER size{};
    size.QuadPart = bytes.size();
    // Room for it all at once, and no tail of an older, longer content.
    if (!SeekToStart(stream) || FAILED(stream->SetSize(size))) {
        return false;
    }
    return InStreamPieces(bytes.size(), [&](std::size_t offset, ULONG count) {
        ULONG done = 0;
        return SUCCEEDED(stream->Write(bytes.data() + offset, count, &done)) && done == count;
    });
}

ComPtr<IStream> MemoryStreamOf(std::string_view bytes) {
    ComPtr<IStream> stream = CreateMemoryStream();
    if (!stream || !WriteWholeStream(stream.Get(), bytes) || !SeekToStart(stream.Get()))
        return nullptr;
    return stream;
}

}  // namespace quorvel
