#!/usr/bin/env python3
"""Writes the player's tools, its sauce, a creature to catch and the level that shows them:

  Content/Levels/Class_ToolManager.irr            the tool-manager class: what the player holds
                                                  ("SelectedTool", "IsHoldingTool"), how many
                                                  bottles of each sauce it carries, the sling's
                                                  pull, shot and cancel (triggers 1102, 1103,
                                                  1104, ready 1107), the launch of the sauce in
                                                  slot 0 (trigger 400) and the loaded lure (610)
  Content/Classes/Tools/SnapTrap.irr              the snap trap: a base plate and two jaws held
                                                  to it by joints, its state variables and the
                                                  triggers the tool system runs and reads
  Content/Classes/Tools/Slingshot.irr             the lure sling: a forked frame and the state
                                                  variables of a tool (it is never placed)
  Content/Classes/Tools/Sauce_Fizzberry.irr       a bottle of sauce whose collect trigger adds it
                                                  to the inventory
  Content/Classes/Creatures/Plum.irr              a creature to catch, with its capture trigger
  Content/Definitions/Tools/SnapTrap.xml          the trap's definition (category, icons, preview,
                                                  sounds)
  Content/Definitions/Tools/Slingshot.xml         the sling's definition (category, icon, hold
                                                  model, sounds)
  Content/Definitions/Tools/Sauce_Fizzberry.xml   the sauce's definition (count variable, icon,
                                                  colour, name, most carried)
  Content/Definitions/Tools/HandNet.xml           the hand net's definition (name, sticker), the
                                                  pack's key for the net
  Content/Models/Tools/...                        the trap's and the bottle's meshes and textures
  Content/Models/Tools/HandNet/...                the hand net: its mesh with a swing, texture and
                                                  profile
  Content/Models/Creatures/Plum/PlumBody.obj      the creature's body
  Content/Screens/HUD/Tools/*.dds                 the trap's slot icons (shut and open), the
                                                  sauce's icon
  Content/Screens/Stickers/Tools/*.dds            the broken-tool sticker and the indicator sticker
  Content/Screens/Cursors/CursorInteractNet.dds   the net crosshair
  Content/Levels/ToolDemo.irr                     a floating meadow: the player, the trap lying
                                                  before it, a switch pad that arms the trap, the
                                                  sauce, the creature and an edge to drop things
                                                  off the world

and adds to files other makers own: the demo level list (Content/Config/Levels.xml), the sound
ids 52, 54 and 400 (Content/Config/Sounds.xml), and the texts of both languages
(Content/Language/*/SubstituteLiterals.xml). The sounds themselves are in the demo bank
(tools/sound/make_demo_sounds.sh); the player's data lists the trap and the sauce
(tools/content/make_player_content.py).

    tools/content/make_tool_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # the makers it borrows from leave no caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import make_resident_sounds as sounds  # noqa: E402
import write_dds  # noqa: E402
import xmesh  # noqa: E402
from irr_scene import add_lines, look, node, vec, write_scene  # noqa: E402
from xmesh import box, fmt, matrix  # noqa: E402

TOOL_MANAGER = "Content/Levels/Class_ToolManager.irr"
TRAP_CLASS = "Content/Classes/Tools/SnapTrap.irr"
SLING_CLASS = "Content/Classes/Tools/Slingshot.irr"
SLING_DEFINITION = "Content/Definitions/Tools/Slingshot.xml"
SLING_FOLDER = "Content/Models/Tools/Slingshot"
SLING_SOUNDS = {
    "SoundToolPickup": "GameAudio/Sfx/Tools/SnapTrap/Pickup",
    "SoundToolHold": "GameAudio/Sfx/Tools/SnapTrap/Hold",
    "SoundToolToss": "GameAudio/Sfx/Tools/SnapTrap/Toss",
}
SAUCE_CLASS = "Content/Classes/Tools/Sauce_Fizzberry.irr"
CREATURE_CLASS = "Content/Classes/Creatures/Plum.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
LEVEL = "Content/Levels/ToolDemo.irr"

TRAP_DEFINITION = "Content/Definitions/Tools/SnapTrap.xml"
NET_DEFINITION = "Content/Definitions/Tools/HandNet.xml"
SAUCE_DEFINITION = "Content/Definitions/Tools/Sauce_Fizzberry.xml"
CREATURE_DEFINITION = "Content/Definitions/Bugs/Plum.xml"
SAUCE_COUNT_VARIABLE = "FizzberryCount"

TRAP_FOLDER = "Content/Models/Tools/SnapTrap"
SAUCE_FOLDER = "Content/Models/Tools/Sauce"
NET_FOLDER = "Content/Models/Tools/HandNet"
CREATURE_FOLDER = "Content/Models/Creatures/Plum"
HUD_FOLDER = "Content/Screens/HUD/Tools"
STICKER_FOLDER = "Content/Screens/Stickers/Tools"

# Sound events (the bank's paths without "event:/").
TRAP_SOUNDS = {
    "SoundToolPickup": "GameAudio/Sfx/Tools/SnapTrap/Pickup",
    "SoundToolBreak": "GameAudio/Sfx/Tools/SnapTrap/Break",
    "SoundToolCrumble": "GameAudio/Sfx/Tools/SnapTrap/Crumble",
    "SoundToolHold": "GameAudio/Sfx/Tools/SnapTrap/Hold",
    "SoundToolToss": "GameAudio/Sfx/Tools/SnapTrap/Toss",
}
SAUCE_PICKUP_SOUND = "GameAudio/Sfx/Tools/Sauce/Pickup"

# Fixed ids inside the trap's class that the tool system reads and runs.
TRAP_COLLECTED, TRAP_USE, TRAP_SNAPPED, TRAP_BUSY, TRAP_BROKEN = 4, 5, 13, 14, 66
TRAP_CAUGHT_COUNT, TRAP_COUNTDOWN, TRAP_ARC_START = 43, 402, 7000
# The open trap's catch: its trigger and how near the plate a creature must come (metres): the
# placement keeps a trap 2.5 m back from what the player aims at, a creature too.
TRAP_CATCH, TRAP_REACH = 15, 4.0
# The trap's state variables, by name (their ids only keep them apart).
TRAP_VARIABLES = [("TrapHeld", 101), ("TrapActive", 102), ("IsTrapOpen", 103), ("IsTrapBroken", 104),
                  ("NoPickup", 105)]


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


# ---- meshes and pictures --------------------------------------------------------------------------

def write_obj(root, path, parts, colour, note):
    """An OBJ mesh of boxes with its texture beside it (the physics objects find "<name>_D.dds"
    by the mesh's name): one plain colour, a little darker towards the edges."""
    lines = ["# %s" % note, "# Written by tools/content/make_tool_content.py."]
    lines += xmesh.obj_box_lines(parts)
    out = root / path
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    size = 16
    pixels = []
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            shade = 0.75 if edge == 0 else 0.9 if edge == 1 else 1.0
            pixels.append(tuple(int(c * shade) for c in colour) + (255,))
    texture = out.with_name(out.stem + "_D.dds")
    texture.write_bytes(write_dds.uncompressed(size, size, pixels, False))
    return [out, texture]


# The trap's parts (metres, around each part's own centre): a base plate and two jaws.
BASE_SIZE = (1.0, 0.1, 0.7)
JAW_SIZE = (0.9, 0.22, 0.28)


def half_box(size):
    return (tuple(-s / 2 for s in size), tuple(s / 2 for s in size))


def write_meshes(root):
    made = []
    made += write_obj(root, TRAP_FOLDER + "/SnapTrapBase.obj", [half_box(BASE_SIZE)], (120, 124, 132),
                      "The snap trap's base plate.")
    made += write_obj(root, TRAP_FOLDER + "/SnapTrapJaw.obj", [half_box(JAW_SIZE)], (196, 150, 52),
                      "One jaw of the snap trap.")
    # The closed trap's preview (make_player_content.py writes the mesh) takes the jaws' brass.
    closed = root / TRAP_FOLDER / "SnapTrapClosed_D.dds"
    closed.parent.mkdir(parents=True, exist_ok=True)
    closed.write_bytes(write_dds.uncompressed(8, 8, [(196, 150, 52, 255)] * 64, False))
    made.append(closed)
    # The sling: a handle and two prongs, with the band across their tips.
    made += write_obj(root, SLING_FOLDER + "/Slingshot.obj",
                      [((-0.04, 0.0, -0.04), (0.04, 0.35, 0.04)), ((-0.2, 0.35, -0.04), (0.2, 0.42, 0.04)),
                       ((-0.2, 0.42, -0.035), (-0.13, 0.7, 0.035)), ((0.13, 0.42, -0.035), (0.2, 0.7, 0.035)),
                       ((-0.16, 0.62, -0.015), (0.16, 0.65, 0.015))], (150, 96, 52),
                      "The lure sling: a forked frame with its band.")
    # A squat bottle: body, shoulder and neck.
    made += write_obj(root, SAUCE_FOLDER + "/SauceFizzberry.obj",
                      [((-0.22, 0.0, -0.22), (0.22, 0.55, 0.22)), ((-0.15, 0.55, -0.15), (0.15, 0.65, 0.15)),
                       ((-0.07, 0.65, -0.07), (0.07, 0.85, 0.07))], (204, 46, 120),
                      "A bottle of fizzberry sauce.")
    # A round-ish creature: a body of stacked boxes with two ears.
    made += write_obj(root, CREATURE_FOLDER + "/PlumBody.obj",
                      [((-0.5, 0.0, -0.45), (0.5, 0.8, 0.45)), ((-0.4, 0.8, -0.35), (0.4, 1.0, 0.35)),
                       ((-0.35, 1.0, -0.1), (-0.2, 1.25, 0.05)), ((0.2, 1.0, -0.1), (0.35, 1.25, 0.05))],
                      (112, 58, 146), "The plum creature's body.")
    return made


def picture(size, shade):
    """Pixels of a size x size picture: shade(u, v) gives (r, g, b, a) for u, v in -1..1."""
    pixels = []
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
            pixels.append(tuple(int(max(0, min(255, c))) for c in shade(u, v)))
    return pixels


def trap_icon(open_jaws):
    def shade(u, v):
        plate = abs(u) < 0.8 and 0.35 < v < 0.55
        if open_jaws:
            jaw = (abs(u) < 0.7 and abs(v - (0.3 - abs(u) * 0.0)) < 0.08) or \
                  (abs(u) < 0.7 and -0.35 < v < 0.3 and abs(abs(u) - 0.62) < 0.08)
        else:
            jaw = abs(u) < 0.7 and -0.1 < v < 0.35 and (abs(u) > 0.55 or v < 0.05 or abs(u) < 0.06)
        teeth = not open_jaws and abs(u) < 0.55 and 0.05 <= v < 0.2 and int((u + 1) * 8) % 2 == 0
        if plate:
            return (150, 154, 162, 255)
        if jaw or teeth:
            return (232, 178, 60, 255)
        return (0, 0, 0, 0)
    return picture(64, shade)


def sauce_icon(u, v):
    body = abs(u) < 0.45 and -0.1 < v < 0.8
    neck = abs(u) < 0.16 and -0.7 < v <= -0.1
    cap = abs(u) < 0.2 and -0.85 < v <= -0.7
    if cap:
        return (250, 240, 230, 255)
    if body or neck:
        glint = 0.25 < -u < 0.35 and 0.0 < v < 0.6
        return (255, 170, 210, 255) if glint else (204, 46, 120, 255)
    return (0, 0, 0, 0)


def burst(u, v):
    """The broken-tool sticker: an orange star burst with a pale core."""
    r = math.hypot(u, v)
    a = math.atan2(v, u)
    spike = 0.55 + 0.35 * abs(math.cos(a * 4))
    if r < 0.3:
        return (255, 240, 180, 255)
    if r < spike:
        return (255, 120 + int(100 * (1 - r)), 30, 255)
    return (0, 0, 0, 0)


def indicator(u, v):
    """The indicator sticker: a white disc with a dark rim and a pointer below (tinted by the
    indicator's colour when drawn)."""
    r = math.hypot(u, v + 0.15)
    if r < 0.62:
        return (255, 255, 255, 255)
    if r < 0.75:
        return (60, 60, 60, 255)
    if v > 0.55 and abs(u) < (1.0 - v) * 0.9:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def net_cursor(u, v):
    """The net crosshair: a hoop with a criss-cross mesh inside."""
    r = math.hypot(u, v)
    if 0.72 < r < 0.86:
        return (255, 255, 255, 255)
    if r < 0.72 and (abs(((u + v) * 4) % 1 - 0.5) < 0.08 or abs(((u - v) * 4) % 1 - 0.5) < 0.08):
        return (255, 255, 255, 190)
    return (0, 0, 0, 0)


def sling_icon(u, v):
    """The sling's slot icon: a brown fork with a pale band."""
    handle = abs(u) < 0.1 and 0.2 < v < 0.9
    bar = abs(u) < 0.6 and 0.1 < v <= 0.25
    prong = abs(abs(u) - 0.5) < 0.1 and -0.8 < v <= 0.25
    band = abs(u) < 0.45 and abs(v + 0.55) < 0.05
    if band:
        return (240, 220, 190, 255)
    if handle or bar or prong:
        return (150, 96, 52, 255)
    return (0, 0, 0, 0)


def write_pictures(root):
    items = [(HUD_FOLDER + "/SlingshotIcon.dds", 64, picture(64, sling_icon)),
             (HUD_FOLDER + "/SnapTrapIcon.dds", 64, trap_icon(False)),
             (HUD_FOLDER + "/SnapTrapOpenIcon.dds", 64, trap_icon(True)),
             (HUD_FOLDER + "/SauceFizzberryIcon.dds", 64, picture(64, sauce_icon)),
             (STICKER_FOLDER + "/trapExplosion_128x128.dds", 128, picture(128, burst)),
             (STICKER_FOLDER + "/IndicatorSticker_64x64.dds", 64, picture(64, indicator)),
             ("Content/Screens/Cursors/CursorInteractNet.dds", 64, picture(64, net_cursor))]
    made = []
    for path, size, pixels in items:
        out = root / path
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(write_dds.uncompressed(size, size, pixels, True))
        made.append(out)
    return made


# ---- the hand net ---------------------------------------------------------------------------------

NET_JOINTS = [("HandNet_Grip", None, (0.0, 0.0, 0.0)), ("HandNet_Hoop", "HandNet_Grip", (0.0, 0.0, 0.9))]
NET_BOXES = [("HandNet_Grip", (-0.03, -0.03, 0.0), (0.03, 0.03, 0.9)),
             ("HandNet_Hoop", (-0.3, -0.02, 0.0), (0.3, 0.02, 0.05)),
             ("HandNet_Hoop", (-0.3, -0.02, 0.55), (0.3, 0.02, 0.6)),
             ("HandNet_Hoop", (-0.3, -0.02, 0.05), (-0.25, 0.02, 0.55)),
             ("HandNet_Hoop", (0.25, -0.02, 0.05), (0.3, 0.02, 0.55))]
NET_FRAMES = 20


def write_hand_net(root):
    """The hand net: a grip and a hoop on two joints, with one swing (frames 0 to 20) that the
    profile names "NetTrigger"."""
    vertices, triangles, owner = [], [], []
    for joint, lo, hi in NET_BOXES:
        v, t = box(lo, hi)
        base = len(vertices)
        vertices += v
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        owner += [joint] * len(v)
    lines = ["xof 0303txt 0032", "", "Frame HandNet_Grip {", "  FrameTransformMatrix {", "    %s" % matrix(),
             "  }", "  Frame HandNet_Hoop {", "    FrameTransformMatrix {", "      %s" % matrix(0.0, 0.0, 0.9),
             "    }", "  }", "}"]
    lines += xmesh.skinned_mesh_lines("HandNet", vertices, triangles, owner, "HandNetMaterial",
                                      NET_FOLDER + "/HandNet_D.dds", NET_JOINTS, [j[0] for j in NET_JOINTS])
    lines += ["  }", "}", "", "AnimationSet NetTrigger {"]
    for joint, _, (x, y, z) in NET_JOINTS:
        keys = []
        for f in range(0, NET_FRAMES + 1, 5):
            angle = math.radians(-50 * math.sin(f / NET_FRAMES * math.pi)) / 2
            keys.append("%d;4;%s,%s,%s,%s;;" % (f, fmt(math.cos(angle)), fmt(math.sin(angle)), "0", "0"))
        lines += xmesh.joint_animation_lines(joint, keys, (x, y, z), NET_FRAMES)
    lines.append("}")
    folder = root / NET_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    mesh = folder / "HandNetAnimation.x"
    mesh.write_text("\n".join(lines) + "\n")
    texture = folder / "HandNet_D.dds"
    texture.write_bytes(write_dds.uncompressed(8, 8, [(150, 110, 70, 255)] * 64, False))
    profile = folder / "HandNet.xml"
    profile.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- The hand net's swing. Written by tools/content/make_tool_content.py. -->",
        "<CharacterProfile>",
        '  <Animation name="NetTrigger" startFrame="0" endFrame="%d" />' % NET_FRAMES,
        "</CharacterProfile>", ""]))
    return [mesh, texture, profile]


