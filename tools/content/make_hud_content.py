#!/usr/bin/env python3
"""Writes the HUD's art, texts and sounds, and grows the talking green into a tour of the HUD:

  Content/Screens/Cursors/*.dds                   the crosshairs: plain, select, resident,
                                                  object, blank ring and grappler (the net's
                                                  own comes from tools/content/make_tool_content.py)
  Content/Screens/HUD/*.dds                       the quest banner's size source, the quest
                                                  panel's check boxes, the paw print, the
                                                  time-of-day and weather icons, the touch
                                                  pause button
  Content/Screens/HUD/SaveSticker_128x128.*       the save and load stickers: a sprite sheet and
  Content/Screens/HUD/LoadStickerSpindlet_128x128.*   its flip-book each
  Content/Screens/Objects/Rectangle02.dds         a white rounded box (tinted where it is used)
  Content/Screens/Interview/JournalDividerWhite.dds   a white rule
  Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds   the hand net's sticker
  Content/Screens/Stickers/Blorvin/Wembick*       the resident's happy sticker and his talking
                                                  flip-book (mouth open and shut)
  Content/Screens/Input/...                       a glyph for every button the input devices
                                                  name: key caps, mouse buttons, both pad
                                                  families and the joystick family
  Content/Models/UI/Titles/<level>.dds            the title art of the green and of the floating
                                                  meadow its exit leads to

and adds to files other makers own: the HUD's texts in both demo languages
(Content/Language/*/StringLiterals.xml), each language's "Objective" font
(Content/Language/Languages.xml), the quest sounds 30, 31 and 32 (Content/Config/Sounds.xml, their
samples in Content/Sound/Source and their events in the demo bank, built again)
and the HUD's parts of the talking green (Content/Levels/ChatterGreen.irr): the quest is
announced on the path, Wembick's talk ring, an exit gate to the floating meadow, a snap trap to carry, a sign that
puts a display text up, and the bun by the door that completes the quest and unlocks an
achievement.

The green itself comes from tools/content/make_dialogue_demo.py (its nodes are read from there,
so this script writes the whole level again); the string lists, Languages.xml and Sounds.xml
are rewritten by other makers: run this one after them and before make_hud2_content.py, which
adds its own nodes and writes the green again.

    tools/content/make_hud_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import make_dialogue_demo as green  # noqa: E402
import make_resident_sounds as tones  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import add_lines, head, node, write_scene  # noqa: E402
from make_bitmap_font import GLYPHS  # noqa: E402

CURSORS = "Content/Screens/Cursors/"
HUD = "Content/Screens/HUD/"
INPUT = "Content/Screens/Input/"
TITLES = "Content/Models/UI/Titles/"
STICKERS = "Content/Screens/Stickers/Blorvin/"
RESIDENT = "Wembick"
EXIT_LEVEL = "Content/Levels/ToolDemo.irr"
TRAP_CLASS = "Content/Classes/Tools/SnapTrap.irr"
TOOL_MANAGER = "Content/Levels/Class_ToolManager.irr"
ACHIEVEMENT = "Listener"

# The HUD's palette, 8 bits a channel.
WHITE = (255, 255, 255, 255)
DARK_BLUE = (28, 44, 96, 255)
BLUE = (58, 110, 200, 255)
GOLD = (245, 196, 60, 255)
GREEN = (95, 205, 120, 255)
CLEAR = (0, 0, 0, 0)


# ---- a tiny canvas ---------------------------------------------------------------------------------------

class Canvas:
    """RGBA pixels, row by row, drawn with coverage-blended shapes."""

    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def blend(self, x, y, colour, cover=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or cover <= 0.0:
            return
        a = colour[3] / 255.0 * min(cover, 1.0)
        r0, g0, b0, a0 = self.pixels[y * self.width + x]
        out_a = a + a0 / 255.0 * (1.0 - a)
        if out_a <= 0.0:
            return
        mix = [(c * a + d * a0 / 255.0 * (1.0 - a)) / out_a for c, d in zip(colour[:3], (r0, g0, b0))]
        self.pixels[y * self.width + x] = tuple(int(round(v)) for v in mix) + (int(round(out_a * 255)),)

    def shape(self, inside, box, colour):
        """Fills the points where inside(x, y) gives a signed distance below 0 (antialiased)."""
        x0, y0, x1, y1 = (max(0, int(box[0]) - 1), max(0, int(box[1]) - 1),
                          min(self.width, int(box[2]) + 2), min(self.height, int(box[3]) + 2))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = inside(x + 0.5, y + 0.5)
                if d < 0.5:
                    self.blend(x, y, colour, 0.5 - d)

    def disc(self, cx, cy, r, colour):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r), colour)

    def ring(self, cx, cy, r, width, colour):
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2.0,
                   (cx - r - width, cy - r - width, cx + r + width, cy + r + width), colour)

    def box(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            qx = abs(x - (x0 + x1) / 2.0) - ((x1 - x0) / 2.0 - radius)
            qy = abs(y - (y0 + y1) / 2.0) - ((y1 - y0) / 2.0 - radius)
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
        self.shape(inside, (x0, y0, x1, y1), colour)

    def line(self, ax, ay, bx, by, width, colour):
        def inside(x, y):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy or 1)))
            return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2.0
        self.shape(inside, (min(ax, bx) - width, min(ay, by) - width, max(ax, bx) + width, max(ay, by) + width),
                   colour)

    def polygon(self, points, colour):
        """A filled convex polygon, points in either turning order."""
        edges = list(zip(points, points[1:] + points[:1]))
        turn = 1.0 if sum(ax * by - bx * ay for (ax, ay), (bx, by) in edges) > 0 else -1.0

        def inside(x, y):
            # Inside, every edge has the point on its inner side: the largest outward distance.
            worst = -1e9
            for (ax, ay), (bx, by) in edges:
                length = math.hypot(bx - ax, by - ay) or 1.0
                worst = max(worst, -turn * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length)
            return worst
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def text(self, label, cx, cy, scale, colour):
        """The label in the 5 x 7 sign font, centred on (cx, cy)."""
        width = len(label) * 6 * scale - scale
        left, top = int(round(cx - width / 2.0)), int(round(cy - 7 * scale / 2.0))
        for k, ch in enumerate(label.upper()):
            rows = GLYPHS.get(ch, GLYPHS["?"])
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        for sy in range(scale):
                            for sx in range(scale):
                                self.blend(left + k * 6 * scale + gx * scale + sx, top + gy * scale + sy, colour)

    def paste(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                c = other.pixels[y * other.width + x]
                if c[3]:
                    self.blend(ox + x, oy + y, c[:3] + (255,), c[3] / 255.0)


def save(root, path, canvas):
    out = root / path
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(canvas.width, canvas.height, canvas.pixels))
    return out


def flip_book(root, path, frames, fps, note):
    """A sprite sheet of equal frames side by side and the flip-book that plays it."""
    size = frames[0].width
    sheet = Canvas(size * len(frames), frames[0].height)
    for k, frame in enumerate(frames):
        sheet.paste(frame, k * size, 0)
    texture = path[:-4] + ".dds"
    made = [save(root, texture, sheet)]
    xml = root / path
    xml.write_text('<?xml version="1.0"?>\n<!-- %s Written by tools/content/make_hud_content.py. -->\n'
                   '<SpriteAnimation file="%s">\n\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" '
                   'overallHeight="%d" frameCount="%d" fps="%d" />\n</SpriteAnimation>\n'
                   % (note, texture, size, sheet.height, sheet.width, sheet.height, len(frames), fps))
    return made + [xml]


# ---- cursors -----------------------------------------------------------------------------------------------

def cursor(mark):
    c = Canvas(64, 64)
    c.ring(32, 32, 22, 7, DARK_BLUE)
    c.ring(32, 32, 22, 4, WHITE)
    if mark == "dot":
        c.disc(32, 32, 5, DARK_BLUE)
        c.disc(32, 32, 3, WHITE)
    elif mark == "select":
        c.line(30, 32, 38, 44, 7, DARK_BLUE)
        c.polygon([(23, 17), (23, 43), (43, 35)], DARK_BLUE)
        c.line(30, 32, 38, 44, 3, WHITE)
        c.polygon([(25.5, 21.5), (25.5, 39.5), (39.5, 34)], WHITE)
    elif mark == "speak":
        c.box(19, 21, 45, 39, DARK_BLUE, 6)
        c.box(21, 23, 43, 37, WHITE, 5)
        c.polygon([(26, 36), (34, 36), (25, 45)], WHITE)
    elif mark == "object":
        c.box(22, 22, 42, 42, DARK_BLUE, 3)
        c.box(25, 25, 39, 39, WHITE, 2)
    elif mark == "hook":
        c.line(32, 18, 32, 36, 5, DARK_BLUE)
        c.ring(27, 36, 6, 5, DARK_BLUE)
        c.line(32, 18, 32, 36, 3, WHITE)
        c.ring(27, 36, 6, 3, WHITE)
    return c


CURSOR_FILES = {"Cursor.dds": "dot", "CursorSelect.dds": "select", "CursorInteract.dds": "speak",
                "CursorInteractObj.dds": "object", "CursorInteractBlank.dds": "blank",
                "CursorInteractGrappler2.dds": "hook"}


def write_cursors(root):
    return [save(root, CURSORS + name, cursor(mark)) for name, mark in CURSOR_FILES.items()]


# ---- HUD art ------------------------------------------------------------------------------------------------

def quest_background():
    c = Canvas(700, 180)
    c.box(4, 4, 696, 176, DARK_BLUE[:3] + (200,), 26)
    c.box(12, 12, 688, 168, BLUE[:3] + (180,), 20)
    return c


def check_box(checked):
    c = Canvas(64, 64)
    c.box(6, 6, 58, 58, DARK_BLUE, 10)
    c.box(11, 11, 53, 53, WHITE, 7)
    if checked:
        c.line(18, 33, 28, 44, 8, GREEN[:3] + (255,))
        c.line(28, 44, 50, 14, 8, GREEN[:3] + (255,))
    return c


def pawprint():
    c = Canvas(128, 128)
    tan = (205, 150, 95, 255)
    c.disc(64, 80, 27, DARK_BLUE)
    c.disc(64, 80, 23, tan)
    for x, y in ((30, 50), (50, 30), (78, 30), (98, 50)):
        c.disc(x, y, 14, DARK_BLUE)
        c.disc(x, y, 10, tan)
    return c


def weather(kind):
    c = Canvas(128, 128)
    sun, cloud = (255, 200, 60, 255), (235, 240, 248, 255)
    if kind in ("Sun", "SunRiseSet"):
        cy = 64 if kind == "Sun" else 84
        for k in range(8):
            a = k * math.pi / 4
            c.line(64 + 34 * math.cos(a), cy + 34 * math.sin(a), 64 + 52 * math.cos(a), cy + 52 * math.sin(a), 8,
                   sun)
        c.disc(64, cy, 28, (255, 170, 40, 255) if kind == "SunRiseSet" else sun)
        if kind == "SunRiseSet":
            # The horizon hides the lower part.
            for y in range(92, 128):
                for x in range(128):
                    c.pixels[y * 128 + x] = CLEAR
            c.line(8, 92, 120, 92, 6, (250, 120, 60, 255))
    elif kind == "Moon":
        c.disc(64, 64, 40, (230, 232, 250, 255))
        c.disc(84, 50, 36, CLEAR[:3] + (0,))
        for y in range(128):
            for x in range(128):
                if math.hypot(x + 0.5 - 84, y + 0.5 - 50) < 36:
                    c.pixels[y * 128 + x] = CLEAR
    else:
        c.disc(46, 58, 24, cloud)
        c.disc(76, 50, 30, cloud)
        c.box(24, 58, 104, 80, cloud, 11)
        for k in range(4):
            x = 34 + k * 20
            if kind == "Rain":
                c.line(x, 88, x - 6, 108, 5, (90, 150, 240, 255))
            elif kind == "Snow":
                c.disc(x - 2, 98 + (k % 2) * 10, 6, WHITE)
            else:
                c.line(x - 14, 92 + k * 7, x + 14, 92 + k * 7, 5, (214, 176, 110, 255))
    return c


def touch_pause():
    c = Canvas(128, 128)
    c.disc(64, 64, 52, DARK_BLUE[:3] + (210,))
    c.ring(64, 64, 52, 5, WHITE)
    c.box(44, 38, 58, 90, WHITE, 3)
    c.box(70, 38, 84, 90, WHITE, 3)
    return c


def save_frame(k):
    """A floppy disc whose shutter slides as the frames play."""
    c = Canvas(128, 128)
    c.box(20, 20, 108, 108, DARK_BLUE, 10)
    c.box(26, 26, 102, 102, BLUE, 7)
    c.box(40, 26, 88, 56, (220, 226, 240, 255), 3)
    c.box(46 + k * 6, 30, 58 + k * 6, 52, DARK_BLUE, 2)
    c.box(36, 70, 92, 102, WHITE, 4)
    return c


def load_frame(k, frames):
    """A spindle with a bead running round it."""
    c = Canvas(128, 128)
    c.ring(64, 64, 40, 14, DARK_BLUE)
    c.ring(64, 64, 40, 8, (150, 170, 220, 255))
    a = 2 * math.pi * k / frames - math.pi / 2
    c.disc(64 + 40 * math.cos(a), 64 + 40 * math.sin(a), 13, DARK_BLUE)
    c.disc(64 + 40 * math.cos(a), 64 + 40 * math.sin(a), 10, GOLD)
    return c


def rectangle():
    c = Canvas(64, 64)
    c.box(0, 0, 64, 64, WHITE, 12)
    return c


def divider():
    c = Canvas(256, 16)
    c.line(10, 8, 246, 8, 4, WHITE)
    return c


def net_sticker():
    c = Canvas(128, 128)
    c.disc(64, 64, 58, WHITE)
    c.disc(64, 64, 52, (120, 190, 230, 255))
    c.line(34, 100, 58, 70, 10, (140, 95, 50, 255))
    c.ring(72, 52, 24, 6, DARK_BLUE)
    for k in range(-2, 3):
        c.line(72 + k * 9, 30, 72 + k * 9, 74, 2, WHITE)
        c.line(50, 52 + k * 9, 94, 52 + k * 9, 2, WHITE)
    return c


def write_hud_art(root):
    made = [save(root, HUD + "QuestBG.dds", quest_background()),
            save(root, HUD + "QuestRequirementBox.dds", check_box(False)),
            save(root, HUD + "QuestRequirementBoxChecked.dds", check_box(True)),
            save(root, HUD + "Pawprint_128x128.dds", pawprint()),
            save(root, HUD + "TouchPause.dds", touch_pause()),
            save(root, "Content/Screens/Objects/Rectangle02.dds", rectangle()),
            save(root, "Content/Screens/Interview/JournalDividerWhite.dds", divider()),
            save(root, "Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds", net_sticker())]
    made += [save(root, HUD + kind + ".dds", weather(kind))
             for kind in ("Sun", "SunRiseSet", "Moon", "Rain", "Snow", "Sand")]
    made += flip_book(root, HUD + "SaveSticker_128x128.xml", [save_frame(k) for k in range(4)], 8,
                      "The save sticker.")
    made += flip_book(root, HUD + "LoadStickerSpindlet_128x128.xml", [load_frame(k, 8) for k in range(8)], 12,
                      "The load sticker.")
    return made


# ---- the resident's stickers --------------------------------------------------------------------------------

def resident_face(mouth_open):
    """Wembick's round orange face under his reed hat."""
    c = Canvas(128, 128)
    fur, hat = (255, 168, 64, 255), (214, 188, 110, 255)
    c.disc(64, 72, 50, WHITE)
    c.disc(64, 72, 45, fur)
    c.box(14, 30, 114, 40, hat, 5)
    c.box(36, 8, 92, 36, hat, 8)
    c.line(38, 28, 90, 28, 4, (150, 120, 60, 255))
    for x in (48, 80):
        c.disc(x, 66, 7, WHITE)
        c.disc(x, 67, 4, DARK_BLUE)
    if mouth_open:
        c.disc(64, 94, 12, (120, 40, 40, 255))
        c.disc(64, 100, 6, (230, 110, 110, 255))
    else:
        c.line(50, 90, 64, 98, 4, (120, 40, 40, 255))
        c.line(64, 98, 78, 90, 4, (120, 40, 40, 255))
    return c


