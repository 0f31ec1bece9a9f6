"""Runs the real program with files of the hostile picture corpus served as
theme previews from a loopback host, and measures what each file does to
it: whether the program survives with its window, its peak working set
against the idle program's, what the picture box shows, and its exit code
on Esc.

measure() starts the program once for one file, served as theme 1's
preview (the picture it downloads and shows at start-up): the benchmark's
clean figures (bench/hostile_previews.py). measure_many() shows one started
program up to six files, one as each theme's picture: theme 1's at
start-up, the others as their radio buttons are clicked, with the peak
working set taken afresh for each (tests/e2e/test_hostile_previews.py).
"""

import os
import shutil
import tempfile
import time
from pathlib import Path

from desktop import Desktop, wait_exit
from preview_network import PreviewNetwork

BOX = (120, 32, 288, 208)  # the picture box in client coordinates
# The pictures that themes 1 to 6 download (theme 7 shares theme 6's), and
# their radio buttons in client coordinates.
THEME_PICTURES = ["jddtb2.jpg", "zdjjui.png", "hkui52.jpg", "mnui.png", "zs2ui.jpg", "zqui.jpg"]
THEME_1_PICTURE = THEME_PICTURES[0]
RADIO_CENTRES = [(34, y + 12) for y in (24, 64, 104, 136, 168, 200)]
# The window shows first and the preview follows it: sampling goes on at
# least SETTLE seconds after the window shows, and then until the program
# has been idle (at most IDLE_TICKS of CPU time over IDLE_SPAN seconds), so
# that the download, the check, the transcode and the box's decode are all
# inside the sampled time; SETTLE_LIMIT caps it.
SETTLE = 1.5
IDLE_SPAN = 0.5
IDLE_TICKS = 2  # clock ticks of 10 ms
SETTLE_LIMIT = 30
SHOW_LIMIT = 10  # seconds an accepted picture may take to show on a busy machine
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


def reset_peak(pid):
    """Starts the process's peak working set (VmHWM) afresh from its working set now."""
    try:
        Path(f"/proc/{pid}/clear_refs").write_text("5")
        return True
    except OSError:
        return False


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

    def measure_many(self, pictures, changed_from=None):
        """Serves pictures[k] (a path, or None for a 404) as theme k+1's
        preview, starts the program once and shows it each in turn: theme
        1's at start-up, then each other theme's radio button is clicked.
        Returns a dict per picture (as measure(), its "hwm" the peak from
        the picture's request until the next one's) and the program's exit
        code on Esc. Where changed_from[k] is a box, the box of picture k
        is read again, for up to SHOW_LIMIT s, until it differs from it (an
        accepted picture on a busy machine)."""
        assert 1 <= len(pictures) <= len(THEME_PICTURES)
        for name, picture in zip(THEME_PICTURES, pictures + [None] * len(THEME_PICTURES)):
            target = self.root / name
            target.unlink(missing_ok=True)
            if picture is not None:
                shutil.copyfile(picture, target)
        started = time.time()
        requested = len(self.network.requests())
        program = self.desktop.start_program(prefix_command=self.network.prefix)
        results = []
        pid = None
        window = self.desktop.find_window(timeout=60)
        deadline = time.monotonic() + 30
        while pid is None and program.poll() is None and time.monotonic() < deadline:
            pid = find_program(self.prefix, started)
            time.sleep(0.02) if pid is None else None
        for theme, picture in enumerate(pictures):
            result = {"window": False, "alive": False, "exit": None, "peak_rss": 0, "hwm": 0, "box": None}
            results.append(result)
            if window is None or pid is None or program.poll() is not None:
                continue
            if theme > 0:
                requested = len(self.network.requests())
                reset_peak(pid)
                self.desktop.click(window, *RADIO_CENTRES[theme])
            self.settle(pid, program, result, requested)
            result["alive"] = program.poll() is None
            result["window"] = result["alive"] and self.desktop.find_window(timeout=0.5) is not None
            if result["window"]:
                result["box"] = self.box(window)
                wanted = changed_from[theme] if changed_from else None
                deadline = time.monotonic() + SHOW_LIMIT
                while wanted is not None and result["box"] == wanted and time.monotonic() < deadline:
                    time.sleep(0.2)
                    result["box"] = self.box(window)
            # The peak since the reset, whatever the settling missed.
            result["hwm"] = max(result["hwm"], status_kib(pid, "VmHWM") or 0)
        if window is not None and program.poll() is None:
            self.desktop.key(window, "Escape")
        code = wait_exit(program, 20)
        for result in results:
            result["exit"] = code
        return results

    def box(self, window):
        shot = self.desktop.screenshot(window, "hostile-preview")
        return self.desktop.pixels(shot, *BOX)

    def settle(self, pid, program, result, requested):
        """Samples the working set until the program has asked for the next
        picture and been idle since (see SETTLE), at most SETTLE_LIMIT s."""
        begun = time.monotonic()
        asked = None
        ticks = []
        while program.poll() is None:
            now = time.monotonic()
            for field, key in (("VmRSS", "peak_rss"), ("VmHWM", "hwm")):
                value = status_kib(pid, field)
                if value:
                    result[key] = max(result[key], value)
            if asked is None and len(self.network.requests()) > requested:
                asked = now
            used = cpu_ticks(pid)
            if used is not None:
                ticks.append((now, used))
            span = [used - t for at, t in ticks if now - at >= IDLE_SPAN] if used is not None else []
            idle = bool(span) and span[-1] <= IDLE_TICKS
            if now - begun >= SETTLE_LIMIT or (asked is not None and now - asked >= IDLE_SPAN and idle):
                break
            time.sleep(0.02)
