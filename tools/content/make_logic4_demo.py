#!/usr/bin/env python3
"""Writes the wind court, a level whose scripts move, push and throw things and take the view
away from the player and give it back, and logs what they do when the game runs with
"System_LogTriggers":

  Content/Levels/LogicFourDemo.irr   the wind court: stepping up to the gate slides it open over
                                     two seconds; behind it, on the left, a fan blows crates
                                     along a channel to its end stop; on the right, stepping onto
                                     the pad throws the ball waiting on its post onto the target,
                                     along a line drawn from the post to a marker where the ball
                                     will land; in the middle, the gallery's camera watches the
                                     player while they stand on its mosaic and lets go when they
                                     step off; and the lookout at the back flies the view over the
                                     court with the controls off, then hands both back

the fuzz seed fuzz/seeds/trigger_level/wind_court.irr (the court's scripts and volumes with
nothing else round them), and lists the court in the demo level list. The player comes from
Content/Classes/Player.irr, placed as the instance 999 that camera volumes look for.

Run it after make_logic3_demo.py, as both add a row to the level list:

    tools/content/make_logic4_demo.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/LogicFourDemo.irr"
FUZZ_SEED = "fuzz/seeds/trigger_level/wind_court.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
# Camera volumes look for the object 999: the player's instance carries that id.
PLAYER_ID = 999
PLAYER_CAMERA = "%d.1000" % PLAYER_ID

# Ids in the court.
FLOOR = 100
GATE, GATE_ZONE = 120, 121
FAN_VOLUME = 140
CRATES = [141, 142, 143]
BALL, PLINTH, TARGET, MARKER, THROW_PAD = 160, 161, 162, 163, 164
GALLERY_VOLUME, GALLERY_VIEW = 180, 181
LOOKOUT, FLY_CAMERA = 200, 201

# The gate: shut across the opening, open when slid into the wall on its left.
GATE_SHUT = (0.0, 2.5, 12.0)
GATE_OPEN = (-6.2, 2.5, 12.0)
GATE_SECONDS = 2.0
# The fly-over: from the front left corner to the front right one, turning to keep the court
# in view; the view and the controls come back after it.
FLY_FROM, FLY_FROM_TURN = (-20.0, 15.0, 2.0), (35.0, 40.0, 0.0)
FLY_TO, FLY_TO_TURN = (20.0, 15.0, 2.0), (35.0, -40.0, 0.0)
FLY_SECONDS = 4.0
FLY_BACK_AFTER = 4.2


# ---- level pieces ----------------------------------------------------------------------------------------


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def solid(name, ident, position, size, colour, state="Static", extra=(), children=()):
    """A physics box that shows itself as a coloured box of its size."""
    return node("PhysicsObject", head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", state),
        ("float", "Friction", "0.800000")] + list(extra),
        children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)] + list(children))


def scenery(name, ident, position, size, colour, children=()):
    """A box that only shows: a scene object holding a coloured box."""
    return node("SceneObject", head(name, ident, position),
                children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)] + list(children))


def trigger(name, ident, condition, action, settings, position=(0, 0, 0), scale=(1, 1, 1), children=()):
    return node("TriggerObject", head(name, ident, position, scale=scale) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings),
        children=children)


def player_zone(name, ident, position, size, action, settings, children=()):
    """A box the player steps into, once: it stays met, so its action runs one time."""
    return trigger(name, ident, "On Object Inside", action, [
        ("enum", "BoundType", "Box"), ("expression", "PhysicsObjectIDs", str(PLAYER_ID)),
        ("bool", "OnceCondMetAlwaysMet", "true")] + list(settings), position, size, children)


def timed(name, ident, delay, action, settings):
    """One more action of its trigger's firing, run the seconds given after it."""
    return node("TriggerEventObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("float", "EventDelay", "%f" % delay), ("enum", "OnTriggerEvent", action)] + list(settings))


def move(objects, to, turn, seconds):
    return [("expression", "ObjectIDs", str(objects)), ("enum", "MoveMode", "Manual"),
            ("vector3d", "TargetPosition", vec(*to)), ("vector3d", "TargetRotation", vec(*turn)),
            ("float", "MoveDuration", "%f" % seconds), ("enum", "EaseCurve", "Linear"),
            ("enum", "EaseType", "Ease In/Out")]


def controls(enabled):
    return [("enum", "ToggleControlType", "Gameplay Controls"),
            ("bool", "ControlEnabled", "true" if enabled else "false")]


def camera(name, ident, position, rotation, target):
    return node("CameraObject", head(name, ident, position, rotation) + [
        ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
        ("enum", "CameraTargetMode", target)])


def level_info():
    return node("LevelInfo", [
        ("string", "Name", "LogicFourDemoInfo"),
        ("colorf", "AmbientColorTop", "0.840000, 0.820000, 0.780000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.380000, 0.380000, 0.440000, 1.000000"),
        ("float", "DefaultFarValue", "600.000000"),
        ("string", "InitialCameraID", PLAYER_CAMERA),
        ("bool", "HideMouseCursor", "true"),
        ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
        ("string", "LevelNotes",
         "Wind court: step up to the gate and it slides open; behind it a fan blows crates along the "
         "channel on the left, the pad on the right throws its ball onto the target along the drawn "
         "line, the gallery's mosaic hands the view to the gallery camera while you stand on it, and "
         "the lookout at the back flies the view over the court before giving back view and controls.")])


def lamp(name, ident, x, z):
    """A lamp post with a glowing head, and the light it gives."""
    return [
        scenery(name + "Post", ident, (x, 2.2, z), (0.3, 4.4, 0.3), "ff3c3c44"),
        scenery(name + "Head", ident + 1, (x, 4.6, z), (0.8, 0.6, 0.8), "fffff0b0"),
        node("light", head(name + "Light", ident + 2, (x, 4.0, z)) + [
            ("enum", "LightType", "Point"), ("colorf", "AmbientColor", "0.000000, 0.000000, 0.000000, 1.000000"),
            ("colorf", "DiffuseColor", "1.000000, 0.900000, 0.700000, 1.000000"),
            ("colorf", "SpecularColor", "0.200000, 0.200000, 0.200000, 1.000000"),
            ("vector3d", "Attenuation", vec(1, 0, 0)), ("float", "Radius", "18.000000"),
            ("bool", "CastShadows", "false")]),
    ]


def paving():
    """Lines across and along the floor, so that it reads as laid stone."""
    lines = []
    for k, z in enumerate(range(-4, 52, 6)):
        lines.append(scenery("PavingRow%d" % k, 300 + k, (0, 0.01, z), (49, 0.02, 0.12), "ff6e6a62"))
    for k, x in enumerate(range(-21, 25, 6)):
        lines.append(scenery("PavingColumn%d" % k, 320 + k, (x, 0.01, 22), (0.12, 0.02, 59), "ff6e6a62"))
    return lines


def walls():
    return [
        solid("Floor", FLOOR, (0, -0.5, 22), (50, 1, 60), "ff8c877c", extra=[("enum", "SoundMaterial01", "Rock")]),
        solid("WallWest", 101, (-25.5, 6, 22), (1, 12, 60), "ffb09a7c"),
        solid("WallEast", 102, (25.5, 6, 22), (1, 12, 60), "ffb09a7c"),
        solid("WallNorth", 103, (0, 6, 52.5), (52, 12, 1), "ffbca684"),
        solid("WallSouth", 104, (0, 6, -8.5), (52, 12, 1), "ffa48e72"),
        # The cross wall with the gate's opening in its middle.
        solid("CrossWallWest", 105, (-14.3, 5, 12), (21.4, 10, 1), "ffc4ae8a"),
        solid("CrossWallEast", 106, (14.3, 5, 12), (21.4, 10, 1), "ffc4ae8a"),
        solid("GatePostWest", 107, (-3.3, 2.75, 12), (0.6, 5.5, 1.3), "ff6a4a2a"),
        solid("GatePostEast", 108, (3.3, 2.75, 12), (0.6, 5.5, 1.3), "ff6a4a2a"),
        scenery("GateLintel", 109, (0, 5.3, 12), (7.2, 0.5, 1.3), "ff6a4a2a"),
        scenery("GateHeadWall", 113, (0, 7.8, 12), (7.3, 4.5, 1), "ffc4ae8a"),
        # Copings on the walls' tops.
        scenery("CopingWest", 110, (-25.5, 12.1, 22), (1.4, 0.3, 60), "ff8a7a64"),
        scenery("CopingEast", 111, (25.5, 12.1, 22), (1.4, 0.3, 60), "ff8a7a64"),
        scenery("CopingNorth", 112, (0, 12.1, 52.5), (52, 0.3, 1.4), "ff8a7a64"),
        scenery("CopingCross", 114, (0, 10.1, 12), (52, 0.3, 1.4), "ff8a7a64"),
    ] + paving()


def gate():
    """The gate slides into the wall on its left when the player steps up to it."""
    return [
        node("PhysicsObject", head("Gate", GATE, GATE_SHUT) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(6, 5, 0.5)),
            ("enum", "PhysicsState", "Kinematic")],
            children=[look("GateBoards", GATE + 1000, (0, 0, 0), (6, 5, 0.5), "ff9a6a3a"),
                      look("GateBandLow", GATE + 1001, (0, -1.4, -0.3), (6, 0.35, 0.1), "ff3a3a40"),
                      look("GateBandHigh", GATE + 1002, (0, 1.4, -0.3), (6, 0.35, 0.1), "ff3a3a40")]),
        scenery("GateStep", 122, (0, 0.05, 9), (6, 0.1, 3), "ffa09a8c"),
        player_zone("GateZone", GATE_ZONE, (0, 1.4, 8.6), (6, 2.6, 3.4), "Move Object",
                    move(GATE, GATE_OPEN, (0, 0, 0), GATE_SECONDS)),
    ]


