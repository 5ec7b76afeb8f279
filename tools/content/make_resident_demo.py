#!/usr/bin/env python3
"""Writes a resident, Wembick, and a green to meet him on:

  Content/Models/Blorvin/Wembick/Wembick.x           his skinned body: a round head with eyes,
                                                     lids, lips and mouth corners on face joints,
                                                     a chin on the lower jaw and a torso; his
                                                     clips (standing, walking, idling, talking,
                                                     an emotion pose and ten feeding reactions)
  Content/Models/Blorvin/Wembick/Wembick<Limb>.x     his eight own limbs (upper and lower arms
                                                     and legs), skinned to the body's joints so
                                                     that they merge into the body mesh
  Content/Models/Blorvin/Wembick/Wembick<Patch>.x    the twelve seam patches over shoulders,
                                                     elbows, knees and hips
  Content/Models/Blorvin/Wembick/Wembick<Part>.obj   his rigid parts: nose, teeth (the three bite
                                                     kinds), hair tuft on the Head slot, horns
  Content/Models/Blorvin/Wembick/WembickBody_D.dds   his fur, and WembickFace_D.dds the face's
                                                     colours
  Content/Models/Blorvin/Wembick/WembickProfile.xml  his clips and footsteps
  Content/Models/Blorvin/Accessories/ReedHat.obj     the hat his definition puts on his head
  Content/Definitions/Blorvins/Wembick.xml           his definition: first name, poop time,
                                                     feeding voices, the hat
  Content/Classes/Blorvins/Wembick.irr               his class: the resident (type
                                                     "BlorvinObject") with his behaviours and the
                                                     cursor volume 801, the variables FeedAble,
                                                     TalkAble, QuestAble and WembickPoopQueue, and
                                                     his data object
  Content/Screens/HUD/QuestAvailSticker_128x128.xml/.dds      the quest stickers' flip-books
  Content/Screens/HUD/SidequestAvailSticker_128x128.xml/.dds
  Content/Levels/ResidentDemo.irr                    the green: the player, Wembick, a bun's
                                                     class, a trigger that gives Wembick a bun
                                                     part (his "RandomPart") and the player
                                                     three buns once, and one that makes his
                                                     quest available

adds the feeding sounds 202 and 203 to the numbered sound table (Content/Config/Sounds.xml; the
sounds themselves are tools/sound/make_resident_sounds.py's) and the level to the demo level list.
The bun's own part models are tools/content/make_creature_demo.py's, and the quests
tools/content/make_progress_content.py's.

Wembick looks along -Z with his feet at his origin. The joints of his face and limbs carry the
names the resident code looks up ("Blorvin_" ... "SHJnt"); the rigid parts sit where the code
puts them on those joints, so their models are built around that placement.

    tools/content/make_resident_demo.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # the makers it borrows from leave no caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import irr_scene  # noqa: E402
import make_resident_sounds as sounds  # noqa: E402
import write_dds  # noqa: E402
import xmesh  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402
from xmesh import box, fmt, listed, matrix  # noqa: E402

NAME = "Wembick"
FOLDER = "Content/Models/Blorvin/" + NAME
BASE = FOLDER + "/" + NAME
MESH = BASE + ".x"
PROFILE = BASE + "Profile.xml"
BODY_TEXTURE = BASE + "Body_D.dds"
FACE_TEXTURE = BASE + "Face_D.dds"
HAT = "Content/Models/Blorvin/Accessories/ReedHat.obj"
DEFINITION = "Content/Definitions/Blorvins/%s.xml" % NAME
CLASS = "Content/Classes/Blorvins/%s.irr" % NAME
LEVEL = "Content/Levels/ResidentDemo.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
CREATURE = "Bunlet"
CREATURE_CLASS = "Content/Classes/Creatures/%s.irr" % CREATURE
HUD = "Content/Screens/HUD"
# Sound ids the feeding plays (events of tools/sound/make_resident_sounds.py).
SOUND_IDS = [(202, "GameAudio/Sfx/Residents/PartChanged", "A resident's body part changed."),
             (203, "GameAudio/Sfx/Residents/FullTransform", "A resident's whole body changed.")]
VOICE_ADMIRING = "event:/Voiceovers/%s/AdmiringLimb" % NAME
VOICE_TRANSFORMED = "event:/Voiceovers/%s/FullyTransformed" % NAME

# Ids in the level and in the class.
PLAYER_CLASS_ID = 50
RESIDENT_CLASS_ID = 60
# The player finds the resident of an aimed-at class by this id (its prompt offers talk and feeding).
RESIDENT_ID = 7201
CURSOR_TARGET_ID = 801
RESIDENT_AT = (0.0, 0.0, 14.0)
CREATURE_AT = (-18.0, 0.0, 30.0)
# Every slot but the Nose starts locked (his data object's DefaultLimbsLocked).
SLOT_NAMES = ["Nose", "TeethRight", "TeethLeft", "UpperArmRight", "UpperArmLeft", "LowerArmRight", "LowerArmLeft",
              "UpperLegRight", "UpperLegLeft", "LowerLegRight", "LowerLegLeft", "Head", "HornRight", "HornLeft",
              "Body"]
DEFAULT_LOCKED = "".join(name + ";" for name in SLOT_NAMES if name != "Nose")
DEMO_QUEST = "WembickSnack"
GIFT_VARIABLE = "WembickGiftGiven"

# ---- pictures -------------------------------------------------------------------------------------------

# Each texture is a palette: one 4x4 texel block per colour in an 8x8 picture.
BODY_PALETTE = {
    "fur": ((0, 0), (226, 150, 72, 255)),
    "belly": ((1, 0), (246, 214, 158, 255)),
    "dark": ((0, 1), (170, 104, 50, 255)),
    "pad": ((1, 1), (120, 78, 60, 255)),
}
FACE_PALETTE = {
    "white": ((0, 0), (250, 248, 240, 255)),
    "pupil": ((1, 0), (26, 22, 34, 255)),
    "lid": ((0, 1), (206, 132, 62, 255)),
    "mouth": ((1, 1), (110, 36, 48, 255)),
}


def palette_uv(palette, name):
    (cx, cy), _ = palette[name]
    return ((cx * 4 + 2) / 8.0, (cy * 4 + 2) / 8.0)


def palette_picture(palette):
    pixels = []
    for y in range(8):
        for x in range(8):
            colour = (0, 0, 0, 255)
            for (cx, cy), c in palette.values():
                if x // 4 == cx and y // 4 == cy:
                    colour = c
            pixels.append(colour)
    return write_dds.uncompressed(8, 8, pixels, False)


def plain_picture(colour, size=16):
    """One colour, a little darker towards the edges."""
    pixels = []
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            shade = 0.8 if edge == 0 else 0.92 if edge == 1 else 1.0
            pixels.append(tuple(int(c * shade) for c in colour) + (255,))
    return write_dds.uncompressed(size, size, pixels, False)


def sticker_mark(mark):
    """Whether a point (u, v) from the badge's centre lies on the mark: "bang" an exclamation
    mark, "question" a question mark; any other mark is such a test itself."""
    if mark == "bang":
        return lambda u, v: (abs(u) <= 8 and -34 <= v <= 10) or u * u + (v - 24) ** 2 <= 9 ** 2
    if mark == "question":
        # An open ring on top, a stem and a dot.
        return lambda u, v: ((10 <= math.hypot(u, v + 14) <= 20 and not (u < 0 and v > -14))
                             or (abs(u) <= 6 and -4 <= v <= 12) or u * u + (v - 26) ** 2 <= 8 ** 2)
    return mark


def sticker_frames(face, mark, cell=128, frames=4):
    """A round badge with a pale rim and a white mark on it (see sticker_mark), breathing a
    little over the frames: one strip of cells, left to right."""
    inside = sticker_mark(mark)
    width = cell * frames
    pixels = [(0, 0, 0, 0)] * (width * cell)
    for f in range(frames):
        grow = 1.0 + 0.06 * math.sin(f / frames * 2 * math.pi)
        radius = 50 * grow
        for y in range(cell):
            for x in range(cell):
                u, v = x + 0.5 - cell / 2, y + 0.5 - cell / 2
                r = math.hypot(u, v)
                if r > radius:
                    continue
                colour = (250, 246, 230, 255) if r > radius - 6 else face
                if inside(u, v):
                    colour = (255, 255, 255, 255)
                pixels[y * width + f * cell + x] = colour
    return width, cell, pixels


def write_sticker(root, name, face, mark, note):
    width, height, pixels = sticker_frames(face, mark)
    texture = "%s/%s.dds" % (HUD, name)
    (root / texture).parent.mkdir(parents=True, exist_ok=True)
    (root / texture).write_bytes(write_dds.uncompressed(width, height, pixels, True))
    xml = root / HUD / (name + ".xml")
    xml.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- %s Written by tools/content/make_resident_demo.py. -->" % note,
        '<SpriteAnimation file="%s">' % texture,
        '\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" overallHeight="%d" frameCount="%d" '
        'fps="6" />' % (height, height, width, height, width // height),
        "</SpriteAnimation>", ""]))
    return [root / texture, xml]


def write_pictures(root):
    made = []
    for path, palette in ((BODY_TEXTURE, BODY_PALETTE), (FACE_TEXTURE, FACE_PALETTE)):
        out = root / path
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(palette_picture(palette))
        made.append(out)
    made += write_sticker(root, "QuestAvailSticker_128x128", (236, 172, 32, 255), "bang",
                          "A resident over whom a main quest waits.")
    made += write_sticker(root, "SidequestAvailSticker_128x128", (64, 140, 220, 255), "question",
                          "A resident over whom a side quest waits.")
    return made


# ---- the skeleton --------------------------------------------------------------------------------------

def j(name):
    return "Blorvin_" + name + "SHJnt"


JAW = j("UpperJaw_Aux")
LOWER_JAW = j("LowerJaw_Aux")
SPINE1 = j("Spine_01")
SPINE2 = j("Spine_02")
# (name, parent, offset from the parent). The right side is -X.
JOINTS = [
    ("Blorvin_Root", None, (0.0, 0.0, 0.0)),
    (SPINE1, "Blorvin_Root", (0.0, 2.6, 0.0)),
    (SPINE2, SPINE1, (0.0, 1.4, 0.0)),
    (JAW, SPINE2, (0.0, 2.0, 0.0)),
    (LOWER_JAW, JAW, (0.0, -0.25, -0.3)),
    (j("l_Eye_01"), JAW, (0.78, 1.25, -1.75)),
    (j("r_Eye_01"), JAW, (-0.78, 1.25, -1.75)),
    (j("l_UpperLid_Aux"), JAW, (0.78, 1.62, -1.95)),
    (j("r_UpperLid_Aux"), JAW, (-0.78, 1.62, -1.95)),
    (j("l_LowerLid_Aux"), JAW, (0.78, 0.88, -1.95)),
    (j("r_LowerLid_Aux"), JAW, (-0.78, 0.88, -1.95)),
    (j("UpperLip_Aux"), JAW, (0.0, 0.45, -1.8)),
    (j("LowerLip_Aux"), LOWER_JAW, (0.0, -0.05, -1.52)),
    (j("l_MouthCorner_Aux"), JAW, (0.66, 0.32, -1.78)),
    (j("r_MouthCorner_Aux"), JAW, (-0.66, 0.32, -1.78)),
    (j("l_MouthCornerLower_Aux"), LOWER_JAW, (0.56, 0.02, -1.5)),
    (j("r_MouthCornerLower_Aux"), LOWER_JAW, (-0.56, 0.02, -1.5)),
    (j("r_Arm_Shoulder"), SPINE2, (-1.45, 0.7, 0.0)),
    (j("l_Arm_Shoulder"), SPINE2, (1.45, 0.7, 0.0)),
    (j("r_Arm_Elbow_Curve"), j("r_Arm_Shoulder"), (-1.4, 0.0, 0.0)),
    (j("l_Arm_Elbow_Curve"), j("l_Arm_Shoulder"), (1.4, 0.0, 0.0)),
    (j("r_Leg_Hip"), SPINE1, (-0.8, 0.0, 0.0)),
    (j("l_Leg_Hip"), SPINE1, (0.8, 0.0, 0.0)),
    (j("r_Leg_Knee"), j("r_Leg_Hip"), (0.0, -1.3, 0.0)),
    (j("l_Leg_Knee"), j("l_Leg_Hip"), (0.0, -1.3, 0.0)),
]
REST = {name: offset for name, _, offset in JOINTS}


def at(joint, lo, hi):
    """A box given around a joint, in mesh space."""
    gx, gy, gz = xmesh.global_position(JOINTS, joint)
    return ((lo[0] + gx, lo[1] + gy, lo[2] + gz), (hi[0] + gx, hi[1] + gy, hi[2] + gz))


def body_boxes():
    """(joint, low, high, material, colour): material 0 the face, 1 the fur."""
    boxes = []

    def add(joint, lo, hi, material, colour):
        boxes.append((joint,) + at(joint, lo, hi) + (material, colour))

    # Torso from the hips up to the neck, with a pale belly.
    add(SPINE1, (-1.3, -0.45, -1.0), (1.3, 1.0, 1.0), 1, "fur")
    add(SPINE2, (-1.35, -0.4, -1.05), (1.35, 1.2, 1.05), 1, "fur")
    add(SPINE2, (-0.9, -1.6, -1.12), (0.9, 0.9, -1.0), 1, "belly")
    # The head round the upper jaw, a brow and the chin on the lower jaw.
    add(JAW, (-1.7, -0.05, -1.75), (1.7, 2.0, 1.5), 1, "fur")
    add(JAW, (-1.4, 2.0, -1.4), (1.4, 2.2, 1.2), 1, "dark")
    add(LOWER_JAW, (-1.25, -0.6, -1.5), (1.25, 0.2, 1.2), 1, "fur")
    add(LOWER_JAW, (-0.8, -0.55, -1.56), (0.8, -0.05, -1.45), 1, "belly")
    # The face: eyes with pupils, lids, lips and the corners of the mouth.
    for side in ("l", "r"):
        eye = j(side + "_Eye_01")
        add(eye, (-0.34, -0.34, -0.22), (0.34, 0.34, 0.06), 0, "white")
        add(eye, (-0.13, -0.16, -0.27), (0.13, 0.12, -0.2), 0, "pupil")
        add(j(side + "_UpperLid_Aux"), (-0.38, -0.07, -0.08), (0.38, 0.07, 0.1), 0, "lid")
        add(j(side + "_LowerLid_Aux"), (-0.36, -0.06, -0.06), (0.36, 0.06, 0.1), 0, "lid")
        add(j(side + "_MouthCorner_Aux"), (-0.1, -0.08, -0.06), (0.1, 0.08, 0.06), 0, "mouth")
        add(j(side + "_MouthCornerLower_Aux"), (-0.1, -0.07, -0.06), (0.1, 0.07, 0.06), 0, "mouth")
    add(j("UpperLip_Aux"), (-0.62, -0.07, -0.06), (0.62, 0.07, 0.08), 0, "mouth")
    add(j("LowerLip_Aux"), (-0.5, -0.07, -0.06), (0.5, 0.07, 0.08), 0, "mouth")
    return boxes


# Own limbs: (slot part name, joint, box around the joint). Arms reach out along X, legs hang.
ARM = 1.4
LEG = 1.3
LIMBS = [
    ("RUpperArm", j("r_Arm_Shoulder"), (-ARM, -0.42, -0.42), (0.0, 0.42, 0.42)),
    ("LUpperArm", j("l_Arm_Shoulder"), (0.0, -0.42, -0.42), (ARM, 0.42, 0.42)),
    ("RLowerArm", j("r_Arm_Elbow_Curve"), (-ARM, -0.36, -0.36), (0.0, 0.36, 0.36)),
    ("LLowerArm", j("l_Arm_Elbow_Curve"), (0.0, -0.36, -0.36), (ARM, 0.36, 0.36)),
    ("RUpperLeg", j("r_Leg_Hip"), (-0.5, -LEG, -0.5), (0.5, 0.0, 0.5)),
    ("LUpperLeg", j("l_Leg_Hip"), (-0.5, -LEG, -0.5), (0.5, 0.0, 0.5)),
    ("RLowerLeg", j("r_Leg_Knee"), (-0.45, -LEG, -0.6), (0.45, 0.0, 0.45)),
    ("LLowerLeg", j("l_Leg_Knee"), (-0.45, -LEG, -0.6), (0.45, 0.0, 0.45)),
]
# Seam patches: (name, joint it moves with, joint it sits on, half size).
PATCHES = [
    ("RArmPatch", SPINE2, j("r_Arm_Shoulder"), 0.5),
    ("LArmPatch", SPINE2, j("l_Arm_Shoulder"), 0.5),
    ("RUpperElbowPatch", j("r_Arm_Shoulder"), j("r_Arm_Elbow_Curve"), 0.44),
    ("LUpperElbowPatch", j("l_Arm_Shoulder"), j("l_Arm_Elbow_Curve"), 0.44),
    ("RLowerElbowPatch", j("r_Arm_Elbow_Curve"), j("r_Arm_Elbow_Curve"), 0.42),
    ("LLowerElbowPatch", j("l_Arm_Elbow_Curve"), j("l_Arm_Elbow_Curve"), 0.42),
    ("RUpperKneePatch", j("r_Leg_Hip"), j("r_Leg_Knee"), 0.52),
    ("LUpperKneePatch", j("l_Leg_Hip"), j("l_Leg_Knee"), 0.52),
    ("RLowerKneePatch", j("r_Leg_Knee"), j("r_Leg_Knee"), 0.5),
    ("LLowerKneePatch", j("l_Leg_Knee"), j("l_Leg_Knee"), 0.5),
    ("RHipPatch", SPINE1, j("r_Leg_Hip"), 0.56),
    ("LHipPatch", SPINE1, j("l_Leg_Hip"), 0.56),
]

# ---- the animation ---------------------------------------------------------------------------------------

# Clips: (name, state, first frame, last frame, extra profile attributes).
CLIPS = [
    ("Stand", "Stopped", 0, 40, ' blendTime="0.2"'),
    ("Walk", "Walking", 41, 81, ' blendTime="0.2" footstepSound="Footsteps" footstepFrames="51,71" '
                                'footstepJoints="%s,%s"' % (j("r_Leg_Knee"), j("l_Leg_Knee"))),
    ("IdleLookAround", "Idle", 82, 122, ' nextAnimation="Stand"'),
    ("Talking", "Talking", 123, 163, ' blendTime="0.2"'),
    ("EmotionHappy", "Emotion", 164, 174, ""),
]
REACTIONS = ["ReactionNose", "ReactionTeeth", "ReactionHead", "ReactionRHorn", "ReactionLHorn", "ReactionRArm",
             "ReactionLArm", "ReactionRLeg", "ReactionLLeg", "ReactionTransform"]
REACTION_START = 175
REACTION_LENGTH = 30
for index, reaction in enumerate(REACTIONS):
    first = REACTION_START + index * (REACTION_LENGTH + 1)
    CLIPS.append((reaction, "Eating", first, first + REACTION_LENGTH, ' blendTime="0.1" nextAnimation="Stand"'))
# The feeding screen's clips: standing still while he waits, his mouth wide for a creature, and
# chewing it.
FEEDING_CLIPS = [("StoppedDefault", "Eating", 40), ("OpenMouth", "Eating", 20), ("EatZorbs", "Eating", 30)]
for clip_name, clip_state, clip_length in FEEDING_CLIPS:
    first = CLIPS[-1][3] + 1
    CLIPS.append((clip_name, clip_state, first, first + clip_length, ' blendTime="0.1"'))
LAST_FRAME = CLIPS[-1][3]


def quaternion(axis, degrees):
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return (math.cos(h), axis[0] * s, axis[1] * s, axis[2] * s)


def multiply(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)


X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)


def clip_at(frame):
    for name, _, first, last, _ in CLIPS:
        if first <= frame <= last:
            return name, (frame - first) / float(max(1, last - first))
    return "Stand", 0.0


def pose(joint, frame):
    """The joint's turn (a quaternion) and its offset from the parent on a frame."""
    clip, t = clip_at(frame)
    wave = math.sin(t * 2 * math.pi)
    bump = math.sin(t * math.pi)
    turns = []
    offset = REST[joint]
    side = 1 if "_l_" in joint else -1 if "_r_" in joint else 0
    if clip == "Stand":
        if joint == SPINE2:
            turns.append((X, 2.5 * wave))
        if "Arm_Shoulder" in joint:
            turns.append((Z, 4 * wave))
    elif clip == "Walk":
        if "Leg_Hip" in joint:
            turns.append((X, 22 * wave * side))
        if "Leg_Knee" in joint:
            turns.append((X, 14 * max(0.0, wave * side)))
        if "Arm_Shoulder" in joint:
            turns.append((Y, 14 * wave * side))
        if joint == SPINE1:
            offset = (offset[0], offset[1] + 0.08 * abs(wave), offset[2])
    elif clip == "IdleLookAround":
        if joint == JAW:
            turns.append((Y, 22 * wave))
    elif clip == "Talking":
        if joint == LOWER_JAW:
            turns.append((X, 9 * (1 - math.cos(t * 8 * math.pi))))
        if joint == JAW:
            turns.append((Z, 3 * wave))
    elif clip == "EmotionHappy":
        if "MouthCorner" in joint and "Lower" not in joint:
            offset = (offset[0] + 0.06 * side, offset[1] + 0.12, offset[2])
        if "LowerLid" in joint:
            offset = (offset[0], offset[1] + 0.1, offset[2])
    elif clip == "StoppedDefault":
        if joint == SPINE2:
            turns.append((X, 1.5 * wave))
    elif clip == "OpenMouth":
        if joint == LOWER_JAW:
            turns.append((X, 24 * min(1.0, 3 * t)))
    elif clip == "EatZorbs":
        if joint == LOWER_JAW:
            turns.append((X, 16 * (1 - math.cos(t * 6 * math.pi)) / 2 + 4))
        if joint == JAW:
            turns.append((X, -4 * bump))
    elif clip.startswith("Reaction"):
        part = clip[len("Reaction"):]
        if part == "Nose" and joint == JAW:
            turns.append((X, 12 * wave))
        elif part == "Teeth" and joint == LOWER_JAW:
            turns.append((X, 18 * bump))
        elif part == "Head" and joint == JAW:
            turns.append((Y, 25 * wave))
        elif part in ("RHorn", "LHorn") and joint == JAW:
            turns.append((Z, (14 if part == "LHorn" else -14) * bump))
        elif part in ("RArm", "LArm") and "Arm_" in joint and ("_r_" if part == "RArm" else "_l_") in joint:
            turns.append((X, 40 * wave))
        elif part in ("RLeg", "LLeg") and "Leg_Hip" in joint and ("_r_" if part == "RLeg" else "_l_") in joint:
            turns.append((X, -35 * bump))
        elif part == "Transform":
            if joint == SPINE1:
                offset = (offset[0], offset[1] + 0.9 * bump, offset[2])
            if "Arm_Shoulder" in joint:
                turns.append((Z, 30 * bump * side))
        if joint == LOWER_JAW and part != "Teeth":
            turns.append((X, 6 * bump))
    q = (1.0, 0.0, 0.0, 0.0)
    for axis, degrees in turns:
        q = multiply(q, quaternion(axis, degrees))
    return q, offset