# ---- definitions ----------------------------------------------------------------------------------

def definition_text(note, attributes):
    lines = ['<?xml version="1.0"?>', "<!-- %s Written by tools/content/make_tool_content.py. -->" % note,
             "<Definition>"]
    lines += ['\t<Attribute type="%s" name="%s" value=%s />' % (kind, name, quoteattr(value))
              for kind, name, value in attributes]
    return "\n".join(lines + ["</Definition>", ""])


def write_definitions(root):
    trap = root / TRAP_DEFINITION
    trap.parent.mkdir(parents=True, exist_ok=True)
    trap.write_text(definition_text("The snap trap: a placeable tool.", [
        ("string", "Category", "Tool"), ("bool", "Placeable", "true"), ("string", "FirstName", "$ToolSnapTrap"),
        ("int", "MaxCount", "1"),
        ("path", "HudIcon1", HUD_FOLDER + "/SnapTrapIcon.dds"),
        ("path", "HudIcon2", HUD_FOLDER + "/SnapTrapOpenIcon.dds"),
        ("path", "ToolPreviewPath", TRAP_FOLDER + "/SnapTrapClosed.obj"),
        ("path", "BattleToolPreviewPath", TRAP_FOLDER + "/SnapTrapClosed.obj"),
    ] + [("string", name, event) for name, event in TRAP_SOUNDS.items()]))
    sling = root / SLING_DEFINITION
    sling.write_text(definition_text("The lure sling: a tool held in the hands, never placed.", [
        ("string", "Category", "Tool"), ("string", "FirstName", "$ToolSlingshot"), ("int", "MaxCount", "1"),
        ("path", "HudIcon1", HUD_FOLDER + "/SlingshotIcon.dds"),
        ("path", "ToolPreviewPath", SLING_FOLDER + "/Slingshot.obj"),
    ] + [("string", name, event) for name, event in SLING_SOUNDS.items()]))
    sauce = root / SAUCE_DEFINITION
    sauce.write_text(definition_text("Fizzberry sauce: a lure for the sling.", [
        ("string", "Category", "Sauce"), ("string", "FirstName", "$LureFizzberry"), ("int", "MaxCount", "10"),
        ("string", "PlayerCountVariable", SAUCE_COUNT_VARIABLE),
        ("path", "HudIcon1", HUD_FOLDER + "/SauceFizzberryIcon.dds"),
        ("color", "Color", "ffcc2e78"),
        ("path", "ToolPreviewPath", SAUCE_FOLDER + "/SauceFizzberry.obj"),
        ("string", "SoundToolPickup", SAUCE_PICKUP_SOUND),
    ]))
    # The hand net is carried, never placed or held as a class: its definition names it in the
    # pack and on the journal's tool page.
    net = root / NET_DEFINITION
    net.write_text(definition_text("The hand net: scoops up a dozing creature.", [
        ("string", "Category", "Tools"), ("string", "FirstName", "$ToolHandNet"),
        ("path", "StickerPath", "Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds"),
    ]))
    return [trap, sling, sauce, net]


