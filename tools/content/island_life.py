"""What brings the island's three levels to life beyond their paths, for the level makers
(make_controls_course.py, make_journal2_content.py, make_camp_level.py), each of which adds its
level's share:

  the course   a painted sign with the lane's name at the start; ripples and a leaf running
               down the stream; a clock over the sprint lane, started as the player steps onto
               it, that a sprint to the lane's far end beats (the "Sprinter" achievement, kept
               in the save, turns its digits green); the crouch hint goes as soon as the player
               crouches; behind the start a view from high behind the player over the whole
               lane; reeds on the stream's banks that bow while the player wades it; the exit
               gate's two wings, which swing open on their hinges as the player pushes through
  the forest   a shaft of sunlight falling through the pines onto the stump; a songbird
               circling over the clearing; a butterfly flitting along a path round Marnetta,
               turning back when the player steps up to her; a flower on her head and a little
               cloud over her while she speaks; the dozing pelloquin snoring a bubble at each
               breath; a sunflower by the path turning its head after the player; a pine cone
               dropping from a low bough as the player walks under it; the mossnib walking its
               loop over the clearing's navigation mesh, round a log fallen in its middle; a
               weather cycle: a shower a minute and a quarter after the player comes, which
               clears half a minute later, and again every three minutes
  the camp     the camp's tune as the player arrives (and again after a saved game is
               loaded); a lantern flickering by the west tent and embers glowing in the fire; a
               weather vane on a pole that turns after the shifting wind; pinwheels spinning
               by the tents; a heron gliding over them, dropping a feather now and then; a picnic laid out in a corner; and a lookout rock in the south-west corner: stepping onto it
               flies the view over the camp for a few seconds with the controls off and saving
               suspended (Jump cuts it short), then hands view, controls and saving back, the
               "Far Look" achievement the
               first time; and a ball in the south-east corner to kick about, which thuds against
               the fence, is cheered when kicked hard, is blown back by a draught in the gate and
               comes back to its place when it falls off the camp's edge

and writes the stream's ripple texture (Content/Textures/Island/Ripples.dds), the gate's wing
(Content/Models/Island/GateWing.obj and its picture), the picnic's
scene (Content/Levels/Island/CampPicnic.irr), the sign's words ("$CourseSignTitle" in each
language's SubstituteLiterals.xml) and the kick's notice ("CampBallKick" in each language's
Notifications.xml). Every id here lies in
1300 .. 1399, which the levels leave free. Everything comes from fixed numbers, so the files
come out the same every run."""
import math
from pathlib import Path
from xml.sax.saxutils import quoteattr

import write_dds
from irr_scene import add_lines, class_object, head, look, node, vec

RIPPLES = "Content/Textures/Island/Ripples.dds"
FLICKER = "Content/Textures/Demo/Flicker.xml"  # tools/content/make_demo_level.py's flame flip-book
FONT = "Content/Fonts/DejaVuSans.ttf"
MUSIC = "event:/Music/Theme"
BLACK = "Content/Models/Editor/Black.dds"
GATE_LEAF = "Content/Models/Island/GateWing.obj"
REED = "Content/Models/Demo/Stalk.x"  # tools/content/make_skinned_demo.py: sways 0-40, bows 40-60
SIGN_TITLE = {"English": "The Training Lane", "Russian": "Тренировочная аллея"}
# The sprint: the clock's seconds, set as the player steps onto the lane. Sprinting (twice the
# walking speed) takes about two of them to the lane's far end, walking about four.
SPRINT_SECONDS = 3.0
SPRINT_BEATEN = "CourseSprintBeaten"  # the save's record of a sprint that beat the clock
# The camp's view from the lookout: how long it lasts, and the event its end sends.
VIEW_SECONDS = 7.0
VIEW_SEEN = "CampViewSeen"
INFO_ID = 998  # the id every level's settings object takes
PICNIC = "Content/Levels/Island/CampPicnic.irr"
# The picnic's hamper, shut and opened, each with its picture beside it (<name>_D.dds).
HAMPERS = "Content/Models/Island/"
HAMPER_SHUT, HAMPER_OPEN = HAMPERS + "HamperShut.obj", HAMPERS + "HamperOpen.obj"
# The camp's ball: where it rests, and the notice a hard kick brings.
BALL_AT = (11.0, 0.35, -5.0)
KICK = "CampBallKick"
KICK_TEXT = {"English": "What a kick!", "Russian": "Вот это удар!"}
THUD = "event:/Foley/Player/FallThud"
RUSTLE = "event:/Foley/Player/Land"
# The forest's navigation mesh, which the mossnib walks on, and the log in the middle of its loop.
CLEARING_NAV_MESH, FALLEN_LOG = 1362, 1363
CLEARING_NAV_FILE = "Content/NavMesh/Forest_Inner_1362_ClearingPaths.xml"
# The forest's weather: clear as the player arrives, a shower FOREST_SHOWER_START seconds in that
# lasts FOREST_SHOWER_LENGTH, then clear until the cycle comes round again; the ids it takes.
FOREST_SHOWER_START, FOREST_SHOWER_LENGTH, FOREST_WEATHER_CYCLE = 75.0, 30.0, 180.0
FOREST_WEATHER = 1380
TIME_MANAGER = "Content/Levels/TimeManager.irr"  # with it in the level the weather's time counts
# The heron's feathers: the class each one is, and the ids the spawned ones take from.
FEATHER = "Content/Classes/Island/Feather.irr"
FEATHER_BASE_ID = 1390

WOOD, DARK_WOOD, STONE, CANVAS = "ff7a5232", "ff4a3220", "ff8e8a84", "ffd8c89c"
WATER = (79, 134, 184)  # the course's stream


def trigger(name, ident, condition, action, settings, position=(0, 0, 0), scale=(1, 1, 1), children=()):
    return node("TriggerObject", head(name, ident, position, scale=scale) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings),
        children=children)


def player_zone(name, ident, player, at, size, action, settings, condition="On Object Inside", children=()):
    return trigger(name, ident, condition, action, [("enum", "BoundType", "Box"),
                                                    ("expression", "PhysicsObjectIDs", player)] + list(settings),
                   at, size, children)


