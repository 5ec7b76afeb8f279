#!/usr/bin/env python3
"""Writes the meadow, a walkable night-time level of grass on a rolling terrain, and what it is
made of:

  Content/Models/Environment/TerrainTextures/Dirt_D.dds   brown soil with pebbles
  Content/Models/Environment/TerrainTextures/Rock_D.dds   grey broken stone, tiling
  Content/Models/Environment/TerrainTextures/Grass_D.dds  four grass tufts side by side (an atlas of
                                                          4 x 1 images): green blades on clear alpha
  Content/Models/Environment/Meadow/MeadowTerrain.x       the terrain: 200 x 200 units of gentle
                                                          hills, a rocky knoll and a cliff at the far
                                                          edge (both steeper than 45 degrees); one
                                                          texture mapping over the whole terrain;
                                                          the vertex alpha blends rock over soil
  Content/Models/Environment/Meadow/MeadowSplat.png       its splat map: green where grass grows, red
                                                          on the dirt path, blue on rock; alpha low
                                                          where grass may grow
  Content/Models/Environment/Meadow/MeadowGrass.png       the grass map the level's grass reads: green
                                                          = density x 128, none on the path and rock
  Content/Levels/MeadowDemo.irr                           the meadow

and adds the meadow to the demo level list. The sky dome and the moon come from
tools/content/make_sky_content.py, the rain, snow and sand from make_weather_content.py.

What stands in the meadow, from the player's start (facing +z, over the grass):

  ahead             the grass, one grass object built over the whole terrain from the grass map
  left, near        a lump of sauce that drops into the grass; when it has landed a trigger splats
                    it (the blades under the splat take its colour)
  right, near       a crate tagged to flatten the grass it stands in
  across the view   a walker strolling to and fro along a waypoint path (its line drawn) through
                    the grass and over the dirt path
  left              a capsule-shaped zone counting the player's visits
  right, far        the rocky knoll; at the back the cliff
  above             a layered night sky with the full moon in the east
  all round         the weather, which the level turns on its own: clear, rain, snow, sandstorm

    tools/content/make_meadow_demo.py [--grass-data FILE] [REPO_ROOT]

The grass's tufts are those of one Build, kept in the level: FILE holds the GrassData text that
the game placed (MeadowGameTest writes it to build/tests/MeadowGrassData.txt when the level's
differs); without it the level keeps the GrassData it holds.

Everything comes from fixed numbers and one seeded generator, so the files come out the same
every run."""
import math
import random
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import class_object, head, node, vec, write_scene  # noqa: E402
from make_weather_content import png_rgba  # noqa: E402

LEVEL = "Content/Levels/MeadowDemo.irr"
LEVEL_ROW = ('\t<Level path="%s" title="The Meadow" description="Grass by moonlight, a walker, a crate '
             'and the weather turning." />' % LEVEL)
TEXTURES = "Content/Models/Environment/TerrainTextures"
DIRT = TEXTURES + "/Dirt_D.dds"
ROCK = TEXTURES + "/Rock_D.dds"
GRASS = TEXTURES + "/Grass_D.dds"  # the grass object's own texture, whatever the level says
MEADOW = "Content/Models/Environment/Meadow"
TERRAIN = MEADOW + "/MeadowTerrain.x"
SPLAT = MEADOW + "/MeadowSplat.png"
GRASS_MAP = MEADOW + "/MeadowGrass.png"
SKY = "Content/Models/Environment/Skydome/Sky.dds"  # tools/content/make_sky_content.py

PLAYER_CLASS = "Content/Classes/Player.irr"
PLAYER_CLASS_ID = 50
PLAYER = "@%d.1" % PLAYER_CLASS_ID
WALKER_MESH = "Content/Models/Demo/Trotter.x"
WALKER_PROFILE = "Content/Models/Demo/TrotterProfile.xml"
CRATE = "Content/Meshes/Crate.obj"

SEED = 7117
SIZE = 200.0          # the terrain's edge, centred on the origin
CELLS = 64            # grid cells along an edge
GRASS_ATLAS = (4, 1)  # tufts in the grass texture: columns, rows
MAP_SIZE = 128        # pixels along an edge of the splat and grass maps

