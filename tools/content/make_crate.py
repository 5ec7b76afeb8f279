#!/usr/bin/env python3
"""Writes the textured crate of the physics demo: a unit cube mesh with one texture square per
face, and the diffuse, normal and specular maps the physics objects find beside a mesh by name
(Crate.obj takes Crate_D.dds, Crate_N.dds and Crate_S.dds).

Run from the repository root: python3 tools/content/make_crate.py
The output is deterministic, so the files only change when this script does."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

SIZE = 64


def crate_faces():
    # Each face: four corners counter-clockwise seen from outside, and its normal.
    h = 0.5
    return [
        ([(-h, -h, h), (h, -h, h), (h, h, h), (-h, h, h)], (0, 0, 1)),
        ([(h, -h, -h), (-h, -h, -h), (-h, h, -h), (h, h, -h)], (0, 0, -1)),
        ([(h, -h, h), (h, -h, -h), (h, h, -h), (h, h, h)], (1, 0, 0)),
        ([(-h, -h, -h), (-h, -h, h), (-h, h, h), (-h, h, -h)], (-1, 0, 0)),
        ([(-h, h, h), (h, h, h), (h, h, -h), (-h, h, -h)], (0, 1, 0)),
        ([(-h, -h, -h), (h, -h, -h), (h, -h, h), (-h, -h, h)], (0, -1, 0)),
    ]


def write_obj(path):
    lines = ["# The demo crate: a unit cube, one texture square per face.",
             "# Written by tools/content/make_crate.py."]
    vertices, normals, faces = [], [], []
    for corners, normal in crate_faces():
        base = len(vertices)
        vertices.extend(corners)
        normals.append(normal)
        n = len(normals)
        faces.append("f %d/1/%d %d/2/%d %d/3/%d %d/4/%d" % (base + 1, n, base + 2, n, base + 3, n, base + 4, n))
    lines += ["v %.6f %.6f %.6f" % v for v in vertices]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    lines += ["vn %d %d %d" % n for n in normals]
    lines += faces
    path.write_text("\n".join(lines) + "\n")


def planks():
    """Wooden boards with a dark frame and a cross brace."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            frame = x < 6 or y < 6 or x >= SIZE - 6 or y >= SIZE - 6
            brace = abs(x - y) < 4 or abs(x + y - SIZE + 1) < 4
            seam = y % 16 == 0
            grain = ((x * 7 + y * 3) % 11) * 3
            if frame or brace:
                pixels.append((110 + grain // 2, 70 + grain // 3, 35, 255))
            elif seam:
                pixels.append((70, 45, 25, 255))
            else:
                pixels.append((170 + grain, 120 + grain // 2, 60, 255))
    return pixels


def normals():
    """Flat, with the seams between boards sunk in."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            if y % 16 == 1:
                pixels.append((128, 90, 230, 255))
            elif y % 16 == 15:
                pixels.append((128, 166, 230, 255))
            else:
                pixels.append((128, 128, 255, 255))
    return pixels


def specular():
    """The frame's metal corners shine; the wood barely does."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            corner = (x < 10 or x >= SIZE - 10) and (y < 10 or y >= SIZE - 10)
            v = 220 if corner else 40
            pixels.append((v, v, v, 255))
    return pixels


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
    folder = root / "Content" / "Meshes"
    write_obj(folder / "Crate.obj")
    (folder / "Crate_D.dds").write_bytes(write_dds.uncompressed(SIZE, SIZE, planks(), alpha=False))
    (folder / "Crate_N.dds").write_bytes(write_dds.uncompressed(SIZE, SIZE, normals(), alpha=False))
    (folder / "Crate_S.dds").write_bytes(write_dds.uncompressed(SIZE, SIZE, specular(), alpha=False))


if __name__ == "__main__":
    main()
