#!/usr/bin/env python3
"""Writes Content/Models/Editor/Laser.dds: the beam texture of laser lines, 32x8 A8R8G8B8,
white with an alpha that is full along the middle of the ribbon (u = 0.5) and falls off
smoothly to nothing at both edges (u = 0 and u = 1); constant along v."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

WIDTH, HEIGHT = 32, 8


def alpha(x):
    u = (x + 0.5) / WIDTH
    t = max(0.0, 1.0 - abs(u - 0.5) * 2.0)
    return int(round(255 * t * t * (3.0 - 2.0 * t)))


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Models" / "Editor" / "Laser.dds"
    out.parent.mkdir(parents=True, exist_ok=True)
    pixels = [(255, 255, 255, alpha(x)) for _ in range(HEIGHT) for x in range(WIDTH)]
    out.write_bytes(write_dds.uncompressed(WIDTH, HEIGHT, pixels))
    print(out)


if __name__ == "__main__":
    main()
