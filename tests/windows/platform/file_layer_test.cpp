// The file layer on real files: the path form every system call gets, and
// what it refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace quorvel {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Records the path of every file call that the program makes through its
// import table, then calls the real function. Wine takes long paths without
// the "\\?\" form, so what the calls do cannot show whether they would work
// on Windows; the paths they are given can.
class PathRecorder {
public:
    // Patches six kernel32 imports of this program by name. A name that is not found gets no slot
    // and leaves its original pointer null, which complete() then reports. active_ is set last, so
    // a call made while patching reaches the real function and is not recorded.
    PathRecorder() {
        Patch("CreateFileW", reinterpret_cast<void*>(&RecordCreateFile), &createFile_);
        Patch("DeleteFileW", reinterpret_cast<void*>(&RecordDeleteFile), &deleteFile_);
        Patch("MoveFileExW", reinterpret_cast<void*>(&RecordMoveFile), &moveFile_);
        Patch("GetFileAttributesW", reinterpret_cast<void*>(&RecordAttributes), &attributes_);
        Patch("GetFileAttributesExW", reinterpret_cast<void*>(&RecordAttributesEx), &attributesEx_);
        Patch("FindFirstFileExW", reinterpret_cast<void*>(&RecordFindFirst), &findFirst_);
        active_ = this;
    }
    // active_ is cleared before the slots are restored, so calls made after this point are not
    // recorded. Each slot gets back the pointer it held before Patch overwrote it.
    ~PathRecorder() {
        active_ = nullptr;
        for (const Slot& slot : patched_) Write(slot.address, slot.original);
    }
    // Copying is deleted because each copy would restore the same slots and clear active_ while
    // another recorder still relied on them.
    PathRecorder(const PathRecorder&) = delete;
    PathRecorder& operator=(const PathRecorder&) = delete;

    // Patch pushes one slot for each function it finds and returns at the first match, so six
    // slots means every name was found.
    bool complete() const { return patched_.size() == 6; }
    struct Call {
        std::string function;
        std::wstring path;
    };
    // Holds one entry per path argument, in call order. MoveFileExW adds two entries, source then
    // target.
    std::vector<Call> calls;

private:
    struct Slot {
        void** address;
        void* original;
    };

    // Opens the pointer for writing and then puts back the earlier protection. If VirtualProtect
    // refuses, nothing is written.
    static void Write(void** address, void* value) {
        DWORD previous = 0;
        if (!VirtualProtect(address, sizeof(void*), PAGE_READWRITE, &previous)) return;
        *address = value;
        VirtualProtect(address, sizeof(void*), previous, &previous);
    }

