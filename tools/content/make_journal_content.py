#!/usr/bin/env python3
"""Writes the journal's art, the book the player holds, the creatures of two areas and the
glade where the journal is tried out:

  Content/Screens/Journal/*.dds, Journal/Map/*.dds     the pages' paper, the gutter's shadow, the
                                                       header streaks, cards, list arrows, ticks,
                                                       stars, pins, locks, the likes tabs, the
                                                       photograph frames and the map's pieces
  Content/Screens/Journal/LevelsBlurred/<area>.dds     soft pictures of the areas behind a model
  Content/Screens/Stickers/Tools/*_128x128.dds         the tab strip's stickers and their kin
  Content/Screens/Stickers/Bugs/MysterySticker_128x128.dds   an unknown creature's card (and
      MysterySticker.dds, the same for an unknown resident)
  Content/Screens/HUD/*, Objects/*, Interview/*        boxes, arrows, quest icons, the interview
                                                       headers and rules, the card fill and
                                                       outline, the text backing streak
  Content/Models/Tools/Journal/Journal.x (+ profile,   the book: cover (material 0) and two page
      Journal_D.dds, Journal_N.dds, Journal_S.dds)     surfaces (materials 1 and 2) with the
                                                       clips "Open", "Opened", "Close", "Closed",
                                                       "TurnLeft" and "TurnRight"
  Content/Models/Tools/TapeRecorder/TapeRecorder.x     the tape recorder (+ profile and texture)
  Content/Models/Creatures/<name>/<name>.x             the creatures' models (+ profile, texture)
  Content/Definitions/Bugs/<name>.xml                  the creatures of the glade and the hill
  Content/Definitions/Munchkits.xml                    the creature list, area by area
  Content/Definitions/Levels/Forest_*.xml              the two areas and the levels they name
  Content/Definitions/Blorvins/{Tolleth,Grindle}.xml,  two residents and their list
      Content/Definitions/Blorvin.xml
  Content/Definitions/Tools/Journal.xml                the journal tool
  Content/Levels/JournalDemo.irr                       the glade: the journal, three catches in the
                                                       pack, a creature scanned and one sensed, and
                                                       a strawberry creature sitting out

and adds to files other makers own: the demo level list (Content/Config/Levels.xml), the
journal's numbered texts and keys (Content/Language/*/StringLiterals.xml and
SubstituteLiterals.xml), the journal's sounds 230 (open), 231 (close) and 232 (page turn)
(Content/Config/Sounds.xml, their samples in Content/Sound/Source and their events in the demo
bank, built again). The book (40) and the tape recorder (45) in the player's prefab, the arms'
journal clips, the type colours and the sun sticker come from tools/content/make_player_content.py,
make_gui_widgets.py and make_emoji.py.

The creature list and the stickers of listed creatures are written by
tools/content/make_progress_content.py and tools/content/make_hud2_content.py: run this one
after them (it lists their creatures after its own).

    tools/content/make_journal_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import make_hud2_content as hud2  # noqa: E402
import make_hud_content as hud  # noqa: E402
import make_resident_sounds as tones  # noqa: E402
import write_dds  # noqa: E402
import xmesh  # noqa: E402
from irr_scene import add_level_row, add_lines, head, look, node, rows_others_added, write_scene  # noqa: E402
from make_hud_content import CLEAR, DARK_BLUE, GOLD, WHITE, Canvas, save  # noqa: E402
from xmesh import fmt  # noqa: E402

JOURNAL = "Content/Screens/Journal/"
STICKERS = "Content/Screens/Stickers/Tools/"
BOOK_FOLDER = "Content/Models/Tools/Journal/"
BOOK_MESH = BOOK_FOLDER + "Journal.x"
BOOK_PROFILE = BOOK_FOLDER + "JournalProfile.xml"
RECORDER_FOLDER = "Content/Models/Tools/TapeRecorder/"
RECORDER_MESH = RECORDER_FOLDER + "TapeRecorder.x"
RECORDER_PROFILE = RECORDER_FOLDER + "TapeRecorderProfile.xml"
LEVEL = "Content/Levels/JournalDemo.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
JOURNAL_TOOL = "Content/Definitions/Tools/Journal.xml"
PAPER = (236, 228, 210, 255)
INK = (60, 52, 46, 255)
RED = (214, 84, 72, 255)
GREEN = (80, 170, 90, 255)

# ---- the book's page area ------------------------------------------------------------------------------------

# The page plane is the book's local XZ plane, y pointing out of the pages; the spread runs from
# x -1.95 (left edge) to 1.98 (right edge) and from z 1.10 (top) to -1.16 (bottom): the journal
# maps the cursor through these bounds, so the page surfaces cover exactly this area.
PAGE_X = (-1.95, 1.98)
PAGE_Z = (1.10, -1.16)


# ---- pictures ------------------------------------------------------------------------------------------------

def sticker(symbol, face, size=128):
    """A round sticker with a white rim and the symbol drawn on it."""
    c = Canvas(size, size)
    s = size / 128.0
    c.disc(64 * s, 64 * s, 60 * s, WHITE)
    c.disc(64 * s, 64 * s, 53 * s, face)
    symbol(c, s)
    return c


def glyph(label, colour=DARK_BLUE, scale=8):
    return lambda c, s: c.text(label, 64 * s, 64 * s, max(1, int(scale * s)), colour)


def magnifier(c, s):
    c.ring(56 * s, 56 * s, 22 * s, 8 * s, DARK_BLUE)
    c.line(72 * s, 72 * s, 94 * s, 94 * s, 11 * s, DARK_BLUE)


def heart_shape(c, cx, cy, r, colour):
    c.disc(cx - r * 0.5, cy - r * 0.2, r * 0.55, colour)
    c.disc(cx + r * 0.5, cy - r * 0.2, r * 0.55, colour)
    c.polygon([(cx - r * 1.02, cy - r * 0.05), (cx + r * 1.02, cy - r * 0.05), (cx, cy + r * 1.05)], colour)


def star_points(cx, cy, outer, inner):
    points = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = outer if k % 2 == 0 else inner
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def star_shape(c, cx, cy, outer, colour):
    points = star_points(cx, cy, outer, outer * 0.42)
    for k in range(0, 10, 2):
        c.polygon([points[k], points[(k + 1) % 10], points[(k - 1) % 10]], colour)
    c.polygon([points[k] for k in range(1, 10, 2)], colour)


def bug(c, s):
    c.disc(64 * s, 70 * s, 26 * s, DARK_BLUE)
    c.disc(64 * s, 40 * s, 14 * s, DARK_BLUE)
    c.line(64 * s, 46 * s, 64 * s, 94 * s, 3 * s, WHITE)
    for dy in (-10, 4, 18):
        c.line(40 * s, (70 + dy) * s, 24 * s, (64 + dy) * s, 4 * s, DARK_BLUE)
        c.line(88 * s, (70 + dy) * s, 104 * s, (64 + dy) * s, 4 * s, DARK_BLUE)


def task_list(c, s):
    c.box(38 * s, 28 * s, 90 * s, 100 * s, WHITE, 6 * s)
    for k in range(4):
        y = (42 + 16 * k) * s
        c.disc(48 * s, y, 4 * s, DARK_BLUE)
        c.line(58 * s, y, 82 * s, y, 4 * s, DARK_BLUE)


def backpack(c, s):
    c.box(38 * s, 40 * s, 90 * s, 100 * s, (150, 96, 52, 255), 12 * s)
    c.box(46 * s, 66 * s, 82 * s, 90 * s, (110, 70, 36, 255), 6 * s)
    c.ring(64 * s, 40 * s, 12 * s, 5 * s, (110, 70, 36, 255))


def map_icon(c, s):
    c.polygon([(30 * s, 40 * s), (52 * s, 32 * s), (52 * s, 94 * s), (30 * s, 100 * s)], (240, 230, 200, 255))
    c.polygon([(52 * s, 32 * s), (76 * s, 40 * s), (76 * s, 100 * s), (52 * s, 94 * s)], (220, 206, 170, 255))
    c.polygon([(76 * s, 40 * s), (98 * s, 32 * s), (98 * s, 94 * s), (76 * s, 100 * s)], (240, 230, 200, 255))
    c.line(36 * s, 80 * s, 90 * s, 52 * s, 3 * s, RED)


def trap_icon(c, s):
    c.box(34 * s, 74 * s, 94 * s, 86 * s, DARK_BLUE, 3 * s)
    for k in range(6):
        x = (38 + k * 10) * s
        c.polygon([(x, 74 * s), (x + 8 * s, 74 * s), (x + 4 * s, 56 * s)], WHITE)
        c.polygon([(x, 50 * s), (x + 8 * s, 50 * s), (x + 4 * s, 34 * s)], WHITE)


def resident(c, s):
    c.disc(64 * s, 70 * s, 30 * s, (240, 170, 80, 255))
    c.disc(52 * s, 62 * s, 5 * s, DARK_BLUE)
    c.disc(76 * s, 62 * s, 5 * s, DARK_BLUE)
    c.line(54 * s, 82 * s, 74 * s, 82 * s, 4 * s, DARK_BLUE)


def chart(c, s):
    for k, h in enumerate((30, 50, 40, 64)):
        x = (36 + 15 * k) * s
        c.box(x, (96 - h) * s, x + 10 * s, 96 * s, WHITE, 2 * s)


def conflict(c, s):
    c.line(40 * s, 40 * s, 88 * s, 88 * s, 10 * s, WHITE)
    c.line(88 * s, 40 * s, 40 * s, 88 * s, 10 * s, WHITE)


def tab_stickers():
    blue, teal, pink = (92, 150, 220, 255), (57, 182, 193, 255), (250, 160, 200, 255)
    return {
        "BackpackSticker_128x128.dds": sticker(backpack, (69, 207, 88, 255)),
        "MagnifyingGlassSticker_128x128.dds": sticker(magnifier, (176, 88, 88, 255)),
        "MapSticker_128x128.dds": sticker(map_icon, pink),
        "RudivaduvSticker_128x128.dds": sticker(glyph("R"), teal),
        "RudivaduvBugSticker_128x128.dds": sticker(bug, teal),
        "StatsSticker_128x128.dds": sticker(chart, blue),
        "TaskListSticker_128x128.dds": sticker(task_list, (50, 50, 150, 255)),
        "KeyItemsSticker_128x128.dds": sticker(glyph("K"), (176, 88, 88, 255)),
        "SnaptrapOpenSticker_128x128.dds": sticker(trap_icon, (255, 150, 0, 255)),
        "BlorvinSticker_128x128.dds": sticker(resident, (170, 82, 186, 255)),
        "HeartSticker_128x128.dds": sticker(lambda c, s: heart_shape(c, 64 * s, 66 * s, 30 * s, RED), WHITE),
        "ConflictSticker_128x128.dds": sticker(conflict, RED),
    }


def paper(width, height, lines=True):
    """Cream paper with a faint grain and, on lined paper, pale blue rules."""
    pixels = []
    for y in range(height):
        for x in range(width):
            grain = 6 * math.sin(x * 0.9 + y * 0.37) * math.cos(y * 0.71 - x * 0.13)
            r, g, b = PAPER[0] + grain, PAPER[1] + grain, PAPER[2] + grain
            if lines and y % 16 == 15 and y > 24:
                r, g, b = r - 40, g - 20, b + 10
            pixels.append((int(max(0, min(255, r))), int(max(0, min(255, g))), int(max(0, min(255, b))), 255))
    return pixels


def page_shadow(width=64, height=16):
    """The gutter's shadow: darkest in the middle, fading to nothing at both sides."""
    pixels = []
    for y in range(height):
        for x in range(width):
            d = abs((x + 0.5) / width - 0.5) * 2.0
            pixels.append((40, 30, 20, int(round(150 * (1.0 - d) ** 2))))
    return pixels