# ---- class files ----------------------------------------------------------------------------------

def data_object(definition):
    # The class's data object (id 9100) ties it to its definition.
    return node("DataObject", [("string", "Name", "Data"), ("int", "Id", "9100"), ("path", "DefinitionPath", definition)])


def variable(name, ident, kind="Integer", value=0.0, extra=()):
    return node("VariableObject", [("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
                                   ("enum", "VariableObjectType", "Default"), ("enum", "VariableType", kind),
                                   ("float", "VariableValue", f"{value:.6f}")] + list(extra))


def set_variable(name, ident, target, value, delay=0.0):
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("float", "EventDelay", f"{delay:.6f}"), ("enum", "OnTriggerEvent", "Change Variable"),
        ("expression", "ObjectIDs", str(target)), ("enum", "VariableAction", "Set Value"),
        ("string", "VariableValue", str(value))])


def show(name, ident, target, shown):
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(target)),
        ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", "Visible"), ("enum", "AttributeType", "bool"),
        ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", "true" if shown else "false")])


def manual_trigger(name, ident, children=(), extra=()):
    """A trigger that runs only when something runs it by id."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")] + list(extra),
        children=list(children))


def part(name, ident, position, mesh, size, mass, tags="Tool", children=()):
    return node("PhysicsObject", head(name, ident, position) + [
        ("string", "MeshFileName", mesh), ("string", "Tags", tags), ("bool", "IsPickable", "true"),
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Dynamic"),
        ("float", "Mass", f"{mass:.6f}"), ("float", "Friction", "0.800000")], children=list(children))


def fixed_joint(name, ident, position, first, second):
    return node("JointObject", head(name, ident, position) + [
        ("bool", "JointEnabled", "true"), ("ids", "ObjectID1", str(first)), ("ids", "ObjectID2", str(second)),
        ("enum", "JointType", "Fixed"), ("bool", "CollideJointedObjects", "false"),
        ("bool", "AllowOneMarkerTwoObjects", "true")])


def hold_creature(name, ident):
    """Stops the caught creature ("CaughtBugs") and marks it stunned (the net can take it)."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "OnTriggerEvent", "Change Character State"), ("ids", "CharacterID", "CaughtBugs"),
        ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Stunned"),
        ("string", "RemoveTags", "Fleeing, Hidden")])