def fan_channel():
    """On the left behind the wall: a channel with a fan at its near end; the fan's draft fills
    the channel and blows the crates in it along to the end stop."""
    crates = []
    for k, (ident, z) in enumerate(zip(CRATES, (19.0, 22.5, 26.0))):
        crates.append(solid("Crate%d" % (k + 1), ident, (-15, 0.6, z), (1.2, 1.2, 1.2), "ffb8883c", state="Dynamic",
                            extra=[("float", "Mass", "2.000000"), ("string", "Tags", "Crate")]))
        # A dynamic body's friction: low, so that the draft slides it.
        crates[-1]["attributes"] = [a if a[1] != "Friction" else ("float", "Friction", "0.300000")
                                    for a in crates[-1]["attributes"]]
    return [
        scenery("ChannelBed", 144, (-15, 0.015, 31), (4, 0.03, 31), "ff5a6470"),
        solid("ChannelRailWest", 145, (-17.2, 0.6, 31), (0.4, 1.2, 31), "ff7c8490"),
        solid("ChannelRailEast", 146, (-12.8, 0.6, 31), (0.4, 1.2, 31), "ff7c8490"),
        solid("ChannelEndStop", 147, (-15, 0.8, 46.7), (4.8, 1.6, 0.6), "ff4a525c"),
        scenery("FanHousing", 148, (-15, 1.6, 15.0), (4.6, 3.2, 1.0), "ff40444c", children=[
            look("FanBladeA", 1149, (0, 0, 0.55), (3.4, 0.5, 0.1), "ffd0d8e0"),
            look("FanBladeB", 1150, (0, 0, 0.55), (0.5, 2.6, 0.1), "ffd0d8e0"),
            look("FanHub", 1151, (0, 0, 0.62), (0.7, 0.7, 0.12), "ffe05030")]),
        node("ForceVolume", head("FanDraft", FAN_VOLUME, (-15, 1.5, 31), scale=(4, 3, 30)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "LinearForce", vec(0, 0, 40)),
            ("enum", "LinearForceMode", "Acceleration"), ("enum", "ForceSource", "Default"),
            ("expression", "ExcludedObjectIDs", ""),
            ("expression", "RequiredTags", "")]),
    ] + crates


