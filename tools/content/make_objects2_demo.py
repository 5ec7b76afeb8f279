#!/usr/bin/env python3
"""Writes the signal yard, a walled yard of signs, lights and copies:

  Content/Levels/ObjectsTwoDemo.irr      the signal yard: a painted sign that faces the viewer,
                                         a crate with a countdown over it, a ribbon strung
                                         between two posts, a title in TrueType letters and a
                                         label in bitmap letters, a clock board that shows a
                                         variable of 65.4 seconds as "01:05", a lamp that only
                                         burns at night, a spot at the far end that is too far
                                         from the start to burn, a lamp that lights one crate
                                         alone, the sun, a shaft of light falling through a
                                         skylight, and three copies of one crate stacked by the
                                         right wall that keep their poses over a checkpoint
  Content/Textures/Demo/SignalSign.dds   the sign's picture: a yellow board, a dark border and
                                         a dark arrow pointing right
  fuzz/seeds/objects_level/signal_yard.irr
                                         the yard's objects without its walls, a seed of the
                                         fuzz target objects_level

The crate is Content/Meshes/Crate.obj, the player Content/Classes/Player.irr, the bitmap font
Content/Fonts/SignFont.xml and the TrueType font Content/Fonts/DejaVuSans.ttf: run the scripts
that write those first.

    tools/content/make_objects2_demo.py [REPO_ROOT]

The level is listed last in the demo level list (Content/Config/Levels.xml): run this after the
scripts that write that list (progress, creature, resident, sounds, logic3, logic4, then
logic5). Everything comes from fixed numbers, so the files come out the same every run."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/ObjectsTwoDemo.irr"
SIGN_TEXTURE = "Content/Textures/Demo/SignalSign.dds"
FUZZ_SEED = "fuzz/seeds/objects_level/signal_yard.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
PLAYER_CLASS_ID = 50
CRATE_MESH = "Content/Meshes/Crate.obj"
TRUETYPE_FONT = "Content/Fonts/DejaVuSans.ttf"
BITMAP_FONT = "Content/Fonts/SignFont.xml"

# The yard: x from -10 to 10, z from -4 to 20, walls 6 high; the player starts at the origin
# looking down +z.
YARD_X, YARD_NEAR, YARD_FAR, WALL_HIGH = 10.0, -4.0, 20.0, 6.0
# The skylight in the roof, x and z from and to; the shaft of light falls through it.
SKYLIGHT = ((-1.5, 1.5), (10.5, 13.5))

# Ids.
FLOOR = 100
SIGN = 700
COUNTDOWN_CRATE, COUNTDOWN, COUNTDOWN_TIMER = 710, 711, 712
LINE_START, LINE_END, RIBBON = 720, 721, 722
TITLE_TEXT, LABEL_TEXT = 730, 731
CLOCK_VALUE, CLOCK_BINDING, CLOCK_TEXT = 740, 741, 742
NIGHT_LAMP, FAR_SPOT, CRATE_LAMP, SUN = 750, 751, 752, 753
LIT_CRATE = 755
SHAFT = 760
CRATE_SOURCE, CRATE_COPIES = 770, (771, 772, 773)
CHECKPOINT = 780

# The countdown's length in seconds, and the clock board's value.
COUNTDOWN_SECONDS = 30.0
CLOCK_SECONDS = 65.4

STONE, PALE_STONE, DARK_STONE, SAND = "ff8a8478", "ffd8d0bc", "ff4a4640", "ffb8a880"


# ---- level pieces ----------------------------------------------------------------------------------------


def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", ident), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def solid(name, ident, position, size, colour):
    """A static physics box that shows itself as a coloured box of its size."""
    return node("PhysicsObject", head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000")],
        children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)])


def crate(name, ident, position, state="Dynamic", rotation=(0, 0, 0)):
    return node("PhysicsObject", head(name, ident, position, rotation) + [
        ("bool", "IsPickable", "true"), ("string", "MeshFileName", CRATE_MESH),
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)), ("enum", "PhysicsState", state),
        ("float", "Mass", "3.000000"), ("float", "Friction", "0.600000")])


def level_info():
    return node("LevelInfo", [
        ("string", "Name", "ObjectsTwoDemoInfo"),
        ("colorf", "AmbientColorTop", "0.780000, 0.780000, 0.820000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.420000, 0.400000, 0.380000, 1.000000"),
        ("float", "DefaultFarValue", "300.000000"),
        # Noon: the night lamp stays dark.
        ("int", "GameTimeDefaultStart", "720"),
        ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
        ("bool", "HideMouseCursor", "true"),
        ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
        ("string", "LevelNotes",
         "Signal yard: a sign, a countdown over a crate, a ribbon between two posts, TrueType and bitmap "
         "letters, a clock board showing 65.4 s as 01:05, a night lamp, a far spot, a lamp for one crate, "
         "the sun, a shaft of light and three copies of one crate.")])


def yard():
    """Floor, four walls and a roof with a skylight over the middle, the far wall pale so that
    dark letters show on it."""
    width, depth = 2 * YARD_X, YARD_FAR - YARD_NEAR
    middle_z = (YARD_NEAR + YARD_FAR) / 2
    (left, right), (near, far) = SKYLIGHT
    roof_y = WALL_HIGH + 0.25
    return [
        solid("RoofLeft", 105, ((-YARD_X + left) / 2, roof_y, middle_z), (left + YARD_X, 0.5, depth), DARK_STONE),
        solid("RoofRight", 106, ((YARD_X + right) / 2, roof_y, middle_z), (YARD_X - right, 0.5, depth), DARK_STONE),
        solid("RoofNear", 107, (0, roof_y, (YARD_NEAR + near) / 2), (right - left, 0.5, near - YARD_NEAR), DARK_STONE),
        solid("RoofFar", 108, (0, roof_y, (far + YARD_FAR) / 2), (right - left, 0.5, YARD_FAR - far), DARK_STONE),
        solid("Floor", FLOOR, (0, -0.5, middle_z), (width + 2, 1, depth + 2), SAND),
        solid("WallLeft", 101, (-YARD_X - 0.5, WALL_HIGH / 2, middle_z), (1, WALL_HIGH, depth + 2), STONE),
        solid("WallRight", 102, (YARD_X + 0.5, WALL_HIGH / 2, middle_z), (1, WALL_HIGH, depth + 2), STONE),
        solid("WallFar", 103, (0, WALL_HIGH / 2, YARD_FAR + 0.5), (width + 2, WALL_HIGH, 1), PALE_STONE),
        solid("WallNear", 104, (0, WALL_HIGH / 2, YARD_NEAR - 0.5), (width + 2, WALL_HIGH, 1), STONE),
    ]


def billboard(name, ident, position, kind, settings, texture=None, material_type="trans_alphach"):
    material = [("enum", "Type", material_type), ("bool", "Lighting", "false"), ("bool", "ZWriteEnable", "false")]
    if texture:
        material.append(("texture", "Texture1", texture))
    return node("BillboardObject", head(name, ident, position) + [("enum", "BillboardType", kind)] + list(settings),
                materials=[material])


def signs():
    """The painted sign on its post, and the countdown over a crate."""
    return [
        node("SceneObject", head("SignPost", 701, (-4.0, 0.0, 8.0)),
             children=[look("SignPostLook", 1701, (0, 0.8, 0), (0.15, 1.6, 0.15), DARK_STONE)]),
        billboard("Sign", SIGN, (-4.0, 2.2, 8.0), "Default", [
            ("float", "Width", "2.400000"), ("float", "Height", "1.400000"), ("bool", "FaceCamera", "true"),
            ("color", "Shade_Top", "ffffffff"), ("color", "Shade_Down", "ffffffff")], texture=SIGN_TEXTURE),
        crate("CountdownCrate", COUNTDOWN_CRATE, (3.0, 0.5, 9.0), state="Static"),
        node("VariableObject", head("CountdownTime", COUNTDOWN_TIMER) + [
            ("enum", "VariableObjectType", "Timer"), ("enum", "VariableType", "Float"),
            ("float", "VariableValue", "%.6f" % COUNTDOWN_SECONDS),
            ("vector2d", "VariableRange", "0.000000, %.6f" % COUNTDOWN_SECONDS),
            ("float", "TimerMultiplier", "-1.000000")]),
        billboard("Countdown", COUNTDOWN, (3.0, 1.9, 9.0), "Timer", [
            ("expression", "TimerVariableIDs", str(COUNTDOWN_TIMER)),
            ("float", "Width", "1.000000"), ("float", "Height", "1.000000")]),
    ]


def ribbon():
    """Two posts with a marker on top of each, and a ribbon strung between the markers."""
    parts = []
    for k, (ident, x, z, high) in enumerate(((LINE_START, -7.5, 13.0, 2.6), (LINE_END, -3.0, 15.0, 3.4))):
        name = "RibbonPost%d" % k
        parts.append(node("SceneObject", head(name, 723 + k, (x, 0.0, z)),
                          children=[look(name + "Look", 1723 + k, (0, high / 2, 0), (0.2, high, 0.2), DARK_STONE)]))
        parts.append(node("MarkerObject", head("RibbonEnd%d" % k, ident, (x, high, z))))
    parts.append(billboard("Ribbon", RIBBON, (-5.25, 3.0, 14.0), "Line", [
        ("expression", "LineIDs", "%d,%d" % (LINE_START, LINE_END)), ("float", "Width", "0.250000"),
        ("float", "Height", "1.000000")], material_type="trans_add"))
    return parts


def text(name, ident, position, words, font, scale, size=72, align="Center"):
    """A line of letters; a font's pixels are a tenth of a unit each before the scale."""
    return node("TextObject", head(name, ident, position, scale=(scale, scale, scale)) + [
        ("path", "FontPath", font), ("int", "FontSize", str(size)), ("string", "Text", words),
        ("bool", "FaceCamera", "false"), ("bool", "ScaleToCamera", "false"), ("enum", "HorizontalAlign", align)])


