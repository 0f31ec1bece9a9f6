/*
 * Sets up a drive letter mapped onto a fresh temporary folder for one test, and takes it down
 * again, with helpers that write files, set times and make folder links beneath it. Under Wine the
 * mapping and the links are Linux symbolic links made by shell scripts that RunUnixScript runs
 * through start.exe /unix. UnixPath turns Windows paths into the Linux paths those scripts need.
 * On Windows the mapping is a DefineDosDevice definition and the links are junctions built by
 * MakeJunction. The destructor undoes as much of the mapping and the folder as the constructor
 * managed to make.
 */
#include "test_drive.h"

#include "platform/scoped_handles.h"
#include "test_support.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

namespace quorvel::testing {
namespace {

using UnixNameFunction = char*(CDECL*)(const wchar_t*);

// Looks up wine_get_unix_file_name in kernel32 at run time; the result is null when kernel32 does
// not export it.
UnixNameFunction WineUnixName() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<UnixNameFunction>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
}

// GetTempPathW gives the length without the NUL, or the size it needs when the buffer is too
// small, so a result above MAX_PATH and a result of 0 both mean failure; the empty result makes
// callers fail too.
std::wstring SystemTempPath() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return {};
    return std::wstring(temp, length);  // ends in a backslash
}

// Single quotes for /bin/sh, with each inner quote written as '\'' (close, escaped quote, reopen):
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Copies each char into a wchar_t unchanged, so only ASCII text comes through as meant.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A junction `link` -> `target` through FSCTL_SET_REPARSE_POINT (needs no
// privilege on Windows; Wine 8 answers ERROR_NOT_SUPPORTED).
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // The link starts as an empty folder; setting the reparse point on it turns it into the
    // junction.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, and FILE_FLAG_OPEN_REPARSE_POINT
    // makes the handle refer to the folder itself.
    const ScopedHandle handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    if (!handle) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER's mount point form: tag, data length, reserved,
    // four name offsets and lengths, then the substitute name and an empty
    // print name, each ending in NUL.
    const WORD dataLength = static_cast<WORD>(8 + substituteBytes + 2 + 2);
    // Adds the 8-byte header (tag, data length, reserved). The zero fill supplies both NULs and
    // the reserved word, so 28 becomes a 36-byte buffer.
    std::vector<unsigned char> buffer(8 + dataLength, 0);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Written at offset 4: data length, reserved, substitute offset 0 and its length, then the
    // print name offset just past the substitute's NUL, with length 0.
    const WORD fields[] = {dataLength, 0, 0, substituteBytes,
                           static_cast<WORD>(substituteBytes + 2), 0};
    std::memcpy(buffer.data(), &tag, 4);
    std::memcpy(buffer.data() + 4, fields, sizeof fields);
    // The name data begins at 16, after the 8-byte header and the 8 bytes of offsets.
    std::memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
    DWORD returned = 0;
    return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
}

}  // namespace

// Wine allocates the returned name on the process heap, so it is copied and then freed with
// HeapFree. The result is empty when the export is absent or the path cannot be mapped.
std::string UnixPath(const std::wstring& path) {
    const UnixNameFunction unixName = WineUnixName();
    if (!unixName) return {};
    char* name = unixName(path.c_str());
    if (!name) return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// The process id and a per-call serial give each call its own marker file.
bool RunUnixScript(const std::string& script) {
    static int serial = 0;
    const std::wstring marker = SystemTempPath() + L"quorvel-unix-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++serial) + L".done";
    const std::string unixMarker = UnixPath(marker);
    // The script is placed inside a double-quoted sh -c argument, so a script that contains a
    // double quote is refused.
    if (unixMarker.empty() || script.find('"') != std::string::npos) return false;
    // "start /unix" returns before the Linux program ends: its end is seen
    // by the marker file that the script writes last.
    std::wstring command = L"start.exe /unix /bin/sh -c \"" + Widen(script) + L"; : > " +
                           Widen(Quoted(unixMarker)) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);
    // Waits up to 10 s for start.exe, then polls for the marker 400 times 50 ms, about 20 s.
    WaitForSingleObject(processHandle.get(), 10000);
    for (int i = 0; i < 400; ++i) {
        if (Exists(marker)) {
            // The marker is removed so that later runs do not find it.
            DeleteFileW(marker.c_str());
            return true;
        }
        Sleep(50);
    }
    return false;
}

