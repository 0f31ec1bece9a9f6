#!/usr/bin/env python3
"""Peak working set of the real program for each file of the hostile picture
corpus served as theme 1's preview from a loopback host, against the idle
program (the host answers 404). Needs root (a private network namespace).

    bench/hostile_previews.py BUILD_DIR [--rounds N] [NAME...]

Prints, per file: the MANIFEST expectation, the peak (VmHWM) and the
largest sampled VmRSS in MiB, the growth over the idle program's peak, and
the seconds until the window showed (the window comes up after the first
preview). With --rounds N each file runs N times and the largest peak
counts.
"""

import argparse
import os
import sys
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import bench_state, wine_session  # noqa: E402
from hostile_previews import HostileRun, read_manifest  # noqa: E402
from preview_network import available  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    if not available():
        print("needs root and iproute2 for a private network namespace")
        return 1
    build = os.path.abspath(options.build_dir)
    with wine_session(ROOT, bench_state(build)) as state:
        args = SimpleNamespace(exe=os.path.join(build, "quorvel.exe"), wine_state=str(state),
                               source_dir=ROOT, build_dir=build)
        return measure(args, options)


def measure(args, options):
    corpus = os.path.join(ROOT, "tests", "data", "hostile")
    entries = [(n, e) for n, e in read_manifest(corpus) if not options.names or n in options.names]
    worst = (0, "")
    with HostileRun(args) as run:
        idle = max((run.idle() for _ in range(options.rounds)), key=lambda r: r["hwm"])
        print(f"idle program (404): peak {idle['hwm'] / 1024:.1f} MiB, sampled VmRSS {idle['peak_rss'] / 1024:.1f} MiB,"
              f" window after {idle['shown_after'] or 0:.2f} s")
        print(f"{'file':42} {'expected':8} {'peak MiB':>8} {'VmRSS':>7} {'growth':>7} {'window s':>8} exit")
        for name, expected in entries:
            r = max((run.measure(os.path.join(corpus, name)) for _ in range(options.rounds)), key=lambda x: x["hwm"])
            grown = (r["hwm"] - idle["hwm"]) / 1024
            worst = max(worst, (grown, name))
            shown = f"{r['shown_after']:.2f}" if r["shown_after"] is not None else "-"
            print(f"{name:42} {expected:8} {r['hwm'] / 1024:8.1f} {r['peak_rss'] / 1024:7.1f} {grown:+7.1f} "
                  f"{shown:>8} {r['exit']}")
    print(f"largest growth over the idle program: {worst[0]:.1f} MiB ({worst[1]}); limit 64 MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