def timed(name, ident, delay, action, settings):
    """One more action of its parent's firing, run the seconds given after it."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("float", "EventDelay", "%f" % delay), ("enum", "OnTriggerEvent", action)] + list(settings))


def animator(kind, settings):
    return [("string", "Type", kind), ("bool", "Enabled", "true")] + list(settings)


def unlit_cube(name, ident, position, size, colour, texture=None, animators=()):
    """A look (an unlit box of its colour) with a picture and animators of its own."""
    cube = look(name, ident, position, size, colour)
    if texture:
        cube["materials"][0].append(("texture", "Texture1", texture))
    cube["animators"] = list(animators)
    return cube


# ---- the course ----------------------------------------------------------------------------------------------


def course_life(player, stream, sprint, exit_z):
    """The course's share: stream is its (z from, z to), sprint the sprint lane's; the exit gate
    stands at exit_z."""
    middle = sum(stream) / 2
    clock = 1330
    return [
        # The sign by the start, on the left of the lane, read from the start pad.
        node("SceneObject", head("CourseSignPost", 1300, (-2.6, 0.0, 5.0)), children=[
            look("CourseSignPostLook", 1301, (0, 1.1, 0.1), (0.15, 2.2, 0.15), DARK_WOOD),
            look("CourseSignBoard", 1302, (0, 2.3, 0.05), (2.6, 0.7, 0.08), "ffe8dcb8")]),
        node("TextObject", head("CourseSign", 1303, (-2.6, 2.22, 4.98), scale=(0.05, 0.05, 0.05)) + [
            ("path", "FontPath", FONT), ("int", "FontSize", "48"), ("string", "Text", "$CourseSignTitle"),
            ("bool", "FaceCamera", "false"), ("bool", "ScaleToCamera", "false"),
            ("enum", "HorizontalAlign", "Center")]),
        # The stream's water with ripples running down it, under its stones.
        unlit_cube("StreamRipples", 1310, (0.0, 0.022, middle), (8.0, 0.004, stream[1] - stream[0]), "ffffffff",
                   texture=RIPPLES,
                   animators=[animator("animateUVs", [("vector2d", "TranslationSpeed", "0.000000, 0.350000")])]),
        # The sprint clock: stepping onto the lane sets it going, and reaching the far end while it
        # still runs is a sprint that beat it.
        node("VariableObject", head("SprintClock", clock) + [
            ("enum", "VariableObjectType", "Timer"), ("enum", "VariableType", "Float"),
            ("float", "VariableValue", "0.000000"), ("vector2d", "VariableRange", "0.000000, %.6f" % SPRINT_SECONDS),
            ("float", "TimerMultiplier", "-1.000000")]),
        node("SceneObject", head("SprintClockPost", 1331, (3.4, 0.0, sprint[0] + 1.0)), children=[
            look("SprintClockPostLook", 1332, (0, 1.2, 0), (0.15, 2.4, 0.15), DARK_WOOD)]),
        node("BillboardObject", head("SprintClockFace", 1333, (3.4, 2.8, sprint[0] + 1.0)) + [
            ("enum", "BillboardType", "Timer"), ("expression", "TimerVariableIDs", str(clock)),
            ("float", "Width", "1.000000"), ("float", "Height", "1.000000")],
            materials=[[("enum", "Type", "trans_alphach"), ("bool", "Lighting", "false"),
                        ("bool", "ZWriteEnable", "false")]]),
        player_zone("SprintStart", 1334, player, (0.0, 1.5, sprint[0] + 1.0), (8.0, 3.0, 2.0), "Change Variable", [
            ("ids", "ObjectIDs", str(clock)), ("enum", "VariableAction", "Set Value"),
            ("string", "VariableValue", "%g" % SPRINT_SECONDS)]),
        player_zone("SprintBeaten", 1335, player, (0.0, 1.5, sprint[1] - 1.0), (8.0, 3.0, 2.0), "Unlock Achievement", [
            ("expression", "TriggerStartExpression", "SprintClock"), ("enum", "AchievementID", "Sprinter"),
            ("bool", "OnceCondMetAlwaysMet", "true")], children=[
            timed("SprintRecorded", 1339, 0.0, "Change Game Attribute", [
                ("enum", "SaveAttributeCategory", "Save"), ("enum", "SaveAttributeType", "int"),
                ("enum", "SaveAttributeAction", "Set Value"), ("string", "SaveAttributeName", SPRINT_BEATEN),
                ("float", "SaveAttributeValue", "1.000000")])]),
        # Once the save knows the clock was beaten, the clock's digits are green, on every visit.
        trigger("SprintClockGreen", 1341, "On Game Save Attribute", "Change Material", [
            ("enum", "GameAttributeCategory", "Save"), ("enum", "GameAttributeType", "int"),
            ("string", "GameAttributeName", SPRINT_BEATEN), ("enum", "VariableComparison", "Greater Than"),
            ("float", "GameAttributeValue", "0.000000"), ("bool", "OnceCondMetAlwaysMet", "true"),
            ("expression", "ObjectIDs", "1337"), ("bool", "ApplyToAllMaterials", "true"),
            ("enum", "MaterialAction", "Set Diffuse Color"), ("color", "NewColor", "ff1e8a2a")]),
        # The clock's seconds on a board under it, for a player who looks at the post.
        look("SprintClockBoard", 1336, (3.4, 2.1, sprint[0] + 1.05), (1.0, 0.4, 0.06), "ff2a2a2e"),
        node("TextObject", head("SprintClockDigits", 1337, (3.4, 2.06, sprint[0] + 1.0), scale=(0.04, 0.04, 0.04)) + [
            ("path", "FontPath", FONT), ("int", "FontSize", "48"), ("string", "Text", "--:--"),
            ("bool", "FaceCamera", "false"), ("bool", "ScaleToCamera", "false"),
            ("enum", "HorizontalAlign", "Center")]),
        node("DataBindingObject", head("SprintClockShown", 1338) + [
            ("ids", "SourceID", str(clock)), ("string", "SourceName", "VariableValue"),
            ("ids", "DestinationID", "1337"), ("string", "DestinationName", "Text"),
            ("enum", "TransformType0", "Float to Timer"), ("enum", "TransformType1", "None")]),
        # A leaf drifting down the stream, over and over.
        unlit_cube("DriftingLeaf", 1311, (4.0, 0.03, middle - 2.0), (0.28, 0.01, 0.18), "ffb08a30", animators=[
            animator("moveStraight", [("vector3d", "Start", vec(4.0, 0.03, middle - 2.0)),
                                      ("vector3d", "End", vec(-4.0, 0.03, middle - 1.2)),
                                      ("float", "TimeToComplete", "7.000000"), ("bool", "Loop", "true"),
                                      ("bool", "PingPong", "false"), ("bool", "EaseInOut", "false")])]),
        # The crouch hint stays only until the player crouches.
        trigger("CrouchLearnt", 1340, "On Player Input", "Change Notification", [
            ("enum", "PlayerInput", "Player Action"), ("string", "PlayerActionName", "Crouch"),
            ("enum", "InputCondition", "On Pressed"), ("enum", "NotificationAction", "Hide Notification"),
            ("string", "NotificationName", "CourseCrouch")]),
        *stream_reeds(player, stream),
        *lane_view(player),
        *gate_wings(exit_z),
    ]


# A gate's wing: its width, its height (its top stays in view of a player pushing it, who thus
# sees it swing aside) and where its middle stands above the ground.
GATE_LEAF_SIZE, GATE_LEAF_MIDDLE = (1.7, 2.4, 0.08), 1.3


def gate_leaf_boxes():
    """A gate's wing of boxes round its middle: three rails and five slats."""
    w, h, d = GATE_LEAF_SIZE[0] / 2, GATE_LEAF_SIZE[1] / 2, GATE_LEAF_SIZE[2] / 2
    boxes = [((-w, h - 0.45, -d), (w, h - 0.3, d)), ((-w, -0.08, -d), (w, 0.08, d)),
             ((-w, 0.3 - h, -d), (w, 0.45 - h, d))]
    for k in range(5):
        x = -w + 0.1 + k * (2 * w - 0.2) / 4
        boxes.append(((x - 0.09, -h, -d * 0.6), (x + 0.09, h, d * 0.6)))
    return boxes