def write_resident_stickers(root):
    happy = resident_face(False)
    made = [save(root, STICKERS + RESIDENT + "HappySticker_128x128.dds", happy),
            save(root, STICKERS + RESIDENT + "HappySticker.dds", happy)]
    made += flip_book(root, STICKERS + RESIDENT + "MouthOpen.xml",
                      [resident_face(k % 2 == 1) for k in range(4)], 6, "Wembick talking.")
    return made


# ---- input glyphs -------------------------------------------------------------------------------------------

def key_cap(label):
    c = Canvas(64, 64)
    c.box(3, 5, 61, 61, DARK_BLUE, 10)
    c.box(6, 6, 58, 54, WHITE, 8)
    scale = 3 if len(label) <= 2 else 2 if len(label) <= 4 else 1
    c.text(label, 32, 30, scale, DARK_BLUE)
    return c


def arrow_cap(direction):
    c = key_cap("")
    tips = {"Up": [(32, 16), (46, 40), (18, 40)], "Down": [(32, 44), (46, 20), (18, 20)],
            "Left": [(18, 30), (42, 16), (42, 44)], "Right": [(46, 30), (22, 16), (22, 44)]}
    c.polygon(tips[direction], DARK_BLUE)
    return c


def mouse(button):
    c = Canvas(64, 64)
    c.box(14, 4, 50, 60, DARK_BLUE, 16)
    c.box(17, 7, 47, 57, WHITE, 13)
    c.line(32, 7, 32, 28, 2, DARK_BLUE)
    c.line(17, 28, 47, 28, 2, DARK_BLUE)
    lit = {"Left": (18, 8, 31, 27), "Right": (33, 8, 46, 27)}
    if button in lit:
        c.box(*lit[button], colour=GOLD, radius=4)
    if button == "Middle":
        c.box(28, 10, 36, 24, GOLD, 3)
    return c