def throw_pad():
    """On the right behind the wall: a ball on a post in the middle of a pad; stepping onto the
    pad throws the ball onto the target, at speed 30 on a high arc (a flight of about a second
    and a fifth). The line from the post shows the throw, and the marker sits where it ends."""
    return [
        scenery("Pad", 165, (13, 0.05, 18), (7, 0.1, 2.6), "ffd8b040"),
        solid("Plinth", PLINTH, (13, 0.3, 18), (0.8, 0.6, 0.8), "ffe07030"),
        node("PhysicsObject", head("Ball", BALL, (13, 1.0, 18)) + [
            ("enum", "BoundType", "Sphere"), ("float", "Radius", "0.400000"), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "1.000000"), ("float", "Friction", "0.800000")],
            children=[node("sphere", head("BallLook", BALL + 1000) + [
                ("float", "Radius", "0.400000"), ("int", "PolyCountX", "12"), ("int", "PolyCountY", "12")],
                materials=[[("enum", "Type", "solid"), ("color", "Diffuse", "ffe8e8f0"),
                            ("color", "Emissive", "ffa0a0b0"), ("bool", "Lighting", "false")]])]),
        solid("Target", TARGET, (13, 0.1, 32), (3.6, 0.2, 3.6), "fff4f0e8", children=[
            look("TargetRingOuter", TARGET + 1001, (0, 0.11, 0), (2.6, 0.02, 2.6), "ffd03030"),
            look("TargetRingMiddle", TARGET + 1002, (0, 0.12, 0), (1.7, 0.02, 1.7), "fff4f0e8"),
            look("TargetBull", TARGET + 1003, (0, 0.13, 0), (0.8, 0.02, 0.8), "ffd03030")]),
        # A thin plate, so that the throw's aim (its middle) lies at its face; low rims at its sides
        # and a board behind it keep a landed ball on it, and leave its face in view from the pad.
        solid("TargetRimWest", 167, (10.9, 0.4, 32), (0.2, 0.4, 4.0), "ff8a5a3a"),
        solid("TargetRimEast", 168, (15.1, 0.4, 32), (0.2, 0.4, 4.0), "ff8a5a3a"),
        solid("TargetBoard", 169, (13, 1.6, 34.05), (4.4, 3.2, 0.3), "ff8a5a3a"),
        # The marker waits by the pad; the line's end puts it where the ball would land.
        scenery("LandingMarker", MARKER, (13, 0.06, 21), (0.9, 0.08, 0.9), "ff40e070"),
        # The throw's line starts at the pad's trigger, just over the ball (a line started inside
        # the ball would end on it at once).
        player_zone("ThrowPad", THROW_PAD, (13, 1.7, 18), (7, 2.4, 2.6), "Add Force", [
            ("expression", "ObjectIDs", str(BALL)), ("enum", "ForceSource", "Target"),
            ("ids", "TargetID", str(TARGET)), ("vector3d", "LinearForce", vec(0, 40, 30)),
            ("bool", "VisualizeTrajectory", "true"), ("bool", "ShowTrajectoryLine", "true"),
            ("ids", "TrajectoryEndObjectID", str(MARKER))]),
    ]


