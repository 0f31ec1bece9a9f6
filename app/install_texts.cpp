/*
 * Turns an InstallOutcome into what load and apply show. A failed outcome gets a message chosen by
 * its failure kind. A written one gets a success text: load has one only for theme 1, apply only
 * for the other themes.
 */
#include "app/install_texts.h"

#include "app/failure_texts.h"

namespace quorvel {

const wchar_t kMissingPackageMessage[] = L"程序内缺少该主题的数据包，无法加载。请重新下载本程序。";

namespace {

// Why the command failed; empty when it did not.
std::wstring FailureMessage(const InstallOutcome& outcome) {
    using Failure = InstallOutcome::Failure;
    switch (outcome.failure) {
        case Failure::None:
            break;
        case Failure::MissingPackage:
            return kMissingPackageMessage;
        case Failure::Write:
            return WriteFailureMessage(outcome.path, outcome.error);
        case Failure::Backup:
            return BackupFailureMessage(outcome.path, outcome.backupPath, outcome.error);
        case Failure::UnreadableList:
            return UnreadableListMessage(outcome.path, outcome.fault, outcome.faultLine);
    }
    // None gives the empty string, which means nothing is shown.
    return std::wstring();
}

}  // namespace

std::wstring LoadMessage(const Theme& theme, const InstallOutcome& outcome) {
    // `written()` decides, and a failure message always wins over any success text.
    if (!outcome.written()) return FailureMessage(outcome);
    return theme.number == 1 ? L"加载UI成功" : L"";
}

std::wstring ApplyMessage(const Theme& theme, const InstallOutcome& outcome) {
    if (!outcome.written()) return FailureMessage(outcome);
    return theme.number != 1 ? L"应用成功！祝您游戏愉快！" : L"";
}

std::wstring BackupFailureMessage(const std::wstring& listPath, const std::wstring& backupPath,
                                  unsigned long systemError) {
    // Every FailureReason text ends with its own full stop, so the closing sentence is joined with
    // no separator.
    return L"无法把原有的“" + listPath + L"”备份为“" + backupPath + L"”：" +
           FailureReason(FileAction::Write, systemError) +
           L"为保护您原有的列表，本次没有写入新的列表。";
}

std::wstring UnreadableListMessage(const std::wstring& path, ListFault fault, std::size_t line) {
    // ListFaultReason ends without punctuation, so the full stop is added here before the advice.
    return L"无法把“" + path + L"”读作包列表：" + ListFaultReason(fault, line) +
           L"。为了不丢失其中的包名，本次没有写入新的列表。请用记事本打开它，改正后另存为 ANSI、"
           L"UTF-8 或 Unicode 编码，再点击“应用该UI”。";
}

}  // namespace quorvel
