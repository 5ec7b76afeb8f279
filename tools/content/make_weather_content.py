#!/usr/bin/env python3
"""Writes the weather textures that the precipitation node draws its quads with, under
Content/FX, as 8-bit RGBA PNG files (white or tinted, coverage in alpha):

    Raindrop.png   16 x 64 a thin vertical streak, brightest near its lower end
    Snowflake.png  32 x 32 a soft round flake with a faint six-armed star inside
    Sand.png       32 x 32 a loose cloud of grains, from a fixed seed

The same seed gives the same bytes, so the files only change when this tool does.

    tools/content/make_weather_content.py [REPO_ROOT]"""
import math
import random
import struct
import sys
import zlib
from pathlib import Path


def png_rgba(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = []
    for y in range(height):
        row = bytearray(b"\0")
        for x in range(width):
            row.extend(pixels[y * width + x])
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def clamp01(v):
    return max(0.0, min(1.0, v))


def raindrop(width=16, height=64):
    pixels = []
    for y in range(height):
        v = (y + 0.5) / height
        # Fades in from the top, strongest three quarters down, rounded off at the bottom.
        along = clamp01(v / 0.75) if v < 0.75 else clamp01((1.0 - v) / 0.25)
        for x in range(width):
            u = (x + 0.5) / width - 0.5
            across = clamp01(1.0 - abs(u) / 0.18)
            a = int(round(255 * (across ** 1.5) * (along ** 0.8)))
            pixels.append((220, 230, 255, a))
    return png_rgba(width, height, pixels)


def snowflake(size=32):
    pixels = []
    for y in range(size):
        for x in range(size):
            dx = (x + 0.5) / size - 0.5
            dy = (y + 0.5) / size - 0.5
            r = math.hypot(dx, dy) / 0.5
            disc = clamp01(1.0 - r) ** 0.7
            angle = math.atan2(dy, dx)
            arms = clamp01(abs(math.cos(3.0 * angle)) ** 8 * (1.0 - r) * 1.5)
            a = int(round(255 * clamp01(disc * 0.8 + arms * 0.4)))
            pixels.append((255, 255, 255, a))
    return png_rgba(size, size, pixels)


def sand(size=32, seed=42):
    rng = random.Random(seed)
    alpha = [0.0] * (size * size)
    for _ in range(40):
        # Grains gather towards the middle so the quad's edge never shows.
        gx = size / 2 + rng.gauss(0.0, size / 7)
        gy = size / 2 + rng.gauss(0.0, size / 7)
        radius = rng.uniform(0.8, 1.8)
        for y in range(size):
            for x in range(size):
                d = math.hypot(x + 0.5 - gx, y + 0.5 - gy)
                alpha[y * size + x] = max(alpha[y * size + x], clamp01(1.0 - d / radius))
    pixels = [(235, 205, 150, int(round(255 * a))) for a in alpha]
    return png_rgba(size, size, pixels)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    content = root / "Content"
    files = {
        "FX/Raindrop.png": raindrop(),
        "FX/Snowflake.png": snowflake(),
        "FX/Sand.png": sand(),
    }
    for name, data in files.items():
        path = content / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(path)


if __name__ == "__main__":
    main()
