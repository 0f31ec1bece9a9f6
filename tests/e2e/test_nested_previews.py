"""A click on a theme while another theme's preview is still loading: the
box ends with the picture of the theme clicked last, whichever download
ends first. The real program under Wine against a preview host on loopback
that answers theme 2's picture slowly and every other one at once."""

import sys
import time
from pathlib import Path

from desktop import Desktop, parse_args, wait_exit
from preview_network import SKIP, PreviewNetwork, available
from preview_pictures import PICTURES, RADIO_CENTRES, BoxReader

SLOW_SECONDS = 5


def main():
    args = parse_args()
    if not available():
        print("skipped: needs root and iproute2 for a private network namespace")
        return SKIP
    desktop = Desktop(args)
    pictures = Path(args.source_dir) / "preview" / "pictures"
    reader = BoxReader(desktop, {name: pictures / name for name in set(PICTURES)})
    failures = []

    def check(condition, message):
        print(("ok:   " if condition else "FAIL: ") + message)
        if not condition:
            failures.append(message)

    def shows(window, theme, shot):
        seen = reader.read(window, shot)
        check(seen == PICTURES[theme - 1], f"{shot}: theme {theme}'s picture (box shows {seen})")

    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        network.serve("--delay", f"{PICTURES[1]}={SLOW_SECONDS}")
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens")
        if window:
            time.sleep(1)
            # Slow theme 2, then fast theme 3 while 2 is loading: theme 2's
            # late answer must not replace theme 3's picture.
            desktop.click(window, *RADIO_CENTRES[1])
            time.sleep(0.7)
            desktop.click(window, *RADIO_CENTRES[2])
            time.sleep(1.5)
            shows(window, 3, "nested-3-before-2-answers")
            time.sleep(SLOW_SECONDS + 1.5)
            shows(window, 3, "nested-3-after-2-answered")

            # Fast theme 3, then slow theme 2: the slow answer is the one
            # the box ends with.
            desktop.click(window, *RADIO_CENTRES[2])
            time.sleep(1.5)
            desktop.click(window, *RADIO_CENTRES[1])
            time.sleep(SLOW_SECONDS + 1.5)
            shows(window, 2, "nested-2-clicked-last")
            requested = [path.rsplit("/", 1)[-1] for path in network.requests()]
            check(requested.count(PICTURES[1]) == 2 and requested.count(PICTURES[2]) == 2,
                  f"every click still downloads: {requested}")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0")

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
