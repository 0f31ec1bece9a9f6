#!/usr/bin/env python3
"""tools/check-layers on small source trees: what it lets through and what it names.

Each case writes a few files into an empty tree, runs the check on it and
compares the exit code and the faults it prints with what is expected.
Usage: tests/check_layers_test.py
"""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parent.parent / "tools" / "check-layers"

# (name, {file: text}, expected faults as "path:line" prefixes; empty: passes)
CASES = [
    ("the window includes its handlers and the layers below",
     {"app/main_window.cpp": '#include "app/main_window.h"\n#include "app/window_handlers.h"\n'
                             '#include "platform/dpi.h"\n',
      "app/window_handlers.cpp": '#include "app/window_handlers.h"\n#include "app/window_view.h"\n'},
     []),
    ("a handler reaching up to the window",
     {"app/theme_handlers.cpp": '#include "app/theme_handlers.h"\n#include "app/main_window.h"\n'},
     ["app/theme_handlers.cpp:2:"]),
    ("the layout reaching up to the window",
     {"app/main_window_layout.cpp": '#include "app/window_view.h"\n#include "app/main_window.h"\n'},
     ["app/main_window_layout.cpp:2:"]),
    ("an app file that the order does not know",
     {"app/new_room.cpp": '#include "app/controls.h"\n'},
     ["app/new_room.cpp:1:"]),
    ("a feature including app, or calling the window",
     {"themes/install.cpp": '#include "app/controls.h"\nint x = Window().SelectedTheme();\n'
                            'void f() { Dialogs().ShowMessage(); }\n'},
     ["themes/install.cpp:1:", "themes/install.cpp:2:", "themes/install.cpp:3:"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        faults = [line for line in done.stdout.splitlines() if not line.startswith("check-layers:")]
        return done.returncode, faults


def main():
    failed = 0
    for name, files, expected in CASES:
        code, faults = run(files)
        ok = (code == (1 if expected else 0) and len(faults) == len(expected)
              and all(any(f.startswith(e) for f in faults) for e in expected))
        print(("ok:   " if ok else "FAIL: ") + name + ("" if ok else f" (exit {code}, {faults})"))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
