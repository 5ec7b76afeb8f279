#!/usr/bin/env python3
"""Writes the emoji stickers that texts can show inline ("/e[Name]/e"), the definition that
lists them, and the table of characters that texts show as one of them instead of the font's
glyph (Content/Definitions/PictureCharacters.xml):

    tools/content/make_emoji.py [REPO_ROOT]

Each sticker is a 32x32 face drawn from circles: a coloured disc, two eyes and a mouth."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402

SIZE = 32
# name: (face colour, mouth: "frown", "smile" or "open")
FACES = {
    "Angry": ((214, 64, 48, 255), "frown"),
    "Love": ((240, 120, 170, 255), "smile"),
    "Scared": ((110, 150, 230, 255), "open"),
    "Sun": ((250, 200, 60, 255), "smile"),
}

# Characters the texts show as an emoji: code point -> emoji name. The journal tutorial's last
# note ends in U+03FC, which stands for a happy face, not for the Greek letter the font has there.
PICTURE_CHARACTERS = {0x03FC: "Love"}


def face(colour, mouth):
    dark = (40, 28, 24, 255)
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            cx, cy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
            r2 = cx * cx + cy * cy
            pixel = (0, 0, 0, 0)
            if r2 <= 15 * 15:
                pixel = colour
                for ex in (-5.5, 5.5):
                    if (cx - ex) ** 2 + (cy + 4) ** 2 <= 2.5 ** 2:
                        pixel = dark
                if mouth == "open" and cx * cx + (cy - 6) ** 2 <= 3.5 ** 2:
                    pixel = dark
                if mouth in ("smile", "frown") and abs(cx) <= 7:
                    bend = (cx * cx) / 14.0
                    line = 9 - bend if mouth == "smile" else 5 + bend  # y runs down: a smile's corners rise
                    if abs(cy - line) <= 1.2:
                        pixel = dark
            pixels.append(pixel)
    return pixels


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    folder = root / "Content" / "Screens" / "Stickers" / "Emoji"
    folder.mkdir(parents=True, exist_ok=True)
    lines = ['<?xml version="1.0"?>', "<!-- Stickers that texts show inline; written by tools/content/make_emoji.py. -->",
             "<Definition>"]
    for name, (colour, mouth) in FACES.items():
        file_name = "Emoji" + name.replace("_", "") + ".dds"
        (folder / file_name).write_bytes(write_dds.uncompressed(SIZE, SIZE, face(colour, mouth)))
        lines.append(f'\t<Attribute type="path" name="{name}" value="Content/Screens/Stickers/Emoji/{file_name}" />')
    lines.append("</Definition>")
    (root / "Content" / "Definitions" / "Emoji.xml").write_text("\n".join(lines) + "\n")
    table = ['<?xml version="1.0"?>',
             "<!-- Characters that texts show as an emoji of Emoji.xml; written by tools/content/make_emoji.py. -->",
             "<Definition>"]
    for code, name in sorted(PICTURE_CHARACTERS.items()):
        if name not in FACES:
            raise SystemExit(f"U+{code:04X} names the emoji {name}, which is not drawn here")
        table.append(f'\t<Attribute type="string" name="U+{code:04X}" value="{name}" />')
    table.append("</Definition>")
    (root / "Content" / "Definitions" / "PictureCharacters.xml").write_text("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
