#!/usr/bin/env python3
"""Writes the big barn, a level whose scripts log what they do when the game runs with
"System_LogTriggers":

  Content/Levels/LogicFiveDemo.irr    the big barn, a hall under a beamed roof lit by hanging
                                      lamps: a chute drops a crate every two seconds into a
                                      bin from a pool of three copies, the copy farthest from
                                      the camera coming back each time once all three are out;
                                      a mat sends the pen's figure wandering and another calls
                                      it home; the sliding door of the stall room opens as the
                                      player comes near and closes behind the player by the
                                      stalls; a patch of thick air slows everything down while
                                      the player stands in it; tending the seed bed unlocks the
                                      "Gardener" achievement (not in a user-made game); the
                                      barn tour, a cutscene of twelve seconds, is cut short
                                      after three; and the three stalls show the creatures the
                                      save has donated
  Content/Classes/Barn/DropCrate.irr  the crate the chute drops
  Content/Classes/Barn/BarnStall.irr  a stall's display: one creature, standing in its stall
                                      ("InScene") or pottering about it ("Wander"), hidden
                                      until a donation fills it
  fuzz/seeds/trigger_level/barn_scripts.irr
                                      the barn's scripts without the hall, a seed of the
                                      fuzz target trigger_level

The pen's figure is Trotter (tools/content/make_animated_figure.py), the stall's creature the
bun of tools/content/make_creature_demo.py, the crate Content/Meshes/Crate.obj and the player
Content/Classes/Player.irr: run the scripts that write those first.

    tools/content/make_logic5_demo.py [REPO_ROOT]

The level is listed last in the demo level list (Content/Config/Levels.xml): run this after the
scripts that write that list (progress, creature, resident, logic3, then logic4). Everything
comes from fixed numbers, so the files come out the same every run."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/LogicFiveDemo.irr"
STALL_CLASS = "Content/Classes/Barn/BarnStall.irr"
CRATE_CLASS = "Content/Classes/Barn/DropCrate.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
PLAYER_CLASS_ID = 50
# The player inside its class, for the conditions that watch only the player.
PLAYER = "@%d.1" % PLAYER_CLASS_ID
CRATE_MESH = "Content/Meshes/Crate.obj"
TROTTER = "Content/Models/Demo/Trotter.x"
TROTTER_PROFILE = "Content/Models/Demo/TrotterProfile.xml"
BUN_MESH = "Content/Models/Creatures/Bunlet/Bunlet.x"
BUN_PROFILE = "Content/Models/Creatures/Bunlet/BunletProfile.xml"
BUN_DEFINITION = "Content/Definitions/Bugs/Bunlet.xml"
ACHIEVEMENT = "Gardener"
FUZZ_SEED = "fuzz/seeds/trigger_level/barn_scripts.irr"

# The hall: x from -14 to 14, z from -6 to 30, the roof 9 up; the stall room behind the
# partition at z 22.
HALL_X, HALL_NEAR, HALL_FAR, HALL_HIGH, PARTITION_Z = 14.0, -6.0, 30.0, 9.0, 22.0

# Ids.
FLOOR = 100
CHUTE, SPAWNER, CRATES_SHOWN, CRATE_BASE_ID, CRATE_POOL = 310, 311, 312, 320, 3
PEN, WANDERER, HOME, WANDER, SEND_WANDERING, CALL_HOME = 405, 410, 411, 412, 420, 421
DOOR, DOOR_ANIMATOR, DOOR_OPENS, DOOR_CLOSES = 500, 51, 510, 511
STALLS = [610, 611, 612]
SEED_BED, TEND_GARDEN = 700, 701
SLOW_ZONE, SLOW_ZONE_ENDS, SLOW_SCALE = 800, 801, 0.35
TOUR, TOUR_CAM, START_TOUR, CUT_TOUR, TOUR_BANNER = 900, 901, 902, 903, 905
TOUR_LENGTH, TOUR_CUT_AFTER = 12.0, 3.0

WOOD, DARK_WOOD, BARN_RED, PLANKS = "ff8c6a44", "ff4a3422", "ff9a3a2c", "ffa4845a"


# ---- level pieces ----------------------------------------------------------------------------------------


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def solid(name, ident, position, size, colour, state="Static", extra=(), animators=()):
    """A physics box that shows itself as a coloured box of its size."""
    return node("PhysicsObject", head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", state),
        ("float", "Friction", "0.800000")] + list(extra), animators=animators,
        children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)])


def scenery(name, ident, position, size, colour, visible=True):
    """A box that only shows: a scene object holding a coloured box."""
    return node("SceneObject", head(name, ident, position, visible=visible),
                children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)])


def trigger(name, ident, condition, action, settings, position=(0, 0, 0), scale=(1, 1, 1), children=()):
    return node("TriggerObject", head(name, ident, position, scale=scale) + [
        ("enum", "TriggerCondition", condition), ("enum", "OnTriggerEvent", action)] + list(settings),
        children=children)


def zone(name, ident, position, size, action, settings, condition="On Object Inside"):
    """A trigger volume that watches the player alone."""
    return trigger(name, ident, condition, action, [("enum", "BoundType", "Box"),
                                                    ("expression", "PhysicsObjectIDs", PLAYER)] + list(settings),
                   position, size)


def mat(name, ident, position, size, colour):
    """A flat marking on the floor that shows where a zone stands."""
    return scenery(name, ident, (position[0], 0.02, position[2]), (size[0], 0.04, size[2]), colour)


def level_info():
    return node("LevelInfo", [
        ("string", "Name", "LogicFiveDemoInfo"),
        ("colorf", "AmbientColorTop", "0.900000, 0.820000, 0.680000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.420000, 0.360000, 0.300000, 1.000000"),
        ("float", "DefaultFarValue", "400.000000"),
        ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
        ("bool", "HideMouseCursor", "true"),
        ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
        ("string", "LevelNotes",
         "Big barn: the chute drops crates from a pool of three; the green mat sends the figure in the pen "
         "wandering and the blue mat calls it home; the stall room's door opens as you come near and shuts "
         "behind you at the stalls; the misty patch slows time; the seed bed unlocks Gardener; the red mat "
         "starts the barn tour, cut short after three seconds; the stalls show the save's donated creatures.")])


def hall():
    """Floor, walls, roof, beams and the partition of the stall room, with its door opening."""
    width, depth = 2 * HALL_X, HALL_FAR - HALL_NEAR
    middle_z = (HALL_NEAR + HALL_FAR) / 2
    parts = [
        solid("Floor", FLOOR, (0, -0.5, middle_z), (width + 2, 1, depth + 2), PLANKS,
              extra=[("enum", "SoundMaterial01", "Wood")]),
        solid("WallLeft", 101, (-HALL_X - 0.5, HALL_HIGH / 2, middle_z), (1, HALL_HIGH, depth + 2), BARN_RED),
        solid("WallRight", 102, (HALL_X + 0.5, HALL_HIGH / 2, middle_z), (1, HALL_HIGH, depth + 2), BARN_RED),
        solid("WallBack", 103, (0, HALL_HIGH / 2, HALL_FAR + 0.5), (width + 2, HALL_HIGH, 1), BARN_RED),
        solid("WallFront", 104, (0, HALL_HIGH / 2, HALL_NEAR - 0.5), (width + 2, HALL_HIGH, 1), BARN_RED),
        solid("Roof", 105, (0, HALL_HIGH + 0.5, middle_z), (width + 2, 1, depth + 2), "ff5e4028"),
        # The partition: two wings beside a door opening 3.2 wide and 3.5 high, and the lintel.
        solid("PartitionLeft", 106, (-(HALL_X + 1.6) / 2, HALL_HIGH / 2, PARTITION_Z),
              (HALL_X - 1.6, HALL_HIGH, 0.5), "ff8a3428"),
        solid("PartitionRight", 107, ((HALL_X + 1.6) / 2, HALL_HIGH / 2, PARTITION_Z),
              (HALL_X - 1.6, HALL_HIGH, 0.5), "ff8a3428"),
        solid("Lintel", 108, (0, (HALL_HIGH + 3.5) / 2, PARTITION_Z), (3.2, HALL_HIGH - 3.5, 0.5), "ff8a3428"),
    ]
    # Roof beams across the hall, and a post under each end.
    for k, z in enumerate((0.0, 8.0, 16.0, 26.0)):
        parts.append(scenery("Beam%d" % k, 110 + k, (0, HALL_HIGH - 0.4, z), (width, 0.5, 0.5), DARK_WOOD))
    for k, (x, z) in enumerate(((-13, 8), (13, 8), (-13, 16), (13, 16))):
        parts.append(solid("Post%d" % k, 114 + k, (x, HALL_HIGH / 2, z), (0.5, HALL_HIGH, 0.5), DARK_WOOD))
    # Lamps hanging from the beams: a cord and a warm glow.
    for k, (x, z) in enumerate(((-7, 0), (7, 0), (-7, 16), (7, 16), (0, 8), (0, 26))):
        parts.append(scenery("LampCord%d" % k, 120 + 2 * k, (x, HALL_HIGH - 1.2, z), (0.06, 1.6, 0.06), "ff2a2a2a"))
        parts.append(scenery("Lamp%d" % k, 121 + 2 * k, (x, HALL_HIGH - 2.2, z), (0.6, 0.5, 0.6), "fffff0b0"))
    return parts


def crate_spawner():
    """The chute over the bin; the trigger fires every two seconds. Its pool holds three crate
    classes, each marked high priority so that one standing in the barn is never taken while
    it shows: once all three are out, the one farthest from the camera comes back."""
    bin_at = (-9.0, 0.0, 14.0)
    parts = [
        # The spawn point is the chute's mouth; the chute shows above it.
        node("SceneObject", head("Chute", CHUTE, (bin_at[0], 5.5, bin_at[2])), children=[
            look("ChuteHopper", CHUTE + 1000, (0, 1.2, 0), (1.8, 1.4, 1.8), "ff6a6a72"),
            look("ChuteMouth", CHUTE + 1001, (0, 0.35, 0), (1.3, 0.3, 1.3), "ff3a3a40"),
            look("ChuteStem", CHUTE + 1002, (0, 2.4, 0), (0.5, 1.2, 0.5), "ff4a4a52")]),
        # Counted anew each frame: kept among the level's own variables, which a user-made game may use too.
        node("VariableObject", head("CratesShown", CRATES_SHOWN) + [("enum", "VariableType", "Integer"),
                                                                   ("enum", "SaveCategoryType", "Variables")]),
        trigger("CrateSpawner", SPAWNER, "Immediately", "Spawn Object", [
            ("float", "LimitTimePerRetrigger", "2.000000"),
            ("enum", "SpawnType", "ClassObject"), ("int", "PoolSize", str(CRATE_POOL)),
            ("bool", "CreateAtRootLevel", "true"), ("bool", "UseGlobalPool", "true"),
            ("path", "ClassPath", CRATE_CLASS), ("bool", "HighPriority", "true"), ("bool", "RecycleSpawns", "true"),
            ("int", "BaseID", str(CRATE_BASE_ID)),
            ("enum", "SpawnMode", "Reference Node"), ("ids", "TargetID", str(CHUTE)),
            ("string", "AddTagOnSpawn", "Dropped"), ("bool", "ScaleTransition", "false"),
            ("ids", "StoreIDVariableID", ""), ("ids", "VisCountVariableID", str(CRATES_SHOWN))],
            (bin_at[0], 4.0, bin_at[2])),
        # A crate like the ones that drop, waiting beside the bin.
        node("PhysicsObject", head("SpareCrate", 300, (-6.0, 0.5, 15.0)) + crate_body()),
    ]
    # The bin: four low boards round a square of 3.
    for k, (dx, dz, sx, sz) in enumerate(((0, -1.6, 3.4, 0.2), (0, 1.6, 3.4, 0.2), (-1.6, 0, 0.2, 3.0),
                                          (1.6, 0, 0.2, 3.0))):
        parts.append(solid("BinBoard%d" % k, 301 + k, (bin_at[0] + dx, 0.35, bin_at[2] + dz), (sx, 0.7, sz), WOOD))
    return parts


def crate_body():
    return [("bool", "IsPickable", "true"), ("string", "MeshFileName", CRATE_MESH),
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "3.000000"), ("float", "Friction", "0.600000")]


def crate_nodes():
    """The dropping crate's class: one crate round the class's origin."""
    return [node("PhysicsObject", head("Crate", 1) + crate_body())]


def behavior(name, ident, settings):
    return node("CharacterBehaviorObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "StartCondition", "ManualActivation"), ("enum", "EndCondition", "None")] + list(settings))


def pen():
    """The pen and its figure: at home it stands; sent wandering it pokes about the pen."""
    at = (8.5, 0.0, 12.0)
    parts = [
        node("WaypointObject", head("Pen", PEN, (at[0], 0.5, at[2])) + [
            ("bool", "VisualizePath", "false"), ("float", "Radius", "3.000000"), ("float", "Height", "3.000000")]),
        node("CharacterObject", head("Wanderer", WANDERER, (at[0], 1.0, at[2]), (0, 180, 0)) + [
            ("string", "MeshFileName", TROTTER), ("string", "ProfileName", TROTTER_PROFILE),
            ("float", "AnimFPS", "30.000000"), ("int", "SpawnFrame", "-1"),
            ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(0.8, 1.8, 0.8)),
            ("enum", "BoundType", "Capsule"), ("float", "Radius", "0.400000"), ("float", "Height", "1.000000"),
            ("float", "WalkSpeed", "1.500000"), ("float", "ClimbLimitAngle", "45.000000"),
            ("enum", "StartState", "Stopped"), ("bool", "UseWaypoints", "true"),
            ("string", "ParentWaypointID", str(PEN)), ("string", "DefaultBehavior", "Home")],
            children=[
                behavior("Home", HOME, [("enum", "CharacterState", "Stopped")]),
                behavior("Wander", WANDER, [("enum", "CharacterState", "Walking"), ("float", "CharacterSpeed", "1.500000"),
                                            ("enum", "PathBehavior", "Wander"),
                                            ("vector2d", "TimeRange", "1.000000, 3.000000")]),
            ]),
        mat("SendWanderingMat", 422, (4.0, 0, 5.0), (2.0, 0, 2.0), "ff4aa040"),
        zone("SendWandering", SEND_WANDERING, (4.0, 1.4, 5.0), (2.0, 2.2, 2.0), "Change Character State", [
            ("ids", "CharacterID", str(WANDERER)), ("ids", "BehaviorID", "Wander"),
            ("bool", "ForceBehaviorStart", "true")]),
        mat("CallHomeMat", 423, (4.0, 0, 8.5), (2.0, 0, 2.0), "ff3a6ac0"),
        zone("CallHome", CALL_HOME, (4.0, 1.4, 8.5), (2.0, 2.2, 2.0), "Change Character State", [
            ("ids", "CharacterID", str(WANDERER)), ("ids", "BehaviorID", "[Default]"),
            ("bool", "ForceBehaviorStart", "true")]),
    ]
    # The fence: two rails a side round a square of 7, and a post at each corner.
    sides = ((0, -3.6, 7.4, 0.12), (0, 3.6, 7.4, 0.12), (-3.6, 0, 0.12, 7.0), (3.6, 0, 0.12, 7.0))
    for k, (dx, dz, sx, sz) in enumerate(sides):
        for level, y in enumerate((0.4, 0.95)):
            parts.append(solid("PenRail%d%d" % (k, level), 430 + 2 * k + level, (at[0] + dx, y, at[2] + dz),
                               (sx, 0.12, sz), "ffe0d0a8"))
    for k, (dx, dz) in enumerate(((-3.6, -3.6), (3.6, -3.6), (-3.6, 3.6), (3.6, 3.6))):
        parts.append(solid("PenPost%d" % k, 401 + k, (at[0] + dx, 0.6, at[2] + dz), (0.25, 1.2, 0.25), DARK_WOOD))
    return parts


def animator_switch(reverse):
    """Change Animation settings that run the door's slide, forwards or back."""
    return [("enum", "AnimationType", "Animator"), ("expression", "AnimatedObjectIDs", str(DOOR)),
            ("bool", "ApplyToAllAnimators", "false"), ("string", "AnimatorIDs", str(DOOR_ANIMATOR)),
            ("bool", "AnimatorEnabled", "true"), ("enum", "ReverseAnimation", "True" if reverse else "False")]


