#include "themes/client_list.h"

#include "platform/path_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvel {
namespace {

bool StartsWith(std::string_view bytes, std::string_view start) {
    return bytes.substr(0, start.size()) == start;
}

// The lines of a list in any of the shapes it is read in, each without its
// line break. A UTF-16 line is given narrowed: ASCII characters as they are,
// any other as the byte 0x80 (so that it shows as not ASCII). Nothing is
// copied but the line at hand.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {
        if (StartsWith(bytes, std::string_view("\xff\xfe\0\0", 4)) ||
            StartsWith(bytes, std::string_view("\0\0\xfe\xff", 4))) {
            unknownEncoding_ = true;
        } else if (StartsWith(bytes, "\xef\xbb\xbf")) {
            rest_.remove_prefix(3);
        } else if (StartsWith(bytes, "\xff\xfe") || StartsWith(bytes, "\xfe\xff")) {
            wide_ = true;
            bigEndian_ = bytes[0] == '\xfe';
            rest_.remove_prefix(2);
        }
    }

    bool unknownEncoding() const { return unknownEncoding_; }
    // UTF-16 with an odd byte at its end (known once every line is read).
    bool brokenUtf16() const { return wide_ && rest_.size() == 1; }

    // The next line into `line`; false after the last. The text after the
    // last line break is a line too (maybe empty).
    bool Next(std::string_view* line) {
        if (done_) return false;
        return wide_ ? NextWide(line) : NextNarrow(line);
    }

private:
    bool NextNarrow(std::string_view* line) {
        const size_t end = rest_.find_first_of("\r\n");
        *line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            done_ = true;
            return true;
        }
        const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
        rest_.remove_prefix(end + (crlf ? 2 : 1));
        return true;
    }

    unsigned Unit(size_t at) const {
        const auto first = static_cast<unsigned char>(rest_[at]);
        const auto second = static_cast<unsigned char>(rest_[at + 1]);
        return bigEndian_ ? (first << 8 | second) : (second << 8 | first);
    }

    bool NextWide(std::string_view* line) {
        line_.clear();
        while (rest_.size() >= 2) {
            const unsigned unit = Unit(0);
            rest_.remove_prefix(2);
            if (unit == '\n' || unit == '\r') {
                if (unit == '\r' && rest_.size() >= 2 && Unit(0) == '\n') rest_.remove_prefix(2);
                *line = line_;
                return true;
            }
            line_ += unit < 0x80 ? static_cast<char>(unit) : '\x80';
        }
        done_ = true;
        *line = line_;
        return true;
    }

    std::string_view rest_;
    std::string line_;
    bool wide_ = false;
    bool bigEndian_ = false;
    bool unknownEncoding_ = false;
    bool done_ = false;
};

// What a line holds that no name may: the first such fault.
ListFault FaultIn(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) return ListFault::Nul;
        if (byte >= 0x80) return ListFault::NotAscii;
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return ListFault::Control;
    }
    return ListFault::None;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// True when a line holds something besides blanks and NUL bytes.
bool HoldsSomething(std::string_view line) {
    for (const char c : line)
        if (!IsBlank(c) && c != '\0') return true;
    return false;
}

// The package a line names: blanks around it taken off.
std::string_view NameOf(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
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

bool NamesAZip(std::string_view line) {
    const std::string_view name = NameOf(line);
    constexpr std::string_view kZip = ".zip";
    return name.size() > kZip.size() && SameName(name.substr(name.size() - kZip.size()), kZip);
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
    std::string_view rest = themes[0].clientZipsText;  // ASCII lines joined by CR LF
    for (size_t end = 0; end != std::string_view::npos; rest.remove_prefix(end + 2)) {
        end = rest.find("\r\n");
        const std::string_view name = NameOf(rest.substr(0, end));
        if (!ThemeOfPackage(name, themes)) names.push_back(name);
        if (end == std::string_view::npos) break;
    }
    return names;
}

bool IsStandardName(std::string_view name, const std::vector<std::string_view>& standard) {
    for (std::string_view known : standard)
        if (SameName(name, known)) return true;
    return false;
}

// One pass over a list: what ClassifyList and IsPackageList go by. Without
// `themes`, the themes are not looked for.
ListContent Scan(std::string_view bytes, const ThemeList* themes, bool* namesAZip) {
    *namesAZip = false;
    ListContent content{ListKind::Foreign, nullptr};
    LineReader reader(bytes);
    if (reader.unknownEncoding()) {
        content.kind = ListKind::Unreadable;
        content.fault = ListFault::UnknownEncoding;
        content.faultLine = 1;
        return content;
    }
    const std::vector<std::string_view> standard =
        themes ? StandardNames(*themes) : std::vector<std::string_view>{};
    bool something = false;
    size_t number = 0;
    std::string_view line;
    while (reader.Next(&line)) {
        ++number;
        something = something || HoldsSomething(line);
        const ListFault fault = FaultIn(line);
        if (fault != ListFault::None && content.fault == ListFault::None) {
            content.fault = fault;
            content.faultLine = number;
        }
        *namesAZip = *namesAZip || NamesAZip(line);
        const std::string_view name = NameOf(line);
        if (!themes || name.empty()) continue;
        const Theme* theme = ThemeOfPackage(name, *themes);
        if (!content.theme) content.theme = theme;
        if (!theme && !IsStandardName(name, standard)) ++content.ownNames;
    }
    if (reader.brokenUtf16() && content.fault == ListFault::None) {
        content.fault = ListFault::BrokenUtf16;
        content.faultLine = number;
    }
    if (!something) {
        content = ListContent{ListKind::Foreign, nullptr};
    } else if (content.fault != ListFault::None) {
        content.kind = ListKind::Unreadable;
    } else if (*namesAZip) {
        content.kind = content.theme ? ListKind::Ours : ListKind::Client;
    }
    if (content.kind != ListKind::Ours) {
        content.theme = nullptr;
        content.ownNames = 0;
    }
    if (content.kind != ListKind::Unreadable) {
        content.fault = ListFault::None;
        content.faultLine = 0;
    }
    return content;
}

// Exactly the standard names, each once, in any order and letter case.
bool HoldsExactlyTheStandardNames(std::string_view bytes, const ThemeList& themes) {
    const std::vector<std::string_view> standard = StandardNames(themes);
    std::vector<bool> seen(standard.size(), false);
    size_t count = 0;
    LineReader reader(bytes);
    std::string_view line;
    while (reader.Next(&line)) {
        const std::string_view name = NameOf(line);
        if (name.empty()) continue;
        if (++count > standard.size()) return false;
        size_t i = 0;
        while (i < standard.size() && (seen[i] || !SameName(name, standard[i]))) ++i;
        if (i == standard.size()) return false;
        seen[i] = true;
    }
    return count == standard.size();
}

}  // namespace

