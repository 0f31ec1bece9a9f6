#pragma once
// Why a file could not be written, read or removed, from the Windows error
// code that the file layer reports. Plain data: no Windows header, so the
// mapping is tested on every platform.

namespace quorvel {

enum class WriteFailure {
    MissingFolder,        // the folder (or drive) in the path does not exist
    NoPermission,         // access denied, read-only file or write-protected medium
    FileInUse,            // another program holds the file open
    DiskFull,             // no space left (or quota exceeded)
    FolderInsteadOfFile,  // a folder has the file's name
    Link,                 // the file is a link (or another reparse point): never used through
    TooLarge,             // far larger than the file can be
    Other,
};

WriteFailure ClassifyWriteError(unsigned long systemError);

// What was being done to a file when it failed.
enum class FileAction { Write, Read, Delete };

}  // namespace quorvel