def gallery():
    """In the middle at the back: a mosaic the gallery camera watches; standing on it hands the
    view to that camera, and stepping off hands it back."""
    tiles = []
    colours = ("ff3a6ea8", "ffe0c070", "ffa84a3a", "ff4a8a5a")
    for row in range(4):
        for column in range(4):
            ident = 400 + row * 4 + column
            tiles.append(scenery("Mosaic%d" % (ident - 400), ident, (-3 + 2 * column, 0.02, 31 + 2 * row),
                                 (1.9, 0.04, 1.9), colours[(row + column) % 4]))
    return tiles + [
        node("CameraTriggerVolume", head("GalleryVolume", GALLERY_VOLUME, (0, 2, 34), scale=(8, 4, 8)) + [
            ("enum", "BoundType", "Box"), ("ids", "CameraID", str(GALLERY_VIEW)),
            ("float", "CamTransitionSpeed", "0.000000"), ("bool", "ForceCrossfade", "false"),
            ("bool", "UndoOnTriggerRevert", "true"), ("bool", "AllowManualCamera", "false")]),
        scenery("GalleryBalcony", 182, (0, 9.5, 49.75), (10, 0.5, 4.5), "ff7a6a58"),
        camera("GalleryView", GALLERY_VIEW, (0, 10.5, 46.5), (30, 180, 0), "Player"),
    ]


