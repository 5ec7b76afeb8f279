#!/usr/bin/env python3
"""Writes what the feeding screen shows and plays:

  Content/Models/UI/Feeding/<Area>_Day.dds, _Night.dds, _Twilight.dds
                                         painted backdrops (768 x 432, 16:9) for the camp,
                                         Wembick's green, the chatter green and the two forest
                                         areas (the screen falls back to the camp's): a sky, a sun or moon, two rows of hills,
                                         trees and a path, in the palette of the time of day
  Content/Models/Editor/ShadowCircle.dds a soft dark disc, its alpha falling off to the rim
  Content/Screens/HUD/CircleFilled_128x128.xml/.dds, Circle04, Circle06, Circle07, Circle09
                                         the limb markers' flip-books: a white disc and white
                                         rings of several widths (09 dashed), four frames each
                                         that breathe a little
  Content/Screens/HUD/TextBGCenter.dds, TextBGLeft.dds, TextBGRight.dds
                                         a dark, half-clear text band and its two round ends
  Content/Models/UI/Feeding/Food/<Name>.obj/.mtl
                                         small round models for the creatures that have no
                                         model of their own
  Content/Sound/Source/Feeding*.wav, Wembick*.wav
                                         the screen's opening and closing sounds and Wembick's
                                         eating and spitting-out noises, put into the demo bank's
                                         manifest (Content/Sound/Demo.bank.xml) and the bank
                                         rebuilt; sounds 200 and 201 of Content/Config/Sounds.xml
  Content/Language/*/StringLiterals.xml  the limb names (320-334) and the experiment's title (500)
  Content/Language/*/SubstituteLiterals.xml  "$DefRandomize"

and gives the creature definitions that another script does not write (Content/Definitions/Bugs,
category "Munchkits") the keys the feeding screen reads when they lack them: "InventoryMeshPath"
(their own model, or one of the small round ones), "InventoryMeshScale", "CrySoundEvent"; and the
residents' definitions that lack them "SndFeedingScreen_Eating" and "SndFeedingScreen_ThrowUp";
each creature's sticker becomes an inline emoji of its name (Content/Definitions/Emoji.xml).
Run it after the other content scripts (it only adds what is missing, so a second run changes
nothing).

    tools/content/make_feeding_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import write_dds  # noqa: E402
from irr_scene import add_lines, write_string_literals  # noqa: E402
import make_resident_sounds as sounds  # noqa: E402

FEEDING = "Content/Models/UI/Feeding"
FOOD = FEEDING + "/Food"
HUD = "Content/Screens/HUD"
SHADOW = "Content/Models/Editor/ShadowCircle.dds"
SOUND_TABLE = "Content/Config/Sounds.xml"
AREAS = ["Camp", "ResidentDemo", "ChatterGreen", "Forest_Inner", "Forest_Outer"]
WIDTH, HEIGHT = 768, 432

# ---- backdrops --------------------------------------------------------------------------------------------

# Per time of day: sky top, sky horizon, far hills, near hills, ground, tree crowns, sun or moon, its glow.
PALETTES = {
    "Day": dict(top=(92, 156, 226), horizon=(196, 226, 246), far=(128, 170, 120), near=(88, 150, 74),
                ground=(120, 176, 82), tree=(52, 112, 60), trunk=(110, 76, 48), orb=(255, 246, 200),
                glow=(255, 250, 220), path=(214, 190, 140), orb_at=(0.78, 0.2), stars=False),
    "Night": dict(top=(10, 14, 40), horizon=(36, 48, 92), far=(30, 42, 70), near=(22, 34, 52),
                  ground=(28, 44, 50), tree=(14, 28, 34), trunk=(32, 26, 30), orb=(232, 236, 250),
                  glow=(90, 100, 150), path=(70, 72, 90), orb_at=(0.22, 0.18), stars=True),
    "Twilight": dict(top=(64, 56, 128), horizon=(250, 156, 96), far=(132, 92, 118), near=(90, 66, 96),
                     ground=(104, 92, 88), tree=(48, 40, 66), trunk=(62, 44, 46), orb=(255, 196, 120),
                     glow=(255, 170, 110), path=(176, 132, 110), orb_at=(0.62, 0.52), stars=False),
}
# Per area: hill waves (phase, height) and tree spots (x, y of the foot, size), in 0..1 of the picture.
LAYOUTS = {
    "Camp": dict(far=(0.3, 0.52), near=(1.7, 0.64),
                 trees=[(0.08, 0.7, 0.09), (0.16, 0.73, 0.07), (0.86, 0.72, 0.1), (0.93, 0.76, 0.07)],
                 tents=[(0.3, 0.78, 0.08), (0.66, 0.8, 0.1)]),
    "ResidentDemo": dict(far=(2.2, 0.48), near=(0.6, 0.62),
                         trees=[(0.12, 0.69, 0.11), (0.74, 0.7, 0.08), (0.82, 0.74, 0.12)],
                         tents=[(0.38, 0.76, 0.07)]),
    "ChatterGreen": dict(far=(4.1, 0.5), near=(2.9, 0.63),
                         trees=[(0.06, 0.72, 0.1), (0.9, 0.7, 0.1)],
                         tents=[(0.24, 0.77, 0.07), (0.76, 0.79, 0.08)]),
    "Forest_Inner": dict(far=(1.1, 0.46), near=(3.3, 0.6),
                         trees=[(x / 10.0 + 0.05, 0.68 + 0.05 * ((x * 7) % 3) / 2.0, 0.1 + 0.02 * (x % 3))
                                for x in range(10) if x not in (4, 5)],
                         tents=[]),
    "Forest_Outer": dict(far=(5.3, 0.5), near=(0.2, 0.62),
                         trees=[(0.05, 0.7, 0.12), (0.18, 0.72, 0.09), (0.3, 0.69, 0.08), (0.72, 0.7, 0.1),
                                (0.84, 0.73, 0.12), (0.95, 0.7, 0.09)],
                         tents=[]),
}


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def hill_height(x, phase, level):
    return level - 0.05 * math.sin(x * 5.1 + phase) - 0.03 * math.sin(x * 11.3 + phase * 2.3)


def star(x, y):
    """A scattered few cells of the sky carry a star (an integer hash of the cell)."""
    h = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) % 400 == 0


def paint(area, time):
    pal, lay = PALETTES[time], LAYOUTS[area]
    ox, oy = pal["orb_at"]
    pixels = []
    for py in range(HEIGHT):
        y = py / HEIGHT
        sky = mix(pal["top"], pal["horizon"], (y / 0.6) ** 1.4)
        for px in range(WIDTH):
            x = px / WIDTH
            # The sky with its sun or moon and the glow round it.
            dx, dy = (x - ox) * WIDTH / HEIGHT, y - oy
            d = math.sqrt(dx * dx + dy * dy)
            colour = mix(sky, pal["glow"], 0.45 * max(0.0, 1 - d / 0.35))
            if d < 0.06:
                colour = mix(pal["orb"], colour, max(0.0, (d - 0.05) / 0.01))
            if pal["stars"] and y < 0.45 and star(px // 2, py // 2):
                colour = mix((230, 232, 255), colour, y * 1.6)
            # Far hills, near hills, the ground and a path winding to the front.
            if y > hill_height(x, *lay["far"]):
                colour = mix(pal["far"], pal["horizon"], 0.25 - 0.4 * (y - 0.5))
            if y > hill_height(x, *lay["near"]):
                colour = mix(pal["near"], pal["ground"], (y - 0.6) / 0.4)
            if y > 0.74:
                colour = mix(pal["ground"], pal["near"], (y - 0.74) / 0.5)
                centre = 0.5 + 0.12 * math.sin(y * 9.0)
                if abs(x - centre) < 0.02 + (y - 0.74) * 0.6:
                    colour = mix(pal["path"], pal["ground"], 0.15 + 0.2 * math.sin(px * 0.3 + py * 0.2) ** 2)
            # Tents: a triangle each, a darker door in the middle.
            for tx, ty, size in lay["tents"]:
                if ty - size < y < ty and abs(x - tx) * WIDTH / HEIGHT < (y - (ty - size)) * 0.8:
                    door = abs(x - tx) * WIDTH / HEIGHT < (y - (ty - size * 0.45)) * 0.35
                    colour = mix(pal["path"], (40, 30, 30), 0.6 if door else 0.1)
            # Trees: a trunk and a round crown.
            for tx, ty, size in lay["trees"]:
                sx = (x - tx) * WIDTH / HEIGHT
                if abs(sx) < size * 0.12 and ty - size * 0.9 < y < ty:
                    colour = pal["trunk"]
                cy = ty - size * 1.2
                r = math.sqrt(sx * sx + (y - cy) ** 2)
                if r < size * 0.6:
                    colour = mix(pal["tree"], pal["near"], 0.3 * (1 - r / (size * 0.6)) + 0.1 * (sx < 0))
            pixels.append(colour + (255,))
    return pixels


def write_backdrops(root):
    made = []
    for area in AREAS:
        for time in PALETTES:
            out = root / FEEDING / ("%s_%s.dds" % (area, time))
            out.parent.mkdir(parents=True, exist_ok=True)
            out.write_bytes(write_dds.dxt1(WIDTH, HEIGHT, paint(area, time)))
            made.append(out)
    return made


# ---- shadow, rings, text band ----------------------------------------------------------------------------

def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def write_shadow(root):
    size = 128
    pixels = []
    for y in range(size):
        for x in range(size):
            r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            pixels.append((15, 15, 20, int(220 * (1 - smooth(0.35, 1.0, r)))))
    out = root / SHADOW
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(size, size, pixels))
    return out


# Ring flip-books: (name, inner radius or None for a disc, dashes).
RINGS = [("CircleFilled", None, 0), ("Circle04", 0.9, 0), ("Circle06", 0.72, 0), ("Circle07", 0.8, 0),
         ("Circle09", 0.78, 12)]
CELL, FRAMES = 128, 4


def ring_frame(inner, dashes, frame):
    """One white frame: the shape breathes by two texels over the four frames; dashes turn."""
    pulse = 1.0 - 0.03 * math.sin(frame / FRAMES * 2 * math.pi)
    half = CELL / 2
    out = []
    for y in range(CELL):
        row = []
        for x in range(CELL):
            dx, dy = x + 0.5 - half, y + 0.5 - half
            r = math.hypot(dx, dy) / (half - 2) / pulse
            alpha = 1 - smooth(0.96, 1.0, r)
            if inner is not None:
                alpha *= smooth(inner - 0.04, inner, r)
            if dashes and alpha > 0:
                angle = math.atan2(dy, dx) + frame / FRAMES * 2 * math.pi / dashes
                alpha *= 1.0 if math.sin(angle * dashes) > -0.2 else 0.0
            row.append((255, 255, 255, int(255 * alpha)))
        out.append(row)
    return out


def write_rings(root):
    made = []
    for name, inner, dashes in RINGS:
        frames = [ring_frame(inner, dashes, f) for f in range(FRAMES)]
        pixels = [frames[f][y][x] for y in range(CELL) for f in range(FRAMES) for x in range(CELL)]
        texture = "%s/%s_128x128.dds" % (HUD, name)
        (root / texture).write_bytes(write_dds.uncompressed(CELL * FRAMES, CELL, pixels))
        sheet = root / ("%s/%s_128x128.xml" % (HUD, name))
        sheet.write_text("\n".join([
            '<?xml version="1.0"?>',
            "<!-- A limb marker's flip-book. Written by tools/content/make_feeding_content.py. -->",
            '<SpriteAnimation file="%s">' % texture,
            '\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" overallHeight="%d" frameCount="%d" '
            'fps="6" />' % (CELL, CELL, CELL * FRAMES, CELL, FRAMES),
            "</SpriteAnimation>", ""]), encoding="utf-8")
        made += [root / texture, sheet]
    return made


def write_text_band(root):
    size = 64
    band = (24, 22, 34)
    made = []
    for name in ("Center", "Left", "Right"):
        pixels = []
        for y in range(size):
            for x in range(size):
                v = abs(y + 0.5 - size / 2) / (size / 2)
                alpha = 0.7 * (1 - smooth(0.8, 1.0, v))
                if name != "Center":
                    # A round end: the band's edge is a half circle at the outer side.
                    cx = size if name == "Left" else 0
                    r = math.hypot(x + 0.5 - cx, y + 0.5 - size / 2) / (size / 2)
                    alpha = 0.7 * (1 - smooth(0.8, 1.0, r))
                pixels.append(band + (int(255 * alpha),))
        out = root / HUD / ("TextBG%s.dds" % name)
        out.write_bytes(write_dds.uncompressed(size, size, pixels))
        made.append(out)
    return made


# ---- small food models ------------------------------------------------------------------------------------

FOOD_COLOURS = {"Apple": (0.84, 0.16, 0.14), "Banana": (0.96, 0.86, 0.28), "BentoCrown": (0.92, 0.74, 0.3),
                "Burger": (0.7, 0.42, 0.2), "Cake": (0.98, 0.84, 0.86), "Cherry": (0.7, 0.04, 0.14),
                "Fig": (0.44, 0.24, 0.42), "Fry": (0.98, 0.8, 0.36), "IceCream": (0.98, 0.94, 0.84),
                "Pear": (0.7, 0.8, 0.26), "Pizza": (0.94, 0.64, 0.3), "Plum": (0.46, 0.2, 0.54),
                "Soda": (0.4, 0.2, 0.12), "Strawberry": (0.9, 0.18, 0.24), "Watermelon": (0.3, 0.66, 0.26)}


def write_food_model(root, name, colour):
    """A round lump 1 unit across, flattened a little, in the creature's colour."""
    rows, cols = 6, 10
    vertices, normals, faces = [], [], []
    for i in range(rows + 1):
        lat = math.pi * i / rows - math.pi / 2
        for k in range(cols + 1):
            lon = 2 * math.pi * k / cols
            n = (math.cos(lat) * math.cos(lon), math.sin(lat), math.cos(lat) * math.sin(lon))
            normals.append(n)
            vertices.append((0.5 * n[0], 0.42 * n[1] + 0.42, 0.5 * n[2]))
    for i in range(rows):
        for k in range(cols):
            a, b = i * (cols + 1) + k + 1, i * (cols + 1) + k + 2
            c, d = a + cols + 1, b + cols + 1
            faces += [(a, c, b), (b, c, d)]
    mtl = root / FOOD / (name + ".mtl")
    mtl.parent.mkdir(parents=True, exist_ok=True)
    mtl.write_text("# Written by tools/content/make_feeding_content.py.\nnewmtl Food\nKa %.3f %.3f %.3f\n"
                   "Kd %.3f %.3f %.3f\nKs 0.2 0.2 0.2\nNs 20\n" % (colour + colour), encoding="utf-8")
    lines = ["# %s's small model for the feeding screen. Written by tools/content/make_feeding_content.py." % name,
             "mtllib %s.mtl" % name, "usemtl Food"]
    lines += ["v %.4f %.4f %.4f" % v for v in vertices]
    lines += ["vn %.4f %.4f %.4f" % n for n in normals]
    lines += ["f %d//%d %d//%d %d//%d" % (a, a, b, b, c, c) for a, b, c in faces]
    obj = root / FOOD / (name + ".obj")
    obj.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return [obj, mtl]