def gate_wings(exit_z):
    """The exit gate's two wings, each swinging either way on a hinge a hand's breadth off its
    post: the player pushes them open walking through."""
    def wing(name, ident, x, hinge_left):
        return node("AdvancedPhysicsObject", head(name, ident, (x, GATE_LEAF_MIDDLE, exit_z)) + [
            ("string", "MeshFileName", GATE_LEAF), ("enum", "BoundType", "Box"),
            ("vector3d", "BoxExtents", vec(*GATE_LEAF_SIZE)), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "3.000000"), ("float", "AngularDamping", "1.000000"),
            ("enum", "AdvancedType", "Door"), ("bool", "DoorOpensLeft", "true" if hinge_left else "false"),
            ("bool", "DoorOpensBothWays", "true")])

    return [wing("GateWingWest", 1349, -0.9, True), wing("GateWingEast", 1350, 0.9, False)]


def reed(name, ident, position, yaw):
    """A reed by the stream: the swaying stalk, its clip set by its two frame animators (1 sways
    it, on from the start; 2 bows it once, when a trigger switches it on)."""
    clip = [("enum", "LoopFrames", "True"), ("int", "StartFrame", "0"), ("int", "EndFrame", "40"),
            ("float", "BlendTime", "0.000000")]
    bow = [("enum", "LoopFrames", "False"), ("int", "StartFrame", "40"), ("int", "EndFrame", "60"),
           ("float", "BlendTime", "0.000000")]
    return node("PhysicsObject", head(name, ident, position, (0, yaw, 0), (0.45, 0.45, 0.45)) + [
        ("string", "MeshFileName", REED), ("enum", "BoundType", "None"), ("float", "AnimFPS", "30.000000")],
        animators=[[("string", "Type", "animateFrame"), ("int", "ID", "1"), ("bool", "Enabled", "true")] + clip,
                   [("string", "Type", "animateFrame"), ("int", "ID", "2"), ("bool", "Enabled", "false")] + bow])


def stream_reeds(player, stream):
    """Reeds on both banks of the stream that bow as the player wades in, and sway again once
    the player is out of the water."""
    reeds = "1342,1343,1344"
    middle = sum(stream) / 2
    wading = (0.0, 1.5, middle)
    size = (8.0, 3.0, stream[1] - stream[0])

    def switch(animator):
        return [("enum", "AnimationType", "Animator"), ("expression", "AnimatedObjectIDs", reeds),
                ("bool", "ApplyToAllAnimators", "false"), ("string", "AnimatorIDs", animator),
                ("bool", "AnimatorEnabled", "true"), ("enum", "ReverseAnimation", "Unchanged")]

    return [
        reed("StreamReedWest", 1342, (-3.5, 0.0, stream[0] + 1.5), 20),
        reed("StreamReedEast", 1343, (3.5, 0.0, middle + 1.0), -35),
        reed("StreamReedFar", 1344, (-3.4, 0.0, stream[1] - 1.0), 70),
        player_zone("ReedsBow", 1345, player, wading, size, "Change Animation", switch("2")),
        player_zone("ReedsSway", 1346, player, wading, size, "Change Animation", switch("1"),
                    condition="On Object Outside"),
    ]


def lane_view(player):
    """Behind the start, at the back of the start pad, the view rises behind the player and shows
    the whole lane ahead; it comes back down as the player walks on. The camera stands on the
    lane's middle line and looks at the player, so the keys still walk the player up the lane,
    and the player's own view comes back looking the way it looked."""
    camera = 1348
    return [
        node("CameraObject", head("LaneViewCamera", camera, (0.0, 8.0, -13.0)) + [
            ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
            ("enum", "CameraTargetMode", "Player")]),
        node("CameraTriggerVolume", head("LaneView", 1347, (0.0, 1.5, -4.75), scale=(8.0, 3.0, 5.5)) + [
            ("enum", "BoundType", "Box"), ("expression", "PhysicsObjectIDs", player),
            ("ids", "CameraID", str(camera)), ("float", "CamTransitionSpeed", "1.000000"),
            ("bool", "ForceCrossfade", "true"),
            ("bool", "UndoOnTriggerRevert", "true"), ("bool", "AllowManualCamera", "false")]),
    ]


def ripple_pixel(x, y, size):
    """The stream's water with soft light streaks across it, brighter where two waves meet."""
    u, v = x / size, y / size
    wave = math.sin(2 * math.pi * (v * 3 + 0.15 * math.sin(2 * math.pi * u * 2)))
    cross = math.sin(2 * math.pi * (v * 5 - u * 2 + 0.3))
    light = min(1.0, max(0.0, wave) ** 6 * 0.6 + max(0.0, cross) ** 10 * 0.4)
    return tuple(int(c + (235 - c) * light) for c in WATER) + (255,)


def write_course_files(root):
    """The ripple texture and the sign's words."""
    size = 64
    out = Path(root) / RIPPLES
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(size, size, [ripple_pixel(x, y, size) for y in range(size)
                                                        for x in range(size)], False))
    made = [out]
    import xmesh
    mesh = Path(root) / GATE_LEAF
    mesh.parent.mkdir(parents=True, exist_ok=True)
    lines = ["# A wing of the course's exit gate.", "# Written by tools/content/island_life.py."]
    mesh.write_text("\n".join(lines + xmesh.obj_box_lines(gate_leaf_boxes())) + "\n")
    texture = mesh.with_name(mesh.stem + "_D.dds")
    texture.write_bytes(write_dds.uncompressed(16, 16, planks(), False))
    made += [mesh, texture]
    for language, words in SIGN_TITLE.items():
        row = {"$CourseSignTitle": "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr("$CourseSignTitle"),
                                                                             quoteattr(words))}
        made.append(add_lines(Path(root) / "Content/Language" / language / "SubstituteLiterals.xml",
                              "</SubstituteLiterals>", row, substitute_key))
    return made