def streak(width, height, colour=WHITE, ragged=True):
    """A brush stroke: a long rounded bar with ragged ends."""
    c = Canvas(width, height)
    r = height * 0.4
    c.box(4, height * 0.1, width - 4, height * 0.9, colour, r)
    if ragged:
        for k in range(5):
            c.line(8 + k * 3, height * (0.2 + 0.15 * k), width * 0.1, height * (0.2 + 0.15 * k), 3, CLEAR)
    return c


def index_card(dots):
    c = Canvas(256, 160)
    c.box(4, 4, 252, 156, WHITE, 8)
    c.line(14, 34, 242, 34, 3, RED[:3] + (200,))
    for k in range(5):
        y = 56 + 20 * k
        if dots:
            for x in range(20, 240, 12):
                c.disc(x, y, 1.6, (120, 150, 200, 255))
        else:
            c.line(14, y, 242, y, 2, (150, 180, 220, 255))
    return c


def list_button(up):
    c = Canvas(64, 64)
    c.disc(32, 32, 28, DARK_BLUE)
    points = [(32, 16), (48, 42), (16, 42)] if up else [(32, 48), (48, 22), (16, 22)]
    c.polygon(points, WHITE)
    return c


def rounded(width, height, colour, radius):
    c = Canvas(width, height)
    c.box(2, 2, width - 2, height - 2, colour, radius)
    return c


def outline_box(width, height, thickness, radius):
    """A white frame: a rounded box with its inside cut away."""
    c = Canvas(width, height)
    inner = lambda x, y: _box_distance(x, y, (2 + thickness, 2 + thickness, width - 2 - thickness,
                                               height - 2 - thickness), max(0.0, radius - thickness))
    outer = lambda x, y: _box_distance(x, y, (2, 2, width - 2, height - 2), radius)
    c.shape(lambda x, y: max(outer(x, y), -inner(x, y)), (0, 0, width, height), WHITE)
    return c


def _box_distance(x, y, box, radius):
    x0, y0, x1, y1 = box
    qx = abs(x - (x0 + x1) / 2.0) - ((x1 - x0) / 2.0 - radius)
    qy = abs(y - (y0 + y1) / 2.0) - ((y1 - y0) / 2.0 - radius)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def page_tab():
    c = Canvas(256, 160)
    c.box(10, 10, 246, 150, WHITE, 24)
    c.box(10, 10, 246, 60, WHITE)
    return c


