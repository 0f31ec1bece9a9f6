"""Which picture the program's preview box shows, read from a screenshot.

Each reference picture and the box are shrunk to a small grid of colours;
the box shows the reference nearest to it. A box of one colour shows none.
"""

import subprocess

BOX = (120, 32, 288, 208)                  # "图片框1" in client coordinates
RADIO_CENTRES = [(34, y + 12) for y in (24, 64, 104, 136, 168, 200, 232)]
# The preview picture of themes 1..7; themes 6 and 7 share one.
PICTURES = ["jddtb2.jpg", "zdjjui.png", "hkui52.jpg", "mnui.png", "zs2ui.jpg", "zqui.jpg", "zqui.jpg"]
GRID = "8x6!"


def thumbnail(path, crop=None):
    """RGB bytes of `path` (or of the rectangle `crop` of it) shrunk to GRID."""
    command = ["convert", str(path)]
    if crop:
        x, y, width, height = crop
        command += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
    command += ["-alpha", "off", "-resize", GRID, "-depth", "8", "rgb:-"]
    return subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


class BoxReader:
    """`references` maps a label to a picture file; read() names the one
    the box shows (None for an empty box)."""

    def __init__(self, desktop, references):
        self.desktop = desktop
        self.references = {label: thumbnail(path) for label, path in references.items()}

    def read(self, window, shot_name):
        shot = self.desktop.screenshot(window, shot_name)
        if len(set(self.desktop.pixels(shot, *BOX))) == 1:
            return None
        box = thumbnail(shot, BOX)
        return min(self.references, key=lambda label: distance(box, self.references[label]))