# ---- definitions ------------------------------------------------------------------------------------------

def attributes_of(text):
    return dict(re.findall(r'<Attribute type="[^"]*" name="([^"]+)" value="([^"]*)"', text))


def add_attributes(path, wanted, replace=False):
    """Adds the (type, name, value) rows the definition lacks before its closing tag; with
    replace, rows of those names that hold another value are rewritten too."""
    text = path.read_text(encoding="utf-8")
    have = attributes_of(text)
    if replace:
        stale = [row for row in wanted if row[1] in have and have[row[1]] != row[2]]
        for _, name, _ in stale:
            text = re.sub(r'\t<Attribute type="[^"]*" name="%s" value="[^"]*" />\n' % re.escape(name), "", text)
            del have[name]
    rows = ['\t<Attribute type="%s" name="%s" value="%s" />\n' % row for row in wanted if row[1] not in have]
    if not rows:
        return None
    at = text.rindex("</Definition>")
    path.write_text(text[:at] + "".join(rows) + text[at:], encoding="utf-8")
    return path


def is_creature_with_sticker(root, path):
    have = attributes_of(path.read_text(encoding="utf-8"))
    return have.get("Category") == "Munchkits" and (root / have.get("StickerPath", "-")).is_file()


def own_mesh(root, name):
    for candidate in ("Content/Models/Creatures/%s/%s.x" % (name, name),
                      "Content/Models/Creatures/%s/%sBody.obj" % (name, name)):
        if (root / candidate).is_file():
            return candidate
    return None


