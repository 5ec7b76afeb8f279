#!/usr/bin/env python3
"""Writes the bell yard and the back court, two levels whose scripts log what they do when the
game runs with "System_LogTriggers":

  Content/Levels/LogicThreeDemo.irr      the bell yard: a ball drops onto a bell, which rings; a
                                         lever held with Interact lights three lamps, one per
                                         pull, in a shuffled order; a turntable spun fast blows
                                         a horn; a sprinkler wets a sign (the tag "Wet"), which
                                         then shows its drips; a flag goes up when Wembick is
                                         fed; a stone saves a checkpoint; the gate at the back
                                         leads into the back court
  Content/Levels/LogicThreeDemoExit.irr  the back court: a dead end that names no next level, so
                                         that walking into it returns to the menu
  Content/Models/LogicThree/*.obj/.dds   the bell, the turntable and the lever's handle
  Content/Sound/Source/LogicBell.wav,    the bell's ring and the horn's two notes, as the events
  Content/Sound/Source/LogicHorn.wav     event:/GameAudio/Sfx/Logic/BellRing and .../HornBlow of
                                         the demo bank (Content/Sound/Demo.bank.xml, rebuilt)

the fuzz seeds of the target trigger_level (fuzz/seeds/trigger_level: every condition type,
every action type, refused values, the ready-made volumes), and lists the bell yard in the demo level list (the back court is reached through its gate
only, so the list keeps it hidden). Wembick comes from tools/content/make_resident_demo.py's
class, the player from Content/Classes/Player.irr.

Run it after the scripts that write the level list and the demo bank (progress, creature,
resident, the resident sounds), as it edits both:

    tools/content/make_logic3_demo.py [REPO_ROOT]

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

LEVEL = "Content/Levels/LogicThreeDemo.irr"
EXIT_LEVEL = "Content/Levels/LogicThreeDemoExit.irr"
# The dead end names no next level, so End Level goes back to the menu and leaves the save's
# resume point alone (a missing level there would be the one Continue tries to open).
NO_NEXT_LEVEL = ""
# The fuzz seeds' next level: no such file, which End Level must survive too.
NOWHERE = "Content/Levels/LogicThreeDemoBeyond.irr"
MODELS = "Content/Models/LogicThree"
PLAYER_CLASS = "Content/Classes/Player.irr"
RESIDENT_CLASS = "Content/Classes/Blorvins/Wembick.irr"
PLAYER_CLASS_ID = 50
# The player's own object, inside its class.
PLAYER = "@%d.1" % PLAYER_CLASS_ID
RESIDENT_CLASS_ID = 60

RATE = 22050
SOURCE = "Content/Sound/Source"
BELL_EVENT = "event:/GameAudio/Sfx/Logic/BellRing"
HORN_EVENT = "event:/GameAudio/Sfx/Logic/HornBlow"

# Ids in the bell yard.
FLOOR, BELL, BALL, LEVER, WHEEL, SIGN, DRIPS, FLAG, CHECKPOINT = 100, 110, 111, 120, 140, 150, 151, 160, 170
LAMP_GLOWS = [131, 133, 135]
LAMP_TRIGGERS = [136, 137, 138]

# ---- sounds --------------------------------------------------------------------------------------------


def bell(length=1.6):
    """A struck bell: a few inharmonic partials, the high ones dying first."""
    partials = ((520.0, 1.0, 1.6), (1040.0 * 1.19, 0.5, 2.6), (520.0 * 2.76, 0.35, 4.0), (520.0 * 5.4, 0.2, 7.0))
    out = []
    for i in range(int(length * RATE)):
        t = i / RATE
        attack = min(1.0, t / 0.004)
        s = sum(a * math.exp(-d * t) * math.sin(2 * math.pi * f * t) for f, a, d in partials)
        out.append(0.45 * attack * s)
    return out


def horn():
    """Two low, reedy notes, the second a fourth higher: odd harmonics with a soft swell."""
    out = []
    for note, length in ((196.0, 0.35), (261.6, 0.6)):
        for i in range(int(length * RATE)):
            t = i / RATE
            swell = min(1.0, t / 0.05) * min(1.0, (length - t) / 0.08)
            s = sum(math.sin(2 * math.pi * note * k * t) / k for k in (1, 3, 5, 7))
            out.append(0.4 * swell * s)
    return out


SOUNDS = {"logicBell": ("LogicBell.wav", bell), "logicHorn": ("LogicHorn.wav", horn)}
EVENTS = [(BELL_EVENT, "logicBell"), (HORN_EVENT, "logicHorn")]


def add_to_manifest(root):
    """The two events in the demo bank's manifest (replacing an earlier copy), then the bank."""
    events = []
    for path, sample in EVENTS:
        events += ['  <Event path="%s" bus="bus:/sounds/SoundsMinusUI/Foley" 3d="1" minDistance="3" '
                   'maxDistance="60">\n' % path, '    <Sound sample="%s"/>\n' % sample, "  </Event>\n"]
    return sounds.add_to_bank(root, "Bell yard sounds (make_logic3_demo.py).", "End of bell yard sounds.",
                              [(sample, name) for sample, (name, _) in SOUNDS.items()], events)


