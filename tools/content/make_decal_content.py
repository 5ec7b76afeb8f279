#!/usr/bin/env python3
"""Writes the decal textures the game names itself:

  Content/Models/Environment/Decals/SauceSplat.dds    a white splat with soft alpha (the sauce
                                                      colour tints it)
  Content/Models/Environment/Decals/SauceSplat_N.dds  its normal map (a raised rim)
  Content/Particles/StepsBugSmall.dds                 the small footprint of a light foot

    tools/content/make_decal_content.py [REPO_ROOT]

Seeded: the same bytes on every run."""
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

SPLAT = "Content/Models/Environment/Decals/SauceSplat.dds"
SPLAT_NORMAL = "Content/Models/Environment/Decals/SauceSplat_N.dds"
SMALL_STEPS = "Content/Particles/StepsBugSmall.dds"


def splat_height(size, seed=71):
    """A blob with a wobbly edge and a few droplets: height 0..1 per texel."""
    rng = random.Random(seed)
    lobes = [(rng.uniform(0.0, 2.0 * math.pi), rng.uniform(0.04, 0.10), rng.randint(3, 9)) for _ in range(4)]
    drops = [(rng.uniform(0.15, 0.85), rng.uniform(0.15, 0.85), rng.uniform(0.03, 0.06)) for _ in range(7)]
    heights = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5
            r = math.hypot(u, v)
            a = math.atan2(v, u)
            edge = 0.30 + sum(amp * math.sin(k * a + phase) for phase, amp, k in lobes)
            h = max(0.0, min(1.0, (edge - r) / 0.05))
            for dx, dy, dr in drops:
                d = math.hypot(x / size - dx, y / size - dy)
                if d < dr and r > 0.3:
                    h = max(h, min(1.0, (dr - d) / 0.015))
            heights.append(h)
    return heights


def splat_pixels(size, heights):
    return [(255, 255, 255, int(round(255 * h))) for h in heights]


def normal_pixels(size, heights):
    def at(x, y):
        x = min(max(x, 0), size - 1)
        y = min(max(y, 0), size - 1)
        return heights[y * size + x]

    out = []
    for y in range(size):
        for x in range(size):
            dx = (at(x + 1, y) - at(x - 1, y)) * 2.0
            dy = (at(x, y + 1) - at(x, y - 1)) * 2.0
            n = (-dx, -dy, 1.0)
            length = math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2)
            out.append(tuple(int(round((c / length * 0.5 + 0.5) * 255)) for c in n) + (255,))
    return out


def small_steps(size=32):
    """Three small toe marks and a heel pad, dark, in soft alpha."""
    pads = [(0.5, 0.68, 0.16), (0.32, 0.34, 0.08), (0.5, 0.26, 0.08), (0.68, 0.34, 0.08)]
    out = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size, (y + 0.5) / size
            a = 0.0
            for px, py, pr in pads:
                d = math.hypot(u - px, v - py)
                a = max(a, min(1.0, (pr - d) / 0.04))
            out.append((60, 45, 30, int(round(200 * max(0.0, a)))))
    return out


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    size = 128
    heights = splat_height(size)
    for path, pixels in ((SPLAT, splat_pixels(size, heights)), (SPLAT_NORMAL, normal_pixels(size, heights))):
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_bytes(write_dds.uncompressed(size, size, pixels, True))
    (root / SMALL_STEPS).write_bytes(write_dds.uncompressed(32, 32, small_steps(), True))


if __name__ == "__main__":
    main()
