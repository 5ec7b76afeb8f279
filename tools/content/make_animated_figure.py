#!/usr/bin/env python3
"""Writes the animated demo figure, "Trotter", and what the game needs to play it:

  Content/Models/Demo/Trotter.x, Trotter_D.dds  a skinned figure of boxes on eleven joints, keyed
                                                on every frame, with the clips listed below
  Content/Models/Demo/TrotterProfile.xml        the animation profile: clips, footsteps, frame
                                                sounds and the named sounds
  Content/Config/CharacterProfileList.xml       the profiles the game loads before the first level

    tools/content/make_animated_figure.py [REPO_ROOT]
    tools/content/make_character_demo.py [REPO_ROOT]     (the level that places the figure)

The clips (frames at 30 per second; frame 0 repeats the first pose):

    StandLoop             1-40   standing, breathing (loops)
    WalkingDefault       41-80   walk loop; the left foot lands at 51, the right at 71
    StoppedDefault       81-100  coming to a stop, then StandLoop
    IdleStretch         101-150  arms up and a stretch, then IdleLookAround (an idle chain)
    IdleLookAround      151-200  looks left and right
    IdleBreak           201-240  hands on hips and a stamp of the right foot at 222
    TurnClockwise       241-264  steps on the spot; feet land at 247 and 259
    TurnCounterClockwise 265-288 the same, mirrored; feet land at 271 and 283

The joints are named for the game's foot search: the legs carry "Leg", the left ones "_l_", and
the root "ROOT". Everything is computed, so the files come out the same every run."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402
from xmesh import box, fmt, listed, matrix  # noqa: E402
import xmesh  # noqa: E402

NAME = "Trotter"
MESH = "Content/Models/Demo/Trotter.x"
PROFILE = "Content/Models/Demo/TrotterProfile.xml"
LAST_FRAME = 288

# Joints: name, parent, position relative to the parent (the bind pose has no turns).
JOINTS = [
    ("Trotter_ROOT", None, (0.0, 0.95, 0.0)),
    ("Spine", "Trotter_ROOT", (0.0, 0.12, 0.0)),
    ("Head", "Spine", (0.0, 0.52, 0.0)),
    ("Arm_l_Upper", "Spine", (0.3, 0.46, 0.0)),
    ("Arm_r_Upper", "Spine", (-0.3, 0.46, 0.0)),
    ("Arm_l_Lower", "Arm_l_Upper", (0.0, -0.3, 0.0)),
    ("Arm_r_Lower", "Arm_r_Upper", (0.0, -0.3, 0.0)),
    ("Leg_l_Thigh", "Trotter_ROOT", (0.12, -0.05, 0.0)),
    ("Leg_r_Thigh", "Trotter_ROOT", (-0.12, -0.05, 0.0)),
    ("Leg_l_Shin", "Leg_l_Thigh", (0.0, -0.44, 0.0)),
    ("Leg_r_Shin", "Leg_r_Thigh", (0.0, -0.44, 0.0)),
]

# The texture is four colour cells; a box takes the colour of the cell its UVs sit in.
SUIT, SKIN, TROUSERS, BOOTS = (0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)
CELL_COLOURS = {SUIT: (25, 190, 170), SKIN: (235, 190, 150), TROUSERS: (50, 60, 110), BOOTS: (70, 45, 30)}

# Boxes in the bind pose: the joint that moves it, minimum and maximum corner, colour cell.
BOXES = [
    ("Trotter_ROOT", (-0.2, 0.82, -0.12), (0.2, 1.07, 0.12), TROUSERS),
    ("Spine", (-0.24, 1.07, -0.14), (0.24, 1.6, 0.14), SUIT),
    ("Head", (-0.13, 1.62, -0.13), (0.13, 1.9, 0.14), SKIN),
    # A nose, so that the figure shows which way it faces.
    ("Head", (-0.03, 1.72, 0.14), (0.03, 1.78, 0.21), SKIN),
    ("Arm_l_Upper", (0.25, 1.23, -0.06), (0.36, 1.55, 0.06), SUIT),
    ("Arm_r_Upper", (-0.36, 1.23, -0.06), (-0.25, 1.55, 0.06), SUIT),
    ("Arm_l_Lower", (0.26, 0.95, -0.05), (0.35, 1.23, 0.05), SKIN),
    ("Arm_r_Lower", (-0.35, 0.95, -0.05), (-0.26, 1.23, 0.05), SKIN),
    ("Leg_l_Thigh", (0.04, 0.46, -0.08), (0.2, 0.9, 0.08), TROUSERS),
    ("Leg_r_Thigh", (-0.2, 0.46, -0.08), (-0.04, 0.9, 0.08), TROUSERS),
    ("Leg_l_Shin", (0.05, 0.08, -0.07), (0.19, 0.46, 0.07), TROUSERS),
    ("Leg_r_Shin", (-0.19, 0.08, -0.07), (-0.05, 0.46, 0.07), TROUSERS),
    ("Leg_l_Shin", (0.04, 0.0, -0.09), (0.2, 0.08, 0.2), BOOTS),
    ("Leg_r_Shin", (-0.2, 0.0, -0.09), (-0.04, 0.08, 0.2), BOOTS),
]

# name, state, first and last frame, and the profile's extra attributes
CLIPS = [
    ("StandLoop", "Stopped", 1, 40, {"blendTime": "0.2"}),
    ("WalkingDefault", "Walking", 41, 80, {"blendTime": "0.2", "footstepSound": "Footsteps",
                                            "footstepFrames": "51,71", "footstepJoints": "Leg_l_Shin,Leg_r_Shin"}),
    ("StoppedDefault", "Stopped", 81, 100, {"blendTime": "0.3", "nextAnimation": "StandLoop"}),
    ("IdleStretch", "Idle", 101, 150, {"nextAnimation": "IdleLookAround"}),
    ("IdleLookAround", "Idle", 151, 200, {}),
    ("IdleBreak", "Idle", 201, 240, {"soundFrames": "Stamp:222"}),
    ("TurnClockwise", "Stopped", 241, 264, {"blendTime": "0.15", "footstepSound": "Shuffle",
                                            "footstepFrames": "247,259"}),
    ("TurnCounterClockwise", "Stopped", 265, 288, {"blendTime": "0.15", "footstepSound": "Shuffle",
                                                   "footstepFrames": "271,283"}),
]


# ---- the poses ---------------------------------------------------------------------------------

def quaternion(x=0.0, y=0.0, z=0.0):
    """(w, x, y, z) of turns in degrees about X, then Y, then Z, as the file writes them: the
    stock loader reads a key's turn the other way round (it converts the file's handedness), so
    the key holds the inverse turn."""
    hx, hy, hz = (math.radians(a) / 2 for a in (x, y, z))
    qx = (math.cos(hx), math.sin(hx), 0.0, 0.0)
    qy = (math.cos(hy), 0.0, math.sin(hy), 0.0)
    qz = (math.cos(hz), 0.0, 0.0, math.sin(hz))

    def mul(a, b):
        aw, ax, ay, az = a
        bw, bx, by, bz = b
        return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
                aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)
    w, qx_, qy_, qz_ = mul(qz, mul(qy, qx))
    return (w, -qx_, -qy_, -qz_)


def clip_of(frame):
    for name, _, first, last, _ in CLIPS:
        if first <= frame <= last:
            return name, (frame - first) / float(last - first)
    return CLIPS[0][0], 0.0


def pose(frame):
    """Each joint's turn (degrees about X, Y, Z) and the root's lift at a frame."""
    turns = {name: [0.0, 0.0, 0.0] for name, _, _ in JOINTS}
    lift = 0.0
    clip, t = clip_of(max(frame, 1))
    wave = math.sin(2 * math.pi * t)
    if clip == "StandLoop":
        turns["Spine"][0] = 2.0 * wave
        turns["Arm_l_Upper"][2] = 4.0 + 2.0 * wave
        turns["Arm_r_Upper"][2] = -4.0 - 2.0 * wave
        turns["Head"][0] = -1.5 * wave
        lift = 0.008 * wave
    elif clip == "WalkingDefault":
        swing = 30.0 * wave
        turns["Leg_l_Thigh"][0] = -swing
        turns["Leg_r_Thigh"][0] = swing
        # The knee bends while its leg swings through.
        turns["Leg_l_Shin"][0] = 35.0 * max(0.0, math.sin(2 * math.pi * t + math.pi * 0.75))
        turns["Leg_r_Shin"][0] = 35.0 * max(0.0, math.sin(2 * math.pi * t - math.pi * 0.25))
        turns["Arm_l_Upper"][0] = 0.8 * swing
        turns["Arm_r_Upper"][0] = -0.8 * swing
        turns["Arm_l_Lower"][0] = -15.0
        turns["Arm_r_Lower"][0] = -15.0
        turns["Spine"][1] = 6.0 * wave
        turns["Spine"][0] = 4.0
        lift = 0.04 * abs(math.cos(2 * math.pi * t))
    elif clip == "StoppedDefault":
        settle = math.sin(math.pi * t) * (1.0 - t)
        turns["Spine"][0] = 8.0 * settle
        turns["Arm_l_Upper"][0] = 15.0 * settle
        turns["Arm_r_Upper"][0] = 15.0 * settle
        lift = -0.05 * math.sin(math.pi * t)
    elif clip == "IdleStretch":
        reach = math.sin(math.pi * t)
        turns["Arm_l_Upper"][2] = 160.0 * reach
        turns["Arm_r_Upper"][2] = -160.0 * reach
        turns["Arm_l_Lower"][2] = 20.0 * reach
        turns["Arm_r_Lower"][2] = -20.0 * reach
        turns["Spine"][0] = -10.0 * reach
        turns["Head"][0] = -15.0 * reach
        lift = 0.03 * reach
    elif clip == "IdleLookAround":
        turns["Head"][1] = 50.0 * wave
        turns["Spine"][1] = 12.0 * wave
    elif clip == "IdleBreak":
        hands = math.sin(math.pi * t)
        turns["Arm_l_Upper"][2] = 35.0 * hands
        turns["Arm_r_Upper"][2] = -35.0 * hands
        turns["Arm_l_Lower"][2] = -80.0 * hands
        turns["Arm_r_Lower"][2] = 80.0 * hands
        # The right foot rises until frame 218 and comes down hard by 222.
        rise = max(0.0, min(1.0, (frame - 208) / 10.0)) if frame <= 218 else max(0.0, 1.0 - (frame - 218) / 4.0)
        turns["Leg_r_Thigh"][0] = -40.0 * rise
        turns["Leg_r_Shin"][0] = 60.0 * rise
    else:
        # Steps on the spot: the feet rise in turn; the mirrored clip leads with the other foot.
        lead, other = ("Leg_l", "Leg_r") if clip == "TurnClockwise" else ("Leg_r", "Leg_l")
        first = max(0.0, math.sin(2 * math.pi * t))
        second = max(0.0, -math.sin(2 * math.pi * t))
        for leg, up in ((lead, first), (other, second)):
            turns[leg + "_Thigh"][0] = -30.0 * up
            turns[leg + "_Shin"][0] = 45.0 * up
        turns["Trotter_ROOT"][1] = (8.0 if clip == "TurnClockwise" else -8.0) * math.sin(math.pi * t)
    return turns, lift


# ---- the mesh ----------------------------------------------------------------------------------

def write_mesh(root, path, joints, texture):
    """The boxes of the joints given as a skinned mesh with every frame keyed."""
    vertices, triangles, owner = [], [], []
    for joint, lo, hi, uv in BOXES:
        if joint not in joints:
            continue
        v, t = box(lo, hi, uv)
        base = len(vertices)
        vertices += v
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        owner += [joint] * len(v)
    mesh_name = Path(path).stem
    lines = ["xof 0303txt 0032", ""]

    def frame(name, depth):
        pad = "  " * depth
        _, _, (x, y, z) = next(j for j in JOINTS if j[0] == name)
        lines.append("%sFrame %s {" % (pad, name))
        lines.extend(["%s  FrameTransformMatrix {" % pad, "%s    %s" % (pad, matrix(x, y, z)), "%s  }" % pad])
        for child in [j[0] for j in JOINTS if j[1] == name and j[0] in joints]:
            frame(child, depth + 1)
        lines.append("%s}" % pad)

    frame(JOINTS[0][0], 0)
    lines += xmesh.skinned_mesh_lines(mesh_name, vertices, triangles, owner, "Cloth", texture, JOINTS, joints)
    lines += ["  }", "}", "", "AnimationSet Clips {"]
    poses = [pose(f) for f in range(LAST_FRAME + 1)]
    for name in joints:
        _, parent, (x, y, z) = next(j for j in JOINTS if j[0] == name)
        rotations, positions = [], []
        for f, (turns, lift) in enumerate(poses):
            q = quaternion(*turns[name])
            rotations.append("%d;4;%s,%s,%s,%s;;" % (f, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
            # Only the root rises and falls; the others keep their rest offsets, which the stock
            # loader needs as position keys while animating.
            positions.append("%d;3;%s,%s,%s;;" % (f, fmt(x), fmt(y + (lift if parent is None else 0.0)), fmt(z)))
        lines += ["  Animation {", "    {%s}" % name, "    AnimationKey {", "      0;", "      %d;" % len(rotations)]
        lines += listed(rotations, "      ")
        lines += ["    }", "    AnimationKey {", "      2;", "      %d;" % len(positions)]
        lines += listed(positions, "      ")
        lines += ["    }", "  }"]
    lines.append("}")
    out = root / path
    out.write_text("\n".join(lines) + "\n")
    return out


def write_texture(root):
    size = 16
    pixels = []
    for y in range(size):
        for x in range(size):
            cell = (0.25 if x < size // 2 else 0.75, 0.25 if y < size // 2 else 0.75)
            pixels.append(CELL_COLOURS[cell] + (255,))
    out = root / "Content" / "Models" / "Demo" / (NAME + "_D.dds")
    out.write_bytes(write_dds.uncompressed(size, size, pixels, False))
    return out


# ---- the profile -------------------------------------------------------------------------------

# name, event, extra attributes; "Footsteps" has a heavier variant for one definition.
SOUNDS = [
    ("Footsteps", "event:/Foley/Footstep", {"volume": "0.8"}),
    ("Footsteps", "event:/Foley/Footstep", {"volume": "1.0", "definition": "Content/Definitions/HeavyTrotter.xml"}),
    ("Shuffle", "event:/Foley/Footstep", {"volume": "0.5"}),
    ("Stamp", "event:/Foley/Footstep", {"volume": "1.0"}),
]


def xml_attributes(items):
    return " ".join('%s="%s"' % (k, v) for k, v in items)


def write_profile(root):
    lines = ['<?xml version="1.0"?>', "<CharacterProfile>",
             "  " + "<BaseAnimation %s />" % xml_attributes([("path", MESH)]),
             "  " + "<PlayerStatus %s />" % xml_attributes([("characterType", "Stranger")])]
    for name, state, first, last, extra in CLIPS:
        items = [("name", name), ("state", state), ("startFrame", first), ("endFrame", last)] + list(extra.items())
        lines.append("  <Animation %s />" % xml_attributes(items))
    for name, event, extra in SOUNDS:
        lines.append("  <Sound %s />" % xml_attributes([("name", name), ("path", event)] + list(extra.items())))
    lines.append("</CharacterProfile>")
    out = root / PROFILE
    out.write_text("\n".join(lines) + "\n")
    return out


def write_listing(root):
    out = root / "Content" / "Config" / "CharacterProfileList.xml"
    out.write_text('<?xml version="1.0"?>\n<attributes>\n\t<path name="%s" value="%s" />\n</attributes>\n'
                   % (NAME, PROFILE))
    return out


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    texture = "Content/Models/Demo/%s_D.dds" % NAME
    for made in (write_mesh(root, MESH, [j[0] for j in JOINTS], texture),
                 write_texture(root), write_profile(root),
                 write_listing(root)):
        print(made)


if __name__ == "__main__":
    main()