def patch_definitions(root):
    made = []
    for path in sorted((root / "Content/Definitions/Bugs").glob("*.xml")):
        have = attributes_of(path.read_text(encoding="utf-8"))
        if have.get("Category") != "Munchkits":
            continue
        name = path.stem
        mesh = own_mesh(root, name)
        if mesh is None and "InventoryMeshPath" not in have:
            made += write_food_model(root, name, FOOD_COLOURS.get(name, (0.8, 0.6, 0.4)))
            mesh = "%s/%s.obj" % (FOOD, name)
        wanted = [("string", "CrySoundEvent", "event:/UI/JournalCry"),
                  ("string", "InventoryMeshPath", mesh or ""), ("float", "InventoryMeshScale", "1.000000")]
        made.append(add_attributes(path, wanted))
    # The experiment lists eaten creatures with their sticker inline ("/e[<name>]/e").
    emoji = root / "Content/Definitions/Emoji.xml"
    made.append(add_attributes(emoji, [("path", path.stem, attributes_of(path.read_text(encoding="utf-8"))["StickerPath"])
                                       for path in sorted((root / "Content/Definitions/Bugs").glob("*.xml"))
                                       if is_creature_with_sticker(root, path)]))
    for path in sorted((root / "Content/Definitions/Blorvins").glob("*.xml")):
        made.append(add_attributes(path, [("string", "SndFeedingScreen_Eating", "event:/" + EATING % VOICE),
                                          ("string", "SndFeedingScreen_ThrowUp", "event:/" + THROW_UP % VOICE)],
                                   replace=True))
    return [p for p in made if p is not None]