def lookout():
    """At the back: a lookout plate; standing on it turns the controls off, flies a camera over
    the court, and after the flight gives back the player's view and the controls."""
    return [
        scenery("LookoutPlate", 202, (0, 0.05, 46), (3, 0.1, 3), "ff3a7ad0"),
        camera("FlyCamera", FLY_CAMERA, FLY_FROM, FLY_FROM_TURN, "Default"),
        player_zone("Lookout", LOOKOUT, (0, 1.2, 46), (3, 2.4, 3), "Player Controls", controls(False), children=[
            timed("FlyOverView", 203, 0.0, "Set Camera", [("ids", "CameraID", str(FLY_CAMERA))]),
            timed("FlyOverPath", 204, 0.0, "Move Object", move(FLY_CAMERA, FLY_TO, FLY_TO_TURN, FLY_SECONDS)),
            timed("FlyOverDip", 205, FLY_SECONDS - 0.4, "Run Transition", [
                ("enum", "TransitionType", "Fade"), ("bool", "CameraTransition", "true"),
                ("float", "TransitionInLength", "0.300000"), ("float", "HoldLength", "0.100000"),
                ("float", "TransitionOutLength", "0.300000")]),
            timed("FlyOverBack", 206, FLY_BACK_AFTER, "Set Camera", [("ids", "CameraID", PLAYER_CAMERA)]),
            timed("FlyOverControls", 207, FLY_BACK_AFTER, "Player Controls", controls(True)),
        ]),
    ]


def court_nodes():
    lamps = []
    for k, (x, z) in enumerate(((-6, 2), (6, 2), (-6, 20), (6, 20), (-6, 40), (6, 40))):
        lamps += lamp("Lamp%d" % (k + 1), 500 + 3 * k, x, z)
    return ([level_info(),
             node("ClassObject", head("PlayerStart", PLAYER_ID) + [("path", "SubLevelFileName", PLAYER_CLASS)])]
            + walls() + lamps + gate() + fan_channel() + throw_pad() + gallery() + lookout()
            + [node("NodePickObject", head("WindCourtPicker", 90))])


def seed_nodes():
    """The court's scripts and volumes with the objects they name, without walls or lamps."""
    keep = {"Gate", "GateZone", "FanDraft", "Crate1", "Crate2", "Crate3", "Ball", "Plinth", "Target",
            "LandingMarker", "ThrowPad", "GalleryVolume", "GalleryView", "FlyCamera", "Lookout"}
    court = court_nodes()
    named = [item for item in court if dict((a[1], a[2]) for a in item["attributes"]).get("Name") in keep]
    return [court[0], court[1]] + named


LEVEL_ROW = ('\t<Level path="%s" title="The Wind Court" description="A gate, a fan, a throwing pad and a '
             'gallery." />' % LEVEL)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / LEVEL, court_nodes())
    write_scene(root / FUZZ_SEED, seed_nodes())
    made = [root / LEVEL, root / FUZZ_SEED, irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
