#!/usr/bin/env python3
"""Writes the content of the objects demo:

  Content/Meshes/FieldRock.obj, FieldRock_D.dds  a lumpy rock for the instanced rock field
  Content/Models/Demo/Walker.x, Walker_D.dds     a six-joint figure that walks on the spot
  Content/Models/Demo/WalkerProfile.xml          its clips: standing and the walk cycle
  Content/Models/Demo/WalkerArmour.x, _D.dds     armour pieces on the figure's joints, not animated
  Content/Levels/ObjectsDemo.irr                 a rock field of 8 x 8 rocks in a group, the figure,
                                                 and the armour following the figure's skeleton
                                                 by names

    tools/content/make_objects_demo.py [REPO_ROOT]

Everything is generated from fixed seeds, so the files come out the same every run."""
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402
from xmesh import box, fmt, listed, matrix  # noqa: E402
import xmesh  # noqa: E402


# ---- the rock --------------------------------------------------------------------------------

def rock_mesh(seed=7, subdivisions=2):
    """A subdivided octahedron pushed in and out by a few smooth bumps, flattened a little."""
    corners = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    faces = [(0, 2, 4), (4, 2, 1), (1, 2, 5), (5, 2, 0), (4, 3, 0), (1, 3, 4), (5, 3, 1), (0, 3, 5)]
    points = [list(c) for c in corners]
    for _ in range(subdivisions):
        middle = {}
        new_faces = []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in middle:
                p = [(points[a][i] + points[b][i]) / 2 for i in range(3)]
                length = math.sqrt(sum(x * x for x in p))
                points.append([x / length for x in p])
                middle[key] = len(points) - 1
            return middle[key]

        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            new_faces += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
        faces = new_faces
    rng = random.Random(seed)
    bumps = [([rng.uniform(-1, 1) for _ in range(3)], rng.uniform(-0.18, 0.22)) for _ in range(6)]
    shaped = []
    for p in points:
        r = 1.0
        for direction, height in bumps:
            length = math.sqrt(sum(x * x for x in direction)) or 1.0
            d = sum(p[i] * direction[i] / length for i in range(3))
            r += height * max(d, 0.0) ** 3
        shaped.append((p[0] * r * 0.9, p[1] * r * 0.6 + 0.45, p[2] * r * 0.8))
    return shaped, faces


def write_rock(root):
    points, faces = rock_mesh()
    lines = ["# A lumpy rock for the instanced rock field.", "# Written by tools/content/make_objects_demo.py."]
    lines += ["v %s %s %s" % (fmt(x), fmt(y), fmt(z)) for x, y, z in points]
    for x, y, z in points:
        u = 0.5 + math.atan2(z, x) / (2 * math.pi)
        v = 0.5 - math.asin(max(-1.0, min(1.0, (y - 0.45) / 0.7))) / math.pi
        lines.append("vt %s %s" % (fmt(u), fmt(v)))
    normals = [[0.0, 0.0, 0.0] for _ in points]
    for a, b, c in faces:
        pa, pb, pc = points[a], points[b], points[c]
        e1 = [pb[i] - pa[i] for i in range(3)]
        e2 = [pc[i] - pa[i] for i in range(3)]
        n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        for k in (a, b, c):
            for i in range(3):
                normals[k][i] += n[i]
    for n in normals:
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        lines.append("vn %s %s %s" % tuple(fmt(x / length) for x in n))
    # Counter-clockwise seen from outside, as the OBJ loader expects.
    lines += ["f %d/%d/%d %d/%d/%d %d/%d/%d" % (a + 1, a + 1, a + 1, b + 1, b + 1, b + 1, c + 1, c + 1, c + 1)
              for a, b, c in faces]
    out = root / "Content" / "Meshes" / "FieldRock.obj"
    out.write_text("\n".join(lines) + "\n")
    rng = random.Random(11)
    pixels = []
    for y in range(64):
        for x in range(64):
            grain = rng.randint(-18, 18) + int(10 * math.sin(x * 0.4) * math.sin(y * 0.3))
            pixels.append((max(0, min(255, 120 + grain)), max(0, min(255, 112 + grain)),
                           max(0, min(255, 100 + grain)), 255))
    (root / "Content" / "Meshes" / "FieldRock_D.dds").write_bytes(write_dds.uncompressed(64, 64, pixels, False))
    return out


