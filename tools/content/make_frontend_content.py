#!/usr/bin/env python3
"""Writes the front end's pictures:

    Content/Screens/Backgrounds/ThanksForPlaying.dds   512 x 288 (16:9): a small island at sunset,
        one round tree on it, the sun halfway into a striped sea and a heart of warm dots in the
        sky; shown full screen when the demo ends
    Content/Screens/Credits/Island.dds   128 x 96: a small green island in a calm sea, shown
        in the credits unless the save's "IslandPictureHidden" is set
    Content/Config/Credits.xml   the credits: a team of twelve, two small blocks, a voice and
        the island picture

    tools/content/make_frontend_content.py [REPO_ROOT]

Everything is drawn from formulas here, so the same tool gives the same bytes."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_dds  # noqa: E402


def lerp(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def heart(x, y):
    # The implicit heart curve, scaled so that it spans about one unit.
    return (x * x + y * y - 1.0) ** 3 - x * x * y * y * y <= 0.0


def thanks_picture(width=512, height=288):
    horizon = int(height * 0.62)
    sun_x, sun_y, sun_r = width * 0.70, horizon, height * 0.16
    island_x, island_w, island_h = width * 0.30, width * 0.22, height * 0.10
    tree_x, tree_y, tree_r = island_x + width * 0.02, horizon - island_h - height * 0.09, height * 0.07
    heart_x, heart_y, heart_s = width * 0.30, height * 0.25, height * 0.11
    pixels = []
    for y in range(height):
        for x in range(width):
            if y < horizon:
                colour = lerp((54, 40, 104), (246, 164, 96), y / horizon)
                d = math.hypot(x - sun_x, y - sun_y)
                if d < sun_r:
                    colour = lerp((255, 236, 150), (255, 196, 110), d / sun_r)
                elif d < sun_r * 1.6:
                    colour = lerp((255, 210, 130), colour, (d - sun_r) / (sun_r * 0.6))
                # A heart of dots: every fourth pixel inside the curve.
                hx, hy = (x - heart_x) / heart_s, (heart_y - y) / heart_s
                if x % 4 < 2 and y % 4 < 2 and heart(hx, hy):
                    colour = (255, 120, 140)
            else:
                depth = (y - horizon) / (height - horizon)
                colour = lerp((220, 130, 110), (30, 60, 110), depth)
                # The sun's path on the water: broken bright stripes under it.
                if abs(x - sun_x) < sun_r * (1.0 - depth * 0.6) and (y // 3) % 2 == 0:
                    colour = lerp(colour, (255, 214, 140), 0.7)
            # The island: a low mound on the horizon with a tree.
            dx = (x - island_x) / island_w
            if abs(dx) < 1.0 and horizon - island_h * (1.0 - dx * dx) <= y <= horizon + 2:
                colour = (40, 58, 46)
            if tree_x - 2 <= x <= tree_x + 2 and tree_y <= y <= horizon - island_h * 0.8:
                colour = (52, 36, 30)
            if math.hypot(x - tree_x, y - tree_y) < tree_r:
                colour = (34, 70, 48)
            pixels.append(colour + (255,))
    return write_dds.dxt1(width, height, pixels)


def island_picture(width=128, height=96):
    horizon = height * 0.55
    pixels = []
    for y in range(height):
        for x in range(width):
            if y < horizon:
                colour = lerp((120, 180, 230), (210, 232, 246), y / horizon)
            else:
                colour = lerp((60, 140, 180), (24, 70, 120), (y - horizon) / (height - horizon))
            dx, dy = (x - width * 0.5) / (width * 0.3), (y - horizon) / (height * 0.18)
            if dx * dx + dy * dy < 1.0 and y <= horizon + 3:
                colour = lerp((70, 150, 70), (200, 190, 130), dx * dx + dy * dy)
            pixels.append(colour + (255,))
    return write_dds.dxt1(width, height, pixels)


# Invented names only: the team that made this game.
TEAM = ["Ana Pellworth", "Bram Oyelaran", "Cass Delmare", "Dario Finchley", "Edda Marrow",
        "Felix Quenby", "Greta Hollis", "Hugo Tarrant", "Ines Vallory", "Jory Kestrel",
        "Kaia Brennick", "Lev Ostrander"]


def credits_xml():
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<Credits>",
        '  <Credit title="Made by" names="%s"/>' % ",".join(TEAM),
        '  <Credit title="Music and sound" names="Mira Solberg,Tobin Achterberg"/>',
        '  <Credit title="Voices" names=""/>',
        '  <Voice character="The Lighthouse Keeper" names="Rosalind Harrowgate"/>',
        '  <Image path="Content/Screens/Credits/Island.dds" width="384" height="288" cropHeight="300"'
        ' hideIf="IslandPictureHidden"/>',
        '  <Credit title="Thank you" names="Everyone who played"/>',
        "</Credits>",
        "",
    ]
    return "\n".join(lines).encode("utf-8")


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Screens" / "Backgrounds"
    out.mkdir(parents=True, exist_ok=True)
    (out / "ThanksForPlaying.dds").write_bytes(thanks_picture())
    credits = root / "Content" / "Screens" / "Credits"
    credits.mkdir(parents=True, exist_ok=True)
    (credits / "Island.dds").write_bytes(island_picture())
    config = root / "Content" / "Config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "Credits.xml").write_bytes(credits_xml())


if __name__ == "__main__":
    main()
