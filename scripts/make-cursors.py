#!/usr/bin/env python3
"""Draws the view's three cursors (32 x 32, hot spot in the middle) as PNG files under
engine/resources/files/: a magnifier with a plus (zoom in) or a minus (zoom out), and a target for the
white-reference pick. Black strokes with a white edge, so that they show on any picture."""
import math
import os
import struct
import zlib

SIZE = 32


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def canvas():
    return [[0] * (SIZE * 4) for _ in range(SIZE)]


def put(img, x, y, value):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        img[y][4 * x:4 * x + 4] = [value, value, value, 255]


def stroke(shape):
    """shape(x, y) -> True inside the stroke; the pixels next to it become the white edge."""
    img = canvas()
    inside = [[shape(x, y) for x in range(SIZE)] for y in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if inside[y][x]:
                put(img, x, y, 0)
            elif any(inside[yy][xx] for yy in range(max(0, y - 1), min(SIZE, y + 2))
                     for xx in range(max(0, x - 1), min(SIZE, x + 2))):
                put(img, x, y, 255)
    return img


def magnifier(plus):
    cx = cy = 14.0

    def shape(x, y):
        d = math.hypot(x - cx, y - cy)
        ring = 7.5 <= d <= 9.5
        on_handle = x >= 20 and y >= 20 and abs((x - y)) <= 1.5 and x <= 29
        bar = abs(y - cy) <= 1 and abs(x - cx) <= 4.5
        post = plus and abs(x - cx) <= 1 and abs(y - cy) <= 4.5
        return ring or on_handle or bar or post
    return stroke(shape)


def target():
    c = 16

    def shape(x, y):
        d = math.hypot(x - c, y - c)
        ring = 5.5 <= d <= 7
        cross = (x == c and (y <= c - 3 or y >= c + 3) and 3 <= y <= 29) or \
                (y == c and (x <= c - 3 or x >= c + 3) and 3 <= x <= 29)
        return ring or cross or (x == c and y == c)
    return stroke(shape)


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "resources", "files")
png(os.path.join(here, "lxcursor_zoomup.png"), magnifier(True))
png(os.path.join(here, "lxcursor_zoomdn.png"), magnifier(False))
png(os.path.join(here, "lxcursor_balan.png"), target())
