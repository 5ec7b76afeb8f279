#!/usr/bin/env python3
"""Writes demo/Workshop/LanternRoom.zip, a sample of a player-made level as a player would drop
it into the workshop folder ("Workshop" beside the game's "Settings" folder):

  WorkshopSettings.xml             the entry: archive, level, preview picture and title
  LanternRoom/LanternRoom_Main.irr a small walled room under a roof, a table with a lantern
                                   (a warm point light and its glow), a crate to pick up and a
                                   painting on the far wall
  LanternRoom/Preview.png          the picture the workshop screen shows for the level (256 x 144)
  LanternRoom/Painting.png         the painting, read from the archive like the level itself

and adds to files other makers own: the workshop screen's texts, its title (string literal 3)
and its delete question (1012), in both demo languages (Content/Language/*/StringLiterals.xml).

Inside the game the archive answers for the folder "Content/Workshop/LanternRoom/" and finds
its files by their bare names, whatever folder of the zip holds them; everything else the
level uses (the player, the crate's mesh, the glow) comes from the game's own Content/.

    tools/content/make_workshop_content.py [REPO_ROOT]

Everything comes from fixed numbers and the zip's entries carry a fixed date, so the archive
comes out the same every run."""
import struct
import sys
import zipfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from irr_scene import write_string_literals, head, look, node, scene_text, vec  # noqa: E402

STEM = "LanternRoom"
TITLE = "Lantern Room"
LEVEL_FOLDER = "Content/Workshop/%s/" % STEM
LEVEL_PATH = LEVEL_FOLDER + STEM + "_Main.irr"
PREVIEW_PATH = LEVEL_FOLDER + "Preview.png"
PAINTING_PATH = LEVEL_FOLDER + "Painting.png"
OUTPUT = "demo/Workshop/%s.zip" % STEM
# 1 January 2000, midday: any fixed date keeps the archive's bytes the same.
ENTRY_DATE = (2000, 1, 1, 12, 0, 0)

PLAYER_CLASS = "Content/Classes/Player.irr"
PLAYER_CLASS_ID = 50
CRATE_MESH = "Content/Meshes/Crate.obj"
GLOW_TEXTURE = "Content/Textures/Demo/Glow.dds"

# The room: x from -5 to 5, z from -3 to 9, walls 4 high; the player starts near the door
# wall looking down +z at the table.
ROOM_X, ROOM_NEAR, ROOM_FAR, WALL_HIGH = 5.0, -3.0, 9.0, 4.0
PLAYER_START = (0.0, 0.0, -1.0)
TABLE = (0.0, 0.0, 4.0)
LANTERN_HIGH = 1.25

FLOOR_WOOD, WALL_PLASTER, DARK_BEAM, TABLE_WOOD, LANTERN_BRASS = (
    "ff6b4a2e", "ffc9b48f", "ff3a2a1c", "ff8a5a32", "ffd8b04a")


# The screen asks "<1012> <title>?" before deleting an archive.
STRINGS = {
    "English": {3: "User levels", 1012: "Delete the level"},
    "Russian": {3: "Уровни игроков", 1012: "Удалить уровень"},
}


# ---- the level ---------------------------------------------------------------------------------