# ---- models ---------------------------------------------------------------------------------------------


def plain_picture(colour, size=16):
    """One colour with a darker rim, so that the boxes of a model read apart."""
    pixels = []
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            shade = 0.7 if edge == 0 else 0.88 if edge == 1 else 1.0
            pixels.append(tuple(int(c * shade) for c in colour) + (255,))
    return write_dds.uncompressed(size, size, pixels, False)


def bell_boxes():
    """A bell hanging from its crown: rings that widen towards the lip, its centre at 0."""
    boxes = [((-0.15, 0.9, -0.15), (0.15, 1.1, 0.15))]
    for k in range(6):
        half = 0.35 + 0.11 * k + (0.12 if k == 5 else 0.0)
        top = 0.9 - 0.3 * k
        boxes.append(((-half, top - 0.3, -half), (half, top, half)))
    return boxes


def wheel_boxes():
    """A turntable: a thick rim of eight segments round a hub, four spokes and a handle post."""
    boxes = [((-0.35, -0.15, -0.35), (0.35, 0.2, 0.35))]
    radius = 1.4
    for k in range(8):
        a = k * math.pi / 4
        cx, cz = radius * math.cos(a), radius * math.sin(a)
        boxes.append(((cx - 0.3, -0.15, cz - 0.3), (cx + 0.3, 0.15, cz + 0.3)))
    boxes += [((-radius, -0.08, -0.08), (radius, 0.08, 0.08)), ((-0.08, -0.08, -radius), (0.08, 0.08, radius))]
    boxes.append(((radius - 0.12, 0.15, -0.12), (radius + 0.12, 0.9, 0.12)))
    return boxes


def lever_boxes():
    """A lever's shaft with a knob on top, round its middle as its body is."""
    return [((-0.08, -0.9, -0.08), (0.08, 0.6, 0.08)), ((-0.18, 0.6, -0.18), (0.18, 0.9, 0.18))]


MODEL_PARTS = {"Bell": (bell_boxes, (214, 170, 60)), "Turntable": (wheel_boxes, (150, 96, 54)),
               "Lever": (lever_boxes, (196, 52, 40))}


def write_models(root):
    made = []
    for name, (boxes, colour) in MODEL_PARTS.items():
        out = root / MODELS / (name + ".obj")
        out.parent.mkdir(parents=True, exist_ok=True)
        lines = ["# The bell yard's %s." % name.lower(), "# Written by tools/content/make_logic3_demo.py."]
        out.write_text("\n".join(lines + xmesh.obj_box_lines(boxes())) + "\n")
        texture = out.with_name(name + "_D.dds")
        texture.write_bytes(plain_picture(colour))
        made += [out, texture]
    return made


# ---- level pieces ----------------------------------------------------------------------------------------


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def model(name, ident, part):
    return node("mesh", head(name, ident) + [("string", "Mesh", "%s/%s.obj" % (MODELS, part))],
                materials=[[("enum", "Type", "solid"), ("texture", "Texture1", "%s/%s_D.dds" % (MODELS, part)),
                            ("bool", "Lighting", "false")]])


def solid(name, ident, position, size, colour, state="Static", extra=(), children=(), rotation=(0, 0, 0)):
    """A physics box that shows itself as a coloured box of its size."""
    return node("PhysicsObject", head(name, ident, position, rotation) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", state),
        ("float", "Friction", "0.800000")] + list(extra),
        children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)] + list(children))


def scenery(name, ident, position, size, colour, visible=True):
    """A box that only shows: a scene object holding a coloured box."""
    return node("SceneObject", head(name, ident, position, visible=visible),
                children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)])


def trigger(name, ident, condition, action, settings, position=(0, 0, 0), scale=(1, 1, 1), children=()):
    return node("TriggerObject", head(name, ident, position, scale=scale) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings),
        children=children)


def zone(name, ident, position, size, action, settings):
    """A trigger volume the player walks into (only the player moves where these stand)."""
    return trigger(name, ident, "On Object Inside", action, [("enum", "BoundType", "Box")] + list(settings),
                   position, size)