def pad_button(label, colour):
    c = Canvas(64, 64)
    c.disc(32, 32, 28, DARK_BLUE)
    c.disc(32, 32, 24, colour)
    c.text(label, 32, 32, 3 if len(label) <= 2 else 2 if len(label) <= 4 else 1, WHITE)
    return c


def pad_shape(shape):
    c = Canvas(64, 64)
    c.disc(32, 32, 28, DARK_BLUE)
    c.disc(32, 32, 24, (60, 64, 80, 255))
    ink = {"Square": (230, 140, 200, 255), "Cross": (130, 170, 240, 255), "Circle": (240, 110, 110, 255),
           "Triangle": (110, 220, 170, 255)}[shape]
    if shape == "Square":
        c.box(20, 20, 44, 44, ink, 2)
        c.box(24, 24, 40, 40, (60, 64, 80, 255), 1)
    elif shape == "Cross":
        c.line(21, 21, 43, 43, 5, ink)
        c.line(43, 21, 21, 43, 5, ink)
    elif shape == "Circle":
        c.ring(32, 32, 11, 5, ink)
    else:
        c.polygon([(32, 17), (46, 42), (18, 42)], ink)
        c.polygon([(32, 25), (40, 39), (24, 39)], (60, 64, 80, 255))
    return c


