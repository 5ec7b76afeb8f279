#!/usr/bin/env python3
"""Writes the loading screen's images under Content/Textures/Loading:

    LoadingSplash.dds    256 x 144 (16:9) start-up splash: a dusk sky over rolling hills,
                         with a ring of small dots for a sun
    LoadingGradient.dds  256 x 144 background of level changes: a soft vertical gradient
    Attributions.dds     256 x 128 pale panel with the credits of the libraries the game
                         runs on, in dark capitals of a 5 x 7 pixel font drawn at twice
                         its size, on transparent corners

    tools/content/make_loading_textures.py [REPO_ROOT]

Everything is drawn from formulas here, so the same tool gives the same bytes."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def splash(width=256, height=144):
    top, bottom = (38, 44, 96), (226, 140, 92)
    hill_near, hill_far = (46, 92, 58), (78, 120, 84)
    pixels = []
    for y in range(height):
        sky = lerp(top, bottom, y / (height - 1))
        for x in range(width):
            colour = sky
            far = height * 0.66 + 8 * math.sin(x / 23.0)
            near = height * 0.78 + 10 * math.sin(x / 37.0 + 1.3)
            dx, dy = x - width * 0.7, y - height * 0.42
            if abs(math.hypot(dx, dy) - 14) < 2.0:
                colour = (250, 220, 150)
            if y > far:
                colour = hill_far
            if y > near:
                colour = hill_near
            pixels.append(colour + (255,))
    return width, height, pixels


def gradient(width=256, height=144):
    pixels = []
    for y in range(height):
        row = lerp((214, 226, 240), (150, 178, 214), y / (height - 1))
        pixels.extend([row + (255,)] * width)
    return width, height, pixels


# A 5 x 7 pixel font: seven rows of five columns per character, "#" for ink.
GLYPHS = {
    "A": (" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"),
    "B": ("#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "),
    "C": (" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "),
    "D": ("#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "),
    "E": ("#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"),
    "F": ("#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "),
    "G": (" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"),
    "H": ("#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"),
    "I": (" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "),
    "J": ("  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "),
    "K": ("#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"),
    "L": ("#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"),
    "M": ("#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"),
    "N": ("#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"),
    "O": (" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "),
    "P": ("#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "),
    "Q": (" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"),
    "R": ("#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"),
    "S": (" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "),
    "T": ("#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "),
    "U": ("#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "),
    "V": ("#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "),
    "W": ("#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "),
    "X": ("#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"),
    "Y": ("#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "),
    "Z": ("#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"),
    "0": (" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "),
    "1": ("  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "),
    "2": (" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"),
    "3": ("#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "),
    "&": (" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"),
    ",": ("     ", "     ", "     ", "     ", "     ", "  #  ", " #   "),
    ".": ("     ", "     ", "     ", "     ", "     ", "     ", "  #  "),
    " ": ("     ",) * 7,
}

# What the start-up splash credits: the libraries under the game and the font of its texts.
CREDITS = (
    "MADE WITH",
    "IRRLICHT ENGINE",
    "BULLET PHYSICS, SDL2",
    "FREETYPE, LIBSNDFILE",
    "RECAST & DETOUR",
    "DEJAVU FONTS",
)


def attributions(width=256, height=128, scale=2):
    cell_w, cell_h = 6 * scale, 9 * scale
    ink = set()
    top = (height - cell_h * len(CREDITS)) // 2 + scale
    for row, line in enumerate(CREDITS):
        left = (width - cell_w * len(line) + scale) // 2
        for column, character in enumerate(line):
            glyph = GLYPHS[character]
            for gy, bits in enumerate(glyph):
                for gx, bit in enumerate(bits):
                    if bit != "#":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            ink.add((left + column * cell_w + gx * scale + sx, top + row * cell_h + gy * scale + sy))
    pixels = []
    for y in range(height):
        for x in range(width):
            if min(x, width - 1 - x) + min(y, height - 1 - y) < 6:
                pixels.append((0, 0, 0, 0))
            elif (x, y) in ink:
                pixels.append((40, 40, 48, 255))
            else:
                pixels.append((245, 245, 240, 200))
    return width, height, pixels


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Textures" / "Loading"
    out.mkdir(parents=True, exist_ok=True)
    for name, maker in (("LoadingSplash.dds", splash), ("LoadingGradient.dds", gradient),
                        ("Attributions.dds", attributions)):
        width, height, pixels = maker()
        (out / name).write_bytes(write_dds.uncompressed(width, height, pixels))
        print(out / name)


if __name__ == "__main__":
    main()
