#!/usr/bin/env python3
"""Writes what the island's levels are dressed with, and gives their makers the nodes that
place it:

  Content/Models/Environment/Island/Pine.obj, Pine_D.dds   a low-poly pine: a six-sided trunk
                                                          under three seven-sided cones of
                                                          needles (bark on the texture's left
                                                          half, needles on its right)
  Content/Models/Environment/Island/MudPatch.obj, _D.dds  a flat patch of wet mud, 7.2 x 3.6 units,
                                                          its top 0.53 above its middle (the
                                                          top of the slab it shows)
  Content/Models/Environment/Island/<Level>Turf.obj,     the flat turf each level's grass grows
  <Level>Grass.png                                        on, hidden just under the ground's top,
                                                          and the map of where it grows (green
                                                          where tufts stand, black where none)
  Content/Models/UI/Titles/<level>.dds                    the title card of each island level,
                                                          painted as make_hud_content.py paints
                                                          the demo levels' cards

The pines and the boulders (make_objects_demo.py's FieldRock) stand as physics objects without
ids or bodies, so that the game draws each kind as one instanced mesh. The camp fire is
make_particle_demo.py's fire pit, scaled down: a box of additive flames with sparks as their
trail and a glow drawn after them, and a flip-book flame in the middle. Mud takes the player's
footprints: its sound material is "Dirt". The grass is a grass object over a turf without a body:
the level builds its tufts as it loads, low ones (about a third of the player's height) and only
where the map is green, kept off the paths and the places where things happen.

    tools/content/make_island_scenery.py [REPO_ROOT]

Everything comes from fixed numbers and seeded generators, so the files come out the same every
run."""
import math
import random
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_hud_content as hud  # noqa: E402
import make_particle_demo as fx  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import head, node, vec  # noqa: E402
from xmesh import fmt  # noqa: E402

FOLDER = "Content/Models/Environment/Island"
PINE = FOLDER + "/Pine.obj"
MUD = FOLDER + "/MudPatch.obj"
BOULDER = "Content/Meshes/FieldRock.obj"  # make_objects_demo.py
MUD_SIZE = (7.2, 3.6)
# The mud's body is a slab a unit deep, like the ground's, set into it with its top 2 mm above
# the ground's: what stands on it (the feet's probe, the controller) meets the mud first. Its
# look lies a little higher, over the trails' looks (2 cm above the ground).
MUD_DEPTH = 1.0
MUD_RISE = 0.002
MUD_TOP = MUD_DEPTH / 2 + 0.03
SEED = 7129
# The grass: the meadow's atlas of four tufts (make_meadow_demo.py), a pale green in the maps
# (density 40 / 128: tufts a third of the player's height), and the turf a little under the
# ground's top so that only the tufts show.
GRASS_TEXTURE = "Content/Models/Environment/TerrainTextures/Grass_D.dds"
GRASS_ATLAS = (4, 1)
GRASS_GREEN = 40
TURF_DEPTH = -0.02
GRASS_MAP_SIZE = 64

# The island's levels and the words and colour of their title cards.
TITLE_CARDS = {"Church_DemoControls": ("THE TRAINING\nLANE", (200, 150, 70, 255)),
               "Forest_Inner": ("THE FOREST\nCLEARING", (214, 160, 60, 255)),
               "Camp": ("THE CAMP", (200, 110, 60, 255))}


# ---- meshes -------------------------------------------------------------------------------------

def _sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _unit(v):
    length = math.sqrt(sum(x * x for x in v)) or 1.0
    return tuple(x / length for x in v)


class FacetedMesh:
    """Triangles with a flat normal each, written as an OBJ whose faces run counter-clockwise
    seen from outside (the loader's convention)."""

    def __init__(self):
        self.lines = []
        self.faces = []
        self.count = 0

    def triangle(self, a, b, c, uvs, outward):
        """Adds a, b, c, wound so that the face looks along outward; uvs are the corners'."""
        normal = _cross(_sub(b, a), _sub(c, a))
        if sum(normal[i] * outward[i] for i in range(3)) < 0:
            b, c = c, b
            uvs = (uvs[0], uvs[2], uvs[1])
            normal = tuple(-x for x in normal)
        normal = _unit(normal)
        for p, uv in zip((a, b, c), uvs):
            self.lines.append("v %s %s %s" % tuple(fmt(x) for x in p))
            self.lines.append("vt %s %s" % (fmt(uv[0]), fmt(uv[1])))
            self.lines.append("vn %s %s %s" % tuple(fmt(x) for x in normal))
        k = self.count
        self.faces.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (k + 1, k + 1, k + 1, k + 2, k + 2, k + 2, k + 3, k + 3,
                                                            k + 3))
        self.count += 3

    def text(self, note):
        return "\n".join(["# %s" % note, "# Written by tools/content/make_island_scenery.py."] + self.lines
                         + self.faces) + "\n"