def dpad(direction):
    c = Canvas(64, 64)
    grey, lit = (200, 204, 214, 255), GOLD
    c.box(22, 4, 42, 60, DARK_BLUE, 4)
    c.box(4, 22, 60, 42, DARK_BLUE, 4)
    c.box(25, 7, 39, 57, grey, 3)
    c.box(7, 25, 57, 39, grey, 3)
    arm = {"Up": (25, 7, 39, 25), "Down": (25, 39, 39, 57), "Left": (7, 25, 25, 39), "Right": (39, 25, 57, 39)}
    c.box(*arm[direction], colour=lit, radius=3)
    return c


KEY_LABELS = {"Backspace_Alt": "BKSP", "Tab": "TAB", "Enter_Alt": "ENTR", "Shift": "SHFT", "Esc": "ESC",
              "Space": "SPACE", "Semicolon": ":", "Plus": "+", "Mark_Left": "<", "Minus": "-", "Mark_Right": ">",
              "Tilda": "'"}
PAD_COLOURS = {"A": (90, 180, 80, 255), "B": (210, 70, 60, 255), "X": (60, 120, 220, 255),
               "Y": (230, 190, 50, 255)}
PAD_LABELS = {"Menu": "=", "Start": ">", "Windows": "%", "Back": "<", "Left_Stick": "L", "Right_Stick": "R",
              "LB": "LB", "RB": "RB", "LT": "LT", "RT": "RT", "L1": "L1", "R1": "R1", "L2": "L2", "R2": "R2",
              "L3": "L3", "R3": "R3", "Share": "SHARE", "Options": "OPT", "Touch_Pad": "PAD"}