# ---- the figure ------------------------------------------------------------------------------

# Joints: name, parent, position relative to the parent (the bind pose has no turns).
JOINTS = [("Hips", None, (0.0, 0.9, 0.0)), ("Head", "Hips", (0.0, 0.6, 0.0)),
          ("ArmL", "Hips", (0.3, 0.55, 0.0)), ("ArmR", "Hips", (-0.3, 0.55, 0.0)),
          ("LegL", "Hips", (0.12, 0.0, 0.0)), ("LegR", "Hips", (-0.12, 0.0, 0.0))]
# Boxes in the bind pose (minimum and maximum corner), each moved by one joint.
BOXES = [("Hips", (-0.22, 0.9, -0.12), (0.22, 1.5, 0.12)), ("Head", (-0.12, 1.52, -0.12), (0.12, 1.8, 0.12)),
         ("ArmL", (0.24, 0.85, -0.06), (0.36, 1.45, 0.06)), ("ArmR", (-0.36, 0.85, -0.06), (-0.24, 1.45, 0.06)),
         ("LegL", (0.04, 0.0, -0.08), (0.2, 0.88, 0.08)), ("LegR", (-0.2, 0.0, -0.08), (-0.04, 0.88, 0.08))]
# Armour over the figure: a helmet, a belt, shoulder pads and boots, each on the figure's joint
# of that name, a little larger than the part it covers.
ARMOUR_BOXES = [("Head", (-0.14, 1.68, -0.14), (0.14, 1.86, 0.14)), ("Hips", (-0.24, 0.88, -0.14), (0.24, 1.0, 0.14)),
                ("ArmL", (0.22, 1.36, -0.09), (0.38, 1.5, 0.09)), ("ArmR", (-0.38, 1.36, -0.09), (-0.22, 1.5, 0.09)),
                ("LegL", (0.02, 0.0, -0.1), (0.22, 0.18, 0.1)), ("LegR", (-0.22, 0.0, -0.1), (-0.02, 0.18, 0.1))]
WALK_FRAMES = 40


def quaternion_x(degrees):
    h = math.radians(degrees) / 2
    return (math.cos(h), math.sin(h), 0.0, 0.0)


def swing(name, frame):
    phase = math.sin(frame / WALK_FRAMES * 2 * math.pi)
    return {"ArmL": 35 * phase, "ArmR": -35 * phase, "LegL": -28 * phase, "LegR": 28 * phase,
            "Head": 6 * math.sin(frame / WALK_FRAMES * 4 * math.pi), "Hips": 0.0}[name]


