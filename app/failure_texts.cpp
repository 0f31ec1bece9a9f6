/*
 * Turns a system error code and a file action into the user's words. ClassifyWriteError sorts the
 * code into a WriteFailure, and Reason picks a fixed sentence for it, worded by action only where
 * the cause differs by action. FailureReason appends the raw code only when the failure is
 * unclassified. WriteFailureMessage wraps that reason with the path, and ListFaultReason words a
 * list fault with its line.
 */
#include "app/failure_texts.h"

namespace quorvel {
namespace {

// The one of three texts that speaks of `action`.
const wchar_t* ForAction(FileAction action, const wchar_t* read, const wchar_t* erase,
                         const wchar_t* write) {
    // Write leaves the switch and falls through to the shared return, so it gets the `write` text.
    switch (action) {
        case FileAction::Read:
            return read;
        case FileAction::Delete:
            return erase;
        case FileAction::Write:
            break;
    }
    return write;
}

const wchar_t* Reason(FileAction action, WriteFailure failure) {
    switch (failure) {
        case WriteFailure::MissingFolder:
            return L"找不到目标文件夹，请确认游戏目录存在并重新选择。";
        case WriteFailure::NoPermission:
            // Only the permission case and Other depend on the action; every other cause reads the
            // same for read, delete and write.
            return ForAction(
                action, L"没有读取权限，请检查文件权限或以管理员身份运行。",
                L"没有删除权限（文件可能是只读的），请检查文件属性或以管理员身份运行。",
                L"没有写入权限（文件可能是只读的），请检查文件属性或以管理员身份运行。");
        case WriteFailure::FileInUse:
            return L"文件正被其他程序使用，请关闭游戏客户端后重试。";
        case WriteFailure::DiskFull:
            return L"磁盘空间不足，请清理磁盘后重试。";
        case WriteFailure::FolderInsteadOfFile:
            return L"这是一个文件夹，不是文件。请把这个同名的文件夹移走或改名后重试。";
        case WriteFailure::Link:
            return L"这是一个链接（符号链接、联接点或挂载点），指向别处的文件。为保护游戏目录以外的"
                   L"文件，"
                   L"本程序不通过链接读写或删除文件，请删除这个链接后重试。";
        case WriteFailure::TooLarge:
            return L"文件过大，不可能是客户端的列表文件，请检查这个文件。";
        case WriteFailure::Other:
            break;
    }
    // Other falls through to the bare read, delete or write failure text; FailureReason then adds
    // the code.
    return ForAction(action, L"读取失败", L"删除失败", L"写入失败");
}

}  // namespace

std::wstring FailureReason(FileAction action, unsigned long systemError) {
    const WriteFailure failure = ClassifyWriteError(systemError);
    // A classified failure already names its cause, so no code is shown. An unclassified write
    // with code 1234 gives the generic write text followed by the code in brackets and a full
    // stop.
    if (failure != WriteFailure::Other) return Reason(action, failure);
    return std::wstring(Reason(action, failure)) + L"（错误代码 " + std::to_wstring(systemError) +
           L"）。";
}

std::wstring WriteFailureMessage(const std::wstring& path, unsigned long systemError) {
    return L"无法写入文件“" + path + L"”：" + FailureReason(FileAction::Write, systemError);
}

std::wstring ListFaultReason(ListFault fault, std::size_t line) {
    // `at` heads every fault except the two encoding faults, which concern the whole file rather
    // than a line.
    const std::wstring at = L"第 " + std::to_wstring(line) + L" 行";
    switch (fault) {
        case ListFault::Nul:
            return at + L"含有空字符（NUL）：文件已损坏，或是没有字节顺序标记的 UTF-16 文本";
        case ListFault::Control:
            return at + L"含有控制字符";
        case ListFault::NotAscii:
            return at + L"含有非 ASCII 字符（如中文），包名只能由英文字母、数字和符号组成";
        case ListFault::BrokenUtf16:
            return L"它是 UTF-16 文本，但在一个字符的中间断开了";
        case ListFault::UnknownEncoding:
            return L"它是 UTF-32 文本，本程序不认识这种编码";
        case ListFault::None:
            break;
    }
    // None falls through to a line-numbered "cannot be read" text.
    return at + L"无法读取";
}

}  // namespace quorvel
