#!/usr/bin/env python3
"""Checks the built program file itself: a 64-bit Windows GUI program with
the loader's protections asked for (ASLR with a high-entropy base, no
executable data, aware of terminal servers), with stack protection (every
product library given calls the stack protector's check, and the program
carries that check's runtime), that imports only DLLs shipped with
Windows, none of them COMCTL32, loads the DLLs that the window does not
need at their first call rather than at start-up, and carries its icon,
version information, manifest and the seven theme packages as resources.

    check_program.py PROGRAM PACKAGES_DIR [PRODUCT_LIBRARY...]
"""

import re
import struct
import subprocess
import sys
from pathlib import Path

WINDOWS_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "wininet.dll", "ws2_32.dll", "version.dll", "uxtheme.dll", "ntdll.dll",
}
# Without a Common Controls 6 manifest Windows loads COMCTL32 5.82, whose
# exports differ between builds: one missing name and the program does not
# start. The program subclasses its controls with user32 alone.
FORBIDDEN_DLLS = {"comctl32.dll"}
# Loaded at their first call (delay-loaded), so that the window does not
# wait for them: they must not be in the import table that the loader
# resolves before the program starts.
DELAY_LOADED_DLLS = {"wininet.dll", "gdiplus.dll", "shell32.dll", "ws2_32.dll"}
# DllCharacteristics bits that the program must carry: ASLR with 64-bit
# entropy, data pages not executable, and no application compatibility
# shims for terminal servers (the loader would otherwise redirect files).
REQUIRED_CHARACTERISTICS = {
    0x0020: "HIGH_ENTROPY_VA",
    0x0040: "DYNAMIC_BASE",
    0x0100: "NX_COMPAT",
    0x8000: "TERMINAL_SERVER_AWARE",
}
# -fstack-protector-strong: a protected function compares its canary with
# __stack_chk_guard on return and calls __stack_chk_fail when it changed;
# GCC's libssp, linked into the program, supplies both, and its failure
# message is in the program file.
STACK_CHECK = "__stack_chk_fail"
STACK_CHECK_RUNTIME = b"*** stack smashing detected ***"
RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24
PACKAGES = ["_JDDTB2.zip", "_ZdjjUI.zip", "_HKUI5.2.zip", "_MNUI.zip", "_ZS2UI.zip",
            "_ZQUI.zip", "_ZQ2UI.zip"]


def sections(pe):
    header = struct.unpack_from("<I", pe, 0x3C)[0]
    assert pe[header:header + 4] == b"PE\0\0", "no PE signature"
    machine, count = struct.unpack_from("<HH", pe, header + 4)
    optional_size = struct.unpack_from("<H", pe, header + 20)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", pe, optional)[0]
    subsystem, characteristics = struct.unpack_from("<HH", pe, optional + 68)
    table = optional + optional_size
    found = {}
    for i in range(count):
        name, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", pe, table + 40 * i)
        found[name.rstrip(b"\0").decode()] = (vaddr, vsize, raw, rsize)
    return machine, magic, subsystem, characteristics, found