def solid(name, ident, position, size, colour):
    """A static physics box that shows itself as a coloured box of its size."""
    return node("PhysicsObject", head(name, ident, position) + [
        ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", "Wood")],
        children=[look(name + "Look", ident + 1000, (0, 0, 0), size, colour)])


def level_info():
    return node("LevelInfo", [
        ("string", "Name", "LanternRoomInfo"),
        ("colorf", "AmbientColorTop", "0.520000, 0.460000, 0.380000, 1.000000"),
        ("colorf", "AmbientColorBottom", "0.240000, 0.200000, 0.160000, 1.000000"),
        ("float", "DefaultFarValue", "200.000000"),
        # Evening: the lantern is what lights the room.
        ("int", "GameTimeDefaultStart", "1200"),
        ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
        ("bool", "HideMouseCursor", "true"),
        ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-20.000000"),
        ("string", "LevelNotes", "Lantern room: a sample of a player-made level, played from its own archive.")])


def room():
    """Floor, four walls and a roof, the beams darker than the plaster."""
    width, depth = 2 * ROOM_X, ROOM_FAR - ROOM_NEAR
    middle_z = (ROOM_NEAR + ROOM_FAR) / 2
    return [
        solid("Floor", 100, (0, -0.5, middle_z), (width + 2, 1, depth + 2), FLOOR_WOOD),
        solid("WallLeft", 101, (-ROOM_X - 0.5, WALL_HIGH / 2, middle_z), (1, WALL_HIGH, depth + 2), WALL_PLASTER),
        solid("WallRight", 102, (ROOM_X + 0.5, WALL_HIGH / 2, middle_z), (1, WALL_HIGH, depth + 2), WALL_PLASTER),
        solid("WallFar", 103, (0, WALL_HIGH / 2, ROOM_FAR + 0.5), (width + 2, WALL_HIGH, 1), WALL_PLASTER),
        solid("WallNear", 104, (0, WALL_HIGH / 2, ROOM_NEAR - 0.5), (width + 2, WALL_HIGH, 1), WALL_PLASTER),
        solid("Roof", 105, (0, WALL_HIGH + 0.25, middle_z), (width + 2, 0.5, depth + 2), DARK_BEAM),
        solid("BeamLeft", 106, (-ROOM_X + 0.3, WALL_HIGH - 0.2, middle_z), (0.6, 0.4, depth), DARK_BEAM),
        solid("BeamRight", 107, (ROOM_X - 0.3, WALL_HIGH - 0.2, middle_z), (0.6, 0.4, depth), DARK_BEAM),
    ]


def furniture():
    """The table with the lantern on it, and a crate by the right wall."""
    x, _, z = TABLE
    return [
        solid("TableTop", 110, (x, 0.8, z), (2.4, 0.12, 1.2), TABLE_WOOD),
        node("SceneObject", head("TableLegs", 111, (x, 0.0, z)), children=[
            look("TableLeg%d" % k, 1111 + k, (dx, 0.37, dz), (0.12, 0.74, 0.12), DARK_BEAM)
            for k, (dx, dz) in enumerate(((-1.05, -0.45), (1.05, -0.45), (-1.05, 0.45), (1.05, 0.45)))]),
        node("SceneObject", head("Lantern", 120, (x, 0.86, z)), children=[
            look("LanternBase", 1120, (0, 0.06, 0), (0.34, 0.12, 0.34), DARK_BEAM),
            look("LanternCage", 1121, (0, 0.3, 0), (0.26, 0.36, 0.26), LANTERN_BRASS),
            look("LanternCap", 1122, (0, 0.53, 0), (0.34, 0.1, 0.34), DARK_BEAM)]),
        node("BillboardObject", head("LanternGlow", 121, (x, LANTERN_HIGH, z)) + [
            ("enum", "BillboardType", "Default"), ("float", "Width", "1.600000"), ("float", "Height", "1.600000"),
            ("bool", "FaceCamera", "true")],
            materials=[[("enum", "Type", "trans_add"), ("texture", "Texture1", GLOW_TEXTURE),
                        ("bool", "Lighting", "false"), ("bool", "ZWriteEnable", "false")]]),
        node("light", head("LanternLight", 122, (x, LANTERN_HIGH, z)) + [
            ("enum", "LightType", "Point"), ("colorf", "DiffuseColor", "1.000000, 0.780000, 0.420000, 1.000000"),
            ("float", "Radius", "9.000000"), ("float", "OuterCone", "60.000000"), ("float", "InnerCone", "30.000000"),
            ("float", "Falloff", "1.000000")]),
        node("PhysicsObject", head("Crate", 130, (3.4, 0.5, 6.5), (0, 25, 0)) + [
            ("bool", "IsPickable", "true"), ("string", "MeshFileName", CRATE_MESH),
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)), ("enum", "PhysicsState", "Dynamic"),
            ("float", "Mass", "3.000000"), ("float", "Friction", "0.600000")]),
        node("BillboardObject", head("Painting", 140, (0.0, 2.3, ROOM_FAR - 0.05)) + [
            ("enum", "BillboardType", "Default"), ("float", "Width", "2.400000"), ("float", "Height", "1.800000"),
            ("bool", "FaceCamera", "false")],
            materials=[[("enum", "Type", "solid"), ("texture", "Texture1", PAINTING_PATH),
                        ("bool", "Lighting", "false"), ("bool", "BackfaceCulling", "false")]]),
    ]


def level_nodes():
    return ([level_info(),
             node("ClassObject", head("PlayerStart", PLAYER_CLASS_ID, PLAYER_START) + [
                 ("path", "SubLevelFileName", PLAYER_CLASS)])]
            + room() + furniture())


