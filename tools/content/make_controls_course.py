#!/usr/bin/env python3
"""Writes the controls course, the short walk that teaches moving, jumping, crouching and
sprinting:

  Content/Levels/Church_DemoControls.irr   a hedged lane under a day sky and a sun: a start
                                           pad, stepping stones over a stream, a low bar to
                                           crouch under, a long lane to sprint down, a gap to
                                           jump and an exit gate at the far end

and adds the course's hints (one for each control, slid in as the player reaches it) to each
demo language's Content/Language/<language>/Notifications.xml, and lists the course first in
the demo level list (Content/Config/Levels.xml: run this after make_progress_content.py, which
writes that list; make_frontend_content.py, run after this, paints the course's save-slot card
Content/Screens/Journal/Levels/Church_DemoControls.dds). The exit gate ends the level: on to the forest clearing when that level is
there, else back to the main menu; in demo mode the level the level select chose follows.

    tools/content/make_controls_course.py [REPO_ROOT]

Everything comes from fixed numbers (the stones' wobble from a seeded generator), so the files
come out the same every run."""
import random
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
import island_life  # noqa: E402
import make_island_scenery as scenery  # noqa: E402
from irr_scene import class_object, ground, head, look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/Church_DemoControls.irr"
NEXT_LEVEL = "Content/Levels/Forest_Inner.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
SKY = "Content/Models/Environment/Skydome/Sky.dds"  # tools/content/make_sky_content.py
CLOUDS = "Content/Models/Environment/Skydome/Clouds.dds"
STARS = "Content/Models/Environment/Skydome/Stars.dds"
BLACK = "Content/Models/Editor/Black.dds"
PLAYER_CLASS_ID = 50
PLAYER = "@%d.1" % PLAYER_CLASS_ID
SEED = 7113

# The lane runs along +z between two hedges; the ground's top is at y = 0.
LANE_HALF = 4.0
HEDGE_HEIGHT = 3.0
PLAYER_START = (0.0, 0.0, 0.0)
STREAM = (12.0, 22.0)          # z from, to: the stones stand in it
BAR_Z, BAR_DEPTH = 28.0, 3.0   # the low bar's middle and its depth along the lane
BAR_UNDERSIDE = 2.8            # a crouched player (2.2 tall) passes, a standing one (3.2) does not
SPRINT = (34.0, 64.0)
GAP = (70.0, 72.0)             # no ground between these: jump it
END = 88.0
EXIT_Z = 82.0

GRASS, DIRT, STONE, WOOD, HEDGE, WATER = "ff6f8f4a", "ff8a7350", "ff9d978c", "ff7a5232", "ff3f6a34", "ff4f86b8"

# name: (trigger middle z, English, Russian)
HINTS = {
    "CourseWalk": (4.0, "Walk with $InputWalkForward, $InputWalkBackward, $InputWalkLeft and $InputWalkRight. "
                        "Cross the stream on the stones.",
                   "Идите клавишами $InputWalkForward, $InputWalkBackward, $InputWalkLeft и $InputWalkRight. "
                   "Перейдите ручей по камням."),
    "CourseCrouch": (BAR_Z - 4.0, "Press $InputCrouch to crouch and crawl under the low bar; press it again to stand.",
                     "Нажмите $InputCrouch, чтобы присесть и проползти под низкой перекладиной; нажмите ещё раз, чтобы встать."),
    "CourseSprint": (SPRINT[0] + 1.0, "Hold $InputSprint to sprint down the long lane.",
                     "Удерживайте $InputSprint, чтобы пробежать длинную аллею."),
    "CourseJump": (GAP[0] - 5.0, "Press $InputJump to jump over the gap.",
                   "Нажмите $InputJump, чтобы перепрыгнуть яму."),
    "CourseExit": (EXIT_Z - 5.0, "Well done! Walk through the gate to go on.",
                   "Отлично! Пройдите в ворота, чтобы идти дальше."),
}
LANGUAGES = ("English", "Russian")

LEVEL_ROW = ('\t<Level path="%s" title="The Training Lane" '
             'description="Walk, jump, crouch and sprint: the controls, one by one." isFirstLevel="1" />' % LEVEL)


def lit_block(name, ident, position, size, colour, material="Grass", tags=""):
    return ground(name, ident, position, size, colour, material=material, tags=tags)


def ground_strip(name, ident, z_from, z_to, colour=GRASS, material="Grass"):
    """Ground the width of the lane and the hedges, from one z to another, its top at y = 0."""
    length = z_to - z_from
    return lit_block(name, ident, (0.0, -0.5, (z_from + z_to) / 2), (2 * LANE_HALF + 4.0, 1.0, length), colour,
                     material=material, tags="Ground")


