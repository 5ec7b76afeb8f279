#!/usr/bin/env python3
"""Writes the player's content and the level that shows it:

  Content/Classes/Player.irr                      the player prefab: the player (a first-person
                                                  character) with its camera under a shake node
                                                  at eye height (the camera carries the scope's
                                                  class), its landing effects, its pause
                                                  sounds and the plain hand and arms stand-ins;
                                                  the camera carries the journal book (40) and
                                                  the tape recorder (45), both put away, whose
                                                  meshes tools/content/make_journal_content.py
                                                  writes
  Content/Definitions/Player.xml                  the hand colours to choose from (each with the
                                                  arms' texture in it, Colors/<name>/Arms_D.dds),
                                                  the tool classes and the lures
  Content/Definitions/Tools/Zorbpack.xml          the pack every player carries
  Content/Models/Blorvin/Player/PlayerProfile.xml the player's named sounds and steps
  Content/Models/Blorvin/Player/Legs.x            legs that walk (their animation drives LegsSh.x)
  Content/Models/Blorvin/Player/LegsSh.x          the same legs, for the shadow only
  Content/Models/Blorvin/Player/ArmsSh.x          arms that swing, for the shadow only
  Content/Models/Blorvin/Player/Arms.x            the first-person arms: one clip for every
                                                  pose the hands take (holding, readying,
                                                  aiming, deploying, putting away, the sling,
                                                  the scope, the net) and the plain locomotion
  Content/Models/Blorvin/Player/ArmsProfile.xml   the arms' clips by name
  Content/Models/Tools/SnapTrap/SnapTrapClosed.obj the closed snap trap (placement previews)
  Content/Particles/Steps.dds                     the footprint
  Content/Classes/EmberStump.irr                  a stump whose bark can catch fire, carrying
  Content/Classes/Effects/FlavorAndElementsSystem.irr  the effects prefab: a flame shown while
                                                  the stump's bark is tagged "OnFire"
  Content/Levels/PlayerDemo.irr                   the player on a meadow with crates, the stump
                                                  and embers that set it alight, a tower with a
                                                  lift up to a ledge for a long drop, and the
                                                  level's own picker

    tools/content/make_player_content.py [REPO_ROOT]

The sounds of the player ("Falling", "FallThud", "JumpLand") are in the demo bank
(tools/sound/make_demo_sounds.sh). Everything is generated from fixed numbers, so the files come
out the same every run."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402
import xmesh  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402
from xmesh import box, fmt  # noqa: E402

PLAYER_FOLDER = "Content/Models/Blorvin/Player"
PROFILE = PLAYER_FOLDER + "/PlayerProfile.xml"
ARMS_PROFILE = PLAYER_FOLDER + "/ArmsProfile.xml"
ARMS_MESH = PLAYER_FOLDER + "/Arms.x"
CRATE = "Content/Meshes/Crate.obj"
EFFECTS_CLASS = "Content/Classes/Effects/FlavorAndElementsSystem.irr"
STUMP_CLASS = "Content/Classes/EmberStump.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
SCOPE_CLASS = "Content/Levels/Tools/ZorbsScope.irr"
LEVEL = "Content/Levels/PlayerDemo.irr"

# The player's capsule: 3.2 tall and 1 wide; the node stands at its centre, so the feet are 1.6
# below it and the eyes 1.2 above it.
PLAYER_EXTENTS = (1.0, 3.2, 1.0)
EYE_HEIGHT = 1.2
# The tower's top, far enough above the meadow that a drop from it is a long fall.
LEDGE_TOP = 45.0


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


# ---- the player's meshes -----------------------------------------------------------------------

# Legs: a hip joint with two legs, each a thigh and a shin; every box is moved by one joint.
LEG_JOINTS = [("PlayerLegs_Hips", None, (0.0, 1.0, 0.0)),
              ("PlayerLegs_Thigh_L", "PlayerLegs_Hips", (0.18, 0.0, 0.0)),
              ("PlayerLegs_Shin_L", "PlayerLegs_Thigh_L", (0.0, -0.5, 0.0)),
              ("PlayerLegs_Thigh_R", "PlayerLegs_Hips", (-0.18, 0.0, 0.0)),
              ("PlayerLegs_Shin_R", "PlayerLegs_Thigh_R", (0.0, -0.5, 0.0))]
LEG_BOXES = [("PlayerLegs_Hips", (-0.3, 0.95, -0.15), (0.3, 1.15, 0.15)),
             ("PlayerLegs_Thigh_L", (0.08, 0.5, -0.1), (0.28, 0.98, 0.1)),
             ("PlayerLegs_Shin_L", (0.09, 0.0, -0.09), (0.27, 0.5, 0.14)),
             ("PlayerLegs_Thigh_R", (-0.28, 0.5, -0.1), (-0.08, 0.98, 0.1)),
             ("PlayerLegs_Shin_R", (-0.27, 0.0, -0.09), (-0.09, 0.5, 0.14))]
# Arms: a chest joint with two arms hanging from the shoulders.
ARM_JOINTS = [("PlayerArms_Chest", None, (0.0, 1.5, 0.0)),
              ("PlayerArms_Upper_L", "PlayerArms_Chest", (0.35, 0.0, 0.0)),
              ("PlayerArms_Lower_L", "PlayerArms_Upper_L", (0.0, -0.4, 0.0)),
              ("PlayerArms_Upper_R", "PlayerArms_Chest", (-0.35, 0.0, 0.0)),
              ("PlayerArms_Lower_R", "PlayerArms_Upper_R", (0.0, -0.4, 0.0))]
ARM_BOXES = [("PlayerArms_Chest", (-0.3, 1.2, -0.15), (0.3, 1.6, 0.15)),
             ("PlayerArms_Upper_L", (0.3, 1.1, -0.07), (0.42, 1.55, 0.07)),
             ("PlayerArms_Lower_L", (0.31, 0.72, -0.06), (0.41, 1.1, 0.06)),
             ("PlayerArms_Upper_R", (-0.42, 1.1, -0.07), (-0.3, 1.55, 0.07)),
             ("PlayerArms_Lower_R", (-0.41, 0.72, -0.06), (-0.31, 1.1, 0.06))]
CYCLE_FRAMES = 30


def quaternion_x(degrees):
    h = math.radians(degrees) / 2
    return (math.cos(h), math.sin(h), 0.0, 0.0)


def leg_swing(joint, frame):
    phase = math.sin(frame / CYCLE_FRAMES * 2 * math.pi)
    bend = max(0.0, -math.cos(frame / CYCLE_FRAMES * 2 * math.pi))
    return {"PlayerLegs_Hips": 0.0, "PlayerLegs_Thigh_L": 30 * phase, "PlayerLegs_Thigh_R": -30 * phase,
            "PlayerLegs_Shin_L": -25 * bend, "PlayerLegs_Shin_R": -25 * (1 - bend)}[joint]


def arm_swing(joint, frame):
    phase = math.sin(frame / CYCLE_FRAMES * 2 * math.pi)
    return {"PlayerArms_Chest": 3 * phase, "PlayerArms_Upper_L": -20 * phase, "PlayerArms_Upper_R": 20 * phase,
            "PlayerArms_Lower_L": -10 - 8 * phase, "PlayerArms_Lower_R": -10 + 8 * phase}[joint]


def skinned_boxes(joints, boxes):
    """The boxes' vertices, triangles and owning joints, and the ".x" text's opening lines with
    the joint frames."""
    vertices, triangles, owner = [], [], []
    for joint, lo, hi in boxes:
        v, t = box(lo, hi)
        base = len(vertices)
        vertices += v
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        owner += [joint] * len(v)
    lines = ["xof 0303txt 0032", ""] + xmesh.joint_frame_lines(joints)
    return vertices, triangles, owner, lines


def write_skinned(root, name, joints, boxes, swing=None, colour=(70, 110, 60)):
    """A skinned ".x" mesh of boxes on joints; with a swing it carries a looping animation."""
    vertices, triangles, owner, lines = skinned_boxes(joints, boxes)
    texture = "%s/%s_D.dds" % (PLAYER_FOLDER, name)
    lines += xmesh.skinned_mesh_lines(name, vertices, triangles, owner, "PlayerSuit", texture, joints,
                                      [j[0] for j in joints])
    lines += ["  }", "}", ""]
    if swing:
        lines.append("AnimationSet Cycle {")
        for joint, _, (x, y, z) in joints:
            keys = []
            for f in range(0, CYCLE_FRAMES + 1, 5):
                q = quaternion_x(swing(joint, f))
                keys.append("%d;4;%s,%s,%s,%s;;" % (f, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
            lines += xmesh.joint_animation_lines(joint, keys, (x, y, z), CYCLE_FRAMES)
        lines.append("}")
    folder = root / PLAYER_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    out = folder / ("%s.x" % name)
    out.write_text("\n".join(lines) + "\n")
    (folder / ("%s_D.dds" % name)).write_bytes(write_dds.uncompressed(8, 8, [colour + (255,)] * 64, False))
    return out


# ---- the first-person arms ------------------------------------------------------------------------

# Two arms hanging from the shoulders a little below and either side of the eyes; the right
# hand carries the joint a deployed tool leaves from. In the bind pose they hang straight down,
# out of sight; each clip turns the upper arms forward by 90 degrees less its angle (an angle of
# 0 holds them straight ahead, low in the corners of the view) and bends the elbows a little.
FP_JOINTS = [("PlayerRig_Arms_Root", None, (0.0, 0.0, 0.0)),
             ("PlayerRig_Arms_Upper_L", "PlayerRig_Arms_Root", (-0.55, -0.45, 0.05)),
             ("PlayerRig_Arms_Lower_L", "PlayerRig_Arms_Upper_L", (0.0, -0.38, 0.0)),
             ("PlayerRig_Arms_Upper_R", "PlayerRig_Arms_Root", (0.55, -0.45, 0.05)),
             ("PlayerRig_Arms_Lower_R", "PlayerRig_Arms_Upper_R", (0.0, -0.38, 0.0)),
             ("PlayerRig_Arms_HoldJoint_AuxSHJnt", "PlayerRig_Arms_Lower_R", (-0.05, -0.42, 0.05))]
FP_BOXES = [("PlayerRig_Arms_Upper_L", (-0.62, -0.85, -0.02), (-0.48, -0.45, 0.12)),
            ("PlayerRig_Arms_Lower_L", (-0.61, -1.21, -0.01), (-0.49, -0.83, 0.11)),
            ("PlayerRig_Arms_Lower_L", (-0.63, -1.34, -0.03), (-0.47, -1.21, 0.12)),
            ("PlayerRig_Arms_Upper_R", (0.48, -0.85, -0.02), (0.62, -0.45, 0.12)),
            ("PlayerRig_Arms_Lower_R", (0.49, -1.21, -0.01), (0.61, -0.83, 0.11)),
            ("PlayerRig_Arms_Lower_R", (0.47, -1.34, -0.03), (0.63, -1.21, 0.12))]
CLIP_FRAMES = 20
# The locomotion sets: each name with its idle, walk and sprint (and some a jump and a land).
ARM_SETS = {"SnapHold": ("Idle", "Walk", "Sprint", "Jump", "Land"), "SnapReady": ("Idle", "Walk", "Sprint", "Jump", "Land"),
            "SpindletHold": ("Idle", "Walk", "Sprint", "Jump", "Land"), "SpindletReady": ("Idle", "Walk", "Sprint"),
            "SpindletAim": ("Idle", "Walk", "Sprint"), "LaunchHold": ("Idle", "Walk", "Sprint"),
            "LaunchReady": ("Idle", "Walk", "Sprint"), "LaunchAim": ("Idle", "Walk", "Sprint"),
            "TripHold": ("Idle", "Walk", "Sprint", "Jump", "Land"), "TripReady": ("Idle", "Walk", "Sprint"),
            "TripAim": ("Idle", "Walk", "Sprint"), "SlingHold": ("Idle", "Walk", "Sprint"),
            "SlingReady": ("Idle", "Walk", "Sprint"), "GrapplerReady": ("Idle", "Walk", "Sprint"),
            "LureReady": ("Idle", "Walk", "Sprint"), "LureHold": ("Idle", "Walk", "Sprint")}
ARM_SINGLES = ["Idle", "WalkForward", "SprintForward", "Falling", "Jump", "Land", "CrouchIdle", "CrouchForward",
               "OnFire", "Frozen", "ReadyPickupTrapIdle", "JournalIdle", "ZorbsscopeIdle", "StoredTrap",
               "ExtendArmIdle", "ReturnArmIdle", "SnapDeployIdle", "GrapplerTriggerIdle", "NetHoldIdle"]
# One-shots: taking a tool up, readying, aiming, deploying, triggering and putting it away.
ARM_ONE_SHOTS = ["SnapHold", "SnapReady", "SnapDeploy", "SnapTrigger", "SpindletHold", "SpindletReady",
                 "SpindletAim", "SpindletDeploy", "LaunchHold", "LaunchReady", "LaunchAim", "LaunchDeploy",
                 "LaunchTrigger", "TripHold", "TripReady", "TripAim", "TripDeploy", "TripTrigger", "SlingHold",
                 "SlingReady", "SlingTrigger", "SlingCancel", "GrapplerReady", "GrapplerTrigger", "NetHold",
                 "NetTrigger", "PickupItem", "ZorbsscopeUp", "ZorbsscopeDown", "ZorbsscopeScan"] + [
    name + "Down" for name in ("LureHold", "LureReady", "SnapHold", "SnapReady", "SpindletHold", "SpindletReady",
                               "SpindletAim", "LaunchHold", "LaunchReady", "LaunchAim", "TripHold", "TripReady",
                               "TripAim", "SlingHold", "SlingReady", "GrapplerReady")] + [
    # The journal: raising the book, putting it away, turning its pages, and the interview.
    "JournalOpen", "JournalClose", "JournalPageLeft", "JournalPageRight", "InterviewUp", "InterviewDown",
    # The walk the journal gives back to the arms when it is put away.
    "WalkingDefault",
    # The interview: the arms hold the book and the tape recorder up, and press its buttons.
    "InterviewIdle", "PressRecord", "PressStop"]
DOWN = 75.0   # the clips' angle with the arms out of sight


def arm_clip_names():
    names = list(ARM_SINGLES)
    for base, kinds in ARM_SETS.items():
        names += [base + kind for kind in kinds]
    return names + [n for n in ARM_ONE_SHOTS if n not in names]


def arm_pose(name):
    """Three keys (start, middle, end) of the upper arms' angle for a clip, and the swing of
    its locomotion (0 standing, 1 walking, 2 sprinting)."""
    swing = 2 if "Sprint" in name else 1 if ("Walk" in name or name == "CrouchForward") else 0
    if name.endswith("Down") and name != "ZorbsscopeDown":
        return (20.0, 45.0, DOWN), 0
    if name == "ZorbsscopeUp":
        return (DOWN, 30.0, -5.0), 0
    if name == "ZorbsscopeDown":
        return (-5.0, 30.0, DOWN), 0
    journal = {"JournalOpen": (DOWN, 30.0, 0.0), "InterviewUp": (DOWN, 30.0, 0.0),
               "JournalClose": (0.0, 30.0, DOWN), "InterviewDown": (0.0, 30.0, DOWN),
               "JournalPageLeft": (0.0, -8.0, 0.0), "JournalPageRight": (0.0, -8.0, 0.0),
               "InterviewIdle": (0.0, -2.0, 0.0), "PressRecord": (0.0, -12.0, 0.0), "PressStop": (0.0, -12.0, 0.0)}
    if name in journal:
        return journal[name], 0
    for word, keys in (("Deploy", (15.0, -25.0, 10.0)), ("Trigger", (5.0, -20.0, 5.0)), ("Cancel", (10.0, 25.0, 15.0)),
                       ("PickupItem", (DOWN, 5.0, DOWN)), ("Aim", (-10.0, -12.0, -10.0)), ("Hold", (15.0, 12.0, 15.0)),
                       ("Ready", (10.0, 8.0, 10.0)), ("Net", (5.0, 3.0, 5.0)), ("Zorbsscope", (-5.0, -6.0, -5.0)),
                       ("OnFire", (-20.0, 10.0, -20.0)), ("Frozen", (30.0, 30.0, 30.0))):
        if word in name:
            return keys, swing
    return (DOWN, DOWN - 3.0, DOWN), swing


def write_first_person_arms(root):
    """The arms mesh with every clip one after another in one animation, and the profile that
    names the clips' frames (30 a second)."""
    names = arm_clip_names()
    vertices, triangles, owner, lines = skinned_boxes(FP_JOINTS, FP_BOXES)
    texture = "%s/Arms_D.dds" % PLAYER_FOLDER
    lines += xmesh.skinned_mesh_lines("Arms", vertices, triangles, owner, "PlayerSkin", texture, FP_JOINTS,
                                      [j[0] for j in FP_JOINTS])
    lines += ["  }", "}", "", "AnimationSet Clips {"]
    last = len(names) * CLIP_FRAMES - 1
    for joint, _, (x, y, z) in FP_JOINTS:
        keys = []
        for index, name in enumerate(names):
            (a, b, c), swing = arm_pose(name)
            start = index * CLIP_FRAMES
            for offset, angle in ((0, a), (CLIP_FRAMES // 2, b), (CLIP_FRAMES - 1, c)):
                if joint.startswith("PlayerRig_Arms_Upper"):
                    side = 1.0 if joint.endswith("_L") else -1.0
                    step = (1.0 if offset == CLIP_FRAMES // 2 else -1.0) * side
                    angle = 90.0 - angle - step * (6.0 if swing == 1 else 14.0 if swing == 2 else 0.0)
                elif joint.startswith("PlayerRig_Arms_Lower"):
                    angle = 0.4 * (DOWN - angle) if angle < DOWN else 0.0
                else:
                    angle = 0.0
                q = quaternion_x(angle)
                keys.append("%d;4;%s,%s,%s,%s;;" % (start + offset, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
        lines += xmesh.joint_animation_lines(joint, keys, (x, y, z), last)
    lines.append("}")
    folder = root / PLAYER_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    mesh = folder / "Arms.x"
    mesh.write_text("\n".join(lines) + "\n")
    skin = folder / "Arms_D.dds"
    skin.write_bytes(write_dds.uncompressed(8, 8, [(222, 170, 130, 255)] * 64, False))
    profile = root / ARMS_PROFILE
    rows = ['<?xml version="1.0"?>',
            "<!-- The first-person arms' clips. Written by tools/content/make_player_content.py. -->",
            "<CharacterProfile>"]
    locomotion = {"Idle": "Stopped", "WalkForward": "Walking"}
    # The interview's clips come back to the arms' interview pose.
    follow = {"InterviewUp": "InterviewIdle", "PressRecord": "InterviewIdle", "PressStop": "InterviewIdle"}
    for index, name in enumerate(names):
        state = ' state="%s"' % locomotion[name] if name in locomotion else ""
        if name in follow:
            state += ' nextAnimation="%s"' % follow[name]
        rows.append('  <Animation name="%s"%s startFrame="%d" endFrame="%d" blendTime="0.15" />'
                    % (name, state, index * CLIP_FRAMES, index * CLIP_FRAMES + CLIP_FRAMES - 1))
    profile.write_text("\n".join(rows + ["</CharacterProfile>", ""]))
    return [mesh, skin, profile]


def write_player_meshes(root):
    return [write_skinned(root, "Legs", LEG_JOINTS, LEG_BOXES, leg_swing),
            write_skinned(root, "LegsSh", LEG_JOINTS, LEG_BOXES),
            write_skinned(root, "ArmsSh", ARM_JOINTS, ARM_BOXES, arm_swing, colour=(200, 150, 110))
            ] + write_first_person_arms(root)


def write_snap_trap(root):
    """A closed snap trap: a flat base plate with the two jaws shut over it and a hinge bar."""
    parts = [((-0.5, 0.0, -0.35), (0.5, 0.08, 0.35)),      # base plate
             ((-0.45, 0.08, -0.3), (0.45, 0.3, -0.02)),    # near jaw
             ((-0.45, 0.08, 0.02), (0.45, 0.3, 0.3)),      # far jaw
             ((-0.55, 0.12, -0.05), (0.55, 0.22, 0.05))]   # hinge bar
    lines = ["# The closed snap trap, seen while a tool is placed or thrown.",
             "# Written by tools/content/make_player_content.py."]
    lines += xmesh.obj_box_lines(parts)
    out = root / "Content/Models/Tools/SnapTrap/SnapTrapClosed.obj"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    return out


def write_footprint(root):
    """A 32 x 32 footprint, dark and soft-edged, on a clear background: a sole and a heel."""
    size = 32
    pixels = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5
            sole = (u / 0.2) ** 2 + ((v + 0.12) / 0.26) ** 2
            heel = (u / 0.15) ** 2 + ((v - 0.28) / 0.14) ** 2
            inside = min(sole, heel)
            alpha = int(max(0.0, min(1.0, (1.0 - inside) * 4.0)) * 200)
            pixels.append((58, 44, 30, alpha))
    out = root / "Content/Particles/Steps.dds"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(size, size, pixels, True))
    return out


# ---- definitions and profile ---------------------------------------------------------------------

TOOL_PATHS = ["Content/Classes/Tools/SnapTrap.irr", "Content/Classes/Tools/Slingshot.irr"]
LURE_PATHS = ["Content/Definitions/Tools/Sauce_Fizzberry.xml"]
PLAYER_COLOURS = [("ffe08a2e", "Orange"), ("ff3f86c9", "Blue"), ("ff58a65c", "Green"), ("ffc2566e", "Rose")]


def colour_texture(name):
    return "%s/Colors/%s/Arms_D.dds" % (PLAYER_FOLDER, name)


def write_colour_textures(root):
    """The arms' texture in each hand colour: the colour, a little darker at the edges."""
    made = []
    for colour, name in PLAYER_COLOURS:
        r, g, b = int(colour[2:4], 16), int(colour[4:6], 16), int(colour[6:8], 16)
        pixels = []
        for y in range(8):
            for x in range(8):
                shade = 0.8 if min(x, y, 7 - x, 7 - y) == 0 else 1.0
                pixels.append((int(r * shade), int(g * shade), int(b * shade), 255))
        out = root / colour_texture(name)
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(write_dds.uncompressed(8, 8, pixels, False))
        made.append(out)
    return made


FEEDING_QUESTS = [("RandomizerQuest", "WembickShuffle"), ("SelectLimbQuest", "WembickPickLimb"),
                  ("ZorbsperimentQuest", "WembickTryAgain"), ("TransformLegQuest", "WembickLegs")]


def write_definitions(root):
    colours = root / "Content/Definitions/Player.xml"
    lines = ['<?xml version="1.0"?>',
             "<!-- The hand colours the player may choose: a colour to show and the arms' texture in it.",
             "     Written by tools/content/make_player_content.py. -->", "<Definition>"]
    for number, (colour, name) in enumerate(PLAYER_COLOURS, start=1):
        lines.append('\t<Attribute type="color" name="Color%d" value="%s" />' % (number, colour))
        lines.append('\t<Attribute type="string" name="ColorPath%d" value="%s" />' % (number, colour_texture(name)))
    # The tool classes and the lures of the game (tools/content/make_tool_content.py makes them).
    for number, path in enumerate(TOOL_PATHS, start=1):
        lines.append('\t<Attribute type="string" name="ToolPath%d" value="%s" />' % (number, path))
    for number, path in enumerate(LURE_PATHS, start=1):
        lines.append('\t<Attribute type="string" name="LurePath%d" value="%s" />' % (number, path))
    # The quests that unlock the feeding screen's features (tools/content/make_progress_content.py).
    for key, quest in FEEDING_QUESTS:
        lines.append('\t<Attribute type="string" name="%s" value="%s" />' % (key, quest))
    colours.write_text("\n".join(lines + ["</Definition>", ""]))
    pack = root / "Content/Definitions/Tools/Zorbpack.xml"
    pack.parent.mkdir(parents=True, exist_ok=True)
    pack.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- The pack every player carries its caught creatures in. Written by",
        "     tools/content/make_player_content.py. -->",
        "<Definition>",
        '\t<Attribute type="string" name="DisplayName" value="Zorbpack" />',
        '\t<Attribute type="string" name="Category" value="Equipment" />',
        '\t<Attribute type="int" name="Capacity" value="6" />',
        "</Definition>", ""]))
    profile = root / PROFILE
    profile.parent.mkdir(parents=True, exist_ok=True)
    profile.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- The player's named sounds and steps. Written by tools/content/make_player_content.py. -->",
        "<CharacterProfile>",
        '  <Sound name="Footsteps" path="event:/Foley/Footstep" volume="0.7" />',
        '  <Sound name="Jump" path="event:/Foley/Footstep" volume="0.5" />',
        '  <Sound name="JumpLand" path="event:/Foley/Player/JumpLand" volume="0.9" />',
        '  <Sound name="Falling" path="event:/Foley/Player/Falling" volume="0.8" />',
        '  <Sound name="FallThud" path="event:/Foley/Player/FallThud" volume="1.0" />',
        *player_steps(),
        "</CharacterProfile>", ""]))
    return [colours, pack, profile] + write_colour_textures(root)


