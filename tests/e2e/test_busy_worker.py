"""A preview host whose answer keeps the HTTP client itself busy: each
picture comes with 10,000 Set-Cookie lines, which WinINet under Wine
stores for minutes inside HttpSendRequest, where nothing of the program can
end it. Clicking the theme again and again starts no second download while
the first one's worker runs, the other themes still download, the window
keeps answering, and Esc ends the program at once."""

import sys
import time

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from hostile_previews import THEME_PICTURES, RADIO_CENTRES
from preview_network import PreviewNetwork, skipped_without_namespace

BACKGROUND = (310, 300)


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    check = Checks()
    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        network.serve("--cookies", "10000")

        def asked(picture):
            return sum(1 for r in network.requests() if r.split("?")[0].endswith("/" + picture))

        program = desktop.start_program(prefix_command=network.prefix)
        try:
            window = desktop.find_window()
            if not check(window is not None, "the window opens"):
                return 1
            deadline = time.monotonic() + 15
            while asked(THEME_PICTURES[0]) == 0 and time.monotonic() < deadline:
                time.sleep(0.2)
            check(asked(THEME_PICTURES[0]) == 1, "theme 1's picture is asked for at start")
            for _ in range(5):
                desktop.click(window, *RADIO_CENTRES[1])
                time.sleep(0.3)
                desktop.click(window, *RADIO_CENTRES[0])
                time.sleep(0.3)
            check(asked(THEME_PICTURES[0]) == 1,
                  f"five more clicks on theme 1 start no second download "
                  f"({asked(THEME_PICTURES[0])} asked)")
            check(asked(THEME_PICTURES[1]) == 1, "theme 2's picture is asked for once")
            desktop.click(window, *RADIO_CENTRES[2])
            deadline = time.monotonic() + 10
            while asked(THEME_PICTURES[2]) == 0 and time.monotonic() < deadline:
                time.sleep(0.2)
            check(asked(THEME_PICTURES[2]) == 1,
                  "the window still takes clicks: theme 3's picture is downloaded")
            desktop.click(window, *BACKGROUND)
            started = time.monotonic()
            desktop.key(window, "Escape")
            code = wait_exit(program, 15)
            program = None
            check(code == 0, f"Esc ends the program (exit code {code}, "
                             f"{time.monotonic() - started:.1f} s) with the workers still busy")
        finally:
            if program is not None:
                program.kill()
                program.wait()
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