def hedges():
    """The lane's two hedges, cut at the gap so that it has nothing to walk along."""
    parts = []
    ident = 300
    for z_from, z_to in ((-8.0, GAP[0]), (GAP[1], END)):
        for side, x in (("West", -LANE_HALF - 0.5), ("East", LANE_HALF + 0.5)):
            parts.append(lit_block("Hedge%s%d" % (side, ident), ident, (x, HEDGE_HEIGHT / 2, (z_from + z_to) / 2),
                                   (1.0, HEDGE_HEIGHT, z_to - z_from), HEDGE, material="Grass"))
            ident += 1
    # Closing the start behind the player.
    parts.append(lit_block("HedgeBack", ident, (0.0, HEDGE_HEIGHT / 2, -8.5), (2 * LANE_HALF + 2.0, HEDGE_HEIGHT, 1.0),
                           HEDGE, material="Grass"))
    parts.append(lit_block("HedgeEnd", ident + 1, (0.0, HEDGE_HEIGHT / 2, END + 0.5),
                           (2 * LANE_HALF + 2.0, HEDGE_HEIGHT, 1.0), HEDGE, material="Grass"))
    return parts


def stepping_stones():
    """Flat stones across the stream, each a little off the lane's middle. The stream and its
    stones are looks on firm ground: the player has no step up, so nothing here may stand
    proud of the path or trap a foot that misses a stone."""
    rng = random.Random(SEED)
    stones = []
    z = STREAM[0] + 1.0
    i = 0
    while z < STREAM[1] - 0.5:
        x = (-1.0 if i % 2 == 0 else 1.0) * rng.uniform(0.3, 1.1)
        size = rng.uniform(1.5, 1.9)
        stones.append(look("SteppingStone%d" % (i + 1), 400 + i, (round(x, 3), 0.03, round(z - sum(STREAM) / 2, 3)),
                           (round(size, 3), 0.04, round(size, 3)), STONE))
        z += 2.0
        i += 1
    return [node("SceneObject", head("Stream", 420, (0.0, 0.0, sum(STREAM) / 2)),
                 children=[look("StreamLook", 920, (0, 0.01, 0), (2 * LANE_HALF, 0.02, STREAM[1] - STREAM[0]), WATER)]
                 + stones)]


def low_bar():
    """A beam across the lane on two posts: its underside lets only a crouched player through."""
    height = 1.4
    return [
        lit_block("LowBar", 430, (0.0, BAR_UNDERSIDE + height / 2, BAR_Z), (2 * LANE_HALF, height, BAR_DEPTH), WOOD,
                  material="Wood"),
        lit_block("LowBarPostWest", 431, (-LANE_HALF + 0.3, (BAR_UNDERSIDE + height) / 2, BAR_Z),
                  (0.6, BAR_UNDERSIDE + height, 0.6), WOOD, material="Wood"),
        lit_block("LowBarPostEast", 432, (LANE_HALF - 0.3, (BAR_UNDERSIDE + height) / 2, BAR_Z),
                  (0.6, BAR_UNDERSIDE + height, 0.6), WOOD, material="Wood"),
    ]


def sprint_markers():
    """White lines across the sprint lane every five units (looks only)."""
    return [node("SceneObject", head("SprintMark%d" % n, 440 + n, (0.0, 0.0, SPRINT[0] + 5.0 * n)),
                 children=[look("SprintMarkLook%d" % n, 940 + n, (0, 0.01, 0), (2 * LANE_HALF, 0.02, 0.3),
                                "ffe8e4d8")])
            for n in range(int((SPRINT[1] - SPRINT[0]) / 5.0) + 1)]


def exit_gate():
    return [
        lit_block("GatePostWest", 460, (-2.2, 2.0, EXIT_Z), (0.5, 4.0, 0.5), WOOD, material="Wood"),
        lit_block("GatePostEast", 461, (2.2, 2.0, EXIT_Z), (0.5, 4.0, 0.5), WOOD, material="Wood"),
        lit_block("GateLintel", 462, (0.0, 4.25, EXIT_Z), (5.0, 0.5, 0.5), WOOD, material="Wood"),
        # The exit lies a step past the gate's wings, so that the player walks through them.
        node("TriggerObject", head("CourseExitGate", 463, (0.0, 1.5, EXIT_Z + 2.0), scale=(3.8, 3.0, 2.0)) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", PLAYER), ("enum", "OnTriggerEvent", "End Level"),
            ("path", "NextLevel", NEXT_LEVEL), ("enum", "TransitionType", "Fade"),
            ("path", "TransitionTexturePath", BLACK),
            ("float", "TransitionLength", "0.500000"), ("float", "HoldLength", "0.000000"),
            ("bool", "SaveLevelLength", "true"), ("bool", "SetSaveLevelPath", "false"),
            ("ids", "TitleTriggerOverrideID", "")]),
    ]


def woods():
    """Pines in two staggered rows beyond each hedge, their trunks hidden behind it, and a few
    boulders by the hedges' feet."""
    spots = []
    for side in (-1.0, 1.0):
        for row, x in enumerate((7.5, 10.5)):
            z = -10.0 + 4.0 * row
            while z < END + 6.0:
                spots.append((side * x, z))
                z += 8.0
    rocks = [(-3.1, 8.0, 0.7), (3.2, 31.5, 0.6), (-3.2, 50.0, 0.8), (3.0, 76.0, 0.7)]
    return scenery.woods("Course", spots, SEED) + scenery.boulders("Course", rocks, SEED)