def player_steps():
    """The body's own clips: it has no mesh, so its walk counts a cycle of 16 frames (at walking
    speed one a second) and a foot comes down on frames 0, 4, 8 and 12 of it (every two units at
    walking speed). The steps play the
    "Footsteps" sound and print the ground that keeps prints. The walking and stopped states
    play the default names; the arms' locomotion, where the player has a tool manager, the
    named ones."""
    clips = [("StoppedDefault", "Stopped", ""), ("Idle", "Stopped", ""), ("WalkingDefault", "Walking", "0,4,8,12"),
             ("WalkForward", "Walking", "0,4,8,12"), ("SprintForward", "Walking", "0,4,8,12")]
    return ['  <Animation name="%s" state="%s" startFrame="0" endFrame="15"%s />'
            % (name, state, ' footstepFrames="%s"' % steps if steps else "") for name, state, steps in clips]


# ---- the player prefab ---------------------------------------------------------------------------

def stand_in(name, ident, position=(0, 0, 0), scale=(1, 1, 1)):
    """A plain physics object without mesh or body: the hand and arms the later tools fill."""
    return node("PhysicsObject", head(name, ident, position, scale=scale) + [("enum", "BoundType", "None")])


def variable(name, ident, value=0.0):
    return node("VariableObject", [("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
                                   ("enum", "VariableObjectType", "Default"), ("enum", "VariableType", "Integer"),
                                   ("float", "VariableValue", f"{value:.6f}")])


# The journal's book and tape recorder, as the camera carries them (tools/content/make_journal_content.py
# writes their meshes). The book's page plane is its local XZ plane, so turning it -84 degrees
# about x faces the pages to the eyes, tipped back a little.
JOURNAL_MESH = "Content/Models/Tools/Journal/Journal.x"
JOURNAL_PROFILE = "Content/Models/Tools/Journal/JournalProfile.xml"
RECORDER_MESH = "Content/Models/Tools/TapeRecorder/TapeRecorder.x"
RECORDER_PROFILE = "Content/Models/Tools/TapeRecorder/TapeRecorderProfile.xml"
BOOK_AT = (0.0, -0.1, 3.4)
BOOK_TILT = (-84.0, 0.0, 0.0)
RECORDER_AT = (-1.3, -0.9, 2.2)


def held_character(name, ident, position, rotation, mesh, profile):
    return node("CharacterObject", head(name, ident, position, rotation, visible=False) + [
        ("string", "MeshFileName", mesh), ("string", "ProfileName", profile), ("float", "AnimFPS", "30.000000"),
        ("enum", "BoundType", "None"), ("enum", "StartState", "Stopped"), ("bool", "UseWaypoints", "false"),
        ("bool", "CastShadow", "false")])


# The sling's aim: the push a shot from the hand would get, whose path the player's throw preview
# draws while the event is shown (a level shows it while the sling is pulled). The preview leaves
# its end mark where the path meets the ground: a level puts the shot down there.
SLING_AIM_TRIGGER, SLING_AIM, SLING_AIM_END = 10027, 700, 701


def sling_aim():
    return node("TriggerObject", head("SlingAimFrom", SLING_AIM_TRIGGER, (0.3, -0.3, 0.6)) + [
        ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
        children=[node("TriggerEventObject", [
            ("string", "Name", "SlingAim"), ("int", "Id", str(SLING_AIM)), ("bool", "Visible", "false"),
            ("enum", "OnTriggerEvent", "Add Force"), ("vector3d", "LinearForce", vec(0, 12, 34)),
            ("enum", "LinearForceMode", "Velocity Change"), ("bool", "ApplyLocally", "true"),
            ("bool", "VisualizeTrajectory", "true"), ("bool", "ShowTrajectoryLine", "true"),
            ("ids", "TrajectoryEndObjectID", str(SLING_AIM_END))])])


def player_prefab():
    feet = -PLAYER_EXTENTS[1] / 2
    # The camera carries the scope (tools/content/make_scope_content.py writes its class): its
    # body and lens sit before the eyes, hidden until the scope is raised.
    camera = node("CameraObject", head("PlayerCamera", 1000, (0, EYE_HEIGHT, 0)) + [
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
        ("enum", "CameraTargetMode", "First Person")],
        children=[node("ClassObject", head("Scope", 1050) + [("path", "SubLevelFileName", SCOPE_CLASS)]),
                  sling_aim()])
    return [
        # The class's data object (id 9100): the player's definition lists its tools and lures.
        node("DataObject", [("string", "Name", "PlayerData"), ("int", "Id", "9100"),
                            ("path", "DefinitionPath", "Content/Definitions/Player.xml")]),
        node("PlayerObject", head("Player", 1, (0, -feet, 0)) + [
            # Walked by its controller, which only a character on waypoints gets.
            ("bool", "PlayerControlled", "true"), ("bool", "UseWaypoints", "true"), ("string", "ProfileName", PROFILE),
            ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*PLAYER_EXTENTS)),
            ("enum", "BoundType", "Capsule"), ("float", "Radius", f"{PLAYER_EXTENTS[0] / 2:.6f}"),
            ("float", "Height", f"{PLAYER_EXTENTS[1] - PLAYER_EXTENTS[0]:.6f}"),
            ("float", "WalkSpeed", "8.000000"),
            # The jump (forward speed of a behaviour's jump, launch speed, gravity on the way
            # up): 13 up against the world's own gravity of 55 tops out about 1.5 over the
            # ground, half a hedge, and lands at the speed it left after under half a second.
            ("vector3d", "Jump", vec(5.0, 13.0, -55.0)),
            ("float", "ClimbLimitAngle", "45.000000"),
            ("float", "SprintMultiplier", "2.000000"), ("float", "CrouchMultiplier", "0.500000"),
            # Crouched, the capsule's straight part shrinks from 2.2 to 1.2: the player stands 2.2
            # tall instead of 3.2.
            ("float", "CrouchHeight", "1.200000")],
            children=[
                # Where the arms, the second arms part and the hand go once tools come.
                stand_in("ArmsAuxiliary", 10, (0, EYE_HEIGHT - 0.3, 0.4)),
                stand_in("ArmsSecondary", 20, (0, EYE_HEIGHT - 0.3, 0.4)),
                # What the hand holds (a tool's preview, the hand net) shows small, low on the
                # right of the view.
                stand_in("HandModel", 130, (0.45, EYE_HEIGHT - 0.55, 1.3), scale=(0.3, 0.3, 0.3)),
            ]),
        # The view: a node that follows the player's position but not its turn (the body turns
        # to wherever the camera looks, so a camera turned with it would turn itself on), the
        # shake node under it, which the landing shake moves, and the camera at the eyes.
        node("SceneObject", head("EyeFollower", 2, (0, -feet, 0)),
             animators=[[("string", "Type", "parentToObject"), ("bool", "Enabled", "true"),
                         ("enum", "ParentAction", "Object"), ("string", "ParentObjectID", "1"),
                         ("bool", "UseParentPosition", "true"), ("bool", "UseParentRotation", "false")]],
             children=[node("SceneObject", head("ShakeNode", 3), children=[camera])]),
        # The arms rig: a character of its own without body or path whose clips show what the
        # hands do; it goes and turns with the camera.
        node("CharacterObject", head("ArmsRig", 30, (0, -feet + EYE_HEIGHT, 0)) + [
            ("string", "MeshFileName", ARMS_MESH), ("string", "ProfileName", ARMS_PROFILE),
            ("float", "AnimFPS", "30.000000"), ("enum", "BoundType", "None"), ("enum", "StartState", "Stopped"),
            ("bool", "UseWaypoints", "false")],
            animators=[[("string", "Type", "parentToObject"), ("bool", "Enabled", "true"),
                        ("enum", "ParentAction", "Object"), ("string", "ParentObjectID", "1000"),
                        ("bool", "UseParentPosition", "true"), ("bool", "UseParentRotation", "true")]]),
        # What the journal holds up before the eyes: the book (40), its pages turned towards
        # them, and the tape recorder (45) low on the left, both hidden until the journal opens.
        # Their holder goes and turns with the camera; a character under a node that an
        # animator moves keeps the turn it is given instead of standing itself upright.
        node("SceneObject", head("JournalHold", 1040), children=[
            held_character("Journal", 40, BOOK_AT, BOOK_TILT, JOURNAL_MESH, JOURNAL_PROFILE),
            held_character("TapeRecorder", 45, RECORDER_AT, (0, 0, 0), RECORDER_MESH, RECORDER_PROFILE)],
            animators=[[("string", "Type", "parentToObject"), ("bool", "Enabled", "true"),
                        ("enum", "ParentAction", "Object"), ("string", "ParentObjectID", "1000"),
                        ("bool", "UseParentPosition", "true"), ("bool", "UseParentRotation", "true")]]),
        # What the player's tick reads and writes in its class: crouched, sprinting, outside a
        # test level, and the trigger run whenever the player crouches or stands.
        variable("IsCrouched", 1021), variable("IsSprinting", 1022), variable("IsInPrototypeLevel", 1023),
        node("TriggerObject", head("CrouchChanged", 1020) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")]),
        # Landing effects picked by the ground under a long fall: dust on grass, dirt, sand and
        # rock, a splash on water, a puff of snow. Shown again, an effect starts over.
        node("SceneObject", head("LandDust", 1004, (0, 0, 0))),
        node("SceneObject", head("LandSplash", 1005, (0, 0, 0))),
        node("SceneObject", head("LandSnow", 1006, (0, 0, 0))),
        # Where the sling's aim last met the ground (its preview moves it there).
        node("SceneObject", head("SlingAimEnd", SLING_AIM_END, (0, 0, 0), visible=False)),
        # The hum while the game is paused, and its quiet twin.
        node("SoundObject", head("PauseHum", 10025) + [("string", "EventName", "event:/Ambience/Wind"),
                                                      ("enum", "SoundTrigger", "None")]),
        node("SoundObject", head("PauseHumQuiet", 10026) + [("string", "EventName", "event:/Ambience/Wind"),
                                                           ("enum", "SoundTrigger", "None"),
                                                           ("float", "Volume", "0.300000")]),
    ]


# ---- the stump and its effects -------------------------------------------------------------------

def show_event(name, ident, target, shown):
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(target)),
        ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", "Visible"), ("enum", "AttributeType", "bool"),
        ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", "true" if shown else "false")])