// The process id and the tick count make the folder name differ between runs.
TestDrive::TestDrive() {
    const std::wstring temp = SystemTempPath();
    folder_ = temp + L"quorvel-gamefolder-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64());
    if (temp.empty() || !CreateDirectoryW(folder_.c_str(), nullptr)) {
        problem_ = "cannot make a temporary folder";
        folder_.clear();
        return;
    }
    const DWORD used = GetLogicalDrives();
    wchar_t letter = 0;
    // Takes the first letter, in the order T U V W X Y P Q R S, whose bit is clear. Bit n of
    // GetLogicalDrives stands for letter 'A'+n, so T is bit 19.
    for (const wchar_t* candidate = L"TUVWXYPQRS"; *candidate && !letter; ++candidate) {
        if (!(used & (1u << (*candidate - L'A')))) letter = *candidate;
    }
    // folder_ stays set here, so the destructor still removes the folder.
    if (!letter) {
        problem_ = "no free drive letter";
        return;
    }
    const wchar_t drive[] = {letter, L':', L'\0'};
    const std::wstring root = std::wstring(drive) + L"\\";
    if (RunningUnderWine()) {
        unixFolder_ = UnixPath(folder_);
        // The path ends in the prefix's c: link. Cutting at the last "/c:" and keeping the slash
        // leaves the dosdevices folder, and the letter plus a colon (for example "t:") becomes the
        // new link's name.
        std::string dosDevices = UnixPath(L"C:\\");  // ".../dosdevices/c:/"
        const std::size_t cut = dosDevices.rfind("/c:");
        if (unixFolder_.empty() || cut == std::string::npos) {
            problem_ = "cannot find the Wine prefix's dosdevices folder";
            return;
        }
        dosDevices.resize(cut + 1);
        const char mapping[] = {static_cast<char>(letter - L'A' + 'a'), ':', '\0'};
        unixMapping_ = dosDevices + mapping;
        if (!RunUnixScript("ln -s " + Quoted(unixFolder_) + " " + Quoted(unixMapping_))) {
            problem_ = "cannot link " + unixMapping_;
            // Cleared so the destructor does not rm an entry this object did not create.
            unixMapping_.clear();
            return;
        }
    } else if (!DefineDosDeviceW(0, drive, folder_.c_str())) {
        problem_ = "DefineDosDevice failed";
        return;
    }
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) {
        problem_ = "the mapped drive is not a fixed drive";
        root_ = root;  // still unmapped in the destructor
        return;
    }
    root_ = root;
}

// Under Wine one script removes the dosdevices link and then the folder, each only when it was
// recorded. The leading "true" keeps the script valid when neither was.
TestDrive::~TestDrive() {
    if (RunningUnderWine()) {
        std::string script = "true";
        if (!unixMapping_.empty()) script += "; rm -f " + Quoted(unixMapping_);
        if (!unixFolder_.empty()) script += "; rm -rf " + Quoted(unixFolder_);
        RunUnixScript(script);
        return;
    }
    if (!root_.empty()) {
        const std::wstring drive = root_.substr(0, 2);
        // With DDD_EXACT_MATCH_ON_REMOVE only the definition that points at folder_ is removed.
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(),
                         folder_.c_str());
    }
    if (!folder_.empty()) RemoveTree(folder_);
}

std::wstring TestDrive::Path(std::wstring_view relative) const {
    return root_ + std::wstring(relative);
}

// Creates each prefix of the path that ends at a backslash past the root, then the whole path;
// folders that already exist are accepted. "a\b" makes T:\a, then T:\a\b.
bool TestDrive::MakeFolders(std::wstring_view relative) const {
    const std::wstring path = Path(relative);
    for (std::size_t at = root_.size(); at <= path.size(); ++at) {
        if (at == path.size() || path[at] == L'\\') {
            const std::wstring part = path.substr(0, at);
            if (!CreateDirectoryW(part.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                return false;
            }
        }
    }
    return true;
}

// CREATE_ALWAYS truncates an existing file. Success needs every byte written and the close to
// succeed.
bool TestDrive::WriteFile(std::wstring_view relative, std::string_view bytes) const {
    const std::size_t slash = relative.rfind(L'\\');
    if (slash != std::wstring_view::npos && !MakeFolders(relative.substr(0, slash))) return false;
    ScopedHandle file(CreateFileW(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                &written, nullptr) &&
                    written == bytes.size();
    return file.close() && ok;
}

// Splits the 64-bit FILETIME value into low and high halves. Backup semantics lets folders be
// opened, and the null creation and access times are left unchanged.
bool TestDrive::SetLastWrite(std::wstring_view relative, unsigned long long time) const {
    const ScopedHandle handle(CreateFileW(Path(relative).c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (!handle) return false;
    FILETIME when;
    when.dwLowDateTime = static_cast<DWORD>(time);
    when.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return SetFileTime(handle.get(), nullptr, nullptr, &when) != 0;
}

// Under Wine the link's Linux path is taken through folder_, then the link is checked to be
// visible through the drive.
bool TestDrive::MakeFolderLink(std::wstring_view relative, const std::wstring& target) const {
    if (!RunningUnderWine()) return MakeJunction(Path(relative), target);
    const std::string unixLink = UnixPath(folder_ + L"\\" + std::wstring(relative));
    const std::string unixTarget = UnixPath(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    return RunUnixScript("ln -s " + Quoted(unixTarget) + " " + Quoted(unixLink)) &&
           Exists(Path(relative));
}

}  // namespace quorvel::testing
