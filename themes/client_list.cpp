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

const wchar_t kNotGameFolderTitle[] = L"这可能不是游戏目录";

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

FolderHint HintForFolder(FolderState state, const ListContent& content, bool packagePresent) {
    switch (state) {
        case FolderState::Missing:
            return {L"找不到这个文件夹，请重新选择游戏目录", true};
        case FolderState::NoList:
            return {L"这个文件夹里没有 ClientZips.txt，看起来不是游戏目录", true};
        case FolderState::ListUnreadable:
            return {L"已找到 ClientZips.txt，但无法读取（可能正被游戏使用）", false};
        case FolderState::ListRead:
            break;
    }
    switch (content.kind) {
        case ListKind::Ours: {
            std::wstring text = L"已应用：" + std::wstring(content.theme->caption);
            if (packagePresent) return {text, false};
            return {text + L"（缺少 " + Widen(content.theme->packageFileName) + L"，请先加载UI）",
                    true};
        }
        case ListKind::Client:
            return {L"已找到游戏的 ClientZips.txt，尚未应用本程序的UI", false};
        case ListKind::Foreign:
            break;
    }
    return {L"ClientZips.txt 的内容不像游戏的包列表，请确认游戏目录", true};
}

std::wstring NotGameFolderQuestion(const std::wstring& folder, std::string_view fileName) {
    return L"“" + folder + L"”里没有 ClientZips.txt，看起来不是游戏目录。\r\n\r\n仍要把 " +
           Widen(fileName) + L" 写入这个文件夹吗？";
}

}  // namespace quorvel
