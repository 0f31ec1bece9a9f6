#include "platform/dll_search.h"

#include <windows.h>
#include <delayimp.h>

#include <string>

namespace quorvel {
namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// True once SetDefaultDllDirectories has taken effect: LoadLibraryExW then
// understands the LOAD_LIBRARY_SEARCH_* flags.
bool g_searchFlagsKnown = false;

// The module `name` (a bare DLL name) from the system folder by its full
// path; its own imports are looked for in the system folder too. Null when
// it cannot be loaded from there.
HMODULE LoadSystemLibrary(const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    for (const char* c = name; *c; ++c) {
        // DLL names of the import tables are ASCII; anything else is not one
        // of the system's.
        if (static_cast<unsigned char>(*c) >= 0x80 || *c == '\\' || *c == '/' || *c == ':') {
            return nullptr;
        }
        path += static_cast<wchar_t>(*c);
    }
    // With an absolute path, LOAD_WITH_ALTERED_SEARCH_PATH looks for the
    // DLL's own imports beside it, in the system folder, instead of beside
    // the program; where the search flags are known they say it directly.
    return LoadLibraryExW(
        path.c_str(), nullptr,
        g_searchFlagsKnown ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Wine 8 resolves the delay imports of its own system DLLs (GDI+ ->
// windowscodecs, the shell -> comdlg32, WinINet -> secur32, ...) with the
// process's first search path, beside the program first, whatever
// SetDefaultDllDirectories said (its loader passes no search path for
// them); Windows applies the process's DLL directories to them. Its builds
// keep these imports in a table of their own, not in the image's
// delay-import directory, so the names are listed here: the delay imports
// of Wine's builds of the DLLs that this program delay-loads, and of those
// that they load in turn. Loaded ahead from the system folder, each is
// found already loaded when Wine's loader later asks for it by name.
//
// Base names, without ".dll": none of these is an import of the program
// (the program-file check looks for DLL names that it imports or loads).
struct WineDelayImports {
    const char* dll;
    const char* imports[8];
};
constexpr WineDelayImports kWineDelayImports[] = {
    // shlwapi is a plain import of these three: its own delay imports too.
    {"gdiplus", {"windowscodecs", "shlwapi"}},
    {"wininet", {"crypt32", "cryptui", "dhcpcsvc", "iphlpapi", "secur32", "shlwapi"}},
    {"shell32", {"comctl32", "comdlg32", "gdiplus", "shdocvw", "version", "shlwapi"}},
    {"shlwapi", {"comdlg32", "mlang", "mpr", "shell32", "urlmon", "winmm"}},
    {"urlmon", {"advpack", "cabinet"}},
    {"shdocvw", {"ieframe"}},
    // Loaded by Wine's user32 for the first window, not through the hook.
    {"uxtheme", {"msimg32"}},
};

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine: the delay imports of `dll` (a base name), and theirs, from
// the system folder.
void PreloadWineDelayImports(const std::string& dll, int depth = 0) {
    if (depth > 3) return;
    for (const WineDelayImports& entry : kWineDelayImports) {
        if (lstrcmpiA(entry.dll, dll.c_str()) != 0) continue;
        for (const char* name : entry.imports) {
            if (!name) break;
            // Loaded already or not, its own delay imports are gone through
            // as well (a module loaded as a plain import has not had them).
            if (LoadSystemLibrary((std::string(name) + ".dll").c_str())) {
                PreloadWineDelayImports(name, depth + 1);
            }
        }
    }
}

// "gdiplus" of "gdiplus.dll" (any letter case).
std::string BaseName(const char* dll) {
    std::string name(dll);
    if (name.size() > 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".dll") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

// The delay-load helper's notification hook: before it loads a DLL by its
// bare name (LoadLibraryA, with the standard search order), the DLL is
// loaded here from the system folder. A null return lets the helper go on,
// which then fails in the same way for a DLL that the system folder lacks.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    HMODULE module = LoadSystemLibrary(info->szDll);
    if (module && RunningUnderWine()) PreloadWineDelayImports(BaseName(info->szDll));
    return reinterpret_cast<FARPROC>(module);
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        g_searchFlagsKnown = true;
    } else {
        SetDllDirectoryW(L"");  // at least not the working folder
    }
    // Under Wine, the window code loads uxtheme by itself (from the system
    // folder now), and uxtheme then delay-loads as described above.
    if (RunningUnderWine()) PreloadWineDelayImports("uxtheme");
}

}  // namespace quorvel

// The delay-load helper calls this hook at each step of loading a delayed
// DLL (MSVC's helper also honours /DEPENDENTLOADFLAG, set at the link).
// <delayimp.h> declares it with C linkage (const in MSVC's).
#if defined(_MSC_VER)
const PfnDliHook __pfnDliNotifyHook2 = quorvel::LoadDelayedFromSystemFolder;
#else
PfnDliHook __pfnDliNotifyHook2 = quorvel::LoadDelayedFromSystemFolder;
#endif