def key_frames():
    """Every clip's first and last frame and every third frame between them."""
    frames = set()
    for _, _, first, last, _ in CLIPS:
        frames.update(range(first, last, 3))
        frames.update((first, last))
    return sorted(frames)


def animation_lines():
    lines = ["AnimationSet Life {"]
    frames = key_frames()
    for joint, _, _ in JOINTS:
        poses = [(f,) + pose(joint, f) for f in frames]
        still = all(p[1] == poses[0][1] and p[2] == poses[0][2] for p in poses)
        if still:
            poses = [poses[0], (LAST_FRAME,) + poses[0][1:]]
        rotation = ["%d;4;%s,%s,%s,%s;;" % ((f,) + tuple(fmt(c) for c in q)) for f, q, _ in poses]
        position = ["%d;3;%s,%s,%s;;" % ((f,) + tuple(fmt(c) for c in o)) for f, _, o in poses]
        lines += ["  Animation {", "    {%s}" % joint, "    AnimationKey {", "      0;", "      %d;" % len(rotation)]
        lines += listed(rotation, "      ")
        lines += ["    }", "    AnimationKey {", "      2;", "      %d;" % len(position)]
        lines += listed(position, "      ")
        lines += ["    }", "  }"]
    lines.append("}")
    return lines


# ---- the ".x" writer --------------------------------------------------------------------------------------