def checkmark(ticked):
    c = Canvas(64, 64)
    c.disc(32, 32, 28, WHITE)
    c.ring(32, 32, 25, 4, (57, 182, 193, 255))
    if ticked:
        c.line(18, 33, 28, 44, 7, GREEN)
        c.line(28, 44, 47, 20, 7, GREEN)
    return c


def quest_box(solid):
    c = Canvas(64, 64)
    c.box(6, 6, 58, 58, WHITE, 8)
    if not solid:
        c.box(12, 12, 52, 52, CLEAR, 4)
        c.pixels = [CLEAR if 13 < i % 64 < 51 and 13 < i // 64 < 51 else p for i, p in enumerate(c.pixels)]
    return c


def pin():
    c = Canvas(64, 64)
    c.line(32, 30, 32, 60, 4, (120, 120, 130, 255))
    c.disc(32, 22, 16, RED)
    c.disc(27, 17, 5, (255, 200, 200, 255))
    return c


def lock():
    c = Canvas(64, 64)
    c.ring(32, 24, 12, 6, WHITE)
    c.box(14, 28, 50, 58, WHITE, 6)
    c.disc(32, 41, 5, (60, 60, 60, 255))
    return c


def star_sticker(filled):
    c = Canvas(128, 128)
    if filled:
        star_shape(c, 64, 68, 58, WHITE)
        star_shape(c, 64, 68, 48, GOLD)
    else:
        star_shape(c, 64, 68, 58, (190, 190, 190, 255))
        star_shape(c, 64, 68, 46, (235, 235, 235, 255))
    return c


def relation_tab(kind):
    """The likes panel's label tab: a tintless white flag with a symbol at its tip."""
    c = Canvas(256, 128)
    colour = {"Loves": (110, 170, 93, 255), "Hates": (211, 98, 98, 255), "Fears": (62, 104, 179, 255)}[kind]
    c.polygon([(8, 20), (220, 20), (250, 64), (220, 108), (8, 108)], WHITE)
    c.polygon([(14, 26), (216, 26), (242, 64), (216, 102), (14, 102)], colour[:3] + (60,))
    if kind == "Loves":
        heart_shape(c, 222, 64, 16, colour)
    elif kind == "Hates":
        c.line(210, 52, 234, 76, 6, colour)
        c.line(234, 52, 210, 76, 6, colour)
    else:
        c.disc(222, 70, 12, colour)
        c.polygon([(222, 44), (232, 66), (212, 66)], colour)
    return c


def polaroid_corner():
    """A photo corner: a right triangle in the top-left of the picture, turned for the others."""
    c = Canvas(128, 128)
    c.polygon([(8, 8), (120, 8), (8, 120)], WHITE)
    c.line(24, 104, 104, 24, 4, (0, 0, 0, 40))
    return c


def photograph(border, corners=False):
    c = Canvas(256, 256)
    c.box(4, 4, 252, 252, WHITE, 6)
    c.box(border, border, 256 - border, 256 - border * 1.4, (200, 220, 230, 255))
    if corners:
        for x, y in ((border, border), (256 - border, border), (border, 256 - border * 1.4),
                     (256 - border, 256 - border * 1.4)):
            c.disc(x, y, 10, (210, 200, 180, 255))
    return c


def map_base():
    pixels = []
    for y in range(256):
        for x in range(256):
            land = math.sin(x / 23.0) + math.cos(y / 19.0) + 0.6 * math.sin((x + y) / 31.0)
            if land > 0.4:
                colour = (150, 190, 110, 255)
            elif land > 0.0:
                colour = (226, 210, 160, 255)
            else:
                colour = (120, 180, 215, 255)
            pixels.append(colour)
    return pixels


def compass():
    c = Canvas(128, 128)
    c.ring(64, 64, 52, 6, INK)
    c.polygon([(64, 10), (76, 64), (52, 64)], RED)
    c.polygon([(64, 118), (76, 64), (52, 64)], INK)
    c.text("N", 64, 20, 2, WHITE)
    return c


def map_lines():
    c = Canvas(256, 256)
    for k in range(6):
        c.line(20 + 40 * k, 240, 60 + 30 * k, 20, 3, INK[:3] + (120,))
    return c


def arrow(outline):
    c = Canvas(128, 128)
    # The arrow points down at what it marks: a shaft and a head.
    if outline:
        c.box(40, 8, 88, 64, WHITE, 4)
        c.polygon([(64, 122), (120, 56), (8, 56)], WHITE)
        c.box(48, 16, 80, 64, CLEAR)
        c.pixels = [CLEAR if (47 < i % 128 < 81 and 15 < i // 128 < 62) else p for i, p in enumerate(c.pixels)]
    else:
        c.box(44, 12, 84, 64, WHITE, 3)
        c.polygon([(64, 116), (112, 60), (16, 60)], WHITE)
    return c


def quest_icon(letter, done):
    c = Canvas(128, 128)
    c.disc(64, 64, 58, WHITE)
    c.disc(64, 64, 50, (80, 150, 90, 255) if done else (245, 196, 60, 255))
    if done:
        c.line(38, 66, 56, 84, 12, WHITE)
        c.line(56, 84, 92, 42, 12, WHITE)
    else:
        c.text(letter, 64, 64, 8, DARK_BLUE)
    return c


def interview_header(tintable):
    """The tintable band is white all over (it takes the speaker's colour); the white header
    drawn over it is the band's rim and a label card, so the colour shows around the card."""
    c = Canvas(512, 128)
    outer = [(6, 20), (500, 8), (506, 112), (12, 120)]
    if tintable:
        c.polygon(outer, WHITE)
        return c
    inner = [(16, 30), (490, 20), (496, 102), (22, 110)]
    for i in range(4):
        j = (i + 1) % 4
        c.polygon([outer[i], outer[j], inner[j], inner[i]], (250, 250, 245, 255))
    # The label card the interview's title and the resident's name are written on.
    c.polygon([(150, 24), (432, 17), (436, 104), (154, 110)], (250, 250, 245, 255))
    return c


def divider():
    c = Canvas(512, 32)
    c.line(8, 16, 504, 16, 4, INK)
    c.disc(256, 16, 7, INK)
    return c


def doodle_arrow():
    c = Canvas(128, 64)
    c.line(8, 40, 100, 28, 5, INK)
    c.line(100, 28, 82, 12, 5, INK)
    c.line(100, 28, 86, 46, 5, INK)
    return c


def mystery_sticker():
    c = Canvas(128, 128)
    c.disc(64, 64, 60, WHITE)
    c.disc(64, 64, 53, (150, 150, 160, 255))
    c.text("?", 64, 64, 9, WHITE)
    return c


def inventory_count():
    c = Canvas(64, 64)
    c.disc(32, 32, 28, WHITE)
    c.disc(32, 32, 23, (26, 104, 36, 255))
    return c


# Areas shown behind the model of a creature: (sky top, sky bottom, ground, horizon) as the
# blurred level pictures are drawn.
AREA_LOOKS = {"Forest_Outer": ((100, 200, 255), (200, 236, 250), (60, 128, 50), 0.55),
              "Beach_Inner": ((117, 174, 221), (222, 236, 246), (222, 177, 112), 0.6)}


def write_art(root):
    made = []
    pictures = {
        JOURNAL + "HeaderStreak.dds": streak(512, 64), JOURNAL + "HeaderStreakShort.dds": streak(256, 64),
        JOURNAL + "HeaderStreakTab.dds": streak(256, 96, ragged=False),
        JOURNAL + "JournalHeader01.dds": streak(512, 128), JOURNAL + "JournalHeader02.dds": streak(512, 96),
        JOURNAL + "JournalHeader03.dds": streak(384, 96, ragged=False),
        JOURNAL + "IndexCard01.dds": index_card(False), JOURNAL + "IndexCard01_dots.dds": index_card(True),
        JOURNAL + "InventoryCount.dds": inventory_count(),
        JOURNAL + "ListUpButton.dds": list_button(True), JOURNAL + "ListDownButton.dds": list_button(False),
        JOURNAL + "ObjectBackground.dds": rounded(256, 192, (250, 246, 236, 255), 18),
        JOURNAL + "PageTab.dds": page_tab(),
        JOURNAL + "PediaCheckmark.dds": checkmark(True), JOURNAL + "PediaCheckmarkBlank.dds": checkmark(False),
        JOURNAL + "QuestBoxOutline.dds": quest_box(False), JOURNAL + "QuestBoxSolid.dds": quest_box(True),
        JOURNAL + "QuestPin.dds": pin(), JOURNAL + "QuestLock.dds": lock(),
        JOURNAL + "StarSticker_128x128.dds": star_sticker(True),
        JOURNAL + "StarStickerBlank_128x128.dds": star_sticker(False),
        JOURNAL + "Tab_Loves.dds": relation_tab("Loves"), JOURNAL + "Tab_Hates.dds": relation_tab("Hates"),
        JOURNAL + "Tab_Fears.dds": relation_tab("Fears"), JOURNAL + "PolaroidCorner.dds": polaroid_corner(),
        JOURNAL + "Map/MapCompass.dds": compass(), JOURNAL + "Map/MapLines.dds": map_lines(),
        JOURNAL + "Photograph01.dds": photograph(20), JOURNAL + "Photograph01_corners.dds": photograph(20, True),
        JOURNAL + "Photograph02.dds": photograph(28),
        "Content/Screens/HUD/Rectangle01.dds": rounded(128, 64, WHITE, 10),
        "Content/Screens/HUD/RectangleOutline01.dds": outline_box(128, 64, 5, 10),
        "Content/Screens/Objects/Square01.dds": rounded(64, 64, WHITE, 4),
        "Content/Screens/Objects/Rectangle01.dds": rounded(128, 64, WHITE, 4),
        "Content/Screens/Objects/Arrow01_128x128.dds": arrow(False),
        "Content/Screens/Objects/Arrow01_outline_128x128.dds": arrow(True),
        "Content/Screens/Objects/ContainerFill.dds": rounded(128, 128, WHITE, 18),
        "Content/Screens/Objects/ContainerOutline.dds": outline_box(128, 128, 6, 18),
        "Content/Screens/HUD/QuestIcon_128x128.dds": quest_icon("!", False),
        "Content/Screens/HUD/InterviewIcon_128x128.dds": quest_icon("?", False),
        "Content/Screens/HUD/SidequestIcon_128x128.dds": quest_icon("+", False),
        "Content/Screens/HUD/QuestCompleteIcon_128x128.dds": quest_icon("!", True),
        "Content/Screens/HUD/InterviewCompleteIcon_128x128.dds": quest_icon("?", True),
        "Content/Screens/HUD/SidequestCompleteIcon_128x128.dds": quest_icon("+", True),
        "Content/Screens/HUD/TextBG_2048.dds": streak(512, 64),
        "Content/Screens/Interview/InterviewHeaderTintable.dds": interview_header(True),
        "Content/Screens/Interview/InterviewHeaderWhite.dds": interview_header(False),
        "Content/Screens/Interview/JournalDivider.dds": divider(),
        "Content/Screens/Interview/DoodlesArrow.dds": doodle_arrow(),
        "Content/Screens/Stickers/Bugs/MysterySticker_128x128.dds": mystery_sticker(),
        # The residents' page asks for the unknown card by this name.
        "Content/Screens/Stickers/Bugs/MysterySticker.dds": mystery_sticker(),
    }
    pictures.update({STICKERS + name: picture for name, picture in tab_stickers().items()})
    made += [save(root, path, picture) for path, picture in sorted(pictures.items())]
    made += [save(root, hud2.BLURRED + name + ".dds", hud2.blurred_level(look))
             for name, look in AREA_LOOKS.items()]
    raw = {JOURNAL + "Background.dds": (256, 256, paper(256, 256)),
           JOURNAL + "PageShadow.dds": (64, 16, page_shadow()),
           JOURNAL + "Map/MapBase.dds": (256, 256, map_base())}
    for path, (w, h, pixels) in raw.items():
        out = root / path
        out.parent.mkdir(parents=True, exist_ok=True)
        # The paper and the map are opaque; the shadow is all alpha.
        out.write_bytes(write_dds.uncompressed(w, h, pixels, "Shadow" in path))
        made.append(out)
    return made


# ---- skinned meshes ------------------------------------------------------------------------------------------

def quaternion(axis, degrees):
    h = math.radians(degrees) / 2
    q = [math.cos(h), 0.0, 0.0, 0.0]
    q[1 + "xyz".index(axis)] = math.sin(h)
    return q


def quad_y(x0, x1, z0, z1, y, uv):
    """A quad in the plane y facing +y, and its two triangles; uv(x, z) gives its texture
    coordinates."""
    corners = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
    vertices = [((x, y, z), (0.0, 1.0, 0.0), uv(x, z)) for x, z in corners]
    # Wound as the box faces of xmesh that look along +y.
    return vertices, [(0, 1, 2), (0, 2, 3)]


def write_skinned_mesh(path, joints, parts, materials, clips, fps_note):
    """A skinned ".x" mesh: parts are (joint, material, vertices, triangles); clips are
    (name, frames, {joint: [(frame offset, axis, degrees)]}) played one after another."""
    vertices, triangles, owner, face_material = [], [], [], []
    for joint, material, v, t in parts:
        base = len(vertices)
        vertices += v
        triangles += [(a + base, b + base, c + base) for a, b, c in t]
        owner += [joint] * len(v)
        face_material += [material] * len(t)
    lines = ["xof 0303txt 0032", ""] + xmesh.joint_frame_lines(joints)
    name = Path(path).stem
    lines += xmesh.skinned_mesh_lines(name, vertices, triangles, owner, None, None, joints, [j[0] for j in joints],
                                      materials=materials, face_material=face_material)
    lines += ["  }", "}", "", "AnimationSet Clips {"]
    total = sum(clip[1] for clip in clips)
    for joint, _, rest in joints:
        keys, start = [], 0
        for clip in clips:
            frames, moves = clip[1], clip[2]
            track = moves.get(joint, [(0, "y", 0.0), (frames - 1, "y", 0.0)])
            for offset, axis, degrees in track:
                q = quaternion(axis, degrees)
                keys.append("%d;4;%s,%s,%s,%s;;" % (start + offset, fmt(q[0]), fmt(q[1]), fmt(q[2]), fmt(q[3])))
            start += frames
        lines += xmesh.joint_animation_lines(joint, keys, rest, total - 1)
    lines.append("}")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines) + "\n")
    rows = ['<?xml version="1.0"?>', "<!-- %s Written by tools/content/make_journal_content.py. -->" % fps_note,
            "<CharacterProfile>"]
    start = 0
    for clip in clips:
        clip_name, frames = clip[0], clip[1]
        extra = clip[3] if len(clip) > 3 else ""
        rows.append('  <Animation name="%s"%s startFrame="%d" endFrame="%d" blendTime="0.05" />'
                    % (clip_name, extra, start, start + frames - 1))
        start += frames
    return path, rows + ["</CharacterProfile>", ""]


def boxes(joint, material, lo, hi, uv=None):
    v, t = xmesh.box(lo, hi, uv)
    return (joint, material, v, t)


# The book: a root at the spine, each cover hinged there with its half of the page block, and a
# loose leaf over each half that turns. Materials: 0 the cover, 1 the spread beneath, 2 the leaf.
BOOK_JOINTS = [("Book_Root", None, (0.0, 0.0, 0.0)),
               ("Book_CoverL", "Book_Root", (0.0, 0.0, 0.0)), ("Book_LeafL", "Book_CoverL", (0.0, 0.0, 0.0)),
               ("Book_CoverR", "Book_Root", (0.0, 0.0, 0.0)), ("Book_LeafR", "Book_CoverR", (0.0, 0.0, 0.0))]
CLOSED = 175.0  # the left cover folded over onto the right


def page_uv(x, z):
    return ((x - PAGE_X[0]) / (PAGE_X[1] - PAGE_X[0]), (z - PAGE_Z[0]) / (PAGE_Z[1] - PAGE_Z[0]))


def book_parts():
    (x0, x1), (ztop, zbottom) = PAGE_X, PAGE_Z
    parts = [boxes("Book_CoverL", 0, (x0 - 0.14, -0.16, zbottom - 0.12), (0.0, -0.08, ztop + 0.12)),
             boxes("Book_CoverR", 0, (0.0, -0.16, zbottom - 0.12), (x1 + 0.14, -0.08, ztop + 0.12)),
             # The page blocks: paper edges between the covers and the pages.
             boxes("Book_CoverL", 0, (x0, -0.08, zbottom), (-0.02, -0.01, ztop), uv=(0.75, 0.25)),
             boxes("Book_CoverR", 0, (0.02, -0.08, zbottom), (x1, -0.01, ztop), uv=(0.75, 0.25))]
    for joint, material, lo, hi, y in (("Book_CoverL", 1, x0, 0.0, 0.0), ("Book_CoverR", 1, 0.0, x1, 0.0),
                                       ("Book_LeafL", 2, x0, 0.0, 0.012), ("Book_LeafR", 2, 0.0, x1, 0.012)):
        v, t = quad_y(lo, hi, zbottom, ztop, y, page_uv)
        parts.append((joint, material, v, t))
    return parts


def book_clips():
    """The book's clips: the left cover (with its pages) swings about the spine, which runs along
    z; a turn swings one leaf over the spine while the other drops under the spread. The angles
    are as the mesh loader plays them (it takes the file's rotations the other way round):
    positive lifts the left half, negative the right."""
    shut = [(0, "z", CLOSED), (14, "z", CLOSED)]
    return [
        ("Closed", 15, {"Book_CoverL": shut}, ' state="Stopped"'),
        ("Open", 20, {"Book_CoverL": [(0, "z", CLOSED), (10, "z", 90.0), (19, "z", 0.0)]}, ' nextAnimation="Opened"'),
        ("Opened", 20, {}),
        ("Close", 15, {"Book_CoverL": [(0, "z", 0.0), (7, "z", 90.0), (14, "z", CLOSED)]},
         ' nextAnimation="Closed"'),
        ("TurnRight", 15, {"Book_LeafR": [(0, "z", 0.0), (7, "z", -90.0), (14, "z", -179.0)],
                           "Book_LeafL": [(0, "z", 0.0), (3, "z", -20.0), (14, "z", -20.0)]},
         ' nextAnimation="Opened"'),
        ("TurnLeft", 15, {"Book_LeafL": [(0, "z", 0.0), (7, "z", 90.0), (14, "z", 179.0)],
                          "Book_LeafR": [(0, "z", 0.0), (3, "z", 20.0), (14, "z", 20.0)]},
         ' nextAnimation="Opened"'),
    ]


def book_textures():
    """The cover (leather with a stitched border and a strap) in the left half and paper in the
    right half of the diffuse map; a flat normal map and a dull specular map."""
    size = 128
    diffuse = []
    for y in range(size):
        for x in range(size):
            if x < size // 2:
                grain = 8 * math.sin(x * 1.3 + y * 0.7) * math.sin(y * 0.9)
                colour = [120 + grain, 72 + grain, 40 + grain]
                if x in (6, 57) or y in (6, 121):
                    colour = [230, 200, 150]
                if 26 <= x <= 36:
                    colour = [80, 46, 26]
            else:
                colour = list(PAPER[:3])
            diffuse.append(tuple(int(max(0, min(255, c))) for c in colour) + (255,))
    normal = [(128, 128, 255, 255)] * (16 * 16)
    specular = [(40, 40, 40, 255)] * (16 * 16)
    return {"Journal_D.dds": (size, size, diffuse), "Journal_N.dds": (16, 16, normal),
            "Journal_S.dds": (16, 16, specular)}


def write_book(root):
    made = []
    for name, (w, h, pixels) in book_textures().items():
        out = root / BOOK_FOLDER / name
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(write_dds.uncompressed(w, h, pixels, False))
        made.append(out)
    materials = [("JournalCover", BOOK_FOLDER + "Journal_D.dds"), ("JournalPagesBelow", JOURNAL + "Background.dds"),
                 ("JournalPagesLeaf", JOURNAL + "Background.dds")]
    mesh, rows = write_skinned_mesh(root / BOOK_MESH, BOOK_JOINTS, book_parts(), materials, book_clips(),
                                    "The journal book's clips (30 frames a second).")
    (root / BOOK_PROFILE).write_text("\n".join(rows))
    return made + [mesh, root / BOOK_PROFILE]


def write_recorder(root):
    """A small tape recorder: a box with two reels; it rocks a little at rest and dips as its
    record and stop keys are pressed."""
    joints = [("Recorder_Root", None, (0.0, 0.0, 0.0))]
    parts = [boxes("Recorder_Root", 0, (-0.35, -0.2, -0.08), (0.35, 0.2, 0.08)),
             boxes("Recorder_Root", 0, (-0.25, -0.1, -0.1), (-0.05, 0.1, -0.08), uv=(0.9, 0.9)),
             boxes("Recorder_Root", 0, (0.05, -0.1, -0.1), (0.25, 0.1, -0.08), uv=(0.9, 0.9))]
    texture = RECORDER_FOLDER + "TapeRecorder_D.dds"
    out = root / texture
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(8, 8, [(70, 70, 80, 255)] * 48 + [(230, 230, 230, 255)] * 16, False))
    # "PressRecord" and "PressStop" dip the recorder as a thumb presses a key, then settle back.
    clips = [("Idle", 30, {"Recorder_Root": [(0, "z", 0.0), (15, "z", 3.0), (29, "z", 0.0)]}, ' state="Stopped"'),
             ("PressRecord", 15, {"Recorder_Root": [(0, "x", 0.0), (5, "x", -12.0), (14, "x", 0.0)]},
              ' nextAnimation="Idle"'),
             ("PressStop", 15, {"Recorder_Root": [(0, "x", 0.0), (5, "x", 12.0), (14, "x", 0.0)]},
              ' nextAnimation="Idle"')]
    mesh, rows = write_skinned_mesh(root / RECORDER_MESH, joints, parts, [("TapeRecorder", texture)], clips,
                                    "The tape recorder's clip.")
    (root / RECORDER_PROFILE).write_text("\n".join(rows))
    return [out, mesh, root / RECORDER_PROFILE]