def resources(pe, rsrc):
    """{(type, id): bytes} of the resource tree (first language of each)."""
    vaddr, _, raw, _ = rsrc
    out = {}

    def directory(offset):
        named, ids = struct.unpack_from("<HH", pe, raw + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", pe, raw + offset + 16 + 8 * i)
            yield name, target

    for type_id, type_target in directory(0):
        for res_id, res_target in directory(type_target & 0x7FFFFFFF):
            for _, lang_target in directory(res_target & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", pe, raw + lang_target)
                start = raw + data_rva - vaddr
                out[(type_id, res_id)] = pe[start:start + size]
                break
    return out


def named_dlls(pe, rsrc):
    """DLL names written in the program file outside its resources: those of
    the import table, and those that delay-load thunks and LoadLibrary calls
    use (MinGW's linker leaves the delay-import directory empty, so they are
    found by name)."""
    code_and_data = pe[:rsrc[2]] + pe[rsrc[2] + rsrc[3]:] if rsrc else pe
    ascii_names = re.finditer(rb"[A-Za-z0-9_.-]+\.dll(?=\0)", code_and_data, re.IGNORECASE)
    wide_names = re.finditer(rb"(?:[A-Za-z0-9_.-]\0)+\.\0[dD]\0[lL]\0[lL]\0(?=\0\0)", code_and_data)
    return ({m.group(0).decode("ascii").lower() for m in ascii_names}
            | {m.group(0).decode("utf-16-le").lower() for m in wide_names})


def imported_names(dump, dll):
    """The names imported from `dll`, as objdump lists them."""
    names, inside = [], False
    for line in dump.splitlines():
        if "DLL Name:" in line:
            inside = line.split(":", 1)[1].strip().lower() == dll
        elif inside:
            parts = line.split()
            # "<vma>  <hint>  <name>" rows under "vma:  Hint/Ord Member-Name"
            if len(parts) == 3 and parts[1].isdigit():
                names.append(parts[2])
            elif not parts:
                inside = False
    return names


def unprotected(libraries):
    """The product libraries in which no code calls the stack check."""
    missing = []
    for library in libraries:
        symbols = subprocess.run(["x86_64-w64-mingw32-nm", str(library)],
                                 capture_output=True, text=True, check=True).stdout
        if not any(line.split()[-2:] == ["U", STACK_CHECK] for line in symbols.splitlines()
                   if line.strip()):
            missing.append(Path(library).name)
    return missing


def main():
    program, packages = Path(sys.argv[1]), Path(sys.argv[2])
    libraries = sys.argv[3:]
    pe = program.read_bytes()
    problems = []
    machine, magic, subsystem, characteristics, found = sections(pe)
    if machine != 0x8664 or magic != 0x20B:
        problems.append("not a 64-bit (x86-64, PE32+) program")
    if subsystem != 2:
        problems.append(f"subsystem {subsystem}, not Windows GUI (2)")
    for bit, name in REQUIRED_CHARACTERISTICS.items():
        if not characteristics & bit:
            problems.append(f"DllCharacteristics 0x{characteristics:04X} lacks {name}")

    for library in unprotected(libraries):
        problems.append(f"{library} is built without stack protection (no call of {STACK_CHECK})")
    rsrc = found.get(".rsrc")
    outside_resources = pe[:rsrc[2]] + pe[rsrc[2] + rsrc[3]:] if rsrc else pe
    if STACK_CHECK_RUNTIME not in outside_resources:
        problems.append("the program carries no stack protector runtime (libssp)")

    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(program)],
                          capture_output=True, text=True, check=True).stdout
    imported = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
    named = named_dlls(pe, found.get(".rsrc"))
    foreign = (imported | named) - WINDOWS_DLLS
    if foreign:
        problems.append(f"uses DLLs that do not ship with Windows: {sorted(foreign)}")
    for dll in sorted((imported | named) & FORBIDDEN_DLLS):
        names = imported_names(dump, dll)
        problems.append(f"uses {dll.upper()} ({', '.join(names) or 'delay-loaded or by name'}): "
                        "subclass and draw with user32 alone")
    for dll in sorted(imported & DELAY_LOADED_DLLS):
        problems.append(f"{dll} is loaded at start-up: link its delay-import library")
    for dll in sorted(DELAY_LOADED_DLLS - named):
        problems.append(f"{dll} is named nowhere in the program file")

    found_resources = resources(pe, found[".rsrc"]) if ".rsrc" in found else {}
    types = {t for t, _ in found_resources}
    for kind, name in ((RT_GROUP_ICON, "icon"), (RT_ICON, "icon image"), (RT_VERSION, "version"),
                       (RT_MANIFEST, "manifest")):
        if kind not in types:
            problems.append(f"no {name} resource")
    version = next((v for (t, _), v in found_resources.items() if t == RT_VERSION), b"")
    if "Quorvel".encode("utf-16-le") not in version:
        problems.append("version information does not name the product")
    manifest = next((v for (t, _), v in found_resources.items() if t == RT_MANIFEST), b"")
    if b"asInvoker" not in manifest:
        problems.append("manifest does not ask for the invoker's rights")
    for number, name in enumerate(PACKAGES, start=1):
        embedded = found_resources.get((RT_RCDATA, 100 + number))
        if embedded != (packages / name).read_bytes():
            problems.append(f"RCDATA {100 + number} is not {name}")

    for problem in problems:
        print("FAIL:", problem)
    print(f"imports: {', '.join(sorted(imported))}; "
          f"loaded later: {', '.join(sorted(named - imported))}")
    print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