def ring(radius, y, sides, turn=0.0):
    return [(radius * math.cos(turn + 2 * math.pi * k / sides), y, radius * math.sin(turn + 2 * math.pi * k / sides))
            for k in range(sides)]


def pine():
    """About 7.5 units tall, standing on the origin. Bark maps to u 0 .. 0.5, needles to 0.5 .. 1."""
    mesh = FacetedMesh()
    trunk_low, trunk_high = ring(0.28, 0.0, 6), ring(0.2, 2.2, 6)
    for k in range(6):
        a, b = trunk_low[k], trunk_low[(k + 1) % 6]
        c, d = trunk_high[(k + 1) % 6], trunk_high[k]
        out = _unit(((a[0] + b[0]) / 2, 0.0, (a[2] + b[2]) / 2))
        u0, u1 = 0.05 + 0.4 * k / 6, 0.05 + 0.4 * (k + 1) / 6
        mesh.triangle(a, b, c, ((u0, 1.0), (u1, 1.0), (u1, 0.0)), out)
        mesh.triangle(a, c, d, ((u0, 1.0), (u1, 0.0), (u0, 0.0)), out)
    # Three tiers of needles, each a cone with a flat underside, smaller and higher up.
    for tier, (base, radius, height) in enumerate(((1.3, 2.1, 3.0), (2.9, 1.6, 2.7), (4.4, 1.1, 3.1))):
        rim = ring(radius, base, 7, turn=tier * 0.45)
        apex = (0.0, base + height, 0.0)
        centre = (0.0, base, 0.0)
        for k in range(7):
            a, b = rim[k], rim[(k + 1) % 7]
            side = _unit(((a[0] + b[0]) / 2, radius / height * 0.5, (a[2] + b[2]) / 2))
            mesh.triangle(a, b, apex, ((0.55, 1.0), (0.95, 1.0), (0.75, 0.0)), side)
            mesh.triangle(a, b, centre, ((0.55, 0.2), (0.95, 0.2), (0.75, 0.6)), (0.0, -1.0, 0.0))
    return mesh.text("A low-poly pine for the island's woods.")


def mud_patch():
    """A flat grid of wet mud, centred on the origin, its top MUD_TOP above it."""
    mesh = FacetedMesh()
    width, depth = MUD_SIZE
    cells_x, cells_z = 12, 6
    for i in range(cells_x):
        for j in range(cells_z):
            x0, x1 = -width / 2 + width * i / cells_x, -width / 2 + width * (i + 1) / cells_x
            z0, z1 = -depth / 2 + depth * j / cells_z, -depth / 2 + depth * (j + 1) / cells_z
            corners = [(x0, MUD_TOP, z0), (x1, MUD_TOP, z0), (x1, MUD_TOP, z1), (x0, MUD_TOP, z1)]
            uv = [((p[0] + width / 2) / 2.4, (p[2] + depth / 2) / 2.4) for p in corners]
            mesh.triangle(corners[0], corners[1], corners[2], (uv[0], uv[1], uv[2]), (0.0, 1.0, 0.0))
            mesh.triangle(corners[0], corners[2], corners[3], (uv[0], uv[2], uv[3]), (0.0, 1.0, 0.0))
    return mesh.text("A patch of wet mud that keeps footprints.")


# ---- textures -----------------------------------------------------------------------------------

def clamp8(v):
    return max(0, min(255, int(v)))


def pine_texture(size=64):
    """Left half furrowed bark, right half needles in two greens."""
    rng = random.Random(SEED)
    pixels = []
    for y in range(size):
        for x in range(size):
            grain = rng.randint(-14, 14)
            if x < size // 2:
                furrow = 18 * math.sin(x * 1.7 + math.sin(y * 0.35) * 1.5)
                pixels.append((clamp8(104 + furrow + grain), clamp8(74 + furrow * 0.8 + grain),
                               clamp8(50 + furrow * 0.6 + grain), 255))
            else:
                tuft = 16 * math.sin(x * 0.9 + y * 0.6) * math.cos(y * 0.8 - x * 0.3)
                pixels.append((clamp8(40 + tuft * 0.5 + grain), clamp8(96 + tuft + grain),
                               clamp8(46 + tuft * 0.4 + grain), 255))
    return write_dds.uncompressed(size, size, pixels, False)