# ---- sounds -----------------------------------------------------------------------------------------------

RATE = sounds.RATE
OPEN = "UI/FeedingOpen"
CLOSE = "UI/FeedingClose"
# Every resident shares the demo's two noises for now (Wembick's). They are no speech (the voice-over
# export measures only "Voiceovers" events), and they play on a bus the screen leaves loud.
EATING = "GameAudio/Sfx/Residents/%s/Eating"
THROW_UP = "GameAudio/Sfx/Residents/%s/ThrowUp"
VOICE = "Wembick"


def glide(notes, length_each, harmonic=0.3):
    """Notes one after another, each gliding a little into the next, with a soft ring."""
    out, phase = [], 0.0
    for index, f in enumerate(notes):
        nxt = notes[index + 1] if index + 1 < len(notes) else f
        for i in range(int(length_each * RATE)):
            t = i / RATE
            freq = f + (nxt - f) * max(0.0, t / length_each - 0.8) * 5
            phase += 2 * math.pi * freq / RATE
            env = sounds.envelope(t, length_each, 0.01, 0.05) * math.exp(-2.5 * t)
            out.append(0.5 * env * (math.sin(phase) + harmonic * math.sin(2 * phase)))
    return out


def feeding_open():
    return glide([392.0, 523.25, 659.26, 783.99], 0.09)


