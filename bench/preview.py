#!/usr/bin/env python3
"""The theme preview under Wine against a loopback preview host, for each of
the six preview pictures of the repository: download, re-encoding and show
(median times); the window's longest gap between dispatched events during a
whole preview of an ordinary picture, of the largest accepted ones
(made here: 1448 pixels on a side, the largest square within the picture
check's budget of 2^21 pixels; and 4096, which the check refuses) and of
every file of the hostile picture corpus; and the time from a click to the painted
carried or kept picture, against a second host that answers after 1 s.

    bench/preview.py BUILD_DIR [--rounds N]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import bench_state, wine_session  # noqa: E402
from hostile_previews import read_manifest  # noqa: E402

PICTURES = ["jddtb2.jpg", "zdjjui.png", "hkui52.jpg", "mnui.png", "zs2ui.jpg", "zqui.jpg"]


def write_png(path, side, row_of):
    """An RGB PNG of side x side pixels whose row y is row_of(y)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(6)
    data = bytearray()
    for y in range(side):
        data += packer.compress(b"\0" + row_of(y))
    data += packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))


def make_large(folder):
    """Large pictures as a host could send them, 1448 and 4096 pixels on a
    side: one flat colour (a few hundred KB), and gradients in thousands of
    colours."""
    names = []
    for side in (1448, 4096):
        flat_row = bytes((0x33, 0x66, 0xAA)) * side
        write_png(os.path.join(folder, f"flat-{side}.png"), side, lambda y: flat_row)
        reds = bytes(x * 256 // side for x in range(side))
        blues = reds[::-1]

        def gradient_row(y):
            row = bytearray(side * 3)
            row[0::3] = reds
            row[1::3] = bytes((y * 256 // side,)) * side
            row[2::3] = blues
            return bytes(row)
        write_png(os.path.join(folder, f"gradient-{side}.png"), side, gradient_row)
        names += [f"flat-{side}.png", f"gradient-{side}.png"]
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    with wine_session(ROOT, bench_state(build)) as state:
        return run(args, build, state)


def run(args, build, state):
    folder = tempfile.mkdtemp(prefix="quorvel-preview-bench-")
    servers = []
    try:
        for name in PICTURES:
            shutil.copy(os.path.join(ROOT, "preview", "pictures", name), folder)
        large = make_large(folder)
        # Every file of the hostile picture corpus: whatever a host sends,
        # accepted or refused, the window keeps dispatching.
        corpus = os.path.join(ROOT, "tests", "data", "hostile")
        hostile = []
        for name, _ in read_manifest(corpus):
            shutil.copy(os.path.join(corpus, name), os.path.join(folder, "hostile-" + name))
            hostile.append("hostile-" + name)
        def serve(*extra):
            server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "preview-server.py"),
                                       "--port", "0", "--root", folder, "--base-path", "/themes/",
                                       "--lifetime", "1800", *extra],
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            servers.append(server)
            port = server.stdout.readline().split(":")[-1].split("/")[0]
            return f"http://127.0.0.1:{port}/themes/"
        base = serve()
        slow = serve(*[arg for name in PICTURES for arg in ("--delay", f"{name}=1")])
        env = dict(os.environ, QUORVEL_WINE_STATE=str(state))
        result = subprocess.run([os.path.join(ROOT, "tools", "wine-run"),
                                 os.path.join(build, "bench", "preview_bench.exe"), base,
                                 str(args.rounds), "--pictures", *PICTURES, "--gap-only", *large, *hostile,
                                 "--slow", slow],
                                env=env, text=True, capture_output=True, timeout=1800)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        return result.returncode
    finally:
        for server in servers:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