# Ids the tests and triggers read.
INFO_ID = 998          # the id every level's settings object takes
TERRAIN_ID = 100
GRASS_ID = 110
WALKER_ID = 200
PATH_ID = 210
CRATE_ID = 300
SAUCE_ID = 7001       # the one object the sauce splat routine takes its splat from
SPLAT_TRIGGER_ID = 310
CAPSULE_ID = 400
VISITS_ID = 401
WEATHER_ID = 500

PLAYER_AT = (0.0, -60.0)           # x, z
CRATE_AT = (7.0, -44.0)
SAUCE_AT = (-6.0, -46.0)
CAPSULE_AT = (-14.0, -54.0)
WALK_POINTS = [(-26.0, -30.0), (-4.0, -26.0), (16.0, -31.0), (30.0, -24.0)]
KNOLL = (46.0, 22.0, 11.0, 13.0)   # centre x, z, radius, height
CLIFF_Z, CLIFF_HEIGHT = 72.0, 16.0

# Night: half past three on the fifth day, when the moon is full and stands high in the east.
START_MINUTES = 4 * 1440 + 210
WEATHER_SECONDS = 8.0  # each weather lasts this long, in the order below
WEATHERS = ("Clear", "Rain", "Snow", "Sandstorm")


# ---- the ground -------------------------------------------------------------------------------