# ---- creatures -----------------------------------------------------------------------------------------------

AREAS = {"Forest_Inner": ("Content/Levels/JournalDemo.irr", "The Journal Glade"),
         "Forest_Outer": ("Content/Levels/ChatterGreen.irr", "The Chatter Green")}
# name: (area, body colour, first name, types, likes, hates, fears, calories, time, info1, info2,
#        uncatchable)
CREATURES = {
    "Strawberry": ("Forest_Inner", (220, 60, 70), "Strawberry", "Fruity, Sweet", "Mossnib, Tolleth", "Thistlebop",
                   "", "120", "$EmojiSun 6:00 AM - 6:00 PM", "A red berry on legs that hums while it naps.",
                   "It hides under broad leaves when it rains.", False),
    "Pelloquin": ("Forest_Inner", (240, 200, 90), "Pelloquin", "Leafy", "Strawberry", "", "Grindle", "80",
                  "$EmojiSun 8:00 AM - 4:00 PM", "A round seed that rolls downhill on purpose.", "", False),
    "Mossnib": ("Forest_Inner", (90, 160, 80), "Mossnib", "Leafy, Sweet", "Pelloquin", "", "Thistlebop", "60",
                "10:00 PM - 6:00 AM", "A tuft of moss that nibbles dew at night.", "", False),
    "Thistlebop": ("Forest_Outer", (170, 110, 200), "Thistlebop", "Spiky", "Grindle", "Strawberry", "", "200",
                   "$EmojiSun 10:00 AM - 2:00 PM", "A prickly ball that bounces when startled.",
                   "Only its nose is soft.", False),
    "Glimmerwing": ("Forest_Outer", (120, 200, 240), "Glimmerwing", "Glowy, Spiky, Leafy, Sweet, Fruity",
                    "Tolleth", "", "Mossnib", "15", "8:00 PM - 4:00 AM",
                    "A moth whose wings glow faintly blue.", "Nobody has ever held one.", True),
}
RESIDENTS = {"Tolleth": ((120, 170, 230), "Tolleth", "Strawberry, Glimmerwing", "Thistlebop", ""),
             "Grindle": ((200, 140, 90), "Grindle", "Thistlebop", "", "Pelloquin")}
