"""Every file of the hostile picture corpus, served as theme 1's preview
from a loopback host, through the real program: it neither crashes nor
loses its window, ends with exit code 0 on Esc, and its peak working set
stays within 64 MiB of the idle program's. A refused file leaves the box
as it is without a picture; an accepted one is shown.
(bench/hostile_previews.py prints the figures.)"""

import sys
from pathlib import Path

from desktop import SKIP, Checks, parse_args
from hostile_previews import MIB, HostileRun, read_manifest
from preview_network import skipped_without_namespace

LIMIT = 64 * MIB


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    corpus = Path(args.source_dir) / "tests" / "data" / "hostile"
    check = Checks(quiet=True)

    with HostileRun(args) as run:
        idle = run.idle()
        if not check(idle["window"] and idle["exit"] == 0, f"the idle program runs and ends: {idle['exit']}"):
            return 1
        print(f"idle program: peak {idle['hwm'] / 1024:.1f} MiB")
        for name, expected in read_manifest(corpus):
            r = run.measure(corpus / name)
            grown = (r["hwm"] - idle["hwm"]) * 1024
            print(f"{name:42} {expected:8} window {'yes' if r['window'] else 'NO '} exit {r['exit']} "
                  f"peak {r['hwm'] / 1024:6.1f} MiB (+{grown / MIB:5.1f})")
            check(r["window"] and r["alive"], f"{name}: the program still runs with its window")
            check(r["exit"] == 0, f"{name}: exit code {r['exit']} on Esc")
            check(r["hwm"] > 0 and grown <= LIMIT, f"{name}: peak working set {grown / MIB:.1f} MiB above idle")
            if r["box"] is not None and expected == "refused":
                check(r["box"] == run.idle_box, f"{name}: refused, yet the box shows something")
            if r["box"] is not None and expected == "accepted":
                check(r["box"] != run.idle_box, f"{name}: accepted, yet the box shows nothing")
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
