// libFuzzer target for the reading of a game folder's ClientZips.txt and
// its backup: classifying a list in any shape, choosing whose names apply
// keeps, the list apply writes and the backup and restore decisions.
// Checks the invariants that apply relies on, not just the absence of
// crashes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "themes/client_list.h"

using namespace quorvel;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string_view NoPackage(int) {
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ThemeList themes = MakeThemeCatalog(NoPackage);
    FuzzedDataProvider input(data, size);
    const int number = input.ConsumeIntegralInRange(1, kThemeCount);
    const bool haveBackup = input.ConsumeBool();
    const std::string backupBytes = input.ConsumeRandomLengthString(4096);
    const std::string list = input.ConsumeRemainingBytesAsString();
    const std::optional<std::string_view> backup =
        haveBackup ? std::optional<std::string_view>(backupBytes) : std::nullopt;

    const ListContent content = ClassifyList(list, themes);
    Check((content.kind == ListKind::Ours) == (content.theme != nullptr));
    Check((content.kind == ListKind::Unreadable) == (content.fault != ListFault::None));
    if (content.kind == ListKind::Client) Check(IsPackageList(list));

    const ClientListChoice choice = ChooseClientList(list, backup, themes);
    Check(choice.names == ListFile::None || choice.unreadable == ListFile::None);
    if (content.kind == ListKind::Unreadable) Check(choice.unreadable == ListFile::List);
    if (choice.unreadable != ListFile::None) return 0;
    std::optional<std::string_view> client;
    if (choice.names == ListFile::List) client = list;
    if (choice.names == ListFile::Backup) client = backup;
    if (choice.names == ListFile::Backup) Check(ClassifyList(*backup, themes).kind == ListKind::Client);

    // What apply writes is ASCII text naming the theme, and read back as ours.
    const Theme& theme = themes[number - 1];
    const std::string applied = ListToApply(theme, client, themes);
    for (const char c : applied) Check(static_cast<unsigned char>(c) < 0x80 && c != '\0');
    const ListContent written = ClassifyList(applied, themes);
    Check(written.kind == ListKind::Ours && written.theme == &theme);
    DecideBackup(list, backup, themes);
    DecideRestore(list, backup, themes);
    return 0;
}