def effect_trigger(name, ident, children):
    """A trigger that only its class system switches: it has no condition of its own."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
        children=children)


FLAME = 600


def effects_prefab():
    """The effects of a host's elements: the flame over the host while its "Elements" parts are
    on fire; it goes out when no element state is left."""
    flame = node("SceneObject", head("Flame", FLAME, (0, 1.3, 0), visible=False), children=[
        look("FlameOuter", 601, (0, 0, 0), (0.9, 1.2, 0.9), "ffff7a1a"),
        look("FlameInner", 602, (0, -0.1, 0), (0.5, 0.9, 0.5), "ffffd23c")])
    return [
        # Marks the effects as driven by their class system every tick.
        node("SceneObject", head("ManualUpdate", 1)),
        flame,
        effect_trigger("OnFireEffect", 406, [show_event("ShowFlame", 4061, FLAME, True)]),
        effect_trigger("NoElementEffect", 450, [show_event("HideFlame", 4501, FLAME, False)]),
    ]


def stump_prefab():
    """A tree stump whose bark is the part that carries its element tags."""
    return [
        node("PhysicsObject", head("Bark", 1, (0, 0.6, 0)) + [
            ("string", "Tags", "Elements, Flammable"), ("enum", "BoundType", "Box"),
            ("vector3d", "BoxExtents", vec(1.4, 1.2, 1.4)), ("enum", "PhysicsState", "Static")],
            children=[look("BarkLook", 11, (0, 0, 0), (1.4, 1.2, 1.4), "ff6e4a2c"),
                      look("RingsLook", 12, (0, 0.61, 0), (1.2, 0.02, 1.2), "ffc8a070")]),
        node("ClassObject", head("StumpEffects", 2) + [("path", "SubLevelFileName", EFFECTS_CLASS)]),
    ]


# ---- the level -----------------------------------------------------------------------------------

def block(name, ident, position, size, colour, material="Dirt", tags="Ground", state="Static", animators=()):
    attributes = head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", state),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", material)]
    if tags:
        attributes.append(("string", "Tags", tags))
    return node("PhysicsObject", attributes, animators=animators,
                children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])


def crate(name, ident, position, yaw=0):
    return node("PhysicsObject", head(name, ident, position, (0, yaw, 0)) + [
        ("string", "MeshFileName", CRATE), ("bool", "IsPickable", "true"), ("enum", "BoundType", "Box"),
        ("vector3d", "BoxExtents", vec(1, 1, 1)), ("enum", "PhysicsState", "Dynamic"),
        ("float", "Mass", "3.000000"), ("float", "Friction", "0.600000")])


PLAYER_START = (0.0, 0.0, -8.0)
STUMP_ID = 60
STUMP_AT = (5.0, 0.0, -3.0)
EMBERS = (5.0, -6.5)


def bark_tag_event(name, ident, action, delay):
    """Adds the tag "OnFire" to the stump's bark, or takes it off, after the delay."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("float", "EventDelay", f"{delay:.6f}"), ("enum", "OnTriggerEvent", "Change Attribute"),
        ("expression", "ObjectIDs", f"{STUMP_ID}.1"), ("enum", "ChangeAttributeAction", action),
        ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Tags"),
        ("enum", "AttributeType", "string"), ("enum", "ValueSource", "Literal Value"),
        ("string", "AttributeValue", "OnFire")])

