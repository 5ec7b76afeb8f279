#!/usr/bin/env python3
"""Writes the render pipeline's effect textures under Content/Textures/FX:

    SphereJittered4.dds  4 x 4 offsets inside the unit sphere for the occlusion samples,
                         as colours (0.5 + v / 2), from a fixed seed
    RGBNoise.dds         64 x 64 independent noise in each channel, from a fixed seed
    ColorGradeLUT.png    the identity colour look-up: 16 slices of 16 x 16 side by side
                         (red across a slice, green down, blue by slice)

    tools/content/make_fx_textures.py [REPO_ROOT]

The same seed gives the same bytes, so the files only change when this tool does."""
import random
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def sphere_jittered(size=4, seed=4):
    rng = random.Random(seed)
    pixels = []
    for _ in range(size * size):
        while True:
            v = [rng.uniform(-1.0, 1.0) for _ in range(3)]
            length = sum(c * c for c in v) ** 0.5
            if 0.1 < length <= 1.0:
                break
        pixels.append(tuple(int(round((c * 0.5 + 0.5) * 255)) for c in v) + (255,))
    return write_dds.uncompressed(size, size, pixels)


def rgb_noise(size=64, seed=64):
    rng = random.Random(seed)
    pixels = [(rng.randrange(256), rng.randrange(256), rng.randrange(256), 255) for _ in range(size * size)]
    return write_dds.uncompressed(size, size, pixels)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def identity_lut(size=16):
    step = 255.0 / (size - 1)
    rows = []
    for g in range(size):
        row = []
        for b in range(size):
            for r in range(size):
                row += [int(round(r * step)), int(round(g * step)), int(round(b * step))]
        rows.append(row)
    return png(size * size, size, rows)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Textures" / "FX"
    out.mkdir(parents=True, exist_ok=True)
    (out / "SphereJittered4.dds").write_bytes(sphere_jittered())
    (out / "RGBNoise.dds").write_bytes(rgb_noise())
    (out / "ColorGradeLUT.png").write_bytes(identity_lut())


if __name__ == "__main__":
    main()
