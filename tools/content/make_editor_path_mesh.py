#!/usr/bin/env python3
"""Writes Content/Models/Editor/Path.obj, the marker the editor shows for a camera path point:
a small octahedron with a spike along +Z, so that the point's facing can be seen.

    tools/content/make_editor_path_mesh.py [REPO_ROOT]
"""
import sys
from pathlib import Path


def path_marker(radius=0.5, spike=1.2):
    r = radius
    vertices = [(r, 0, 0), (-r, 0, 0), (0, r, 0), (0, -r, 0), (0, 0, r), (0, 0, -r), (0, 0, spike)]
    # Octahedron faces (1-based, counter-clockwise seen from outside), then the spike's fins.
    faces = [(1, 3, 5), (3, 2, 5), (2, 4, 5), (4, 1, 5), (3, 1, 6), (2, 3, 6), (4, 2, 6), (1, 4, 6),
             (3, 7, 1), (1, 7, 4), (4, 7, 2), (2, 7, 3)]
    lines = ["# Camera path point marker", "o PathMarker"]
    lines += ["v %g %g %g" % v for v in vertices]
    lines += ["f %d %d %d" % f for f in faces]
    return "\n".join(lines) + "\n"


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Models" / "Editor" / "Path.obj"
    out.write_text(path_marker())
    print("wrote", out)


if __name__ == "__main__":
    main()
