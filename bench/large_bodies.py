#!/usr/bin/env python3
"""Peak working set of the real program when theme 1's preview host answers
with a body of 1 MiB, the body cap (8 MiB), one byte more, 64 MiB and
64 MiB + 1 byte, against the idle program (the host answers 404). Needs
root (a private network namespace).

    bench/large_bodies.py BUILD_DIR

Prints, per size: the peak (VmHWM) in MiB, its growth over the idle
program's peak, and the program's exit code. The goal: at most 64 MiB of
growth for any body.
"""

import os
import sys
import tempfile
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import bench_state, wine_session  # noqa: E402
from hostile_previews import HostileRun  # noqa: E402
from preview_network import available  # noqa: E402

MIB = 1024 * 1024
SIZES = [MIB, 8 * MIB, 8 * MIB + 1, 64 * MIB, 64 * MIB + 1]


def body_file(folder, size):
    """A JPEG start followed by pattern bytes: a body the probe must look at."""
    path = os.path.join(folder, f"body-{size}.jpg")
    block = bytes(i % 251 for i in range(1 << 20))
    with open(path, "wb") as out:
        out.write(b"\xff\xd8\xff\xe0")
        left = size - 4
        while left > 0:
            piece = block[:min(left, len(block))]
            out.write(piece)
            left -= len(piece)
    return path


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not available():
        print("needs root and iproute2 for a private network namespace")
        return 1
    build = os.path.abspath(sys.argv[1])
    with wine_session(ROOT, bench_state(build)) as state, tempfile.TemporaryDirectory() as folder:
        args = SimpleNamespace(exe=os.path.join(build, "quorvel.exe"), wine_state=str(state),
                               source_dir=ROOT, build_dir=build)
        with HostileRun(args) as run:
            idle = run.idle()
            print(f"idle program (404): peak {idle['hwm'] / 1024:.1f} MiB")
            print(f"{'body bytes':>12} {'peak MiB':>9} {'growth':>8} exit")
            worst = 0.0
            for size in SIZES:
                result = run.measure(body_file(folder, size))
                grown = (result["hwm"] - idle["hwm"]) / 1024
                worst = max(worst, grown)
                print(f"{size:12} {result['hwm'] / 1024:9.1f} {grown:+8.1f} {result['exit']}")
                os.unlink(os.path.join(folder, f"body-{size}.jpg"))
    print(f"largest growth over the idle program: {worst:.1f} MiB; goal at most 64 MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
