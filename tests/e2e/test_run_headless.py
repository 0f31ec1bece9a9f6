"""`tools/run` without a display, on the built tree: it takes its two
screenshots (the window, and the window with its system menu), closes the
program with WM_CLOSE, ends by itself with status 0 and leaves nothing of
its own running: no Wine process of its prefix, no Xvfb, no preview server,
no network namespace."""

import os
import subprocess
import sys
import time
from pathlib import Path

from desktop import Checks, parse_args

LIMIT = 60  # seconds tools/run may take once the program is built
PNG = b"\x89PNG\r\n\x1a\n"


def processes_with(prefix):
    """Processes whose environment names the Wine prefix (Wine, wineserver,
    and Xvfb and the preview server, which tools/run starts with it set)."""
    found = []
    wanted = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if wanted in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                found.append(Path(f"/proc/{entry}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            continue
    return found


def png_size(path):
    data = path.read_bytes() if path.exists() else b""
    if len(data) < 24 or not data.startswith(PNG):
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def main():
    args = parse_args()
    build = Path(args.build_dir).resolve()
    shots = [build / "screenshots" / "quorvel.png", build / "screenshots" / "quorvel-system-menu.png"]
    for shot in shots:
        shot.unlink(missing_ok=True)
    prefix = build / "wine-run" / "prefix"
    # The script's own Wine session, outside the test's slot; no display.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("CTEST_RESOURCE_GROUP") and k not in ("DISPLAY", "QUORVEL_WINE_STATE")}
    env["QUORVEL_RUN_BUILT"] = str(build)
    check = Checks()

    started = time.monotonic()
    run = subprocess.Popen([str(Path(args.source_dir) / "tools" / "run")], env=env, text=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        output, _ = run.communicate(timeout=LIMIT + 30)
    except subprocess.TimeoutExpired:
        run.kill()
        output, _ = run.communicate()
    took = time.monotonic() - started
    print(output.rstrip())
    check(run.returncode == 0, f"tools/run ends with status 0 (status {run.returncode})")
    check(took <= LIMIT, f"tools/run ends within {LIMIT} s ({took:.1f} s)")
    for shot in shots:
        size = png_size(shot)
        check(size is not None and size[0] > 100 and size[1] > 100, f"{shot.name}: a PNG picture of the window ({size})")
    if all(png_size(shot) for shot in shots):
        check(shots[0].read_bytes() != shots[1].read_bytes(), "the second screenshot shows the system menu")

    left = processes_with(prefix)
    check(not left, "nothing of tools/run's Wine session is left running" + "".join(f"\n  {p}" for p in left))
    namespaces = subprocess.run(["ip", "netns", "list"], text=True, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=False).stdout
    check(f"quorvel-run-{run.pid}" not in namespaces, f"its network namespace quorvel-run-{run.pid} is gone")
    check(not Path(f"/etc/netns/quorvel-run-{run.pid}").exists(), "its hosts file is gone")
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