def stall_room():
    """The sliding door, its two zones, and the three stalls with their displays."""
    closed, opened = (0.0, 1.75, PARTITION_Z - 0.45), (-3.3, 1.75, PARTITION_Z - 0.45)
    parts = [
        # The door slides left along the partition once its animator is on; reversed, it slides back.
        solid("StallDoor", DOOR, closed, (3.2, 3.5, 0.3), "ffc89a5a", state="Kinematic", animators=[[
            ("string", "Type", "moveStraight"), ("int", "ID", str(DOOR_ANIMATOR)), ("bool", "Enabled", "false"),
            ("vector3d", "Start", vec(*closed)), ("vector3d", "End", vec(*opened)),
            ("float", "TimeToComplete", "1.200000"), ("bool", "Loop", "false"), ("bool", "PingPong", "false"),
            ("bool", "EaseInOut", "true")]]),
        # On both sides of the door, so that it opens for a player coming back from the stalls too.
        zone("DoorOpens", DOOR_OPENS, (0.0, 1.4, PARTITION_Z), (4.0, 2.2, 5.0), "Change Animation",
             animator_switch(False)),
        zone("DoorCloses", DOOR_CLOSES, (0.0, 1.4, 26.0), (6.0, 2.2, 2.0), "Change Animation", animator_switch(True)),
        scenery("Hay", 620, (0, 0.03, 28.0), (26.0, 0.06, 3.6), "ffd8b860"),
    ]
    for k, x in enumerate((-6.0, 0.0, 6.0)):
        parts.append(node("ClassObject", head("Stall%d" % (k + 1), STALLS[k], (x, 0.0, 28.0), (0, 180, 0),
                                              visible=False) + [
            ("path", "SubLevelFileName", STALL_CLASS), ("string", "Tags", "DonateZorbs")]))
    for k, x in enumerate((-9.0, -3.0, 3.0, 9.0)):
        parts.append(solid("StallDivider%d" % k, 630 + k, (x, 0.8, 28.2), (0.2, 1.6, 3.4), WOOD))
    return parts