def feeding_close():
    return glide([783.99, 587.33, 440.0], 0.1)


def eating():
    """Three wet chomps: low thumps with a short noise burst each."""
    out, seed = [], 12345
    for bite in range(3):
        for i in range(int(0.16 * RATE)):
            t = i / RATE
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (seed / 0x7FFFFFFF) * 2 - 1
            env = math.exp(-18 * t)
            out.append(env * (0.6 * math.sin(2 * math.pi * (140 - 200 * t) * t) + 0.25 * noise))
        out += [0.0] * int(0.05 * RATE)
    return out


def throw_up():
    """A wobbling glide down: a surprised 'bleh'."""
    out, phase, length = [], 0.0, 0.6
    for i in range(int(length * RATE)):
        t = i / RATE
        f = 300 - 180 * t / length + 25 * math.sin(t * 2 * math.pi * 9)
        phase += 2 * math.pi * f / RATE
        out.append(0.55 * sounds.envelope(t, length, 0.02, 0.15) * (math.sin(phase) + 0.4 * math.sin(3 * phase)))
    return out


SOUNDS = {"feedingOpen": ("FeedingOpen.wav", feeding_open), "feedingClose": ("FeedingClose.wav", feeding_close),
          "wembickEating": ("WembickEating.wav", eating), "wembickThrowUp": ("WembickThrowUp.wav", throw_up)}
