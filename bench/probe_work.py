#!/usr/bin/env python3
"""The work of the picture probe and of the decode that follows it, on the
worst-case pictures of 64 MiB, eight times the largest body a request
keeps (8 MiB), so that the probe's own limits on work are what stops them:
shapes that make a decoder walk many small parts (chunks, segments, scans,
extensions, sub-blocks, directories, strips) or read the same bytes over
and over (overlapping icon entries and TIFF strips), each just past the
probe's limits (refused) and just within them (accepted). The files are made
here, in a temporary folder, and removed afterwards.

    bench/probe_work.py WINDOWS_BUILD_DIR [--native NATIVE_BUILD_DIR] [--timeout S] [NAME...]

For each file: the verdict and the CPU seconds of the probe, and under Wine
those of the preview's re-encoding after it (probe, decode, shrink,
quantise, GIF encode), each file in a program of its own, ended after
--timeout seconds. With --native, the probe's CPU seconds of a native
build too (build it without sanitizers for figures). Prints the worst.
Runs in the benchmarks' own Wine session (build/windows/wine/slot-bench),
started and stopped here, also on Ctrl+C.
"""

import argparse
import importlib.machinery
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import bench_state, wine_session  # noqa: E402
CAP = 64 * 1024 * 1024  # eight times the largest response body a request keeps
SIDE = 1448  # the largest square within the pixel budget of 2^21

# The corpus generator's helpers (chunks, LZW, TIFF and icon layout).
_loader = importlib.machinery.SourceFileLoader("make_hostile_images", os.path.join(ROOT, "tools", "make-hostile-images"))
_spec = importlib.util.spec_from_loader("make_hostile_images", _loader)
mhi = importlib.util.module_from_spec(_spec)
_loader.exec_module(mhi)
chunk, tiff_file, icon_file, lzw_one_colour = mhi.chunk, mhi.tiff_file, mhi.icon_file, mhi.lzw_one_colour
SHORT, LONG = mhi.SHORT, mhi.LONG

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def ihdr(w, h, depth=8, color=2):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, color, 0, 0, 0))


def tiny_png_idat():
    return chunk(b"IDAT", zlib.compress(b"\0\0\0\0"))


def png_at_budget_idat():
    """The image data of a 1448-square 16-bit RGBA picture of noise, stored
    (deflate level 0): the most that a PNG within the budget decodes."""
    row = SIDE * 8
    raw = b"".join(b"\0" + os.urandom(row) for _ in range(SIDE))
    return zlib.compress(raw, 0)


def fill_to(prefix, suffix, part, cap=CAP):
    """prefix + as many `part`s as fit under cap with suffix + suffix."""
    n = max(0, (cap - len(prefix) - len(suffix)) // len(part))
    return prefix + part * n + suffix


# --- refused: past a limit, as large as the body may be ---------------------

def png_text_chunks(count=None):
    text = chunk(b"tEXt", b"k\0value")
    head = PNG_SIGNATURE + ihdr(1, 1)
    tail = tiny_png_idat() + chunk(b"IEND", b"")
    return head + text * count + tail if count else fill_to(head, tail, text)


def png_empty_idat_chunks():
    return fill_to(PNG_SIGNATURE + ihdr(1, 1) + tiny_png_idat(), chunk(b"IEND", b""), chunk(b"IDAT", b""))


def ico_overlapping_png():
    """1024 entries that all point at one PNG filling the file, whose image
    data is one critical chunk (its CRC is checked)."""
    head = 6 + 16 * 1024
    idat_len = CAP - head - len(PNG_SIGNATURE) - 25 - 12 - 12
    png = PNG_SIGNATURE + ihdr(1, 1) + chunk(b"IDAT", zlib.compress(b"\0\0\0\0") + bytes(idat_len - 12)) + chunk(
        b"IEND", b"")
    return icon_file([(16, 16, png)] * 1024, shared=True)


def tiff_directories_of_strips():
    """1024 directories whose strip offsets and byte counts are the same two
    arrays, of as many strips as fit."""
    dirs = 1024
    entry_bytes = dirs * (2 + 12 * 9 + 4)
    strips = (CAP - 8 - entry_bytes) // 8
    offsets, counts = 8, 8 + 4 * strips
    data = struct.pack("<I", 8) * strips + struct.pack("<I", 1) * strips
    ifd = [(256, LONG, [1]), (257, LONG, [strips]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [1]),
           (273, LONG, strips, offsets), (277, SHORT, [1]), (278, LONG, [1]), (279, LONG, strips, counts)]
    return tiff_file([ifd] * dirs, data)


def jpeg_progressive_base(quality=95):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "p.jpg")
        subprocess.run(["convert", "-size", f"{SIDE}x{SIDE}", "xc:gray", "+noise", "Random", "-interlace", "JPEG",
                        "-quality", str(quality), "-sampling-factor", "1x1", "-type", "TrueColor", path], check=True)
        with open(path, "rb") as f:
            return f.read()


