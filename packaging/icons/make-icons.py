#!/usr/bin/env python3
"""Writes the program's icon: org.quorvane.Quorvane.svg and PNGs of it at 64 and 256 pixels.

The icon is a few plain shapes (a rounded square, an on-air dot and two arcs of waves on each
side), so this script draws the SVG and rasterises the same shapes itself, with no image
library: run it again after changing a shape, and commit what it writes.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "org.quorvane.Quorvane"
SIZE = 256  # the SVG's own units
BACKGROUND = (0x1F, 0x2A, 0x44)
DOT = (0xE5, 0x48, 0x4D)
WAVES = (0xF2, 0xF2, 0xF2)
CORNER = 48
DOT_RADIUS = 34
WAVE_RADII = (70, 104)
WAVE_WIDTH = 16
WAVE_HALF_ANGLE = 45  # degrees either side of the horizontal


def svg():
    c = SIZE / 2
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">',
        f'  <rect width="{SIZE}" height="{SIZE}" rx="{CORNER}" fill="#{"%02x%02x%02x" % BACKGROUND}"/>',
        f'  <circle cx="{c:g}" cy="{c:g}" r="{DOT_RADIUS}" fill="#{"%02x%02x%02x" % DOT}"/>',
    ]
    a = math.radians(WAVE_HALF_ANGLE)
    for r in WAVE_RADII:
        dx, dy = r * math.cos(a), r * math.sin(a)
        for side in (1, -1):
            x = c + side * dx
            sweep = 1 if side == 1 else 0
            parts.append(
                f'  <path d="M {x:.3f} {c - dy:.3f} A {r} {r} 0 0 {sweep} {x:.3f} {c + dy:.3f}" fill="none" '
                f'stroke="#{"%02x%02x%02x" % WAVES}" stroke-width="{WAVE_WIDTH}"/>'
            )
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def colour_at(x, y):
    """The colour at a point in SVG units, or None outside the icon."""
    c = SIZE / 2
    # rounded square
    qx = max(CORNER - x, 0, x - (SIZE - CORNER))
    qy = max(CORNER - y, 0, y - (SIZE - CORNER))
    if qx * qx + qy * qy > CORNER * CORNER:
        return None
    dx, dy = x - c, y - c
    d = math.hypot(dx, dy)
    if d <= DOT_RADIUS:
        return DOT
    if abs(dy) <= abs(dx) * math.tan(math.radians(WAVE_HALF_ANGLE)):
        for r in WAVE_RADII:
            if abs(d - r) <= WAVE_WIDTH / 2:
                return WAVES
    return BACKGROUND


def png(pixels):
    samples = 4  # per axis, for smooth edges
    rows = []
    for py in range(pixels):
        row = bytearray([0])
        for px in range(pixels):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * SIZE / pixels
                    y = (py + (sy + 0.5) / samples) * SIZE / pixels
                    col = colour_at(x, y)
                    if col:
                        total[0] += col[0]
                        total[1] += col[1]
                        total[2] += col[2]
                        total[3] += 255
            n = samples * samples
            alpha = total[3] // n
            if alpha:
                covered = total[3] / 255
                row += bytes([round(total[0] / covered), round(total[1] / covered), round(total[2] / covered), alpha])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", pixels, pixels, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def main():
    with open(os.path.join(HERE, NAME + ".svg"), "w") as f:
        f.write(svg())
    for pixels in (64, 256):
        with open(os.path.join(HERE, f"{NAME}-{pixels}.png"), "wb") as f:
            f.write(png(pixels))


if __name__ == "__main__":
    main()
