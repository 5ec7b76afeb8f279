#!/usr/bin/env python3
"""Writes the pictures of the menu lists and the dialog boxes:

    tools/content/make_gui_menus.py [REPO_ROOT]

The menu lists' up and down arrows, the notice box's alert sign, the key-remap screen's add and
delete icons and the plain white square that tinted bars (the menu footer) stretch. Everything is drawn from plain shapes."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402
from make_gui_widgets import CLEAR, WHITE, png, shape  # noqa: E402


def list_arrow(width, height, pointing_up):
    """A flat chevron centred in a wide, low strip."""
    def inside(x, y):
        u = (height - y) if pointing_up else y
        return WHITE if abs(x - width / 2) <= u * 1.6 and 2 <= u <= height - 2 else CLEAR
    return shape(width, height, inside)


def alert(size):
    """A warm disc with a white exclamation mark."""
    centre = size / 2
    amber = (242, 178, 60, 255)

    def inside(x, y):
        if (x - centre) ** 2 + (y - centre) ** 2 > (centre - 1) ** 2:
            return CLEAR
        bar = abs(x - centre) <= size * 0.07 and size * 0.2 <= y <= size * 0.6
        dot = (x - centre) ** 2 + (y - size * 0.74) ** 2 <= (size * 0.08) ** 2
        return WHITE if bar or dot else amber
    return shape(size, size, inside)


def remap_icon(size, deleting):
    """A disc with a white plus (add) or a white cross (delete)."""
    centre = size / 2
    fill = (196, 64, 56, 255) if deleting else (41, 134, 188, 255)
    arm = size * 0.3
    half = size * 0.07

    def inside(x, y):
        if (x - centre) ** 2 + (y - centre) ** 2 > (centre - 1) ** 2:
            return CLEAR
        u, v = x - centre, y - centre
        if deleting:  # the plus turned a quarter of a right angle further
            u, v = (u + v) * 0.7071, (u - v) * 0.7071
        bar = (abs(u) <= arm and abs(v) <= half) or (abs(v) <= arm and abs(u) <= half)
        return WHITE if bar else fill
    return shape(size, size, inside)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    objects = root / "Content" / "Screens" / "Objects"
    gui = root / "Content" / "GUI"
    editor = root / "Content" / "Models" / "Editor"
    buttons = root / "Content" / "Screens" / "Buttons"
    for folder in (objects, gui, editor, buttons):
        folder.mkdir(parents=True, exist_ok=True)
    (objects / "ListUpButton.png").write_bytes(png(64, 16, list_arrow(64, 16, True)))
    (objects / "ListDownButton.png").write_bytes(png(64, 16, list_arrow(64, 16, False)))
    (gui / "Alert.png").write_bytes(png(64, 64, alert(64)))
    (editor / "White.dds").write_bytes(write_dds.uncompressed(4, 4, [WHITE] * 16))
    (buttons / "RemapAdd.dds").write_bytes(write_dds.uncompressed(32, 32, remap_icon(32, False)))
    (buttons / "RemapDelete.dds").write_bytes(write_dds.uncompressed(32, 32, remap_icon(32, True)))


if __name__ == "__main__":
    main()