bool IsPackageList(std::string_view bytes) {
    bool namesAZip = false;
    const ListKind kind = Scan(bytes, nullptr, &namesAZip).kind;
    return kind == ListKind::Client || (kind == ListKind::Unreadable && namesAZip);
}

std::wstring PathInFolder(const std::wstring& folder, std::string_view fileName) {
    return JoinPath(folder, WidenAscii(fileName));
}

ListContent ClassifyList(std::string_view bytes, const ThemeList& themes) {
    bool namesAZip = false;
    ListContent content = Scan(bytes, &themes, &namesAZip);
    if (content.kind == ListKind::Ours) content.standard = bytes == content.theme->clientZipsText;
    return content;
}

ClientListChoice ChooseClientList(std::optional<std::string_view> list,
                                  std::optional<std::string_view> backup, const ThemeList& themes) {
    ClientListChoice choice;
    const ListContent listContent =
        list ? ClassifyList(*list, themes) : ListContent{ListKind::Foreign, nullptr};
    const ListKind listKind = listContent.kind;
    if (listKind == ListKind::Client) {
        choice.names = ListFile::List;
        return choice;
    }
    if (listKind == ListKind::Unreadable) {
        choice.unreadable = ListFile::List;
        choice.content = listContent;
        return choice;
    }
    const ListContent backupContent =
        backup ? ClassifyList(*backup, themes) : ListContent{ListKind::Foreign, nullptr};
    if (backupContent.kind == ListKind::Client) {
        choice.names = ListFile::Backup;
    } else if (listKind == ListKind::Ours) {
        choice.names = ListFile::List;
    } else if (backupContent.kind == ListKind::Unreadable) {
        choice.unreadable = ListFile::Backup;
        choice.content = backupContent;
    }
    return choice;
}

std::string ListToApply(const Theme& theme, std::optional<std::string_view> clientList,
                        const ThemeList& themes) {
    if (!clientList || HoldsExactlyTheStandardNames(*clientList, themes))
        return std::string(theme.clientZipsText);
    // Two passes, so that no line is kept in between: the first finds where
    // the theme's package goes and how long the list is, the second writes it.
    auto kept = [&](std::string_view line) {
        const std::string_view name = NameOf(line);
        return !name.empty() && !ThemeOfPackage(name, themes);
    };
    constexpr size_t kThemeLine = 19;  // where the standard list has the theme's package
    size_t lines = 0;
    size_t size = theme.packageFileName.size();
    size_t at = std::string_view::npos;
    std::string_view line;
    for (LineReader reader(*clientList); reader.Next(&line);) {
        if (!kept(line)) continue;
        ++lines;
        size += line.size() + 2;
        if (at == std::string_view::npos && SameName(NameOf(line), "Datas1.zip")) at = lines;
    }
    if (at == std::string_view::npos) at = std::min(kThemeLine - 1, lines);
    std::string text;
    text.reserve(size);
    auto put = [&text](std::string_view next) {
        if (!text.empty()) text += "\r\n";
        text += next;
    };
    size_t index = 0;
    for (LineReader reader(*clientList); reader.Next(&line);) {
        if (!kept(line)) continue;
        if (index++ == at) put(theme.packageFileName);
        put(line);
    }
    if (index == at) put(theme.packageFileName);
    return text;
}

BackupStep DecideBackup(std::optional<std::string_view> list,
                        std::optional<std::string_view> backup, const ThemeList& themes) {
    if (!list) return BackupStep::Keep;
    const ListKind kind = ClassifyList(*list, themes).kind;
    if (kind == ListKind::Ours) return BackupStep::Keep;
    if (!backup) return BackupStep::Replace;
    if (*backup == *list) return BackupStep::Keep;
    // The client's list, read or not: the newest (e.g. after a client update).
    if (kind != ListKind::Foreign) return BackupStep::Replace;
    // A file that is no package list (a damaged one) never takes the place
    // of a backup that holds names: restoring must give the game a working
    // list, and no name is lost.
    const ListKind backupKind = ClassifyList(*backup, themes).kind;
    return backupKind == ListKind::Client || backupKind == ListKind::Unreadable
               ? BackupStep::Keep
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
