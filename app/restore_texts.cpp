/*
 * Builds the text shown after a restore. RestoreMessage joins a part about ClientZips.txt
 * (ListPart, chosen by the outcome's step) with a part about the package files (PackagePart), and
 * each line that is added begins with "\r\n". When a file could not be read, only that failure and
 * "nothing changed" are told.
 */
#include "app/restore_texts.h"

#include "app/failure_texts.h"
#include "platform/path_text.h"

namespace quorvel {
namespace {

const wchar_t kNothingChanged[] = L"未做任何更改。";

// With no theme the caption is empty, so a sentence that names the theme then shows empty
// brackets.
std::wstring Caption(const Theme* theme) {
    return theme ? std::wstring(theme->caption) : std::wstring();
}

// "A、B、C" of the packages with `result`.
std::wstring Names(const std::vector<PackageCheck>& packages, PackageCheck::Result result) {
    // Names keep the order of `packages`: a.zip Removed, b.zip Different, c.zip Removed give
    // "a.zip、c.zip" for Removed, and an empty text when no package has that result.
    std::wstring names;
    for (const PackageCheck& package : packages) {
        if (package.result != result) continue;
        if (!names.empty()) names += L"、";
        names += WidenAscii(package.fileName);
    }
    return names;
}

std::wstring ListPart(const std::wstring& folder, const RestoreOutcome& outcome) {
    switch (outcome.step) {
        case RestoreStep::NoBackup: {
            const std::wstring none = L"“" + folder + L"”里没有备份 ClientZips.txt.bak";
            // No backup and no list of ours means the program never wrote a list here.
            if (!outcome.ourList)
                return none + L"：本程序没有改动过这里的 ClientZips.txt，它保持原样。";
            const std::wstring ours = none + L"。当前的 ClientZips.txt（" +
                                      Caption(outcome.ourList) + L"）是本程序写入的";
            // The list is ours and nothing stood there before: it is either deleted, or its delete
            // failed with listError. When neither happened, the list was kept.
            if (outcome.listRemoved) return ours + L"，写入前这里没有列表，已将它删除。";
            if (outcome.listError != 0)
                return ours + L"，写入前这里没有列表，但没能删除它：" +
                       FailureReason(FileAction::Delete, outcome.listError);
            return ours +
                   L"，但与该主题自己的列表不同（可能含有客户端的包名），又没有原来的列表可以恢复，"
                   L"所以保留。";
        }
        case RestoreStep::BackupIsOurs:
            return L"备份 ClientZips.txt.bak 里是本程序写入的列表（" + Caption(outcome.ourList) +
                   L"），不是原来的列表，无法恢复，ClientZips.txt 保持原样。";
        case RestoreStep::WriteBackup:
            // A failed write of the backup's content adds that the original list is still missing.
            if (outcome.listError != 0)
                return WriteFailureMessage(PathInFolder(folder, kListFileName), outcome.listError) +
                       L"\r\n原来的列表没有恢复。";
            return L"已从备份 ClientZips.txt.bak 恢复原来的 ClientZips.txt。";
        case RestoreStep::ListIsOriginal:
            return L"ClientZips.txt 与备份相同，已经是原来的列表。";
        case RestoreStep::ListIsNewer:
            return L"ClientZips.txt 不是本程序写入的，比备份更新（可能是游戏更新后写入的），"
                   L"已保留，没有用旧的备份覆盖它。";
    }
    // Reached only for a step outside the cases above, and it gives no text.
    return std::wstring();
}

std::wstring PackagePart(const RestoreOutcome& outcome) {
    const std::vector<PackageCheck>& packages = outcome.packages;
    std::wstring text;
    const std::wstring removed = Names(packages, PackageCheck::Result::Removed);
    const std::wstring different = Names(packages, PackageCheck::Result::Different);
    const std::wstring failed = Names(packages, PackageCheck::Result::Failed);
    // The line "no package of ours" is written only when nothing was removed, nothing failed and
    // nothing was kept. So a folder holding only Different files still gets it.
    if (!removed.empty())
        text += L"\r\n已删除本程序写入的UI数据包：" + removed + L"。";
    else if (failed.empty() && outcome.keptPackage.empty())
        text += L"\r\n文件夹里没有本程序写入的UI数据包。";
    if (!outcome.keptPackage.empty())
        text += L"\r\nClientZips.txt 仍然使用UI数据包 " + WidenAscii(outcome.keptPackage) +
                L"，所以它没有删除。";
    if (!different.empty())
        text +=
            L"\r\n以下文件与本程序的UI数据包不同，不是本程序写入的，已保留：" + different + L"。";
    if (!failed.empty()) {
        // Closing the client does not help with a link: its own reason says what does.
        bool onlyLinks = true;
        for (const PackageCheck& package : packages)
            if (package.result == PackageCheck::Result::Failed &&
                ClassifyWriteError(package.error) != WriteFailure::Link)
                onlyLinks = false;
        text += onlyLinks ? L"\r\n以下文件没能删除："
                          : L"\r\n以下文件没能删除，请关闭游戏客户端后重试：";
    }
    // Each failed package gets its own line, with read or delete wording chosen by its action.
    for (const PackageCheck& package : packages) {
        if (package.result != PackageCheck::Result::Failed) continue;
        text += L"\r\n" + WidenAscii(package.fileName) +
                (package.action == FileAction::Read ? L"：无法读取，" : L"：无法删除，") +
                FailureReason(package.action, package.error);
    }
    return text;
}

}  // namespace

const wchar_t kRestoreTitle[] = L"恢复原版";

std::wstring RestoreMessage(const std::wstring& folder, const RestoreOutcome& outcome) {
    return ListPart(folder, outcome) + PackagePart(outcome);
}

std::wstring RestoreMessage(const std::wstring& folder, const RestoreResult& result) {
    // When the folder was not looked at, only the unread file and its error are told.
    if (!result.folderLookedAt)
        return RestoreReadFailureMessage(result.unreadPath, result.readError);
    return RestoreMessage(folder, result.outcome);
}

std::wstring RestoreReadFailureMessage(const std::wstring& path, unsigned long systemError) {
    return L"无法读取文件“" + path + L"”：" + FailureReason(FileAction::Read, systemError) +
           L"\r\n" + kNothingChanged;
}

}  // namespace quorvel
