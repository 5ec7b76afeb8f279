#!/usr/bin/env python3
"""Writes the demo meshes under Content/Models/Demo: a crate and a two-sided plant card as OBJ
files with their materials, textured with the demo DDS textures (tools/content/write_dds.py).
Their binary caches are baked by the game itself:

    tools/content/make_demo_meshes.py [REPO_ROOT]
    ./run.sh console-writeBinaryMeshesAll      (writes every Content/**/*.objcache; then quit)
"""
import sys
from pathlib import Path


def crate(size=1.0):
    s = size / 2
    corners = [(x, y, z) for x in (-s, s) for y in (0, size) for z in (-s, s)]
    faces = [  # corner indices (1-based), normal
        ((1, 2, 4, 3), (-1, 0, 0)), ((5, 7, 8, 6), (1, 0, 0)),
        ((1, 5, 6, 2), (0, 0, -1)), ((3, 4, 8, 7), (0, 0, 1)),
        ((1, 3, 7, 5), (0, -1, 0)), ((2, 6, 8, 4), (0, 1, 0)),
    ]
    lines = ["mtllib Crate.mtl", "o Crate"]
    lines += ["v %g %g %g" % c for c in corners]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    lines += ["vn %g %g %g" % n for _, n in faces]
    lines.append("usemtl Stone")
    for i, (quad, _) in enumerate(faces, start=1):
        a, b, c, d = quad
        lines.append("f %d/1/%d %d/2/%d %d/3/%d" % (a, i, b, i, c, i))
        lines.append("f %d/1/%d %d/3/%d %d/4/%d" % (a, i, c, i, d, i))
    mtl = ["newmtl Stone", "Ka 1 1 1", "Kd 1 1 1", "Ks 0.1 0.1 0.1", "Ns 10",
           "map_Kd ../../Textures/Demo/Stone.dds"]
    return "\n".join(lines) + "\n", "\n".join(mtl) + "\n"


def plant():
    lines = ["mtllib Plant.mtl", "o Plant",
             "v -0.5 0 0", "v 0.5 0 0", "v 0.5 1 0", "v -0.5 1 0",
             "v 0 0 -0.5", "v 0 0 0.5", "v 0 1 0.5", "v 0 1 -0.5",
             "vt 0 1", "vt 1 1", "vt 1 0", "vt 0 0",
             "vn 0 0 1", "vn 1 0 0",
             "usemtl Leaf",
             "f 1/1/1 2/2/1 3/3/1", "f 1/1/1 3/3/1 4/4/1",
             "f 5/1/2 6/2/2 7/3/2", "f 5/1/2 7/3/2 8/4/2"]
    mtl = ["newmtl Leaf", "Kd 1 1 1", "d 1", "map_Kd ../../Textures/Demo/Leaf.dds"]
    return "\n".join(lines) + "\n", "\n".join(mtl) + "\n"


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    folder = root / "Content" / "Models" / "Demo"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (obj, mtl) in {"Crate": crate(), "Plant": plant()}.items():
        (folder / (name + ".obj")).write_text(obj)
        (folder / (name + ".mtl")).write_text(mtl)
        print(folder / (name + ".obj"))


if __name__ == "__main__":
    main()