def exit_zone(name, ident, position, size, next_level):
    """A zone that ends the level when the player walks in; nothing else that rolls in counts."""
    return zone(name, ident, position, size, "End Level",
                [("expression", "PhysicsObjectIDs", PLAYER)] + end_level(next_level))


def show(ident):
    """Change Attribute settings that make the object with the id visible."""
    return [("expression", "ObjectIDs", str(ident)), ("enum", "ChangeAttributeAction", "Set Value"),
            ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Visible"),
            ("enum", "AttributeType", "bool"), ("enum", "ValueSource", "Literal Value"),
            ("bool", "AttributeValue", "true")]


def play_event(event, at):
    return [("enum", "SoundAction", "Play Event"), ("string", "SoundEventName", event),
            ("expression", "SoundPositionID", str(at)), ("enum", "SoundMaterial", "None")]


def end_level(next_level):
    return [("path", "NextLevel", next_level), ("enum", "TransitionType", "Fade"),
            ("path", "TransitionTexturePath", "Content/Models/Editor/Black.dds"),
            ("float", "TransitionLength", "0.500000"), ("float", "HoldLength", "0.000000"),
            ("bool", "SaveLevelLength", "true"), ("bool", "SetSaveLevelPath", "false"),
            ("ids", "TitleTriggerOverrideID", "")]


def level_info(name, notes, colour_top, colour_bottom):
    return node("LevelInfo", [
        ("string", "Name", name),
        ("colorf", "AmbientColorTop", colour_top), ("colorf", "AmbientColorBottom", colour_bottom),
        ("float", "DefaultFarValue", "600.000000"),
        ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
        ("bool", "HideMouseCursor", "true"),
        ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
        ("string", "LevelNotes", notes)])


def player_start(ident=PLAYER_CLASS_ID):
    return node("ClassObject", head("PlayerStart", ident) + [("path", "SubLevelFileName", PLAYER_CLASS)])