def lock_creature(name, ident):
    """Keeps the caught creature ("CaughtBugs") from choosing another behaviour (running)."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", "CaughtBugs"),
        ("enum", "ChangeAttributeAction", "Set Value"),
        ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "BehaviorLocked"),
        ("enum", "AttributeType", "bool"), ("enum", "ValueSource", "Literal Value"),
        ("string", "AttributeValue", "true")])


def trap_prefab():
    """The snap trap. Its state is in its variables; the tool system runs trigger 4 when it is
    collected (the trap shuts and its parts go from the level), 5 when it is used while placed
    and active (the jaws open), 66 when it breaks, and reads 13 (snapped shut on something) and
    14 (busy), which only their own runs meet. Trigger 15 is the trap's own: open, it shuts on
    a creature that comes near and holds it for the net."""
    base_y = BASE_SIZE[1] / 2
    jaw_y = BASE_SIZE[1] + JAW_SIZE[1] / 2
    jaw_z = 0.17
    variables = dict(TRAP_VARIABLES)
    return [
        data_object(TRAP_DEFINITION),
        part("TrapBase", 1, (0, base_y, 0), TRAP_FOLDER + "/SnapTrapBase.obj", BASE_SIZE, 2.0, children=[
            # Where a collected trap starts its flight into the hands.
            node("SceneObject", head("ArcStart", TRAP_ARC_START, (0, 0.2, 0)))]),
        part("TrapJawNear", 2, (0, jaw_y, -jaw_z), TRAP_FOLDER + "/SnapTrapJaw.obj", JAW_SIZE, 0.5),
        part("TrapJawFar", 3, (0, jaw_y, jaw_z), TRAP_FOLDER + "/SnapTrapJaw.obj", JAW_SIZE, 0.5),
        fixed_joint("JawNearHinge", 11, (0, BASE_SIZE[1], -jaw_z), 2, 1),
        fixed_joint("JawFarHinge", 12, (0, BASE_SIZE[1], jaw_z), 3, 1),
        *[variable(name, ident) for name, ident in TRAP_VARIABLES],
        # The creature caught (a reference), how many are inside and the escape countdown.
        variable("CaughtBugs", 106, kind="Object ID", extra=[("bool", "AllowMultiple", "true")]),
        variable("CaughtCount", TRAP_CAUGHT_COUNT),
        variable("EscapeCountdown", TRAP_COUNTDOWN, kind="Float"),
        # Collected: shut, and gone from where it lay (a placement loads the class afresh).
        manual_trigger("Collected", TRAP_COLLECTED, [set_variable("ShutOnCollect", 41, variables["IsTrapOpen"], 0),
                                                     show("HideBase", 410, 1, False), show("HideNearJaw", 411, 2, False),
                                                     show("HideFarJaw", 412, 3, False)]),
        manual_trigger("Spring", TRAP_USE, [set_variable("OpenJaws", 51, variables["IsTrapOpen"], 1)]),
        manual_trigger("Snapped", TRAP_SNAPPED),
        # Open, the jaws shut on the first creature within reach of the plate: "CaughtBugs" names
        # it, and it is held there, stunned and still, until the net takes it.
        node("TriggerObject", head("SnapOnCreature", TRAP_CATCH) + [
            ("enum", "TriggerCondition", "On Object Distance"), ("enum", "AttributeAction", "Is Condition"),
            ("ids", "CenterObjectIDs", "1"), ("expression", "CompareObjectIDs", "@#Creature"),
            ("float", "DistanceRangeEnd", "%.6f" % TRAP_REACH),
            ("expression", "TriggerStartExpression", "IsTrapOpen"), ("ids", "TriggeredObjectStoreVarID", "CaughtBugs"),
            ("enum", "OnTriggerEvent", "Nothing")],
            children=[set_variable("ShutOnCreature", 151, variables["IsTrapOpen"], 0),
                      hold_creature("StunCreature", 152), lock_creature("StillCreature", 153)]),
        manual_trigger("Busy", TRAP_BUSY),
        manual_trigger("Shattered", TRAP_BROKEN, [set_variable("ShutOnBreak", 661, variables["IsTrapOpen"], 0)]),
    ]


def sling_prefab():
    """The lure sling. It is held, never placed: its state is the tool variables alone, and
    trigger 4 (collected) hides the frame where it lay."""
    return [
        data_object(SLING_DEFINITION),
        part("SlingFrame", 1, (0, 0.05, 0), SLING_FOLDER + "/Slingshot.obj", (0.4, 0.7, 0.08), 0.4),
        *[variable(name, ident) for name, ident in TRAP_VARIABLES],
        manual_trigger("Collected", TRAP_COLLECTED, [show("HideFrame", 41, 1, False)]),
        manual_trigger("Busy", TRAP_BUSY),
    ]


def sauce_prefab():
    """A bottle of sauce. Its collect trigger 4 adds three bottles to the inventory; trigger 45,
    run when the grab has ended, hides the bottle."""
    return [
        data_object(SAUCE_DEFINITION),
        part("Bottle", 1, (0, 0.01, 0), SAUCE_FOLDER + "/SauceFizzberry.obj", (0.44, 0.85, 0.44), 0.5, tags="Sauce"),
        variable("NoPickup", 105),
        variable("ToolHeld", 106),
        node("TriggerObject", head("Collected", 4) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Change Inventory"),
            ("enum", "InventoryAction", "Add/Subtract Quantity"), ("path", "DefinitionPath", SAUCE_DEFINITION),
            ("int", "Quantity", "3")]),
        manual_trigger("Taken", 45, [show("HideBottle", 451, 1, False)]),
    ]


def creature_prefab():
    """A plum creature to catch and to scan. Its capture trigger 10 marks it caught in its own
    variable."""
    return [
        data_object(CREATURE_DEFINITION),
        node("PhysicsObject", head("PlumBody", 1, (0, 0, 0)) + [
            ("string", "MeshFileName", CREATURE_FOLDER + "/PlumBody.obj"), ("string", "Tags", "Creature"),
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1.0, 1.25, 0.9)),
            ("enum", "PhysicsState", "Static")]),
        # What the scope's rays find: a pickable volume round the body (the scope passes over
        # static bodies).
        node("PhysicsObject", head("ScopeVolume", 2, (0, 0.62, 0)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1.1, 1.35, 1.0)),
            ("enum", "PhysicsState", "Kinematic"), ("bool", "RaycastOnlyCollision", "true"),
            ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")]),
        variable("Caught", 20),
        manual_trigger("Captured", 10, [set_variable("MarkCaught", 101, 20, 1)]),
    ]


# The sling's state in the tool manager: pulled, just fired, just cancelled, how many lures have
# left it, and a lure just launched (a shot from an empty sling launches none).
SLING_PULLED, SLING_FIRED, SLING_CANCELLED, LURES_FIRED, LURE_LAUNCHED = 1110, 1111, 1112, 1113, 1114
SLING_PULL, SLING_SHOT, SLING_CANCEL, SLING_READY, LURE_LAUNCH = 1102, 1103, 1104, 1107, 400
LOADED_LURE = 610


def while_set(name, ident, watched, children=()):
    """A trigger met while the variable (an id in the class) is above 0; the player runs it
    by id as well, and its events run then and on its rising edge."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "On Variable Condition"), ("enum", "AttributeAction", "Is Condition"),
        ("string", "VariableID", str(watched)), ("enum", "CompareAction", "Greater Than"),
        ("string", "CompareValue", "0"), ("enum", "OnTriggerEvent", "Nothing")], children=list(children))


