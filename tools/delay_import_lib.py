#!/usr/bin/env python3
"""Makes a MinGW delay-import library for one DLL: the exports that the
toolchain's import library names, handed to binutils' dlltool with
--output-delaylib. A program linked against it loads the DLL at the first
call into it (through mingw-w64's __delayLoadHelper2), not at start-up.
Run by the build (CMakeLists.txt); GNU ld has no /DELAYLOAD of its own.

    delay_import_lib.py NM DLLTOOL IMPORT_LIB DLL_NAME OUTPUT
"""

import subprocess
import sys
import tempfile
from pathlib import Path


def exports(nm, import_lib):
    """The function names of an import library: its __imp_ symbols."""
    listing = subprocess.run([nm, import_lib], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "I" and parts[2].startswith("__imp_"):
            names.add(parts[2][len("__imp_"):])
    return sorted(names)


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    nm, dlltool, import_lib, dll, output = sys.argv[1:]
    names = exports(nm, import_lib)
    if not names:
        print(f"delay_import_lib: {import_lib} names no functions", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        definition = Path(work) / "exports.def"
        definition.write_text(f"LIBRARY {dll}\nEXPORTS\n" + "".join(n + "\n" for n in names))
        subprocess.run([dlltool, "--input-def", str(definition), "--dllname", dll,
                        "--output-delaylib", output], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
