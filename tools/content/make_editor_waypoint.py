#!/usr/bin/env python3
"""Writes the editor visuals of path waypoints under Content/Models/Editor/:

- PathWaypoint.obj: the waypoint's marker, a small double pyramid (drawn as a wireframe) with a
  flag toward +X, so that the point stands out from the camera path markers;
- TransYellow.dds, TransGreen.dds, TransBlue.dds: the translucent tints of the waypoint's volume
  cylinder (yellow at rest, green while a character has just reached it) and of the marker of a
  waypoint that leads a nested path (blue).

    tools/content/make_editor_waypoint.py [REPO_ROOT]
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from write_dds import uncompressed  # noqa: E402

# The tints keep a quarter of the light behind them, so the level stays readable through them.
TINTS = {
    "TransYellow.dds": (255, 220, 0, 64),
    "TransGreen.dds": (0, 230, 60, 64),
    "TransBlue.dds": (40, 110, 255, 96),
}


def waypoint_marker(radius=0.4, half_height=0.6, flag=0.5):
    r, h = radius, half_height
    # Double pyramid around the origin (the waypoint itself), then a flag on its top.
    vertices = [(r, 0, 0), (0, 0, r), (-r, 0, 0), (0, 0, -r), (0, h, 0), (0, -h, 0),
                (0, h + flag, 0), (flag, h + flag * 0.75, 0), (0, h + flag * 0.5, 0)]
    uvs = [(1, 0.5), (0.5, 1), (0, 0.5), (0.5, 0), (0.5, 0.5), (0.5, 0.5), (0, 1), (1, 1), (0, 0)]
    # 1-based, counter-clockwise seen from outside; the flag is a single face, seen both ways
    # because the marker is drawn without back-face culling in wireframe.
    faces = [(1, 5, 2), (2, 5, 3), (3, 5, 4), (4, 5, 1), (2, 6, 1), (3, 6, 2), (4, 6, 3), (1, 6, 4),
             (9, 8, 7), (7, 8, 9)]
    lines = ["# Path waypoint marker", "o PathWaypoint"]
    lines += ["v %g %g %g" % v for v in vertices]
    lines += ["vt %g %g" % t for t in uvs]
    lines += ["f %d/%d %d/%d %d/%d" % (a, a, b, b, c, c) for a, b, c in faces]
    return "\n".join(lines) + "\n"


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    folder = root / "Content" / "Models" / "Editor"
    folder.mkdir(parents=True, exist_ok=True)
    out = folder / "PathWaypoint.obj"
    out.write_text(waypoint_marker())
    print(out)
    for name, rgba in TINTS.items():
        out = folder / name
        out.write_bytes(uncompressed(4, 4, [rgba] * 16))
        print(out)


if __name__ == "__main__":
    main()