def smooth(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def path_x(z):
    """The dirt path's middle: it winds from the near edge to the cliff."""
    return 18.0 * math.sin(z / 37.0) - 6.0


def path_share(x, z):
    return 1.0 - smooth(2.5, 4.5, abs(x - path_x(z)))


def knoll_height(x, z):
    cx, cz, radius, height = KNOLL
    d = math.hypot(x - cx, z - cz) / radius
    # A flat-topped dome with sides much steeper than 45 degrees.
    return height * (1.0 - smooth(0.55, 1.0, d))


def height(x, z):
    rolling = 1.6 * math.sin(x / 23.0 + 0.4) * math.cos(z / 29.0) + 0.9 * math.sin((x + 1.7 * z) / 19.0)
    # Flat where the player starts, so the view over the grass is level.
    near_start = 1.0 - smooth(8.0, 22.0, math.hypot(x - PLAYER_AT[0], z - PLAYER_AT[1]))
    rolling *= 1.0 - 0.8 * near_start
    cliff = CLIFF_HEIGHT * smooth(CLIFF_Z, CLIFF_Z + 9.0, z)
    return rolling + knoll_height(x, z) + cliff


def slope_y(x, z, e=0.5):
    """The y of the unit normal of the height field at a point."""
    dx = (height(x + e, z) - height(x - e, z)) / (2 * e)
    dz = (height(x, z + e) - height(x, z - e)) / (2 * e)
    return 1.0 / math.sqrt(dx * dx + dz * dz + 1.0)


def rockiness(x, z):
    """How much of the ground is bare rock: the steep sides, the knoll and the cliff."""
    steep = 1.0 - smooth(0.72, 0.85, slope_y(x, z))
    cx, cz, radius, _ = KNOLL
    on_knoll = 1.0 - smooth(0.9, 1.1, math.hypot(x - cx, z - cz) / radius)
    return max(steep, on_knoll, smooth(CLIFF_Z - 2.0, CLIFF_Z + 2.0, z))


def grass_density(x, z, rng_field):
    """0 .. about 0.5: none on the path and rock, patchy elsewhere, sparse at the edges."""
    if rockiness(x, z) > 0.3 or path_share(x, z) > 0.2:
        return 0.0
    patches = 0.5 + 0.25 * math.sin(x / 11.0) * math.cos(z / 13.0) + 0.25 * rng_field
    return 0.22 + 0.28 * max(0.0, min(1.0, patches))


def terrain_uv(x, z):
    """One mapping over the whole terrain: u along x, v along z, 0 .. 1."""
    return (x + SIZE / 2) / SIZE, (z + SIZE / 2) / SIZE


def map_point(px, py, size):
    """The terrain point that pixel (px, py) of a whole-terrain map covers (its centre)."""
    u, v = (px + 0.5) / size, (py + 0.5) / size
    return u * SIZE - SIZE / 2, v * SIZE - SIZE / 2


# ---- the terrain mesh -------------------------------------------------------------------------

def fmt(v):
    return "%.6f" % v


def listed(items, pad):
    return ["%s%s%s" % (pad, item, "," if i < len(items) - 1 else ";") for i, item in enumerate(items)]


def terrain_mesh():
    """The ".x" text of the terrain: a grid of CELLS x CELLS squares, two triangles each."""
    step = SIZE / CELLS
    vertices, normals, uvs, colours, triangles = [], [], [], [], []
    for j in range(CELLS + 1):
        for i in range(CELLS + 1):
            x, z = -SIZE / 2 + i * step, -SIZE / 2 + j * step
            y = height(x, z)
            vertices.append((x, y, z))
            e = 0.5
            nx = -(height(x + e, z) - height(x - e, z)) / (2 * e)
            nz = -(height(x, z + e) - height(x, z - e)) / (2 * e)
            length = math.sqrt(nx * nx + 1.0 + nz * nz)
            normals.append((nx / length, 1.0 / length, nz / length))
            uvs.append(terrain_uv(x, z))
            colours.append(rockiness(x, z))
    row = CELLS + 1
    for j in range(CELLS):
        for i in range(CELLS):
            a = j * row + i          # (x0, z0)
            b = a + 1                # (x1, z0)
            c = a + row + 1          # (x1, z1)
            d = a + row              # (x0, z1)
            # The ".x" reader keeps the order: listed so that (B - A) x (C - A) points up, the
            # engine's front face.
            triangles += [(a, c, b), (a, d, c)]
    lines = ["xof 0303txt 0032", "// The meadow's terrain. Written by tools/content/make_meadow_demo.py.",
             "Frame Meadow {", "  FrameTransformMatrix {", "    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,"
             "0.0,0.0,0.0,1.0;;", "  }", "  Mesh MeadowTerrain {", "    %d;" % len(vertices)]
    lines += listed(["%s;%s;%s;" % tuple(fmt(c) for c in p) for p in vertices], "    ")
    lines.append("    %d;" % len(triangles))
    lines += listed(["3;%d,%d,%d;" % t for t in triangles], "    ")
    lines += ["    MeshNormals {", "      %d;" % len(normals)]
    lines += listed(["%s;%s;%s;" % tuple(fmt(c) for c in n) for n in normals], "      ")
    lines.append("      %d;" % len(triangles))
    lines += listed(["3;%d,%d,%d;" % t for t in triangles], "      ")
    lines += ["    }", "    MeshTextureCoords {", "      %d;" % len(uvs)]
    lines += listed(["%s;%s;" % (fmt(u), fmt(v)) for u, v in uvs], "      ")
    lines += ["    }", "    MeshVertexColors {", "      %d;" % len(colours)]
    # White, with the share of rock in alpha (the terrain shading blends its second layer by it).
    lines += listed(["%d;1.000000;1.000000;1.000000;%s;;" % (k, fmt(a)) for k, a in enumerate(colours)], "      ")
    lines += ["    }", "    MeshMaterialList {", "      1;", "      %d;" % len(triangles)]
    lines += listed(["0"] * len(triangles), "      ")
    lines += ["      Material Ground {", "        1.000000;1.000000;1.000000;1.000000;;", "        10.000000;",
              "        0.000000;0.000000;0.000000;;", "        0.000000;0.000000;0.000000;;",
              '        TextureFilename { "%s"; }' % DIRT, "      }", "    }", "  }", "}", ""]
    return "\n".join(lines)


# ---- pictures ---------------------------------------------------------------------------------

def noise_texture(size, rng, base, spread, specks):
    """A tiling ground texture: smooth value noise around a base colour, and a few specks."""
    grid = 8
    values = [[rng.random() for _ in range(grid)] for _ in range(grid)]

    def sample(x, y):
        gx, gy = x / size * grid, y / size * grid
        i, j = int(gx), int(gy)
        fx, fy = gx - i, gy - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        v00, v10 = values[j % grid][i % grid], values[j % grid][(i + 1) % grid]
        v01, v11 = values[(j + 1) % grid][i % grid], values[(j + 1) % grid][(i + 1) % grid]
        return (v00 * (1 - fx) + v10 * fx) * (1 - fy) + (v01 * (1 - fx) + v11 * fx) * fy

    pixels = []
    for y in range(size):
        for x in range(size):
            n = sample(x, y) - 0.5
            pixels.append([max(0, min(255, int(c + spread * n * 2))) for c in base] + [255])
    for _ in range(specks):
        sx, sy, r = rng.randrange(size), rng.randrange(size), rng.uniform(0.8, 2.2)
        shade = rng.uniform(0.6, 1.3)
        for dy in range(-3, 4):
            for dx in range(-3, 4):
                if dx * dx + dy * dy <= r * r:
                    p = pixels[((sy + dy) % size) * size + (sx + dx) % size]
                    p[:3] = [max(0, min(255, int(c * shade))) for c in p[:3]]
    return [tuple(p) for p in pixels]


# The blades' green at full light: a little darker and more saturated than the levels' grassy
# ground, so that the tufts sit with it rather than glow over it.
BLADE = (62, 112, 38)


def grass_atlas(rng, cell=64, height_px=128):
    """Four tufts side by side, each a fan of tapering blades rooted along the bottom edge."""
    columns, _ = GRASS_ATLAS
    width = cell * columns
    alpha = [[0.0] * width for _ in range(height_px)]
    shade = [[0.0] * width for _ in range(height_px)]
    for image in range(columns):
        for _ in range(14 + 2 * image):
            root = image * cell + rng.uniform(0.2, 0.8) * cell
            lean = rng.uniform(-0.45, 0.45)
            tall = rng.uniform(0.55, 0.98) * height_px
            thick = rng.uniform(2.2, 3.6)
            tone = rng.uniform(0.75, 1.15)
            for y in range(height_px):
                up = height_px - 1 - y             # pixels above the bottom edge
                if up > tall:
                    continue
                t = up / tall
                centre = root + lean * up * (0.4 + 0.6 * t)
                half = thick * (1.0 - t) + 0.35
                lo = max(image * cell, int(centre - half - 1))
                hi = min((image + 1) * cell - 1, int(centre + half + 1))
                for x in range(lo, hi + 1):
                    cover = max(0.0, min(1.0, half - abs(x + 0.5 - centre) + 0.5))
                    if cover > alpha[y][x]:
                        alpha[y][x] = cover
                        shade[y][x] = tone * (0.55 + 0.45 * t)
    pixels = []
    for y in range(height_px):
        for x in range(width):
            s = shade[y][x]
            colour = tuple(int(min(255, c * s)) for c in BLADE)
            pixels.append(colour + (int(255 * alpha[y][x]),))
    return width, height_px, pixels


def field_noise(rng, size):
    """A smooth random field of -1 .. 1 over the maps, for the grass's patchiness."""
    grid = 9
    values = [[rng.uniform(-1, 1) for _ in range(grid + 1)] for _ in range(grid + 1)]
    field = []
    for py in range(size):
        row = []
        for px in range(size):
            gx, gy = px / size * grid, py / size * grid
            i, j = int(gx), int(gy)
            fx, fy = gx - i, gy - j
            top = values[j][i] * (1 - fx) + values[j][i + 1] * fx
            bottom = values[j + 1][i] * (1 - fx) + values[j + 1][i + 1] * fx
            row.append(top * (1 - fy) + bottom * fy)
        field.append(row)
    return field


def maps(rng):
    """The splat map and the grass map, pixel row py covering v = (py + 0.5) / MAP_SIZE."""
    field = field_noise(rng, MAP_SIZE)
    splat, grass = [], []
    for py in range(MAP_SIZE):
        for px in range(MAP_SIZE):
            x, z = map_point(px, py, MAP_SIZE)
            density = grass_density(x, z, field[py][px])
            rock = rockiness(x, z)
            path = path_share(x, z)
            if density > 0.0:
                splat.append((20, 220, 30, 0))
            elif rock > path:
                splat.append((30, 40, 230, 255))
            else:
                splat.append((230, 60, 20, 255))
            grass.append((0, int(round(density * 128)), 0, 255))
    return png_rgba(MAP_SIZE, MAP_SIZE, splat), png_rgba(MAP_SIZE, MAP_SIZE, grass)


def write_content(root, rng):
    made = []
    (root / TEXTURES).mkdir(parents=True, exist_ok=True)
    (root / MEADOW).mkdir(parents=True, exist_ok=True)
    # The soil spans the whole terrain once (the terrain has one mapping), so it is the larger.
    for path, size, pixels in ((DIRT, 256, noise_texture(256, rng, (112, 86, 58), 38, 160)),
                               (ROCK, 128, noise_texture(128, rng, (120, 118, 112), 70, 25))):
        (root / path).write_bytes(write_dds.uncompressed(size, size, pixels, True))
        made.append(root / path)
    width, height_px, pixels = grass_atlas(rng)
    (root / GRASS).write_bytes(write_dds.uncompressed(width, height_px, pixels, True))
    (root / TERRAIN).write_text(terrain_mesh(), encoding="ascii")
    splat, grass = maps(rng)
    (root / SPLAT).write_bytes(splat)
    (root / GRASS_MAP).write_bytes(grass)
    return made + [root / GRASS, root / TERRAIN, root / SPLAT, root / GRASS_MAP]


# ---- the level --------------------------------------------------------------------------------

def ground_at(x, z, above=0.0):
    return (x, height(x, z) + above, z)


def terrain():
    """The terrain: static, shaded as terrain from its splat map, with the grass over it."""
    material = [("enum", "Type", "solid"), ("texture", "Texture1", DIRT), ("texture", "Texture2", ROCK),
                ("texture", "Texture3", GRASS), ("bool", "Lighting", "true"), ("bool", "BackfaceCulling", "true")]
    mesh = node("mesh", head("MeshNode", TERRAIN_ID + 1) + [
        ("enum", "AutomaticCulling", "box"), ("int", "DebugDataVisible", "0"), ("bool", "IsDebugObject", "false"),
        ("string", "Mesh", TERRAIN), ("bool", "ReadOnlyMaterials", "false")], materials=[material])
    # The tufts of one Build, kept in the level (see grass_data); without them the grass is
    # placed anew when the level loads.
    build = "false" if GRASS_DATA else "true"
    stored = [("string", "GrassData", GRASS_DATA)] if GRASS_DATA else []
    grass = node("GrassObject", head("MeadowGrass", GRASS_ID) + [
        ("bool", "Build", build), ("bool", "ExportGrassMap", "false"), ("string", "GrassMapPath", GRASS_MAP),
        ("float", "MaxSlopeAngle", "45.000000"), ("dimension2d", "ImageCount", "%d, %d" % GRASS_ATLAS),
        ("float", "DrawDistance", "1.000000"), ("int", "PatchSize", "40"), ("float", "Spacing", "1.600000"),
        ("float", "WindStrength", "0.300000"), ("float", "WindRegularity", "0.500000")] + stored)
    # The mesh is named as well as saved with its materials: the terrain takes its bounds from
    # the saved mesh node.
    return node("PhysicsObject", head("MeadowTerrain", TERRAIN_ID) + [
        ("string", "MeshFileName", TERRAIN), ("enum", "MaterialOverride", "Terrain"), ("string", "SplatMapPath", SPLAT),
        ("enum", "BoundType", "Mesh"), ("string", "ColMeshFileName", TERRAIN), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", "Dirt"), ("string", "Tags", "Ground")],
        children=[mesh, grass])


def night_sky():
    """The layered dome: the sky texture, no clouds, the stars faint, the moon from the level."""
    material = [("enum", "Type", "solid"), ("texture", "Texture1", SKY), ("color", "Diffuse", "ffffffff"),
                ("bool", "Lighting", "false"), ("bool", "ZWriteEnable", "false")]
    return node("SkyboxObject", head("NightSky", 20) + [
        ("bool", "SingleDrawCall", "true"), ("enum", "OverrideMaterial", "Layered"),
        ("float", "CloudCover", "0.000000"), ("float", "GradientBlend", "1.000000"),
        ("float", "StarFade", "0.000000"), ("float", "RotationSpeed", "0.000000"),
        ("colorf", "OceanColor", "0.050000, 0.060000, 0.080000, 1.000000")], materials=[material] * 6)


def waypoint(name, ident, position, children=(), shown=False):
    """A waypoint; a shown one leads a walking path whose line is drawn on the ground."""
    return node("WaypointObject", head(name, ident, position) + [
        ("bool", "VisualizePath", "true" if shown else "false")] + ([("string", "Tags", "Path")] if shown else []),
        children=children)


def walker():
    """A walker strolling to and fro through the grass and over the path; the grass bends round
    it and it leaves footprints."""
    start = ground_at(*WALK_POINTS[0], above=1.0)
    return node("CharacterObject", head("MeadowWalker", WALKER_ID, start, (0, 90, 0)) + [
        ("string", "MeshFileName", WALKER_MESH), ("string", "ProfileName", WALKER_PROFILE),
        ("float", "AnimFPS", "30.000000"), ("int", "SpawnFrame", "-1"),
        ("enum", "ControllerShape", "Box"), ("vector3d", "ControllerExtents", vec(0.8, 1.8, 0.8)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "0.400000"), ("float", "Height", "1.000000"),
        ("float", "WalkSpeed", "2.500000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Walking"), ("bool", "UseWaypoints", "true"),
        ("string", "ParentWaypointID", str(PATH_ID)), ("enum", "PathBehavior", "Back Forth"),
        ("bool", "GrassReacts", "true"), ("bool", "DrawFootsteps", "true")])


def walk_path():
    points = [waypoint("Walk%d" % (i + 1), PATH_ID + 1 + i, ground_at(x, z, 0.5)) for i, (x, z) in enumerate(WALK_POINTS)]
    return waypoint("WalkPath", PATH_ID, (0, 0, 0), shown=True, children=points)


def crate():
    """A crate standing in the grass, which it flattens."""
    return node("PhysicsObject", head("FlattenCrate", CRATE_ID, ground_at(*CRATE_AT, above=1.5), (0, 20, 0)) + [
        ("string", "MeshFileName", CRATE), ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)),
        ("enum", "PhysicsState", "Dynamic"), ("float", "Mass", "6.000000"), ("float", "Friction", "0.800000"),
        ("enum", "SoundMaterial01", "Wood"), ("string", "Tags", "FlattenGrass")])