def mud_texture(size=64):
    """Brown wet mud with faint darker puddles: the dark footprints show on it."""
    rng = random.Random(SEED + 1)
    pixels = []
    for y in range(size):
        for x in range(size):
            wet = math.sin(x * 0.21 + 0.7) * math.cos(y * 0.17 - 0.4) + 0.5 * math.sin((x + y) * 0.31)
            grain = rng.randint(-8, 8)
            shade = 1.0 - 0.1 * max(0.0, wet)
            pixels.append((clamp8((128 + grain) * shade), clamp8((98 + grain) * shade), clamp8((66 + grain) * shade),
                           255))
    return write_dds.uncompressed(size, size, pixels, False)


# ---- what the levels place ----------------------------------------------------------------------

def _prop(name, position, mesh, turn, scale):
    """A physics object that only shows its mesh: no body and no id, so that the game draws it
    as an instance of the others of its mesh."""
    attributes = [a for a in head(name, 0, position, (0.0, turn, 0.0), (scale, scale, scale)) if a[1] != "Id"]
    return node("PhysicsObject", attributes + [("string", "MeshFileName", mesh), ("enum", "BoundType", "None")])


def woods(prefix, spots, seed):
    """A pine at each (x, z) of spots on the ground, each turned and sized by a seeded generator."""
    rng = random.Random(seed)
    return [_prop("%sPine%02d" % (prefix, k + 1), (round(x, 3), 0.0, round(z, 3)), PINE,
                  round(rng.uniform(0.0, 360.0), 1), round(rng.uniform(0.8, 1.3), 3))
            for k, (x, z) in enumerate(spots)]


def border(half_x, half_z, rows, spacing, seed, gaps=()):
    """Spots in rows round a rectangle (centred on the origin) from half_x, half_z outwards,
    spacing apart and jittered; the gaps (x0, x1, z0, z1) stay clear."""
    rng = random.Random(seed)
    spots = []
    for row in range(rows):
        hx, hz = half_x + row * spacing * 0.8, half_z + row * spacing * 0.8
        offset = spacing / 2 if row % 2 else 0.0
        steps_x = int(2 * hx / spacing)
        steps_z = int(2 * hz / spacing)
        sides = [(-hx + offset + spacing * i, -hz) for i in range(steps_x + 1)]
        sides += [(-hx + offset + spacing * i, hz) for i in range(steps_x + 1)]
        sides += [(-hx, -hz + offset + spacing * i) for i in range(1, steps_z)]
        sides += [(hx, -hz + offset + spacing * i) for i in range(1, steps_z)]
        for x, z in sides:
            x += rng.uniform(-0.9, 0.9)
            z += rng.uniform(-0.9, 0.9)
            if any(x0 <= x <= x1 and z0 <= z <= z1 for x0, x1, z0, z1 in gaps):
                continue
            spots.append((x, z))
    return spots


def boulders(prefix, spots, seed):
    """make_objects_demo.py's rock at each (x, z, size)."""
    rng = random.Random(seed)
    return [_prop("%sBoulder%02d" % (prefix, k + 1), (x, 0.0, z), BOULDER, round(rng.uniform(0.0, 360.0), 1), size)
            for k, (x, z, size) in enumerate(spots)]