def planks(size=16):
    """Weathered boards: light and dark grain in streaks along them."""
    light, dark = (150, 112, 70), (118, 84, 50)
    return [(dark if (y * 7 + x // 5) % 6 == 0 else light) + (255,) for y in range(size) for x in range(size)]


def substitute_key(line):
    start = line.find('<SubstituteLiteral id="')
    if start < 0:
        return None
    start += len('<SubstituteLiteral id="')
    return line[start:line.find('"', start)]


# ---- the forest ----------------------------------------------------------------------------------------------


def forest_life(player, stump_at, resident_at, talk, dozer, dozer_at):
    """The forest's share: a shaft of light onto the stump, a songbird and a butterfly; talk is
    Marnetta's greeting (subtitle file, line), dozer the id of the dozing pelloquin at dozer_at."""
    sx, _, sz = stump_at
    rx, _, rz = resident_at
    path = [(rx - 2.5, 1.4, rz - 3.0), (rx + 2.0, 2.0, rz - 2.0), (rx + 2.5, 1.2, rz + 1.5), (rx - 2.0, 1.8, rz + 1.0)]
    # The path's points after its first, placed from it, and back to it to close the loop.
    after = path[1:] + path[:1]
    points = [node("SplineObject", head("ButterflyPath%d" % (k + 2), 1321 + k,
                                        tuple(b - a for a, b in zip(path[0], p))) + [("float", "Time", "%f" % (k + 1.0))])
              for k, p in enumerate(after)]
    return [
        node("VolumeLightObject", head("SunThroughThePines", 1300, (sx + 0.6, 9.0, sz + 0.4), (180, 0, 12),
                                       (2.2, 9.0, 2.2)) + [
            ("float", "lpDistance", "8.000000"), ("int", "subDivideU", "6"), ("int", "subDivideV", "6"),
            ("color", "footColor", "28fff4c0"), ("color", "tailColor", "00fff4c0"),
            ("vector3d", "lightDimension", vec(1.0, 1.2, 1.0))],
            materials=[[("enum", "Type", "trans_vertex_alpha"), ("bool", "Lighting", "false"),
                        ("bool", "ZWriteEnable", "false"), ("bool", "BackfaceCulling", "false")]]),
        # A songbird circling the clearing above the pines' feet, about once in twenty seconds.
        node("SceneObject", head("Songbird", 1310, (0.0, 8.0, 12.0)), animators=[animator("moveFlyCircle", [
            ("vector3d", "Center", vec(0.0, 8.0, 2.0)), ("float", "Radius", "10.000000"),
            ("float", "Speed", "0.000310"), ("vector3d", "Direction", vec(0, 1, 0))])], children=[
            look("SongbirdBody", 1311, (0, 0, 0), (0.35, 0.22, 0.22), "ff8a4a2a"),
            look("SongbirdWings", 1312, (0, 0.08, 0), (0.12, 0.04, 0.8), "ff5a3a22")]),
        # The butterfly's path round Marnetta, and the butterfly on it.
        node("SplineObject", head("ButterflyPath", 1320, path[0]) + [
            ("float", "Time", "0.000000"), ("bool", "UseTCBControls", "true")], children=points),
        node("SceneObject", head("Butterfly", 1325, path[0]), animators=[animator("animateSpline", [
            ("int", "ID", "1"), ("string", "SplineObjectID", "1320"), ("float", "TimeToComplete", "9.000000"),
            ("bool", "Loop", "true")]),
            # Its wings beat: the span narrows and opens again.
            animator("animateAttribute", [
                ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Scale"),
                ("enum", "AttributeType", "vector3d"), ("bool", "StartFromOriginalValue", "false"),
                ("vector3d", "StartValue", vec(1, 1, 1)), ("vector3d", "EndValue", vec(0.2, 1, 1)),
                ("float", "TimeToComplete", "0.150000"), ("bool", "Loop", "true"), ("bool", "PingPong", "true")])],
            children=[
            look("ButterflyWings", 1326, (0, 0, 0), (0.3, 0.02, 0.22), "fff0c030")]),
        # A flower tucked behind Marnetta's ear: it rides on her head as she moves.
        node("SceneObject", head("MarnettasFlower", 1329, (rx, 1.8, rz)), animators=[animator("attachToMeshBone", [
            ("string", "ParentID", "70"), ("string", "JointName", "Head"), ("bool", "UseCurrentJoint", "false")])],
            children=[look("MarnettasFlowerPetals", 1330, (0.18, 0.12, 0), (0.22, 0.06, 0.22), "fff4f0f8"),
                      look("MarnettasFlowerHeart", 1331, (0.18, 0.15, 0), (0.08, 0.04, 0.08), "fff0c020")]),
        # A player stepping up to Marnetta startles the butterfly, which turns back on its round
        # until the player goes.
        player_zone("ButterflyStartled", 1327, player, (rx, 1.5, rz), (8.0, 3.0, 8.0), "Change Animation",
                    startle("True")),
        player_zone("ButterflySettles", 1328, player, (rx, 1.5, rz), (8.0, 3.0, 8.0), "Change Animation",
                    startle("False"), condition="On Object Outside"),
        *speech_cloud(resident_at, talk),
        *snoring(dozer, dozer_at),
        *sunflower(player),
        *pine_cone(player),
        *mossnib_ways(),
        *forest_weather(),
    ]


def forest_weather():
    """The forest's weather cycle: the level's weather turns to rain a while after the player
    comes and clears again, over and over while the player stays. The level's settings object
    holds the weather: the rain falls round the player's view, the HUD's weather icon shows it
    and, seven seconds in, drops run down the lens of a player out under the sky. The time
    manager is the class the level's clock looks for to count how long the weather has lasted."""
    def weather(name, ident, delay, value):
        return timed(name, ident, delay, "Change Attribute", [
            ("expression", "ObjectIDs", str(INFO_ID)), ("enum", "ChangeAttributeAction", "Set Value"),
            ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Weather"),
            ("enum", "AttributeType", "enum"), ("enum", "ValueSource", "Literal Value"),
            ("enum", "AttributeValue", value)])

    return [
        class_object("TimeManager", FOREST_WEATHER, (0, -5, 0), TIME_MANAGER),
        trigger("ForestWeatherCycle", FOREST_WEATHER + 1, "Immediately", "Nothing", [
            ("float", "LimitTimePerRetrigger", "%f" % FOREST_WEATHER_CYCLE)], position=(0.0, -5.0, 0.0), children=[
            weather("ForestShowerStarts", FOREST_WEATHER + 2, FOREST_SHOWER_START, "Rain"),
            weather("ForestShowerEnds", FOREST_WEATHER + 3, FOREST_SHOWER_START + FOREST_SHOWER_LENGTH, "Clear")]),
    ]


def mossnib_ways():
    """The clearing's navigation mesh, which the mossnib walks its loop on (the ground, the bun's
    hedges and a log fallen in the middle of the loop, which the mesh leaves out). The mesh's
    file is baked from the level by build/tools/bake_navmesh Content/Levels/Forest_Inner.irr
    (docs/architecture.md), again whenever the pieces it names move."""
    log_at, log_size = (-9.25, 0.25, -8.75), (2.4, 0.5, 0.5)
    return [
        node("PhysicsObject", head("FallenLog", FALLEN_LOG, log_at) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*log_size)),
            ("enum", "PhysicsState", "Static"), ("enum", "SoundMaterial01", "Wood")],
            children=[look("FallenLogLook", 1364, (0, 0, 0), log_size, "ff6a4e32")]),
        node("NavMeshObject", head("ClearingPaths", CLEARING_NAV_MESH) + [
            ("bool", "SaveExternal", "true"), ("string", "NavMeshPath", CLEARING_NAV_FILE),
            ("string", "ObjectIDs", "100|150|151|152|%d" % FALLEN_LOG),
            # The mossnib's girth; small tiles keep the cells fine enough (sixty to a tile) that
            # the mesh lies within a few centimetres of the ground the creature stands on.
            ("float", "AgentRadius", "0.600000"), ("float", "AgentHeight", "1.000000"),
            ("float", "StepHeight", "0.300000"), ("float", "MinRegion", "2.000000"),
            ("float", "TileSize", "4.000000")]),
    ]