# ---- pictures ----------------------------------------------------------------------------------


def png(width, height, pixels):
    """An 8-bit RGB picture; pixels are (r, g, b) rows, top row first."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def hex_rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (2, 4, 6))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def preview_pixels(width=256, height=144):
    """The room as the player first sees it: the far wall with its painting, the side walls
    drawn in, the floor, the table and the lantern's warm glow."""
    plaster, floor, beam, wood, brass = (hex_rgb(c) for c in
                                         (WALL_PLASTER, FLOOR_WOOD, DARK_BEAM, TABLE_WOOD, LANTERN_BRASS))
    left, top, right, bottom = 64, 20, 192, 96  # the far wall
    glow_at = (128, 70)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            # How far into a side wall the column lies (0 at the far wall's edge, 1 at the
            # picture's edge); the roof's and the floor's edges run from the far wall's corners
            # to the picture's corners.
            side = max(left - x, x - (right - 1), 0) / left
            roof_edge = top * (1 - side)
            floor_edge = bottom + (height - bottom) * side
            if y < roof_edge:
                colour = beam
            elif y >= floor_edge:
                colour = mix(floor, beam, (y - bottom) / (height - bottom) * 0.5)
            elif side > 0:
                colour = mix(plaster, beam, 0.35)
            else:
                colour = plaster
            # The painting: a night sky, a moon and a hill.
            if 104 <= x < 152 and 30 <= y < 64:
                colour = (38, 52, 96) if (x - 138) ** 2 + (y - 40) ** 2 > 25 else (244, 232, 180)
                if y > 54 - 6 * ((x - 104) / 48.0) ** 0.5:
                    colour = (54, 96, 58)
                if x in (104, 151) or y in (30, 63):
                    colour = beam
            # The table and its legs.
            if 92 <= x < 164 and 86 <= y < 92:
                colour = wood
            if (96 <= x < 100 or 156 <= x < 160) and 92 <= y < 112:
                colour = beam
            # The lantern, then its glow over everything.
            if 122 <= x < 134 and 66 <= y < 86:
                colour = brass if 68 <= y < 84 else beam
            d2 = (x - glow_at[0]) ** 2 + (y - glow_at[1]) ** 2
            colour = mix(colour, (255, 214, 140), 0.7 * max(0.0, 1.0 - d2 / 1200.0) ** 2)
            row.append(colour)
        rows.append(row)
    return width, height, rows


def painting_pixels(width=128, height=96):
    """The painting on the far wall: a moon over a hill at night, in a dark frame."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            colour = mix((22, 30, 70), (60, 80, 140), y / height)
            if (x - 88) ** 2 + (y - 28) ** 2 <= 144:
                colour = (244, 232, 180)
            if y > 70 - 18 * (1 - ((x - 40) / 64.0) ** 2):
                colour = (54, 96, 58)
            if min(x, y, width - 1 - x, height - 1 - y) < 5:
                colour = hex_rgb(DARK_BEAM)
            row.append(colour)
        rows.append(row)
    return width, height, rows


# ---- the archive -------------------------------------------------------------------------------


def settings_text():
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        "<WorkshopSettings>",
        "\t<ZipFilePath>%s.zip</ZipFilePath>" % STEM,
        "\t<LevelFilePath>%s</LevelFilePath>" % LEVEL_PATH,
        "\t<ImageFilePath>%s</ImageFilePath>" % PREVIEW_PATH,
        "\t<Title>%s</Title>" % TITLE,
        "\t<Description>A small room lit by a lantern on a table.</Description>",
        "</WorkshopSettings>",
        ""])


def archive_entries():
    return [
        ("WorkshopSettings.xml", settings_text().encode("utf-8")),
        ("%s/%s_Main.irr" % (STEM, STEM), scene_text(level_nodes()).encode("utf-8")),
        ("%s/Preview.png" % STEM, png(*preview_pixels())),
        ("%s/Painting.png" % STEM, png(*painting_pixels())),
    ]


def write_archive(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in archive_entries():
            entry = zipfile.ZipInfo(name, date_time=ENTRY_DATE)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            entry.create_system = 3
            archive.writestr(entry, data, compresslevel=9)
    return path


def write_strings(root):
    return write_string_literals(root, STRINGS)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    for path in [write_archive(root / OUTPUT)] + write_strings(root):
        print(path)


if __name__ == "__main__":
    main()