def yard_nodes():
    lamps = []
    for k, x in enumerate((-2.5, 0.0, 2.5)):
        letter = "ABC"[k]
        lamps += [
            scenery("LampPost" + letter, 130 + 2 * k, (x, 1.5, 12), (0.3, 3.0, 0.3), "ff4a4a52"),
            scenery("LampGlow" + letter, LAMP_GLOWS[k], (x, 3.3, 12), (0.9, 0.9, 0.9), "fffff2a0", visible=False),
            trigger("LightLamp" + letter, LAMP_TRIGGERS[k], "Manual Activation Only", "Change Attribute",
                    show(LAMP_GLOWS[k]), (x, 3.3, 12)),
        ]
    return [
        level_info("LogicThreeDemoInfo",
                   "Bell yard: a ball drops onto the bell and it rings; hold Interact on the lever to light the "
                   "lamps one by one in a shuffled order; spin the turntable to blow the horn; the sprinkler "
                   "wets the sign; feed Wembick and the flag goes up; the stone by the path saves a checkpoint "
                   "and the gate at the back leads to the back court.",
                   "0.820000, 0.800000, 0.760000, 1.000000", "0.360000, 0.380000, 0.440000, 1.000000"),
        player_start(),
        solid("Floor", FLOOR, (0, -0.5, 10), (60, 1, 60), "ff6f8a4c", extra=[("enum", "SoundMaterial01", "Grass")]),
        # High yard walls all round.
        solid("BackWall", 101, (0, 7, 28), (44, 14, 1), "ffb8a486"),
        solid("WallLeft", 106, (-22, 7, 10), (1, 14, 38), "ffa89476"),
        solid("WallRight", 107, (22, 7, 10), (1, 14, 38), "ffa89476"),
        solid("WallFront", 108, (0, 7, -9), (44, 14, 1), "ffa89476"),
        solid("Path", 102, (0, 0.01, 12), (3, 0.04, 24), "ffb89a6a"),
        # The bell under its gantry (a round body, so that the ball rolls off it); the ball waits
        # above it, a little off its middle and clear of the beam, and drops at once.
        solid("GantryLeft", 103, (-8.6, 2.5, 10), (0.4, 5, 0.4), "ff6a4a2a"),
        solid("GantryRight", 104, (-5.4, 2.5, 10), (0.4, 5, 0.4), "ff6a4a2a"),
        solid("GantryBeam", 105, (-7, 5.2, 10), (3.6, 0.4, 0.4), "ff6a4a2a"),
        node("PhysicsObject", head("Bell", BELL, (-7, 3.6, 10)) + [
            ("enum", "BoundType", "Sphere"), ("float", "Radius", "1.100000"),
            ("enum", "PhysicsState", "Static"), ("enum", "SoundMaterial01", "Rock")],
            children=[model("BellModel", 1110, "Bell")]),
        node("PhysicsObject", head("Ball", BALL, (-6.7, 9.0, 10.6)) + [
            ("enum", "BoundType", "Sphere"), ("float", "Radius", "0.400000"), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "2.000000"), ("float", "Friction", "0.600000")],
            children=[node("sphere", head("BallLook", 1111) + [("float", "Radius", "0.400000"),
                                                               ("int", "PolyCountX", "12"), ("int", "PolyCountY", "12")],
                           materials=[[("enum", "Type", "solid"), ("color", "Diffuse", "ffd8d8e0"),
                                       ("color", "Emissive", "ff9090a0"), ("bool", "Lighting", "false")]])]),
        trigger("BellRings", 112, "On Object Collision", "Play Sound", [
            ("expression", "TargetObjectIDs", str(BELL)), ("expression", "ColliderIDs", str(BALL)),
            ("enum", "CollisionAction", "On Collision"), ("enum", "ThresholdType", "All"),
            ("enum", "CollisionComparison", "Velocity"), ("float", "CollisionThreshold", "0.000000"),
            ("bool", "ApplyEventPerObject", "false")] + play_event(BELL_EVENT, BELL), (-7, 3.6, 10)),
        # The lever: held with Interact it runs one lamp trigger, chosen from a shuffled deck.
        solid("LeverBase", 121, (-3.5, 0.2, 7), (0.8, 0.4, 0.8), "ff555560"),
        node("PhysicsObject", head("Lever", LEVER, (-3.5, 1.2, 7), (0, 0, -20)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(0.5, 1.9, 0.5)),
            ("enum", "PhysicsState", "Kinematic"), ("bool", "IsPickable", "true")],
            children=[model("LeverModel", 1120, "Lever")]),
        trigger("PullLever", 122, "On Object Picked", "Run Trigger", [
            ("expression", "PhysicsObjectIDs", str(LEVER)), ("enum", "PickAction", "Is Picked"),
            ("bool", "InteractRequired", "true"), ("string", "PlayerActionName", "Interact"),
            ("float", "LeniencyDuration", "0.200000"),
            ("enum", "RunTriggerType", "Shuffle"),
            ("expression", "ObjectIDs", ",".join(str(i) for i in LAMP_TRIGGERS))], (-3.5, 1, 7)),
    ] + lamps + [
        # The turntable: spun faster than 2.5 radians a second, it blows the horn.
        node("PhysicsObject", head("Turntable", WHEEL, (5, 0.2, 9)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(3.2, 0.3, 3.2)),
            ("enum", "PhysicsState", "Dynamic"), ("float", "Mass", "8.000000"), ("float", "Friction", "0.200000"),
            ("float", "AngularDamping", "0.300000")],
            children=[model("TurntableModel", 1140, "Turntable")]),
        solid("Horn", 141, (7.5, 1.0, 11), (0.5, 2.0, 0.5), "ffc8a040"),
        solid("HornBell", 142, (7.5, 2.2, 10.6), (1.0, 1.0, 0.6), "ffe0b850"),
        trigger("HornBlows", 143, "On Object Velocity", "Play Sound", [
            ("expression", "PhysicsObjectIDs", str(WHEEL)), ("enum", "LinearCompareMode", "Greater Than"),
            ("float", "LinearVelocity", "-1.000000"), ("enum", "AngularCompareMode", "Greater Than"),
            ("float", "AngularVelocity", "2.500000")] + play_event(HORN_EVENT, 142), (5, 0.5, 9)),
        # The sign and its sprinkler: walking under the sprinkler adds "Wet" to the sign's tags,
        # and the sign, watching its tags, shows its drips.
        node("PhysicsObject", head("Sign", SIGN, (8, 1.6, 5)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(2.2, 1.2, 0.2)),
            ("enum", "PhysicsState", "Static"), ("string", "Tags", "Sign")],
            children=[look("SignBoard", 1150, (0, 0, 0), (2.2, 1.2, 0.2), "ffd8c8a0"),
                      look("SignPost", 1152, (0, -1.0, 0.15), (0.2, 1.4, 0.2), "ff6a4a2a")]),
        scenery("SignDrips", DRIPS, (8, 0.9, 4.8), (2.0, 0.3, 0.3), "ff4080e0", visible=False),
        scenery("Sprinkler", 152, (8, 3.4, 2), (0.6, 0.3, 0.6), "ff8090a0"),
        zone("SprinklerZone", 153, (8, 1.3, 2), (2.5, 2.2, 2.5), "Change Attribute", [
            ("expression", "ObjectIDs", str(SIGN)), ("enum", "ChangeAttributeAction", "Add"),
            ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Tags"),
            ("enum", "AttributeType", "string"), ("enum", "ValueSource", "Literal Value"),
            ("string", "AttributeValue", "Wet")]),
        trigger("SignGetsWet", 154, "On Object Attribute", "Change Attribute", [
            ("enum", "AttributeAction", "On Condition"), ("expression", "CompareObjectIDs", str(SIGN)),
            ("bool", "ApplyEventPerObject", "true"), ("enum", "CompareAction", "Contains"),
            ("enum", "CompareAttributeCategory", "SceneNode"), ("string", "CompareAttributeName", "Tags"),
            ("enum", "CompareAttributeType", "string"), ("string", "CompareAttributeValue", "Wet")] + show(DRIPS),
            (8, 1.6, 5)),
        # Wembick and the flag that answers his feeding.
        node("ClassObject", head("WembickHome", RESIDENT_CLASS_ID, (-5.5, 0, 21), (0, 15, 0))
             + [("path", "SubLevelFileName", RESIDENT_CLASS)]),
        scenery("FlagPole", 161, (-8, 2.0, 16), (0.2, 4.0, 0.2), "ff909090"),
        scenery("Flag", FLAG, (-7.3, 3.5, 16), (1.2, 0.8, 0.1), "ffe04040", visible=False),
        trigger("FlagForWembick", 162, "On Event", "Change Attribute",
                [("string", "EventName", "Feeding_Wembick"), ("bool", "ResolveImmediately", "false")] + show(FLAG),
                (-8, 1, 16)),
        # The checkpoint stone by the start.
        # The stone only shows: a body in the zone would count as inside it.
        scenery("CheckpointStone", 171, (-4, 0.3, 2), (1.0, 0.6, 1.0), "ff9a9aa8"),
        node("CheckpointObject", head("YardCheckpoint", CHECKPOINT, (-4, 0.5, 2)) + [
            ("bool", "UseCheckpointAsSpawn", "false"), ("bool", "CheckpointSaved", "false"),
            ("bool", "IsActiveCheckpoint", "false")]),
        zone("CheckpointZone", 172, (-4, 1.4, 2), (2.5, 2.0, 2.5), "Level CheckPoint",
             [("ids", "ObjectID", str(CHECKPOINT))]),
        # The gate at the back of the path.
        solid("GatePostLeft", 180, (-1.8, 1.75, 25), (0.5, 3.5, 0.5), "ff7a5232"),
        solid("GatePostRight", 181, (1.8, 1.75, 25), (0.5, 3.5, 0.5), "ff7a5232"),
        solid("GateLintel", 182, (0, 3.7, 25), (4.1, 0.4, 0.5), "ff7a5232"),
        exit_zone("ExitGate", 183, (0, 1.4, 25), (3.0, 2.2, 1.5), EXIT_LEVEL),
        node("NodePickObject", head("BellYardPicker", 90)),
    ]