def garden():
    """The seed bed: soil with rows of seedlings; tending it unlocks the achievement."""
    at = (-5.0, 0.0, 4.0)
    parts = [
        solid("SeedBed", SEED_BED, (at[0], 0.15, at[2]), (3.0, 0.3, 2.0), "ff5a3a22"),
        zone("TendGarden", TEND_GARDEN, (at[0], 1.4, at[2]), (3.0, 2.2, 2.0), "Unlock Achievement", [
            ("enum", "AchievementID", ACHIEVEMENT)]),
    ]
    for row in range(3):
        for col in range(5):
            parts.append(scenery("Seedling%d%d" % (row, col), 710 + 5 * row + col,
                                 (at[0] - 1.1 + 0.55 * col, 0.45, at[2] - 0.6 + 0.6 * row), (0.18, 0.3, 0.18),
                                 "ff58c048"))
    return parts


def slow_patch():
    """Thick air: inside it time runs at a third; stepping out puts it back."""
    at, size = (0.0, 1.4, 13.0), (4.0, 2.2, 4.0)
    return [
        mat("MistMat", 802, at, size, "ffb8d0e8"),
        scenery("MistPostLeft", 803, (-2.1, 1.0, 13.0), (0.2, 2.0, 0.2), "ff9ab0c8"),
        scenery("MistPostRight", 804, (2.1, 1.0, 13.0), (0.2, 2.0, 0.2), "ff9ab0c8"),
        zone("SlowZone", SLOW_ZONE, at, size, "Change Time Scale", [("float", "TimeScale", "%.6f" % SLOW_SCALE)]),
        zone("SlowZoneEnds", SLOW_ZONE_ENDS, at, size, "Change Time Scale", [("float", "TimeScale", "1.000000")],
             condition="On Object Outside"),
    ]


