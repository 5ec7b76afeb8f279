#!/usr/bin/env python3
"""Writes Content/Particles/Arrow.dds: the marker of path lines, 32x32 A8R8G8B8, a white
chevron pointing towards v = 0 (the path's next point) with soft edges on a clear ground."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

SIZE = 32
THICKNESS = 0.16  # of the texture's size, across each arm
SOFT = 0.04


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3.0 - 2.0 * t)


def alpha(x, y):
    u = (x + 0.5) / SIZE - 0.5  # across the path
    v = (y + 0.5) / SIZE - 0.5  # along it, the tip at v = -0.3
    # Distance to the chevron's centre line v = -0.3 + 0.7 |u|, within |u| <= 0.4.
    if abs(u) > 0.42:
        return 0
    d = abs(v - (-0.3 + 0.7 * abs(u))) / (1.0 + 0.49) ** 0.5
    a = smooth((THICKNESS * 0.5 - d) / SOFT + 0.5)
    a *= smooth((0.42 - abs(u)) / SOFT)
    return int(round(255 * a))


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Particles" / "Arrow.dds"
    out.parent.mkdir(parents=True, exist_ok=True)
    pixels = [(255, 255, 255, alpha(x, y)) for y in range(SIZE) for x in range(SIZE)]
    out.write_bytes(write_dds.uncompressed(SIZE, SIZE, pixels))
    print(out)


if __name__ == "__main__":
    main()