EVENTS = [(OPEN, "bus:/sounds/UI", "feedingOpen", False), (CLOSE, "bus:/sounds/UI", "feedingClose", False),
          (EATING % VOICE, "bus:/sounds/SoundsMinusUI", "wembickEating", True),
          (THROW_UP % VOICE, "bus:/sounds/SoundsMinusUI", "wembickThrowUp", True)]
SOUND_IDS = [(200, OPEN, "The feeding screen opens."), (201, CLOSE, "The feeding screen closes.")]


def write_sounds(root):
    made = [sounds.write_wav(root / sounds.SOURCE / name, make()) for name, make in SOUNDS.values()]
    events = []
    for path, bus, sample, positional in EVENTS:
        where = ' 3d="1" minDistance="3" maxDistance="40"' if positional else ""
        events += ['  <Event path="event:/%s" bus="%s"%s>\n' % (path, bus, where),
                   '    <Sound sample="%s"/>\n' % sample, "  </Event>\n"]
    made += sounds.add_to_bank(root, "Feeding screen sounds (make_feeding_content.py).",
                               "End of feeding screen sounds.",
                               [(sample, name) for sample, (name, _) in SOUNDS.items()], events)
    return made + [sounds.set_sound_ids(root, SOUND_IDS)]


# ---- texts ------------------------------------------------------------------------------------------------

LIMBS = {
    "English": ["Nose", "Right Teeth", "Left Teeth", "Right Upper Arm", "Left Upper Arm", "Right Lower Arm",
                "Left Lower Arm", "Right Upper Leg", "Left Upper Leg", "Right Lower Leg", "Left Lower Leg", "Head",
                "Right Horn", "Left Horn", "Body"],
    "Russian": ["Нос", "Правые зубы", "Левые зубы", "Правое плечо", "Левое плечо", "Правое предплечье",
                "Левое предплечье", "Правое бедро", "Левое бедро", "Правая голень", "Левая голень", "Голова",
                "Правый рог", "Левый рог", "Тело"],
}
TITLES = {"English": "Experiment", "Russian": "Эксперимент"}
RANDOMIZE = {"English": "Shuffle Parts", "Russian": "Перемешать части"}


def write_texts(root):
    strings = {}
    for language, names in LIMBS.items():
        texts = {320 + slot: name for slot, name in enumerate(names)}
        texts[500] = TITLES[language]
        strings[language] = texts
    made = write_string_literals(root, strings)
    from xml.sax.saxutils import quoteattr

    def named(line):
        found = re.search(r'<SubstituteLiteral id="([^"]+)"', line)
        return found.group(1) if found else None

    for language, text in RANDOMIZE.items():
        rows = {"$DefRandomize": '  <SubstituteLiteral id="$DefRandomize" text=%s/>' % quoteattr(text)}
        made.append(add_lines(root / "Content/Language" / language / "SubstituteLiterals.xml",
                              "</SubstituteLiterals>", rows, named))
    return made


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_backdrops(root) + [write_shadow(root)] + write_rings(root) + write_text_band(root)
    made += patch_definitions(root) + write_sounds(root) + write_texts(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