def speech_cloud(resident_at, talk):
    """A little cloud over Marnetta's head while she speaks: talk is her line's (subtitle file,
    line)."""
    rx, _, rz = resident_at
    cloud = 1340
    return [
        node("SceneObject", head("MarnettasSpeechCloud", cloud, (rx + 0.35, 2.45, rz), visible=False), children=[
            look("MarnettasSpeechCloudPuff", 1341, (0, 0, 0), (0.5, 0.3, 0.06), "fffafaf4"),
            look("MarnettasSpeechCloudTail", 1342, (-0.18, -0.2, 0), (0.1, 0.1, 0.05), "fffafaf4"),
            look("MarnettasSpeechCloudDots", 1343, (0, 0, -0.04), (0.3, 0.05, 0.02), "ff6a6a72")]),
        trigger("MarnettaSpeaking", 1344, "On Active Voice", "Set Object Property", [
            ("enum", "VoiceAction", "Is Voice Playing"), ("string", "VoiceTrackName", ""),
            ("string", "SubtitlePath", talk[0]), ("int", "SubtitleID", str(talk[1])),
            ("expression", "ObjectIDs", str(cloud)), ("enum", "PropertyName", "Visible"),
            ("bool", "PropertyValue", "true"), ("bool", "UndoOnTriggerRevert", "true")]),
    ]


def snoring(dozer, dozer_at):
    """The dozing pelloquin snores: each time its breath goes out (frame 20 of its idle clip) a
    bubble rises from its nose and sinks back."""
    x, _, z = dozer_at
    bubble = 1345
    nose, risen = (x, 0.7, z + 0.35), (x + 0.1, 1.5, z + 0.45)

    def move(to, seconds):
        return [("expression", "ObjectIDs", str(bubble)), ("enum", "MoveMode", "Manual"),
                ("vector3d", "TargetPosition", vec(*to)), ("vector3d", "TargetRotation", vec(0, 0, 0)),
                ("float", "MoveDuration", "%f" % seconds)]

    return [
        node("SceneObject", head("PelloquinSnore", bubble, nose), children=[
            look("PelloquinSnoreBubble", 1346, (0, 0, 0), (0.16, 0.16, 0.16), "ffd8ecf8")]),
        trigger("PelloquinBreathesOut", 1347, "On Animation", "Move Object", [
            ("expression", "AnimatedObjectID", str(dozer)), ("bool", "UseCharacterProfile", "true"),
            ("string", "AnimationName", "Idle"), ("string", "AnimationFrames", "20")] + move(risen, 0.6), children=[
            timed("PelloquinBreathesIn", 1348, 0.7, "Move Object", move(nose, 0.25))]),
    ]


def sunflower(player):
    """A sunflower west of the path whose head turns after the player: its top joint follows a
    nodding head that faces the player."""
    at, scale = (-2.6, 0.0, 1.5), 0.55
    top = (at[0], 2 * scale, at[2])  # the stalk's third joint: two segments up
    flower, marker, facing, nod = 1350, 1351, 1352, 1353
    return [
        node("SceneObject", head("SunflowerTop", marker, top)),
        node("SceneObject", head("SunflowerFacing", facing, top), animators=[animator("rotateTowards", [
            ("string", "TargetObjectID", player), ("bool", "LockY", "true"),
            ("float", "AngleLimitPerSecond", "90.000000")])], children=[
            node("SceneObject", head("SunflowerNod", nod, (0, 0, 0), (40, 0, 0)))]),
        node("PhysicsObject", head("Sunflower", flower, at, scale=(scale, scale, scale)) + [
            ("string", "MeshFileName", REED), ("enum", "BoundType", "None"), ("float", "AnimFPS", "30.000000")],
            animators=[animator("controlMeshBone", [
                ("int", "ID", "1"), ("enum", "ControlType", "Multiple Nodes"), ("float", "BlendAmount", "1.000000"),
                ("int", "JointCount", "3"), ("int", "JointPhysicsObjectID3", str(marker)),
                ("int", "OrientPhysicsObjectID3", str(nod))])]),
        node("SceneObject", head("SunflowerHead", 1354, top), animators=[animator("attachToMeshBone", [
            ("string", "ParentID", str(flower)), ("string", "JointName", "Top"), ("bool", "UseCurrentJoint", "false")])],
            children=[look("SunflowerPetals", 1355, (0, 1.0, 0.12), (0.9, 0.9, 0.08), "fff0c020"),
                      look("SunflowerHeart", 1356, (0, 1.0, 0.2), (0.45, 0.45, 0.06), "ff5a3a1a")]),
    ]


def pine_cone(player):
    """A pine cone hanging from a low bough over the path: it drops as the player walks under
    it, rustling down as it comes loose."""
    cone, at = 1357, (0.6, 2.5, 1.0)
    return [
        look("LowBough", 1358, (1.4, 2.75, 1.0), (2.4, 0.12, 0.5), "ff2f5a2c"),
        node("PhysicsObject", head("PineCone", cone, at) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(0.16, 0.24, 0.16)),
            ("enum", "PhysicsState", "Kinematic"), ("float", "Mass", "0.300000"),
            ("bool", "IgnorePlayerCollision", "true")],
            children=[look("PineConeLook", 1359, (0, 0, 0), (0.16, 0.24, 0.16), "ff6a4a2a")]),
        player_zone("UnderTheBough", 1360, player, (at[0], 1.5, at[2]), (2.0, 3.0, 2.0), "Set Object Property", [
            ("expression", "ObjectIDs", str(cone)), ("enum", "PropertyName", "Kinematic"),
            ("bool", "PropertyValue", "false"), ("bool", "OnceCondMetAlwaysMet", "true")]),
        trigger("PineConeDrops", 1361, "On Object Physics State", "Play Sound", [
            ("expression", "PhysicsObjectIDs", str(cone)), ("enum", "PhysicsState", "Dynamic"),
            ("bool", "ApplyEventPerObject", "true"),
            ("enum", "SoundAction", "Play Event"), ("string", "SoundEventName", RUSTLE),
            ("expression", "SoundPositionID", str(cone)), ("enum", "SoundMaterial", "None")]),
    ]


def startle(reversed_):
    """Change Animation settings that turn the butterfly's round back (or forward again)."""
    return [("enum", "AnimationType", "Animator"), ("expression", "AnimatedObjectIDs", "1325"),
            ("bool", "ApplyToAllAnimators", "false"), ("string", "AnimatorIDs", "1"), ("bool", "AnimatorEnabled", "true"),
            ("enum", "ReverseAnimation", reversed_)]


# ---- the camp ------------------------------------------------------------------------------------------------


def picnic_nodes():
    """The picnic's scene: a chequered blanket, a basket and two apples (looks only, so that
    nothing here stands in a player's way)."""
    parts = [look("PicnicBlanket", 10, (0, 0.015, 0), (2.4, 0.03, 1.8), "ffd8d0c0")]
    for row in range(3):
        for column in range(4):
            if (row + column) % 2 == 0:
                parts.append(look("PicnicCheck%d%d" % (row, column), 20 + 4 * row + column,
                                  (-0.9 + 0.6 * column, 0.032, -0.6 + 0.6 * row), (0.6, 0.004, 0.6), "ffc03a30"))
    parts += [look("PicnicBasket", 40, (0.6, 0.2, 0.3), (0.6, 0.35, 0.4), "ffa07838"),
              look("PicnicBasketHandle", 41, (0.6, 0.45, 0.3), (0.06, 0.2, 0.35), "ff7a5a28"),
              look("PicnicApple", 42, (-0.5, 0.1, -0.2), (0.14, 0.14, 0.14), "ffc8302a"),
              look("PicnicAppleGreen", 43, (-0.3, 0.1, 0.1), (0.14, 0.14, 0.14), "ff7ab030")]
    return parts


