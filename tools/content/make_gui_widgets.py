#!/usr/bin/env python3
"""Writes the pictures of the menu widgets and the colour names the rich texts use:

    tools/content/make_gui_widgets.py [REPO_ROOT]

The option arrows, the back prompt's arrow, the slider's meter and outline, the deletable row's sheet and icon, the highlight bar behind a selected row,
the notification frame, the strikethrough bar, the cutscene's black bar and skip prompt, the dialog
boxes' frames, tiles, clue card and doodles, the leaving gradient, the two demo items with their stickers, and
Content/Definitions/Colors.xml. Everything is drawn from plain shapes."""
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def png(width, height, pixels):
    """An RGBA PNG of the pixels, row by row."""
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in pixels[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def shape(width, height, inside):
    return [inside(x + 0.5, y + 0.5) for y in range(height) for x in range(width)]


WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def arrow(pointing_left):
    size = 21

    def inside(x, y):
        u = (size - x) if pointing_left else x
        half = size / 2
        return WHITE if 4 <= u <= 17 and abs(y - half) <= (u - 4) * 0.6 else CLEAR
    return shape(size, size, inside)


def rounded_bar(width, height, radius, fill=WHITE):
    def inside(x, y):
        cx = min(max(x, radius), width - radius)
        cy = min(max(y, radius), height - radius)
        return fill if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius else CLEAR
    return shape(width, height, inside)


def outline(width, height, thickness):
    def inside(x, y):
        edge = x < thickness or y < thickness or x > width - thickness or y > height - thickness
        return WHITE if edge else CLEAR
    return shape(width, height, inside)


def soft_highlight(width, height):
    """A bar that fades out towards its ends, for the selected row."""
    def inside(x, y):
        fade = min(x, width - x) / (width * 0.2)
        vertical = min(y, height - y) / (height * 0.3)
        a = int(255 * max(0.0, min(1.0, fade, vertical)))
        return (255, 255, 255, a)
    return shape(width, height, inside)


def sheet(width, height):
    """A 2 x 2 sheet of bars, one quarter per button state: idle, lit, held, disabled."""
    tints = [(200, 205, 225, 160), (41, 134, 188, 230), (50, 50, 150, 230), (120, 120, 120, 90)]
    half_w, half_h = width // 2, height // 2

    def inside(x, y):
        q = (1 if x >= half_w else 0) + (2 if y >= half_h else 0)
        u, v = x % half_w, y % half_h
        return tints[q] if 3 <= u <= half_w - 3 and 3 <= v <= half_h - 3 else CLEAR
    return shape(width, height, inside)


def cross(size):
    def inside(x, y):
        d1 = abs(x - y)
        d2 = abs(x + y - size)
        ring = abs(((x - size / 2) ** 2 + (y - size / 2) ** 2) ** 0.5 - size / 2 + 2) <= 1.5
        return WHITE if (min(d1, d2) <= 2.5 and 6 <= x <= size - 6) or ring else CLEAR
    return shape(size, size, inside)


def skip_prompt_sheet(cell, frames):
    """The skip prompt: a ring that fills clockwise over frames 0 to 9; frame 10 is crossed out."""
    import math
    width = cell * frames
    pixels = []
    for y in range(cell):
        for x in range(width):
            frame, u = divmod(x, cell)
            cx, cy = u + 0.5 - cell / 2, y + 0.5 - cell / 2
            r = math.hypot(cx, cy)
            pixel = CLEAR
            if cell * 0.32 <= r <= cell * 0.45:
                angle = (math.atan2(cx, -cy) / (2 * math.pi)) % 1.0
                filled = frame < frames - 1 and angle <= frame / (frames - 2)
                pixel = (255, 255, 255, 255) if filled else (255, 255, 255, 90)
            if frame == frames - 1 and min(abs(cx - cy), abs(cx + cy)) <= 2.5 and r <= cell * 0.3:
                pixel = (230, 60, 50, 255)
            pixels.append(pixel)
    return width, pixels


def frame(width, height, radius, fill, border, thickness):
    """A rounded panel of one colour with a border of another."""
    def inside(x, y):
        dx = max(radius - x, 0, x - (width - radius))
        dy = max(radius - y, 0, y - (height - radius))
        d = (dx * dx + dy * dy) ** 0.5
        if d > radius:
            return CLEAR
        return border if d > radius - thickness or min(x, y, width - x, height - y) < thickness else fill
    return shape(width, height, inside)


def disc_sign(size, fill, mark):
    """A disc with an exclamation mark."""
    c = size / 2

    def inside(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > (c - 1) ** 2:
            return CLEAR
        bar = abs(x - c) <= size * 0.08 and size * 0.18 <= y <= size * 0.6
        dot = (x - c) ** 2 + (y - size * 0.75) ** 2 <= (size * 0.09) ** 2
        return mark if bar or dot else fill
    return shape(size, size, inside)


def doodle(width, height, seed):
    """Little white strokes and stars, different for each seed."""
    import math

    def inside(x, y):
        u, v = x / width, y / height
        wave = abs(v - 0.5 - 0.25 * math.sin((u * 3 + seed) * math.pi)) < 0.06
        star = (u - 0.5 - 0.3 * math.cos(seed)) ** 2 + (v - 0.3) ** 2 < 0.01
        return WHITE if wave or star else CLEAR
    return shape(width, height, inside)


def paper_clip(size):
    def inside(x, y):
        u, v = x / size, y / size
        loop = abs(((u - 0.5) / 0.25) ** 2 + ((v - 0.35) / 0.3) ** 2 - 1) < 0.25 and v < 0.5
        legs = (abs(u - 0.25) < 0.04 or abs(u - 0.75) < 0.04) and 0.35 <= v <= 0.9
        return WHITE if loop or legs else CLEAR
    return shape(size, size, inside)


def sticker(size, fill, draw):
    """A white-rimmed round sticker with a motif."""
    c = size / 2

    def inside(x, y):
        r = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if r > c - 1:
            return CLEAR
        if r > c - size * 0.08:
            return WHITE
        return (40, 40, 60, 255) if draw((x - c) / c, (y - c) / c) else fill
    return shape(size, size, inside)


def compass_motif(u, v):
    return abs(u) * 3 + abs(v) < 0.9 and abs(u) < 0.3


def key_motif(u, v):
    ring = 0.12 < (u + 0.3) ** 2 + v ** 2 < 0.2 and u < 0
    shaft = -0.05 < v < 0.07 and -0.05 < u < 0.6
    tooth = 0.3 < u < 0.4 and 0.0 < v < 0.25
    return ring or shaft or tooth


ITEMS = {
    # name: (first name, sticker colour, motif, groups)
    "DemoCompass": ("Compass", (230, 170, 60, 255), compass_motif, "Tools,Finds"),
    "DemoKey": ("Cellar key", (120, 190, 110, 255), key_motif, "Keys,Finds"),
}


def back_icon(width, height, lit):
    """The back prompt's arrow in a rounded box: outlined when idle, filled when lit."""
    def inside(x, y):
        u, v = x / width, y / height
        box = 0.04 < u < 0.96 and 0.05 < v < 0.95
        rim = box and not (0.12 < u < 0.88 and 0.16 < v < 0.84)
        head = u > 0.25 and abs(v - 0.5) < (u - 0.25) * 0.9 and u < 0.5
        shaft = 0.45 <= u < 0.75 and abs(v - 0.5) < 0.09
        arrow = head or shaft
        if lit:
            return WHITE if arrow else ((41, 134, 188, 255) if box else CLEAR)
        return WHITE if arrow or rim else CLEAR
    return shape(width, height, inside)


def dialog_pictures(root):
    """The dialog boxes' pictures and the demo items that the inventory picker lists."""
    screens = root / "Content" / "Screens"
    folders = {name: screens / name for name in ("Journal", "Interview", "Inventory", "Clue", "NewZorb", "Backgrounds")}
    stickers = screens / "Stickers" / "Items"
    items = root / "Content" / "Definitions" / "Items"
    for folder in list(folders.values()) + [stickers, items]:
        folder.mkdir(parents=True, exist_ok=True)
    dds = write_dds.uncompressed
    paper = (238, 246, 252, 255)
    blue = (41, 134, 188, 255)
    # The pause menu's way out of the level: deep blue at the top to a lighter blue below.
    (folders["Backgrounds"] / "LoadingGradient.dds").write_bytes(
        dds(4, 256, [(int(13 + 28 * y / 255), int(76 + 58 * y / 255), int(133 + 55 * y / 255), 255)
                     for y in range(256) for _ in range(4)]))
    (folders["Journal"] / "NotificationPopUp.dds").write_bytes(dds(64, 64, frame(64, 64, 14, paper, blue, 4)))
    (folders["Journal"] / "Important.dds").write_bytes(
        dds(64, 64, disc_sign(64, (223, 81, 81, 255), WHITE)))
    (folders["Interview"] / "HighlightSliceable.dds").write_bytes(dds(64, 64, rounded_bar(64, 64, 20)))
    (folders["Interview"] / "PaperClip.dds").write_bytes(dds(64, 64, paper_clip(64)))
    (folders["Inventory"] / "InventoryBackground.dds").write_bytes(
        dds(64, 64, frame(64, 64, 16, (214, 236, 248, 255), WHITE, 3)))
    (folders["Inventory"] / "TitleSwatch.dds").write_bytes(dds(64, 64, frame(64, 64, 12, blue, blue, 1)))
    (folders["Inventory"] / "ContainerBasic.dds").write_bytes(
        dds(64, 64, frame(64, 64, 10, (250, 252, 255, 255), (160, 196, 220, 255), 3)))
    (folders["Inventory"] / "ContainerNew.dds").write_bytes(
        dds(64, 64, frame(64, 64, 10, (255, 244, 228, 255), (219, 117, 18, 255), 4)))
    (folders["Inventory"] / "ScrollBarFieldWhite.dds").write_bytes(dds(16, 64, rounded_bar(16, 64, 7)))
    (folders["Inventory"] / "ScrollBarPip.dds").write_bytes(dds(16, 32, rounded_bar(16, 32, 7)))
    for name, seed in (("DoodlesLeft", 0.0), ("DoodlesRight", 1.5)):
        (folders["Inventory"] / f"{name}.dds").write_bytes(dds(56, 80, doodle(56, 80, seed)))
    (folders["Inventory"] / "DoodlesHeader.dds").write_bytes(dds(208, 88, doodle(208, 88, 0.7)))
    (folders["Clue"] / "ClueDialogue.dds").write_bytes(dds(128, 64, frame(128, 64, 12, paper, WHITE, 2)))
    (folders["Clue"] / "Swatch.dds").write_bytes(dds(64, 32, frame(64, 32, 8, WHITE, WHITE, 1)))
    (folders["NewZorb"] / "Polaroid.dds").write_bytes(
        dds(64, 64, frame(64, 64, 3, (250, 250, 246, 255), (220, 220, 214, 255), 2)))
    for name, (first_name, colour, motif, groups) in ITEMS.items():
        (stickers / f"{name}_128x128.dds").write_bytes(dds(128, 128, sticker(128, colour, motif)))
        (stickers / f"{name}.dds").write_bytes(dds(32, 32, sticker(32, colour, motif)))
        (items / f"{name}.xml").write_text(
            '<?xml version="1.0"?>\n'
            "<!-- A demo item of the inventory picker; written by tools/content/make_gui_widgets.py. -->\n"
            "<Definition>\n"
            f'\t<Attribute type="string" name="Category" value="Item" />\n'
            f'\t<Attribute type="string" name="Groups" value="{groups}" />\n'
            f'\t<Attribute type="string" name="FirstName" value="{first_name}" />\n'
            f'\t<Attribute type="path" name="StickerPath" value="Content/Screens/Stickers/Items/{name}.dds" />\n'
            "</Definition>\n", encoding="utf-8")


COLOURS = {
    "Warning": (1.0, 0.62, 0.1, 1.0),
    "Danger": (0.9, 0.2, 0.15, 1.0),
    "Calm": (0.35, 0.7, 0.95, 1.0),
    "Leaf": (0.4, 0.8, 0.35, 1.0),
    # The creatures' types, as the journal tags them.
    "Fruity": (0.86, 0.3, 0.36, 1.0),
    "Sweet": (0.96, 0.6, 0.8, 1.0),
    "Leafy": (0.35, 0.7, 0.3, 1.0),
    "Spiky": (0.6, 0.4, 0.75, 1.0),
    "Glowy": (1.0, 1.0, 1.0, 1.0),
}


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    buttons = root / "Content" / "Screens" / "Buttons"
    interview = root / "Content" / "Screens" / "Interview"
    hud = root / "Content" / "Screens" / "HUD"
    editor = root / "Content" / "Models" / "Editor"
    for folder in (buttons, interview, hud, editor):
        folder.mkdir(parents=True, exist_ok=True)
    (buttons / "SettingPrevious.png").write_bytes(png(21, 21, arrow(True)))
    (buttons / "SettingNext.png").write_bytes(png(21, 21, arrow(False)))
    (buttons / "SettingMeter.png").write_bytes(png(120, 21, rounded_bar(120, 21, 4)))
    (buttons / "OptionCycleHighlight.png").write_bytes(png(256, 64, sheet(256, 64)))
    (buttons / "RemapDelete.png").write_bytes(png(32, 32, cross(32)))
    (buttons / "SettingMeterOutline.png").write_bytes(png(120, 21, outline(120, 21, 2)))
    (buttons / "BackButton1.png").write_bytes(png(35, 29, back_icon(35, 29, True)))
    (buttons / "BackButton2.png").write_bytes(png(35, 29, back_icon(35, 29, False)))
    (interview / "InterviewHighlight.dds").write_bytes(write_dds.uncompressed(128, 32, soft_highlight(128, 32)))
    (interview / "StrokeSliceable.dds").write_bytes(write_dds.uncompressed(64, 64, rounded_bar(64, 64, 20)))
    (hud / "TextStrikethrough.dds").write_bytes(write_dds.uncompressed(32, 8, rounded_bar(32, 8, 3)))
    width, sheet_pixels = skip_prompt_sheet(64, 11)
    (hud / "SkipCutscene.dds").write_bytes(write_dds.uncompressed(width, 64, sheet_pixels))
    (hud / "SkipCutscene.xml").write_text(
        '<?xml version="1.0"?>\n'
        "<!-- The skip prompt's frames: how long skip is held (0 to 9), refused (10). -->\n"
        f'<SpriteAnimation file="Content/Screens/HUD/SkipCutscene.dds">\n'
        f'\t<Sprite x="0" y="0" width="64" height="64" overallWidth="{width}" overallHeight="64" frameCount="11" fps="9" />\n'
        "</SpriteAnimation>\n")
    (editor / "Black.dds").write_bytes(write_dds.uncompressed(4, 4, [(0, 0, 0, 255)] * 16))
    dialog_pictures(root)

    lines = ['<?xml version="1.0"?>',
             "<!-- Colour names of the rich texts' /c[Name] runs; written by tools/content/make_gui_widgets.py. -->",
             "<Definition>"]
    for name, (r, g, b, a) in COLOURS.items():
        lines.append(f'\t<Attribute type="colorf" name="{name}" value="{r}, {g}, {b}, {a}" />')
    lines.append("</Definition>")
    (root / "Content" / "Definitions" / "Colors.xml").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