def button_glyph(name):
    """The glyph for one button file's name (without folder, family prefix and ".dds")."""
    if name.startswith("Dpad_"):
        return dpad(name[5:])
    if name in PAD_COLOURS:
        return pad_button(name, PAD_COLOURS[name])
    if name in ("Square", "Cross", "Circle", "Triangle"):
        return pad_shape(name)
    return pad_button(PAD_LABELS.get(name, name[:4]), (70, 76, 96, 255))


def write_input_glyphs(root):
    made = []
    keys = INPUT + "KeyboardMouse/Light/Keyboard_White_"
    for name, label in KEY_LABELS.items():
        made.append(save(root, keys + name + ".dds", key_cap(label)))
    for direction in ("Left", "Up", "Right", "Down"):
        made.append(save(root, keys + "Arrow_%s.dds" % direction, arrow_cap(direction)))
    for label in [str(k) for k in range(10)] + [chr(k) for k in range(ord("A"), ord("Z") + 1)] + \
            ["F%d" % k for k in range(1, 13)]:
        made.append(save(root, keys + label + ".dds", key_cap(label)))
    for button in ("Left", "Right", "Middle", "Simple"):
        made.append(save(root, keys + "Mouse_%s.dds" % button, mouse(button)))
    pads = ["Dpad_Up", "Dpad_Down", "Dpad_Left", "Dpad_Right", "Left_Stick", "Right_Stick", "LB", "RB", "A", "B",
            "X", "Y", "LT", "RT"]
    for name in pads + ["Menu", "Windows"]:
        made.append(save(root, INPUT + "Xbox One/XboxOne_" + name + ".dds", button_glyph(name)))
    for name in pads + ["Start", "Back"]:
        made.append(save(root, INPUT + "Xbox 360/360_" + name + ".dds", button_glyph(name)))
    for name in ["Square", "Cross", "Circle", "Triangle", "L1", "R1", "L2", "R2", "Share", "Options", "L3", "R3",
                 "Touch_Pad", "Dpad_Up", "Dpad_Down", "Dpad_Left", "Dpad_Right", "Left_Stick", "Right_Stick"]:
        made.append(save(root, INPUT + "PS4/PS4_" + name + ".dds", button_glyph(name)))
    return made