def hamper_boxes(opened):
    """A wicker hamper of boxes round its foot: the body, a handle, and the lid on top or, opened,
    standing up at the back."""
    boxes = [((-0.3, 0.0, -0.2), (0.3, 0.3, 0.2))]
    if opened:
        boxes += [((-0.32, 0.3, 0.2), (0.32, 0.74, 0.26)), ((-0.22, 0.3, -0.12), (0.22, 0.33, 0.12))]
    else:
        boxes += [((-0.32, 0.3, -0.22), (0.32, 0.36, 0.22)), ((-0.04, 0.36, -0.03), (0.04, 0.5, 0.03))]
    return boxes


def wicker(size=16):
    """Woven wicker: light and dark strands in a checker of short runs."""
    light, dark = (196, 152, 88), (150, 108, 56)
    return [(light if ((x // 4) + (y // 2)) % 2 == 0 else dark) + (255,) for y in range(size) for x in range(size)]


def feather_nodes():
    """A feather: a light body that the air holds up against most of its weight, so that it
    sinks slowly, drifting east; it lies too thin for a player to stumble on, and they pass
    through it."""
    return [node("PhysicsObject", head("Feather", 1) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(0.35, 0.03, 0.1)),
        ("enum", "PhysicsState", "Dynamic"), ("float", "Mass", "0.050000"), ("float", "Friction", "0.900000"),
        ("bool", "IgnorePlayerCollision", "true")],
        # The game's gravity is 55 down: the air holds up all but 2 of it.
        animators=[animator("physicsForce", [("vector3d", "Force", vec(0.4, 53.0, 0.0)),
                                             ("enum", "ForceMode", "Acceleration")])],
        children=[look("FeatherLook", 2, (0, 0, 0), (0.35, 0.03, 0.1), "fff0f0ea")])]


def write_camp_files(root):
    """The picnic's scene, its hamper's meshes, the feather's class and the kick's notice."""
    import xmesh
    from irr_scene import write_scene
    made = []
    for path, nodes in ((PICNIC, picnic_nodes()), (FEATHER, feather_nodes())):
        write_scene(Path(root) / path, nodes)
        made.append(Path(root) / path)
    for path, opened in ((HAMPER_SHUT, False), (HAMPER_OPEN, True)):
        mesh = Path(root) / path
        mesh.parent.mkdir(parents=True, exist_ok=True)
        lines = ["# The picnic hamper, %s." % ("opened" if opened else "shut"), "# Written by tools/content/island_life.py."]
        mesh.write_text("\n".join(lines + xmesh.obj_box_lines(hamper_boxes(opened))) + "\n")
        texture = mesh.with_name(mesh.stem + "_D.dds")
        texture.write_bytes(write_dds.uncompressed(16, 16, wicker(), False))
        made += [mesh, texture]
    return made + write_camp_texts(root)


def camp_ball(ident=1340):
    """A ball on the grass in the south-east corner for the player to kick about: it thuds
    against the fence, a hard kick is cheered, a draught in the gate keeps it in the camp, and
    one that falls off the camp's edge is back at its place."""
    ball, home = ident, ident + 1
    return [
        node("PhysicsObject", head("CampBall", ball, BALL_AT) + [
            ("enum", "BoundType", "Sphere"), ("float", "Radius", "0.350000"), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "4.000000"), ("float", "Friction", "0.600000"), ("float", "AngularDamping", "0.600000"),
            ("string", "Tags", "Ball")],
            children=[node("sphere", head("CampBallLook", ident + 10) + [
                ("float", "Radius", "0.350000"), ("int", "PolyCountX", "10"), ("int", "PolyCountY", "10")],
                materials=[[("enum", "Type", "solid"), ("color", "Diffuse", "ffe8d040"),
                            ("color", "Emissive", "ff6a5a18"), ("bool", "Lighting", "true")]])]),
        trigger("CampBallThud", ident + 2, "On Object Collision", "Play Sound", [
            ("expression", "TargetObjectIDs", "230,231,232,233"), ("expression", "ColliderIDs", str(ball)),
            ("enum", "CollisionAction", "On Collision"), ("enum", "ThresholdType", "All"),
            ("enum", "CollisionComparison", "Velocity"), ("float", "CollisionThreshold", "0.000000"),
            ("bool", "ApplyEventPerObject", "false"),
            ("enum", "SoundAction", "Play Event"), ("string", "SoundEventName", THUD),
            ("expression", "SoundPositionID", str(ball)), ("enum", "SoundMaterial", "None")]),
        trigger("CampBallKicked", ident + 3, "On Object Velocity", "Change Notification", [
            ("expression", "PhysicsObjectIDs", str(ball)), ("enum", "LinearCompareMode", "Greater Than"),
            ("float", "LinearVelocity", "4.000000"), ("enum", "AngularCompareMode", "Greater Than"),
            ("float", "AngularVelocity", "-1.000000"),
            ("enum", "NotificationAction", "Show Notification"), ("string", "NotificationName", KICK),
            ("float", "NotificationDuration", "3.000000"),
            ("enum", "StartAlignHoriz", "Right"), ("enum", "StartAlignVert", "Top"),
            ("enum", "EndAlignHoriz", "Right"), ("enum", "EndAlignVert", "Top")], children=[
            # The kick is seen in slow motion for a moment.
            timed("CampBallSlowMotion", ident + 6, 0.0, "Change Time Scale", [("float", "TimeScale", "0.400000")]),
            timed("CampBallFullSpeed", ident + 7, 0.4, "Change Time Scale", [("float", "TimeScale", "1.000000")])]),
        node("ForceVolume", head("GateDraught", ident + 4, (12.0, 1.0, 1.0), scale=(4.0, 2.0, 5.0)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "LinearForce", vec(-14, 0, 0)),
            ("enum", "LinearForceMode", "Acceleration"), ("enum", "ForceSource", "Default"),
            ("expression", "ExcludedObjectIDs", ""), ("expression", "RequiredTags", "Ball")]),
        # The camp's ground and the air over it: a ball outside it has fallen off the edge.
        trigger("CampBallLost", ident + 5, "On Object Outside", "Move Object", [
            ("enum", "BoundType", "Box"), ("expression", "PhysicsObjectIDs", str(ball)),
            ("expression", "ObjectIDs", str(ball)), ("enum", "MoveMode", "Manual"),
            ("vector3d", "TargetPosition", vec(*BALL_AT)), ("vector3d", "TargetRotation", vec(0, 0, 0)),
            ("float", "MoveDuration", "0.000000")], (0.0, 2.0, 3.0), (30.0, 8.0, 30.0)),
    ]


def write_camp_texts(root):
    """The kick's notice in each language."""
    import re
    made = []
    for language, text in KICK_TEXT.items():
        row = {KICK: '  <Notification name="%s" device="Mouse" text=%s/>\n  <Notification name="%s" device="Gamepad"/>'
               % (KICK, quoteattr(text), KICK)}
        made.append(add_lines(Path(root) / "Content/Language" / language / "Notifications.xml", "</Notifications>", row,
                              lambda line: (re.search(r'<Notification name="([^"]+)"', line) or [None, None])[1]))
    return made