def sauce():
    """A lump of sauce dropped into the grass and, once it has landed, splatted where it lies."""
    lump = node("PhysicsObject", head("SauceLump", SAUCE_ID, ground_at(*SAUCE_AT, above=3.0), scale=(0.4, 0.4, 0.4)) + [
        ("string", "MeshFileName", CRATE), ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)),
        ("enum", "PhysicsState", "Dynamic"), ("float", "Mass", "1.000000"), ("float", "Friction", "0.900000"),
        ("enum", "SoundMaterial01", "Sticky")])
    splat = node("TriggerObject", head("SauceSplat", SPLAT_TRIGGER_ID, ground_at(*SAUCE_AT, above=1.0)) + [
        ("enum", "TriggerCondition", "Immediately"), ("float", "MinimumTimeUntilMet", "3.000000"),
        ("bool", "OnceCondMetAlwaysMet", "true"), ("enum", "OnTriggerEvent", "Custom Logic"),
        ("enum", "CustomLogic", "Spawn sauce decal."), ("float", "DecalDuration", "600.000000"),
        ("vector2d", "DecalSizeRange", vec(5.0, 6.0))])
    return [lump, splat]


def capsule_zone():
    """A capsule-shaped zone by the start that counts the player's visits."""
    visits = node("VariableObject", [
        ("string", "Name", "CapsuleVisits"), ("int", "Id", str(VISITS_ID)), ("bool", "Visible", "true"),
        ("enum", "VariableObjectType", "Default"), ("enum", "VariableType", "Integer"),
        ("float", "VariableValue", "0.000000")])
    zone = node("TriggerObject", head("CapsuleZone", CAPSULE_ID, ground_at(*CAPSULE_AT, above=2.0)) + [
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "1.500000"), ("float", "Height", "3.000000"),
        ("enum", "TriggerCondition", "On Object Inside"), ("expression", "PhysicsObjectIDs", PLAYER),
        ("enum", "OnTriggerEvent", "Change Variable"), ("ids", "ObjectIDs", str(VISITS_ID)),
        ("enum", "VariableAction", "Add"), ("enum", "ValueSource", "Literal Value"), ("string", "VariableValue", "1")])
    return [visits, zone]