def court_nodes():
    return [
        level_info("LogicThreeDemoExitInfo",
                   "Back court: walls on three sides and a dark alcove at the end; the alcove's way on leads "
                   "nowhere, so walking into it goes back to the menu.",
                   "0.700000, 0.700000, 0.740000, 1.000000", "0.300000, 0.300000, 0.360000, 1.000000"),
        player_start(),
        solid("Floor", FLOOR, (0, -0.5, 8), (20, 1, 24), "ff8a8270", extra=[("enum", "SoundMaterial01", "Rock")]),
        solid("WallLeft", 101, (-6, 2.5, 8), (1, 5, 24), "ffc0aa88"),
        solid("WallRight", 102, (6, 2.5, 8), (1, 5, 24), "ffc0aa88"),
        solid("WallBack", 103, (0, 2.5, 19), (12, 5, 1), "ffc0aa88"),
        solid("Alcove", 104, (0, 1.5, 18.2), (3, 3, 0.6), "ff2a2630"),
        scenery("Lantern", 105, (3.5, 3.2, 18.3), (0.5, 0.7, 0.4), "fff0d070"),
        exit_zone("DeadEnd", 110, (0, 1.4, 16.5), (3.0, 2.2, 2.0), NO_NEXT_LEVEL),
    ]


# ---- fuzz seeds ------------------------------------------------------------------------------------------