def frame_lines():
    lines = ["xof 0303txt 0032", ""]

    def frame(joint, depth):
        pad = "  " * depth
        x, y, z = REST[joint]
        lines.append("%sFrame %s {" % (pad, joint))
        lines.extend(["%s  FrameTransformMatrix {" % pad, "%s    %s" % (pad, matrix(x, y, z)), "%s  }" % pad])
        for child in [name for name, parent, _ in JOINTS if parent == joint]:
            frame(child, depth + 1)
        lines.append("%s}" % pad)

    frame(JOINTS[0][0], 0)
    return lines


def skinned_x(mesh_name, boxes, materials):
    """A skinned ".x" text of boxes (joint, low, high, material index, colour) with the
    materials [(name, texture, palette)] in that order, every joint of the skeleton, and each
    vertex weighted fully to its box's joint."""
    vertices, triangles, owner, face_material = [], [], [], []
    for joint, lo, hi, material, colour in boxes:
        v, t = box(lo, hi)
        base = len(vertices)
        uv = palette_uv(materials[material][2], colour)
        vertices += [(p, n, uv) for p, n, _ in v]
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        face_material += [material] * len(t)
        owner += [joint] * len(v)
    lines = frame_lines()
    skinned = [name for name, _, _ in JOINTS if name in owner]
    lines += xmesh.skinned_mesh_lines(mesh_name, vertices, triangles, owner, None, None, JOINTS, skinned,
                                      materials=[(name, texture) for name, texture, _ in materials],
                                      face_material=face_material)
    lines += ["  }", "}", ""]
    return lines