def camp_life(player, player_camera, fire_at, resident_at):
    """The camp's share; player_camera names the player's own camera."""
    fx, fy, fz = fire_at
    lookout, lookout_size = (-10.5, 0.0, -7.0), (2.4, 2.6, 2.4)
    view, cutscene, dolly, heart = 1350, 1351, 1352, 1353
    playing = 1354
    # The flight: the dolly runs west to east along the camera's path below the camp's south
    # edge, and the camera follows it along its rail, high over the camp, looking at its heart.
    path = [(-12.0, 0.0, -10.0), (12.0, 0.0, -10.0)]
    rail = [(-12.0, 9.0, -9.0), (-4.0, 11.0, -4.0), (4.0, 11.0, -4.0), (12.0, 9.0, -9.0)]
    camera = node("CameraObject", head("CampViewCamera", view) + [
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Spline"), ("enum", "CameraTargetMode", "ObjectID"),
        ("ids", "TargetObjectID", str(heart)), ("float", "SplineDamping", "20.000000"),
        ("enum", "SplineEvaluation", "Object"), ("ids", "SplineEvalObjectID", str(dolly))], children=[
        node("CameraPathObject", head("CampViewPath%d" % (k + 1), 1360 + k, p) + [("float", "Time", "%f" % float(k))])
        for k, p in enumerate(path)] + [
        node("CameraSplineObject", head("CampViewRail%d" % (k + 1), 1365 + k, p) + [
            ("float", "Time", "%f" % (k / (len(rail) - 1)))]) for k, p in enumerate(rail)])
    controls = [("enum", "ToggleControlType", "Gameplay Controls")]
    saving = [("enum", "CustomLogic", "Suspend game saving.")]
    show = [
        timed("ViewControlsOff", 1371, 0.0, "Player Controls", controls + [("bool", "ControlEnabled", "false")]),
        # No game is saved while the view has the camera: a save would keep the player's
        # controls off.
        timed("ViewSavingOff", 1381, 0.0, "Custom Logic", saving + [("bool", "SavingEnabled", "false")]),
        timed("ViewCamera", 1372, 0.0, "Set Camera", [("ids", "CameraID", str(view)),
                                                      ("float", "CamTransitionSpeed", "0.000000")]),
        timed("ViewPlaying", 1373, 0.0, "Change Variable", [
            ("ids", "ObjectIDs", str(playing)), ("enum", "VariableAction", "Set Value"), ("string", "VariableValue", "1")]),
        timed("ViewFlight", 1374, 0.0, "Move Object", [
            ("expression", "ObjectIDs", str(dolly)), ("enum", "MoveMode", "Manual"),
            ("vector3d", "TargetPosition", vec(*path[1])), ("vector3d", "TargetRotation", vec(0, 0, 0)),
            ("float", "MoveDuration", "%f" % (VIEW_SECONDS - 0.8)), ("enum", "EaseCurve", "Sine"),
            ("enum", "EaseType", "Ease In/Out")]),
        timed("ViewDip", 1375, VIEW_SECONDS - 0.5, "Run Transition", [
            ("enum", "TransitionType", "Fade"), ("path", "TransitionTexturePath", BLACK),
            ("bool", "CameraTransition", "true"), ("float", "TransitionInLength", "0.300000"),
            ("float", "HoldLength", "0.100000"), ("float", "TransitionOutLength", "0.300000")]),
        # At the view's end (and after it when cut short): the player's camera, the controls,
        # the dolly back at its start for the next time, and word that the view was seen.
        timed("ViewCameraBack", 1376, VIEW_SECONDS, "Set Camera", [("ids", "CameraID", player_camera)]),
        timed("ViewControlsOn", 1377, VIEW_SECONDS, "Player Controls", controls + [("bool", "ControlEnabled", "true")]),
        timed("ViewSavingOn", 1382, VIEW_SECONDS, "Custom Logic", saving + [("bool", "SavingEnabled", "true")]),
        timed("ViewOver", 1378, VIEW_SECONDS, "Change Variable", [
            ("ids", "ObjectIDs", str(playing)), ("enum", "VariableAction", "Set Value"), ("string", "VariableValue", "0")]),
        timed("ViewDollyBack", 1379, VIEW_SECONDS, "Move Object", [
            ("expression", "ObjectIDs", str(dolly)), ("enum", "MoveMode", "Manual"),
            ("vector3d", "TargetPosition", vec(*path[0])), ("vector3d", "TargetRotation", vec(0, 0, 0)),
            ("float", "MoveDuration", "0.000000")]),
        timed("ViewSeen", 1380, VIEW_SECONDS, "Send Event", [("string", "SendEventName", VIEW_SEEN)]),
    ]
    vane_at = (3.5, 0.0, 15.5)
    lantern = node("SceneObject", head("TentLantern", 1305, (-5.55, 1.65, 8.8), visible=False), children=[
        unlit_cube("TentLanternFlame", 1328, (0, 0, 0), (0.3, 0.4, 0.3), "ffffffff",
                   texture=FLICKER.replace(".xml", ".dds"), animators=[animator("animateTexture", [
                       ("path", "AnimFilePath", FLICKER), ("float", "FramesPerSecond", "8.000000")])])])
    heron = [(-14.0, 11.0, 14.0), (0.0, 12.5, 20.0), (14.0, 11.0, 12.0), (6.0, 10.0, -12.0), (-10.0, 11.5, -10.0)]
    glide = []
    for k, point in enumerate(heron + heron[:1]):
        glide += [("vector3d", "Point%d" % (k + 1), vec(*point)), ("vector3d", "Rotation%d" % (k + 1), vec(0, 0, 0))]
    return [
        # A heron gliding round the camp high over the tents, once in twenty-four seconds.
        node("SceneObject", head("Heron", 1323, heron[0]), animators=[animator("moveSpline", [
            ("float", "TimeToComplete", "24.000000"), ("float", "Tightness", "0.500000"), ("bool", "Loop", "true"),
            ("bool", "PingPong", "false"), ("bool", "AnimateRotation", "false")] + glide)], children=[
            look("HeronBody", 1324, (0, 0, 0), (0.3, 0.25, 0.9), "ffd8d8d0"),
            look("HeronWings", 1325, (0, 0.1, 0), (2.2, 0.04, 0.45), "ffa8a8a0")]),
        # Now and then a feather drops from the heron and drifts down.
        trigger("HeronMoults", 1330, "Immediately", "Spawn Object", [
            ("float", "LimitTimePerRetrigger", "12.000000"), ("enum", "SpawnType", "ClassObject"),
            ("int", "PoolSize", "3"), ("bool", "CreateAtRootLevel", "true"), ("bool", "UseGlobalPool", "false"),
            ("path", "ClassPath", FEATHER), ("bool", "HighPriority", "false"), ("bool", "RecycleSpawns", "true"),
            ("int", "BaseID", str(FEATHER_BASE_ID)), ("enum", "SpawnMode", "Reference Node"), ("ids", "TargetID", "1323"),
            ("string", "AddTagOnSpawn", "Feather"), ("bool", "ScaleTransition", "false"),
            ("ids", "StoreIDVariableID", ""), ("ids", "VisCountVariableID", "")]),
        # The picnic's hamper: shut until the player steps up to the blanket, open after.
        node("PhysicsObject", head("PicnicHamper", 1331, (8.0, 0.0, -7.6), (0, 15, 0)) + [
            ("string", "MeshFileName", HAMPER_SHUT), ("enum", "BoundType", "None")]),
        player_zone("PicnicVisited", 1332, player, (9.5, 1.5, -7.0), (3.0, 3.0, 2.6), "Change Mesh", [
            ("ids", "ObjectID", "1331"), ("path", "NewMeshFileName", HAMPER_OPEN), ("bool", "PreloadAssets", "true"),
            ("bool", "OnceCondMetAlwaysMet", "true")]),
        # A picnic laid out in the south-east corner, its own small scene.
        node("SubLevelObject", head("Picnic", 1327, (9.5, 0.0, -7.0), (0, -20, 0)) + [
            ("path", "SubLevelFileName", PICNIC)]),
        # The camp's tune: as the camp opens, and again when a saved game is loaded into it.
        trigger("CampTune", 1300, "Immediately", "Change Music", [
            ("enum", "MusicAction", "Set Background Music"), ("string", "MusicEventName", MUSIC),
            ("float", "TransitionTime", "2.000000"), ("bool", "IsOneShot", "false")]),
        trigger("CampTuneAfterLoad", 1301, "On Level Deserialization", "Change Music", [
            ("enum", "MusicAction", "Set Background Music"), ("string", "MusicEventName", MUSIC),
            ("float", "TransitionTime", "0.500000"), ("bool", "IsOneShot", "false")]),
        # The lantern on its post by the west tent's door, and the embers' glow in the fire ring.
        node("SceneObject", head("TentLanternPost", 1302, (-6.0, 0.0, 8.8)), children=[
            look("TentLanternPostLook", 1303, (0, 1.0, 0), (0.12, 2.0, 0.12), DARK_WOOD),
            look("TentLanternArm", 1304, (0.25, 1.95, 0), (0.5, 0.08, 0.08), DARK_WOOD)]),
        lantern,
        # The lantern is lit while it rains (the level's weather is the camp's shower).
        trigger("LanternLitInRain", 1322, "On Object Attribute", "Set Object Property", [
            ("enum", "AttributeAction", "Is Condition"), ("expression", "CompareObjectIDs", str(INFO_ID)),
            ("bool", "ApplyEventPerObject", "false"), ("enum", "CompareAction", "Equal To"),
            ("enum", "CompareAttributeCategory", "SceneNode"), ("string", "CompareAttributeName", "Weather"),
            ("enum", "CompareAttributeType", "enum"), ("string", "CompareAttributeValue", "Rain"),
            ("expression", "ObjectIDs", "1305"), ("enum", "PropertyName", "Visible"), ("bool", "PropertyValue", "true"),
            ("bool", "UndoOnTriggerRevert", "true")]),
        unlit_cube("EmberGlow", 1306, (fx, fy + 0.06, fz), (0.9, 0.02, 0.9), "ffe0742c", animators=[
            animator("animateColor", [("float", "TimeToComplete", "1.600000"), ("color", "TargetColor", "ffffb050")])]),
        # The weather vane turns after the wind, whose heading drifts round the camp.
        node("MarkerObject", head("WindHeading", 1307, (vane_at[0] + 30.0, 4.0, vane_at[2])), animators=[
            animator("moveFlyCircle", [("vector3d", "Center", vec(vane_at[0], 4.0, vane_at[2])),
                                       ("float", "Radius", "30.000000"), ("float", "Speed", "0.000090"),
                                       ("vector3d", "Direction", vec(0, 1, 0))])]),
        look("WeatherVanePole", 1308, (vane_at[0], 2.0, vane_at[2]), (0.12, 4.0, 0.12), DARK_WOOD),
        node("SceneObject", head("WeatherVane", 1309, (vane_at[0], 4.1, vane_at[2])), animators=[
            animator("rotateTowards", [("string", "TargetObjectID", "1307"), ("bool", "LockY", "true"),
                                       ("float", "AngleLimitPerSecond", "30.000000")])], children=[
            look("WeatherVaneArrow", 1310, (0, 0, 0.2), (0.08, 0.08, 1.4), "ff3a3a40"),
            look("WeatherVaneTail", 1311, (0, 0, -0.45), (0.04, 0.4, 0.35), "ff3a3a40"),
            look("WeatherVaneHead", 1312, (0, 0, 0.9), (0.14, 0.14, 0.14), "ffc0a040")]),
        # A pinwheel stuck in the grass before the east tent, always turning, and a copy of it
        # by the west tent.
        node("SceneObject", head("PinwheelStand", 1313, (5.0, 0.0, 9.0)), children=[
            look("PinwheelStick", 1329, (0, 0.6, 0), (0.05, 1.2, 0.05), WOOD),
            node("SceneObject", head("Pinwheel", 1314, (0.0, 1.2, -0.05)), animators=[
                animator("moveRotation", [("vector3d", "Rotation", vec(0, 0, 0.3))])], children=[
                look("PinwheelVanes", 1315, (0, 0, 0), (0.6, 0.08, 0.02), "ffd84a3a"),
                look("PinwheelVanesCross", 1316, (0, 0, 0), (0.08, 0.6, 0.02), "ff3a7ad0")])]),
        node("InstancedObject", head("PinwheelWest", 1326, (-7.0, 0.0, 7.6), (0, 30, 0)) + [
            ("ids", "ObjectID", "1313")]),
        # The lookout: a flat rock (the player has no step up) and the view it gives.
        look("LookoutRock", 1317, (lookout[0], 0.03, lookout[2]), (2.2, 0.06, 2.2), STONE),
        node("MarkerObject", head("CampHeart", heart, (0.0, 1.0, 6.0))),
        node("MarkerObject", head("CampViewDolly", dolly, path[0])),
        node("VariableObject", head("CampViewPlaying", playing) + [
            ("enum", "VariableType", "Integer"), ("float", "VariableValue", "0.000000")]),
        camera,
        node("CutsceneObject", head("CampView", cutscene) + [
            ("float", "CutsceneDuration", "%f" % VIEW_SECONDS), ("bool", "AllowSkipCutscene", "true")],
            children=show),
        player_zone("LookoutStep", 1318, player, (lookout[0], 1.3, lookout[2]), lookout_size, "Run Trigger", [
            ("expression", "ObjectIDs", str(cutscene)), ("bool", "OnceCondMetAlwaysMet", "true")]),
        # Off the rock, it gives the view again next time.
        player_zone("LookoutLeft", 1319, player, (lookout[0], 1.3, lookout[2]), lookout_size, "Reset Trigger", [
            ("ids", "ObjectIDs", "1318")], condition="On Object Outside"),
        # Jump cuts the view short (the controls are off while it plays, so the input is read
        # past their lock).
        trigger("CampViewCut", 1320, "On Player Input", "Cancel Trigger", [
            ("enum", "PlayerInput", "Player Action"), ("string", "PlayerActionName", "Jump"),
            ("enum", "InputCondition", "On Pressed"), ("bool", "IgnoreLocks", "true"),
            ("expression", "TriggerStartExpression", "CampViewPlaying"), ("expression", "ObjectIDs", str(cutscene))]),
        trigger("CampViewFirstSeen", 1321, "On Event", "Unlock Achievement", [
            ("string", "EventName", VIEW_SEEN), ("enum", "AchievementID", "FarLook"),
            ("bool", "OnceCondMetAlwaysMet", "true")]),
        *camp_ball(),
    ]
