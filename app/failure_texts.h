#pragma once
// The user's words for why a file could not be written, read or removed,
// and why a ClientZips.txt cannot be read as a list of names. Plain data:
// no Windows header, so the texts are tested on every platform.

#include <cstddef>
#include <string>

#include "themes/client_list.h"
#include "themes/write_failure.h"

namespace quorvel {

// The reason alone, e.g. "文件正被其他程序使用，请关闭游戏客户端后重试。",
// worded for `action`.
std::wstring FailureReason(FileAction action, unsigned long systemError);

// "无法写入文件“<path>”：<reason>" for a failed write of `path`.
std::wstring WriteFailureMessage(const std::wstring& path, unsigned long systemError);

// Why a ClientZips.txt (or its backup) cannot be read as a list of names,
// e.g. "第 3 行含有非 ASCII 字符（如中文），…"; `line` counts from 1.
std::wstring ListFaultReason(ListFault fault, std::size_t line);

}  // namespace quorvel