# ---- level titles -------------------------------------------------------------------------------------------

def title_card(words, colour):
    c = Canvas(512, 256)
    c.polygon([(16, 84), (496, 70), (504, 186), (8, 196)], DARK_BLUE)
    c.polygon([(24, 92), (488, 78), (494, 178), (18, 188)], colour)
    lines = words.split("\n")
    for k, text in enumerate(lines):
        y = 133 + (k - (len(lines) - 1) / 2.0) * 44
        c.text(text, 256 + 3, y + 3, 5, DARK_BLUE)
        c.text(text, 256, y, 5, WHITE)
    return c


TITLE_CARDS = {"ChatterGreen": ("THE CHATTER\nGREEN", (96, 170, 80, 255)),
               "ToolDemo": ("THE FLOATING\nMEADOW", (80, 150, 210, 255))}


def write_titles(root):
    return [save(root, TITLES + name + ".dds", title_card(words, colour))
            for name, (words, colour) in TITLE_CARDS.items()]


# ---- texts, fonts and sounds ---------------------------------------------------------------------------------

STRINGS = {
    "English": {
        97: "Achievement unlocked", 104: "Put away", 117: "Pack full", 135: "None", 136: "Full!",
        404: "Swing the net", 412: "Talk", 413: "Feed", 414: "Offer", 415: "Nudge", 416: "Place",
        417: "Cancel", 418: "Throw", 419: "Use", 420: "Aim", 421: "Shoot", 422: "Pull", 423: "Spray",
        424: "Wriggle free", 504: "Go back to $Name", 1101: "New quest", 1104: "Quest complete",
    },
    "Russian": {
        97: "Достижение получено", 104: "Убрать", 117: "Рюкзак полон", 135: "Нет", 136: "Полно!",
        404: "Взмахнуть сачком", 412: "Говорить", 413: "Накормить", 414: "Предложить", 415: "Растолкать",
        416: "Поставить", 417: "Отмена", 418: "Бросить", 419: "Использовать", 420: "Целиться",
        421: "Выстрелить", 422: "Натянуть", 423: "Брызнуть", 424: "Вырваться", 504: "Вернитесь к: $Name",
        1101: "Новое задание", 1104: "Задание выполнено",
    },
}
# The instruction panel's font by language: the file and its pixel size.
OBJECTIVE_FONTS = {"English": ("Content/Fonts/DejaVuSans.ttf", 30), "Russian": ("Content/Fonts/DejaVuSans.ttf", 28)}
# Quest news: a new quest, a condition met, a quest completed.
SOUNDS = {30: ("UI/QuestNew", "A quest announced."), 31: ("UI/QuestConditionMet", "A quest's condition met."),
          32: ("UI/QuestComplete", "A quest completed.")}


