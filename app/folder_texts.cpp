/*
 * Picks the hint line's text and its red flag from the folder check's facts. It looks first at
 * whether the folder exists and its ClientZips.txt can be read, then at the kind of list that was
 * read. The backup beside the list and the presence of the theme's package refine the answer. The
 * file also builds the question asked before writing into a folder that has no list.
 */
#include "app/folder_texts.h"

#include "app/failure_texts.h"
#include "platform/path_text.h"

namespace quorvel {

const wchar_t kNotGameFolderTitle[] = L"这可能不是游戏目录";

const wchar_t kChooseFolderMessage[] = L"请先点击“浏览”选择游戏目录。";

FolderHint HintForFolder(const FolderFacts& facts) {
    const ListContent& content = facts.content;
    // Only ListRead goes on to the content; the other states answer without looking at it.
    switch (facts.state) {
        case FolderState::Missing:
            return {L"找不到这个文件夹，请重新选择游戏目录", true};
        case FolderState::NoList:
            return {L"这个文件夹里没有 ClientZips.txt，看起来不是游戏目录", true};
        case FolderState::ListUnreadable:
            // Not red: the list exists and may only be held open by the game.
            return {L"已找到 ClientZips.txt，但无法读取（可能正被游戏使用）", false};
        case FolderState::ListRead:
            break;
    }
    switch (content.kind) {
        // For Ours, `content.theme` is dereferenced for its caption and package name.
        case ListKind::Ours: {
            std::wstring text = L"已应用：" + std::wstring(content.theme->caption);
            // Applied, but the theme's package file is absent, so the hint is red and asks for a
            // load first.
            if (!facts.packagePresent)
                return {text + L"（缺少 " + WidenAscii(content.theme->packageFileName) +
                            L"，请先加载UI）",
                        true};
            if (content.standard) return {text + L"（标准列表）", false};
            // With ownNames 3, the hint says that 3 packages outside the standard list were kept.
            return {text + L"（游戏自己的列表，保留了其中 " + std::to_wstring(content.ownNames) +
                        L" 个标准列表之外的包）",
                    false};
        }
        case ListKind::Client:
            // A backup equal to the list means the original is back, so there is no warning. A
            // differing backup means the game rewrote the applied list, so the hint is red.
            if (facts.backup == BackupBeside::SameAsList)
                return {
                    L"ClientZips.txt 已是游戏自己的原列表（与备份相同，如恢复原版后），"
                    L"本程序的UI未应用",
                    false};
            if (facts.backup == BackupBeside::Other)
                return {
                    L"UI已不再生效：ClientZips.txt 又是游戏自己的列表了（如游戏更新后），"
                    L"点击“应用该UI”即可重新应用",
                    true};
            return {L"已找到游戏的 ClientZips.txt，尚未应用本程序的UI", false};
        case ListKind::Unreadable:
            return {L"ClientZips.txt 无法读作包列表：" +
                        ListFaultReason(content.fault, content.faultLine) +
                        L"。“应用该UI”不会改写它",
                    true};
        case ListKind::Foreign:
            break;
    }
    // Foreign falls through to the red "does not look like the game's list" text.
    return {L"ClientZips.txt 的内容不像游戏的包列表，请确认游戏目录", true};
}

std::wstring NotGameFolderQuestion(const std::wstring& folder, std::string_view fileName) {
    return L"“" + folder + L"”里没有 ClientZips.txt，看起来不是游戏目录。\r\n\r\n仍要把 " +
           WidenAscii(fileName) + L" 写入这个文件夹吗？";
}

}  // namespace quorvel
