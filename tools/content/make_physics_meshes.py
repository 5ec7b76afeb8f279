#!/usr/bin/env python3
"""Writes the collision meshes of the physics objects: the unit cylinder that Cylinder bounds
are scaled from, and the rock, terrace and cloth sheet of the physics demo level.

Run from the repository root: python3 tools/content/make_physics_meshes.py
The output is deterministic, so the files only change when this script does."""
import math
import random
import struct
import zlib


def write_obj(path, comment, vertices, faces, uvs=None):
    """One texture coordinate per vertex when uvs is given."""
    with open(path, "w") as f:
        f.write("# %s\n# Written by tools/content/make_physics_meshes.py.\n" % comment)
        for v in vertices:
            f.write("v %.6f %.6f %.6f\n" % v)
        for uv in uvs or []:
            f.write("vt %.6f %.6f\n" % uv)
        for face in faces:
            if uvs:
                f.write("f %s\n" % " ".join("%d/%d" % (i + 1, i + 1) for i in face))
            else:
                f.write("f %s\n" % " ".join(str(i + 1) for i in face))


def write_png(path, rows):
    """An 8-bit RGB image from rows of (r, g, b) pixels."""
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def cylinder(segments=24):
    """Radius 1 around the Y axis, from y -0.5 to 0.5, closed at both ends."""
    vertices, faces = [], []
    for i in range(segments):
        a = 2.0 * math.pi * i / segments
        x, z = math.cos(a), math.sin(a)
        vertices += [(x, -0.5, z), (x, 0.5, z)]
    bottom, top = len(vertices), len(vertices) + 1
    vertices += [(0.0, -0.5, 0.0), (0.0, 0.5, 0.0)]
    for i in range(segments):
        j = (i + 1) % segments
        b0, t0, b1, t1 = 2 * i, 2 * i + 1, 2 * j, 2 * j + 1
        faces += [(b0, t0, t1), (b0, t1, b1), (bottom, b0, b1), (top, t1, t0)]
    return vertices, faces


def rock():
    """A lumpy stone about 1.6 wide: an octahedron split twice, every point pushed out or in."""
    rng = random.Random(26)
    vertices = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    faces = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]
    for _ in range(2):
        middles, split = {}, []

        def middle(a, b):
            key = (min(a, b), max(a, b))
            if key not in middles:
                p = [(vertices[a][k] + vertices[b][k]) * 0.5 for k in range(3)]
                length = math.sqrt(sum(c * c for c in p))
                vertices.append(tuple(c / length for c in p))
                middles[key] = len(vertices) - 1
            return middles[key]

        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            split += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = split
    scale = (0.9, 0.6, 0.75)
    vertices = [tuple(v[k] * scale[k] * rng.uniform(0.85, 1.1) for k in range(3)) for v in vertices]
    return vertices, faces


def terrace(cells=12, size=12.0):
    """A square of ground, gently dished towards its middle, with its top at y 0 at the rim."""
    vertices, faces, uvs = [], [], []
    half = size * 0.5
    for z in range(cells + 1):
        for x in range(cells + 1):
            px, pz = x * size / cells - half, z * size / cells - half
            dish = 0.25 * (1.0 - (px * px + pz * pz) / (2.0 * half * half))
            vertices.append((px, -dish, pz))
            uvs.append((x / cells, z / cells))
    for z in range(cells):
        for x in range(cells):
            a = z * (cells + 1) + x
            b, c = a + 1, a + cells + 1
            d = c + 1
            faces += [(a, c, b), (b, c, d)]
    return vertices, faces, uvs


def cloth(cells=8, width=2.0, height=2.0, top=(0.0, 0.0, 0.0)):
    """A hanging sheet in the XY plane, the middle of its top edge at top."""
    vertices, faces = [], []
    for y in range(cells + 1):
        for x in range(cells + 1):
            vertices.append((top[0] + x * width / cells - width * 0.5, top[1] - y * height / cells, top[2]))
    for y in range(cells):
        for x in range(cells):
            a = y * (cells + 1) + x
            b, c = a + 1, a + cells + 1
            d = c + 1
            faces += [(a, b, c), (b, d, c)]
    return vertices, faces


if __name__ == "__main__":
    write_obj("Content/Models/Editor/Cylinder.obj", "Unit cylinder: radius 1, height 1, centred.", *cylinder())
    write_obj("Content/Meshes/Rock.obj", "A convex-ish rock for the physics demo.", *rock())
    write_obj("Content/Meshes/Terrace.obj", "A dished square of ground, 12 x 12.", *terrace())
    # The terrace's ground materials by quarter: red, green, blue and none.
    write_png("Content/Meshes/TerraceSplat.png", [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (0, 0, 0)]])
    write_obj("Content/Meshes/ClothSheet.obj", "A 2 x 2 sheet of cloth, 8 x 8 cells.", *cloth())
    # Cloth works in world space: the demo's curtain is made where it hangs, under its rail.
    write_obj("Content/Meshes/Curtain.obj", "The physics demo's curtain, hanging from y 4 at z -6.",
              *cloth(cells=10, width=3.0, height=2.5, top=(0.0, 4.0, -6.0)))
