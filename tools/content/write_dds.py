#!/usr/bin/env python3
"""Writes DDS textures: uncompressed A8R8G8B8 or R8G8B8, or DXT1 blocks (a plain min/max
endpoint encoder, good enough for demo content). Used as a module by the content makers, or
from the command line to write the demo textures:

    tools/content/write_dds.py [REPO_ROOT]

Pixels are (r, g, b, a) tuples, row by row."""
import struct
import sys
from pathlib import Path

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT, DDSD_LINEARSIZE = (
    0x1, 0x2, 0x4, 0x8, 0x1000, 0x80000)
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 0x1, 0x4, 0x40
DDSCAPS_TEXTURE = 0x1000


def _header(width, height, flags, pitch, pixel_format):
    header = struct.pack("<7I", 124, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | flags,
                         height, width, pitch, 0, 0)
    header += b"\0" * 44 + pixel_format + struct.pack("<5I", DDSCAPS_TEXTURE, 0, 0, 0, 0)
    assert len(header) == 124
    return b"DDS " + header


def uncompressed(width, height, pixels, alpha=True):
    if alpha:
        pf = struct.pack("<8I", 32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32,
                         0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
        data = b"".join(struct.pack("<4B", b, g, r, a) for r, g, b, a in pixels)
        return _header(width, height, DDSD_PITCH, width * 4, pf) + data
    pf = struct.pack("<8I", 32, DDPF_RGB, 0, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)
    data = b"".join(struct.pack("<3B", b, g, r) for r, g, b, _ in pixels)
    return _header(width, height, DDSD_PITCH, width * 3, pf) + data


def _to565(c):
    r, g, b = c[:3]
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def _from565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def dxt1(width, height, pixels):
    """Opaque DXT1: every block in four-colour mode (c0 > c1, or all one colour)."""
    out = bytearray()
    for by in range(0, height, 4):
        for bx in range(0, width, 4):
            block = [pixels[min(by + y, height - 1) * width + min(bx + x, width - 1)]
                     for y in range(4) for x in range(4)]
            luma = [c[0] * 3 + c[1] * 6 + c[2] for c in block]
            c0, c1 = _to565(block[luma.index(max(luma))]), _to565(block[luma.index(min(luma))])
            if c0 < c1:
                c0, c1 = c1, c0
            if c0 == c1:
                out += struct.pack("<HHI", c0, c1, 0)
                continue
            p0, p1 = _from565(c0), _from565(c1)
            palette = [p0, p1, tuple((2 * a + b) // 3 for a, b in zip(p0, p1)),
                       tuple((a + 2 * b) // 3 for a, b in zip(p0, p1))]
            bits = 0
            for i, c in enumerate(block):
                best = min(range(4), key=lambda k: sum((c[j] - palette[k][j]) ** 2 for j in range(3)))
                bits |= best << (2 * i)
            out += struct.pack("<HHI", c0, c1, bits)
    pf = struct.pack("<8I", 32, DDPF_FOURCC, 0x31545844, 0, 0, 0, 0, 0)
    return _header(width, height, DDSD_LINEARSIZE, len(out), pf) + bytes(out)


def checker(size, cell, a, b):
    return [a if ((x // cell) + (y // cell)) % 2 == 0 else b for y in range(size) for x in range(size)]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    files = {
        # Shown in place of a texture while its worker thread still decodes it.
        "Content/Models/Editor/ThreadedPlaceholder.dds":
            uncompressed(8, 8, checker(8, 4, (255, 0, 255, 255), (40, 40, 40, 255)), alpha=False),
        "Content/Textures/Demo/Stone.dds":
            dxt1(64, 64, checker(64, 16, (150, 140, 120, 255), (90, 85, 80, 255))),
        "Content/Textures/Demo/Leaf.dds":
            uncompressed(32, 32, [(40, 140 + (x * 3) % 60, 40, 255 if abs(x - 16) + abs(y - 16) < 14 else 0)
                                  for y in range(32) for x in range(32)]),
        # A flip-book of four 16 x 16 cells, two across, one colour each.
        "Content/Textures/Demo/Flicker.dds":
            uncompressed(32, 32, [[(255, 80, 0, 255), (255, 160, 0, 255), (255, 220, 60, 255),
                                   (200, 40, 0, 255)][(y // 16) * 2 + x // 16]
                                  for y in range(32) for x in range(32)], alpha=False),
        # A soft round glow for billboards, fading out to its rim.
        "Content/Textures/Demo/Glow.dds":
            uncompressed(32, 32, [(255, 240, 200, max(0, 255 - int(((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5 * 16)))
                                  for y in range(32) for x in range(32)]),
    }
    for name, data in files.items():
        out = root / name
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(data)
        print(out)


if __name__ == "__main__":
    main()
