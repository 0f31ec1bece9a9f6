#include "themes/client_list.h"

#include "platform/path_text.h"

#include <algorithm>
#include <cstddef>

namespace quorvel {
namespace {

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

// One line of a list without its line break.
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (true) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// The package a line names: blanks around it taken off.
std::string_view NameOf(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The theme whose package `name` is, or nullptr.
const Theme* ThemeOfPackage(std::string_view name, const ThemeList& themes) {
    for (const Theme& theme : themes)
        if (SameName(name, theme.packageFileName)) return &theme;
    return nullptr;
}

// The client's standard names: those of a theme's own list but its package.
std::vector<std::string_view> StandardNames(const ThemeList& themes) {
    std::vector<std::string_view> names;
    for (std::string_view line : Lines(themes[0].clientZipsText))
        if (!ThemeOfPackage(NameOf(line), themes)) names.push_back(NameOf(line));
    return names;
}

bool IsStandardName(std::string_view name, const std::vector<std::string_view>& standard) {
    for (std::string_view known : standard)
        if (SameName(name, known)) return true;
    return false;
}

// The names that the list's lines give, blank lines left out.
std::vector<std::string_view> Names(std::string_view bytes) {
    std::vector<std::string_view> names;
    for (std::string_view line : Lines(bytes))
        if (!NameOf(line).empty()) names.push_back(NameOf(line));
    return names;
}

// Exactly the standard names, each once, in any order and letter case.
bool HoldsExactlyTheStandardNames(std::string_view bytes, const ThemeList& themes) {
    const std::vector<std::string_view> standard = StandardNames(themes);
    const std::vector<std::string_view> names = Names(bytes);
    if (names.size() != standard.size()) return false;
    std::vector<bool> seen(standard.size(), false);
    for (std::string_view name : names) {
        size_t i = 0;
        while (i < standard.size() && (seen[i] || !SameName(name, standard[i]))) ++i;
        if (i == standard.size()) return false;
        seen[i] = true;
    }
    return true;
}

}  // namespace

bool IsPackageList(std::string_view bytes) {
    return IsText(bytes) && NamesAZip(bytes);
}

std::wstring PathInFolder(const std::wstring& folder, std::string_view fileName) {
    return JoinPath(folder, WidenAscii(fileName));
}

ListContent ClassifyList(std::string_view bytes, const ThemeList& themes) {
    if (!IsPackageList(bytes)) return {ListKind::Foreign, nullptr};
    const Theme* theme = nullptr;
    for (std::string_view name : Names(bytes))
        if ((theme = ThemeOfPackage(name, themes))) break;
    if (!theme) return {ListKind::Client, nullptr};
    ListContent content{ListKind::Ours, theme};
    content.standard = bytes == theme->clientZipsText;
    if (!content.standard) {
        const std::vector<std::string_view> standard = StandardNames(themes);
        for (std::string_view name : Names(bytes))
            if (!ThemeOfPackage(name, themes) && !IsStandardName(name, standard))
                ++content.ownNames;
    }
    return content;
}

std::optional<std::string_view> ClientListOf(std::optional<std::string_view> list,
                                             std::optional<std::string_view> backup,
                                             const ThemeList& themes) {
    if (list && ClassifyList(*list, themes).kind == ListKind::Client) return list;
    if (backup && ClassifyList(*backup, themes).kind == ListKind::Client) return backup;
    return std::nullopt;
}

std::string ListToApply(const Theme& theme, std::optional<std::string_view> clientList,
                        const ThemeList& themes) {
    if (!clientList || HoldsExactlyTheStandardNames(*clientList, themes))
        return std::string(theme.clientZipsText);
    constexpr size_t kThemeLine = 19;  // where the standard list has the theme's package
    std::vector<std::string_view> kept;
    size_t at = std::string_view::npos;
    for (std::string_view line : Lines(*clientList)) {
        const std::string_view name = NameOf(line);
        if (name.empty() || ThemeOfPackage(name, themes)) continue;
        kept.push_back(line);
        if (at == std::string_view::npos && SameName(name, "Datas1.zip")) at = kept.size();
    }
    if (at == std::string_view::npos) at = std::min(kThemeLine - 1, kept.size());
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), theme.packageFileName);
    std::string text;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) text += "\r\n";
        text += kept[i];
    }
    return text;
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
