#!/usr/bin/env python3
"""Launch to visible: quorvel.exe against a bare Win32 window with the same
frame and a few controls (bench/bare_window.cpp), side by side in one run
under Wine. The runs alternate between the two programs; each is timed from
the moment the program is started to the moment its top-level window is
mapped on the X display (a MapNotify seen on the root window through Xlib).
Prints every run, the medians and their ratio.

    bench/launch.py BUILD_DIR [--runs N (21)] [--program EXE]

With root and iproute2 both programs run in a private network namespace in
which the preview host resolves to a loopback server that answers at once
(as a user with a working host sees it); otherwise without a server (the
default host does not resolve).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from desktop import MapWatcher, bench_state, wine_session  # noqa: E402

class Launcher:
    def __init__(self, state, prefix_command):
        self.state = state
        self.env = dict(os.environ, QUORVEL_WINE_STATE=str(self.state), WINEDEBUG="-all")
        self.env["DISPLAY"] = (self.state / "display").read_text().strip()
        self.env["WINEPREFIX"] = str(self.state / "prefix")
        self.prefix = list(prefix_command)
        self.watcher = MapWatcher(self.env["DISPLAY"])

    def window_name(self, window):
        return subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env, text=True,
                              capture_output=True).stdout.strip()

    def once(self, exe, title):
        """Seconds from start to the program's window being mapped."""
        self.watcher.drain()
        started = time.monotonic()
        program = subprocess.Popen([*self.prefix, str(ROOT / "tools" / "wine-run"), str(exe)],
                                   env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            mapped = self.watcher.next_named(title, self.window_name, started + 30)
            if mapped is None:
                raise RuntimeError(f"{exe.name}: no window within 30 s")
            at, window = mapped
            elapsed = at - started
            time.sleep(0.3)
            subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=self.env,
                           capture_output=True, timeout=10)
            subprocess.run(["xdotool", "key", "Escape"], env=self.env, capture_output=True,
                           timeout=10)
            program.wait(timeout=20)
            return elapsed
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


def measure(build, state, runs, program, prefix_command):
    launcher = Launcher(state, prefix_command)
    contenders = [("quorvel.exe", program, "Quorvel"),
                  ("bare window", build / "bench" / "bare_window.exe", "Bare Win32 window")]
    for _, exe, title in contenders:  # warm the file cache and the wineserver
        launcher.once(exe, title)
    times = {name: [] for name, _, _ in contenders}
    for run in range(runs):
        order = contenders if run % 2 == 0 else contenders[::-1]
        for name, exe, title in order:
            times[name].append(launcher.once(exe, title))
        print(f"run {run + 1}: " + ", ".join(f"{name} {times[name][-1] * 1000:.0f} ms"
                                             for name, _, _ in contenders), flush=True)
    launcher.watcher.close()
    quorvel = statistics.median(times["quorvel.exe"])
    bare = statistics.median(times["bare window"])
    # Each run's two launches are next to each other in time: their ratio
    # does not move with the machine's pace over the whole measurement.
    paired = statistics.median(q / b for q, b in zip(times["quorvel.exe"], times["bare window"]))
    print(f"launch to visible, median of {runs}: quorvel.exe {quorvel * 1000:.0f} ms, "
          f"bare window {bare * 1000:.0f} ms, ratio {quorvel / bare:.2f}x; "
          f"median of the runs' own ratios {paired:.2f}x (target <= 1.3x)")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--program", help="the program to measure (default: BUILD_DIR/quorvel.exe)")
    args = parser.parse_args()
    if args.runs < 7:
        parser.error("at least 7 runs")
    build = Path(args.build_dir).resolve()
    program = Path(args.program).resolve() if args.program else build / "quorvel.exe"
    with wine_session(ROOT, bench_state(build)) as state:
        from preview_network import PreviewNetwork, available
        if not available():
            print("preview host: none (the default host does not resolve; no root for a namespace)")
            return measure(build, state, args.runs, program, ())
        print("preview host: a loopback server that answers at once, in a private network namespace")
        with PreviewNetwork(ROOT, build, state) as network:
            network.serve()
            return measure(build, state, args.runs, program, network.prefix)


if __name__ == "__main__":
    sys.exit(main())