TOWER = (16.0, -8.0)
LEDGE = (TOWER[0] - 5.5, TOWER[1])
LEDGE_SIZE = (5, 0.5, 2)
LIFT_Z = TOWER[1] + 4.5


def level_nodes():
    tower_x, tower_z = TOWER
    return [
        node("LevelInfo", [
            ("string", "Name", "PlayerDemoInfo"),
            ("colorf", "AmbientColorTop", "0.800000, 0.780000, 0.740000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.350000, 0.370000, 0.420000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            # The player's own camera: object 1000 inside the player prefab (instance 50).
            ("string", "InitialCameraID", "50.1000"),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("string", "LevelNotes", "Player demo: walk the meadow in first person, drag the crates with the "
                                     "picker, step on the embers to set the stump alight, and ride the lift up the tower for a "
                                     "long drop."),
        ]),
        node("ClassObject", head("PlayerStart", 50, PLAYER_START) + [("path", "SubLevelFileName", PLAYER_CLASS)]),
        node("SceneObject", head("Meadow", 100), children=[
            block("Ground", 1, (0, -0.5, 0), (80, 1, 80), "ff6b7f4e"),
            # The tower, a plank sticking out west from its top (the ledge of the long drop) and
            # the lift up its south side, to the top and down again once every 16 s.
            block("Tower", 2, (tower_x, LEDGE_TOP / 2, tower_z), (6, LEDGE_TOP, 6), "ff8c8478", material="Rock"),
            block("Ledge", 3, (LEDGE[0], LEDGE_TOP - 0.25, LEDGE[1]), LEDGE_SIZE, "ff9a9088", material="Wood"),
            block("Lift", 4, (tower_x, 0.25, LIFT_Z), (3, 0.5, 3), "ff4f8fb0", tags="CanRide, Ground",
                  state="Kinematic", material="Wood",
                  animators=[[("string", "Type", "moveStraight"), ("int", "ID", "1"), ("bool", "Enabled", "true"),
                              ("vector3d", "Start", vec(tower_x, 0.25, LIFT_Z)),
                              ("vector3d", "End", vec(tower_x, LEDGE_TOP - 0.25, LIFT_Z)),
                              ("float", "TimeToComplete", "8.000000"), ("bool", "Loop", "true"),
                              ("bool", "PingPong", "true"), ("bool", "EaseInOut", "true")]]),
            crate("CrateA", 10, (-3.0, 0.5, -2.0), 15),
            crate("CrateB", 11, (-1.5, 0.5, -2.5), -10),
            crate("CrateC", 12, (-2.2, 1.5, -2.2), 40),
            crate("DragCrate", 13, (0.0, 0.5, -3.0)),
        ]),
        node("ClassObject", head("Stump", STUMP_ID, STUMP_AT) + [("path", "SubLevelFileName", STUMP_CLASS)]),
        # Embers before the stump: whatever steps or is dragged onto them sets the bark alight,
        # and it burns for a few seconds.
        look("EmbersLook", 110, (EMBERS[0], 0.03, EMBERS[1]), (2.5, 0.05, 2.5), "ff8a2a1a"),
        node("TriggerObject", head("Embers", 111, (EMBERS[0], 0.75, EMBERS[1]), scale=(2.5, 1.5, 2.5)) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("enum", "OnTriggerEvent", "Nothing")],
            children=[bark_tag_event("Kindle", 112, "Add", 0.0), bark_tag_event("Smother", 113, "Subtract", 6.0)]),
        # The level's own picker: the left button ("Node Pick") grabs and drags what moves.
        node("NodePickObject", head("PlayerDemoPicker", 70) + [("bool", "AllowPhysicalGrab", "true")]),
    ]


def write_scenes(root):
    written = []
    for path, nodes in ((PLAYER_CLASS, player_prefab()), (STUMP_CLASS, stump_prefab()),
                        (EFFECTS_CLASS, effects_prefab()), (LEVEL, level_nodes())):
        write_scene(root / path, nodes)
        written.append(root / path)
    return written


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_player_meshes(root) + [write_snap_trap(root), write_footprint(root)]
    made += write_definitions(root) + write_scenes(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
