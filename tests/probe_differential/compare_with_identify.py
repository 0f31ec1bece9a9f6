#!/usr/bin/env python3
"""The picture probe against independent readers of the same files:
ImageMagick's `identify` for every kind, and libtiff's `tiffinfo` for the
tile and strip tags of TIFF files.

    compare_with_identify.py DUMP --corpus DIR [--good DIR]

DUMP is image_probe_dump. DIR's MANIFEST lists the hostile corpus; the
pictures in --good must all be accepted. For every file:
  - an accepted file is one that identify reads, as the same kind, and its
    decode stays within the probe's limits;
  - frame by frame, the probe never reports a smaller frame, canvas, tile
    or strip than identify or tiffinfo read;
  - for an accepted file, identify reads no more frames and no more pixels
    than the probe counted;
  - a file that identify or tiffinfo reads as larger than the limits is
    refused.
Prints one line per file and the failures; exits 1 when any rule fails.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
FORMATS = {"png": {"PNG"}, "jpeg": {"JPEG"}, "gif": {"GIF"}, "bmp": {"BMP", "BMP2", "BMP3"},
           "tiff": {"TIFF"}, "ico": {"ICO", "PNG"}, "cur": {"CUR", "ICO", "PNG"}}
LINE = re.compile(r"^(\S+) (\d+) (\d+) (\d+) (\d+) ([+-]\d+) ([+-]\d+)$")


def identify(path, ping):
    """Frames as identify reads them: (format, w, h, page w, page h, x, y)."""
    command = ["identify"] + (["-ping"] if ping else []) + ["-format", r"%m %w %h %W %H %X %Y\n", path]
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return []
    frames = []
    for line in result.stdout.splitlines():
        match = LINE.match(line.strip())
        if match:
            m = match.groups()
            frames.append((m[0],) + tuple(int(v) for v in m[1:]))
    return frames


def tiffinfo(path):
    """Directories as libtiff reads them: dicts of the sizes its decoder
    uses (image, tile, rows per strip, bits per sample, samples)."""
    try:
        result = subprocess.run(["tiffinfo", path], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return []
    directories = []
    for part in re.split(r"=== TIFF directory \d+ ===", result.stdout)[1:]:
        d = {}
        for key, pattern in (("width", r"Image Width: (\d+)"), ("height", r"Image Length: (\d+)"),
                             ("tile_width", r"Tile Width: (\d+)"), ("tile_height", r"Tile Length: (\d+)"),
                             ("rows", r"Rows/Strip: (\d+)"), ("bps", r"Bits/Sample: (\d+)"),
                             ("samples", r"Samples/Pixel: (\d+)")):
            match = re.search(pattern, part)
            if match:
                d[key] = int(match.group(1))
        if "width" in d and "height" in d:
            directories.append(d)
    return directories


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--good")
    args = parser.parse_args()
    if not shutil.which("identify") or not shutil.which("tiffinfo"):
        print("skipped: needs ImageMagick's identify and libtiff's tiffinfo (tools/install-deps)")
        return SKIP

    with open(os.path.join(args.corpus, "MANIFEST")) as manifest:
        files = [os.path.join(args.corpus, line.split()[0]) for line in manifest if line.strip()]
    good = []
    if args.good:
        good = sorted(os.path.join(args.good, name) for name in os.listdir(args.good))
    out = subprocess.run([args.dump] + files + good, capture_output=True, text=True, check=True).stdout
    lines = [json.loads(line) for line in out.splitlines()]
    limits, readings = lines[0]["limits"], lines[1:]

    failures = []
    agreeing = 0
    for probe in readings:
        path = probe["file"]
        name = os.path.relpath(path, os.path.dirname(os.path.dirname(path)))
        accepted = probe["problem"] == "none"
        # Accepted files are within the budget: identify decodes them fully.
        im = identify(path, ping=not accepted)
        tiff = tiffinfo(path) if probe["kind"] == "tiff" or (im and im[0][0] == "TIFF") else []
        problems = []

        def fail(message):
            problems.append(message)

        if path in good and not accepted:
            fail(f"a good picture is refused ({probe['problem']})")
        if accepted:
            if not im:
                fail("accepted, but identify cannot read it")
            elif im[0][0] not in FORMATS.get(probe["kind"], set()):
                fail(f"accepted as {probe['kind']}, identify reads {im[0][0]}")
            if len(im) > probe["frames"]:
                fail(f"identify reads {len(im)} frames, the probe {probe['frames']}")
            area = sum(f[1] * f[2] for f in im)
            if area > probe["pixels"]:
                fail(f"identify decodes {area} pixels, the probe counted {probe['pixels']}")
            if len(tiff) > probe["frames"]:
                fail(f"tiffinfo reads {len(tiff)} directories, the probe {probe['frames']}")

        # Frame by frame: never less than the independent reading.
        for i, (fmt, w, h, pw, ph, x, y) in enumerate(im[:len(probe["frame_list"])]):
            left, top, fw, fh, bw, bh, bpp = probe["frame_list"][i]
            if w > fw or h > fh:
                fail(f"frame {i}: identify {w}x{h}, probe {fw}x{fh}")
            if max(pw, x + w) > probe["width"] or max(ph, y + h) > probe["height"]:
                fail(f"frame {i}: identify's canvas {pw}x{ph} (+{x}+{y}), probe {probe['width']}x{probe['height']}")
        for i, d in enumerate(tiff[:len(probe["frame_list"])]):
            left, top, fw, fh, bw, bh, bpp = probe["frame_list"][i]
            if d["width"] > fw or d["height"] > fh:
                fail(f"directory {i}: tiffinfo {d['width']}x{d['height']}, probe {fw}x{fh}")
            if "tile_width" in d:
                buffer = (d["tile_width"], d.get("tile_height", 0))
            else:
                buffer = (d["width"], min(d.get("rows", d["height"]), d["height"]))
            if buffer[0] > bw or buffer[1] > bh:
                fail(f"directory {i}: tiffinfo's tile or strip {buffer[0]}x{buffer[1]}, probe {bw}x{bh}")
            if d.get("bps", 1) * d.get("samples", 1) > bpp:
                fail(f"directory {i}: tiffinfo {d.get('bps')} x {d.get('samples')} bits, probe {bpp} per pixel")

        # What the independent readers find over the limits is refused.
        over = []
        if any(max(f[1], f[2], f[3], f[4], f[5] + f[1], f[6] + f[2]) > limits["side"] for f in im):
            over.append("a side")
        if len(im) > limits["frames"] or len(tiff) > limits["frames"]:
            over.append("frames")
        if sum(f[1] * f[2] for f in im) > limits["pixels"]:
            over.append("pixels")
        if any(max(d.get("tile_width", 0), d.get("tile_height", 0), d["width"], d["height"]) > limits["side"]
               for d in tiff):
            over.append("a tile or picture side (tiffinfo)")
        if over and accepted:
            fail(f"accepted, but over the limits for {', '.join(over)}")

        reading = (f"{len(im)} frame(s) " + (f"{im[0][1]}x{im[0][2]} page {im[0][3]}x{im[0][4]}" if im else "unread"))
        if tiff:
            d = tiff[0]
            reading += (f"; tiffinfo tile {d['tile_width']}x{d.get('tile_height')}" if "tile_width" in d
                        else f"; tiffinfo rows/strip {d.get('rows', 'all')}")
        verdict = "accepted" if accepted else f"refused ({probe['problem']})"
        print(f"{'FAIL' if problems else 'ok  '} {name:45} probe: {verdict:28} {probe['width']}x{probe['height']} "
              f"{probe['frames']} frame(s) {probe['pixels']} px | identify: {reading}")
        for message in problems:
            print(f"       {message}")
            failures.append(f"{name}: {message}")
        if not problems:
            agreeing += 1

    print(f"{agreeing} of {len(readings)} files agree; {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
