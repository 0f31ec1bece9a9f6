"""Every theme has a preview, also offline: the program carries the six
preview pictures and shows a theme's picture as soon as it is clicked. A
picture downloaded from the preview host replaces it and is kept for the
rest of the run; a failed download leaves what is shown. A second click
on a theme whose picture is still downloading shows that download when it
comes, with one request. The real program
under Wine; the preview host is a loopback server in a private network
namespace, serving pictures that differ from the carried ones."""

import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from preview_network import PreviewNetwork, skipped_without_namespace
from preview_pictures import PICTURES, RADIO_CENTRES, BoxReader

AT_ONCE = 0.5        # seconds from a click to the screenshot of a picture shown at once
DOWNLOADED = 2.0     # seconds from a click to the screenshot of a downloaded picture
HANGING = 600        # a delay that no download in this test outlives
SETTLE = 10          # seconds a download may take to show on a busy machine
SLOW_DOWNLOAD = 4    # seconds a slow host holds an answer


def make_host_pictures(source, folder):
    """The host's pictures: the carried ones in negative, same names."""
    for name in set(PICTURES):
        subprocess.run(["convert", str(source / name), "-channel", "RGB", "-negate", str(folder / name)],
                       check=True)


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    carried = Path(args.source_dir) / "preview" / "pictures"
    host_folder = Path(tempfile.mkdtemp(prefix="quorvel-host-pictures-", dir=args.build_dir))
    make_host_pictures(carried, host_folder)
    references = {("carried", name): carried / name for name in set(PICTURES)}
    references.update({("downloaded", name): host_folder / name for name in set(PICTURES)})
    reader = BoxReader(desktop, references)
    check = Checks()

    def expect(window, theme, kind, shot):
        """The box shows `kind` of the theme's picture. A downloaded one is
        read again until SETTLE has passed: Wine tests run side by side, and
        a download on a loaded machine may take longer than the waits below.
        A carried picture must be there at once."""
        wanted = (kind, PICTURES[theme - 1])
        deadline = time.monotonic() + (SETTLE if kind == "downloaded" else 0)
        seen = reader.read(window, shot)
        while seen != wanted and time.monotonic() < deadline:
            time.sleep(0.2)
            seen = reader.read(window, shot)
        check(seen == wanted, f"{shot}: {kind} picture of theme {theme} (box shows {seen})")

    def click(window, theme, wait):
        desktop.click(window, *RADIO_CENTRES[theme - 1])
        time.sleep(wait)

    # 1. Offline: the preview host's name does not resolve. Every theme
    #    shows its carried picture, and the failed downloads leave it.
    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state, resolve_host=False) as network:
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens offline")
        if window:
            time.sleep(1)
            expect(window, 1, "carried", "offline-start")
            for theme in [2, 3, 4, 5, 6, 7, 1]:
                click(window, theme, AT_ONCE)
                expect(window, theme, "carried", f"offline-theme-{theme}")
            time.sleep(1)
            expect(window, 1, "carried", "offline-theme-1-later")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0 offline")

    with PreviewNetwork(args.source_dir, args.build_dir, args.wine_state) as network:
        # 2. A host whose answers for themes 2 to 5 never come in time: the
        #    carried picture is shown at once, while the download waits.
        hanging = [f"{PICTURES[t - 1]}={HANGING}" for t in (2, 3, 4, 5)]
        network.serve(*[arg for delay in hanging for arg in ("--delay", delay)], root=host_folder)
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens with a host")
        if window:
            time.sleep(1)
            expect(window, 1, "downloaded", "host-start")
            for theme in (2, 3, 4, 5):
                click(window, theme, AT_ONCE)
                expect(window, theme, "carried", f"waiting-theme-{theme}")
            # 3. Answered downloads replace the carried picture.
            for theme in (6, 7):
                click(window, theme, DOWNLOADED)
                expect(window, theme, "downloaded", f"downloaded-theme-{theme}")
            # 4. With the host gone, the kept downloads show at once and stay;
            #    a theme never downloaded shows its carried picture.
            network.stop_serving()
            for theme in (6, 1, 7):
                click(window, theme, AT_ONCE)
                expect(window, theme, "downloaded", f"kept-theme-{theme}")
            time.sleep(1)
            expect(window, 7, "downloaded", "kept-theme-7-after-the-failed-download")
            click(window, 3, AT_ONCE)
            expect(window, 3, "carried", "never-downloaded-theme-3")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0 with a host")

        # 5. The newest click shows its picture: a click on a theme whose
        #    picture is still downloading starts no second request, and the
        #    download, when it comes, is shown. Theme 1 clicked during the
        #    start's download; theme 2 clicked again after theme 3.
        slow = [PICTURES[0], PICTURES[1]]
        network.serve(*[arg for name in slow for arg in ("--delay", f"{name}={SLOW_DOWNLOAD}")],
                      root=host_folder)
        before = len(network.requests())
        program = desktop.start_program(prefix_command=network.prefix)
        window = desktop.find_window(timeout=30)
        check(window is not None, "the window opens with a slow host")
        if window:
            click(window, 1, AT_ONCE)  # during the start's download of theme 1
            expect(window, 1, "downloaded", "slow-start-then-theme-1")
            click(window, 2, AT_ONCE)
            click(window, 3, DOWNLOADED)
            expect(window, 3, "downloaded", "slow-theme-2-then-theme-3")
            click(window, 2, AT_ONCE)  # while theme 2's download still waits
            expect(window, 2, "downloaded", "slow-theme-2-clicked-again")
            requested = network.requests()[before:]
            for theme in (1, 2):
                asked = sum(1 for r in requested if r.endswith("/" + PICTURES[theme - 1]))
                check(asked == 1, f"theme {theme}: one request for both clicks ({requested})")
            desktop.key(window, "Escape")
        check(wait_exit(program, 15) == 0, "exit code 0 with a slow host")

    shutil.rmtree(host_folder, ignore_errors=True)
    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