CATCHES = {"Strawberry": 2, "Mossnib": 1, "Thistlebop": 1}


def creature_parts(colour, k):
    """A round body of three stacked boxes, two eyes and little feet: boxes on one joint."""
    body = [((-0.5, 0.2, -0.45), (0.5, 0.9, 0.45)), ((-0.4, 0.9, -0.35), (0.4, 1.15, 0.35)),
            ((-0.35, 0.05, -0.3), (0.35, 0.2, 0.3))]
    parts = [boxes("Creature_Root", 0, lo, hi, uv=(0.25, 0.5)) for lo, hi in body]
    parts += [boxes("Creature_Root", 0, (x - 0.09, 0.6, -0.5), (x + 0.09, 0.8, -0.45), uv=(0.75, 0.5))
              for x in (-0.2, 0.2)]
    parts += [boxes("Creature_Root", 0, (x - 0.12, -0.05, -0.2), (x + 0.12, 0.05, 0.2), uv=(0.25, 0.5))
              for x in (-0.25, 0.25)]
    if k % 2:
        parts.append(boxes("Creature_Root", 0, (-0.04, 1.15, -0.04), (0.04, 1.45, 0.04), uv=(0.75, 0.5)))
    return parts


def creature_texture(colour):
    dark = (30, 30, 40, 255)
    return [colour + (255,) if x < 4 else dark for y in range(8) for x in range(8)]