def weather_cycle():
    """The level's own weather: every WEATHER_SECONDS the next of clear, rain, snow and sandstorm,
    round and round (the trigger fires again when its retrigger wait ends)."""
    events = [node("TriggerEventObject", [
        ("string", "Name", "Weather%s" % name), ("int", "Id", str(WEATHER_ID + 1 + i)), ("bool", "Visible", "true"),
        ("float", "EventDelay", "%f" % ((i + 1) * WEATHER_SECONDS)), ("enum", "OnTriggerEvent", "Change Attribute"),
        ("expression", "ObjectIDs", str(INFO_ID)), ("enum", "ChangeAttributeAction", "Set Value"),
        ("enum", "AttributeCategory", "SceneNode"), ("string", "AttributeName", "Weather"),
        ("enum", "AttributeType", "enum"), ("enum", "ValueSource", "Literal Value"), ("enum", "AttributeValue", name)])
        for i, name in enumerate(WEATHERS[1:] + WEATHERS[:1])]
    return node("TriggerObject", head("WeatherCycle", WEATHER_ID, ground_at(0.0, -70.0, 1.0)) + [
        ("enum", "TriggerCondition", "Immediately"),
        ("float", "LimitTimePerRetrigger", "%f" % (len(WEATHERS) * WEATHER_SECONDS)),
        ("enum", "OnTriggerEvent", "Nothing")], children=events)


