#!/usr/bin/python3
"""The picture of `quorlane --render FILE --clear --add N --angle A` in numpy: N uniform random
points on 500 x 500 from the program's generator, drawn twice as 2 x 2 dots (the second layer
turned by A degrees about the centre), written as a PNG with zlib. For timing against the program;
with --compare, also tells how many pixels differ from a PNG the program wrote.

Usage: bench/moire.py OUT.png [N] [ANGLE] [--compare THEIRS.png]
"""
import struct
import sys
import zlib

import numpy as np

SIDE = 500


def lcg_states(count):
    """The first `count` states after 0 of state = state * 134775813 + 1 mod 2^32, by doubling:
    the states n..2n-1 are those 0..n-1 advanced by n steps, one multiply-add each."""
    mask = np.uint64(0xFFFFFFFF)
    states = np.empty(count, dtype=np.uint64)
    states[0] = 1
    a, c = 134775813, 1  # one step
    n = 1
    while n < count:
        m = min(n, count - n)
        states[n:n + m] = (states[:m] * np.uint64(a) + np.uint64(c)) & mask
        a, c = (a * a) & 0xFFFFFFFF, (c * a + c) & 0xFFFFFFFF  # n steps twice
        n *= 2
    return states


def png(image):
    """An 8-bit RGB PNG of the rows of `image`, each row unfiltered."""
    height, width, _ = image.shape
    rows = np.zeros((height, 1 + 3 * width), dtype=np.uint8)
    rows[:, 1:] = image.reshape(height, 3 * width)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows.tobytes(), 6)) + chunk(b"IEND", b""))


def dots(image, px, py):
    """2 x 2 black dots with their bottom-right pixel at (px, py), clipped to the image."""
    for dx in (-1, 0):
        for dy in (-1, 0):
            x, y = px + dx, py + dy
            inside = (x >= 0) & (x < SIDE) & (y >= 0) & (y < SIDE)
            image[y[inside], x[inside]] = 0


def main():
    args = sys.argv[1:]
    compare = None
    if "--compare" in args:
        at = args.index("--compare")
        compare = args[at + 1]
        del args[at:at + 2]
    out = args[0]
    count = int(args[1]) if len(args) > 1 else 1_000_000
    angle = int(args[2]) if len(args) > 2 else 5
    draws = lcg_states(2 * count).astype(np.float64) * 2.0**-32
    x = draws[0::2] * SIDE
    y = draws[1::2] * SIDE
    image = np.full((SIDE, SIDE, 3), 255, dtype=np.uint8)
    centre = SIDE // 2
    dots(image, np.rint(x).astype(np.int64), np.rint(y).astype(np.int64))
    r = np.float64(angle) * np.pi / 180
    s, c = np.sin(r), np.cos(r)
    dx, dy = x - centre, y - centre
    dots(image, np.rint(dx * c - dy * s + centre).astype(np.int64),
         np.rint(dx * s + dy * c + centre).astype(np.int64))
    with open(out, "wb") as f:
        f.write(png(image))
    if compare is not None:
        print(f"{differing(image, compare)} pixels differ from {compare}")


def differing(image, path):
    """The pixels of `image` unlike those of the 8-bit RGB PNG at `path` (Qt writes unfiltered
    rows, as png() does)."""
    data = open(path, "rb").read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    rows = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(height, 1 + 3 * width)
    if np.any(rows[:, 0] != 0):
        raise SystemExit("the PNG has filtered rows; this comparison reads unfiltered ones only")
    theirs = rows[:, 1:].reshape(height, width, 3)
    return int(np.count_nonzero(np.any(theirs != image, axis=2)))


if __name__ == "__main__":
    main()