def sticker_path(name):
    return "Content/Textures/Stickers/%s.dds" % name


def write_creatures(root):
    made = []
    for k, (name, (area, colour, first, types, likes, hates, fears, calories, time, info1, info2,
                   uncatchable)) in enumerate(CREATURES.items()):
        folder = "Content/Models/Creatures/%s/" % name
        texture = folder + name + "_D.dds"
        out = root / texture
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(write_dds.uncompressed(8, 8, creature_texture(colour), False))
        clips = [("Idle", 30, {"Creature_Root": [(0, "y", 0.0), (15, "y", 12.0), (29, "y", 0.0)]}, ' state="Stopped"')]
        mesh, rows = write_skinned_mesh(root / (folder + name + ".x"), [("Creature_Root", None, (0.0, 0.0, 0.0))],
                                        creature_parts(colour, k), [(name + "Skin", texture)], clips,
                                        "The %s's idle clip." % name.lower())
        profile = root / (folder + name + "Profile.xml")
        profile.write_text("\n".join(rows))
        made += [out, mesh, profile]
        # The card's sticker, its small copy and the mystery outline shown while it is only sensed.
        # The card's sticker is 256 pixels square like every creature's; its small copy 128.
        letter = lambda c, s, n=first: c.text(n[0], 64 * s, 64 * s, int(9 * s), WHITE)
        made.append(save(root, sticker_path(name), sticker(letter, colour + (255,), 256)))
        made.append(save(root, sticker_path(name)[:-4] + "_128x128.dds", sticker(letter, colour + (255,))))
        mystery = sticker(lambda c, s, n=first: c.text(n[0], 64 * s, 64 * s, int(9 * s), (90, 90, 100, 255)),
                          (170, 170, 180, 255))
        made.append(save(root, "Content/Textures/Stickers/%sMystery.dds" % name, mystery))
        rows = [("string", "FirstName", first), ("string", "PluralName", first + "s"),
                ("string", "Category", "Munchkits"), ("path", "StickerPath", sticker_path(name)),
                ("path", "StickerMysteryPath", "Content/Textures/Stickers/%sMystery.dds" % name),
                ("path", "Location", "Content/Definitions/Levels/%s.xml" % area),
                ("bool", "Uncatchable", "true" if uncatchable else "false"),
                ("string", "Types", types), ("string", "Likes", likes), ("string", "Hates", hates),
                ("string", "Fears", fears), ("string", "Info1", info1), ("string", "Info2", info2),
                ("string", "Calories", calories), ("string", "TimeVisible", time),
                ("path", "EvidencePath", "Content/Definitions/Bugs/%sEvidence.xml" % name),
                ("string", "CrySoundEvent", "event:/UI/JournalCry"),
                ("path", "InventoryMeshPath", folder + name + ".x"), ("string", "InventoryMeshAnim", "Idle"),
                ("path", "CharacterProfilePath", folder + name + "Profile.xml"),
                ("float", "InventoryMeshScale", "1.000000")]
        made.append(write_definition(root, "Content/Definitions/Bugs/%s.xml" % name, rows,
                                     "A creature of %s." % area.replace("_", " ")))
        made.append(write_definition(root, "Content/Definitions/Bugs/%sEvidence.xml" % name,
                                     [("string", "Info1", "Tracks and a nibbled leaf: something %s was here."
                                       % ("small" if k % 2 else "round"))], "Signs of a creature."))
    return made