def tour():
    """The barn tour: a cutscene of twelve seconds that a second trigger cuts short."""
    at, size = (-4.5, 1.4, 9.0), (2.0, 2.2, 2.0)
    return [
        node("CameraObject", head("TourCam", TOUR_CAM, (0.0, 7.0, -4.0), (28.0, 0.0, 0.0)) + [
            ("bool", "UseDefaultFOV", "true"), ("enum", "CameraMode", "Stationary"),
            ("enum", "CameraTargetMode", "Default")]),
        node("CutsceneObject", head("BarnTour", TOUR, (0.0, 0.0, 0.0)) + [
            ("float", "CutsceneDuration", "%.6f" % TOUR_LENGTH), ("bool", "AllowSkipCutscene", "true"),
            ("ids", "CameraID", str(TOUR_CAM)), ("bool", "ReturnToPreviousCam", "true")], children=[
            node("TriggerEventObject", [
                ("string", "Name", "RaiseTourBanner"), ("int", "Id", "904"), ("bool", "Visible", "true"),
                ("float", "EventDelay", "1.000000"), ("enum", "OnTriggerEvent", "Change Attribute"),
                ("expression", "ObjectIDs", str(TOUR_BANNER)), ("enum", "ChangeAttributeAction", "Set Value"),
                ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Visible"),
                ("enum", "AttributeType", "bool"), ("enum", "ValueSource", "Literal Value"),
                ("bool", "AttributeValue", "true")])]),
        scenery("TourBanner", TOUR_BANNER, (0.0, 6.0, 21.6), (5.0, 1.2, 0.1), "ffe0c040", visible=False),
        mat("TourMat", 906, at, size, "ffc04040"),
        zone("StartTour", START_TOUR, at, size, "Run Trigger", [("expression", "ObjectIDs", str(TOUR))]),
        zone("CutTourShort", CUT_TOUR, at, size, "Cancel Trigger", [
            ("float", "MinimumTimeUntilMet", "%.6f" % TOUR_CUT_AFTER), ("expression", "ObjectIDs", str(TOUR))]),
    ]