def mud(name, ident, centre):
    """A patch of mud set into the ground, its top a hair above the ground's at y = 0: the player's
    feet leave prints in it."""
    x, _, z = centre
    return node("PhysicsObject", head(name, ident, (x, MUD_RISE - MUD_DEPTH / 2, z)) + [
        ("string", "MeshFileName", MUD), ("enum", "BoundType", "Box"),
        ("vector3d", "BoxExtents", vec(MUD_SIZE[0], MUD_DEPTH, MUD_SIZE[1])), ("enum", "PhysicsState", "Static"),
        ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", "Dirt")])


class Turf:
    """A level's grass: a flat turf of width x depth centred on centre (x, z), and where on it
    the grass grows (grows(x, z) in level coordinates)."""

    def __init__(self, level, centre, size, grows):
        self.level, self.centre, self.size, self.grows = level, centre, size, grows
        self.mesh = "%s/%sTurf.obj" % (FOLDER, level)
        self.map = "%s/%sGrass.png" % (FOLDER, level)

    def mesh_text(self, cells=8):
        """The turf's grid; its texture coordinates run 0 to 1 west to east and south to north as
        the loader reads them (the file's v counts down)."""
        mesh = FacetedMesh()
        width, depth = self.size
        for i in range(cells):
            for j in range(cells):
                x0, x1 = -width / 2 + width * i / cells, -width / 2 + width * (i + 1) / cells
                z0, z1 = -depth / 2 + depth * j / cells, -depth / 2 + depth * (j + 1) / cells
                corners = [(x0, 0.0, z0), (x1, 0.0, z0), (x1, 0.0, z1), (x0, 0.0, z1)]
                uv = [(p[0] / width + 0.5, 0.5 - p[2] / depth) for p in corners]
                mesh.triangle(corners[0], corners[1], corners[2], (uv[0], uv[1], uv[2]), (0.0, 1.0, 0.0))
                mesh.triangle(corners[0], corners[2], corners[3], (uv[0], uv[2], uv[3]), (0.0, 1.0, 0.0))
        return mesh.text("The turf the grass of %s grows on." % self.level)

    def map_pixels(self):
        """Row r, column c of the map is the point at u = (c + 0.5) / size, v = (r + 0.5) / size."""
        width, depth = self.size
        cx, cz = self.centre
        pixels = []
        for r in range(GRASS_MAP_SIZE):
            for c in range(GRASS_MAP_SIZE):
                x = cx - width / 2 + width * (c + 0.5) / GRASS_MAP_SIZE
                z = cz - depth / 2 + depth * (r + 0.5) / GRASS_MAP_SIZE
                pixels.append((0, GRASS_GREEN, 0, 255) if self.grows(x, z) else (0, 0, 0, 255))
        return pixels

    def write(self, root):
        import make_journal2_content as journal2  # it imports this module
        (root / self.mesh).write_text(self.mesh_text(), encoding="ascii")
        journal2.write_png(root / self.map, GRASS_MAP_SIZE, GRASS_MAP_SIZE, self.map_pixels())
        return [root / self.mesh, root / self.map]

    def nodes(self, ident, spacing=1.6):
        """The turf (no body, so nothing collides with it or takes prints) with its grass
        (ident + 1), placed as the level loads."""
        cx, cz = self.centre
        grass = node("GrassObject", head(self.level + "Grass", ident + 1) + [
            ("bool", "Build", "true"), ("bool", "ExportGrassMap", "false"), ("string", "GrassMapPath", self.map),
            ("float", "MaxSlopeAngle", "45.000000"), ("dimension2d", "ImageCount", "%d, %d" % GRASS_ATLAS),
            ("float", "DrawDistance", "1.000000"), ("int", "PatchSize", "20"), ("float", "Spacing", "%f" % spacing),
            ("float", "WindStrength", "0.300000"), ("float", "WindRegularity", "0.500000")])
        return [node("PhysicsObject", head(self.level + "Turf", ident, (cx, TURF_DEPTH, cz)) + [
            ("string", "MeshFileName", self.mesh), ("enum", "BoundType", "None")], children=[grass])]


def outside(x, z, boxes):
    """Whether (x, z) lies in none of the boxes (x0, x1, z0, z1)."""
    return not any(x0 <= x <= x1 and z0 <= z <= z1 for x0, x1, z0, z1 in boxes)


# The grass of the forest clearing: round its edge and under the first pines, off the trail in
# from the course, the path, the way to the camp's gate and the middle where the clearing's
# things stand.
FOREST_TURF = Turf("Forest", (0.0, 0.0), (36.0, 36.0),
                   lambda x, z: (abs(x) > 9.5 or abs(z) > 10.5)
                   and outside(x, z, [(-2.5, 2.5, -20.0, 7.0), (9.0, 20.0, -4.5, 0.5), (-11.0, -5.0, 2.0, 8.0)]))
# The camp's: along its fence and out among the pines, off the trail in, the path to the gate,
# the tents, the fire and the burrow in the north-west corner.
CAMP_TURF = Turf("Camp", (0.0, 3.0), (40.0, 40.0),
                 lambda x, z: (abs(x) > 10.5 or z > 14.0 or z < -8.0)
                 and outside(x, z, [(-2.5, 2.5, -20.0, 4.0), (0.0, 20.0, -1.5, 3.5), (-12.0, -6.0, 7.0, 15.0),
                                    (5.0, 11.0, 8.5, 16.0), (-15.0, -9.5, 9.5, 18.0)]))
TURFS = (FOREST_TURF, CAMP_TURF)


def camp_fire(prefix, ident, at):
    """The fire pit of make_particle_demo.py at a camp's scale: flames with a trail of sparks and
    a glow drawn after them, and a licking flip-book flame over the middle (ids ident .. ident + 3)."""
    x, y, z = at
    flames, sparks, glow, flame = ident, ident + 1, ident + 2, ident + 3
    return [
        fx.particles(prefix + "Flames", flames, (x, y + 0.2, z), fx.GLOW, "Box", [
            ("vector3d", "StartDirection", vec(0, 1.6, 0)), fx.rate(24, 30), ("int", "MaxAngleDegrees", "8"),
            *fx.colours("ffd04010", "ffffa040"), *fx.lives(600, 900), *fx.sizes(0.5, 0.75),
            ("vector2d", "StartRotation", vec(0, 360)), ("float", "RotationSpeed", "60.000000"),
            ("ids", "TrailParticleSystemID", str(sparks)), ("ids", "PostRenderParticleSystemID", str(glow)),
            ("enum", "BlendType", "Additive"), ("enum", "SortType", "Youngest"), *fx.fades(100, 350),
            *fx.start_end(1.0, 0.3), ("vector3d", "Box", vec(0.7, 0.2, 0.7))]),
        fx.particles(prefix + "Sparks", sparks, (x, y + 0.2, z), fx.SPARK, "Point", [
            ("vector3d", "StartDirection", vec(0, 0.8, 0)), fx.rate(1, 1),
            ("vector2d", "ParticlesPerDistance", vec(2, 3)), ("int", "MaxAngleDegrees", "60"),
            *fx.colours("ffff9020", "ffffe080"), *fx.lives(300, 550), *fx.sizes(0.06, 0.1),
            ("enum", "BlendType", "Additive"), *fx.fades(0, 150)]),
        fx.particles(prefix + "Glow", glow, (x, y + 0.7, z), fx.GLOW, "Sphere", [
            ("vector3d", "StartDirection", vec(0, 0.1, 0)), fx.rate(4, 5), *fx.colours("ff602008", "ff903810"),
            *fx.lives(1200, 1500), *fx.sizes(2.2, 2.6), ("enum", "BlendType", "Additive"), *fx.fades(400, 500),
            ("vector3d", "Center", vec(0, 0, 0)), ("float", "Radius", "0.300000")]),
        fx.particles(prefix + "Flame", flame, (x, y + 0.65, z), fx.FLAME_SHEET, "Point", [
            ("vector3d", "StartDirection", vec(0, 0.1, 0)), fx.rate(3, 3), *fx.colours("ffffffff", "ffffffff"),
            *fx.lives(900, 900), ("vector2d", "MinStartSize", fx.size2(0.8, 1.3)),
            ("vector2d", "MaxStartSize", fx.size2(0.8, 1.3)), ("path", "AnimFilePath", fx.FLAME_ANIMATION),
            ("float", "FramesPerSecond", "%f" % fx.FLAME_FPS), ("bool", "IgnoreCameraY", "true"),
            ("enum", "BlendType", "Additive"), *fx.fades(150, 250)]),
    ]


# ---- files --------------------------------------------------------------------------------------

def write_files(root):
    out = root / FOLDER
    out.mkdir(parents=True, exist_ok=True)
    made = []
    for path, text in ((PINE, pine()), (MUD, mud_patch())):
        (root / path).write_text(text, encoding="ascii")
        made.append(root / path)
    for path, data in ((FOLDER + "/Pine_D.dds", pine_texture()), (FOLDER + "/MudPatch_D.dds", mud_texture())):
        (root / path).write_bytes(data)
        made.append(root / path)
    for turf in TURFS:
        made += turf.write(root)
    made += [hud.save(root, hud.TITLES + name + ".dds", hud.title_card(words, colour))
             for name, (words, colour) in TITLE_CARDS.items()]
    return made


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    for path in write_files(root):
        print(path)


if __name__ == "__main__":
    main()
