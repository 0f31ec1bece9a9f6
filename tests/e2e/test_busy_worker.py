"""Preview hosts that try to keep a request's worker busy.

Two answers that WinINet under Wine would chew on for a minute or more:
10,000 Set-Cookie lines (stored one by one inside HttpSendRequest when
WinINet keeps the cookies itself) and 100,000 header lines (whose raw text
takes it minutes to build). For each, the worker thread of the preview's
download is gone soon after the answer, and in any case within the
download's limit + 5 s: the thread count of quorvel.exe is back where it
was before the click (Windows threads are Linux threads under Wine).

Then a host that never answers: clicking its theme again and again starts no
second download while the first one's worker waits, the other themes still
download, the window keeps answering, and Esc ends the program at once."""

import os
import sys
import time

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from hostile_previews import THEME_PICTURES, RADIO_CENTRES
from preview_network import PreviewNetwork, skipped_without_namespace

BACKGROUND = (310, 300)
TIME_LIMIT = 60    # the program's download limit
WORKER_GRACE = 5   # a worker ends within this long after its limit
# The hosts of the first part and the theme whose picture each one serves.
BUSY_HOSTS = [("10,000 Set-Cookie lines", ["--cookies", "10000"], 1),
              ("100,000 header lines", ["--headers", "100000"], 2)]


def threads(process):
    try:
        return len(os.listdir(f"/proc/{process.pid}/task"))
    except FileNotFoundError:
        return 0


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    check = Checks()
    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        network.serve()

        def asked(picture):
            return sum(1 for r in network.requests() if r.split("?")[0].endswith("/" + picture))

        def wait_asked(picture, count, seconds):
            deadline = time.monotonic() + seconds
            while asked(picture) < count and time.monotonic() < deadline:
                time.sleep(0.05)
            return asked(picture) >= count

        program = desktop.start_program(prefix_command=network.prefix)
        try:
            window = desktop.find_window()
            if not check(window is not None, "the window opens"):
                return 1
            check(wait_asked(THEME_PICTURES[0], 1, 15), "theme 1's picture is asked for at start")
            # The idle program's threads, once the first preview is done.
            time.sleep(3)
            samples = []
            for _ in range(5):
                samples.append(threads(program))
                time.sleep(0.2)
            idle = min(samples)
            print(f"threads of the idle program: {idle}")

            for name, server, theme in BUSY_HOSTS:
                network.serve(*server)
                picture = THEME_PICTURES[theme]
                before = asked(picture)
                desktop.click(window, *RADIO_CENTRES[theme])
                if not check(wait_asked(picture, before + 1, 10), f"{name}: the picture is asked for"):
                    continue
                answered = time.monotonic()
                deadline = answered + TIME_LIMIT + WORKER_GRACE
                while threads(program) > idle and time.monotonic() < deadline:
                    time.sleep(0.1)
                seconds = time.monotonic() - answered
                left = threads(program)
                check(left <= idle,
                      f"{name}: the worker is gone {seconds:.1f} s after the request "
                      f"({left} threads, idle {idle}; bound {TIME_LIMIT + WORKER_GRACE} s)")
                # The answer itself ends the worker, not the limit.
                check(seconds < TIME_LIMIT, f"{name}: the worker ends before the limit")

            # A host that never answers: the worker waits out the limit.
            network.serve("--never-answer")
            waiting = THEME_PICTURES[3]
            desktop.click(window, *RADIO_CENTRES[3])
            check(wait_asked(waiting, 1, 10), "the silent host's picture is asked for")
            for _ in range(5):
                desktop.click(window, *RADIO_CENTRES[4])
                time.sleep(0.3)
                desktop.click(window, *RADIO_CENTRES[3])
                time.sleep(0.3)
            check(asked(waiting) == 1,
                  f"five more clicks on the waiting theme start no second download "
                  f"({asked(waiting)} asked)")
            check(asked(THEME_PICTURES[4]) == 1, "the theme clicked in between is asked for once")
            desktop.click(window, *RADIO_CENTRES[5])
            check(wait_asked(THEME_PICTURES[5], 1, 10),
                  "the window still takes clicks: a sixth theme's picture is asked for")
            desktop.click(window, *BACKGROUND)
            started = time.monotonic()
            desktop.key(window, "Escape")
            code = wait_exit(program, 15)
            program = None
            check(code == 0, f"Esc ends the program (exit code {code}, "
                             f"{time.monotonic() - started:.1f} s) with the workers still waiting")
        finally:
            if program is not None:
                program.kill()
                program.wait()
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