def jpeg_empty_scan(jpeg):
    """An AC refinement scan of the first component with no data: the
    decoder still makes its pass over every block of the component."""
    sof = jpeg.find(b"\xff\xc2")
    component = jpeg[sof + 10]
    return b"\xff\xda" + struct.pack(">HBBBBBB", 8, 1, component, 0, 1, 63, 0x10)


def jpeg_scans(base, scans=None, pad_segments=0):
    """The progressive picture with empty scans after its own, to `scans`
    scans or to fill the body, and `pad_segments` segments of 64 KiB before
    it."""
    empty = jpeg_empty_scan(base)
    head = base[:2] + (b"\xff\xef" + struct.pack(">H", 65535) + bytes(65533)) * pad_segments + base[2:-2]
    if scans:
        return head + empty * (scans - base.count(b"\xff\xda")) + b"\xff\xd9"
    return fill_to(head, b"\xff\xd9", empty)


def jpeg_stuffed_scan(base):
    """The progressive picture's first scan followed by stuffed 0xFF bytes
    (FF 00) to fill the body: the probe looks at every pair."""
    first = base.find(b"\xff\xda")
    scan_end = first + 2 + struct.unpack(">H", base[first + 2:first + 4])[0]
    return fill_to(base[:scan_end], b"\xff\xd9", b"\xff\x00")


def jpeg_comment_segments(base):
    return fill_to(base[:2], base[2:], b"\xff\xfe\x00\x02")


def gif_head(w, h):
    return b"GIF89a" + struct.pack("<HHBBB", w, h, 0x81, 0, 0) + bytes((0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0))


def gif_extension_sub_blocks():
    head = gif_head(1, 1) + b"\x21\xfe"
    tail = b"\0" + b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + lzw_one_colour(1) + b"\x3b"
    return fill_to(head, tail, b"\x01x")


def gif_data_sub_blocks():
    frame = lzw_one_colour(1)[:-1]  # without the terminator: more data follows
    head = gif_head(1, 1) + b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + frame
    return fill_to(head, b"\0\x3b", b"\x01\x00")


# --- accepted: within every limit, as large as the body may be -------------

def png_at_budget_private_chunk(idat):
    head = PNG_SIGNATURE + ihdr(SIDE, SIDE, 16, 6) + chunk(b"IDAT", idat)
    tail = chunk(b"IEND", b"")
    return head + chunk(b"prVt", bytes(CAP - len(head) - len(tail) - 12)) + tail