def sling_triggers():
    """The sling's cycle: pulling sets "SlingPulled" (1102 and the ready trigger 1107 are met
    while it holds); a shot (1103) or a cancel (1104) lets it go and is met for 0.3 s; the
    launch of slot 0 (400) takes one bottle of sauce from the pack, counts the shot and sets
    "LureLaunched" for 0.3 s."""
    return [
        variable("SlingPulled", SLING_PULLED),
        variable("SlingFired", SLING_FIRED),
        variable("SlingCancelled", SLING_CANCELLED),
        variable("LuresFired", LURES_FIRED),
        variable("LureLaunched", LURE_LAUNCHED),
        while_set("SlingPull", SLING_PULL, SLING_PULLED, [set_variable("Pull", 11021, SLING_PULLED, 1)]),
        while_set("SlingReady", SLING_READY, SLING_PULLED),
        while_set("SlingShot", SLING_SHOT, SLING_FIRED, [
            set_variable("LetGo", 11031, SLING_PULLED, 0), set_variable("Shot", 11032, SLING_FIRED, 1),
            set_variable("ShotOver", 11033, SLING_FIRED, 0, delay=0.3)]),
        while_set("SlingCancel", SLING_CANCEL, SLING_CANCELLED, [
            set_variable("Slacken", 11041, SLING_PULLED, 0), set_variable("Cancelled", 11042, SLING_CANCELLED, 1),
            set_variable("CancelOver", 11043, SLING_CANCELLED, 0, delay=0.3)]),
        node("TriggerObject", head("LaunchSlot0", LURE_LAUNCH) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Change Inventory"),
            ("enum", "InventoryAction", "Add/Subtract Quantity"), ("path", "DefinitionPath", SAUCE_DEFINITION),
            ("int", "Quantity", "-1")], children=[node("TriggerEventObject", [
                ("string", "Name", "CountShot"), ("int", "Id", "4001"), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", str(LURES_FIRED)),
                ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")]),
                set_variable("Launched", 4002, LURE_LAUNCHED, 1),
                set_variable("LaunchOver", 4003, LURE_LAUNCHED, 0, delay=0.3)]),
        # The lure loaded in the sling (its model is the selected sauce's preview).
        node("PhysicsObject", head("LoadedLure", LOADED_LURE) + [("enum", "BoundType", "None")]),
    ]


def tool_manager():
    """What the player holds and carries: the selected tool, whether one is in hand, how many
    bottles of sauce the inventory holds (an inventory variable reads the count) and the
    sling."""
    return [
        variable("SelectedTool", 1, kind="Object ID"),
        variable("IsHoldingTool", 2),
        node("VariableObject", [
            ("string", "Name", SAUCE_COUNT_VARIABLE), ("int", "Id", "3"), ("bool", "Visible", "true"),
            ("enum", "VariableObjectType", "Inventory"), ("enum", "VariableType", "Integer"),
            ("path", "DefinitionPath", SAUCE_DEFINITION)]),
    ] + sling_triggers()


# ---- the level ------------------------------------------------------------------------------------

PLAYER_START = (0.0, 0.0, -8.0)
ISLAND = 60.0           # the meadow's side; beyond its edge there is nothing to land on
TRAP_ID, SAUCE_ID, CREATURE_ID, MANAGER_ID = 60, 70, 80, 51
TRAP_AT = (0.0, 0.0, -3.0)
SAUCE_AT = (-3.0, 0.0, -5.0)
CREATURE_AT = (4.0, 0.0, 2.0)
SWITCH_AT = (-6.0, 0.0, -8.0)


def block(name, ident, position, size, colour, tags="Ground"):
    return node("PhysicsObject", head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", "Grass"), ("string", "Tags", tags)],
        children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])


