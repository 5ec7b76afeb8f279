#!/usr/bin/env python3
"""Writes the rain's screen pictures and a rainy meadow to try the player's tools in:

  Content/Screens/Backgrounds/Rain.dds        drops on the lens (white, their shape in alpha)
  Content/Screens/Backgrounds/RainDrip.dds    streaks running down (tiles across and down)
  Content/Screens/Backgrounds/RainNormal.dds  the drops' surface normals (xy in red and green,
                                              the drop in alpha) that bend the view behind them
  Content/Levels/ShelterDemo.irr              a meadow in the rain: the player, the tool
                                              manager, the snap trap, the lure sling and a
                                              bottle of sauce lying before it, a low beam on
                                              two posts to crawl under, a wall ahead and a
                                              low one before it, an open shed to shelter
                                              under, the time manager (weather only counts
                                              with it) and the level's picker

and adds the level to the demo level list (Content/Config/Levels.xml). The player's prefab and
the tools are made by make_player_content.py and make_tool_content.py.

    tools/content/make_shelter_demo.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402
import irr_scene  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/ShelterDemo.irr"
BACKGROUNDS = "Content/Screens/Backgrounds"
PLAYER_CLASS = "Content/Classes/Player.irr"
TOOL_MANAGER = "Content/Levels/Class_ToolManager.irr"
TRAP_CLASS = "Content/Classes/Tools/SnapTrap.irr"
SLING_CLASS = "Content/Classes/Tools/Slingshot.irr"
SAUCE_CLASS = "Content/Classes/Tools/Sauce_Fizzberry.irr"
TIME_MANAGER = "Content/Levels/TimeManager.irr"


# ---- the rain on the lens ---------------------------------------------------------------------------

def drops(count, size, seed, smallest, largest):
    """Drop centres and radii, in pixels, from a fixed linear congruential sequence."""
    state = seed
    out = []
    for _ in range(count):
        values = []
        for _ in range(3):
            state = (state * 1103515245 + 12345) % (1 << 31)
            values.append(state / float(1 << 31))
        out.append((values[0] * size, values[1] * size, smallest + values[2] * (largest - smallest)))
    return out


def drop_field(size, spots):
    """For every pixel: how deep inside a drop it lies (0 outside, 1 at a centre) and the
    offset from that centre in radii; drops wrap around the edges so the picture tiles."""
    depth = [0.0] * (size * size)
    offset = [(0.0, 0.0)] * (size * size)
    for cx, cy, r in spots:
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
                d = dx * dx + dy * dy
                if d >= 1.0:
                    continue
                i = (y % size) * size + (x % size)
                inside = 1.0 - d
                if inside > depth[i]:
                    depth[i] = inside
                    offset[i] = (dx, dy)
    return depth, offset


def rain_pictures(root):
    folder = root / BACKGROUNDS
    folder.mkdir(parents=True, exist_ok=True)
    size = 256
    depth, offset = drop_field(size, drops(140, size, 20261, 2.5, 9.0))
    lens = []
    normals = []
    for i in range(size * size):
        d = depth[i]
        alpha = int(min(1.0, d * 3.0) * 200)
        rim = 1.0 - d
        shade = int(200 + 55 * rim)
        lens.append((shade, shade, 255, alpha))
        dx, dy = offset[i]
        nz = math.sqrt(max(0.0, 1.0 - min(1.0, dx * dx + dy * dy)))
        normals.append((int(128 + 127 * dx * (1 - nz * 0.5)), int(128 + 127 * dy * (1 - nz * 0.5)), int(128 + 127 * nz),
                        int(min(1.0, d * 3.0) * 255)))
    made = []
    out = folder / "Rain.dds"
    out.write_bytes(write_dds.uncompressed(size, size, lens, True))
    made.append(out)
    out = folder / "RainNormal.dds"
    out.write_bytes(write_dds.uncompressed(size, size, normals, True))
    made.append(out)
    # Streaks: thin columns of water, brightest at their heads, at fixed places across.
    width, height = 64, 256
    streaks = [(5, 0.2, 1.0), (14, 0.55, 0.6), (23, 0.05, 0.8), (31, 0.7, 1.0), (40, 0.35, 0.7), (48, 0.9, 0.9),
               (57, 0.15, 0.6)]
    drip = []
    for y in range(height):
        for x in range(width):
            a = 0.0
            for column, head, strength in streaks:
                across = abs(x + 0.5 - column)
                if across > 1.5:
                    continue
                along = ((y / height) - head) % 1.0
                tail = max(0.0, 1.0 - along * 3.0)
                a = max(a, strength * tail * (1.0 - across / 1.5))
            drip.append((225, 235, 255, int(a * 180)))
    out = folder / "RainDrip.dds"
    out.write_bytes(write_dds.uncompressed(width, height, drip, True))
    made.append(out)
    return made


# ---- the level -----------------------------------------------------------------------------------

def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def block(name, ident, position, size, colour, material="Dirt", tags="Ground"):
    attributes = head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", material)]
    if tags:
        attributes.append(("string", "Tags", tags))
    return node("PhysicsObject", attributes, children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])


def class_object(name, ident, position, path):
    return node("ClassObject", head(name, ident, position) + [("path", "SubLevelFileName", path)])


PLAYER_START = (0.0, 0.0, 0.0)
# The beam's underside stands 2.8 above the ground: a crouched player (2.2 tall) passes under
# it, a standing one (3.2) does not fit. It is thick enough that a tool aimed under it cannot
# be lifted onto it: a trap there does not fit and shows red.
BEAM_AT, BEAM_SIZE = (0.0, 3.5, 8.0), (6.0, 1.4, 1.2)
POST_HEIGHT = 4.2
WALL_AT, WALL_SIZE = (0.0, 3.0, 22.0), (20.0, 6.0, 1.0)
LOW_WALL_AT, LOW_WALL_SIZE = (0.0, 0.125, 16.0), (8.0, 0.25, 0.4)
SHED_AT, SHED_SIDE, SHED_ROOF = (-16.0, 0.0, 0.0), 8.0, 6.0
TRAP_AT, SLING_AT, SAUCE_AT = (3.0, 0.0, 4.0), (-3.0, 0.0, 4.0), (-1.5, 0.0, 2.5)


def level_nodes():
    sx, _, sz = SHED_AT
    corner = SHED_SIDE / 2 - 0.3
    posts = [block("ShedPost%d" % (i + 1), 107 + i, (sx + dx * corner, SHED_ROOF / 2, sz + dz * corner),
                   (0.4, SHED_ROOF, 0.4), "ff6e5a44", material="Wood", tags="")
             for i, (dx, dz) in enumerate(((-1, -1), (1, -1), (1, 1), (-1, 1)))]
    bx, by, bz = BEAM_AT
    return [
        node("LevelInfo", [
            ("string", "Name", "ShelterDemoInfo"),
            ("colorf", "AmbientColorTop", "0.620000, 0.640000, 0.700000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.300000, 0.320000, 0.380000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "50.1000"),
            ("bool", "HideMouseCursor", "true"),
            ("enum", "Weather", "Rain"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("string", "LevelNotes", "Shelter demo: it rains. Crawl under the low beam (C), take the snap trap (E), "
                                     "place it away from the wall, switch to the lure sling and fire a sauce; wait "
                                     "in the shed for the rain to leave the lens."),
        ]),
        class_object("PlayerStart", 50, PLAYER_START, PLAYER_CLASS),
        class_object("ToolManager", 51, (0, -5, 0), TOOL_MANAGER),
        class_object("TimeManager", 40, (0, -5, 0), TIME_MANAGER),
        block("Meadow", 100, (0, -0.5, 0), (80, 1, 80), "ff5f7448", material="Grass"),
        # The low beam and its posts.
        block("LowBeam", 102, BEAM_AT, BEAM_SIZE, "ff8a6a48", material="Wood", tags=""),
        block("BeamPostWest", 103, (bx - BEAM_SIZE[0] / 2 - 0.3, POST_HEIGHT / 2, bz), (0.6, POST_HEIGHT, 0.6),
              "ff6e5a44", material="Wood", tags=""),
        block("BeamPostEast", 104, (bx + BEAM_SIZE[0] / 2 + 0.3, POST_HEIGHT / 2, bz), (0.6, POST_HEIGHT, 0.6),
              "ff6e5a44", material="Wood", tags=""),
        # A stone wall across the meadow ahead, and before it a low one, a kerb to step over.
        block("StoneWall", 105, WALL_AT, WALL_SIZE, "ff8c8478", material="Rock", tags=""),
        block("LowWall", 111, LOW_WALL_AT, LOW_WALL_SIZE, "ff9a9288", material="Rock", tags=""),
        # The open shed: a roof on four posts.
        block("ShedRoof", 106, (sx, SHED_ROOF + 0.2, sz), (SHED_SIDE, 0.4, SHED_SIDE), "ff7a4a3a", material="Wood",
              tags=""),
        *posts,
        class_object("SnapTrap", 60, TRAP_AT, TRAP_CLASS),
        class_object("Slingshot", 61, SLING_AT, SLING_CLASS),
        class_object("FizzberrySauce", 70, SAUCE_AT, SAUCE_CLASS),
        node("NodePickObject", head("ShelterDemoPicker", 90) + [("bool", "AllowPhysicalGrab", "true")]),
    ]


LEVEL_ROW = ('\t<Level path="%s" title="The Wet Meadow" description="A low beam, a shed and rain on the lens." />'
             % LEVEL)


def add_level_row(root):
    return irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = rain_pictures(root)
    write_scene(root / LEVEL, level_nodes())
    made += [root / LEVEL, add_level_row(root)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