FACE_MATERIAL = ("WembickFace", FACE_TEXTURE, FACE_PALETTE)
FUR_MATERIAL = ("WembickFur", BODY_TEXTURE, BODY_PALETTE)


def write_meshes(root):
    folder = root / FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    made = []
    body = skinned_x(NAME, body_boxes(), [FACE_MATERIAL, FUR_MATERIAL]) + animation_lines()
    (root / MESH).write_text("\n".join(body) + "\n")
    made.append(root / MESH)
    # The limbs keep the body's material order (face, fur) so that each of their buffers merges
    # into the body's buffer of the same index; the face buffer is a speck inside the limb.
    for part, joint, lo, hi in LIMBS:
        lo_at, hi_at = at(joint, lo, hi)
        centre = tuple((a + b) / 2 for a, b in zip(lo_at, hi_at))
        speck = (tuple(c - 0.02 for c in centre), tuple(c + 0.02 for c in centre))
        boxes = [(joint, lo_at, hi_at, 1, "fur"), (joint, speck[0], speck[1], 0, "lid")]
        if "Lower" in part:
            # A darker hand or foot at the far end.
            if "Arm" in part:
                reach = -1 if part.startswith("R") else 1
                tip = (lo[0], lo[1] - 0.04, lo[2] - 0.04) if reach < 0 else (hi[0] - 0.35, lo[1] - 0.04, lo[2] - 0.04)
                end = (lo[0] + 0.35, hi[1] + 0.04, hi[2] + 0.04) if reach < 0 else (hi[0], hi[1] + 0.04, hi[2] + 0.04)
            else:
                tip, end = (lo[0] - 0.05, lo[1], lo[2] - 0.3), (hi[0] + 0.05, lo[1] + 0.3, hi[2] + 0.05)
            boxes.append((joint,) + at(joint, tip, end) + (1, "pad"))
        out = folder / (NAME + part + ".x")
        out.write_text("\n".join(skinned_x(NAME + part, boxes, [FACE_MATERIAL, FUR_MATERIAL])) + "\n")
        made.append(out)
    for patch, joint, over, half in PATCHES:
        gx, gy, gz = xmesh.global_position(JOINTS, over)
        boxes = [(joint, (gx - half, gy - half, gz - half), (gx + half, gy + half, gz + half), 0, "dark")]
        out = folder / (NAME + patch + ".x")
        out.write_text("\n".join(skinned_x(NAME + patch, boxes, [FUR_MATERIAL])) + "\n")
        made.append(out)
    return made


