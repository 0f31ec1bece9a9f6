#pragma once
// Where the process looks for DLLs: the system folder alone. A program like
// this one is started from a downloads folder, where a web page may have
// left a DLL under the name of one that the program, or a system DLL it
// uses, loads by name; the standard search order would look beside the
// program (and in the working folder) first.

namespace quorvel {

// Restricts the DLL search of every later load by name, the imports of the
// DLLs loaded included, to the system folder
// (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run
// time: Windows 7 has it only with KB2533623; without it the program's
// working folder is at least taken out of the search). Also routes the
// delay-loaded DLLs through LoadSystemLibrary. Called first thing at start.
void RestrictDllSearchToSystemFolder();

}  // namespace quorvel
