#!/usr/bin/env python3
"""The game folder search over a tree of 100,000 folders under Wine.

    bench/game_folder_search.py BUILD_DIR [--runs N] [--keep]

Makes the tree in a temporary folder (50 folders, 50 in each, 39 in each of
those: 100,050 folders, all within three levels of the root), with the
client's list in the very last folder, maps it to a free drive letter of the
build folder's Wine prefix, runs bench/game_folder_search_bench.exe on that
drive and removes drive and tree again.
"""

import argparse
import os
import shutil
import string
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import bench_state, wine_session  # noqa: E402
SHAPE = (50, 50, 39)
CLIENT_LIST = b"Aatrox.zip\r\nCharacterAnimations.zip\r\nPatchData.zip"


def make_tree(top):
    count = 0
    last = top
    for a in range(SHAPE[0]):
        for b in range(SHAPE[1]):
            for c in range(SHAPE[2]):
                last = os.path.join(top, f"a{a:02}", f"b{b:02}", f"c{c:02}")
                os.makedirs(last)
        count += 1 + SHAPE[1] + SHAPE[1] * SHAPE[2]
    with open(os.path.join(last, "ClientZips.txt"), "wb") as f:
        f.write(CLIENT_LIST)
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    state = os.environ.get("QUORVEL_WINE_STATE") or str(bench_state(build))
    with wine_session(ROOT, state):
        return search(build, state, args.runs)


def search(build, state, runs):
    env = dict(os.environ, QUORVEL_WINE_STATE=state)
    wine_run = os.path.join(ROOT, "tools", "wine-run")
    exe = os.path.join(build, "bench", "game_folder_search_bench.exe")
    dosdevices = os.path.join(state, "prefix", "dosdevices")
    taken = {name[0] for name in os.listdir(dosdevices) if len(name) == 2 and name[1] == ":"}
    letter = next(l for l in "tuvwxypqrs" if l not in taken)
    top = tempfile.mkdtemp(prefix="quorvel-search-bench-")
    mapping = os.path.join(dosdevices, letter + ":")
    try:
        start = time.monotonic()
        count = make_tree(top)
        print(f"made {count} folders in {time.monotonic() - start:.1f} s; drive {letter.upper()}:")
        sys.stdout.flush()
        os.symlink(top, mapping)
        result = subprocess.run([wine_run, exe, letter.upper() + ":\\", str(runs)], env=env,
                                text=True, capture_output=True, timeout=1800)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        return result.returncode
    finally:
        if os.path.islink(mapping):
            os.unlink(mapping)
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