# ---- rigid parts ------------------------------------------------------------------------------------------

def write_obj(root, path, boxes, colour, note):
    """An OBJ of boxes with its texture beside it (the part objects find "<name>_D.dds" by the
    mesh's name)."""
    lines = ["# %s" % note, "# Written by tools/content/make_resident_demo.py."]
    lines += xmesh.obj_box_lines(boxes)
    out = root / path
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    texture = out.with_name(out.stem + "_D.dds")
    texture.write_bytes(plain_picture(colour))
    return [out, texture]


def tooth(long):
    """A tooth that hangs down from where the teeth sit (the placement turns it upside down)."""
    return [((-0.13, 0.0, -0.07), (0.13, long, 0.07))]


# The rigid parts in the model space the placement expects: the nose a blob round its point,
# teeth and horns growing from their point, the hair tuft on the head's top.
RIGID_PARTS = {
    "Nose": ([((-0.32, -0.26, -0.3), (0.32, 0.26, 0.3)), ((-0.2, -0.16, -0.42), (0.2, 0.16, 0.42))],
             (120, 66, 52)),
    "RTopIncisor": (tooth(0.34), (250, 250, 236)),
    "LTopIncisor": (tooth(0.34), (250, 250, 236)),
    "RUpperCanine": (tooth(0.42), (250, 250, 236)),
    "LUpperCanine": (tooth(0.42), (250, 250, 236)),
    "RLowerCanine": (tooth(0.36), (250, 250, 236)),
    "LLowerCanine": (tooth(0.36), (250, 250, 236)),
    "Hat": ([((-0.5, -0.2, -0.5), (0.5, 0.3, 0.5)), ((-0.25, 0.3, -0.25), (0.25, 0.7, 0.25))], (170, 104, 50)),
    "RHorn": ([((-0.2, -0.3, -0.2), (0.2, 0.5, 0.2)), ((-0.12, 0.5, -0.12), (0.12, 0.95, 0.12))], (236, 226, 196)),
    "LHorn": ([((-0.2, -0.3, -0.2), (0.2, 0.5, 0.2)), ((-0.12, 0.5, -0.12), (0.12, 0.95, 0.12))], (236, 226, 196)),
}