def level_nodes():
    px, pz = PLAYER_AT
    return [
        node("LevelInfo", [
            ("string", "Name", "MeadowDemoInfo"),
            ("colorf", "AmbientColorTop", "0.620000, 0.660000, 0.760000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.300000, 0.320000, 0.380000, 1.000000"),
            ("vector3d", "ShadowDirection", "60.000000, 300.000000, -40.000000"),
            ("float", "DefaultFarValue", "600.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("int", "GameTimeDefaultStart", str(START_MINUTES)), ("float", "GameTimeSpeed", "0.000000"),
            ("enum", "Weather", "Clear"),
            ("string", "LevelNotes", "Meadow demo: grass over a splat-mapped terrain that bends round a walker and "
                                     "a crate, a sauce splat tinting the blades, a layered night sky with the full "
                                     "moon, the weather turning clear, rain, snow and sandstorm, a walker's path "
                                     "drawn and a capsule zone."),
        ]),
        class_object("PlayerStart", PLAYER_CLASS_ID, ground_at(px, pz, 0.2), PLAYER_CLASS),
        night_sky(),
        terrain(),
        walker(),
        walk_path(),
        crate(),
        *sauce(),
        *capsule_zone(),
        weather_cycle(),
    ]


GRASS_DATA = ""


def grass_data(root, data_file):
    """The GrassData the level keeps: the text of data_file when given (the game's test
    MeadowGameTest writes one Build's tufts to build/tests/MeadowGrassData.txt), else what the
    level file holds now, so that a rerun writes the same level."""
    if data_file:
        return Path(data_file).read_text().strip()
    level = root / LEVEL
    if not level.exists():
        return ""
    found = re.search(r'<string name="GrassData" value="([A-Za-z0-9+/=]*)"', level.read_text())
    return found.group(1) if found else ""


def main():
    global GRASS_DATA
    args = sys.argv[1:]
    data_file = None
    if "--grass-data" in args:
        at = args.index("--grass-data")
        data_file = args[at + 1]
        del args[at:at + 2]
    root = Path(args[0] if args else Path(__file__).resolve().parents[2])
    GRASS_DATA = grass_data(root, data_file)
    rng = random.Random(SEED)
    made = write_content(root, rng)
    write_scene(root / LEVEL, level_nodes())
    made += [root / LEVEL, irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
