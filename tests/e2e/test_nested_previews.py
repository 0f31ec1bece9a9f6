"""A click on a theme while another theme's preview is still loading: the
box ends with the picture of the theme clicked last, whichever download
ends first. The real program under Wine against a preview host on loopback
that answers theme 2's picture slowly and every other one at once. And a
window closed while a large picture is being re-encoded: the re-encoding
runs on a worker that the program does not wait for."""

import shutil
import struct
import sys
import tempfile
import time
import zlib
from pathlib import Path

from desktop import SKIP, Checks, Desktop, parse_args, wait_exit
from preview_network import PreviewNetwork, skipped_without_namespace
from preview_pictures import PICTURES, RADIO_CENTRES, BoxReader

SLOW_SECONDS = 5
EXIT_FLOOR = 2.0     # Wine's own time from the last window gone to the process ended
EXIT_MARGIN = 1.5    # the 0.5 s that the program may add, and the test's own latency


def write_large_png(path, side=1448):
    """A gradient of side x side pixels, slow to re-encode: the largest square
    within the picture check's budget of 2^21 pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    reds = bytes(x * 256 // side for x in range(side))
    packer, data = zlib.compressobj(1), bytearray()
    for y in range(side):
        row = bytearray(side * 3)
        row[0::3], row[1::3], row[2::3] = reds, bytes((y * 256 // side,)) * side, reds[::-1]
        data += packer.compress(b"\0" + bytes(row))
    data += packer.flush()
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))


def main():
    args = parse_args()
    if skipped_without_namespace():
        return SKIP
    desktop = Desktop(args)
    pictures = Path(args.source_dir) / "preview" / "pictures"
    reader = BoxReader(desktop, {name: pictures / name for name in set(PICTURES)})
    check = Checks()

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

        # A host whose picture for theme 2 is the largest accepted: close the
        # window while it is being re-encoded.
        folder = Path(tempfile.mkdtemp(prefix="quorvel-large-picture-", dir=args.build_dir))
        try:
            for name in set(PICTURES):
                shutil.copy(pictures / name, folder / name)
            write_large_png(folder / PICTURES[1])
            network.serve(root=folder)
            program = desktop.start_program(prefix_command=network.prefix)
            window = desktop.find_window(timeout=30)
            check(window is not None, "the window opens with the large picture served")
            if window:
                time.sleep(1)
                desktop.click(window, *RADIO_CENTRES[1])
                time.sleep(0.5)  # downloaded at once; its re-encoding takes a second or two
                closed = time.monotonic()
                desktop.key(window, "Escape")
                code = wait_exit(program, 30)
                took = time.monotonic() - closed
                check(code == 0 and took <= EXIT_FLOOR + EXIT_MARGIN,
                      f"closed during a re-encoding: exit code {code} after {took:.1f} s")
            else:
                wait_exit(program, 15)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    return check.exit_code()


if __name__ == "__main__":
    sys.exit(main())