def write_parts(root):
    made = []
    for part, (boxes, colour) in RIGID_PARTS.items():
        made += write_obj(root, BASE + part + ".obj", boxes, colour, "Wembick's %s." % part)
    # The hat his definition puts on him: a wide brim and a crown with a band.
    made += write_obj(root, HAT, [((-1.55, -0.05, -1.55), (1.55, 0.1, 1.55)), ((-0.95, 0.1, -0.95), (0.95, 0.95, 0.95)),
                                  ((-0.98, 0.1, -0.98), (0.98, 0.3, 0.98))], (222, 196, 110), "A reed hat.")
    return made


# ---- profile, definition and class --------------------------------------------------------------------------

def write_profile(root):
    lines = ['<?xml version="1.0"?>',
             "<!-- Wembick's clips and sounds. Written by tools/content/make_resident_demo.py. -->",
             "<CharacterProfile>", '  <BaseAnimation path="%s" />' % MESH]
    for name, state, first, last, extra in CLIPS:
        lines.append('  <Animation name="%s" state="%s" startFrame="%d" endFrame="%d"%s />'
                     % (name, state, first, last, extra))
    lines += ['  <Sound name="Footsteps" path="event:/Foley/Footstep" volume="0.9" />', "</CharacterProfile>", ""]
    out = root / PROFILE
    out.write_text("\n".join(lines))
    return out


