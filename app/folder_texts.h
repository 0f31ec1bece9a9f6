#pragma once
// The words about a chosen folder: the hint under the folder box, the
// question before writing into a folder without a ClientZips.txt, and the
// request to choose one. Plain data: no Windows header, so these texts are
// tested on every platform.

#include <string>
#include <string_view>

#include "gamefolder/folder_check.h"

namespace quorvel {

// What the line under the folder box says about the chosen folder.
struct FolderHint {
    std::wstring text;
    bool warning;  // shown in red
};
FolderHint HintForFolder(const FolderFacts& facts);

// The Yes/No question before writing `fileName` into a folder without a
// ClientZips.txt ("No" is the default).
extern const wchar_t kNotGameFolderTitle[];
std::wstring NotGameFolderQuestion(const std::wstring& folder, std::string_view fileName);

// Shown when the directory box is empty (the folder picker was cancelled).
extern const wchar_t kChooseFolderMessage[];

}  // namespace quorvel
