"""Drives the real program under Wine and Xvfb for the end-to-end tests.

The Wine session (prefix, X display, wineserver) is the one that
tools/wine-session started for the build folder; this module only starts
the program in it, finds its window with xdotool, sends real input and
takes screenshots of the X screen.
"""

import argparse
import ctypes
import os
import select
import signal
import subprocess
import sys
import time
from contextlib import contextmanager
from pathlib import Path


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine-state", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    args.wine_state = wine_state(args.source_dir, args.wine_state)
    return args


@contextmanager
def wine_session(source_dir, state):
    """The Wine session in `state` for the time of the block (benchmarks):
    started if it was not running, and then stopped again at the end, also
    on Ctrl+C or SIGTERM. Yields the state folder."""
    tool = str(Path(source_dir) / "tools" / "wine-session")
    started = not (Path(state) / "session").exists()
    previous = signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        if started:
            subprocess.run([tool, "start", str(state)], check=True, stdout=subprocess.DEVNULL)
        yield Path(state)
    finally:
        if started:
            subprocess.run([tool, "stop", str(state)], check=False, stdout=subprocess.DEVNULL)
        signal.signal(signal.SIGTERM, previous)


def bench_state(build_dir):
    """The benchmarks' Wine state folder: a slot of the build folder's own,
    apart from the tests' slots."""
    return Path(build_dir).resolve() / "wine" / "slot-bench"


def wine_state(source_dir, base):
    """The Wine state folder of this process: under CTest, the test's slot of `base`."""
    return subprocess.run([str(Path(source_dir) / "tools" / "wine-session"), "dir", str(base)],
                          check=True, text=True, stdout=subprocess.PIPE).stdout.strip()


class Desktop:
    def __init__(self, args):
        self.args = args
        self.state = Path(args.wine_state)
        self.tools = Path(args.source_dir) / "tools"
        if not (self.state / "session").exists():
            subprocess.run([str(self.tools / "wine-session"), "start", str(self.state)],
                           check=True, stdout=subprocess.DEVNULL)
        self.env = dict(os.environ)
        self.env["QUORVEL_WINE_STATE"] = str(self.state)
        self.env["WINEPREFIX"] = str(self.state / "prefix")
        self.env["WINEDEBUG"] = "-all"
        self.env["DISPLAY"] = (self.state / "display").read_text().strip()
        self.shots = Path(args.build_dir) / "screenshots"
        self.shots.mkdir(exist_ok=True)

    def run(self, *command, check=True, capture=True):
        return subprocess.run(command, env=self.env, check=check, text=True,
                              stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)

    def start_program(self, exe=None, prefix_command=(), cwd=None, extra_env=None):
        """Starts the program (in the working folder `cwd`, with `extra_env`
        added to the environment); its output goes to a log file, not to
        CTest."""
        log = open(Path(self.args.build_dir) / "e2e-program.log", "ab")
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([*prefix_command, str(self.tools / "wine-run"), exe or self.args.exe],
                                env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def find_window(self, name="Quorvel", timeout=30.0, visible=True):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            command = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name]
            result = self.run(*command, check=False)
            ids = result.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        return None

    def geometry(self, window):
        out = self.run("xdotool", "getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}

    def mouse_to(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y))

    def click(self, window, x, y):
        self.mouse_to(window, x, y)
        time.sleep(0.05)
        self.run("xdotool", "click", "1")

    def key(self, window, key):
        self.run("xdotool", "windowfocus", "--sync", window, check=False)
        self.run("xdotool", "key", key)

    def type_keys(self, *keys):
        """Keys to whichever window has the keyboard now: no click, no focus change."""
        self.run("xdotool", "key", "--delay", "150", *keys)

    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window), check=False).stdout.strip()

    def wait_gone(self, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            visible = self.run("xdotool", "search", "--onlyvisible", "--name", ".", check=False)
            if str(window) not in visible.stdout.split():
                return True
            time.sleep(0.1)
        return False

    def screenshot(self, window, name):
        """The window's client area as a PNG; returns its path."""
        g = self.geometry(window)
        path = self.shots / f"{name}.png"
        self.run("import", "-window", "root", "-crop",
                 f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}", "+repage", str(path))
        return path

    def pixels(self, png, x, y, width, height):
        """RGB triples of a rectangle of a screenshot, read with ImageMagick."""
        data = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                               "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]

    @contextmanager
    def window_manager(self):
        """Openbox on the test display for the time of the block: with it,
        Wine hands the keyboard back after a dialog as Windows does."""
        log_path = Path(self.args.build_dir) / "e2e-openbox.log"
        log = open(log_path, "ab")
        manager = None
        try:
            # A window manager that dies at its start (the display busy with
            # the previous program's exit) gets another try.
            for _ in range(3):
                manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdin=subprocess.DEVNULL, stdout=log, stderr=log)
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and manager.poll() is None:
                    check = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
                    if "window id" in check.stdout:
                        break
                    time.sleep(0.1)
                if manager.poll() is None:
                    break
                time.sleep(1)
            if manager.poll() is not None:
                raise RuntimeError(f"openbox did not start (see {log_path})")
            yield manager
        finally:
            if manager and manager.poll() is None:
                manager.terminate()
                manager.wait()
            log.close()


MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class MapWatcher:
    """Reports top-level windows as the X server maps them."""

    def __init__(self, display):
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open X display {display}")
        x.XSelectInput(self.display, x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)
        self.fd = x.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def next_map(self, deadline):
        """(monotonic time, window id) of the next top-level window mapped, or None."""
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                now = time.monotonic()
                kind = ctypes.c_int.from_buffer(self.event, 0).value
                override = ctypes.c_int.from_buffer(self.event, 48).value
                if kind == MAP_NOTIFY and not override:
                    return now, ctypes.c_ulong.from_buffer(self.event, 40).value
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.fd], [], [], remaining)

    def next_named(self, title, name_of, deadline):
        """(time, window) of the next window mapped whose name holds `title`, or None."""
        while True:
            mapped = self.next_map(deadline)
            if mapped is None or title in name_of(mapped[1]):
                return mapped

    def close(self):
        self.x.XCloseDisplay(self.display)


def wait_exit(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


SKIP = 77  # CTest's SKIP_RETURN_CODE for the end-to-end scripts


class Checks:
    """`check(condition, message)` prints the check as ok or FAIL (only
    FAIL when quiet) and remembers the failed ones; `check.exit_code()`
    prints how many failed and gives the script's exit code."""

    def __init__(self, quiet=False):
        self.quiet = quiet
        self.failures = []

    def __call__(self, condition, message):
        if not (condition and self.quiet):
            print(("ok:   " if condition else "FAIL: ") + message)
        if not condition:
            self.failures.append(message)
        return condition

    def exit_code(self):
        print(f"{len(self.failures)} failed")
        return 1 if self.failures else 0