def write_definition(root):
    attributes = [
        ("string", "FirstName", NAME),
        # Before 8 in the morning a feeding counts towards the next day.
        ("float", "PoopTime", "480.000000"),
        ("string", "SndFeedingScreen_FullyTransformed", VOICE_TRANSFORMED),
        ("string", "SndFeedingScreen_AdmiringLimb", VOICE_ADMIRING),
        # His noises at the feeding screen (tools/content/make_feeding_content.py makes them).
        ("string", "SndFeedingScreen_Eating", "event:/GameAudio/Sfx/Residents/%s/Eating" % NAME),
        ("string", "SndFeedingScreen_ThrowUp", "event:/GameAudio/Sfx/Residents/%s/ThrowUp" % NAME),
        ("string", "AccessoryPath1", HAT),
        ("string", "AccessoryPart1", "Head"),
    ]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- A round, friendly resident; written by tools/content/make_resident_demo.py. -->", "<Definition>"]
    lines += ['\t<Attribute type="%s" name="%s" value="%s" />' % a for a in attributes]
    lines += ["</Definition>", ""]
    out = root / DEFINITION
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines))
    return out


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def behavior(name, ident, settings, start="ManualActivation", end="None"):
    return node("CharacterBehaviorObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "StartCondition", start), ("enum", "EndCondition", end)] + settings)


def variable(name, ident, value=0.0, extra=()):
    return node("VariableObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "VariableType", "Integer"), ("float", "VariableValue", "%.6f" % value)] + list(extra))


EXTENTS = (3.4, 8.2, 3.4)


def class_nodes():
    resident = node("BlorvinObject", head(NAME, RESIDENT_ID, (0, 0.2, 0)) + [
        ("string", "MeshFileName", MESH), ("string", "ProfileName", PROFILE), ("float", "AnimFPS", "30.000000"),
        ("int", "SpawnFrame", "-1"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*EXTENTS)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (EXTENTS[0] / 2)),
        ("float", "Height", "%.6f" % (EXTENTS[1] - EXTENTS[0])),
        ("float", "WalkSpeed", "2.000000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Stopped"), ("string", "DefaultBehavior", "Idle"),
        ("string", "Tags", "Resident"), ("bool", "PlayTransformSound", "true"),
        # A cheerful face: his mouth corners and lower lids take the pose of that clip.
        ("string", "EmotionAnimName", "EmotionHappy")],
        children=[
            # Standing about, facing the player when near.
            behavior("Idle", 11, [("enum", "CharacterState", "Stopped"),
                                  ("expression", "Target1", "@%d.1" % PLAYER_CLASS_ID),
                                  ("float", "Target1Distance", "25.000000")]),
            behavior("Talking", 12, [("enum", "CharacterState", "Stopped")]),
            # What the crosshair finds: a box round him that touches only triggers (his node
            # stands at the middle of his controller).
            node("PhysicsObject", head("CursorVolume", CURSOR_TARGET_ID) + [
                ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*EXTENTS)),
                ("enum", "PhysicsState", "Kinematic"), ("bool", "CollideOnlyTriggers", "true"),
                ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")]),
        ])
    return [
        node("DataObject", [("string", "Name", "Data"), ("int", "Id", 9100), ("path", "DefinitionPath", DEFINITION),
                            ("string", "DefaultLimbsLocked", DEFAULT_LOCKED)]),
        resident,
        variable("FeedAble", 20, 1.0),
        variable("TalkAble", 21, 1.0),
        variable("QuestAble", 22, 1.0),
        # Feedings waiting for his day's end; the level's clock empties it while he is seen.
        variable(NAME + "PoopQueue", 23, 0.0),
    ]


# ---- the level --------------------------------------------------------------------------------------------

def level_nodes():
    def ground(name, ident, position, size, colour, material="Grass", tags="Ground"):
        attributes = head(name, ident, position) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
            ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", material)]
        if tags:
            attributes.append(("string", "Tags", tags))
        return node("PhysicsObject", attributes, children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])

    def class_object(name, ident, position, path, rotation=(0, 0, 0)):
        return node("ClassObject", head(name, ident, position, rotation) + [("path", "SubLevelFileName", path)])

    resident = "%d.%d" % (RESIDENT_CLASS_ID, RESIDENT_ID)
    return [
        node("LevelInfo", [
            ("string", "Name", "ResidentDemoInfo"),
            ("colorf", "AmbientColorTop", "0.840000, 0.820000, 0.780000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.380000, 0.400000, 0.460000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("string", "LevelNotes", "Resident demo: Wembick stands on the green in his reed hat. The first "
                                     "visit he is given a bun's part and the player three buns; a side quest of his shows its sticker "
                                     "over his head. Feed him a creature and watch the new part pop in."),
        ]),
        class_object("PlayerStart", PLAYER_CLASS_ID, (0, 0, 0), PLAYER_CLASS),
        ground("Green", 100, (0, -0.5, 20), (120, 1, 120), "ff6f8a4c"),
        ground("Path", 101, (0, 0.01, 7), (3, 0.04, 12), "ffb89a6a", material="Dirt", tags=""),
        ground("Fence1", 110, (-10, 0.6, 22), (0.3, 1.2, 14), "ff8a6a44", material="Wood", tags=""),
        ground("Fence2", 111, (10, 0.6, 22), (0.3, 1.2, 14), "ff8a6a44", material="Wood", tags=""),
        ground("Hedge", 112, (0, 1.0, 32), (24, 2.0, 1.5), "ff3e6a34", tags=""),
        # His cottage behind him: whitewashed walls under a red roof, a door and two windows.
        ground("Cottage", 113, (0, 3.5, 25), (18, 7, 6), "ffe0d4b4", material="Wood", tags=""),
        ground("Roof", 114, (0, 7.6, 25), (19.5, 1.2, 7.5), "ffa8503a", material="Wood", tags=""),
        ground("Door", 115, (0, 1.8, 21.95), (2.4, 3.6, 0.1), "ff7a5232", material="Wood", tags=""),
        ground("WindowLeft", 116, (-5.5, 4.0, 21.95), (2.2, 1.8, 0.1), "ff6e9cc4", material="Wood", tags=""),
        ground("WindowRight", 117, (5.5, 4.0, 21.95), (2.2, 1.8, 0.1), "ff6e9cc4", material="Wood", tags=""),
        class_object(NAME + "Home", RESIDENT_CLASS_ID, RESIDENT_AT, CLASS),
        class_object(CREATURE + "Home", 70, CREATURE_AT, CREATURE_CLASS),
        # The bun creature's spawn gate follows this switch.
        variable("MeadowOpen", 30, 1.0),
        # Kept in the save: the gifts given below, one on the first visit only.
        variable(GIFT_VARIABLE, 31, extra=[("enum", "VariableObjectType", "Save Attribute"),
                                           ("enum", "SaveCategoryType", "Variables"),
                                           ("string", "SaveAttributeName", GIFT_VARIABLE)]),
        node("TriggerObject", head("GiveWembickABunPart", 40) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing"),
            ("expression", "TriggerStartExpression", "!" + GIFT_VARIABLE)],
            children=[
                node("TriggerEventObject", [
                    ("string", "Name", "RandomBunPart"), ("int", "Id", 41), ("bool", "Visible", "true"),
                    ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", resident),
                    ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
                    ("string", "AttributeName", "RandomPart"), ("enum", "AttributeType", "string"),
                    ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", CREATURE)]),
                # Three buns in the player's pack, to feed him on the feeding screen.
                node("TriggerEventObject", [
                    ("string", "Name", "BunsForThePack"), ("int", "Id", 43), ("bool", "Visible", "true"),
                    ("enum", "OnTriggerEvent", "Change Inventory"), ("enum", "InventoryAction", "Add/Subtract Quantity"),
                    ("path", "DefinitionPath", "Content/Definitions/Bugs/%s.xml" % CREATURE), ("int", "Quantity", "3")]),
                node("TriggerEventObject", [
                    ("string", "Name", "CountTheGift"), ("int", "Id", 42), ("bool", "Visible", "true"),
                    ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", "31"),
                    ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")]),
            ]),
        # His side quest: available from the start, so that his sticker shows.
        node("TriggerObject", head("OfferWembicksQuest", 45) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "MakeAvailable"), ("int", "Id", 46), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Quest"), ("string", "QuestName", DEMO_QUEST),
                ("enum", "QuestState", "Available"), ("bool", "ChangeSilently", "true")])]),
        # Aimed at, he fills the crosshair's talk ring: the prompt then offers his feeding (the
        # feed key opens the feeding screen while the pack holds a creature).
        node("TriggerObject", head("AimAtWembick", 47, RESIDENT_AT) + [
            ("enum", "TriggerCondition", "On Object Picked"),
            ("expression", "PhysicsObjectIDs", "@%d.%d" % (RESIDENT_CLASS_ID, CURSOR_TARGET_ID)),
            ("enum", "PickAction", "On Picked"), ("bool", "InteractRequired", "true"),
            ("string", "PlayerActionName", "Interact"), ("enum", "CursorStyle", "Talk"),
            ("enum", "OnTriggerEvent", "Nothing")]),
        node("NodePickObject", head("ResidentDemoPicker", 90)),
    ]


LEVEL_ROW = ('\t<Level path="%s" title="Wembick\'s Green" description="A resident in a reed hat, hungry for a bun." />'
             % LEVEL)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_pictures(root) + write_meshes(root) + write_parts(root)
    made += [write_profile(root), write_definition(root)]
    write_scene(root / CLASS, class_nodes())
    write_scene(root / LEVEL, level_nodes())
    made += [root / CLASS, root / LEVEL, irr_scene.add_level_row(root, LEVEL, LEVEL_ROW),
             sounds.set_sound_ids(root, SOUND_IDS)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