    // Points this program's import of kernel32's `function` at `replacement`.
    template <typename Function>
    void Patch(const char* function, void* replacement, Function* original) {
        // Walks from the DOS header through e_lfanew to the NT headers and their import directory.
        // The descriptor list ends at the first entry whose Name is zero. Only modules named
        // kernel32.dll, compared without case, are searched.
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             module->Name; ++module) {
            if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "kernel32.dll") != 0)
                continue;
            // OriginalFirstThunk lists the imported names and FirstThunk the addresses the loader
            // filled in. The two are walked in step, so the same index refers to the same
            // function. Imports by ordinal have no name to compare and are passed over.
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
                // The loaded address is kept twice before it is overwritten: in the typed static
                // that the Record functions call through, and in patched_ for the destructor to
                // restore.
                auto** address = reinterpret_cast<void**>(&slots->u1.Function);
                *original = reinterpret_cast<Function>(*address);
                patched_.push_back({address, *address});
                Write(address, replacement);
                return;
            }
        }
    }

    // A null path is stored as "<null>" rather than building a wstring from null. Such an entry
    // then fails the test's prefix check.
    static void Add(const char* function, const wchar_t* path) {
        if (active_) active_->calls.push_back({function, path ? path : L"<null>"});
    }

    // Each Record function calls through the saved original. Calling CreateFileW by name from this
    // module would go through the patched slot again and land back here.
    static HANDLE WINAPI RecordCreateFile(LPCWSTR name, DWORD access, DWORD share,
                                          LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                          DWORD flags, HANDLE templateFile) {
        Add("CreateFileW", name);
        return createFile_(name, access, share, security, disposition, flags, templateFile);
    }
    static BOOL WINAPI RecordDeleteFile(LPCWSTR name) {
        Add("DeleteFileW", name);
        return deleteFile_(name);
    }
    static BOOL WINAPI RecordMoveFile(LPCWSTR from, LPCWSTR to, DWORD flags) {
        Add("MoveFileExW", from);
        Add("MoveFileExW", to);
        return moveFile_(from, to, flags);
    }
    static DWORD WINAPI RecordAttributes(LPCWSTR name) {
        Add("GetFileAttributesW", name);
        return attributes_(name);
    }
    static BOOL WINAPI RecordAttributesEx(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
        Add("GetFileAttributesExW", name);
        return attributesEx_(name, level, data);
    }
    static HANDLE WINAPI RecordFindFirst(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data,
                                         FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
        Add("FindFirstFileExW", name);
        return findFirst_(name, level, data, search, filter, flags);
    }

    // An import slot can hold only a plain function pointer, so the Record functions are static
    // and reach the instance through active_. This allows one active recorder at a time.
    static inline PathRecorder* active_ = nullptr;
    static inline decltype(&CreateFileW) createFile_ = nullptr;
    static inline decltype(&DeleteFileW) deleteFile_ = nullptr;
    static inline decltype(&MoveFileExW) moveFile_ = nullptr;
    static inline decltype(&GetFileAttributesW) attributes_ = nullptr;
    static inline decltype(&GetFileAttributesExW) attributesEx_ = nullptr;
    static inline decltype(&FindFirstFileExW) findFirst_ = nullptr;
    std::vector<Slot> patched_;
};

// A folder inside `base` whose path is `length` characters long, made in
// steps of names of at most 200 characters.
std::wstring MakeLongFolder(const std::wstring& base, std::size_t length) {
    std::wstring path = base;
    while (path.size() < length) {
        const std::size_t step = std::min<std::size_t>(length - path.size() - 1, 200);
        path += L"\\" + std::wstring(std::max<std::size_t>(step, 1), L'f');
        if (!CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) return std::wstring();
    }
    return path;
}

