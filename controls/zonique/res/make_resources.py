#!/usr/bin/env python3
"""Draws the picker's bitmaps and cursor into this folder (run by hand when they change)."""
import struct
import zlib


def canvas(w, h, rgb):
    return [[rgb for _ in range(w)] for _ in range(h)]


def rect(img, l, t, r, b, rgb):
    for y in range(max(t, 0), min(b, len(img))):
        for x in range(max(l, 0), min(r, len(img[0]))):
            img[y][x] = rgb


def rounded(img, l, t, r, b, radius, rgb):
    for y in range(t, b):
        for x in range(l, r):
            cx = min(max(x, l + radius), r - 1 - radius)
            cy = min(max(y, t + radius), b - 1 - radius)
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                img[y][x] = rgb


def line(img, x0, y0, x1, y1, width, rgb):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        rect(img, x - width // 2, y - width // 2, x - width // 2 + width, y - width // 2 + width, rgb)


def triangle(img, x0, y0, height, rgb):
    for dx in range(height // 2 + 1):
        rect(img, x0 + dx, y0 + dx, x0 + dx + 1, y0 + height - dx, rgb)


def save_bmp(name, img):
    h, w = len(img), len(img[0])
    pitch = (w * 3 + 3) & ~3
    rows = b""
    for row in reversed(img):
        data = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        rows += data + b"\0" * (pitch - len(data))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(name, "wb").write(header + info + rows)


def save_png(name, img):
    h, w = len(img), len(img[0])
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in img)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(name, "wb").write(png)


WHITE, BLACK, GREY, BLUE = (255, 255, 255), (0, 0, 0), (128, 128, 128), (30, 111, 232)

start = canvas(144, 48, WHITE)
rounded(start, 0, 0, 144, 48, 10, BLUE)
triangle(start, 62, 12, 24, WHITE)
save_bmp("1015.bmp", start)

cancel = canvas(144, 48, WHITE)
line(cancel, 62, 14, 82, 34, 3, GREY)
line(cancel, 82, 14, 62, 34, 3, GREY)
save_bmp("1016.bmp", cancel)

hint = canvas(156, 48, BLACK)
for l, t, r, b in ((62, 10, 94, 12), (62, 36, 94, 38), (62, 10, 64, 38), (92, 10, 94, 38)):
    rect(hint, l, t, r, b, WHITE)
save_bmp("1026.bmp", hint)

for name, colour in (("1011.bmp", (32, 160, 32)), ("1012.bmp", (64, 224, 64))):
    icon = canvas(25, 25, BLACK)
    line(icon, 6, 6, 18, 18, 3, colour)
    line(icon, 18, 6, 6, 18, 3, colour)
    save_bmp(name, icon)
for name, colour in (("1013.bmp", (32, 80, 208)), ("1014.bmp", (64, 112, 240))):
    icon = canvas(25, 25, BLACK)
    rect(icon, 5, 5, 20, 20, colour)
    save_bmp(name, icon)

# The picker's cursor: a cross with its hot spot at (2, 4), black edged white.
cursor = canvas(32, 32, (0, 0, 0, 0))
for dx in range(-1, 2):
    rect(cursor, 2 + dx - 1, 0, 2 + dx, 12, (255, 255, 255, 255))
    rect(cursor, 0, 4 + dx - 1, 12, 4 + dx, (255, 255, 255, 255))
rect(cursor, 1, 0, 2, 12, (0, 0, 0, 255))
rect(cursor, 0, 3, 12, 4, (0, 0, 0, 255))
save_png("1002.png", cursor)