def write_definition(root, path, rows, note, script="make_journal_content.py", keep_added=False):
    """A definition file of (type, name, value) attribute rows, its comment naming the note and
    the script that wrote it. With keep_added, the rows other makers added to the file (names
    these rows lack) stay after them."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- %s Written by tools/content/%s. -->" % (note, script), "<Definition>"]
    lines += ['\t<Attribute type="%s" name="%s" value=%s />' % (kind, name, quoteattr(value))
              for kind, name, value in rows]
    out = root / path
    if keep_added:
        lines += rows_others_added(out, {name for _, name, _ in rows})
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines + ["</Definition>", ""]), encoding="utf-8")
    return out


def write_lists(root):
    """The creature list area by area (the earlier creatures, which name no area, after ours),
    the areas, the residents and their list, and the journal tool."""
    made = []
    listed = root / "Content/Definitions/Munchkits.xml"
    earlier = re.findall(r'name="([^"]+)" value="([^"]+)"', listed.read_text(encoding="utf-8"))
    # The definition cache puts the list's own "Path" first when it loads the file.
    others = [(name, path) for name, path in earlier if name not in CREATURES and name != "Path"]

    def area_of(path):
        """The area a creature another maker listed names as its Location, if any."""
        definition = root / path
        text = definition.read_text(encoding="utf-8") if definition.is_file() else ""
        found = re.search(r'name="Location" value="Content/Definitions/Levels/([^"]+)\.xml"', text)
        return found.group(1) if found else None

    # A creature another maker lists joins the creatures of its own area: the journal starts a
    # section wherever the area changes.
    rows = []
    for area in AREAS:
        rows += [("path", name, "Content/Definitions/Bugs/%s.xml" % name)
                 for name, entry in CREATURES.items() if entry[0] == area]
        rows += [("path", name, path) for name, path in others if area_of(path) == area]
    rows += [("path", name, path) for name, path in others if area_of(path) not in AREAS]
    made.append(write_definition(root, "Content/Definitions/Munchkits.xml", rows,
                                 "The creature list: every creature's definition, area by area."))
    for area, (level, _) in AREAS.items():
        made.append(write_definition(root, "Content/Definitions/Levels/%s.xml" % area,
                                     [("path", "LevelPath", level), ("string", "FirstName", area.replace("_", " "))],
                                     "An area of the creature list."))
    resident_rows = []
    for name, (colour, first, likes, hates, fears) in RESIDENTS.items():
        path = "Content/Definitions/Blorvins/%s.xml" % name
        picture = "Content/Screens/Stickers/Blorvin/%sSticker.dds" % name
        face = sticker(resident, colour + (255,))
        made += [save(root, picture, face), save(root, picture[:-4] + "_128x128.dds", face)]
        made.append(write_definition(root, path, [
            ("string", "FirstName", first), ("string", "Category", "Blorvin"), ("path", "StickerPath", picture),
            ("string", "Likes", likes), ("string", "Hates", hates), ("string", "Fears", fears)],
            "A resident of the glade.", keep_added=True))  # the feeding screen's sounds stay
        resident_rows.append(("path", name, path))
    # Later makers list their residents after ours.
    made.append(write_definition(root, "Content/Definitions/Blorvin.xml", resident_rows, "The residents.",
                                 keep_added=True))
    made.append(write_definition(root, JOURNAL_TOOL, [
        ("string", "FirstName", "Journal"), ("string", "Category", "Tools"),
        ("path", "StickerPath", STICKERS + "TaskListSticker_128x128.dds")], "The journal the player carries."))
    return made


# ---- the glade -----------------------------------------------------------------------------------------------

PLAYER_START = (0.0, 1.7, -6.0)
STRAWBERRY_AT = (2.5, 0.0, 2.0)


def inventory_trigger(name, ident, definition, count):
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Immediately"), ("bool", "OnceCondMetAlwaysMet", "true"),
        ("enum", "OnTriggerEvent", "Change Inventory"), ("enum", "InventoryAction", "Set Quantity"),
        ("path", "DefinitionPath", definition), ("int", "Quantity", str(count))])


def save_mark_trigger(name, ident, category, definition):
    """Marks the creature in that save category as the glade opens: as if the scope had
    scanned (or sensed) it on an earlier walk."""
    return node("TriggerObject", head(name, ident) + [
        ("enum", "TriggerCondition", "Immediately"), ("bool", "OnceCondMetAlwaysMet", "true"),
        ("enum", "OnTriggerEvent", "Change Game Attribute"), ("enum", "SaveAttributeCategory", category),
        ("enum", "SaveAttributeType", "int"), ("enum", "SaveAttributeAction", "Set Value"),
        ("string", "SaveAttributeName", definition), ("float", "SaveAttributeValue", "1.000000")])


def level_nodes():
    nodes = [
        node("LevelInfo", [
            ("string", "Name", "JournalDemoInfo"),
            ("colorf", "AmbientColorTop", "0.800000, 0.820000, 0.760000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.340000, 0.400000, 0.360000, 1.000000"),
            ("colorf", "ShadowColor", "0.500000, 0.520000, 0.600000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "600.000000"), ("string", "InitialCameraID", "50.1000"),
            ("bool", "HideMouseCursor", "true"),
            ("string", "LevelNotes", "Journal demo: press J to open the journal, Q and E turn its pages, a click "
                                     "on a tab jumps there; J or a click beside the book closes it.")]),
        node("ClassObject", head("PlayerStart", 50, PLAYER_START) + [("path", "SubLevelFileName", PLAYER_CLASS)]),
        node("PhysicsObject", head("Glade", 100, (0, -0.5, 0)) + [
            ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", "40.000000, 1.000000, 40.000000"),
            ("enum", "PhysicsState", "Static"), ("float", "Friction", "0.800000"),
            ("enum", "SoundMaterial01", "Grass"), ("string", "Tags", "Ground")],
            children=[look("GladeLook", 600, (0, 0, 0), (40, 1, 40), "ff5f8f48")]),
        look("Stump", 101, (-3.0, 0.4, 4.0), (1.2, 0.8, 1.2), "ff7a5a3a"),
        # The tree line round the glade, tall enough to fill the view above the grass.
        look("TreesNorth", 103, (0, 10, 20), (40, 20, 1), "ff2f5a2c"),
        look("TreesSouth", 104, (0, 10, -20), (40, 20, 1), "ff2f5a2c"),
        look("TreesEast", 105, (20, 10, 0), (1, 20, 40), "ff345f30"),
        look("TreesWest", 106, (-20, 10, 0), (1, 20, 40), "ff345f30"),
        # A strawberry creature sitting out on the grass, turning slowly.
        node("CharacterObject", head("StrawberrySitting", 102, STRAWBERRY_AT) + [
            ("string", "MeshFileName", "Content/Models/Creatures/Strawberry/Strawberry.x"),
            ("string", "ProfileName", "Content/Models/Creatures/Strawberry/StrawberryProfile.xml"),
            ("float", "AnimFPS", "30.000000"), ("enum", "BoundType", "None"), ("enum", "StartState", "Stopped"),
            ("bool", "UseWaypoints", "false")]),
        # The pack: the journal and three catches, set as the glade opens.
        inventory_trigger("GiveJournal", 110, JOURNAL_TOOL, 1),
    ]
    for k, (name, count) in enumerate(CATCHES.items()):
        nodes.append(inventory_trigger("Catch" + name, 111 + k, "Content/Definitions/Bugs/%s.xml" % name, count))
    # What the player already knows: the strawberry scanned (its page has news), the seed only
    # sensed.
    nodes += [save_mark_trigger("ScannedStrawberry", 120, "Scanned", "Content/Definitions/Bugs/Strawberry.xml"),
              save_mark_trigger("NewsOfStrawberry", 121, "NewInfo", "Content/Definitions/Bugs/Strawberry.xml"),
              save_mark_trigger("SensedPelloquin", 122, "Sensed", "Content/Definitions/Bugs/Pelloquin.xml")]
    return nodes


def write_level(root):
    write_scene(root / LEVEL, level_nodes())
    row = ('\t<Level path="%s" title="%s" description="A stump, a strawberry and the journal to read." />'
           % (LEVEL, AREAS["Forest_Inner"][1]))
    return [root / LEVEL, add_level_row(root, LEVEL, row)]


# ---- texts and sounds ----------------------------------------------------------------------------------------

STRINGS = {
    "English": {403: "Scanned", 407: "Let go", 409: "Objective", 432: "Calories", 436: "Loves", 437: "Hates",
                438: "Fears"},
    "Russian": {403: "Изучено", 407: "Отпустить", 409: "Цель", 432: "Калории", 436: "Любит", 437: "Не любит",
                438: "Боится"},
}
KEYS = {
    "English": {"$JournalHeaderClues": "Clues", "$JournalHeaderBlorvins": "Residents",
                "$JournalHeaderMunchkits": "Creatures", "$JournalHeaderQuests": "Quests",
                "$JournalHeaderBackpack": "Pack", "$JournalHeaderMap": "Map", "$JournalHeaderTools": "Tools",
                "$JournalHeaderInterview": "Interview", "$TypeFruity": "Fruity", "$TypeSweet": "Sweet",
                "$TypeLeafy": "Leafy", "$TypeSpiky": "Spiky", "$TypeGlowy": "Glowy"},
    "Russian": {"$JournalHeaderClues": "Улики", "$JournalHeaderBlorvins": "Жители",
                "$JournalHeaderMunchkits": "Существа", "$JournalHeaderQuests": "Задания",
                "$JournalHeaderBackpack": "Рюкзак", "$JournalHeaderMap": "Карта", "$JournalHeaderTools": "Снаряжение",
                "$JournalHeaderInterview": "Расспрос", "$TypeFruity": "Фруктовый", "$TypeSweet": "Сладкий",
                "$TypeLeafy": "Лиственный", "$TypeSpiky": "Колючий", "$TypeGlowy": "Светящийся"},
}


def write_texts(root):
    made = []
    for language, texts in STRINGS.items():
        rows = {ident: "  <StringLiteral id=\"%d\" text=%s/>" % (ident, quoteattr(text))
                for ident, text in texts.items()}
        made.append(add_lines(root / "Content/Language" / language / "StringLiterals.xml", "</StringLiterals>", rows,
                              hud.string_id))
        rows = {key: "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr(key), quoteattr(value))
                for key, value in KEYS[language].items()}
        made.append(add_lines(root / "Content/Language" / language / "SubstituteLiterals.xml",
                              "</SubstituteLiterals>", rows,
                              lambda line: (re.search(r'id="([^"]+)"', line) or [None, None])[1]))
    return made


def rustle(length, pitch):
    """A papery rustle: noise from a fixed sequence, shaped by a quick swell and fade."""
    out, seed = [], 12345
    for i in range(int(length * tones.RATE)):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = seed / float(0x7FFFFFFF) * 2.0 - 1.0
        t = i / tones.RATE
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * pitch * t)
        out.append(0.35 * tones.envelope(t, length, 0.02, 0.1) * noise * swell)
    return out


SOUNDS = {230: ("UI/JournalOpen", "The journal opened."), 231: ("UI/JournalClose", "The journal closed."),
          232: ("UI/JournalPage", "A journal page turned.")}
EVENTS = {"UI/JournalOpen": ("journalOpen", "JournalOpen.wav", lambda: rustle(0.35, 7.0)),
          "UI/JournalClose": ("journalClose", "JournalClose.wav", lambda: rustle(0.3, 5.0)),
          "UI/JournalPage": ("journalPage", "JournalPage.wav", lambda: rustle(0.22, 11.0)),
          "UI/JournalCry": ("journalCry", "JournalCry.wav", lambda: hud2.blip((660.0, 990.0, 880.0), 0.09, 9.0))}


def write_sounds(root):
    made = [tones.write_wav(root / tones.SOURCE / name, make()) for _, name, make in EVENTS.values()]
    events = []
    for path, (sample, _, _) in EVENTS.items():
        events += ['  <Event path="event:/%s" bus="bus:/sounds/UI">\n' % path, '    <Sound sample="%s"/>\n' % sample,
                   "  </Event>\n"]
    made += tones.add_to_bank(root, "Journal sounds (make_journal_content.py).", "End of journal sounds.",
                              [(sample, name) for sample, name, _ in EVENTS.values()], events)
    return made + [tones.set_sound_ids(root, [(ident, event, note) for ident, (event, note) in SOUNDS.items()])]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_art(root) + write_book(root) + write_recorder(root) + write_creatures(root) + write_lists(root)
    made += write_level(root) + write_texts(root) + write_sounds(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
