#!/usr/bin/env python3
"""Writes Content/Models/Demo/Stalk.x: a three-joint "waving stalk" for the skinned-mesh demo.

A square column three units tall, in three segments, each skinned to one joint (Base, Mid,
Top). The animation has two ranges: frames 0-40 sway the stalk side to side (a loop), frames
40-60 bow it forward and back up (a one-shot). Textured with the demo leaf texture. The binary
cache beside it is baked by the game itself:

    tools/content/make_skinned_demo.py [REPO_ROOT]
    ./run.sh console-writeBinaryMeshesAll      (writes every Content/**/*.xcache; then quit)
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from xmesh import fmt, matrix  # noqa: E402

HALF = 0.15          # half the column's width
SEGMENT = 1.0        # height of one segment
JOINTS = ["Base", "Mid", "Top"]


def column(joints=JOINTS, segment=SEGMENT, half=HALF):
    """Vertices (position, normal, uv), triangles and the joint of each vertex ring."""
    vertices, triangles, owner = [], [], []
    sides = [((-1, -1), (1, -1), (0, 0, -1)), ((1, -1), (1, 1), (1, 0, 0)),
             ((1, 1), (-1, 1), (0, 0, 1)), ((-1, 1), (-1, -1), (-1, 0, 0))]
    for seg in range(len(joints)):
        y0, y1 = seg * segment, (seg + 1) * segment
        for (ax, az), (bx, bz), n in sides:
            base = len(vertices)
            for (x, z), y, u, v in (((ax, az), y0, 0, 1), ((bx, bz), y0, 1, 1),
                                    ((ax, az), y1, 0, 0), ((bx, bz), y1, 1, 0)):
                vertices.append(((x * half, y, z * half), n, (u, v)))
                # A ring belongs to the joint at its height, so segments bend without cracks.
                owner.append(min(int(round(y / segment)), len(joints) - 1))
            triangles += [(base, base + 2, base + 1), (base + 1, base + 2, base + 3)]
    # A cap on the top segment.
    base = len(vertices)
    top = len(joints) * segment
    for x, z, u, v in ((-1, -1, 0, 0), (1, -1, 1, 0), (-1, 1, 0, 1), (1, 1, 1, 1)):
        vertices.append(((x * half, top, z * half), (0, 1, 0), (u, v)))
        owner.append(len(joints) - 1)
    triangles += [(base, base + 2, base + 1), (base + 1, base + 2, base + 3)]
    return vertices, triangles, owner


def quaternion_z(degrees):
    """(w, x, y, z) of a turn about Z."""
    h = math.radians(degrees) / 2
    return (math.cos(h), 0.0, 0.0, math.sin(h))


def quaternion_x(degrees):
    h = math.radians(degrees) / 2
    return (math.cos(h), math.sin(h), 0.0, 0.0)


def keys():
    """Rotation keys per joint: a sway loop (0-40) and a bow (40-60)."""
    out = {name: [] for name in JOINTS}
    for frame in range(0, 41, 5):
        phase = math.sin(frame / 40.0 * 2 * math.pi)
        out["Base"].append((frame, quaternion_z(8 * phase)))
        out["Mid"].append((frame, quaternion_z(18 * phase)))
        out["Top"].append((frame, quaternion_z(28 * phase)))
    for frame in range(45, 61, 5):
        bow = math.sin((frame - 40) / 20.0 * math.pi)
        out["Base"].append((frame, quaternion_x(10 * bow)))
        out["Mid"].append((frame, quaternion_x(25 * bow)))
        out["Top"].append((frame, quaternion_x(35 * bow)))
    return out


def write(root, name="Stalk", joints=JOINTS, segment=SEGMENT, half=HALF, animation=None, last_frame=60):
    """The column as name.x under Content/Models/Demo/, one joint per segment; animation gives
    each joint's rotation keys (the stalk's sway and bow by default)."""
    vertices, triangles, owner = column(joints, segment, half)
    lines = ["xof 0303txt 0032", ""]
    # The joint frames nest: Base at the origin, Mid and Top one segment above their parents.
    indent = ""
    for i, joint in enumerate(joints):
        lines.append("%sFrame %s {" % (indent, joint))
        lines.append("%s  FrameTransformMatrix {" % indent)
        lines.append("%s    %s" % (indent, matrix(ty=0.0 if i == 0 else segment)))
        lines.append("%s  }" % indent)
        indent += "  "
    for _ in joints:
        indent = indent[:-2]
        lines.append("%s}" % indent)
    # The mesh sits in a frame of its own beside the skeleton.
    lines += ["Frame %sMesh {" % name, "  FrameTransformMatrix {", "    " + matrix(), "  }", "  Mesh %s {" % name]
    lines.append("    %d;" % len(vertices))
    lines += ["    %s;%s;%s;%s" % (fmt(p[0]), fmt(p[1]), fmt(p[2]), "," if i < len(vertices) - 1 else ";")
              for i, (p, _, _) in enumerate(vertices)]
    lines.append("    %d;" % len(triangles))
    lines += ["    3;%d,%d,%d;%s" % (a, b, c, "," if i < len(triangles) - 1 else ";")
              for i, (a, b, c) in enumerate(triangles)]
    lines += ["    MeshNormals {", "      %d;" % len(vertices)]
    lines += ["      %s;%s;%s;%s" % (fmt(n[0]), fmt(n[1]), fmt(n[2]), "," if i < len(vertices) - 1 else ";")
              for i, (_, n, _) in enumerate(vertices)]
    lines.append("      %d;" % len(triangles))
    lines += ["      3;%d,%d,%d;%s" % (a, b, c, "," if i < len(triangles) - 1 else ";")
              for i, (a, b, c) in enumerate(triangles)]
    lines.append("    }")
    lines += ["    MeshTextureCoords {", "      %d;" % len(vertices)]
    lines += ["      %s;%s;%s" % (fmt(uv[0]), fmt(uv[1]), "," if i < len(vertices) - 1 else ";")
              for i, (_, _, uv) in enumerate(vertices)]
    lines.append("    }")
    lines += ["    MeshMaterialList {", "      1;", "      %d;" % len(triangles)]
    lines += ["      0%s" % ("," if i < len(triangles) - 1 else ";") for i in range(len(triangles))]
    lines += ["      Material Bark {", "        1.000000;1.000000;1.000000;1.000000;;", "        10.000000;",
              "        0.100000;0.100000;0.100000;;", "        0.000000;0.000000;0.000000;;",
              # The stock loader tries the name as given (from the game's working directory, the
              # repository root) before the bare file name beside the mesh.
              '        TextureFilename { "Content/Textures/Demo/Leaf.dds"; }', "      }", "    }"]
    lines += ["    XSkinMeshHeader {", "      1;", "      2;", "      %d;" % len(joints), "    }"]
    for j, joint in enumerate(joints):
        mine = [i for i, o in enumerate(owner) if o == j]
        lines += ["    SkinWeights {", '      "%s";' % joint, "      %d;" % len(mine)]
        lines += ["      %d%s" % (v, "," if k < len(mine) - 1 else ";") for k, v in enumerate(mine)]
        lines += ["      %s%s" % (fmt(1.0), "," if k < len(mine) - 1 else ";") for k in range(len(mine))]
        # Mesh space to joint space: the joint's rest position is j segments up.
        lines += ["      " + matrix(ty=-j * segment), "    }"]
    lines += ["  }", "}", "", "AnimationSet Sway {"]
    for j, (joint, frames) in enumerate((animation or keys()).items()):
        lines += ["  Animation {", "    {%s}" % joint, "    AnimationKey {", "      0;", "      %d;" % len(frames)]
        lines += ["      %d;4;%s,%s,%s,%s;;%s" % (f, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3]),
                                                   "," if k < len(frames) - 1 else ";")
                  for k, (f, q) in enumerate(frames)]
        # Without position keys the stock loader drops the joint's rest offset while animating.
        offset = fmt(0.0 if j == 0 else segment)
        lines += ["    }", "    AnimationKey {", "      2;", "      2;",
                  "      0;3;0.000000,%s,0.000000;;," % offset,
                  "      %d;3;0.000000,%s,0.000000;;;" % (last_frame, offset), "    }", "  }"]
    lines.append("}")
    out = root / "Content" / "Models" / "Demo" / (name + ".x")
    out.write_text("\n".join(lines) + "\n")
    return out


if __name__ == "__main__":
    repo = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    print(write(repo))
