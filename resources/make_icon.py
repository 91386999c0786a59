#!/usr/bin/env python3
"""Draws the program icon: a lit, shaded ball on a dark rounded square.

Writes resources/icon.ico with 16, 32 and 48 pixel entries as 32-bit
bitmaps (colour rows bottom-up plus an AND mask). Run it again only to
change the picture; the build reads the committed icon.ico.
"""
import math
import struct
import sys


def pixel(size, x, y):
    """BGRA bytes of one pixel, sampled 4 x 4 for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    samples = 4
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size * 2.0 - 1.0
            v = (y + (sy + 0.5) / samples) / size * 2.0 - 1.0
            # Dark background square with rounded corners.
            corner = 0.35
            qx, qy = max(abs(u) - (1 - corner), 0.0), max(abs(v) - (1 - corner), 0.0)
            inside_square = math.hypot(qx, qy) <= corner
            if not inside_square:
                continue
            color = (0.10, 0.12, 0.20)
            r = 0.78
            d2 = (u * u + v * v) / (r * r)
            if d2 <= 1.0:
                nz = math.sqrt(1.0 - d2)
                nx, ny = u / r, v / r
                lx, ly, lz = -0.45, -0.55, 0.70
                ln = math.sqrt(lx * lx + ly * ly + lz * lz)
                diffuse = max(0.0, (nx * lx + ny * ly + nz * lz) / ln)
                hx, hy, hz = lx / ln, ly / ln, lz / ln + 1.0
                hn = math.sqrt(hx * hx + hy * hy + hz * hz)
                specular = max(0.0, (nx * hx + ny * hy + nz * hz) / hn) ** 40
                base = (0.25, 0.45, 0.95)
                color = tuple(min(1.0, 0.08 + c * diffuse * 0.9 + specular * 0.9) for c in base)
            acc[0] += color[2]
            acc[1] += color[1]
            acc[2] += color[0]
            acc[3] += 1.0
    n = samples * samples
    alpha = acc[3] / n
    if acc[3] == 0:
        return bytes([0, 0, 0, 0])
    return bytes([round(255 * acc[i] / acc[3]) for i in range(3)] + [round(255 * alpha)])


def bitmap_entry(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(b"".join(pixel(size, x, y) for x in range(size)) for y in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha carries the shape; the mask shows everything
    return header + rows + mask


def main(path):
    sizes = [16, 32, 48]
    images = [bitmap_entry(s) for s in sizes]
    offset = 6 + 16 * len(sizes)
    out = struct.pack("<HHH", 0, 1, len(sizes))
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "icon.ico")
