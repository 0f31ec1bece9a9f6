#include "themes/client_list.h"

#include "platform/path_join.h"

namespace quorvel {
namespace {

std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Text lines may hold any byte of a multi-byte code page, tabs and line
// breaks, but no other control character: a NUL byte or the like means the
// file is no text.
bool IsText(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') return false;
    }
    return true;
}

bool EndsWithZip(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    constexpr std::string_view kZip = ".zip";
    if (line.size() <= kZip.size()) return false;
    const std::string_view end = line.substr(line.size() - kZip.size());
    for (size_t i = 0; i < kZip.size(); ++i) {
        char c = end[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kZip[i]) return false;
    }
    return true;
}

bool NamesAZip(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        if (EndsWithZip(bytes.substr(0, end))) return true;
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

bool IsPackageList(std::string_view bytes) {
    return IsText(bytes) && NamesAZip(bytes);
}

std::wstring PathInFolder(const std::wstring& folder, std::string_view fileName) {
    return JoinPath(folder, Widen(fileName));
}

ListContent ClassifyList(std::string_view bytes, const ThemeList& themes) {
    for (const Theme& theme : themes)
        if (bytes == theme.clientZipsText) return {ListKind::Ours, &theme};
    if (IsPackageList(bytes)) return {ListKind::Client, nullptr};
    return {ListKind::Foreign, nullptr};
}

BackupStep DecideBackup(std::optional<std::string_view> list,
                        std::optional<std::string_view> backup, const ThemeList& themes) {
    if (!list) return BackupStep::Keep;
    const ListKind kind = ClassifyList(*list, themes).kind;
    if (kind == ListKind::Ours) return BackupStep::Keep;
    if (!backup) return BackupStep::Replace;
    if (*backup == *list) return BackupStep::Keep;
    if (kind == ListKind::Client) return BackupStep::Replace;  // e.g. a client update
    // A file that is no package list (a damaged one) never takes the place
    // of a backup that is one: restoring must give the game a working list.
    return ClassifyList(*backup, themes).kind == ListKind::Client ? BackupStep::Keep
                                                                  : BackupStep::Replace;
}

RestoreStep DecideRestore(std::optional<std::string_view> list,
                          std::optional<std::string_view> backup, const ThemeList& themes) {
    if (!backup) return RestoreStep::NoBackup;
    if (ClassifyList(*backup, themes).kind == ListKind::Ours) return RestoreStep::BackupIsOurs;
    if (!list) return RestoreStep::WriteBackup;
    if (*list == *backup) return RestoreStep::ListIsOriginal;
    // A list that apply would have kept as the newer backup is itself the
    // original now; anything apply would not keep gives way to the backup.
    return DecideBackup(list, backup, themes) == BackupStep::Replace ? RestoreStep::ListIsNewer
                                                                     : RestoreStep::WriteBackup;
}

}  // namespace quorvel
