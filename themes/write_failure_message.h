#pragma once
// The texts the load and apply commands show when a file cannot be written,
// from the Windows error code that the file writer reports. Plain data: no
// Windows header, so the mapping is tested on every platform.

#include <cstddef>
#include <string>

#include "themes/client_list.h"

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

// The reason alone, e.g. "文件正被其他程序使用，请关闭游戏客户端后重试。",
// worded for `action`.
std::wstring FailureReason(FileAction action, unsigned long systemError);

// "无法写入文件“<path>”：<reason>" for a failed write of `path`.
std::wstring WriteFailureMessage(const std::wstring& path, unsigned long systemError);

// Shown instead of replacing the user's own ClientZips.txt when its copy
// `backupPath` could not be made.
std::wstring BackupFailureMessage(const std::wstring& listPath, const std::wstring& backupPath,
                                  unsigned long systemError);

// Why a ClientZips.txt (or its backup) cannot be read as a list of names,
// e.g. "第 3 行含有非 ASCII 字符（如中文），…"; `line` counts from 1.
std::wstring ListFaultReason(ListFault fault, std::size_t line);

// Shown instead of applying when `path` holds names that cannot be read:
// nothing was written.
std::wstring UnreadableListMessage(const std::wstring& path, ListFault fault, std::size_t line);

// Shown when the directory box is empty (the folder picker was cancelled).
extern const wchar_t* const kChooseFolderMessage;

}  // namespace quorvel
