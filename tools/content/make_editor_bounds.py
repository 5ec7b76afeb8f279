#!/usr/bin/env python3
"""Writes the editor meshes and tints of trigger bound shapes under Content/Models/Editor/:

- Box.obj: a unit cube centred on the origin (side 1), scaled by the trigger's size;
- Sphere.obj: a unit sphere (radius 1), scaled by the trigger's radius;
- TransRed.dds, TransPurple.dds, TransOrange.dds: the translucent tints of triggers that are not
  met (red), of met camera volumes (purple) and of force volumes that are not met (orange).
  The other tints come from make_editor_waypoint.py.

    tools/content/make_editor_bounds.py [REPO_ROOT]
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from write_dds import uncompressed  # noqa: E402

TINTS = {
    "TransRed.dds": (240, 40, 30, 64),
    "TransPurple.dds": (170, 60, 230, 64),
    "TransOrange.dds": (255, 140, 0, 64),
}


def obj_text(name, vertices, uvs, faces):
    lines = ["# %s" % name, "o %s" % name]
    lines += ["v %.6g %.6g %.6g" % v for v in vertices]
    lines += ["vt %.6g %.6g" % t for t in uvs]
    lines += ["f %d/%d %d/%d %d/%d" % (a, a, b, b, c, c) for a, b, c in faces]
    return "\n".join(lines) + "\n"


def box():
    # Four vertices per face so that every face has its own texture corners.
    faces_axes = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
                  ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
                  ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    vertices, uvs, faces = [], [], []
    for n, u, v in faces_axes:
        base = len(vertices) + 1
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            vertices.append(tuple(0.5 * (n[k] + su * u[k] + sv * v[k]) for k in range(3)))
            uvs.append(((su + 1) / 2, (sv + 1) / 2))
        faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return obj_text("Box", vertices, uvs, faces)


def sphere(segments=16, rings=12):
    vertices, uvs, faces = [], [], []
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):
            phi = 2 * math.pi * s / segments
            vertices.append((math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi)))
            uvs.append((s / segments, r / rings))
    width = segments + 1
    for r in range(rings):
        for s in range(segments):
            a = r * width + s + 1
            b, c, d = a + 1, a + width, a + width + 1
            faces += [(a, b, d), (a, d, c)]
    return obj_text("Sphere", vertices, uvs, faces)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    folder = root / "Content" / "Models" / "Editor"
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in (("Box.obj", box()), ("Sphere.obj", sphere())):
        out = folder / name
        out.write_text(text)
        print(out)
    for name, rgba in TINTS.items():
        out = folder / name
        out.write_bytes(uncompressed(4, 4, [rgba] * 16))
        print(out)


if __name__ == "__main__":
    main()