def write_figure(root, name="Walker", boxes=BOXES, material="Suit", colour=(235, 120, 20), animated=True):
    """A skinned mesh of boxes on the figure's joints; without animation its joints are posed
    from outside (the armour follows the figure's skeleton)."""
    mesh_name = name
    vertices, triangles, owner = [], [], []
    for name, lo, hi in boxes:
        v, t = box(lo, hi)
        base = len(vertices)
        vertices += v
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        owner += [name] * len(v)
    lines = ["xof 0303txt 0032", ""]

    def frame(name, depth):
        pad = "  " * depth
        _, parent, (x, y, z) = next(j for j in JOINTS if j[0] == name)
        lines.append("%sFrame %s {" % (pad, name))
        lines.extend(["%s  FrameTransformMatrix {" % pad, "%s    %s" % (pad, matrix(x, y, z)), "%s  }" % pad])
        for child in [j[0] for j in JOINTS if j[1] == name]:
            frame(child, depth + 1)
        lines.append("%s}" % pad)

    frame("Hips", 0)

    lines += xmesh.skinned_mesh_lines(mesh_name, vertices, triangles, owner, material,
                                      "Content/Models/Demo/%s_D.dds" % mesh_name, JOINTS, [j[0] for j in JOINTS])
    lines += ["  }", "}", ""]
    if animated:
        lines.append("AnimationSet Walk {")
    for name, _, (x, y, z) in JOINTS if animated else []:
        frames = list(range(0, WALK_FRAMES + 1, 5))
        keys = []
        for f in frames:
            q = quaternion_x(swing(name, f))
            keys.append("%d;4;%s,%s,%s,%s;;" % (f, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
        lines += ["  Animation {", "    {%s}" % name, "    AnimationKey {", "      0;", "      %d;" % len(keys)]
        lines += listed(keys, "      ")
        # The stock loader needs position keys to keep a joint's rest offset while animating.
        lines += ["    }", "    AnimationKey {", "      2;", "      2;",
                  "      0;3;%s,%s,%s;;," % (fmt(x), fmt(y), fmt(z)),
                  "      %d;3;%s,%s,%s;;;" % (WALK_FRAMES, fmt(x), fmt(y), fmt(z)), "    }", "  }"]
    if animated:
        lines.append("}")
    out = root / "Content" / "Models" / "Demo" / ("%s.x" % mesh_name)
    out.write_text("\n".join(lines) + "\n")
    pixels = [colour + (255,)] * (8 * 8)
    (root / "Content" / "Models" / "Demo" / ("%s_D.dds" % mesh_name)).write_bytes(
        write_dds.uncompressed(8, 8, pixels, False))
    return out


def write_figure_profile(root):
    """The walking figure's profile beside its mesh, where a character naming no profile finds
    its own: the first frame of the cycle to stand in, the cycle to walk in."""
    out = root / "Content" / "Models" / "Demo" / "WalkerProfile.xml"
    out.write_text('<?xml version="1.0"?>\n<CharacterProfile>\n'
                   '  <BaseAnimation path="Content/Models/Demo/Walker.x" />\n'
                   '  <Animation name="StoppedDefault" state="Stopped" startFrame="0" endFrame="0" blendTime="0.2" />\n'
                   '  <Animation name="WalkingDefault" state="Walking" startFrame="0" endFrame="%d" blendTime="0.2" />\n'
                   '</CharacterProfile>\n' % WALK_FRAMES)
    return out


def write_armour(root):
    # Steel blue, neither the suit's orange nor the rocks' grey.
    return write_figure(root, "WalkerArmour", ARMOUR_BOXES, "Steel", (60, 90, 170), animated=False)


# ---- the level -------------------------------------------------------------------------------

def attributes(pad, items):
    lines = ["%s<attributes>" % pad]
    for kind, name, value in items:
        lines.append('%s\t<%s name="%s" value="%s" />' % (pad, kind, name, value))
    lines.append("%s</attributes>" % pad)
    return lines


def vec(x, y, z):
    return "%s, %s, %s" % (fmt(x), fmt(y), fmt(z))


def write_level(root):
    lines = ['<?xml version="1.0"?>', "<irr_scene>"] + attributes("\t", [("string", "Name", "root")])
    lines += ['\t<node type="LevelInfo">'] + attributes("\t\t", [
        ("string", "Name", "ObjectsDemoInfo"),
        ("colorf", "AmbientColorTop", "0.550000, 0.530000, 0.500000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.250000, 0.270000, 0.300000, 1.000000"),
        ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
        ("float", "DefaultFarValue", "600.000000"), ("string", "InitialCameraID", "400"),
        ("string", "LevelNotes", "Objects demo: an instanced field of 64 rocks and a skinned figure walking.")])
    lines += ["\t</node>", '\t<node type="CameraObject">'] + attributes("\t\t", [
        ("string", "Name", "ObjectsCam"), ("int", "Id", "400"), ("vector3d", "Position", vec(0, 6, -14)),
        ("vector3d", "Rotation", vec(20, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
        ("enum", "CameraTargetMode", "Default")])
    lines.append("\t</node>")
    # The rocks sit in a group at the origin that only orders the file: the game removes it after
    # the load. They have no ids, so that the game may draw them as instances of one another.
    lines += ['\t<node type="SceneObject">'] + attributes("\t\t", [
        ("string", "Name", "RockField"), ("vector3d", "Position", vec(0, 0, 0)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true")])
    rng = random.Random(3)
    number = 0
    for gx in range(8):
        for gz in range(8):
            number += 1
            x = (gx - 3.5) * 3.0 + rng.uniform(-0.6, 0.6)
            z = gz * 3.0 + 4.0 + rng.uniform(-0.6, 0.6)
            lines += ['\t\t<node type="PhysicsObject">'] + attributes("\t\t\t", [
                ("string", "Name", "FieldRock%02d" % number),
                ("vector3d", "Position", vec(x, 0, z)), ("vector3d", "Rotation", vec(0, rng.uniform(0, 360), 0)),
                ("vector3d", "Scale", vec(1, 1, 1)), ("bool", "Visible", "true"),
                ("string", "MeshFileName", "Content/Meshes/FieldRock.obj"), ("enum", "BoundType", "None")])
            lines.append("\t\t</node>")
    lines.append("\t</node>")
    lines += ['\t<node type="PhysicsObject">'] + attributes("\t\t", [
        ("string", "Name", "Walker"), ("int", "Id", "401"), ("vector3d", "Position", vec(0, 0, 0)),
        ("vector3d", "Rotation", vec(0, 180, 0)), ("vector3d", "Scale", vec(2, 2, 2)), ("bool", "Visible", "true"),
        ("string", "MeshFileName", "Content/Models/Demo/Walker.x"), ("enum", "BoundType", "None"),
        ("float", "AnimFPS", "30.000000")])
    lines.append("\t</node>")
    # The armour poses its joints from the figure's joints of the same names, and stands where
    # the figure's mesh stands.
    lines += ['\t<node type="PhysicsObject">'] + attributes("\t\t", [
        ("string", "Name", "WalkerArmour"), ("int", "Id", "402"), ("vector3d", "Position", vec(0, 0, 0)),
        ("vector3d", "Rotation", vec(0, 180, 0)), ("vector3d", "Scale", vec(2, 2, 2)), ("bool", "Visible", "true"),
        ("string", "MeshFileName", "Content/Models/Demo/WalkerArmour.x"), ("enum", "BoundType", "None")])
    lines += ["\t\t<animators>"] + attributes("\t\t\t", [
        ("string", "Type", "controlMeshBone"), ("int", "ID", "1"), ("bool", "Enabled", "true"),
        ("enum", "ControlType", "Match Bone Names"), ("ids", "AnimatedObjectID", "401"),
        ("bool", "MoveMeshNode", "true")])
    lines += ["\t\t</animators>", "\t</node>"]
    # The field's ground, an unlit engine cube under the rocks and the figure.
    lines += ['\t<node type="cube">'] + attributes("\t\t", [
        ("string", "Name", "FieldGround"), ("int", "Id", "403"), ("vector3d", "Position", vec(0, -0.5, 12)),
        ("vector3d", "Rotation", vec(0, 0, 0)), ("vector3d", "Scale", vec(40, 1, 44)), ("bool", "Visible", "true"),
        ("float", "Size", "1.000000")])
    lines += ["\t\t<materials>"] + attributes("\t\t\t", [
        ("enum", "Type", "solid"), ("color", "Diffuse", "ff6b7f4e"), ("color", "Ambient", "ff6b7f4e"),
        ("color", "Emissive", "ff6b7f4e"), ("bool", "Lighting", "false")])
    lines += ["\t\t</materials>", "\t</node>", "</irr_scene>"]
    out = root / "Content" / "Levels" / "ObjectsDemo.irr"
    out.write_text("\n".join(lines) + "\n")
    return out


if __name__ == "__main__":
    repo = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    for made in (write_rock(repo), write_figure(repo), write_figure_profile(repo), write_armour(repo),
                 write_level(repo)):
        print(made)