def level_nodes():
    edge = ISLAND / 2
    active = dict(TRAP_VARIABLES)["TrapActive"]
    return [
        node("LevelInfo", [
            ("string", "Name", "ToolDemoInfo"),
            ("colorf", "AmbientColorTop", "0.820000, 0.800000, 0.760000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.360000, 0.380000, 0.440000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "50.1000"),
            ("bool", "HideMouseCursor", "true"),
            # Things that fall off the meadow come back from below -250; a tool breaks at -200
            # on its way down.
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-250.000000"),
            ("string", "LevelNotes", "Tool demo: pick up the snap trap lying before you (E), step on the blue pad "
                                     "to arm it, drag it off the meadow's edge or press 1 to call it back; take "
                                     "the sauce (V) and catch the plum creature."),
        ]),
        node("ClassObject", head("PlayerStart", 50, PLAYER_START) + [("path", "SubLevelFileName", PLAYER_CLASS)]),
        node("ClassObject", head("ToolManager", MANAGER_ID, (0, -5, 0)) + [("path", "SubLevelFileName", TOOL_MANAGER)]),
        # A meadow floating over nothing: what goes over its edge falls out of the world.
        block("Meadow", 100, (0, -0.5, 0), (ISLAND, 1, ISLAND), "ff71864f"),
        # A rim of stones along the west edge, where the pad is, and a low lip at the east.
        block("EastLip", 101, (edge - 0.25, 0.1, 0), (0.5, 0.2, ISLAND), "ff8c8478", tags="Ground"),
        node("ClassObject", head("SnapTrap", TRAP_ID, TRAP_AT) + [("path", "SubLevelFileName", TRAP_CLASS)]),
        node("ClassObject", head("FizzberrySauce", SAUCE_ID, SAUCE_AT) + [("path", "SubLevelFileName", SAUCE_CLASS)]),
        node("ClassObject", head("Plum", CREATURE_ID, CREATURE_AT) + [("path", "SubLevelFileName", CREATURE_CLASS)]),
        # The switch pad: whoever steps on it arms the trap.
        look("SwitchPadLook", 110, (SWITCH_AT[0], 0.03, SWITCH_AT[2]), (2.0, 0.06, 2.0), "ff3f86c9"),
        node("TriggerObject", head("ArmTrapSwitch", 111, (SWITCH_AT[0], 0.75, SWITCH_AT[2]), scale=(2, 1.5, 2)) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("enum", "OnTriggerEvent", "Nothing")],
            children=[set_variable("ArmTrap", 112, f"{TRAP_ID}.{active}", 1)]),
        # The level's own picker: it tells the tools what the player aims at, and the left
        # button drags what moves.
        node("NodePickObject", head("ToolDemoPicker", 90) + [("bool", "AllowPhysicalGrab", "true")]),
    ]