TEST(FileLayer, EveryCallPastMaxPathGetsTheLongForm) {
    TempFolder temp(L"long-form");
    // At 300 characters, the folder and every file inside it are longer than MAX_PATH (260), so
    // each call must use the long form.
    const std::wstring folder = MakeLongFolder(temp.path(), 300);
    ASSERT_FALSE(folder.empty());
    const std::wstring list = folder + L"\\ClientZips.txt";
    const std::wstring package = folder + L"\\_MNUI.zip";

    std::vector<PathRecorder::Call> calls;
    std::vector<std::wstring> names;
    {
        // The recorder lives only in this block. calls is copied out before the destructor
        // restores the imports, so the checks below run on the real functions.
        PathRecorder recorder;
        ASSERT_TRUE(recorder.complete()) << "not every file function is imported from kernel32";
        unsigned long error = 0;
        EXPECT_TRUE(WriteFileAtomically(list, "client list", &error)) << error;
        // The second write goes over a file that already exists, and the read below must return
        // this newer text.
        EXPECT_TRUE(WriteFileAtomically(list, "replaced list", &error)) << error;
        EXPECT_TRUE(WriteFileAtomically(package, "PK package", &error)) << error;
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(list, 100, &bytes, &error), FileRead::Read) << error;
        EXPECT_EQ(bytes, "replaced list");
        EXPECT_EQ(LookAtPath(list).kind, PathKind::File);
        EXPECT_TRUE(IsFolder(folder));
        EXPECT_TRUE(ListFolder(folder, [&](const WIN32_FIND_DATAW& entry) {
            names.push_back(entry.cFileName);
            return true;
        }));
        EXPECT_EQ(RemoveFileIfItHolds(package, "other bytes", &error), Removal::Different);
        EXPECT_EQ(RemoveFileIfItHolds(package, "PK package", &error), Removal::Removed) << error;
        EXPECT_EQ(LookAtPath(package).kind, PathKind::Missing);
        // For a plain file, access denied comes back unchanged. For a folder at the same path it
        // becomes kFolderInsteadOfFile (see the second test).
        EXPECT_EQ(ExplainReplaceError(list, ERROR_ACCESS_DENIED),
                  static_cast<unsigned long>(ERROR_ACCESS_DENIED));
        calls = recorder.calls;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), L"ClientZips.txt"), names.end());

    std::vector<std::string> seen;
    for (const PathRecorder::Call& call : calls) {
        if (std::find(seen.begin(), seen.end(), call.function) == seen.end())
            seen.push_back(call.function);
        // rfind with position 0 returns 0 only when the path starts with \\?\. The message gives
        // the path's length rather than the path itself.
        EXPECT_EQ(call.path.rfind(L"\\\\?\\", 0), 0u)
            << call.function << " got a path of " << call.path.size() << " characters without \\\\?\\";
    }
    // DeleteFileW is not required here, so a file layer that never calls it does not fail this
    // check.
    for (const char* function : {"CreateFileW", "MoveFileExW", "GetFileAttributesW",
                                 "GetFileAttributesExW", "FindFirstFileExW"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), function), seen.end())
            << function << " was not called: the test no longer covers it";
}

// A folder where a file should be, and a file too large to be what is
// asked for, are named as such, and nothing changes.
TEST(FileLayer, RefusalsNameTheirCauseAndChangeNothing) {
    // The folder takes the list's file name and holds a file. That file must still be there at the
    // end, showing that no refusal removed anything.
    TempFolder folder(L"refusals");
    const std::wstring asFolder = folder.file(L"ClientZips.txt");
    ASSERT_TRUE(CreateDirectoryW(asFolder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(asFolder + L"\\inside.txt", "kept"));
    const std::wstring large = folder.file(L"large.txt");
    // 101 bytes is one byte over the limit of 100 used below.
    ASSERT_TRUE(WriteFileBytes(large, std::string(101, 'x')));

    // The buffer starts non-empty so the check can show that a failed read clears it.
    std::string bytes = "earlier";
    unsigned long error = 0;
    EXPECT_EQ(ReadWholeFile(asFolder, 100, &bytes, &error), FileRead::Failed);
    EXPECT_EQ(error, kFolderInsteadOfFile);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(WriteFileAtomically(asFolder, "list", &error));
    EXPECT_EQ(error, kFolderInsteadOfFile);
    // A folder at the path is reported as Missing, not Different, and it is kept.
    EXPECT_EQ(RemoveFileIfItHolds(asFolder, "list", &error), Removal::Missing);
    EXPECT_EQ(ExplainReplaceError(asFolder, ERROR_ACCESS_DENIED), kFolderInsteadOfFile);
    EXPECT_EQ(ReadWholeFile(large, 100, &bytes, &error), FileRead::Failed);
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_FILE_TOO_LARGE));
    // A limit equal to the file's size is accepted, so the earlier limit was one short.
    EXPECT_EQ(ReadWholeFile(large, 101, &bytes, &error), FileRead::Read);
    EXPECT_EQ(bytes.size(), 101u);
    EXPECT_EQ(ReadWholeFile(folder.file(L"none.txt"), 100, &bytes, &error), FileRead::Missing);

    EXPECT_EQ(ReadFileBytes(asFolder + L"\\inside.txt"), "kept");
    EXPECT_EQ(folder.FileCount(), 1) << "a temporary file was left behind";
}

}  // namespace
}  // namespace quorvel
