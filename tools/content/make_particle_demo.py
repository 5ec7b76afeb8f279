#!/usr/bin/env python3
"""Writes the ember yard, a walkable level of particle effects, and the pictures its effects draw:

  Content/Particles/Glow.dds            a soft round glow, white, fading to the rim
  Content/Particles/Spark.dds           a small hot dot with a short cross of rays
  Content/Particles/Smoke.dds           a grey puff with a ragged, soft edge
  Content/Particles/Ash.dds             a dark, torn flake
  Content/Particles/Dust.dds            a faint brown cloud
  Content/Particles/FlameSheet.dds      eight frames of a licking flame in one row
  Content/Particles/WaterRipple.dds     a thin soft ring, the wading characters' ripples
  Content/Particles/FlameSheet.xml      its flip-book: eight cells of 64 x 128 at 12 frames a second
  Content/Levels/ParticlesDemo.irr      the yard

and adds the yard to the demo level list. What stands in the yard, from the player's start
(facing +z):

  straight ahead    a fountain: a point emitter throwing bright drops up, gravity pulling them
                    down, each fading out at the end of its life
  left              a fire pit (additive) whose flames leave sparks behind them (its trail
                    system), drop a flake of ash where they die (its death system) and carry a
                    glow drawn right after them (its post-render system)
  right             a torch whose flame is a flip-book, standing upright whichever way the
                    player looks
  far behind        a cart rolling to and fro with smoke rising from it (a node emitter naming
                    the cart), and a ring of glow along a spline
  far left          a trigger pad: stepping on it shows a burst of sparks, once; beyond it a
                    creature that runs off when the player comes near (its footsteps raise dust)
  far right         a spill of physics particles pouring over crates
  back right        a pond with a resident wading in it (his ripples show)

    tools/content/make_particle_demo.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import class_object, ground, head, look, node, vec, write_scene  # noqa: E402

LEVEL = "Content/Levels/ParticlesDemo.irr"
LEVEL_ROW = ('\t<Level path="%s" title="The Ember Yard" description="A fountain, a fire pit, a smoking cart '
             'and a pond." />' % LEVEL)
PARTICLES = "Content/Particles"
GLOW = PARTICLES + "/Glow.dds"
SPARK = PARTICLES + "/Spark.dds"
SMOKE = PARTICLES + "/Smoke.dds"
ASH = PARTICLES + "/Ash.dds"
DUST = PARTICLES + "/Dust.dds"
FLAME_SHEET = PARTICLES + "/FlameSheet.dds"
WATER_RIPPLE = PARTICLES + "/WaterRipple.dds"
FLAME_ANIMATION = PARTICLES + "/FlameSheet.xml"
FLAME_CELL = (64, 128)
FLAME_FRAMES = 8
FLAME_FPS = 12

PLAYER_CLASS = "Content/Classes/Player.irr"
PLAYER_CLASS_ID = 50
PLAYER = "@%d.1" % PLAYER_CLASS_ID
RESIDENT_CLASS = "Content/Classes/Blorvins/Wembick.irr"
CREATURE_CLASS = "Content/Classes/Creatures/Bunlet.irr"
CRATE = "Content/Meshes/Crate.obj"
POND_SURFACE = "Content/Meshes/PondWater.obj"  # tools/content/make_water_demo.py

# Ids of the effects, read by the tests and the trigger.
FOUNTAIN_ID = 200
FIRE_ID = 210
SPARKS_ID = 211
ASH_ID = 212
GLOW_ID = 213
TORCH_FLAME_ID = 220
CART_ID = 230
CART_SMOKE_ID = 231
SPLINE_ID = 240
SPLINE_GLOW_ID = 245
SPILL_ID = 250
BURST_ID = 260
BURST_PAD_ID = 261

FOUNTAIN_AT = (0.0, 0.0, 10.0)
FIRE_AT = (-7.0, 0.0, 12.0)
TORCH_AT = (7.0, 0.0, 12.0)
CART_FROM, CART_TO = (-10.0, 0.6, 26.0), (10.0, 0.6, 26.0)
SPLINE_CENTRE, SPLINE_RADIUS = (0.0, 1.2, 36.0), 5.0
SPILL_AT = (18.0, 7.0, 8.0)
BURST_PAD_AT = (-16.0, 0.0, 6.0)
POND_AT = (16.0, 0.0, 26.0)
CREATURE_AT = (-22.0, 0.0, 20.0)


# ---- pictures -----------------------------------------------------------------------------------

def picture(size, shade, height=None):
    height = height or size
    return [shade(x, y) for y in range(height) for x in range(size)]


def smooth(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def centred(size, x, y):
    """Distance of the pixel's centre from the picture's centre, 1 at the rim."""
    u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
    return math.hypot(u, v), u, v


def glow(size=64):
    def shade(x, y):
        r, _, _ = centred(size, x, y)
        a = (1.0 - smooth(0.0, 1.0, r)) ** 1.5
        return (255, 255, 255, int(255 * a))
    return picture(size, shade)


def spark(size=32):
    def shade(x, y):
        r, u, v = centred(size, x, y)
        core = 1.0 - smooth(0.0, 0.35, r)
        rays = max(0.0, 1.0 - abs(u) * 12) * (1 - smooth(0.3, 1.0, abs(v)))
        rays = max(rays, max(0.0, 1.0 - abs(v) * 12) * (1 - smooth(0.3, 1.0, abs(u))))
        a = min(1.0, core + 0.7 * rays)
        return (255, 240, 200, int(255 * a))
    return picture(size, shade)


def puff(size, colour, wobble, seed):
    """A round cloud whose edge rises and falls around it."""
    def shade(x, y):
        r, u, v = centred(size, x, y)
        angle = math.atan2(v, u)
        edge = 0.8 + wobble * (math.sin(5 * angle + seed) * 0.6 + math.sin(9 * angle + 2 * seed) * 0.4)
        inner = 1.0 - smooth(0.0, edge, r)
        grain = 0.85 + 0.15 * math.sin(x * 0.31 + seed) * math.sin(y * 0.27 + 2 * seed)
        return colour + (int(255 * max(0.0, min(1.0, inner * grain))),)
    return picture(size, shade)


def ripple(size=64):
    """A thin white ring with soft edges, brightest a little inside the rim."""
    def shade(x, y):
        r, _, _ = centred(size, x, y)
        a = max(0.0, 1.0 - abs(r - 0.8) / 0.12)
        return (255, 255, 255, int(255 * a * a))
    return picture(size, shade)


def ash(size=32):
    def shade(x, y):
        _, u, v = centred(size, x, y)
        # A quadrilateral flake with one torn corner.
        inside = abs(u * 0.9 + v * 0.4) + abs(v * 0.9 - u * 0.3) < 0.75 and not (u > 0.3 and v > 0.2)
        return (60, 55, 50, 230 if inside else 0)
    return picture(size, shade)


def flame_sheet():
    cell_w, cell_h = FLAME_CELL
    width = cell_w * FLAME_FRAMES

    def shade(x, y):
        frame, cx = divmod(x, cell_w)
        phase = frame / FLAME_FRAMES * 2 * math.pi
        u = (cx + 0.5) / cell_w * 2 - 1           # -1 .. 1 across
        h = 1.0 - (y + 0.5) / cell_h              # 0 at the bottom, 1 at the top
        sway = 0.18 * h * math.sin(phase + h * 4.0)
        half = 0.75 * (1 - h) ** 0.8 * (0.9 + 0.1 * math.sin(phase * 2 + h * 9)) * (0.35 + 0.65 * smooth(-0.05, 0.2, h))
        if half <= 0:
            return (0, 0, 0, 0)
        d = abs(u - sway) / half
        a = max(0.0, 1 - smooth(0.6, 1.0, d))
        heat = max(0.0, 1 - d) * (1 - h)
        colour = (255, int(120 + 135 * min(1.0, heat * 1.6)), int(40 + 180 * max(0.0, heat - 0.5)))
        return colour + (int(255 * a * (1 - smooth(0.75, 1.0, h)) * smooth(0.0, 0.08, h)),)
    return width, cell_h, picture(width, shade, cell_h)


def write_pictures(root):
    made = []
    folder = root / PARTICLES
    folder.mkdir(parents=True, exist_ok=True)
    for path, size, pixels in ((GLOW, 64, glow()), (SPARK, 32, spark()),
                               (SMOKE, 64, puff(64, (170, 170, 165), 0.08, 1.0)),
                               (ASH, 32, ash()), (DUST, 32, puff(32, (150, 120, 85), 0.12, 2.5)),
                               (WATER_RIPPLE, 64, ripple())):
        (root / path).write_bytes(write_dds.uncompressed(size, size, pixels, True))
        made.append(root / path)
    width, height, pixels = flame_sheet()
    (root / FLAME_SHEET).write_bytes(write_dds.uncompressed(width, height, pixels, True))
    (root / FLAME_ANIMATION).write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- A licking flame, eight frames. Written by tools/content/make_particle_demo.py. -->",
        '<SpriteAnimation file="%s">' % FLAME_SHEET,
        '\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" overallHeight="%d" frameCount="%d" '
        'fps="%d" />' % (FLAME_CELL[0], FLAME_CELL[1], width, height, FLAME_FRAMES, FLAME_FPS),
        "</SpriteAnimation>", ""]))
    return made + [root / FLAME_SHEET, root / FLAME_ANIMATION]


# ---- effects ------------------------------------------------------------------------------------

def size2(w, h=None):
    return vec(w, w if h is None else h)


def particles(name, ident, position, texture, emitter, settings, visible=True):
    """A particle object: its emitter kind, then its settings in file order."""
    material = [("enum", "Type", "trans_alphach"), ("texture", "Texture1", texture), ("bool", "Lighting", "false"),
                ("bool", "ZWriteEnable", "false")]
    return node("ParticleObject", head(name, ident, position, visible=visible) + list(settings)
                + [("enum", "EmitterType", emitter)], materials=[material])


def rate(low, high):
    return ("dimension2d", "ParticlesPerSecond", "%d, %d" % (low, high))


def colours(low, high):
    return [("color", "MinStartColor", low), ("color", "MaxStartColor", high)]


def lives(low, high):
    return [("int", "MinLifeTime", str(low)), ("int", "MaxLifeTime", str(high))]


def sizes(low, high):
    return [("vector2d", "MinStartSize", size2(low)), ("vector2d", "MaxStartSize", size2(high))]


def fades(fade_in, fade_out):
    return [("int", "FadeInTime", str(fade_in)), ("int", "FadeOutTime", str(fade_out))]


def start_end(start, end):
    return [("enum", "ScaleType", "Start/End Scale"), ("vector2d", "StartScale", size2(start)),
            ("vector2d", "EndScale", size2(end))]


def effects():
    x, y, z = FOUNTAIN_AT
    fountain = particles("Fountain", FOUNTAIN_ID, (x, 1.2, z), GLOW, "Point", [
        ("vector3d", "StartDirection", vec(0, 8.5, 0)), rate(180, 220), ("int", "MaxAngleDegrees", "15"),
        *colours("ffa0d8ff", "ffffffff"), *lives(1500, 1800), *sizes(0.35, 0.55),
        ("enum", "BlendType", "Additive"), *fades(0, 500),
        ("vector3d", "Gravity", vec(0, -0.009, 0)), ("int", "GravityFullEffectMS", "1400"),
        ("float", "RotationSpeed", "40.000000")])

    x, y, z = FIRE_AT
    fire = particles("Fire", FIRE_ID, (x, 0.4, z), GLOW, "Box", [
        ("vector3d", "StartDirection", vec(0, 2.2, 0)), rate(60, 80), ("int", "MaxAngleDegrees", "8"),
        *colours("ffd04010", "ffffa040"), *lives(700, 1100), *sizes(0.7, 1.0),
        ("vector2d", "StartRotation", vec(0, 360)), ("float", "RotationSpeed", "60.000000"),
        ("ids", "TrailParticleSystemID", str(SPARKS_ID)), ("ids", "DeathParticleSystemID", str(ASH_ID)),
        ("ids", "PostRenderParticleSystemID", str(GLOW_ID)),
        ("enum", "BlendType", "Additive"), ("enum", "SortType", "Youngest"), *fades(100, 400),
        *start_end(1.0, 0.3), ("vector3d", "Box", vec(1.2, 0.3, 1.2))])
    # Emits only for the flames: a few per unit a flame rises, hot and short-lived.
    sparks = particles("FireSparks", SPARKS_ID, (x, 0.4, z), SPARK, "Point", [
        ("vector3d", "StartDirection", vec(0, 0.6, 0)), rate(1, 1), ("vector2d", "ParticlesPerDistance", vec(4, 6)),
        ("int", "MaxAngleDegrees", "60"), *colours("ffff9020", "ffffe080"), *lives(250, 450), *sizes(0.08, 0.14),
        ("enum", "BlendType", "Additive"), *fades(0, 150)])
    # One flake where each flame dies, drifting down.
    ashes = particles("FireAsh", ASH_ID, (x, 0.4, z), ASH, "Point", [
        ("vector3d", "StartDirection", vec(0, 0.3, 0)), rate(1, 1), ("int", "MaxAngleDegrees", "40"),
        *colours("ff404040", "ff706860"), *lives(1500, 2200), *sizes(0.08, 0.12),
        ("vector2d", "StartRotation", vec(0, 360)), ("float", "RotationSpeed", "90.000000"),
        *fades(0, 600), ("vector3d", "Gravity", vec(0, -0.0006, 0)), ("int", "GravityFullEffectMS", "1500"),
        ("float", "SineAmplitude", "0.300000"), ("float", "SinePeriod", "15.000000")])
    # The warm light over the pit, drawn right after the flames.
    glow_over = particles("FireGlow", GLOW_ID, (x, 1.0, z), GLOW, "Sphere", [
        ("vector3d", "StartDirection", vec(0, 0.2, 0)), rate(6, 8), *colours("ff602008", "ff903810"),
        *lives(1200, 1500), *sizes(3.0, 3.6), ("enum", "BlendType", "Additive"), *fades(400, 500),
        ("vector3d", "Center", vec(0, 0, 0)), ("float", "Radius", "0.400000")])

    x, y, z = TORCH_AT
    torch_flame = particles("TorchFlame", TORCH_FLAME_ID, (x, 2.6, z), FLAME_SHEET, "Point", [
        ("vector3d", "StartDirection", vec(0, 0.15, 0)), rate(3, 3), *colours("ffffffff", "ffffffff"),
        *lives(900, 900), ("vector2d", "MinStartSize", size2(0.7, 1.4)), ("vector2d", "MaxStartSize", size2(0.7, 1.4)),
        ("path", "AnimFilePath", FLAME_ANIMATION), ("float", "FramesPerSecond", "%f" % FLAME_FPS),
        ("bool", "IgnoreCameraY", "true"), ("enum", "BlendType", "Additive"), *fades(150, 250)])

    cart_smoke = particles("CartSmoke", CART_SMOKE_ID, (0, 0, 0), SMOKE, "Node", [
        ("vector3d", "StartDirection", vec(0, 1.4, 0)), rate(35, 45), ("int", "MaxAngleDegrees", "15"),
        *colours("c0909090", "e0c0c0c0"), *lives(2200, 2800), *sizes(0.6, 0.9),
        ("vector2d", "StartRotation", vec(0, 360)), ("float", "RotationSpeed", "20.000000"),
        ("enum", "SortType", "Depth"), *fades(300, 1200), *start_end(0.6, 2.2),
        ("expression", "EmitterObjectIDs", str(CART_ID)), ("vector3d", "BoxScale", vec(0.5, 0.2, 0.5)),
        ("vector3d", "Offset", vec(0, 0.8, 0))])

    spline_glow = particles("SplineGlow", SPLINE_GLOW_ID, (0, 0, 0), GLOW, "Spline", [
        ("vector3d", "StartDirection", vec(0, 0.4, 0)), rate(60, 70), *colours("ff40ff80", "ff80ffd0"),
        *lives(1800, 2000), *sizes(0.5, 0.7), ("enum", "BlendType", "Additive"), *fades(300, 600),
        ("expression", "EmitterObjectIDs", str(SPLINE_ID)), ("float", "SpacingDistance", "0.500000")])

    spill = particles("Spill", SPILL_ID, SPILL_AT, GLOW, "Point", [
        ("vector3d", "StartDirection", vec(-1.5, 0.5, 0)), rate(120, 150), ("int", "MaxAngleDegrees", "12"),
        *colours("ff3080ff", "ff60b0ff"), *lives(6000, 7000), *sizes(0.25, 0.3), *fades(0, 800),
        ("vector3d", "Gravity", vec(0, -0.01, 0)), ("int", "GravityFullEffectMS", "1000"),
        ("bool", "UsePhysics", "true"), ("float", "Mass", "1.000000"), ("float", "Friction", "0.300000"),
        ("float", "Restitution", "0.300000"), ("float", "LinearDamping", "0.100000"),
        ("float", "CollisionRadius", "0.150000")])

    x, y, z = BURST_PAD_AT
    burst = particles("Burst", BURST_ID, (x, 1.0, z + 3.0), SPARK, "Point", [
        ("vector3d", "StartDirection", vec(0, 6, 0)), rate(400, 500), ("int", "MaxAngleDegrees", "180"),
        *colours("ffff6020", "ffffff80"), *lives(900, 1300), *sizes(0.2, 0.3),
        ("bool", "BurstSpawn", "true"), ("enum", "BlendType", "Additive"), *fades(0, 400),
        ("vector3d", "Gravity", vec(0, -0.006, 0)), ("int", "GravityFullEffectMS", "1200")], visible=False)
    return [fountain, fire, sparks, ashes, glow_over, torch_flame, cart_smoke, spline_glow, spill, burst]


# ---- the yard -----------------------------------------------------------------------------------

def spline_ring():
    """A closed ring of spline points: the first carries the rest as children, placed from it."""
    cx, cy, cz = SPLINE_CENTRE
    points = []
    first_at = None
    for i in range(9):
        angle = 2 * math.pi * i / 8
        at = (cx + SPLINE_RADIUS * math.cos(angle), cy + 0.6 * math.sin(3 * angle), cz + SPLINE_RADIUS * math.sin(angle))
        first_at = first_at or at
        place = at if i == 0 else tuple(a - b for a, b in zip(at, first_at))
        points.append(node("SplineObject", head("GlowPath%d" % i, SPLINE_ID + i, place) + [
            ("float", "Time", "%f" % i)] + ([("bool", "UseTCBControls", "true")] if i == 0 else [])))
    first = points[0]
    first["children"] = points[1:]
    return first


def cart():
    """A crate on a flat bed, rolled to and fro across the back of the yard."""
    return node("PhysicsObject", head("Cart", CART_ID, CART_FROM, scale=(2.0, 1.2, 1.4)) + [
        ("string", "MeshFileName", CRATE), ("enum", "BoundType", "None")],
        animators=[[("string", "Type", "moveStraight"), ("bool", "Enabled", "true"),
                    ("vector3d", "Start", vec(*CART_FROM)), ("vector3d", "End", vec(*CART_TO)),
                    ("float", "TimeToComplete", "8.000000"), ("bool", "Loop", "true"), ("bool", "PingPong", "true"),
                    ("bool", "EaseInOut", "true")]])


def crate(name, ident, position, dynamic, rotation=(0, 0, 0)):
    attributes = head(name, ident, position, rotation) + [
        ("string", "MeshFileName", CRATE), ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(1, 1, 1)),
        ("enum", "PhysicsState", "Dynamic" if dynamic else "Static"), ("float", "Friction", "0.600000"),
        ("enum", "SoundMaterial01", "Wood")]
    if dynamic:
        attributes.append(("float", "Mass", "4.000000"))
    return node("PhysicsObject", attributes)


def spill_crates():
    x, _, z = SPILL_AT
    stack = [crate("SpillCrate%d" % (i + 1), 300 + i, at, False) for i, at in enumerate((
        (x - 2.0, 0.5, z), (x - 3.0, 0.5, z), (x - 2.5, 1.5, z), (x - 4.0, 0.5, z + 1.0)))]
    stack += [crate("LooseCrate%d" % (i + 1), 310 + i, at, True, rotation=(0, 25 * i, 0)) for i, at in enumerate((
        (x - 6.0, 0.5, z - 1.0), (x - 6.5, 1.6, z - 0.8)))]
    return stack


def pond():
    """The pond the resident wades in: a liquid surface over a blue basin."""
    x, _, z = POND_AT
    return [
        node("PhysicsObject", head("Pond", 400, (x, 0.4, z), scale=(8.0, 0.8, 8.0)) + [
            ("string", "MeshFileName", POND_SURFACE), ("enum", "MaterialOverride", "River"),
            ("enum", "BoundType", "None"), ("string", "ColMeshFileName", CRATE), ("enum", "PhysicsState", "Static")]),
        look("PondBasin", 401, (x, 0.38, z), (7.96, 0.76, 7.96), "ff2f6fb0"),
    ]


def burst_pad():
    x, y, z = BURST_PAD_AT
    pad = look("BurstPad", BURST_PAD_ID + 1, (x, 0.02, z), (3.0, 0.04, 3.0), "ffd0a030")
    zone = node("TriggerObject", head("BurstZone", BURST_PAD_ID, (x, 1.0, z), scale=(3.0, 2.0, 3.0)) + [
        ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
        ("expression", "PhysicsObjectIDs", PLAYER), ("bool", "OnceCondMetAlwaysMet", "true"),
        ("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(BURST_ID)),
        ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", "Visible"), ("enum", "AttributeType", "bool"),
        ("enum", "ValueSource", "Literal Value"), ("bool", "AttributeValue", "true")])
    return [pad, zone]


def level_nodes():
    fx, _, fz = FOUNTAIN_AT
    px, _, pz = FIRE_AT
    tx, _, tz = TORCH_AT
    return [
        node("LevelInfo", [
            ("string", "Name", "ParticlesDemoInfo"),
            ("colorf", "AmbientColorTop", "0.700000, 0.680000, 0.660000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.300000, 0.300000, 0.360000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("string", "LevelNotes", "Particle demo: a fountain, a fire pit with sparks, ash and glow, a flip-book "
                                     "torch, a smoking cart, a ring of glow, a spill over crates, a pad that "
                                     "bursts when stepped on, a wading resident and a creature kicking up dust."),
        ]),
        class_object("PlayerStart", PLAYER_CLASS_ID, (0, 0, 0), PLAYER_CLASS),
        ground("Yard", 100, (0, -0.5, 20), (80, 1, 80), "ff4a4a44", material="Rock"),
        ground("FountainBasin", 101, (fx, 0.3, fz), (3.0, 0.6, 3.0), "ff8c8478", material="Rock", tags=""),
        ground("FirePit", 102, (px, 0.15, pz), (2.2, 0.3, 2.2), "ff2a2420", material="Rock", tags=""),
        ground("TorchPole", 103, (tx, 1.0, tz), (0.2, 2.0, 0.2), "ff6a4a2a", material="Wood", tags=""),
        ground("CartRails", 104, (0, 0.02, 26), (22.0, 0.04, 1.6), "ff5a4a3a", material="Wood", tags=""),
        *effects(),
        cart(),
        spline_ring(),
        *spill_crates(),
        *burst_pad(),
        *pond(),
        class_object("WembickHome", 60, (POND_AT[0], 0.0, POND_AT[2]), RESIDENT_CLASS, rotation=(0, 200, 0)),
        class_object("BunletHome", 70, CREATURE_AT, CREATURE_CLASS),
        node("VariableObject", [
            ("string", "Name", "MeadowOpen"), ("int", "Id", "30"), ("bool", "Visible", "true"),
            ("enum", "VariableObjectType", "Default"), ("enum", "VariableType", "Integer"),
            ("float", "VariableValue", "1.000000")]),
        node("NodePickObject", head("ParticlesDemoPicker", 90)),
    ]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_pictures(root)
    write_scene(root / LEVEL, level_nodes())
    made += [root / LEVEL, irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