def hint_zones():
    """One zone across the lane for each hint: stepping in slides the hint in."""
    zones = []
    for n, (name, (z, _english, _russian)) in enumerate(HINTS.items()):
        zones.append(node("TriggerObject", head(name + "Zone", 470 + n, (0.0, 1.5, z),
                                                 scale=(2 * LANE_HALF, 3.0, 2.0)) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", PLAYER), ("enum", "OnTriggerEvent", "Change Notification"),
            ("enum", "NotificationAction", "Show Notification"), ("string", "NotificationName", name),
            ("float", "NotificationDuration", "6.000000"),
            ("enum", "StartAlignHoriz", "Right"), ("enum", "StartAlignVert", "Top"),
            ("enum", "EndAlignHoriz", "Right"), ("enum", "EndAlignVert", "Top"),
            ("bool", "OnceCondMetAlwaysMet", "true")]))
    return zones


def sky_and_sun():
    """The layered dome with its cloud and star layers (the stars come out as the day ends), and
    the sun."""
    material = [("enum", "Type", "solid"), ("texture", "Texture1", SKY), ("texture", "Texture2", CLOUDS),
                ("texture", "Texture3", STARS), ("color", "Diffuse", "ffffffff"),
                ("bool", "Lighting", "false"), ("bool", "ZWriteEnable", "false")]
    sky = node("SkyboxObject", head("DaySky", 20) + [
        ("bool", "SingleDrawCall", "true"), ("enum", "OverrideMaterial", "Layered"),
        ("float", "CloudCover", "0.700000"), ("float", "GradientBlend", "1.000000"),
        ("float", "StarFade", "1.000000"), ("float", "RotationSpeed", "0.100000"),
        ("colorf", "OceanColor", "0.200000, 0.300000, 0.400000, 1.000000")], materials=[material] * 6)
    sun = node("light", head("Sun", 21, (0.0, 60.0, 40.0), (50.0, -30.0, 0.0)) + [
        ("enum", "LightType", "Directional"), ("colorf", "DiffuseColor", "1.000000, 0.960000, 0.880000, 1.000000"),
        ("float", "Radius", "200.000000"), ("float", "OuterCone", "60.000000"), ("float", "InnerCone", "30.000000"),
        ("float", "Falloff", "1.000000")])
    return [sky, sun]


def level_nodes():
    return [
        node("LevelInfo", [
            ("string", "Name", "ControlsCourseInfo"),
            ("colorf", "AmbientColorTop", "0.700000, 0.740000, 0.800000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.360000, 0.380000, 0.340000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "600.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-12.000000"),
            ("string", "LevelNotes", "Controls course: walk over the stepping stones, crouch (C) under the low bar, "
                                     "sprint down the lane, jump the gap and walk through the gate."),
        ]),
        *sky_and_sun(),
        class_object("PlayerStart", PLAYER_CLASS_ID, PLAYER_START, PLAYER_CLASS),
        ground_strip("StartPad", 100, -8.0, STREAM[0]),
        ground_strip("StreamBed", 101, STREAM[0], STREAM[1], DIRT, "Dirt"),
        ground_strip("BarLane", 102, STREAM[1], SPRINT[0]),
        ground_strip("SprintLane", 103, SPRINT[0], GAP[0], DIRT, "Dirt"),
        ground_strip("FinishPad", 104, GAP[1], END + 1.0),
        *hedges(),
        *woods(),
        *stepping_stones(),
        *low_bar(),
        *sprint_markers(),
        *exit_gate(),
        *hint_zones(),
        *island_life.course_life(PLAYER, STREAM, SPRINT, EXIT_Z),
    ]


def notification_name(line):
    found = re.search(r'<Notification name="([^"]+)"', line)
    return found.group(1) if found else None


def write_hints(root):
    """Each hint for the mouse and keyboard; the gamepad's entry inherits its text, whose $Input keys name
    the button of the device in use."""
    made = []
    for index, language in enumerate(LANGUAGES):
        rows = {}
        for name, texts in HINTS.items():
            rows[name] = ('  <Notification name="%s" device="Mouse" text=%s/>\n  <Notification name="%s" device="Gamepad"/>'
                          % (name, quoteattr(texts[1 + index]), name))
        path = root / "Content/Language" / language / "Notifications.xml"
        made.append(irr_scene.add_lines(path, "</Notifications>", rows, notification_name))
    return made


def list_first(root):
    """The course heads the level list, so a new game starts there; the rest keep their order."""
    path = root / "Content/Config/Levels.xml"
    lines = path.read_text(encoding="utf-8").splitlines()
    rest = [line for line in lines if (re.search(r'path="([^"]+)"', line) or [None, None])[1] != LEVEL]
    opening = next(i for i, line in enumerate(rest) if line.strip().startswith("<Levels"))
    path.write_text("\n".join(rest[:opening + 1] + [LEVEL_ROW] + rest[opening + 1:]) + "\n", encoding="utf-8")
    return path


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / LEVEL, level_nodes())
    made = [root / LEVEL] + write_hints(root) + [list_first(root)] + island_life.write_course_files(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