def letters():
    """The title on the far wall over the clock board, a label in bitmap letters over the sign, and the clock board:
    a variable of 65.4 s shown through a binding as a timer text."""
    return [
        text("TitleText", TITLE_TEXT, (5.0, 5.3, 19.8), "Signal Yard", TRUETYPE_FONT, 0.2),
        text("LabelText", LABEL_TEXT, (-4.0, 3.2, 8.0), "THIS WAY", BITMAP_FONT, 0.12),
        solid("ClockBoard", 743, (5.0, 3.2, 19.7), (3.4, 1.2, 0.2), "fff0ece0"),
        text("ClockText", CLOCK_TEXT, (5.0, 3.5, 19.5), "--:--", TRUETYPE_FONT, 0.12),
        node("VariableObject", head("ClockValue", CLOCK_VALUE) + [
            ("enum", "VariableType", "Float"), ("float", "VariableValue", "%.6f" % CLOCK_SECONDS)]),
        node("DataBindingObject", head("ClockBinding", CLOCK_BINDING) + [
            ("ids", "SourceID", str(CLOCK_VALUE)), ("string", "SourceName", "VariableValue"),
            ("ids", "DestinationID", str(CLOCK_TEXT)), ("string", "DestinationName", "Text"),
            ("enum", "TransformType0", "Float to Timer"), ("enum", "TransformType1", "None")]),
    ]