def barn_nodes():
    return ([level_info(),
             node("ClassObject", head("PlayerStart", PLAYER_CLASS_ID) + [("path", "SubLevelFileName", PLAYER_CLASS)])]
            + hall() + crate_spawner() + pen() + stall_room() + garden() + slow_patch() + tour()
            + [node("NodePickObject", head("BarnPicker", 90) + [("bool", "AllowPhysicalGrab", "true")])])


def stall_nodes():
    """A stall's display: its data object names the creature, which stands or wanders its stall."""
    return [
        node("DataObject", [("string", "Name", "Data"), ("int", "Id", 9100), ("path", "DefinitionPath", BUN_DEFINITION)]),
        node("WaypointObject", head("StallArea", 2, (0.0, 0.3, 0.0)) + [
            ("bool", "VisualizePath", "false"), ("float", "Radius", "1.200000"), ("float", "Height", "2.000000")]),
        node("MunchkitsObject", head("Creature", 1, (0.0, 0.2, 0.0)) + [
            ("string", "MeshFileName", BUN_MESH), ("string", "ProfileName", BUN_PROFILE),
            ("float", "AnimFPS", "30.000000"),
            ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(1.2, 1.3, 1.2)),
            ("enum", "BoundType", "Capsule"), ("float", "Radius", "0.600000"), ("float", "Height", "0.200000"),
            ("float", "WalkSpeed", "1.000000"), ("float", "ClimbLimitAngle", "45.000000"),
            ("enum", "StartState", "Stopped"), ("bool", "UseWaypoints", "true"), ("string", "ParentWaypointID", "2"),
            ("string", "DefaultBehavior", "InScene"), ("string", "Tags", "BarnCreature")],
            children=[
                behavior("InScene", 11, [("enum", "CharacterState", "Stopped")]),
                behavior("Wander", 12, [("enum", "CharacterState", "Walking"), ("enum", "PathBehavior", "Wander"),
                                        ("vector2d", "TimeRange", "1.000000, 2.500000")]),
            ]),
    ]


LEVEL_ROW = ('\t<Level path="%s" title="The Big Barn" '
             'description="A crate chute, a pen, a seed bed and the stalls." />' % LEVEL)


def seed_nodes():
    """The barn's scripts and what they act on, without the hall round them."""
    return [level_info()] + crate_spawner() + pen() + stall_room() + garden() + slow_patch() + tour()


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / STALL_CLASS, stall_nodes())
    write_scene(root / CRATE_CLASS, crate_nodes())
    write_scene(root / LEVEL, barn_nodes())
    write_scene(root / FUZZ_SEED, seed_nodes())
    for path in (STALL_CLASS, CRATE_CLASS, LEVEL, FUZZ_SEED):
        print(root / path)
    print(irr_scene.add_level_row(root, LEVEL, LEVEL_ROW))


if __name__ == "__main__":
    main()
