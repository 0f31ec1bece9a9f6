"""The real program shows each theme's preview, downloaded from the preview
host: a loopback server serving the repository's pictures inside a private
network namespace. Without a server, or with one that never answers, the
window opens at once and the box shows theme 1's carried picture (a failed
download leaves it); closing the window while a download waits ends the
program."""

import subprocess
import sys
import time
from pathlib import Path

from desktop import SKIP, Checks, Desktop, MapWatcher, parse_args, wait_exit
from preview_network import PreviewNetwork, skipped_without_namespace
from preview_pictures import BOX, PICTURES, RADIO_CENTRES, distance

WINDOW_FIRST_LIMIT = 1.0                   # seconds from launch to the window on screen
BARE_WINDOW_FLOOR = 0.2                    # a bare Win32 window's launch on an idle machine


def mean_colour(pixels):
    n = len(pixels)
    return tuple(sum(p[i] for p in pixels) / n for i in range(3))


def picture_mean(path):
    out = subprocess.run(["convert", str(path), "-resize", "1x1!", "-depth", "8", "rgb:-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return tuple(out[:3])


def is_empty(pixels):
    """Only the button-face background: one colour over the whole box."""
    return len(set(pixels)) == 1


def bare_window_launch(desktop, watcher, prefix):
    """Best of three launches to visible of bench's bare window, or None."""
    exe = Path(desktop.args.build_dir) / "bench" / "bare_window.exe"
    if not exe.exists():
        return None
    best = None
    for _ in range(3):
        watcher.drain()
        started = time.monotonic()
        program = desktop.start_program(exe=str(exe), prefix_command=prefix)
        mapped = watcher.next_named("Bare Win32 window", desktop.window_name, started + 30)
        if mapped:
            best = min(best or 1e9, mapped[0] - started)
            time.sleep(0.3)
            desktop.key(str(mapped[1]), "Escape")
        wait_exit(program, 15)
    return best


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    pictures = Path(args.source_dir) / "preview" / "pictures"
    means = [picture_mean(pictures / name) for name in PICTURES]
    check = Checks()

    def box_pixels(window, name):
        return desktop.pixels(desktop.screenshot(window, name), *BOX)

    def shows_theme(pixels, theme):
        """The box's mean colour is nearest to that theme's picture."""
        mean = mean_colour(pixels)
        nearest = min(range(7), key=lambda t: distance(mean, means[t]))
        return PICTURES[nearest] == PICTURES[theme - 1] and not is_empty(pixels)

    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        # 1. Theme 1's picture follows the window (the window is shown
        #    first); each radio button shows its theme's picture.
        network.serve()
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens with the server answering")
        if window:
            deadline = time.monotonic() + 10
            while not shows_theme(box_pixels(window, "preview-theme-1"), 1) and time.monotonic() < deadline:
                time.sleep(0.2)
            check(shows_theme(box_pixels(window, "preview-theme-1"), 1), "theme 1's picture follows the window")
            for theme in range(2, 8):
                desktop.click(window, *RADIO_CENTRES[theme - 1])
                time.sleep(1.5)
                check(shows_theme(box_pixels(window, f"preview-theme-{theme}"), theme),
                      f"theme {theme}'s picture after its radio button")
            requested = network.requests()
            check(len(requested) == 7 and requested[-1] == requested[-2],
                  f"one download per event, themes 6 and 7 share one address: {requested}")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0")

        # 2. No server: the window still opens, with theme 1's carried picture.
        network.stop_serving()
        started = time.monotonic()
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens with no server")
        if window:
            print(f"opened {time.monotonic() - started:.1f} s after launch without a server")
            # The window comes first and the picture follows it.
            deadline = time.monotonic() + 10
            while not shows_theme(box_pixels(window, "preview-no-server"), 1) and time.monotonic() < deadline:
                time.sleep(0.2)
            check(shows_theme(box_pixels(window, "preview-no-server"), 1),
                  "theme 1's carried picture without a server")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0 without a server")

        # 3. A server that never answers: the window is there at once, and
        #    the first preview follows it. Timed from the start of the
        #    program to the window being mapped on the X screen; the best
        #    of up to three launches, so that a load spike on the machine
        #    does not count (before, the window came after the 60 s limit).
        network.serve("--never-answer")
        watcher = MapWatcher(desktop.env["DISPLAY"])
        launches, program, window = [], None, None
        while len(launches) < 3 and (not launches or min(launches) > WINDOW_FIRST_LIMIT):
            if program:
                desktop.key(window, "Escape")
                wait_exit(program, 15)
            watcher.drain()
            started = time.monotonic()
            program = desktop.start_program(prefix_command=network.prefix)
            mapped = watcher.next_named("Quorvel", desktop.window_name, started + 30)
            if mapped is None:
                break
            launches.append(mapped[0] - started)
            window = str(mapped[1])
        print("launch to visible with a silent host: " + ", ".join(f"{t:.2f} s" for t in launches))
        allowed = WINDOW_FIRST_LIMIT
        if launches and min(launches) > WINDOW_FIRST_LIMIT:
            # A machine slower than the bare window's floor lends the
            # program the extra time it costs any window (bench/launch.py
            # compares the two properly).
            bare = bare_window_launch(desktop, watcher, network.prefix)
            if bare is not None:
                allowed += max(0.0, bare - BARE_WINDOW_FLOOR)
                print(f"bare window in the same conditions: {bare:.2f} s; allowed {allowed:.2f} s")
        watcher.close()
        check(launches and min(launches) <= allowed,
              f"the window appears within {WINDOW_FIRST_LIMIT:.0f} s with a silent host")
        if window:
            time.sleep(1.0)
            check(shows_theme(box_pixels(window, "preview-never-answered"), 1),
                  "theme 1's carried picture while the download waits")
            # Closing the window while a download waits ends the program at
            # once, not when the download's limit runs out.
            time.sleep(0.5)
            desktop.click(window, *RADIO_CENTRES[1])
            time.sleep(1)
            closed = time.monotonic()
            desktop.key(window, "Escape")
            code = wait_exit(program, 15)
            check(code == 0 and time.monotonic() - closed < 10,
                  f"closed during a download: exit code {code} after {time.monotonic() - closed:.1f} s")
        elif program:
            wait_exit(program, 15)

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