def write_scenes(root):
    written = []
    for path, nodes in ((TOOL_MANAGER, tool_manager()), (TRAP_CLASS, trap_prefab()), (SLING_CLASS, sling_prefab()),
                        (SAUCE_CLASS, sauce_prefab()),
                        (CREATURE_CLASS, creature_prefab()), (LEVEL, level_nodes())):
        write_scene(root / path, nodes)
        written.append(root / path)
    return written


# ---- entries in files other makers own -------------------------------------------------------------

LEVEL_ROW = ('\t<Level path="%s" title="The Floating Meadow" description="A trap, a bottle of sauce and a '
             'long way down." />' % LEVEL)
SOUND_IDS = [(52, "UI/LureCycle", "The sling's next sauce."), (54, "UI/Denied", "A placement refused there."),
             (400, "UI/PackDiscard", "A creature let out of the pack.")]
TEXTS = {
    "English": {
        "$ToolSnapTrap": "Snap Trap",
        "$ToolSlingshot": "Lure Sling",
        "$ToolHandNet": "Hand Net",
        "$LureFizzberry": "Fizzberry",
        "$AlertZorbpackFullTitle": "Your pack is full",
        "$AlertZorbpackFullInstruct": "Choose a creature to let go.",
    },
    "Russian": {
        "$ToolSnapTrap": "Капкан",
        "$ToolSlingshot": "Рогатка",
        "$ToolHandNet": "Сачок",
        "$LureFizzberry": "Шипучка",
        "$AlertZorbpackFullTitle": "Рюкзак полон",
        "$AlertZorbpackFullInstruct": "Выберите, кого отпустить.",
    },
}


def write_entries(root):
    content = root / "Content"
    made = [add_lines(content / "Config/Levels.xml", "</Levels>", {LEVEL: LEVEL_ROW},
                      lambda line: (re.search(r'path="([^"]+)"', line) or [None, None])[1])]
    made.append(sounds.set_sound_ids(root, SOUND_IDS))
    for language, texts in TEXTS.items():
        rows = {key: '  <SubstituteLiteral id=%s text=%s/>' % (quoteattr(key), quoteattr(value))
                for key, value in texts.items()}
        made.append(add_lines(content / "Language" / language / "SubstituteLiterals.xml", "</SubstituteLiterals>",
                              rows, lambda line: (re.search(r'id="([^"]+)"', line) or [None, None])[1]))
    return made


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_meshes(root) + write_pictures(root) + write_hand_net(root) + write_definitions(root)
    made += write_scenes(root) + write_entries(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
