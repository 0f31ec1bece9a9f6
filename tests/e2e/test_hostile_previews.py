"""Every file of the hostile picture corpus, served as a theme's preview
from a loopback host, through the real program: it neither crashes nor
loses its window, ends with exit code 0 on Esc, and its peak working set
while it takes the file stays within 64 MiB of the idle program's. A
refused file leaves the box as it is without a picture; an accepted one is
shown. One program start takes six files, one per theme: theme 1's at
start-up, the others as their radio buttons are clicked.
(bench/hostile_previews.py prints the figures, one start per file.)"""

import sys
from pathlib import Path

from desktop import SKIP, Checks, parse_args
from hostile_previews import MIB, THEME_PICTURES, HostileRun, read_manifest
from preview_network import skipped_without_namespace

LIMIT = 64 * MIB


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    corpus = Path(args.source_dir) / "tests" / "data" / "hostile"
    check = Checks(quiet=True)
    themes = len(THEME_PICTURES)

    with HostileRun(args) as run:
        # The idle program: every theme's download answered with a 404, so
        # each theme shows its carried picture.
        idle = run.measure_many([None] * themes)
        if not check(all(r["window"] for r in idle) and idle[0]["exit"] == 0,
                     f"the idle program runs, shows every theme and ends: {idle[0]['exit']}"):
            return 1
        idle_hwm = max(r["hwm"] for r in idle)
        idle_boxes = [r["box"] for r in idle]
        print(f"idle program: peak {idle_hwm / 1024:.1f} MiB")
        entries = read_manifest(corpus)
        for first in range(0, len(entries), themes):
            batch = entries[first:first + themes]
            results = run.measure_many([corpus / name for name, _ in batch],
                                       [idle_boxes[t] if expected == "accepted" else None
                                        for t, (_, expected) in enumerate(batch)])
            for theme, ((name, expected), r) in enumerate(zip(batch, results)):
                grown = (r["hwm"] - idle_hwm) * 1024
                print(f"{name:42} {expected:8} theme {theme + 1} window {'yes' if r['window'] else 'NO '} "
                      f"exit {r['exit']} peak {r['hwm'] / 1024:6.1f} MiB (+{grown / MIB:5.1f})")
                check(r["window"] and r["alive"], f"{name}: the program still runs with its window")
                check(r["exit"] == 0, f"{name}: exit code {r['exit']} on Esc")
                check(r["hwm"] > 0 and grown <= LIMIT, f"{name}: peak working set {grown / MIB:.1f} MiB above idle")
                if r["box"] is not None and expected == "refused":
                    check(r["box"] == idle_boxes[theme], f"{name}: refused, yet the box shows something")
                if r["box"] is not None and expected == "accepted":
                    check(r["box"] != idle_boxes[theme], f"{name}: accepted, yet the box shows nothing")
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