def light(name, ident, position, kind, colour, radius, settings=(), rotation=(0, 0, 0)):
    return node("light", head(name, ident, position, rotation) + [
        ("enum", "LightType", kind), ("colorf", "DiffuseColor", colour), ("float", "Radius", "%.6f" % radius),
        ("float", "OuterCone", "60.000000"), ("float", "InnerCone", "30.000000"), ("float", "Falloff", "1.000000")]
        + list(settings))


def lights():
    """A lamp on a post that burns only at night, a spot at the far end that the start is too far
    from, a red lamp that lights only the crate beside it, and the sun."""
    return [
        node("SceneObject", head("LampPost", 754, (7.0, 0.0, 3.0)),
             children=[look("LampPostLook", 1754, (0, 1.4, 0), (0.15, 2.8, 0.15), DARK_STONE),
                       look("LampHead", 1755, (0, 2.95, 0), (0.45, 0.35, 0.45), "fff0e0a0")]),
        light("NightLamp", NIGHT_LAMP, (7.0, 2.9, 3.0), "Point", "1.000000, 0.900000, 0.600000, 1.000000", 8.0,
              [("bool", "NightOnly", "true")]),
        light("FarSpot", FAR_SPOT, (0.0, 5.0, 18.0), "Spot", "0.600000, 0.800000, 1.000000, 1.000000", 12.0,
              [("float", "CullDistance", "10.000000")], rotation=(60, 180, 0)),
        crate("LitCrate", LIT_CRATE, (-1.5, 0.5, 6.0), state="Static"),
        light("CrateLamp", CRATE_LAMP, (-1.5, 2.5, 5.0), "Point", "1.000000, 0.200000, 0.100000, 1.000000", 6.0,
              [("expression", "IncludeExpression", str(LIT_CRATE)), ("bool", "HighPriority", "true")]),
        light("Sun", SUN, (0.0, 20.0, 0.0), "Directional", "1.000000, 0.960000, 0.880000, 1.000000", 100.0,
              rotation=(50, 30, 0)),
    ]