def bell(notes, length, ring):
    """Struck notes one after the other, each with a soft octave and a ringing decay."""
    out = []
    for note in notes:
        for i in range(int(length * tones.RATE)):
            t = i / tones.RATE
            s = math.sin(2 * math.pi * note * t) + 0.25 * math.sin(4 * math.pi * note * t)
            out.append(0.45 * tones.envelope(t, length, 0.004, 0.06) * math.exp(-ring * t) * s)
    return out


# The quest sounds' samples: (sample id, file, samples), by event.
QUEST_TONES = {
    "UI/QuestNew": ("questNew", "QuestNew.wav", lambda: bell((587.33, 880.0), 0.22, 3.0)),
    "UI/QuestConditionMet": ("questMet", "QuestConditionMet.wav", lambda: bell((987.77,), 0.25, 6.0)),
    "UI/QuestComplete": ("questDone", "QuestComplete.wav", lambda: bell((523.25, 659.26, 783.99, 1046.5), 0.2, 2.0)),
}


def write_sounds(root):
    """The quest sounds' samples and events in the demo bank's manifest (replacing an earlier
    copy of them), then the bank built again."""
    made = [tones.write_wav(root / tones.SOURCE / name, make()) for _, name, make in QUEST_TONES.values()]
    events = []
    for event, (sample, _, _) in QUEST_TONES.items():
        events += ['  <Event path="event:/%s" bus="bus:/sounds/UI">\n' % event, '    <Sound sample="%s"/>\n' % sample,
                   "  </Event>\n"]
    return made + tones.add_to_bank(root, "Quest news sounds (make_hud_content.py).", "End of quest news sounds.",
                                    [(sample, name) for sample, name, _ in QUEST_TONES.values()], events)


def string_id(line):
    found = re.search(r'<StringLiteral id="(\d+)"', line)
    return int(found.group(1)) if found else None


def sound_id(line):
    found = re.search(r'<Sound id="(\d+)"', line)
    return int(found.group(1)) if found else None


def write_texts(root):
    made = []
    for language, texts in STRINGS.items():
        rows = {ident: "  <StringLiteral id=\"%d\" text=%s/>" % (ident, quoteattr(text)) for ident, text in texts.items()}
        made.append(add_lines(root / "Content/Language" / language / "StringLiterals.xml", "</StringLiterals>", rows,
                              string_id))
    path = root / "Content/Language/Languages.xml"
    text = re.sub(r'\s*fontObjective="[^"]*" fontSizeObjective="[^"]*"', "", path.read_text(encoding="utf-8"))
    for language, (font, size) in OBJECTIVE_FONTS.items():
        text = re.sub(r'(folderName="%s"[^>]*?fontSizeMenuMedium="[^"]*")' % language,
                      r'\1\n            fontObjective="%s" fontSizeObjective="%d"' % (font, size), text, count=1)
    path.write_text(text, encoding="utf-8")
    made.append(path)
    made.append(tones.set_sound_ids(root, [(ident, event, note) for ident, (event, note) in SOUNDS.items()]))
    return made


# ---- the green's HUD tour -------------------------------------------------------------------------------------

# Centres and sizes of the zones along the path (the player starts at the origin looking along +Z).
ANNOUNCE_ZONE = ((0.0, 1.5, 3.0), (8.0, 3.0, 1.5))
SIGN_ZONE = ((6.0, 1.5, 9.0), (3.0, 3.0, 3.0))
BUN_ZONE = ((3.0, 1.5, 20.5), (2.0, 3.0, 1.5))
EXIT_GATE = ((22.0, 1.4, 10.0), (1.5, 2.8, 4.0))
TRAP_AT = (-2.0, 0.2, 4.0)
SIGN_TEXT = "Mind the clover"
# Wembick's cursor volume inside his class (what the aim rests on when it is on him), and the
# line his talk starts with (his question).
WEMBICK = "@%d.801" % green.RESIDENT_CLASS_ID
TALK_LINE = 3


