#!/usr/bin/env python3
"""Writes a catchable creature, its shelter and a meadow to meet them in:

  Content/Models/Creatures/Bunlet/Bunlet.x         a round bun on legs, skinned, with eyelid
                                                   joints ("LidOpen_", "LidClosed_") that its
                                                   animation keeps collapsed: a blink only
                                                   widens a lid for a moment
  Content/Models/Creatures/Bunlet/Bunlet_D.dds     its colours
  Content/Models/Creatures/Bunlet/BunletProfile.xml  its clips, footsteps and landing sound
  Content/Classes/Creatures/Bunlet.irr             the creature's class: the creature and its
                                                   behaviours (Idle, Fleeing, Hiding, Dozing),
                                                   the spawn gate (trigger 669), the capture
                                                   trigger (690), the capture volume (510), the
                                                   variables TimeOfCapture, ClosestShelter and
                                                   ClosestUnoccupiedShelter and its data object
  Content/Definitions/Bugs/Bunlet.xml              its definition: category, respawn timer,
                                                   sticker, footprint, status sounds and where
                                                   the parts a resident takes from it are
  Content/Models/Creatures/Bunlet/Parts/           the parts a resident fed the bun grows: a
                                                   nose, teeth, a head bun, horns, the limbs in
                                                   three sizes and the skin (BunletBlorvin_D.dds)
  Content/Textures/Stickers/Bunlet.dds             its sticker, 256 square as every creature's
  Content/Textures/Stickers/Bunlet_128x128.dds     (the card and the journal), and the 128 size
                                                   the HUD's pack slots show
  Content/Particles/StepsBunlet.dds                its footprint
  Content/Particles/DustPuff.dds                   the puff its feet kick up (particles 1004, 1005)
  Content/Screens/Stickers/Emoji/EmojiSleepy.dds   the dozing creature's emoji
  Content/Screens/HUD/ExclamationPoints.xml/.dds   the marker's exclamation flip-book
  Content/Screens/HUD/ThoughtBubbleSmall.xml/.dds  the marker's thought-bubble flip-book
  Content/Classes/Shelters/Burrow.irr              a shelter: a mound with a roof, tagged
                                                   "Shelter"
  Content/Levels/CreatureDemo.irr                  the meadow: the player, the creature, the
                                                   burrow, the level's picker, the switch
                                                   "MeadowOpen" that opens the spawn gate and
                                                   the hand net put into the pack

adds the creature's status sounds to the demo bank's manifest (Content/Sound/Demo.bank.xml),
rebuilds the bank from it, and adds the level to the demo level list.

The creature idles; when the player comes within 20 it flees (tag "Fleeing", a scared emoji)
until the player is out of that range, then hides (tag "Hidden": its marker glides onto the nearest shelter), and
after four seconds dozes (tag "Vulnerable", a sleepy emoji): a dozing creature does not flee and
can be scooped up with the hand net. Caught, it comes back 30 game minutes later. With
"MeadowOpen" at 0 its gate is shut: unseen and far from the player it vanishes, and it comes
back when the gate opens again.

    tools/content/make_creature_demo.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # the makers it borrows from leave no caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import write_dds  # noqa: E402
import make_resident_sounds as sounds  # noqa: E402
import xmesh  # noqa: E402
import irr_scene  # noqa: E402
from irr_scene import look, node, vec, write_scene  # noqa: E402
from make_player_content import skinned_boxes  # noqa: E402
from xmesh import fmt  # noqa: E402

NAME = "Bunlet"
MODEL_FOLDER = "Content/Models/Creatures/" + NAME
MESH = MODEL_FOLDER + "/" + NAME + ".x"
PROFILE = MODEL_FOLDER + "/" + NAME + "Profile.xml"
TEXTURE = MODEL_FOLDER + "/" + NAME + "_D.dds"
CREATURE_CLASS = "Content/Classes/Creatures/%s.irr" % NAME
DEFINITION = "Content/Definitions/Bugs/%s.xml" % NAME
STICKER = "Content/Textures/Stickers/%s.dds" % NAME
STICKER_128 = "Content/Textures/Stickers/%s_128x128.dds" % NAME
# The island's bun lives in the forest clearing: the journal lists it with that area's creatures.
AREA = "Content/Definitions/Levels/Forest_Inner.xml"
CREATURE_LIST = "Content/Definitions/Munchkits.xml"
FOOTPRINT = "Content/Particles/Steps%s.dds" % NAME
DUST_TEXTURE = "Content/Particles/DustPuff.dds"
# A resident fed the bun takes its parts from here: folder + prefix [+ limb size] + part + ".obj".
PARTS_FOLDER = MODEL_FOLDER + "/Parts/"
EMOJI_SCARED = "Content/Screens/Stickers/Emoji/EmojiScared.dds"   # tools/content/make_emoji.py
EMOJI_SLEEPY = "Content/Screens/Stickers/Emoji/EmojiSleepy.dds"
HUD = "Content/Screens/HUD"
SHELTER_CLASS = "Content/Classes/Shelters/Burrow.irr"
LEVEL = "Content/Levels/CreatureDemo.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
TOOL_MANAGER = "Content/Levels/Class_ToolManager.irr"
HAND_NET = "Content/Definitions/Tools/HandNet.xml"

# Ids inside the creature's class. The creature reads 669, 690 and 510 by id.
CREATURE_ID = 1
SPAWN_GATE_ID = 669
CAPTURE_TRIGGER_ID = 690
CAPTURE_VOLUME_ID = 510
# The footstep puffs the creature shows at its feet: dry ground, and every other ground.
DUST_ID = 1004
WET_DUST_ID = 1005
CAUGHT_ID = 20
# The player class's id in the level and the player's inside it: the creature flees from it.
PLAYER_CLASS_ID = 50
PLAYER_REFERENCE = "@%d.1" % PLAYER_CLASS_ID

# Where things stand in the meadow.
PLAYER_START = (0.0, 0.0, 0.0)
CREATURE_AT = (0.0, 0.0, 30.0)
BURROW_AT = (-12.0, 0.0, 40.0)
FLEE_DISTANCE = 20.0
RESPAWN_MINUTES = 30.0
WALK_SPEED = 3.0

# Status sounds (the bank's paths without "event:/"), by the keys the physics object reads.
SOUND_ROOT = "GameAudio/Sfx/Munchkits/Status/"
STATUS_SOUNDS = [
    ("OnTagPlaySound_Frozen", "Frozen"),
    ("OnTagPlaySound_OnFire", "OnFire"),
    ("OnUnTagStopSound_OnFire", "OnFire"),
    ("OnUnTagPlaySound_OnFire", "FireOut"),
    ("OnTagPlaySound_Stunned", "Stunned"),
    ("OnUnTagStopSound_Stunned", "Stunned"),
    ("OnTagPlaySound_Stuck", "Stuck"),
    ("OnTagPlaySound_Wet", "Wet"),
]
# event name: (sample of the demo bank, looped while kept)
BANK_EVENTS = {
    "Frozen": ("tick", False),
    "OnFire": ("trapCrumble", True),
    "FireOut": ("thunk", False),
    "Stunned": ("chirp", True),
    "Stuck": ("pop", False),
    "Wet": ("select", False),
}


# ---- pictures ---------------------------------------------------------------------------------------

def picture(size, shade):
    return [shade(x, y) for y in range(size) for x in range(size)]


# The mesh's colours: one 4x4 texel each in an 8x8 texture.
PALETTE = {
    "crust": ((0, 0), (196, 134, 70, 255)),
    "crumb": ((1, 0), (242, 214, 160, 255)),
    "eye": ((0, 1), (34, 24, 20, 255)),
    "lid": ((1, 1), (168, 108, 56, 255)),
}


def palette_uv(name):
    (cx, cy), _ = PALETTE[name]
    return ((cx * 4 + 2) / 8.0, (cy * 4 + 2) / 8.0)


def write_texture(root):
    def shade(x, y):
        for (cx, cy), colour in PALETTE.values():
            if x // 4 == cx and y // 4 == cy:
                return colour
        return (0, 0, 0, 255)
    out = root / TEXTURE
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(8, 8, picture(8, shade), False))
    return out


def sticker(size):
    """The bun seen from the front: a round crust with a pale band and two eyes."""
    def shade(x, y):
        u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
        if u * u + v * v > 0.85:
            return (0, 0, 0, 0)
        for ex in (-0.3, 0.3):
            if (u - ex) ** 2 + (v + 0.15) ** 2 < 0.012:
                return (34, 24, 20, 255)
        if 0.2 < v < 0.4:
            return (242, 214, 160, 255)
        return (196, 134, 70, 255)
    return picture(size, shade)


def footprint(size=32):
    """Three toe dots over a pad, white in alpha."""
    def shade(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        spots = [(0.5, 0.65, 0.2), (0.28, 0.3, 0.1), (0.5, 0.22, 0.1), (0.72, 0.3, 0.1)]
        a = 0
        for cx, cy, r in spots:
            if (u - cx) ** 2 + (v - cy) ** 2 < r * r:
                a = 200
        return (255, 255, 255, a)
    return picture(size, shade)


def dust_puff(size=32):
    """A soft round cloud: white, its alpha falling off from the middle."""
    def shade(x, y):
        u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
        fall = max(0.0, 1.0 - (u * u + v * v))
        return (255, 255, 255, int(round(255 * fall * fall)))
    return picture(size, shade)


def sleepy_face(size=32):
    """A lilac face with closed eyes (two arcs) and a small round mouth."""
    def shade(x, y):
        cx, cy = x + 0.5 - size / 2, y + 0.5 - size / 2
        if cx * cx + cy * cy > 15 * 15:
            return (0, 0, 0, 0)
        dark = (40, 28, 24, 255)
        for ex in (-5.5, 5.5):
            dx = cx - ex
            if abs(dx) <= 3.5 and abs(cy + 3 - dx * dx / 8.0) <= 0.9:
                return dark
        if cx * cx + (cy - 6) ** 2 <= 2.2 ** 2:
            return dark
        return (186, 160, 230, 255)
    return picture(size, shade)


def exclamation_frames(cell=64, frames=4):
    """Three upright bars with dots, bouncing: one strip of cells, left to right."""
    width = cell * frames
    pixels = [(0, 0, 0, 0)] * (width * cell)
    for f in range(frames):
        lift = int(4 * math.sin(f / frames * 2 * math.pi))
        for i, cx in enumerate((16, 32, 48)):
            tall = 30 if i == 1 else 24
            top = 8 - lift + (0 if i == 1 else 6)
            for y in range(cell):
                for x in range(cell):
                    inside_bar = abs(x + 0.5 - cx) <= 3.5 and top <= y < top + tall
                    inside_dot = (x + 0.5 - cx) ** 2 + (y + 0.5 - (top + tall + 8)) ** 2 <= 4.0 ** 2
                    if inside_bar or inside_dot:
                        pixels[y * width + f * cell + x] = (250, 210, 40, 255)
    return width, cell, pixels


def bubble_frames(cell=64, frames=4):
    """A white thought bubble with two small puffs below it, breathing a little."""
    width = cell * frames
    pixels = [(0, 0, 0, 0)] * (width * cell)
    for f in range(frames):
        grow = 1.0 + 0.05 * math.sin(f / frames * 2 * math.pi)
        rx, ry = 27 * grow, 22 * grow
        for y in range(cell):
            for x in range(cell):
                u, v = x + 0.5 - 32, y + 0.5 - 28
                body = (u / rx) ** 2 + (v / ry) ** 2
                puff = (x + 0.5 - 14) ** 2 + (y + 0.5 - 55) ** 2 <= 16 or (x + 0.5 - 8) ** 2 + (y + 0.5 - 61) ** 2 <= 5
                if body <= 1.0 or puff:
                    edge = body > 0.88 and body <= 1.0
                    pixels[y * width + f * cell + x] = (90, 90, 110, 255) if edge else (250, 250, 255, 235)
    return width, cell, pixels


def flip_book(root, name, frames_of, note, fps):
    width, height, pixels = frames_of()
    texture = "%s/%s.dds" % (HUD, name)
    (root / texture).parent.mkdir(parents=True, exist_ok=True)
    (root / texture).write_bytes(write_dds.uncompressed(width, height, pixels, True))
    xml = root / HUD / (name + ".xml")
    xml.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- %s Written by tools/content/make_creature_demo.py. -->" % note,
        '<SpriteAnimation file="%s">' % texture,
        '\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" overallHeight="%d" frameCount="%d" '
        'fps="%d" />' % (height, height, width, height, width // height, fps),
        "</SpriteAnimation>", ""]))
    return [root / texture, xml]


def write_pictures(root):
    made = [write_texture(root)]
    for path, size in ((STICKER, 256), (STICKER_128, 128)):
        out = root / path
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(write_dds.uncompressed(size, size, sticker(size), True))
        made.append(out)
    out = root / FOOTPRINT
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(32, 32, footprint(), True))
    made.append(out)
    out = root / DUST_TEXTURE
    out.write_bytes(write_dds.uncompressed(32, 32, dust_puff(), True))
    made.append(out)
    out = root / EMOJI_SLEEPY
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(32, 32, sleepy_face(), True))
    made.append(out)
    made += flip_book(root, "ExclamationPoints", exclamation_frames, "The creature marker's exclamation points.", 8)
    made += flip_book(root, "ThoughtBubbleSmall", bubble_frames, "The creature marker's thought bubble.", 4)
    return made


# ---- the mesh -----------------------------------------------------------------------------------------

# Joints: (name, parent, offset from the parent). The body sits on the root; the eyes and lids
# on the body's front.
JOINTS = [
    ("Bunlet_ROOT", None, (0.0, 0.0, 0.0)),
    ("Bunlet_Body", "Bunlet_ROOT", (0.0, 0.35, 0.0)),
    ("Bunlet_Leg_L", "Bunlet_ROOT", (-0.35, 0.35, 0.0)),
    ("Bunlet_Leg_R", "Bunlet_ROOT", (0.35, 0.35, 0.0)),
    ("LidOpen_L", "Bunlet_Body", (-0.3, 0.75, -0.62)),
    ("LidOpen_R", "Bunlet_Body", (0.3, 0.75, -0.62)),
    ("LidClosed_L", "Bunlet_Body", (-0.3, 0.62, -0.62)),
    ("LidClosed_R", "Bunlet_Body", (0.3, 0.62, -0.62)),
]
CYCLE = 20


def mesh_boxes():
    """(joint, low corner, high corner, colour) in mesh space. The creature looks along -Z."""
    boxes = [
        ("Bunlet_Body", (-0.6, 0.35, -0.6), (0.6, 1.05, 0.6), "crust"),
        ("Bunlet_Body", (-0.5, 1.05, -0.5), (0.5, 1.3, 0.5), "crust"),
        ("Bunlet_Body", (-0.62, 0.55, -0.62), (0.62, 0.7, 0.62), "crumb"),
        ("Bunlet_Leg_L", (-0.45, 0.0, -0.1), (-0.25, 0.35, 0.1), "lid"),
        ("Bunlet_Leg_R", (0.25, 0.0, -0.1), (0.45, 0.35, 0.1), "lid"),
    ]
    for side, x in (("L", -0.3), ("R", 0.3)):
        # The eye itself is part of the body; the lids sit over it on their own joints.
        boxes.append(("Bunlet_Body", (x - 0.1, 0.78, -0.64), (x + 0.1, 0.98, -0.6), "eye"))
        boxes.append(("LidOpen_" + side, (x - 0.13, 0.98, -0.66), (x + 0.13, 1.02, -0.6), "lid"))
        boxes.append(("LidClosed_" + side, (x - 0.12, 0.76, -0.67), (x + 0.12, 1.0, -0.62), "lid"))
    return boxes


def quaternion_x(degrees):
    h = math.radians(degrees) / 2
    return (math.cos(h), math.sin(h), 0.0, 0.0)


def write_mesh(root):
    boxes = mesh_boxes()
    vertices, triangles, owner, lines = skinned_boxes(JOINTS, [(j, lo, hi) for j, lo, hi, _ in boxes])
    # Each box takes its colour's texel.
    coloured = []
    for i, (p, n, _) in enumerate(vertices):
        coloured.append((p, n, palette_uv(boxes[i // 24][3])))
    lines += xmesh.skinned_mesh_lines(NAME, coloured, triangles, owner, "BunletCrust", TEXTURE, JOINTS,
                                      [j[0] for j in JOINTS])
    lines += ["  }", "}", "", "AnimationSet Bob {"]
    for joint, _, rest in JOINTS:
        keys = []
        for f in range(0, CYCLE + 1, 5):
            tilt = 4 * math.sin(f / CYCLE * 2 * math.pi) if joint == "Bunlet_Body" else 0.0
            q = quaternion_x(tilt)
            keys.append("%d;4;%s,%s,%s,%s;;" % (f, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
        entry = xmesh.joint_animation_lines(joint, keys, rest, CYCLE)
        if "Lid" in joint:
            # The lids stay collapsed all through the animation; a blink widens one briefly.
            entry[-1:-1] = ["    AnimationKey {", "      1;", "      2;", "      0;3;0.001000,0.001000,0.001000;;,",
                            "      %d;3;0.001000,0.001000,0.001000;;;" % CYCLE, "    }"]
        lines += entry
    lines.append("}")
    out = root / MESH
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    profile = root / PROFILE
    profile.write_text("\n".join([
        '<?xml version="1.0"?>',
        "<!-- The bun's clips and sounds. Written by tools/content/make_creature_demo.py. -->",
        "<CharacterProfile>",
        '  <BaseAnimation path="%s" />' % MESH,
        '  <Animation name="Bob" state="Stopped" startFrame="0" endFrame="%d" blendTime="0.2" />' % CYCLE,
        '  <Animation name="Scurry" state="Walking" startFrame="0" endFrame="%d" blendTime="0.2" '
        'footstepSound="Footsteps" footstepFrames="5,15" footstepJoints="Bunlet_Leg_L,Bunlet_Leg_R" />' % CYCLE,
        '  <Sound name="Footsteps" path="event:/Foley/Footstep" volume="0.6" />',
        '  <Sound name="Land" path="event:/Foley/Player/JumpLand" volume="0.8" />',
        "</CharacterProfile>", ""]))
    return [out, profile]


# ---- the definition and the sounds ----------------------------------------------------------------------

def write_definition(root):
    attributes = [
        ("string", "FirstName", NAME), ("string", "PluralName", NAME + "s"), ("string", "Groups", "Bread,Soft"),
        ("string", "Category", "Munchkits"), ("path", "StickerPath", STICKER), ("path", "Location", AREA),
        ("float", "RespawnTimerInSeconds", "%.6f" % RESPAWN_MINUTES),
        ("path", "FootstepDecalPath", FOOTPRINT), ("float", "FootstepDecalScale", "1.200000"),
        ("string", "CharacterFolder", PARTS_FOLDER), ("string", "CharacterPrefix", NAME),
        ("bool", "InventoryHasTransparency", "false"),
        # Held in the pack and shown on the feeding screen: its own body, bobbing.
        ("string", "InventoryMeshPath", MESH), ("string", "InventoryMeshAnim", "Bob"),
        ("string", "CharacterProfilePath", PROFILE), ("float", "InventoryMeshScale", "1.000000"),
        ("string", "CrySoundEvent", "event:/UI/JournalCry"),
    ] + [("string", key, SOUND_ROOT + event) for key, event in STATUS_SOUNDS]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- A soft bun that runs from the player; written by tools/content/make_creature_demo.py. -->",
             "<Definition>"]
    lines += ['\t<Attribute type="%s" name="%s" value="%s" />' % a for a in attributes]
    lines += ["</Definition>", ""]
    out = root / DEFINITION
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines))
    return out


def list_creature(root):
    """Lists the bun in the creature list, which the journal's creature and pack pages and their
    counts read: after the last creature of its area (at the end when none is listed yet)."""
    path = root / CREATURE_LIST
    row = '\t<Attribute type="path" name="%s" value="%s" />' % (NAME, DEFINITION)
    lines = [line for line in path.read_text(encoding="utf-8").splitlines()
             if irr_scene.definition_row_name(line) != NAME]
    at = max((i for i, line in enumerate(lines) if "</Definition>" in line), default=len(lines))
    for i, line in enumerate(lines):
        found = re.search(r'type="path" name="[^"]+" value="([^"]+)"', line)
        listed = root / found.group(1) if found else None
        if listed and listed.is_file() and ('value="%s"' % AREA) in listed.read_text(encoding="utf-8"):
            at = i + 1
    lines.insert(at, row)
    path.write_text("\n".join(lines + [""]), encoding="utf-8")
    return path


def add_bank_events(root):
    """Puts the status events into the bank's manifest (replacing an earlier copy of them) and
    rebuilds the bank."""
    events = []
    for event, (sample, looped) in BANK_EVENTS.items():
        events += ['  <Event path="event:/%s%s" bus="bus:/sounds/SoundsMinusUI/Bugs" 3d="1" minDistance="1" '
                   'maxDistance="25">\n' % (SOUND_ROOT, event),
                   '    <Sound sample="%s"%s/>\n' % (sample, ' loop="1"' if looped else ""), "  </Event>\n"]
    return sounds.add_to_bank(root, "Creature status sounds (make_creature_demo.py).",
                              "End of creature status sounds.", [], events)


# ---- the parts a resident takes ------------------------------------------------------------------------

# Limb offsets along the limb joint by size (Tall, Medium, Short), as residents place limb parts.
ARM_OFFSETS = {"Tall": 1.274, "Medium": 0.849, "Short": 0.509}
UPPER_LEG_OFFSETS = {"Tall": 1.581, "Medium": 1.113, "Short": 0.645}
LOWER_LEG_OFFSETS = {"Tall": 1.311, "Medium": 1.029, "Short": 0.747}
RESIDENT_ARM = 1.4   # the length of a resident's arm and leg segments (tools/content/make_resident_demo.py)
RESIDENT_LEG = 1.3
CRUST = (196, 134, 70)
CRUMB = (242, 214, 160)


def part_boxes():
    """The part models, each in the space in which a resident places it: a rigid part round
    its point on its joint; an arm turned half round Y and moved along X by its size's offset,
    so that it is built mirrored round that offset; a leg turned half round X and moved along
    X, so that it is built upside down beside that offset (the resident's leg joints hang
    straight down)."""
    parts = {
        "Nose": ([((-0.34, -0.3, -0.34), (0.34, 0.3, 0.34)), ((-0.24, -0.36, -0.24), (0.24, 0.36, 0.24))], CRUST),
        "Hat": ([((-0.95, -0.15, -0.95), (0.95, 0.55, 0.95)), ((-0.7, 0.55, -0.7), (0.7, 0.85, 0.7))], CRUST),
    }
    for tooth, length in (("TopIncisor", 0.36), ("UpperCanine", 0.44), ("LowerCanine", 0.38)):
        for side in "RL":
            parts[side + tooth] = ([((-0.15, 0.0, -0.08), (0.15, length, 0.08))], CRUMB)
    for side in "RL":
        parts[side + "Horn"] = ([((-0.16, -0.3, -0.16), (0.16, 1.1, 0.16))], CRUST)
    for size in ("Tall", "Medium", "Short"):
        a = ARM_OFFSETS[size]
        thick = {"Tall": 0.34, "Medium": 0.4, "Short": 0.46}[size]
        for segment in ("Upper", "Lower"):
            # Right arms sit at -a and reach along -X; left arms at +a and reach along +X.
            parts["%sR%sArm" % (size, segment)] = ([((-a, -thick, -thick), (RESIDENT_ARM - a, thick, thick))], CRUST)
            parts["%sL%sArm" % (size, segment)] = ([((a - RESIDENT_ARM, -thick, -thick), (a, thick, thick))], CRUST)
        for segment, offsets in (("Upper", UPPER_LEG_OFFSETS), ("Lower", LOWER_LEG_OFFSETS)):
            u = offsets[size]
            for side in "RL":
                parts["%s%s%sLeg" % (size, side, segment)] = (
                    [((-u - thick, 0.0, -thick), (-u + thick, RESIDENT_LEG, thick))], CRUST if segment == "Upper"
                    else CRUMB)
    return parts


def write_parts(root):
    """The part models (".obj" with a "_D.dds" beside each) and the skin a fed resident takes:
    the same four palette blocks as a resident's fur texture (fur, belly, dark, pad)."""
    made = []
    for part, (boxes, colour) in part_boxes().items():
        lines = ["# The bun's %s for a resident." % part, "# Written by tools/content/make_creature_demo.py."]
        lines += xmesh.obj_box_lines(boxes)
        out = root / (PARTS_FOLDER + NAME + part + ".obj")
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_text("\n".join(lines) + "\n")
        texture = out.with_name(out.stem + "_D.dds")
        texture.write_bytes(write_dds.uncompressed(4, 4, [colour + (255,)] * 16, False))
        made += [out, texture]
    blocks = {(0, 0): CRUST, (1, 0): CRUMB, (0, 1): (160, 100, 50), (1, 1): (96, 60, 36)}
    skin = [blocks[(x // 4, y // 4)] + (255,) for y in range(8) for x in range(8)]
    out = root / (PARTS_FOLDER + NAME + "Blorvin_D.dds")
    out.write_bytes(write_dds.uncompressed(8, 8, skin, False))
    made.append(out)
    return made


# ---- the classes --------------------------------------------------------------------------------------

def head(name, ident, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), visible=True):
    return [("string", "Name", name), ("int", "Id", str(ident)), ("vector3d", "Position", vec(*position)),
            ("vector3d", "Rotation", vec(*rotation)), ("vector3d", "Scale", vec(*scale)),
            ("bool", "Visible", "true" if visible else "false")]


def behavior(name, ident, start, end, settings, next_behavior=None, timer=None):
    attributes = [("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
                  ("enum", "StartCondition", start), ("enum", "EndCondition", end)]
    if timer is not None:
        attributes.append(("float", "Timer", "%.6f" % timer))
    if next_behavior:
        attributes.append(("ids", "NextBehavior", next_behavior))
    return node("CharacterBehaviorObject", attributes + settings)


def behaviors():
    return [
        # Sitting about; coming back from anything else clears the status tags of the others.
        behavior("Idle", 11, "ManualActivation", "None", [
            ("enum", "CharacterState", "Stopped"), ("string", "RemoveTags", "Fleeing, Hidden, Vulnerable")]),
        # The player near: off it goes, faster the closer the player is, until the player is
        # out of range. A dozing creature does not notice.
        behavior("Fleeing", 12, "TargetDistance", "TargetLost", [
            ("expression", "StartRequiredTags", "!#Vulnerable"),
            ("enum", "CharacterState", "Walking"), ("enum", "PathBehavior", "Flee"),
            ("expression", "Target1", PLAYER_REFERENCE), ("float", "Target1Distance", "%.6f" % FLEE_DISTANCE),
            ("string", "AddTags", "Fleeing"), ("string", "RemoveTags", "Hidden"),
            ("path", "EmojiPath", EMOJI_SCARED), ("bool", "UseEmojiTimer", "false"),
            ("bool", "FootstepPoof", "true")],
            next_behavior="Hiding"),
        # Keeping still where it is: its marker goes over to the nearest shelter. (Neither this
        # nor dozing has targets: losing them must not send the bun back to idling.)
        behavior("Hiding", 13, "ManualActivation", "Timer", [
            ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Hidden"),
            ("string", "RemoveTags", "Fleeing"), ("bool", "RevertToDefaultOnTargetLost", "false")],
            next_behavior="Dozing", timer=4.0),
        # Worn out: it nods off and can be scooped up with the net.
        behavior("Dozing", 14, "ManualActivation", "None", [
            ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Vulnerable"),
            ("string", "RemoveTags", "Hidden"), ("path", "EmojiPath", EMOJI_SLEEPY),
            ("bool", "UseEmojiTimer", "false"), ("bool", "RevertToDefaultOnTargetLost", "false")]),
    ]


def variable(name, ident, extra=(), kind="Integer", value=0.0):
    return node("VariableObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "VariableType", kind), ("float", "VariableValue", "%.6f" % value)] + list(extra))


def closest_shelter(name, ident):
    return node("VariableObject", [
        ("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
        ("enum", "VariableObjectType", "ClosestObject"), ("enum", "VariableType", "Object ID"),
        ("expression", "CompareObjectIDs", "@#Shelter")])


def footstep_dust(name, ident, low, high):
    """A short puff at a foot: hidden until a step shows it, then a fifth of a second of
    particles that rise, grow and fade."""
    return node("ParticleObject", head(name, ident, visible=False) + [
        ("enum", "EmitterType", "Point"),
        ("vector2d", "MinStartSize", "0.400000, 0.400000"), ("vector2d", "MaxStartSize", "0.700000, 0.700000"),
        ("vector3d", "StartDirection", vec(0, 1.5, 0)),
        ("dimension2d", "ParticlesPerSecond", "40, 60"),
        ("color", "MinStartColor", low), ("color", "MaxStartColor", high),
        ("int", "MinLifeTime", "350"), ("int", "MaxLifeTime", "650"),
        ("int", "MaxAngleDegrees", "70"), ("vector2d", "StartRotation", "0.000000, 360.000000"),
        ("bool", "GlobalParticles", "true"),
        ("enum", "BlendType", "Alpha Blend"), ("enum", "SortType", "None"), ("enum", "Face", "Camera"),
        ("int", "FadeInTime", "0"), ("int", "FadeOutTime", "300"),
        ("enum", "ScaleType", "Start/End Scale"),
        ("vector2d", "StartScale", "0.600000, 0.600000"), ("vector2d", "EndScale", "1.600000, 1.600000"),
        ("float", "DurationTimer", "0.200000"), ("bool", "Prewarm", "false")],
        materials=[[("enum", "Type", "trans_alphach"), ("texture", "Texture1", DUST_TEXTURE),
                    ("bool", "Lighting", "false"), ("bool", "ZWriteEnable", "false")]])


def creature_class_nodes():
    extents = (1.2, 1.3, 1.2)
    creature = node("MunchkitsObject", head(NAME, CREATURE_ID, (0, 0.2, 0)) + [
        ("string", "MeshFileName", MESH), ("string", "ProfileName", PROFILE), ("float", "AnimFPS", "30.000000"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*extents)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (extents[0] / 2)),
        ("float", "Height", "%.6f" % (extents[1] - extents[0] + 0.1)),
        ("float", "WalkSpeed", "%.6f" % WALK_SPEED), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Stopped"), ("string", "DefaultBehavior", "Idle"),
        ("string", "Tags", "Creature"), ("bool", "FootstepPoof", "true")],
        children=behaviors() + [
            # The capture volume rides along with the creature and touches only triggers; it is
            # what the crosshair finds (the creature's controller is no body a ray can hit).
            node("PhysicsObject", head("CaptureVolume", CAPTURE_VOLUME_ID, (0, 0.6, 0)) + [
                ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*extents)),
                ("enum", "PhysicsState", "Kinematic"), ("bool", "CollideOnlyTriggers", "true"),
                ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")]),
        ])
    return [
        node("DataObject", [("string", "Name", "Data"), ("int", "Id", 9100), ("path", "DefinitionPath", DEFINITION)]),
        creature,
        # Out while the level's switch says so (level logic opens and shuts it).
        node("TriggerObject", head("SpawnGate", SPAWN_GATE_ID) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing"),
            ("expression", "TriggerStartExpression", "MeadowOpen")]),
        node("TriggerObject", head("Captured", CAPTURE_TRIGGER_ID) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "CountCatch"), ("int", "Id", 691), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", str(CAUGHT_ID)),
                ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")])]),
        variable("Caught", CAUGHT_ID),
        # The game minute of the last catch, kept in the save under a name of its own.
        variable("TimeOfCapture", 21, extra=[("enum", "VariableObjectType", "Save Attribute"),
                                             ("enum", "SaveCategoryType", "Variables"),
                                             ("bool", "GenerateNameForObject", "true")]),
        closest_shelter("ClosestShelter", 22),
        closest_shelter("ClosestUnoccupiedShelter", 23),
        # Grass, dirt and sand kick up brown dust; wet and hard ground a pale spray.
        footstep_dust("StepDust", DUST_ID, "c0a07850", "e0c89c78"),
        footstep_dust("StepSpray", WET_DUST_ID, "a0d8e0e8", "d0f0f4ff"),
    ]


def shelter_class_nodes():
    """A mound of earth under a little roof on two posts; the mound carries "Shelter"."""
    def block(name, ident, position, size, colour, tags=""):
        attributes = head(name, ident, position) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
            ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", "Dirt")]
        if tags:
            attributes.append(("string", "Tags", tags))
        return node("PhysicsObject", attributes, children=[look(name + "Look", ident + 100, (0, 0, 0), size, colour)])
    return [
        block("Mound", 1, (0, 0.75, 0), (4.0, 1.5, 3.0), "ff6a4e36", tags="Shelter"),
        block("PostWest", 2, (-2.2, 1.5, -1.2), (0.3, 3.0, 0.3), "ff5a4632"),
        block("PostEast", 3, (2.2, 1.5, -1.2), (0.3, 3.0, 0.3), "ff5a4632"),
        block("Roof", 4, (0, 3.1, -0.3), (5.0, 0.25, 3.6), "ff8e3a2a"),
    ]


# ---- the level --------------------------------------------------------------------------------------------

def level_nodes():
    def ground(name, ident, position, size, colour, material="Grass", tags="Ground"):
        attributes = head(name, ident, position) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*size)), ("enum", "PhysicsState", "Static"),
            ("float", "Friction", "0.800000"), ("enum", "SoundMaterial01", material)]
        if tags:
            attributes.append(("string", "Tags", tags))
        return node("PhysicsObject", attributes, children=[look(name + "Look", ident + 500, (0, 0, 0), size, colour)])

    def class_object(name, ident, position, path):
        return node("ClassObject", head(name, ident, position) + [("path", "SubLevelFileName", path)])

    # A few stones and bushes so that the meadow is not bare.
    stones = [ground("Stone%d" % (i + 1), 120 + i, (x, h / 2, z), (w, h, w), "ff8c8478", material="Rock", tags="")
              for i, (x, z, w, h) in enumerate(((9, 22, 2.0, 1.2), (-6, 18, 1.4, 0.8), (14, 44, 2.6, 1.6),
                                                (-20, 30, 1.8, 1.0)))]
    hedges = [ground("Hedge%d" % (i + 1), 130 + i, (x, 1.0, z), (w, 2.0, 1.5), "ff3e6a34", material="Grass", tags="")
              for i, (x, z, w) in enumerate(((-25, 55, 12), (10, 60, 18), (28, 35, 1.5)))]
    return [
        node("LevelInfo", [
            ("string", "Name", "CreatureDemoInfo"),
            ("colorf", "AmbientColorTop", "0.820000, 0.800000, 0.760000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.360000, 0.380000, 0.440000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("string", "LevelNotes", "Creature demo: walk up to the bun; it runs, hides by the burrow and dozes "
                                     "off. Scoop the dozing bun up with the net (E): it is back half an hour of "
                                     "game time later."),
        ]),
        class_object("PlayerStart", PLAYER_CLASS_ID, PLAYER_START, PLAYER_CLASS),
        class_object("ToolManager", 51, (0, -5, 0), TOOL_MANAGER),
        # The switch the creatures' spawn gates follow.
        variable("MeadowOpen", 30, value=1.0),
        # The hand net goes into the pack as the level starts, so that a dozing bun can be
        # scooped up here.
        variable("HandNetOwned", 31, extra=[("enum", "VariableObjectType", "Inventory"),
                                            ("path", "DefinitionPath", HAND_NET)]),
        node("TriggerObject", head("GiveHandNet", 32) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "PackHandNet"), ("int", "Id", 33), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", "31"),
                ("enum", "VariableAction", "Set Value"), ("string", "VariableValue", "1")])]),
        ground("Meadow", 100, (0, -0.5, 20), (120, 1, 120), "ff6f8a4c"),
        *stones,
        *hedges,
        class_object(NAME + "Home", 60, CREATURE_AT, CREATURE_CLASS),
        class_object("Burrow", 70, BURROW_AT, SHELTER_CLASS),
        node("NodePickObject", head("CreatureDemoPicker", 90)),
    ]


LEVEL_ROW = ('\t<Level path="%s" title="The Bun Meadow" description="A shy bun, a burrow and a net." />' % LEVEL)


def add_level_row(root):
    return irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_pictures(root) + write_mesh(root) + [write_definition(root), list_creature(root)] + write_parts(root)
    write_scene(root / CREATURE_CLASS, creature_class_nodes())
    write_scene(root / SHELTER_CLASS, shelter_class_nodes())
    write_scene(root / LEVEL, level_nodes())
    made += [root / CREATURE_CLASS, root / SHELTER_CLASS, root / LEVEL, add_level_row(root)]
    made += add_bank_events(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