def shaft():
    """A shaft of light falling through the skylight: its bright foot at the roof, fading to
    nothing at the floor."""
    (left, right), (near, far) = SKYLIGHT
    at = ((left + right) / 2, WALL_HIGH, (near + far) / 2)
    return [node("VolumeLightObject", head("LightShaft", SHAFT, at, (180, 0, 0), (2.4, 5.0, 2.4)) + [
        ("float", "lpDistance", "8.000000"), ("int", "subDivideU", "8"), ("int", "subDivideV", "8"),
        ("color", "footColor", "30fff0b0"), ("color", "tailColor", "00fff0b0"),
        ("vector3d", "lightDimension", vec(1.0, 1.2, 1.0))],
        materials=[[("enum", "Type", "trans_vertex_alpha"), ("bool", "Lighting", "false"),
                    ("bool", "ZWriteEnable", "false"), ("bool", "BackfaceCulling", "false")]])]


def copies():
    """A crate by the right wall and three instanced copies of it stacked beside it, and the
    checkpoint the copies keep their poses over."""
    return [
        crate("CrateSource", CRATE_SOURCE, (8.5, 0.5, 8.0)),
        node("InstancedObject", head("CrateCopy1", CRATE_COPIES[0], (8.5, 0.5, 10.0)) + [
            ("ids", "ObjectID", str(CRATE_SOURCE))]),
        node("InstancedObject", head("CrateCopy2", CRATE_COPIES[1], (8.5, 0.5, 11.4)) + [
            ("ids", "ObjectID", str(CRATE_SOURCE))]),
        node("InstancedObject", head("CrateCopy3", CRATE_COPIES[2], (8.5, 1.5, 10.7)) + [
            ("ids", "ObjectID", str(CRATE_SOURCE))]),
        node("CheckpointObject", head("YardCheckpoint", CHECKPOINT, (0.0, 0.5, 1.0)) + [
            ("bool", "UseCheckpointAsSpawn", "false"), ("bool", "CheckpointSaved", "false"),
            ("bool", "IsActiveCheckpoint", "false")]),
    ]


def objects():
    return signs() + ribbon() + letters() + lights() + shaft() + copies()


def yard_nodes():
    return ([level_info(),
             node("ClassObject", head("PlayerStart", PLAYER_CLASS_ID) + [("path", "SubLevelFileName", PLAYER_CLASS)])]
            + yard() + objects())


def seed_nodes():
    """The yard's objects without the walls and the player round them."""
    return [level_info()] + objects()


# ---- the sign's picture ----------------------------------------------------------------------------------

SIGN_WIDTH, SIGN_HEIGHT = 64, 32


def sign_pixel(x, y):
    """A yellow board with a dark border and a dark arrow pointing right, see-through outside
    the board's rounded corners."""
    corner = 4
    cx = min(x, SIGN_WIDTH - 1 - x)
    cy = min(y, SIGN_HEIGHT - 1 - y)
    if cx < corner and cy < corner and (corner - cx) ** 2 + (corner - cy) ** 2 > corner * corner:
        return (0, 0, 0, 0)
    dark = (40, 32, 24, 255)
    if cx < 2 or cy < 2:
        return dark
    # The arrow: a shaft from x 12 to 40 and a head from 40 to 52, centred on the middle row.
    middle = (SIGN_HEIGHT - 1) / 2
    if 12 <= x < 40 and abs(y - middle) <= 3:
        return dark
    if 40 <= x < 52 and abs(y - middle) <= (52 - x) * 0.9:
        return dark
    return (250, 204, 40, 255)


def write_sign(root):
    out = root / SIGN_TEXTURE
    out.parent.mkdir(parents=True, exist_ok=True)
    pixels = [sign_pixel(x, y) for y in range(SIGN_HEIGHT) for x in range(SIGN_WIDTH)]
    out.write_bytes(write_dds.uncompressed(SIGN_WIDTH, SIGN_HEIGHT, pixels))
    return out


LEVEL_ROW = ('\t<Level path="%s" title="The Signal Yard" '
             'description="Signs, lamps, a shaft of light and three crates alike." />' % LEVEL)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    print(write_sign(root))
    write_scene(root / LEVEL, yard_nodes())
    write_scene(root / FUZZ_SEED, seed_nodes())
    for path in (LEVEL, FUZZ_SEED):
        print(root / path)
    print(irr_scene.add_level_row(root, LEVEL, LEVEL_ROW))


if __name__ == "__main__":
    main()