def png_at_budget_most_chunks(idat):
    """The image data in as many chunks as allowed, and 255 text chunks
    that fill the rest of the body."""
    idat_chunks = 4096 - 256 - 2
    step = -(-len(idat) // idat_chunks)
    data = b"".join(chunk(b"IDAT", idat[i:i + step]) for i in range(0, len(idat), step))
    head = PNG_SIGNATURE + ihdr(SIDE, SIDE, 16, 6)
    tail = data + chunk(b"IEND", b"")
    each = (CAP - len(head) - len(tail)) // 255 - 12
    text = chunk(b"tEXt", b"Comment\0" + b"x" * (each - 8))
    return head + text * 255 + tail


def ico_two_entries_one_png():
    """Two entries of one 1024-square PNG (the two within the budget) that
    fills the file."""
    row = 1024 * 8
    idat = zlib.compress(b"".join(b"\0" + os.urandom(row) for _ in range(1024)), 0)
    png = PNG_SIGNATURE + ihdr(1024, 1024, 16, 6) + chunk(b"IDAT", idat)
    png += chunk(b"prVt", bytes(CAP - 6 - 32 - len(png) - 12 - 12)) + chunk(b"IEND", b"")
    return icon_file([(0, 0, png)] * 2, shared=True)


def tiff_strips_spanning_twice_the_file():
    """A 1440 x 1448 RGB picture (with its strip buffer within the budget)
    in strips of one row, PackBits, each strip reaching over the next ones:
    the strips reference about twice the file."""
    width = 1440
    row = width * 3
    data_len = CAP - 8 - (2 + 12 * 9 + 4) - 8 * SIDE - 6  # the arrays and the three sample depths
    data = b"\x81\x00" * (data_len // 2)
    span = (2 * CAP) // SIDE
    step = (len(data) - span) // SIDE
    offsets = [8 + i * step for i in range(SIDE)]
    counts = [span] * SIDE
    ifd = [(256, LONG, [width]), (257, LONG, [SIDE]), (258, SHORT, [8, 8, 8]), (259, SHORT, [32773]),
           (262, SHORT, [2]), (273, LONG, offsets), (277, SHORT, [3]), (278, LONG, [1]), (279, LONG, counts)]
    assert row < span
    return tiff_file([ifd], data)


def tiff_directories_of_most_tags():
    """1024 directories of 31 x 31 pixels (within the budget together), each
    of 512 tags whose values (64 LONGs) all lie in the same place."""
    dirs, tags = 1024, 512
    w = h = 31
    base = [(256, LONG, [w]), (257, LONG, [h]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [1]),
            (273, LONG, [8]), (277, SHORT, [1]), (278, LONG, [h]), (279, LONG, [w * h])]
    extra = [(40000 + i, LONG, 64, 8) for i in range(tags - len(base))]
    ifd = sorted(base + extra, key=lambda e: e[0])
    dir_bytes = dirs * (2 + 12 * tags + 4)
    return tiff_file([ifd] * dirs, bytes(CAP - 8 - dir_bytes))


def jpeg_most_scans_and_segments(base):
    """64 scans, and as many segments of 64 KiB as fit in the body (or the
    segment limit allows)."""
    unpadded = jpeg_scans(base, scans=64)
    segments = unpadded.count(b"\xff\xda") + base.count(b"\xff\xc4") + base.count(b"\xff\xdb") + 4
    return jpeg_scans(base, scans=64, pad_segments=min((CAP - len(unpadded)) // 65537, 1024 - segments))


def gif_at_limits():
    """A 1448-square frame whose data runs on in empty-of-meaning sub-blocks
    to the limit, after 4095 comments that use up the extension sub-blocks,
    then the rest of the body after the trailer."""
    lzw = lzw_one_colour(SIDE * SIDE)
    blocks, at = 0, 1
    while lzw[at] != 0:
        blocks += 1
        at += 1 + lzw[at]
    frame = lzw[:-1] + (b"\xff" + bytes(255)) * (65536 - blocks) + b"\0"
    comment = b"\x21\xfe" + b"\xff" + b"c" * 255 + b"\0"
    long_comment = b"\x21\xfe" + (b"\xff" + b"c" * 255) * (8192 - 4095) + b"\0"
    body = (gif_head(SIDE, SIDE) + comment * 4095 + long_comment + b"\x2c" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0)
            + frame + b"\x3b")
    return body + bytes(CAP - len(body))


def bmp_rle8_no_op_deltas():
    """A 1448-square RLE8 picture whose rows follow some 16 million moves by
    nothing."""
    rows = mhi.rle8(SIDE, SIDE)
    palette = bytes(1024)
    head_len = 14 + 40 + len(palette)
    deltas = b"\x00\x02\x00\x00" * ((CAP - head_len - len(rows)) // 4)
    pixels = deltas + rows
    header = struct.pack("<2sIHHI", b"BM", head_len + len(pixels), 0, 0, head_len)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 1, len(pixels), 0, 0, 256, 0)
    return header + info + palette + pixels


def shapes():
    """(name, expected verdict, maker) of every file."""
    idat = []
    jpeg = []

    def budget_idat():
        if not idat:
            idat.append(png_at_budget_idat())
        return idat[0]

    def progressive():
        if not jpeg:
            jpeg.append(jpeg_progressive_base())
        return jpeg[0]
    return [
        ("png-200000-text-chunks.png", "refused", lambda: png_text_chunks(200000)),
        ("png-64mib-of-text-chunks.png", "refused", png_text_chunks),
        ("png-64mib-of-empty-idat-chunks.png", "refused", png_empty_idat_chunks),
        ("ico-1024-entries-one-64mib-png.ico", "refused", ico_overlapping_png),
        ("tiff-1024-directories-8m-strips.tif", "refused", tiff_directories_of_strips),
        ("jpeg-64mib-of-scans.jpg", "refused", lambda: jpeg_scans(progressive())),
        ("jpeg-64mib-of-segments.jpg", "refused", lambda: jpeg_comment_segments(progressive())),
        ("gif-64mib-of-extension-sub-blocks.gif", "refused", gif_extension_sub_blocks),
        ("gif-64mib-of-data-sub-blocks.gif", "refused", gif_data_sub_blocks),
        ("jpeg-64mib-of-stuffed-bytes.jpg", "accepted", lambda: jpeg_stuffed_scan(progressive())),
        ("png-at-budget-64mib-private-chunk.png", "accepted", lambda: png_at_budget_private_chunk(budget_idat())),
        ("png-at-budget-most-chunks.png", "accepted", lambda: png_at_budget_most_chunks(budget_idat())),
        ("ico-2-entries-one-png.ico", "accepted", ico_two_entries_one_png),
        ("tiff-strips-spanning-twice-the-file.tif", "accepted", tiff_strips_spanning_twice_the_file),
        ("tiff-1024-directories-512-tags.tif", "accepted", tiff_directories_of_most_tags),
        ("jpeg-64-scans-1024-segments.jpg", "accepted", lambda: jpeg_most_scans_and_segments(progressive())),
        ("gif-at-limits.gif", "accepted", gif_at_limits),
        ("bmp-rle8-16m-no-op-moves.bmp", "accepted", bmp_rle8_no_op_deltas),
    ]


def parse(output):
    """{name: (verdict, probe s, decode s, GIF bytes)} from the bench's lines."""
    rows = {}
    for line in output.splitlines()[1:]:
        parts = line.split()
        if len(parts) >= 6:
            rows[parts[0]] = (parts[2], float(parts[3]), float(parts[4]), int(parts[5]))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--native")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    with wine_session(ROOT, bench_state(args.build_dir)) as state:
        return run(args, state)


def run(args, state):
    folder = tempfile.mkdtemp(prefix="quorvel-probe-work-")
    try:
        files = []
        for name, expected, make in shapes():
            if args.names and name not in args.names:
                continue
            data = make()
            assert len(data) <= CAP, (name, len(data))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            files.append((name, expected, len(data)))
        native = {}
        if args.native:
            out = subprocess.run([os.path.join(args.native, "bench", "probe_work_bench")]
                                 + [os.path.join(folder, n) for n, _, _ in files],
                                 capture_output=True, text=True, check=True).stdout
            native = parse(out)
        env = dict(os.environ, QUORVEL_WINE_STATE=str(state))
        exe = os.path.join(os.path.abspath(args.build_dir), "bench", "probe_work_bench.exe")
        print(f"{'file':42} {'MiB':>6} {'expected':8} {'verdict':14} {'native':>8} {'probe':>8} {'probe+decode':>12}"
              f" {'GIF KB':>7} {'wall':>7}")
        print("(CPU seconds: the probe natively, the probe under Wine, probe and decode under Wine; the size of the"
              " preview GIF made; wall seconds of the Wine process)")
        worst = (0.0, "")
        for name, expected, size in files:
            started = time.monotonic()
            try:
                out = subprocess.run([os.path.join(ROOT, "tools", "wine-run"), exe, os.path.join(folder, name)],
                                     env=env, capture_output=True, text=True, timeout=args.timeout).stdout
                verdict, probe, decode, gif = parse(out).get(name, ("?", float("nan"), float("nan"), 0))
                wall = f"{time.monotonic() - started:7.2f}"
            except subprocess.TimeoutExpired:
                verdict, probe, decode, gif = "timeout", float("nan"), float(args.timeout), 0
                wall = f">{args.timeout:.0f}"
            n = native.get(name, ("", float("nan"), 0))[1]
            print(f"{name:42} {size / 2**20:6.1f} {expected:8} {verdict:14} {n:8.3f} {probe:8.3f} {decode:12.3f}"
                  f" {gif / 1024:7.1f} {wall:>7}")
            sys.stdout.flush()
            if decode == decode:
                worst = max(worst, (decode, name))
        print(f"slowest under Wine: {worst[0]:.3f} s of CPU for probe and decode ({worst[1]}); goal 1 s")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
