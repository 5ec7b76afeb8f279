#!/usr/bin/env python3
"""Writes the look of the physics demo's mirror floor and the planar reflection's stand-ins:

    Content/Models/Editor/Gradient.dds  a 64x64 vertical grey ramp, what a mirror shows
                                        before its first reflection is drawn
    Content/Meshes/MirrorTile.obj       a 6 x 6 tile at y = 0 facing up, two triangles
    Content/Meshes/MirrorTile_D.dds     its diffuse texture, a pale blue-grey weave

    tools/content/make_mirror_content.py [REPO_ROOT]"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def gradient(size=64):
    pixels = []
    for y in range(size):
        v = 80 + (y * 150) // (size - 1)
        pixels.extend([(v, v, v, 255)] * size)
    return write_dds.uncompressed(size, size, pixels, alpha=False)


def weave(size=64):
    pixels = []
    for y in range(size):
        for x in range(size):
            band = ((x // 8) + (y // 8)) % 2
            edge = (x % 8 == 0) or (y % 8 == 0)
            base = (150, 170, 190) if band else (175, 190, 205)
            if edge:
                base = tuple(c - 40 for c in base)
            pixels.append(base + (255,))
    return write_dds.uncompressed(size, size, pixels, alpha=False)


TILE_OBJ = """# A mirror tile: 6 x 6 units on the ground, facing up.
v -3 0 -3
v 3 0 -3
v 3 0 3
v -3 0 3
vt 0 0
vt 3 0
vt 3 3
vt 0 3
vn 0 1 0
f 1/1/1 4/4/1 3/3/1
f 1/1/1 3/3/1 2/2/1
"""


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    outputs = {
        root / "Content" / "Models" / "Editor" / "Gradient.dds": gradient(),
        root / "Content" / "Meshes" / "MirrorTile_D.dds": weave(),
        root / "Content" / "Meshes" / "MirrorTile.obj": TILE_OBJ.encode(),
    }
    for path, data in outputs.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(path)


if __name__ == "__main__":
    main()