def zone(name, ident, where, action, settings):
    (at, size) = where
    return node("TriggerObject", head(name, ident, at, scale=size) + [
        ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
        ("expression", "PhysicsObjectIDs", green.PLAYER), ("enum", "OnTriggerEvent", action),
        ("bool", "OnceCondMetAlwaysMet", "true")] + settings)


def tour_nodes():
    exit_at, exit_size = EXIT_GATE
    return [
        # The quest is announced (and so pinned) when the player sets off along the path.
        zone("AnnounceSnack", 200, ANNOUNCE_ZONE, "Change Quest",
             [("string", "QuestName", green.QUEST), ("enum", "QuestState", "Active")]),
        # A sign beside the path puts its words in the middle of the screen.
        ground("CloverSign", 201, (SIGN_ZONE[0][0], 0.9, SIGN_ZONE[0][2]), (1.2, 0.8, 0.1), "ffe8d8a8",
               material="Wood"),
        zone("ReadTheSign", 202, SIGN_ZONE, "Change UI",
             [("enum", "UIElement", "Display Text"), ("enum", "UIAction", "Show"),
              ("string", "StringTitle", SIGN_TEXT)]),
        # A bun left by the door: reaching it completes the quest and earns the achievement.
        ground("BunByTheDoor", 203, (BUN_ZONE[0][0], 0.25, BUN_ZONE[0][2]), (0.5, 0.5, 0.5), "fff0c890"),
        zone("FindTheBun", 204, BUN_ZONE, "Change Quest",
             [("string", "QuestName", green.QUEST), ("enum", "QuestState", "Completed")]),
        zone("ThankedForTheBun", 205, BUN_ZONE, "Unlock Achievement", [("enum", "AchievementID", ACHIEVEMENT)]),
        # The gate at the green's east edge leads to the floating meadow; facing it names it.
        ground("GatePostNorth", 206, (exit_at[0], 1.4, exit_at[2] + 2.4), (0.4, 2.8, 0.4), "ff7a5232",
               material="Wood"),
        ground("GatePostSouth", 207, (exit_at[0], 1.4, exit_at[2] - 2.4), (0.4, 2.8, 0.4), "ff7a5232",
               material="Wood"),
        node("TriggerObject", head("MeadowGate", 208, exit_at, scale=exit_size) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", green.PLAYER), ("enum", "OnTriggerEvent", "End Level"),
            ("path", "NextLevel", EXIT_LEVEL), ("enum", "TransitionType", "Fade"),
            ("path", "TransitionTexturePath", "Content/Models/Editor/Black.dds"),
            ("float", "TransitionLength", "0.500000"), ("float", "HoldLength", "0.000000"),
            ("bool", "SaveLevelLength", "true"), ("bool", "SetSaveLevelPath", "false"),
            ("ids", "TitleTriggerOverrideID", "")]),
        # Aimed at, Wembick fills the crosshair's talk ring; the interact button then starts his
        # question.
        node("TriggerObject", head("TalkToWembick", 210, green.RESIDENT_AT) + [
            ("enum", "TriggerCondition", "On Object Picked"), ("expression", "PhysicsObjectIDs", WEMBICK),
            ("enum", "PickAction", "On Picked"), ("bool", "InteractRequired", "true"),
            ("string", "PlayerActionName", "Interact"), ("enum", "CursorStyle", "Talk"),
            ("enum", "OnTriggerEvent", "Play Sound"), ("enum", "SoundAction", "Play Dialogue"),
            ("string", "SubtitlePath", green.subtitle_path("English", green.LEVEL_FILE)),
            ("int", "SubtitleID", str(TALK_LINE))]),
        # A snap trap to carry, and the tool manager that knows what is in hand: with the trap
        # held, the prompts show its buttons.
        node("ClassObject", head("SnapTrap", 209, TRAP_AT) + [("path", "SubLevelFileName", TRAP_CLASS)]),
        node("ClassObject", head("ToolManager", 211, (0, -5, 0)) + [("path", "SubLevelFileName", TOOL_MANAGER)]),
    ]


def ground(name, ident, position, size, colour, material="Grass"):
    return green.ground(name, ident, position, size, colour, material=material)


def write_level(root):
    write_scene(root / green.LEVEL, green.level_nodes() + tour_nodes())
    return [root / green.LEVEL]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = (write_cursors(root) + write_hud_art(root) + write_resident_stickers(root) + write_input_glyphs(root)
            + write_titles(root) + write_texts(root) + write_sounds(root) + write_level(root))
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
