"""Runs the real program with each file of the hostile picture corpus served
as theme 1's preview (the picture it downloads and shows at start-up) from
a loopback host, and measures what the file does to it: whether the
program survives with its window, its peak working set against the idle
program's, and its exit code on Esc.

Used by tests/e2e/test_hostile_previews.py (which asserts) and by
bench/hostile_previews.py (which prints the figures).
"""

import os
import shutil
import tempfile
import time
from pathlib import Path

from desktop import Desktop, wait_exit
from preview_network import PreviewNetwork

BOX = (120, 32, 288, 208)  # the picture box in client coordinates
THEME_1_PICTURE = "jddtb2.jpg"
# The window shows first and the preview follows it: sampling goes on at
# least SETTLE seconds after the window shows, and then until the program
# has been idle (at most IDLE_TICKS of CPU time over IDLE_SPAN seconds), so
# that the download, the check, the transcode and the box's decode are all
# inside the sampled time; SETTLE_LIMIT caps it.
SETTLE = 1.5
IDLE_SPAN = 0.5
IDLE_TICKS = 2  # clock ticks of 10 ms
SETTLE_LIMIT = 30
MIB = 1024 * 1024


def read_manifest(corpus):
    entries = []
    for line in (Path(corpus) / "MANIFEST").read_text().splitlines():
        if line.strip():
            name, expected = line.split()
            entries.append((name, expected))
    return entries


def status_kib(pid, field):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


def cpu_ticks(pid):
    """User and system time of the process so far, in clock ticks."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, ValueError, IndexError):
        return None


def find_program(prefix, started_after):
    """The Linux process of quorvel.exe in our Wine prefix (other build
    folders may run theirs at the same time)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cmdline = Path(f"/proc/{entry}/cmdline").read_bytes()
            if b"quorvel.exe" not in cmdline.lower() or b"wine-run" in cmdline:
                continue
            environ = Path(f"/proc/{entry}/environ").read_bytes().split(b"\0")
            if f"WINEPREFIX={prefix}".encode() not in environ:
                continue
            if os.stat(f"/proc/{entry}").st_mtime < started_after - 1:
                continue
            return int(entry)
        except OSError:
            continue
    return None


class HostileRun:
    """`with HostileRun(args) as run:` sets up the private network and a
    server whose theme 1 picture run.measure(path) replaces each time."""

    def __init__(self, args):
        self.args = args
        self.desktop = Desktop(args)
        self.prefix = str(Path(args.wine_state, "prefix").resolve())
        self.root = Path(tempfile.mkdtemp(prefix="quorvel-hostile-"))
        self.network = PreviewNetwork(args.source_dir, args.build_dir, args.wine_state)
        self.idle_box = None

    def __enter__(self):
        self.network.__enter__()
        self.network.serve(root=self.root)
        return self

    def __exit__(self, *exc):
        self.network.__exit__(*exc)
        shutil.rmtree(self.root, ignore_errors=True)

    def measure(self, picture):
        """Serves `picture` (a path, or None for a 404) as theme 1's preview
        and runs the program once. Returns a dict of what happened."""
        target = self.root / THEME_1_PICTURE
        if target.exists():
            target.unlink()
        if picture is not None:
            shutil.copyfile(picture, target)
        started = time.time()
        program = self.desktop.start_program(prefix_command=self.network.prefix)
        result = {"window": False, "alive": False, "exit": None, "peak_rss": 0, "hwm": 0, "box": None,
                  "shown_after": None}
        pid = None
        window = None
        deadline = time.monotonic() + 90
        shown = None
        ticks = []  # (time, CPU ticks) samples since the window showed
        while time.monotonic() < deadline and program.poll() is None:
            if pid is None:
                pid = find_program(self.prefix, started)
            if pid is not None:
                rss = status_kib(pid, "VmRSS")
                if rss:
                    result["peak_rss"] = max(result["peak_rss"], rss)
                hwm = status_kib(pid, "VmHWM")
                if hwm:
                    result["hwm"] = max(result["hwm"], hwm)
            if shown is None:
                window = self.desktop.find_window(timeout=0.01)
                if window:
                    shown = time.monotonic()
                    result["shown_after"] = time.time() - started
            else:
                now = time.monotonic()
                used = cpu_ticks(pid) if pid is not None else None
                if used is not None:
                    ticks.append((now, used))
                span = [used - t for at, t in ticks if now - at >= IDLE_SPAN]
                idle = used is not None and span and span[-1] <= IDLE_TICKS
                if now - shown >= SETTLE_LIMIT or (now - shown >= SETTLE and idle):
                    break
            time.sleep(0.02)
        result["window"] = window is not None and self.desktop.find_window(timeout=0.5) is not None
        result["alive"] = program.poll() is None
        if result["window"]:
            shot = self.desktop.screenshot(window, "hostile-preview")
            result["box"] = self.desktop.pixels(shot, *BOX)
            self.desktop.key(window, "Escape")
        result["exit"] = wait_exit(program, 20)
        return result

    def idle(self):
        """The program with no picture (the host answers 404): the baseline."""
        result = self.measure(None)
        self.idle_box = result["box"]
        return result
