"""Closing the window ends the real program within 0.5 s of the floor, in
every state: idle, in the middle of a download from a host that accepts and
stays silent, from one that sends headers and then nothing, with one download
nested in another, and after a download has timed out. The floor is how long
a bare Win32 window's process takes to end after Esc under the same Wine
(about 2 s), measured in the same run with bench/bare_window.cpp.

Two seconds after the timed-out download the program has no more threads
than the bare window: a worker that its caller gave up on does not stay
behind (Wine's own threads are counted on both sides).
"""

import os
import statistics
import sys
import time
from pathlib import Path

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from preview_network import PreviewNetwork, skipped_without_namespace

RADIO_CENTRES = [(34, y + 12) for y in (24, 64, 104, 136, 168, 200, 232)]
MARGIN = 0.5        # seconds the program may take beyond the floor
TIME_LIMIT = 60     # the program's download limit
WORKER_GRACE = 2.0  # a timed-out worker ends within this long after its limit


def threads(process):
    """Threads of a Wine process: Windows threads are Linux threads there."""
    try:
        return len(os.listdir(f"/proc/{process.pid}/task"))
    except FileNotFoundError:
        return 0


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    bare = Path(args.build_dir) / "bench" / "bare_window.exe"
    if not bare.exists():
        print(f"FAIL: {bare} is missing (build the bare_window target)")
        return 1
    desktop = Desktop(args)
    check = Checks()

    def close_and_time(window, program):
        """Esc on the window; seconds until the process has ended, and its exit code."""
        started = time.monotonic()
        desktop.key(window, "Escape")
        code = wait_exit(program, 90)
        return time.monotonic() - started, code

    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        def start(name="Quorvel", exe=None, timeout=30):
            program = desktop.start_program(exe=exe, prefix_command=network.prefix)
            return program, desktop.find_window(name=name, timeout=timeout)

        # The floor: a bare window, closed the same way, a few times.
        floors = []
        bare_threads = 0
        for _ in range(3):
            program, window = start("Bare Win32 window", str(bare))
            if window is None:
                wait_exit(program, 5)
                continue
            time.sleep(0.5)
            bare_threads = max(bare_threads, threads(program))
            seconds, code = close_and_time(window, program)
            if code == 0:
                floors.append(seconds)
        check(len(floors) == 3, f"the bare window opens and ends with code 0 ({len(floors)} of 3)")
        if not floors:
            return 1
        floor = statistics.median(floors)
        print(f"floor: {floor:.2f} s from Esc to the end of a bare window's process "
              f"({', '.join(f'{s:.2f}' for s in floors)}); its threads: {bare_threads}")

        def closes_in_time(state, window, program):
            if window is None:
                check(False, f"{state}: the window opens")
                wait_exit(program, 5)
                return
            seconds, code = close_and_time(window, program)
            check(code == 0 and seconds <= floor + MARGIN,
                  f"{state}: exit code {code} {seconds:.2f} s after Esc "
                  f"({seconds - floor:+.2f} s against the floor)")

        # 1. Idle, every picture shown.
        network.serve()
        program, window = start()
        time.sleep(1)
        print(f"threads of the idle program: {threads(program)}")
        closes_in_time("idle", window, program)

        # 2.-4. In the middle of downloads that the host never finishes. The
        # window opens while the host still answers; then the host changes.
        for state, server, clicks in [
            ("mid-download, host silent", "--never-answer", [2]),
            ("mid-download, headers then silence", "--headers-only", [2]),
            ("nested downloads, host silent", "--never-answer", [2, 3]),
        ]:
            network.serve()
            program, window = start()
            if window:
                network.serve(server)
                for theme in clicks:
                    desktop.click(window, *RADIO_CENTRES[theme - 1])
                    time.sleep(0.75)
                time.sleep(0.75)
            closes_in_time(state, window, program)

        # 5. After the first download has timed out (it starts once the
        # window is on screen), with a second one under way.
        network.serve("--never-answer")
        program, window = start()
        if window:
            time.sleep(TIME_LIMIT + 0.5 + WORKER_GRACE)  # the download starts just after the window
            left = threads(program)
            check(left <= bare_threads,
                  f"{WORKER_GRACE:.0f} s after the first download timed out: {left} thread(s) "
                  f"(bare window: {bare_threads})")
            desktop.click(window, *RADIO_CENTRES[1])
            time.sleep(1.5)
        closes_in_time("after a timed-out download, another under way", window, program)

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
