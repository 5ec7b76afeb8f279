#!/usr/bin/env python3
"""Writes Content/Fonts/SignFont.xml and SignFont.dds: a blocky bitmap font for level signs,
drawn here from a 5 x 7 pixel design scaled three times (white, coverage in alpha, so the text
colour comes from the vertices). Lower-case letters share the capitals' shapes. The XML is the
bitmap-font description the game reads: a "Texture" element and one "c" element per character
with its rectangle ("left, top, right, bottom"), texture index and the pixels after it.

    tools/content/make_bitmap_font.py [REPO_ROOT]"""
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

SCALE = 3
CELL_W, CELL_H = 5 * SCALE, 7 * SCALE
PITCH_X, PITCH_Y = CELL_W + 3, CELL_H + 3
SIZE = 256
SPACING = 3  # pixels after every character

# Rows top to bottom, "#" set.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    ":": [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "=": [".....", ".....", "#####", ".....", "#####", ".....", "....."],
    "'": ["..#..", "..#..", ".#...", ".....", ".....", ".....", "....."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    "(": ["...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."],
    ")": [".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."],
    "%": ["##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"],
    "$": ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    "<": ["...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."],
    ">": [".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."],
    " ": ["....."] * 7,
}


def characters():
    """(character, shape) in texture order; lower case reuses the capitals."""
    order = list(GLYPHS.items())
    order += [(c.lower(), shape) for c, shape in GLYPHS.items() if c.isalpha()]
    return order


def build():
    pixels = [[(255, 255, 255, 0)] * SIZE for _ in range(SIZE)]
    per_row = SIZE // PITCH_X
    entries = []
    for n, (char, shape) in enumerate(characters()):
        left = 1 + (n % per_row) * PITCH_X
        top = 1 + (n // per_row) * PITCH_Y
        assert top + CELL_H < SIZE, "the texture is full"
        for row, line in enumerate(shape):
            for col, bit in enumerate(line):
                if bit != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        pixels[top + row * SCALE + dy][left + col * SCALE + dx] = (255, 255, 255, 255)
        width = CELL_W if char != " " else 3 * SCALE
        entries.append((char, (left, top, left + width, top + CELL_H)))
    flat = [p for row in pixels for p in row]
    return write_dds.uncompressed(SIZE, SIZE, flat), entries


def xml(entries, texture_name):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<font type="bitmap">',
             f'  <Texture index="0" filename="{texture_name}" hasAlpha="true" />']
    for char, (l, t, r, b) in entries:
        lines.append(f'  <c c={quoteattr(char)} r="{l}, {t}, {r}, {b}" i="0" u="0" o="{SPACING}" />')
    lines.append("</font>")
    return "\n".join(lines) + "\n"


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    folder = root / "Content" / "Fonts"
    folder.mkdir(parents=True, exist_ok=True)
    texture, entries = build()
    (folder / "SignFont.dds").write_bytes(texture)
    (folder / "SignFont.xml").write_text(xml(entries, "SignFont.dds"), encoding="utf-8")
    print(folder / "SignFont.xml")


if __name__ == "__main__":
    main()