FUZZ_SEEDS = "fuzz/seeds/trigger_level"
# Plausible settings per condition type, by index (0 to 17).
SEED_CONDITIONS = [
    ("Manual Activation Only", []),
    ("Immediately", []),
    ("On Object Inside", [("enum", "BoundType", "Box"), ("expression", "PhysicsObjectIDs", "201")]),
    ("On Object Outside", [("enum", "BoundType", "Box"), ("expression", "PhysicsObjectIDs", "201")]),
    ("On Object Distance", [("enum", "AttributeAction", "On Condition"), ("ids", "CenterObjectIDs", "200"),
                            ("expression", "CompareObjectIDs", "201"), ("float", "DistanceRangeStart", "20.000000"),
                            ("float", "DistanceRangeEnd", "6.000000")]),
    ("On Object Velocity", [("expression", "PhysicsObjectIDs", "201"), ("float", "LinearVelocity", "0.500000"),
                            ("enum", "AngularCompareMode", "Less Than"), ("float", "AngularVelocity", "1.000000")]),
    ("On Object Collision", [("expression", "TargetObjectIDs", "200"), ("expression", "ColliderIDs", "201"),
                             ("enum", "CollisionAction", "Is Colliding"), ("enum", "ThresholdType", "Colliders"),
                             ("float", "CollisionThreshold", "0.100000"), ("bool", "ApplyEventPerObject", "true"),
                             ("string", "TargetRequiredTags", "Bell"), ("bool", "LogAdditionalInfo", "true")]),
    ("On Object Physics State", [("expression", "PhysicsObjectIDs", "201"), ("enum", "PhysicsState", "Dynamic"),
                                 ("bool", "ApplyEventPerObject", "true")]),
    ("On Object Attribute", [("enum", "AttributeAction", "On Condition"), ("expression", "CompareObjectIDs", "200,201"),
                             ("bool", "ApplyEventPerObject", "true"), ("enum", "CompareAction", "Contains"),
                             ("string", "CompareAttributeName", "Tags"), ("enum", "CompareAttributeType", "string"),
                             ("string", "CompareAttributeValue", "Wet")]),
    ("On Variable Condition", [("expression", "VariableID", "203"), ("enum", "CompareAction", "Greater Than"),
                               ("string", "CompareValue", "0")]),
    ("On Quest Condition", [("string", "ConditionQuestName", "LightTheLanterns"), ("int", "ConditionQuestStage", "1")]),
    ("On Game Save Attribute", [("string", "GameAttributeName", "Lamps"), ("float", "GameAttributeValue", "2.0")]),
    ("On Player Input", [("enum", "PlayerInput", "Player Action"), ("string", "PlayerActionName", "Interact"),
                         ("enum", "InputCondition", "On Released"), ("bool", "IgnoreLocks", "true")]),
    ("On Event", [("string", "EventName", "Fuzz"), ("bool", "ResolveImmediately", "true")]),
    ("On Active Voice", [("enum", "VoiceAction", "On Voice Stop"), ("string", "VoiceTrackName", "A,B"),
                         ("int", "SubtitleID", "-3")]),
    ("On Object Picked", [("expression", "PhysicsObjectIDs", "201"), ("enum", "PickAction", "Is In View"),
                          ("float", "VisionConeAngle", "40.000000"), ("float", "VisionConeAngleY", "20.000000"),
                          ("float", "LeniencyDuration", "2.000000")]),
    ("On Animation", [("expression", "AnimatedObjectID", "201"), ("string", "AnimationName", "Walk"),
                      ("string", "AnimationFrames", "100,0,,5"), ("bool", "UseCharacterProfile", "true")]),
    ("On Level Deserialization", []),
]
# Plausible settings per action type, by index (0 to 29).
SEED_ACTIONS = [
    ("Nothing", []),
    ("Set Object Property", [("expression", "ObjectIDs", "201"), ("enum", "PropertyName", "Physics Property"),
                             ("enum", "PhysicsPropertyName", "Mass"), ("float", "PropertyValue", "3.000000")]),
    ("Change Attribute", [("expression", "ObjectIDs", "201"), ("enum", "ChangeAttributeAction", "Add"),
                          ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Tags"),
                          ("enum", "AttributeType", "string"), ("string", "AttributeValue", "Wet")]),
    ("Change Animation", [("expression", "ObjectIDs", "201"), ("string", "AnimationName", "Walk")]),
    ("Change Material", [("expression", "ObjectIDs", "201"), ("bool", "ApplyToAllMaterials", "false"),
                         ("int", "MaterialIndex", "-1"), ("enum", "MaterialAction", "Set Diffuse Color"),
                         ("color", "NewColor", "ffff0000")]),
    ("Change Mesh", [("ids", "ObjectID", "201"), ("path", "NewMeshFileName", "../Outside.b3d"),
                     ("bool", "PreloadAssets", "false")]),
    ("Change Character State", [("expression", "ObjectIDs", "201")]),
    ("Play Sound", [("enum", "SoundAction", "Play Event"), ("string", "SoundEventName", BELL_EVENT),
                    ("expression", "SoundPositionID", "200"), ("enum", "SoundMaterial", "Default")]),
    ("Change Music", [("enum", "MusicAction", "Set Background Music"), ("string", "MusicEventName", "event:/Music/Theme"),
                      ("float", "TransitionTime", "1.000000"), ("bool", "IsOneShot", "true")]),
    ("Move Object", [("expression", "ObjectIDs", "201")]),
    ("Spawn Object", [("expression", "ObjectIDs", "201")]),
    ("Add Force", [("expression", "ObjectIDs", "201")]),
    ("Run Trigger", [("enum", "RunTriggerType", "Shuffle"), ("expression", "ObjectIDs", "300,301,302,9999"),
                     ("bool", "SetConditionMet", "true"), ("ids", "ObjectIDListVarID", "203"),
                     ("ids", "TriggeredObjectStoreVarID", "204")]),
    ("Reset Trigger", [("ids", "ObjectIDs", "300,301"), ("bool", "IgnoreExistingCollisions", "false")]),
    ("Cancel Trigger", [("expression", "ObjectIDs", "300")]),
    ("Change Inventory", [("enum", "InventoryAction", "Set Quantity"),
                          ("path", "DefinitionPath", "Content/Definitions/Lantern.xml"), ("int", "Quantity", "1")]),
    ("Level CheckPoint", [("ids", "ObjectID", "205")]),
    ("Change Variable", [("ids", "ObjectIDs", "203"), ("enum", "VariableAction", "Add"),
                         ("string", "VariableValue", "1")]),
    ("Change Quest", [("string", "QuestName", "LightTheLanterns"), ("enum", "QuestState", "Active")]),
    ("Change Game Attribute", [("string", "GameAttributeName", "Lamps"), ("float", "GameAttributeValue", "1.0")]),
    ("Player Controls", [("enum", "ToggleControlType", "Gameplay Controls"), ("bool", "ControlEnabled", "false")]),
    ("Send Event", [("string", "EventName", "Fuzz")]),
    ("Custom Logic", []),
    ("Set Camera", [("ids", "CameraID", "9999"), ("float", "CamTransitionSpeed", "2.000000"),
                    ("bool", "ForceCrossfade", "true")]),
    ("Change UI", [("enum", "UIElement", "Inventory"), ("enum", "UIAction", "Show"), ("bool", "AllowBack", "false"),
                   ("string", "InventoryCategory", "Item"), ("ids", "ResultVariableID", "204"),
                   ("ids", "OnSelectTriggerID", "300"), ("string", "StringTitle", "$AlertDonationTitle")]),
    ("Run Transition", [("enum", "TransitionType", "CameraWet"), ("bool", "CameraTransition", "true"),
                        ("float", "TransitionInLength", "0.500000"), ("float", "HoldLength", "1.000000")]),
    ("Change Notification", [("enum", "NotificationAction", "Show Notification"),
                             ("string", "NotificationName", "Fuzz"), ("float", "NotificationDuration", "3.000000")]),
    ("Change Time Scale", []),
    ("End Level", end_level(NOWHERE)),
    ("Unlock Achievement", []),
]


