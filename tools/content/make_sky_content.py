#!/usr/bin/env python3
"""Writes the sky dome content under Content/Models/Environment/Skydome/:

- Skydome.obj: a unit sphere seen from inside (triangles wound for a viewer at the centre),
  16 rings x 32 segments, u around the horizon, v from the zenith (0) to the nadir (1).
- Sky.dds: 128x64 A8R8G8B8, a day sky from deep blue at the top to a pale horizon band and a
  dark blue-grey below it (v = 0.5 is the horizon of the dome's mapping).
- MoonPhase01.dds .. MoonPhase08.dds: 64x64 A8R8G8B8 moon discs, from new (01) over full (05)
  back to a waning crescent (08); the lit part is a grey-white disc with soft mottling, the
  rest transparent.
- Clouds.dds: 256x64 A8R8G8B8, the layered dome's cloud layer: white-grey puffs whose alpha is
  the cover, tiling across u; none below the horizon (the image's lower half: the dome's loader
  turns v over, so its zenith reads the top row), thinning towards it.
- Stars.dds: 128x128 A8R8G8B8, the layered dome's star layer: faint and bright points on black,
  tiling both ways (the dome repeats it four times each way).

Everything comes from fixed numbers and one seeded generator, so the files come out the same
every run.
"""
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

RINGS, SEGMENTS = 16, 32
MOON = 64
SEED = 4241


def dome_obj():
    lines = ["# sky dome: unit sphere, faces toward the centre"]
    for r in range(RINGS + 1):
        theta = math.pi * r / RINGS
        for s in range(SEGMENTS + 1):
            phi = 2.0 * math.pi * s / SEGMENTS
            x = math.sin(theta) * math.cos(phi)
            y = math.cos(theta)
            z = math.sin(theta) * math.sin(phi)
            lines.append("v %.6f %.6f %.6f" % (x, y, z))
            lines.append("vt %.6f %.6f" % (s / SEGMENTS, 1.0 - r / RINGS))
            lines.append("vn %.6f %.6f %.6f" % (-x, -y, -z))
    row = SEGMENTS + 1
    for r in range(RINGS):
        for s in range(SEGMENTS):
            a = r * row + s + 1
            b = a + 1
            c = a + row
            d = c + 1
            # Wound so that the loader's mirrored, left-handed copy faces the centre.
            for tri in ((a, c, b), (b, c, d)):
                lines.append("f " + " ".join("%d/%d/%d" % (i, i, i) for i in tri))
    return "\n".join(lines) + "\n"


def sky_pixels(width, height):
    pixels = []
    for y in range(height):
        v = (y + 0.5) / height
        if v < 0.5:
            t = v / 0.5
            top, low = (40, 80, 170), (190, 215, 240)
            c = tuple(int(top[i] + (low[i] - top[i]) * t * t) for i in range(3))
        else:
            t = (v - 0.5) / 0.5
            c = tuple(int(a + (b - a) * t) for a, b in zip((150, 165, 185), (50, 60, 80)))
        pixels.extend([(c[0], c[1], c[2], 255)] * width)
    return pixels


def moon_pixels(phase):
    # Lit fraction over the cycle: the terminator sweeps across the disc.
    k = math.cos(2.0 * math.pi * phase / 8.0)  # 1 new, -1 full
    waxing = phase <= 4
    pixels = []
    radius = MOON / 2 - 2
    for y in range(MOON):
        for x in range(MOON):
            dx = (x + 0.5 - MOON / 2) / radius
            dy = (y + 0.5 - MOON / 2) / radius
            d2 = dx * dx + dy * dy
            if d2 > 1.0:
                pixels.append((0, 0, 0, 0))
                continue
            half = math.sqrt(1.0 - dy * dy)
            edge = k * half  # the terminator's x on this row
            lit = dx > edge if waxing else -dx > edge
            edge_alpha = min(1.0, (1.0 - math.sqrt(d2)) * radius)
            mottle = 0.85 + 0.15 * math.sin(dx * 9.0 + 1.3) * math.cos(dy * 7.0 - 0.4)
            g = int(235 * mottle) if lit else 18
            a = int(255 * edge_alpha * (1.0 if lit else 0.15))
            pixels.append((g, g, int(g * 0.97), a))
    return pixels


def tiling_noise(rng, cells_x, cells_y):
    """Smooth value noise over 0..1 x 0..1 that wraps in x: a grid of random values, eased."""
    grid = [[rng.random() for _ in range(cells_x)] for _ in range(cells_y + 1)]

    def sample(u, v):
        gx, gy = u * cells_x, v * cells_y
        i, j = int(gx), min(int(gy), cells_y - 1)
        fx, fy = gx - i, gy - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a, b = grid[j][i % cells_x], grid[j][(i + 1) % cells_x]
        c, d = grid[j + 1][i % cells_x], grid[j + 1][(i + 1) % cells_x]
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy

    return sample


def cloud_pixels(width, height, rng):
    """Rows from the top: the sky from the zenith down to the horizon (v = 0.5) has puffs of
    three octaves of noise, thresholded into soft-edged clouds and fading out near the horizon;
    below it nothing."""
    octaves = [(tiling_noise(rng, 8 * 2 ** k, 6 * 2 ** k), 0.5 ** k) for k in range(3)]
    pixels = []
    for y in range(height):
        v = (y + 0.5) / height
        above = (0.5 - v) / 0.5  # 0 at the horizon, 1 at the zenith (the loader turns v over)
        for x in range(width):
            u = (x + 0.5) / width
            n = sum(weight * sample(u, v) for sample, weight in octaves) / 1.75
            cover = 0.0 if above <= 0 else min(1.0, max(0.0, (n - 0.46) * 5.0)) * min(1.0, above * 4.0)
            shade = int(200 + 55 * min(1.0, n))
            pixels.append((shade, shade, min(255, shade + 6), int(255 * cover * 0.9)))
    return pixels


def star_pixels(size, rng):
    pixels = [[0, 0, 0] for _ in range(size * size)]
    for k in range(90):
        x, y = rng.randrange(size), rng.randrange(size)
        bright = rng.uniform(0.35, 1.0) if k % 6 else 1.0
        tint = rng.choice([(255, 255, 255), (255, 236, 210), (210, 226, 255)])
        for dx, dy, share in ((0, 0, 1.0), (1, 0, 0.3), (-1, 0, 0.3), (0, 1, 0.3), (0, -1, 0.3)):
            if share < 1.0 and bright < 0.9:
                continue
            p = pixels[((y + dy) % size) * size + (x + dx) % size]
            for i in range(3):
                p[i] = max(p[i], int(tint[i] * bright * share))
    return [(r, g, b, 255) for r, g, b in pixels]


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Models" / "Environment" / "Skydome"
    out.mkdir(parents=True, exist_ok=True)
    (out / "Skydome.obj").write_text(dome_obj())
    (out / "Sky.dds").write_bytes(write_dds.uncompressed(128, 64, sky_pixels(128, 64)))
    for phase in range(8):
        name = out / ("MoonPhase0%d.dds" % (phase + 1))
        name.write_bytes(write_dds.uncompressed(MOON, MOON, moon_pixels(phase)))
    rng = random.Random(SEED)
    (out / "Clouds.dds").write_bytes(write_dds.uncompressed(256, 64, cloud_pixels(256, 64, rng)))
    (out / "Stars.dds").write_bytes(write_dds.uncompressed(128, 128, star_pixels(128, rng)))
    print(out)


if __name__ == "__main__":
    main()
