#pragma once
// The text of paths: joining a folder and a name, the folder that holds a
// path, a path's last name, and ASCII names as wide text. No Windows
// header: it is tested on every platform. A backslash and a slash both
// separate names.

#include <string>
#include <string_view>

namespace quorvel {

// `folder` and `name` with one backslash between them; none is added when
// `folder` ends in one already (a drive root, "C:\" + "a" = "C:\a"). An
// empty folder gives "\name".
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// The folder that holds `path`: all before its last separator ("C:\a\b"
// gives "C:\a"). A drive root keeps its backslash ("C:\a" and "\\?\C:\a"
// give "C:\" and "\\?\C:\"), as the folder picker gives a root. Empty when
// `path` has no separator.
std::wstring ParentFolder(std::wstring_view path);

// The last name of a folder path, separators at its end left out
// ("C:\a\b\" gives "b"); empty for a drive root ("C:\", "C:").
std::wstring_view LastName(std::wstring_view folder);

// An ASCII name (a package file name) as wide text, character by character.
std::wstring WidenAscii(std::string_view ascii);

}  // namespace quorvel
