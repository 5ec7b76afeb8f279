#!/usr/bin/env python3
"""Writes what the journal's later pages read and the forest clearing where the journal is
first read:

  Content/Screens/Journal/Map/Map<Area>_x.._y.._w.._h...dds,   the nine areas of the island map,
      Map<Area>Stickers_x.._y.._w.._h...dds,                   their sticker overlays (the
      Map<Area>Hotspot.png, PlayerMarker.dds                   placement is in the name), the
                                                               buttons' hotspot masks and the
                                                               marker of the player's area
  Content/Screens/Journal/QuestPics/*.dds                      quest pictures: a quest's own, a
                                                               picture a digit-numbered quest
                                                               shares, a giver's "SideQuestDone"
                                                               and a square and a wide picture
                                                               named by a quest's "picture"
  Content/Screens/Journal/PortraitsCropped/<resident>.dds      the residents' portraits
  Content/Screens/Journal/KeyItems/*.dds, Journal/Tools/*.dds  the clues' and tools' big pictures
  Content/Screens/Stickers/Blorvin/<giver>HappySticker*.dds    the quest givers' stickers (the
                                                               tutorial note wears Marnetta's)
  Content/Screens/Stickers/KeyItems/*.dds                      the clues' card stickers
  Content/Screens/Stickers/Tools/JournalSticker_128x128.dds    the interviews' header sticker
  Content/Models/Editor/Circle.dds                             the tutorial's highlight circle
  Content/Models/Tools/Journal/InterviewOcclusion.dds          the shade behind the interview page
  Content/Definitions/KeyItems/*.xml, Content/Definitions/     three clues (one linked to a key it
      KeyItems.xml                                             opens) and their list
  Content/Definitions/Tools/{Magnifier,Recorder}.xml,          two tools with journal pictures and
      Content/Definitions/Tools.xml                            the tool list (the earlier tools too)
  Content/Definitions/Blorvins/Marnetta.xml                    the clearing's resident
  Content/Language/*/Subtitles/ForestInner.xml                 Marnetta's greeting, her interview
                                                               jump, questions and answers
  Content/Levels/Forest_Inner.irr                              the clearing: Marnetta, creatures,
                                                               a clue and a tool to look at, the
                                                               quests handed out as it opens, and
                                                               the island's trail through it
                                                               (tools/content/forest_trail.py): a
                                                               snap trap, a bun in its pen, a plum
                                                               to scan and the gate to the camp;
                                                               and the creatures caught by net,
                                                               lure and sling, the sling and the
                                                               sauce (tools/content/forest_creatures.py,
                                                               which writes their classes too)

and adds to files other makers own: the resident list (Content/Definitions/Blorvin.xml), the
texts (tutorial notes, island name, quest groups, interview notes, numbered texts 400, 401,
410, 1200, 1201, 1202; Content/Language/*/StringLiterals.xml and SubstituteLiterals.xml), the
speaker colour (Content/Definitions/Colors.xml) and the demo level list (Content/Config/Levels.xml).

The quests themselves are rows of tools/content/make_progress_content.py, which writes every
quest file: this script writes the quest files again through it. The subtitle file list names
ForestInner.xml from tools/content/make_dialogue_demo.py. The tape recorder's "PressRecord" and
"PressStop" clips come from tools/content/make_journal_content.py, the arms' "InterviewIdle",
"PressRecord" and "PressStop" from tools/content/make_player_content.py. The weather icons
(Content/Screens/HUD/Sun.dds and its kin) come from tools/content/make_hud_content.py, the
map base, compass and lines from make_journal_content.py. The tutorial's last note ends in
U+03FC, which Content/Fonts/DejaVuSans.ttf draws.

Run it after make_progress_content.py, make_gui_widgets.py, make_journal_content.py and
make_dialogue_demo.py (it adds to the lists they write).

    tools/content/make_journal2_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import struct
import sys
import zlib
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_dialogue_demo as dialogue  # noqa: E402
import make_hud_content as hud  # noqa: E402
import make_journal_content as journal  # noqa: E402
import make_progress_content as progress  # noqa: E402
import forest_trail  # noqa: E402
import forest_creatures  # noqa: E402
import island_life  # noqa: E402
import make_controls_course as course  # noqa: E402
import make_island_scenery as scenery  # noqa: E402
from irr_scene import add_level_row, add_lines, class_object, ground, head, look, node, vec, write_scene  # noqa: E402
from make_hud_content import CLEAR, DARK_BLUE, WHITE, Canvas, save  # noqa: E402

MAP = "Content/Screens/Journal/Map/"
QUEST_PICS = "Content/Screens/Journal/QuestPics/"
PORTRAITS = "Content/Screens/Journal/PortraitsCropped/"
RESIDENT_STICKERS = "Content/Screens/Stickers/Blorvin/"
LEVEL = "Content/Levels/Forest_Inner.irr"
LEVEL_AREA = "Content/Definitions/Levels/Forest_Inner.xml"
PLAYER_CLASS = "Content/Classes/Player.irr"
JOURNAL_TOOL = "Content/Definitions/Tools/Journal.xml"
RESIDENT = "Marnetta"
RESIDENT_DEFINITION = "Content/Definitions/Blorvins/Marnetta.xml"
SUBTITLE_FILE = "ForestInner"
INK = (60, 52, 46, 255)

# ---- small file writers --------------------------------------------------------------------------------------


def write_png(path, width, height, pixels):
    """An RGBA PNG, filter 0 on every row, compressed at a fixed level."""
    rows = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in pixels[y * width:(y + 1) * width])
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return path


def write_definition(root, path, rows, note, keep_added=False):
    return journal.write_definition(root, path, rows, note, script="make_journal2_content.py", keep_added=keep_added)


# ---- the island map ------------------------------------------------------------------------------------------

# The nine areas in the map page's order: (file stem, area picture rectangle, overlay
# rectangle, land colour, what the overlay shows). Rectangles are (x, y, w, h) on the map base;
# the file names carry them.
AREAS = [
    ("Camp", (759, 477, 256, 256), (759, 477, 256, 256), (196, 160, 110), "tent"),
    ("ForestInner", (911, 360, 256, 512), (911, 519, 256, 256), (80, 150, 70), "tree"),
    ("ForestOuter", (1043, 351, 512, 512), (1043, 537, 512, 256), (110, 170, 90), "tree"),
    ("BeachInner", (641, 512, 512, 512), (689, 626, 256, 256), (232, 206, 140), "shell"),
    ("BeachOuter", (82, 512, 1024, 512), (466, 606, 256, 256), (240, 220, 160), "shell"),
    ("DesertInner", (395, 280, 512, 512), (506, 384, 256, 256), (222, 160, 90), "cactus"),
    ("DesertOuter", (61, 0, 512, 1024), (61, 207, 512, 512), (206, 140, 80), "cactus"),
    ("MountainInner", (291, 24, 1024, 512), (588, 24, 512, 512), (150, 146, 150), "peak"),
    ("MountainOuter", (932, 84, 512, 512), (932, 84, 512, 512), (176, 176, 186), "peak"),
]
# Pictures are drawn at a quarter of their placed size: the page scales them to the rectangle.
MAP_SHRINK = 4


def placed_name(stem, rect):
    return "%s_x%d_y%d_w%d_h%d.dds" % ((stem,) + tuple(rect))


def area_picture_path(stem, rect):
    return MAP + placed_name("Map" + stem, rect)


def overlay_path(stem, rect):
    return MAP + placed_name("Map" + stem + "Stickers", rect)


def hotspot_path(stem):
    return MAP + "Map%sHotspot.png" % stem


def land_blob(width, height, seed):
    """The signed distance (negative inside) of a wobbly island piece filling most of the box."""
    cx, cy = width / 2.0, height / 2.0

    def inside(x, y):
        dx, dy = (x - cx) / (width * 0.46), (y - cy) / (height * 0.46)
        angle = math.atan2(dy, dx)
        edge = 1.0 + 0.09 * math.sin(angle * (3 + seed % 3) + seed) + 0.05 * math.cos(angle * 7 + seed * 0.5)
        return (math.hypot(dx, dy) - edge) * min(width, height) * 0.46
    return inside


def area_picture(width, height, colour, seed):
    c = Canvas(width, height)
    blob = land_blob(width, height, seed)
    c.shape(blob, (0, 0, width, height), colour + (255,))
    # A darker rim and a few field strokes give the piece a hand-drawn look.
    c.shape(lambda x, y: abs(blob(x, y) + 1.5) - 1.5, (0, 0, width, height), INK[:3] + (170,))
    furrow = tuple(max(0, v - 40) for v in colour) + (150,)
    for k in range(3):
        y = height * (0.35 + 0.15 * k)
        c.line(width * 0.3, y, width * 0.7, y + 3 * math.sin(seed + k), 2, furrow)
    return c


def overlay_symbol(c, kind, cx, cy, r):
    dark = (70, 60, 50, 255)
    if kind == "tree":
        c.polygon([(cx, cy - r), (cx + r * 0.7, cy + r * 0.5), (cx - r * 0.7, cy + r * 0.5)], (40, 110, 50, 255))
        c.box(cx - r * 0.12, cy + r * 0.5, cx + r * 0.12, cy + r * 0.9, (110, 70, 40, 255))
    elif kind == "tent":
        c.polygon([(cx, cy - r * 0.8), (cx + r, cy + r * 0.7), (cx - r, cy + r * 0.7)], (220, 110, 70, 255))
        c.polygon([(cx, cy - r * 0.1), (cx + r * 0.3, cy + r * 0.7), (cx - r * 0.3, cy + r * 0.7)], dark)
    elif kind == "shell":
        c.disc(cx, cy, r * 0.8, (250, 210, 200, 255))
        for k in range(5):
            a = math.pi * (0.15 + 0.175 * k)
            c.line(cx, cy + r * 0.6, cx - r * 0.75 * math.cos(a), cy + r * 0.6 - r * 1.2 * math.sin(a), 2, dark)
    elif kind == "cactus":
        c.box(cx - r * 0.18, cy - r * 0.9, cx + r * 0.18, cy + r * 0.9, (60, 140, 70, 255), r * 0.18)
        c.box(cx - r * 0.7, cy - r * 0.3, cx - r * 0.4, cy + r * 0.2, (60, 140, 70, 255), r * 0.15)
        c.box(cx + r * 0.4, cy - r * 0.5, cx + r * 0.7, cy, (60, 140, 70, 255), r * 0.15)
    else:
        c.polygon([(cx, cy - r), (cx + r, cy + r * 0.7), (cx - r, cy + r * 0.7)], (120, 116, 130, 255))
        c.polygon([(cx, cy - r), (cx + r * 0.35, cy - r * 0.4), (cx - r * 0.35, cy - r * 0.4)], WHITE)


def overlay_picture(width, height, kind):
    c = Canvas(width, height)
    r = min(width, height) * 0.14
    spots = [(0.3, 0.35), (0.68, 0.3), (0.5, 0.7)]
    for sx, sy in spots:
        c.disc(width * sx, height * sy, r * 1.25, WHITE)
        overlay_symbol(c, kind, width * sx, height * sy, r)
    return c


def hotspot(width, height, seed):
    """White where the area's piece of land lies, clear elsewhere: the button's click mask."""
    blob = land_blob(width, height, seed)
    return [WHITE if blob(x + 0.5, y + 0.5) < 0 else CLEAR for y in range(height) for x in range(width)]


def player_marker():
    c = Canvas(64, 64)
    c.disc(32, 24, 20, WHITE)
    c.polygon([(16, 32), (48, 32), (32, 62)], WHITE)
    c.disc(32, 24, 15, (214, 84, 72, 255))
    c.polygon([(21, 33), (43, 33), (32, 55)], (214, 84, 72, 255))
    c.disc(32, 24, 6, WHITE)
    return c


def write_map(root):
    made = []
    for seed, (stem, rect, overlay, colour, kind) in enumerate(AREAS):
        w, h = rect[2] // MAP_SHRINK, rect[3] // MAP_SHRINK
        made.append(save(root, area_picture_path(stem, rect), area_picture(w, h, colour, seed)))
        made.append(save(root, overlay_path(stem, overlay),
                         overlay_picture(overlay[2] // MAP_SHRINK, overlay[3] // MAP_SHRINK, kind)))
        made.append(write_png(root / hotspot_path(stem), w, h, hotspot(w, h, seed)))
    made.append(save(root, MAP + "PlayerMarker.dds", player_marker()))
    return made


# ---- residents, givers, quest pictures -------------------------------------------------------------------------

# Quest givers and residents: (fur, hat) colours. Marnetta is the clearing's resident.
FACES = {"Marnetta": ((236, 130, 170), (120, 70, 160)), "Grindle": ((200, 140, 90), (90, 110, 60)),
         "Tolleth": ((120, 170, 230), (230, 200, 90))}
# The earlier quests' givers, who only need the sticker their group's header row shows.
GIVERS = {"Tavro": ((150, 200, 120), (200, 90, 60)), "Quendle": ((240, 200, 120), (90, 120, 200)),
          "Hodrick": ((170, 150, 200), (110, 90, 60))}


def face(fur, hat, size=128, wide=False):
    c = Canvas(size, size)
    s = size / 128.0
    c.disc(64 * s, 72 * s, 50 * s, WHITE)
    c.disc(64 * s, 72 * s, 45 * s, fur + (255,))
    c.polygon([(20 * s, 36 * s), (108 * s, 36 * s), (64 * s, 2 * s)], hat + (255,))
    for x in (48, 80):
        c.disc(x * s, 66 * s, 7 * s, WHITE)
        c.disc(x * s, 67 * s, 4 * s, DARK_BLUE)
    c.line(48 * s, 88 * s, 64 * s, (100 if wide else 96) * s, 4 * s, (120, 40, 40, 255))
    c.line(64 * s, (100 if wide else 96) * s, 80 * s, 88 * s, 4 * s, (120, 40, 40, 255))
    return c


def portrait(fur, hat):
    """A cropped head-and-shoulders picture on a soft sky."""
    c = Canvas(256, 256, (200, 226, 240, 255))
    c.box(40, 200, 216, 270, hat + (255,), 40)
    c.paste(face(fur, hat, 200, True), 28, 10)
    return c


def scene_picture(width, height, sky, ground_colour, motif, seed):
    """A quest picture: sky, ground, and a motif drawn from fixed numbers."""
    c = Canvas(width, height, sky + (255,))
    horizon = height * 0.62
    c.box(0, horizon, width, height, ground_colour + (255,))
    for k in range(5):
        x = width * (0.1 + 0.2 * k) + 6 * math.sin(seed + k)
        if motif == "trees":
            c.polygon([(x, horizon - height * 0.35), (x + width * 0.07, horizon), (x - width * 0.07, horizon)],
                      (40, 110, 50, 255))
        elif motif == "berries":
            c.disc(x, horizon + height * 0.15, min(width, height) * 0.06, (200, 40, 70, 255))
        elif motif == "key":
            if k == 2:
                c.ring(x, horizon - height * 0.1, height * 0.08, height * 0.03, (230, 190, 60, 255))
                c.line(x + height * 0.08, horizon - height * 0.1, x + width * 0.2, horizon - height * 0.1,
                       height * 0.04, (230, 190, 60, 255))
        else:
            c.disc(x, horizon - height * 0.05, min(width, height) * 0.05, (250, 220, 120, 255))
    return c


QUEST_PICTURES = {
    # A quest's own picture.
    "MarnettaForestWalk.dds": (256, 128, (150, 200, 240), (80, 140, 70), "trees"),
    # Shared by every "GrindleLostKey<n>": the name before the digit.
    "GrindleLostKey.dds": (256, 128, (170, 190, 220), (110, 120, 80), "key"),
    # A giver's picture for a side quest without its own.
    "TollethSideQuestDone.dds": (256, 128, (240, 200, 150), (90, 150, 80), "lanterns"),
    # Named by quests' "picture" attribute, the shape in the name: square and wide.
    "BerryBasket_x0_y0_w512_h512.dds": (128, 128, (240, 230, 200), (150, 110, 70), "berries"),
    "HollowView_x0_y0_w800_h400.dds": (256, 128, (120, 150, 200), (70, 100, 60), "trees"),
}


def clue_picture(kind):
    c = Canvas(256, 256)
    if kind == "MossyKey":
        c.ring(90, 128, 40, 16, (120, 150, 80, 255))
        c.line(130, 128, 230, 128, 18, (120, 150, 80, 255))
        c.box(190, 128, 206, 170, (120, 150, 80, 255))
        c.box(214, 128, 230, 160, (120, 150, 80, 255))
    elif kind == "TornMap":
        c.polygon([(30, 50), (220, 30), (230, 220), (40, 210)], (236, 222, 180, 255))
        c.line(60, 180, 190, 70, 4, (214, 84, 72, 255))
        c.line(170, 60, 200, 90, 5, INK)
        c.line(200, 60, 170, 90, 5, INK)
    elif kind == "FeatherQuill":
        c.polygon([(60, 220), (200, 40), (215, 55)], (90, 140, 210, 255))
        c.line(60, 220, 40, 240, 5, INK)
    elif kind == "Magnifier":
        c.ring(110, 110, 60, 16, (70, 70, 80, 255))
        c.disc(110, 110, 52, (200, 230, 250, 160))
        c.line(155, 155, 225, 225, 24, (120, 80, 50, 255))
    else:
        c.box(30, 70, 226, 190, (70, 70, 80, 255), 14)
        for x in (88, 168):
            c.disc(x, 124, 30, (230, 230, 230, 255))
            c.disc(x, 124, 9, (70, 70, 80, 255))
        c.disc(128, 170, 8, (214, 84, 72, 255))
    return c


def small_sticker(picture):
    """The card sticker: a white disc with the big picture shrunk into it."""
    c = Canvas(128, 128)
    c.disc(64, 64, 60, WHITE)
    c.disc(64, 64, 54, (236, 228, 210, 255))
    for y in range(128):
        for x in range(128):
            if math.hypot(x + 0.5 - 64, y + 0.5 - 64) < 50:
                p = picture.pixels[(y * 2) * 256 + x * 2]
                if p[3]:
                    c.blend(x, y, p[:3] + (255,), p[3] / 255.0)
    return c


def circle():
    c = Canvas(128, 128)
    c.disc(64, 64, 62, WHITE)
    return c


def occlusion():
    """A shade that darkens the world behind the interview page, softest at its edges."""
    pixels = []
    for y in range(64):
        for x in range(64):
            d = max(abs((x + 0.5) / 32.0 - 1.0), abs((y + 0.5) / 32.0 - 1.0))
            pixels.append((0, 0, 0, int(round(170 * min(1.0, (1.0 - d) * 4.0)))))
    c = Canvas(64, 64)
    c.pixels = pixels
    return c


def journal_sticker():
    c = Canvas(128, 128)
    c.disc(64, 64, 60, WHITE)
    c.disc(64, 64, 53, (50, 50, 150, 255))
    c.box(38, 34, 90, 96, (236, 228, 210, 255), 6)
    c.line(64, 34, 64, 96, 3, INK)
    for k in range(3):
        c.line(44, 48 + 14 * k, 58, 48 + 14 * k, 3, INK)
        c.line(70, 48 + 14 * k, 84, 48 + 14 * k, 3, INK)
    return c


def write_pictures(root):
    made = []
    for name, (fur, hat) in FACES.items():
        happy = face(fur, hat)
        made += [save(root, RESIDENT_STICKERS + name + "HappySticker_128x128.dds", happy),
                 save(root, RESIDENT_STICKERS + name + "HappySticker.dds", happy),
                 save(root, PORTRAITS + name + ".dds", portrait(fur, hat))]
    for name, (fur, hat) in GIVERS.items():
        made.append(save(root, RESIDENT_STICKERS + name + "HappySticker_128x128.dds", face(fur, hat)))
    made.append(save(root, RESIDENT_STICKERS + RESIDENT + "Sticker.dds", face(*FACES[RESIDENT])))
    mystery = face((170, 170, 180), (120, 120, 130))
    made.append(save(root, RESIDENT_STICKERS + RESIDENT + "Mystery.dds", mystery))
    for k, (name, (w, h, sky, ground_colour, motif)) in enumerate(sorted(QUEST_PICTURES.items())):
        made.append(save(root, QUEST_PICS + name, scene_picture(w, h, sky, ground_colour, motif, k)))
    for name in list(CLUES) + list(TOOLS):
        folder = "KeyItems" if name in CLUES else "Tools"
        picture = clue_picture(name)
        made.append(save(root, "Content/Screens/Journal/%s/%s.dds" % (folder, name), picture))
        made.append(save(root, "Content/Screens/Stickers/%s/%sSticker_128x128.dds" % (folder, name),
                         small_sticker(picture)))
    made += [save(root, "Content/Models/Editor/Circle.dds", circle()),
             save(root, "Content/Models/Tools/Journal/InterviewOcclusion.dds", occlusion()),
             save(root, "Content/Screens/Stickers/Tools/JournalSticker_128x128.dds", journal_sticker())]
    return made


# ---- definitions -----------------------------------------------------------------------------------------------

# Clues: (first name, info1, info2, journal picture scale or None, linked definition or "").
CLUES = {
    "MossyKey": ("Mossy Key", "A key grown over with moss, found under a stump.",
                 "It smells of rain and old doors.", "0.8", ""),
    "TornMap": ("Torn Map", "Half of a map; the cross sits on the torn edge.", "", None,
                "Content/Definitions/KeyItems/MossyKey.xml"),
    "FeatherQuill": ("Feather Quill", "A blue quill that writes without ink.", "Marnetta wants it back.", "1.0", ""),
}
# Tools of the journal's tool page: (first name, info1, info2).
TOOLS = {
    "Magnifier": ("Magnifier", "Makes small things big and big things blurry.", "Hold it close."),
    "Recorder": ("Tape Recorder", "Keeps every answer of an interview.", "Press record once; it does the rest."),
}


def write_definitions(root):
    made = []
    for name, (first, info1, info2, scale, linked) in CLUES.items():
        rows = [("string", "FirstName", first), ("string", "Category", "KeyItems"),
                ("path", "StickerPath", "Content/Screens/Stickers/KeyItems/%sSticker_128x128.dds" % name),
                ("string", "Info1", info1), ("string", "Info2", info2),
                ("path", "JournalImagePath", "Content/Screens/Journal/KeyItems/%s.dds" % name)]
        if scale is not None:
            rows.append(("float", "JournalImageScale", scale))
        if linked:
            rows.append(("path", "JournalLinkedDef", linked))
        made.append(write_definition(root, "Content/Definitions/KeyItems/%s.xml" % name, rows, "A clue."))
    made.append(write_definition(root, "Content/Definitions/KeyItems.xml",
                                 [("path", name, "Content/Definitions/KeyItems/%s.xml" % name) for name in CLUES],
                                 "The clue list, in the journal's order."))
    for name, (first, info1, info2) in TOOLS.items():
        made.append(write_definition(root, "Content/Definitions/Tools/%s.xml" % name, [
            ("string", "FirstName", first), ("string", "Category", "Tools"),
            ("path", "StickerPath", "Content/Screens/Stickers/Tools/%sSticker_128x128.dds" % name),
            ("string", "Info1", info1), ("string", "Info2", info2),
            ("path", "JournalImagePath", "Content/Screens/Journal/Tools/%s.dds" % name)], "A tool."))
    # The tool list: the journal, our tools, then every other tool definition by name.
    ours = ["Journal"] + list(TOOLS)
    others = sorted(p.stem for p in (root / "Content/Definitions/Tools").glob("*.xml") if p.stem not in ours)
    made.append(write_definition(root, "Content/Definitions/Tools.xml",
                                 [("path", name, "Content/Definitions/Tools/%s.xml" % name) for name in ours + others],
                                 "The tool list, in the journal's order."))
    made.append(write_definition(root, RESIDENT_DEFINITION, [
        ("string", "FirstName", "Marnetta"), ("string", "LastName", "Quillfeather"), ("string", "Category", "Blorvin"),
        ("path", "StickerPath", RESIDENT_STICKERS + RESIDENT + "Sticker.dds"),
        ("path", "StickerMysteryPath", RESIDENT_STICKERS + RESIDENT + "Mystery.dds"),
        ("string", "Info1", "Keeps the forest's notes and a quill behind each ear."),
        ("string", "Info2", "Hums when she reads."),
        ("string", "Likes", "Strawberry, Pelloquin"), ("string", "Hates", "Thistlebop"), ("string", "Fears", "")],
        # The feeding screen's sound rows come from make_feeding_content.py.
        "The forest clearing's resident.", keep_added=True))
    # The resident list keeps every earlier resident and adds ours at the end.
    listed = root / "Content/Definitions/Blorvin.xml"
    row = '\t<Attribute type="path" name="%s" value="%s" />' % (RESIDENT, RESIDENT_DEFINITION)
    made.append(add_lines(listed, "</Definition>", {RESIDENT: row},
                          lambda line: (re.search(r'name="([^"]+)"', line) or [None, None])[1]))
    return made


# ---- texts -----------------------------------------------------------------------------------------------------

STRINGS = {
    "English": {400: "Next step", 401: "Pin", 410: "Interview notes", 1200: "Let go of",
                1201: "has something to tell you.", 1202: "could use a hand."},
    "Russian": {400: "Дальше", 401: "Закрепить", 410: "Заметки из расспросов", 1200: "Отпустить",
                1201: "хочет кое-что рассказать.", 1202: "нужна помощь."},
}
KEYS = {
    "English": {
        "$JournalTutorialClues1": "Clues you find end up here. Look them over: they lead somewhere.",
        "$JournalTutorialClues2": "Pick a clue to read what you know about it.",
        "$JournalTutorialBlorvin1": "Everyone you meet on the island gets a card on this page.",
        "$JournalTutorialBlorvin2": "Their card holds what they like and what you learned by asking.",
        "$JournalTutorialMunchkits1": "Every creature you spot is written down here.",
        "$JournalTutorialMunchkits2": "Pick a creature to see it up close.",
        "$JournalTutorialMunchkits3": "What it likes and when it is out are noted beside it.",
        "$JournalTutorialMunchkits4": "The tabs up here take you to the other pages.",
        "$JournalTutorialQuest1": "Jobs people asked you to do are kept on this page.",
        "$JournalTutorialQuest2": "Pick a job to read what is left to do.",
        "$JournalTutorialQuest3": "Pin a job and it stays on your screen while you play.",
        "$JournalTutorialInventory1": "Everything in your pack, at a glance.",
        "$JournalTutorialMap1": "The island as far as you have walked it, and tomorrow's weather.",
        "$JournalTutorialTools1": "Your tools and how to use them.",
        "$JournalTutorialFinal": "That is the whole journal. Happy writing!",
        "$LevelRevodederIsland": "Revodeder Island",
        "$QuestGroupGlade": "The Clearing",
        "$QuestGroupHollow": "The Hollow",
        "$QuestGroupTollethMain": "Getting Home", "$QuestGroupCamp": "The Camp", "$QuestGroupGarden": "The Garden",
        "$QuestGroupCelebration": "The Party", "$QuestGroupGreen": "The Green",
        "$InterviewNotesMarnetta": "Grew up by the river;She keeps a quill for every season;;Scared of thistles; "
                                   "Reads to the strawberries;Wants her blue quill back",
        "$InterviewNotesTolleth": "Counts lanterns at night; Never loses a seed",
        "$InterviewNotesGrindle": "Lost the hollow's key;;Blames the wind",
    },
    "Russian": {
        "$JournalTutorialClues1": "Найденные улики попадают сюда. Изучите их: они куда-то ведут.",
        "$JournalTutorialClues2": "Выберите улику, чтобы прочитать, что о ней известно.",
        "$JournalTutorialBlorvin1": "Каждый, кого вы встретили на острове, получает здесь карточку.",
        "$JournalTutorialBlorvin2": "На карточке — что житель любит и что вы узнали из расспросов.",
        "$JournalTutorialMunchkits1": "Каждое замеченное существо записано здесь.",
        "$JournalTutorialMunchkits2": "Выберите существо, чтобы рассмотреть его поближе.",
        "$JournalTutorialMunchkits3": "Рядом записано, что оно любит и когда выходит.",
        "$JournalTutorialMunchkits4": "Вкладки сверху ведут на другие страницы.",
        "$JournalTutorialQuest1": "Здесь хранятся поручения, о которых вас просили.",
        "$JournalTutorialQuest2": "Выберите поручение, чтобы узнать, что осталось сделать.",
        "$JournalTutorialQuest3": "Закреплённое поручение остаётся на экране во время игры.",
        "$JournalTutorialInventory1": "Всё, что лежит в рюкзаке, на одной странице.",
        "$JournalTutorialMap1": "Остров, насколько вы его обошли, и погода на завтра.",
        "$JournalTutorialTools1": "Ваше снаряжение и как им пользоваться.",
        "$JournalTutorialFinal": "Вот и весь дневник. Приятных записей!",
        "$LevelRevodederIsland": "Остров Реводедер",
        "$QuestGroupGlade": "Поляна",
        "$QuestGroupHollow": "Лощина",
        "$QuestGroupTollethMain": "Дорога домой", "$QuestGroupCamp": "Лагерь", "$QuestGroupGarden": "Сад",
        "$QuestGroupCelebration": "Праздник", "$QuestGroupGreen": "Лужайка",
        "$InterviewNotesMarnetta": "Выросла у реки;Держит перо на каждое время года;;Боится чертополоха; "
                                   "Читает землянике;Хочет вернуть синее перо",
        "$InterviewNotesTolleth": "Считает фонари по ночам; Не теряет ни одного семечка",
        "$InterviewNotesGrindle": "Потерял ключ от лощины;;Винит ветер",
    },
}
SPEAKER_COLOUR = (0.55, 0.3, 0.75, 1.0)
SPEAKER_NAMES = {"English": "Marnetta", "Russian": "Марнетта"}


def key_of(line):
    return (re.search(r'id="([^"]+)"', line) or [None, None])[1]


def write_texts(root):
    made = []
    for language in ("English", "Russian"):
        folder = root / "Content/Language" / language
        rows = {ident: '  <StringLiteral id="%d" text=%s/>' % (ident, quoteattr(text))
                for ident, text in STRINGS[language].items()}
        made.append(add_lines(folder / "StringLiterals.xml", "</StringLiterals>", rows, hud.string_id))
        keys = dict(KEYS[language])
        keys["$" + RESIDENT] = SPEAKER_NAMES[language]
        rows = {key: "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr(key), quoteattr(value))
                for key, value in keys.items()}
        made.append(add_lines(folder / "SubstituteLiterals.xml", "</SubstituteLiterals>", rows, key_of))
    colour = '\t<Attribute type="colorf" name="%s" value="%s, %s, %s, %s" />' % ((RESIDENT,) + SPEAKER_COLOUR)
    made.append(add_lines(root / dialogue.COLOURS, "</Definition>", {RESIDENT: colour}, dialogue.named))
    return made


# ---- Marnetta's lines ------------------------------------------------------------------------------------------

# Line 1 greets, line 2 hands the questions to the journal. A question's option is what the
# player asks, its text the first words of the answer; its next line finishes the answer and
# jumps back to the questions, so that a heard question is told by its answer's end having
# played. The leaving question (allowBack) ends the interview.
QUESTIONS = "20,21,22,23"
LINES = [
    {"id": 1, "character": RESIDENT, "duration": "2.5", "nextDialogueID": "2",
     "text": "Oh! A reader of journals. Sit, sit.\nI was hoping someone would ask me things."},
    {"id": 2, "character": RESIDENT, "nextDialogueID": QUESTIONS, "style": "Interview"},
    {"id": 20, "character": RESIDENT, "indent": "0", "duration": "2.5", "nextDialogueID": "30",
     "text": "By the river, where the reeds grow tall.", "option0": "Where did you grow up?"},
    {"id": 21, "character": RESIDENT, "indent": "1", "duration": "2.5", "nextDialogueID": "31",
     "text": "One for each season.", "option0": "Why so many quills?"},
    {"id": 22, "character": RESIDENT, "indent": "2", "duration": "2.5", "nextDialogueID": "32",
     "text": "The blue one. A jay took it.", "option0": "Which one is missing?"},
    {"id": 23, "character": RESIDENT, "indent": "0", "duration": "2.0", "allowBack": "1",
     "text": "Come back when your pages are full.", "option0": "I have to go."},
    {"id": 30, "character": RESIDENT, "duration": "2.5", "nextDialogueID": "2",
     "text": "The river taught me to listen before I write."},
    {"id": 31, "character": RESIDENT, "duration": "2.5", "nextDialogueID": "2",
     "text": "Winter's quill writes slowest, but the neatest."},
    {"id": 32, "character": RESIDENT, "duration": "2.5", "nextDialogueID": "2",
     "text": "If you find a blue feather, it is mine."},
]
RUSSIAN_LINES = {
    1: {"text": "О! Читатель дневников. Садись, садись.\nЯ так надеялась, что меня о чём-нибудь спросят."},
    20: {"text": "У реки, где растёт высокий тростник.", "option0": "Где ты выросла?"},
    21: {"text": "По одному на каждое время года.", "option0": "Зачем тебе столько перьев?"},
    22: {"text": "Синего. Его унесла сойка.", "option0": "Какого пера не хватает?"},
    23: {"text": "Возвращайся, когда страницы заполнятся.", "option0": "Мне пора."},
    30: {"text": "Река научила меня слушать, прежде чем писать."},
    31: {"text": "Зимнее перо пишет медленнее всех, зато аккуратнее."},
    32: {"text": "Если найдёшь синее перо, оно моё."},
}


def write_lines(root):
    made = []
    english = root / dialogue.subtitle_path("English", SUBTITLE_FILE)
    english.parent.mkdir(parents=True, exist_ok=True)
    text = dialogue.subtitle_file("Level", LINES, "The forest clearing's lines: Marnetta's interview.")
    english.write_text(text.replace("make_dialogue_demo.py", "make_journal2_content.py"), encoding="utf-8")
    russian = root / dialogue.subtitle_path("Russian", SUBTITLE_FILE)
    russian.parent.mkdir(parents=True, exist_ok=True)
    translated = [dict({"id": ident}, **texts) for ident, texts in RUSSIAN_LINES.items()]
    text = dialogue.subtitle_file("Level", translated, "The forest clearing's lines. Russian texts.")
    russian.write_text(text.replace("make_dialogue_demo.py", "make_journal2_content.py"), encoding="utf-8")
    return made + [english, russian]


# ---- the clearing ----------------------------------------------------------------------------------------------

PLAYER_CLASS_ID = 50
PLAYER = "@%d.1" % PLAYER_CLASS_ID
RESIDENT_AT = (0.0, 0.0, 9.0)
# The patch of grass in front of Marnetta that starts her talk: centre and size.
TALK_ZONE = ((0.0, 1.5, 5.5), (6.0, 3.0, 2.0))
TALK_ZONE_ID = 40
# The quests the clearing hands out as it opens, and in which state: only Marnetta's, who stands
# in it. Nothing is done before the player has done it.
OPENING_QUESTS = [("MarnettaForestWalk", "Active"), ("MarnettaBerries", "Active"), ("MarnettaInterview", "Available")]


def once(name, ident, settings):
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Immediately"), ("bool", "OnceCondMetAlwaysMet", "true")] + settings)


def knowledge(name, ident, category, definition):
    return once(name, ident, [
        ("enum", "OnTriggerEvent", "Change Game Attribute"), ("enum", "SaveAttributeCategory", category),
        ("enum", "SaveAttributeType", "int"), ("enum", "SaveAttributeAction", "Set Value"),
        ("string", "SaveAttributeName", definition), ("float", "SaveAttributeValue", "1.000000")])


def carried(name, ident, definition, count):
    return once(name, ident, [
        ("enum", "OnTriggerEvent", "Change Inventory"), ("enum", "InventoryAction", "Set Quantity"),
        ("path", "DefinitionPath", definition), ("int", "Quantity", str(count))])


def resident_figure():
    extents = (0.8, 1.8, 0.8)
    return node("CharacterObject", head(RESIDENT, 70, RESIDENT_AT, (0, 180, 0)) + [
        ("string", "MeshFileName", dialogue.NEIGHBOUR_MESH), ("string", "ProfileName", dialogue.NEIGHBOUR_PROFILE),
        ("float", "AnimFPS", "30.000000"), ("int", "SpawnFrame", "-1"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*extents)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (extents[0] / 2)),
        ("float", "Height", "%.6f" % (extents[1] - extents[0])),
        ("float", "WalkSpeed", "2.000000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Stopped")])


def sitting_creature(name, ident, at, folder):
    return node("CharacterObject", head(name, ident, at) + [
        ("string", "MeshFileName", "Content/Models/Creatures/%s/%s.x" % (folder, folder)),
        ("string", "ProfileName", "Content/Models/Creatures/%s/%sProfile.xml" % (folder, folder)),
        ("float", "AnimFPS", "30.000000"), ("enum", "BoundType", "None"), ("enum", "StartState", "Stopped"),
        ("bool", "UseWaypoints", "false")])


def woods():
    """The forest round the clearing: two staggered rows of pines from its edge outwards (on a
    floor that runs on under them), open where the trail comes in from the course (south) and
    where the gate leads to the camp (east), and boulders among the first row."""
    gaps = [(-3.0, 3.0, -30.0, -14.0), (11.0, 30.0, -5.5, 1.5)]
    spots = scenery.border(16.0, 16.0, 2, 3.6, 103, gaps)
    rocks = [(-14.0, -12.5, 1.1), (12.5, 12.0, 1.4), (-13.5, 10.5, 0.9), (9.0, -14.0, 1.0), (15.0, 6.5, 0.8),
             (-6.5, 15.0, 1.2)]
    return [look("ForestFloor", 103, (0, -0.06, 0), (72, 0.1, 72), "ff3a5a30")] + scenery.woods("Forest", spots, 104) \
        + scenery.boulders("Forest", rocks, 105)


def level_nodes():
    zone_at, zone_size = TALK_ZONE
    subtitles = dialogue.subtitle_path("English", SUBTITLE_FILE)
    nodes = [
        node("LevelInfo", [
            ("string", "Name", "ForestInnerInfo"),
            ("colorf", "AmbientColorTop", "0.780000, 0.820000, 0.740000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.320000, 0.400000, 0.340000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "600.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("path", "SubtitlePath", subtitles),
            ("string", "LevelNotes", "Forest clearing: the first reading of the journal (J) explains every page. "
                                     "Walk up to Marnetta to interview her through the tape recorder. Take the "
                                     "snap trap by the path (E), set it in the bun's pen (left button to place, "
                                     "again to open it), net the trapped bun (E), scan the plum with the scope "
                                     "(R, then B) and leave by the gate to the camp in the east.")]),
        class_object("PlayerStart", PLAYER_CLASS_ID, (0, 0, -4), PLAYER_CLASS),
        ground("Clearing", 100, (0, -0.5, 0), (36, 1, 36), "ff5a8a44", tags="Ground"),
        ground("Path", 101, (0, 0.01, 1), (2.5, 0.04, 10), "ffb89a6a", material="Dirt"),
        *course.sky_and_sun(),
        *woods(),
        look("Stump", 107, (-4.0, 0.4, 6.0), (1.2, 0.8, 1.2), "ff7a5a3a"),
        # The clue under the stump and the magnifier on it: things to look at.
        look("MossyKeyLook", 108, (-4.6, 0.05, 6.8), (0.5, 0.1, 0.2), "ff789650"),
        look("MagnifierLook", 109, (-4.0, 0.85, 6.0), (0.4, 0.1, 0.4), "ff505060"),
        resident_figure(),
        sitting_creature("StrawberrySitting", 71, (3.0, 0.0, 4.0), "Strawberry"),
        sitting_creature("PelloquinSitting", 72, (4.5, 0.0, 7.0), "Pelloquin"),
        # The talk starts once, the first time the player steps in front of Marnetta.
        node("TriggerObject", head("TalkToMarnetta", TALK_ZONE_ID, zone_at, scale=zone_size) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", PLAYER),
            ("enum", "OnTriggerEvent", "Play Sound"), ("enum", "SoundAction", "Play Dialogue"),
            ("string", "SubtitlePath", subtitles), ("int", "SubtitleID", "1"),
            ("bool", "OnceCondMetAlwaysMet", "true")]),
        # The pack and what the player knows as the clearing opens.
        carried("GiveJournal", 110, JOURNAL_TOOL, 1),
        carried("GiveRecorder", 111, "Content/Definitions/Tools/Recorder.xml", 1),
        carried("GiveMossyKey", 112, "Content/Definitions/KeyItems/MossyKey.xml", 1),
        carried("CatchStrawberry", 113, "Content/Definitions/Bugs/Strawberry.xml", 1),
        knowledge("AreaKnown", 120, "Scanned", LEVEL_AREA),
        knowledge("ScannedTornMap", 121, "Scanned", "Content/Definitions/KeyItems/TornMap.xml"),
        knowledge("NewsOfTornMap", 122, "NewInfo", "Content/Definitions/KeyItems/TornMap.xml"),
        knowledge("ScannedMagnifier", 123, "Scanned", "Content/Definitions/Tools/Magnifier.xml"),
        knowledge("ScannedMarnetta", 124, "Scanned", RESIDENT_DEFINITION),
        knowledge("ScannedStrawberry", 125, "Scanned", "Content/Definitions/Bugs/Strawberry.xml"),
        knowledge("SensedPelloquin", 126, "Sensed", "Content/Definitions/Bugs/Pelloquin.xml"),
    ]
    for k, (quest, state) in enumerate(OPENING_QUESTS):
        nodes.append(node("TriggerObject", head("Quest" + quest, 130 + 2 * k) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "Set" + quest), ("int", "Id", 131 + 2 * k), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Quest"), ("string", "QuestName", quest),
                ("enum", "QuestState", state), ("bool", "ChangeSilently", "true")])]))
    nodes += forest_trail.trail_nodes(PLAYER, carried)
    nodes += forest_creatures.creature_nodes(PLAYER)
    nodes += forest_world()
    nodes += island_life.forest_life(PLAYER, (-4.0, 0.4, 6.0), RESIDENT_AT, (subtitles, 1), 72, (4.5, 0.0, 7.0))
    nodes.append(node("NodePickObject", head("ForestInnerPicker", 90)))
    return nodes


def forest_world():
    """What the clearing's world adds: its grass."""
    return scenery.FOREST_TURF.nodes(610)


LEVEL_ROW = ('\t<Level path="%s" title="The Forest Clearing" description="Marnetta, her quills and a first '
             'read of the journal." />' % LEVEL)


def write_level(root):
    write_scene(root / LEVEL, level_nodes())
    return [root / LEVEL, add_level_row(root, LEVEL, LEVEL_ROW)]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_map(root) + write_pictures(root) + write_definitions(root) + write_texts(root)
    made += write_lines(root) + dialogue.write_subtitles(root) + write_level(root)
    made += forest_creatures.write_classes(root, write_scene)
    made += progress.write_quests(root / "Content")
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