def seed_scene(triggers):
    """Two boxes (one dropping onto the other), a variable, a checkpoint and three trigger
    targets, beside the triggers given."""
    return [
        level_info("TriggerSeedInfo", "Fuzz seed.", "0.5, 0.5, 0.5, 1", "0.3, 0.3, 0.3, 1"),
        node("PhysicsObject", head("Base", 200, (0, 0, 0)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(4, 1, 4)), ("enum", "PhysicsState", "Static"),
            ("string", "Tags", "Bell")]),
        node("PhysicsObject", head("Drop", 201, (0, 2, 0)) + [
            ("enum", "BoundType", "Sphere"), ("float", "Radius", "0.5"), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "1.0"), ("bool", "IsPickable", "true")]),
        node("VariableObject", head("List", 203) + [("enum", "VariableType", "Integer"),
                                                   ("float", "VariableValue", "1.000000")]),
        node("VariableObject", head("Store", 204) + [("enum", "VariableType", "Integer")]),
        node("CheckpointObject", head("Stone", 205)),
    ] + [trigger("Target%d" % k, 300 + k, "Manual Activation Only", "Nothing", []) for k in range(3)] + triggers


def write_fuzz_seeds(root):
    folder = root / FUZZ_SEEDS
    folder.mkdir(parents=True, exist_ok=True)
    conditions = [trigger("Condition%d" % k, 400 + k, name, "Nothing", settings, (0, 1, 0), (3, 3, 3))
                  for k, (name, settings) in enumerate(SEED_CONDITIONS)]
    actions = [trigger("Action%d" % k, 500 + k, "Immediately", name, settings, (0, 1, 0))
               for k, (name, settings) in enumerate(SEED_ACTIONS)]
    # Refused values: not-finite thresholds, angles, distances and durations, and a next level,
    # a picture and a transition texture outside the content folder.
    odd = [
        trigger("NanVelocity", 600, "On Object Velocity", "Play Sound",
                [("expression", "PhysicsObjectIDs", "201"), ("float", "AngularVelocity", "nan")]),
        trigger("InfCollision", 601, "On Object Collision", "Nothing",
                [("expression", "TargetObjectIDs", "200"), ("float", "CollisionThreshold", "inf")]),
        trigger("NanCone", 602, "On Object Picked", "Nothing",
                [("enum", "PickAction", "Is In View"), ("float", "VisionConeAngle", "nan"),
                 ("float", "LeniencyDuration", "-inf")]),
        trigger("OutsideLevel", 603, "Immediately", "End Level", end_level("../../etc/passwd.irr")),
        trigger("OwnParent", 605, "Immediately", "Set Object Property",
                [("expression", "ObjectIDs", "200"), ("enum", "PropertyName", "Parent"),
                 ("ids", "ParentObjectID", "200")]),
        trigger("NanMass", 606, "Immediately", "Set Object Property",
                [("expression", "ObjectIDs", "201"), ("enum", "PropertyName", "Physics Property"),
                 ("enum", "PhysicsPropertyName", "Friction"), ("float", "PropertyValue", "nan")]),
        trigger("SelfEvent", 604, "On Event", "Nothing", [("string", "EventName", "Fuzz"),
                                                          ("bool", "ResolveImmediately", "true")]),
        trigger("OutsidePicture", 605, "Immediately", "Change UI",
                [("enum", "UIElement", "Notice"), ("path", "ImagePath", "/etc/passwd")]),
        trigger("OddTransition", 606, "Immediately", "Run Transition",
                [("float", "TransitionSpeed", "0"), ("float", "TransitionOutLength", "nan"),
                 ("path", "TransitionTexturePath", "../../secret.dds"), ("path", "TransitionTexturePath3", "Content/x.dds")]),
    ]
    # The ready-made volumes: a camera volume whose entries have an id 0, a gap and a speed that
    # is no number, and a force volume whose file names another condition and action.
    volumes = [
        node("CameraTriggerVolume", head("Porch", 700, (0, 1, 0)) + [
            ("bool", "AllowManualCamera", "true"), ("int", "PrevCamVolume1", "701"),
            ("float", "TransitionSpeed1", "2.000000"), ("bool", "UseCrossfade1", "true"),
            ("int", "PrevCamVolume2", "0"), ("int", "PrevCamVolume3", "701"), ("float", "TransitionSpeed3", "nan"),
            ("int", "PrevCamVolume5", "9999")]),
        node("CameraTriggerVolume", head("Yard", 701, (0, 1, 30))),
        node("ForceVolume", head("Fan", 702, (0, 1, 0)) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "End Level"),
            ("expression", "PhysicsObjectIDs", "201"), ("expression", "ExcludedObjectIDs", "200")]),
    ]
    made = []
    for name, triggers in (("every_condition.irr", conditions), ("every_action.irr", actions), ("odd_values.irr", odd),
                           ("volumes.irr", volumes)):
        write_scene(folder / name, seed_scene(triggers))
        made.append(folder / name)
    return made


LEVEL_ROW = ('\t<Level path="%s" title="The Bell Yard" description="A bell, a lever, three lamps and a gate." />'
             % LEVEL)
EXIT_ROW = ('\t<Level path="%s" title="The Back Court" description="A dead end behind the bell yard." '
            'isHidden="1" />' % EXIT_LEVEL)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = [sounds.write_wav(root / SOURCE / name, make()) for name, make in SOUNDS.values()]
    made += add_to_manifest(root) + write_models(root)
    write_scene(root / LEVEL, yard_nodes())
    write_scene(root / EXIT_LEVEL, court_nodes())
    irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)
    made += [root / LEVEL, root / EXIT_LEVEL, irr_scene.add_level_row(root, EXIT_LEVEL, EXIT_ROW)]
    made += write_fuzz_seeds(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
