#!/usr/bin/env python3
"""Writes the front end's pictures:

    Content/Screens/Backgrounds/ThanksForPlaying.dds   512 x 288 (16:9): a small island at sunset,
        one round tree on it, the sun halfway into a striped sea and a heart of warm dots in the
        sky; shown full screen when the demo ends
    Content/Screens/Credits/Island.dds   128 x 96: a small green island in a calm sea, shown
        in the credits unless the save's "IslandPictureHidden" is set
    Content/Config/Credits.xml   the credits: a team of twelve, two small blocks, a voice and
        the island picture; its headings are keys of Content/Language/*/SubstituteLiterals.xml
    Content/Screens/Backgrounds/MainTitle.dds   512 x 256: the title card on the menu level's
        billboard (the root screen fades it in with the main menu)
    Content/Screens/Objects/Box01.dds, BoxOutline01.dds   a white rounded card and its outline
        alone (tinted by the save-slot cards)
    Content/Models/Editor/TransWhite.dds   white, fully transparent (a card without a picture)
    Content/Screens/HUD/SaveBlorvin.dds, SaveMunchkit.dds and their *Outline.dds   white
        silhouettes of a round resident and of a bun-like creature, and dark outlines over them
    Content/Screens/HUD/LoadingAnimation.xml and .dds   the waiting popup's eight-frame flip-book
    Content/Font/Debug.xml and .dds   the plain bitmap font of the install warning
    Content/Screens/Journal/Levels/<level>.dds   256 x 144: a painted card for every level of
        Content/Config/Levels.xml that is not hidden, shown on the save-slot cards
    Content/Language/*/StringLiterals.xml   the front end's texts in both demo languages
    Content/Language/*/Notifications.xml   the notice that a save could not be written

    tools/content/make_frontend_content.py [REPO_ROOT]

Everything is drawn from formulas here, so the same tool gives the same bytes."""
import colorsys
import math
import re
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_bitmap_font  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import add_lines, write_string_literals  # noqa: E402
from make_hud_content import CLEAR, WHITE, Canvas, save  # noqa: E402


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


# The credits' headings in each language: the credits file names them by key, the people by name.
CREDIT_TEXTS = {
    "English": {"$CreditsMadeBy": "Made by", "$CreditsSound": "Music and sound", "$CreditsVoices": "Voices",
                "$CreditsKeeper": "The Lighthouse Keeper", "$CreditsThanks": "Thank you",
                "$CreditsEveryone": "Everyone who played"},
    "Russian": {"$CreditsMadeBy": "Авторы игры", "$CreditsSound": "Музыка и звук", "$CreditsVoices": "Голоса",
                "$CreditsKeeper": "Смотритель маяка", "$CreditsThanks": "Спасибо",
                "$CreditsEveryone": "Всем, кто играл"},
}


def substitute_id(line):
    found = re.search(r'<SubstituteLiteral id="([^"]+)"', line)
    return found.group(1) if found else None


def write_credit_texts(root):
    from xml.sax.saxutils import quoteattr
    made = []
    for language, texts in CREDIT_TEXTS.items():
        rows = {key: "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr(key), quoteattr(text))
                for key, text in texts.items()}
        made.append(add_lines(Path(root) / "Content/Language" / language / "SubstituteLiterals.xml",
                              "</SubstituteLiterals>", rows, substitute_id))
    return made


def credits_xml():
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<Credits>",
        '  <Credit title="$CreditsMadeBy" names="%s"/>' % ",".join(TEAM),
        '  <Credit title="$CreditsSound" names="Mira Solberg,Tobin Achterberg"/>',
        '  <Credit title="$CreditsVoices" names=""/>',
        '  <Voice character="$CreditsKeeper" names="Rosalind Harrowgate"/>',
        '  <Image path="Content/Screens/Credits/Island.dds" width="384" height="288" cropHeight="300"'
        ' hideIf="IslandPictureHidden"/>',
        '  <Credit title="$CreditsThanks" names="$CreditsEveryone"/>',
        "</Credits>",
        "",
    ]
    return "\n".join(lines).encode("utf-8")


# ---- the menu level's title card ----------------------------------------------------------------

def title_card(width=512, height=256):
    """A night-blue banner with a crescent moon, three stars and a wavy ribbon under them."""
    c = Canvas(width, height)
    c.box(8, 8, width - 8, height - 8, (24, 30, 70, 235), 36)
    c.box(8, 8, width - 8, height - 8, (120, 140, 220, 60), 36)
    c.box(20, 20, width - 20, height - 20, (30, 40, 92, 255), 26)
    c.disc(150, 110, 58, (250, 232, 160, 255))
    c.disc(176, 92, 52, (30, 40, 92, 255))
    for sx, sy, r in ((300, 70, 9), (360, 120, 6), (420, 80, 11)):
        c.polygon([(sx, sy - r * 2), (sx + r * 0.6, sy - r * 0.6), (sx + r * 2, sy), (sx + r * 0.6, sy + r * 0.6),
                   (sx, sy + r * 2), (sx - r * 0.6, sy + r * 0.6), (sx - r * 2, sy), (sx - r * 0.6, sy - r * 0.6)],
                  (255, 240, 190, 255))
    for k in range(40):
        x0, x1 = 60 + k * 10, 70 + k * 10
        c.line(x0, 190 + 12 * math.sin(k * 0.5), x1, 190 + 12 * math.sin((k + 1) * 0.5), 14, (226, 96, 110, 255))
    return c


# ---- the save-slot cards ---------------------------------------------------------------------------

def card(size=256, radius=40):
    c = Canvas(size, size)
    c.box(4, 4, size - 4, size - 4, WHITE, radius)
    return c


def card_outline(size=256, radius=40, width=10):
    c = Canvas(size, size)
    c.box(4, 4, size - 4, size - 4, WHITE, radius)
    inner = radius - width
    hole = Canvas(size, size)
    hole.box(4 + width, 4 + width, size - 4 - width, size - 4 - width, WHITE, inner)
    c.pixels = [(r, g, b, max(0, a - h[3])) for (r, g, b, a), h in zip(c.pixels, hole.pixels)]
    return c


def trans_white(size=4):
    return Canvas(size, size, (255, 255, 255, 0))


def resident_icon(colour, size=128):
    """A round resident: a ball of a body with two arms, two feet and a tuft."""
    c = Canvas(size, size)
    c.line(36, 70, 14, 52, 14, colour)
    c.line(92, 70, 114, 52, 14, colour)
    c.box(36, 96, 56, 120, colour, 8)
    c.box(72, 96, 92, 120, colour, 8)
    c.line(64, 22, 56, 8, 8, colour)
    c.line(64, 22, 74, 8, 8, colour)
    c.disc(64, 66, 42, colour)
    return c


def creature_icon(colour, size=128):
    """A small bun: a wide low dome with two ear nubs and stubby feet."""
    c = Canvas(size, size)
    c.disc(42, 44, 14, colour)
    c.disc(86, 44, 14, colour)
    c.box(34, 98, 52, 116, colour, 7)
    c.box(76, 98, 94, 116, colour, 7)
    c.shape(lambda x, y: max(math.hypot((x - 64) / 52.0, (y - 84) / 44.0) - 1.0, y - 104) * 40,
            (12, 40, 116, 106), colour)
    return c


def outline_of(silhouette, width=5, colour=(30, 30, 40, 255)):
    """The silhouette's rim: pixels of it within width of its edge, and the face marks."""
    w, h = silhouette.width, silhouette.height
    inside = [a >= 128 for (_, _, _, a) in silhouette.pixels]
    out = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            if not inside[y * w + x]:
                continue
            rim = any(not (0 <= x + dx < w and 0 <= y + dy < h) or not inside[(y + dy) * w + x + dx]
                      for dx, dy in ((width, 0), (-width, 0), (0, width), (0, -width),
                                     (width * 7 // 10, width * 7 // 10), (-width * 7 // 10, width * 7 // 10),
                                     (width * 7 // 10, -width * 7 // 10), (-width * 7 // 10, -width * 7 // 10)))
            if rim:
                out.pixels[y * w + x] = colour
    return out


def icons():
    resident = resident_icon(WHITE)
    resident_lines = outline_of(resident)
    resident_lines.disc(50, 58, 6, (30, 30, 40, 255))
    resident_lines.disc(78, 58, 6, (30, 30, 40, 255))
    resident_lines.line(52, 80, 76, 80, 4, (30, 30, 40, 255))
    creature = creature_icon(WHITE)
    creature_lines = outline_of(creature)
    creature_lines.disc(52, 78, 5, (30, 30, 40, 255))
    creature_lines.disc(76, 78, 5, (30, 30, 40, 255))
    creature_lines.disc(64, 90, 3, (30, 30, 40, 255))
    return {"SaveBlorvin": resident, "SaveBlorvinOutline": resident_lines,
            "SaveMunchkit": creature, "SaveMunchkitOutline": creature_lines}


# ---- the waiting popup's flip-book ---------------------------------------------------------------------

LOADING_FRAMES = 8


def loading_frame(k, size=128):
    """Eight dots in a ring; the lit one runs round, the two behind it fade."""
    c = Canvas(size, size)
    for n in range(LOADING_FRAMES):
        a = 2 * math.pi * n / LOADING_FRAMES - math.pi / 2
        behind = (k - n) % LOADING_FRAMES
        level = 255 if behind == 0 else 170 if behind == 1 else 110 if behind == 2 else 60
        c.disc(size / 2 + 40 * math.cos(a), size / 2 + 40 * math.sin(a), 11 if behind == 0 else 9,
               (255, 255, 255, level))
    return c


def loading_animation(root, path="Content/Screens/HUD/LoadingAnimation.xml", fps=12):
    frames = [loading_frame(k) for k in range(LOADING_FRAMES)]
    size = frames[0].width
    sheet = Canvas(size * len(frames), size)
    for k, frame in enumerate(frames):
        for y in range(size):
            sheet.pixels[y * sheet.width + k * size:y * sheet.width + (k + 1) * size] = \
                frame.pixels[y * size:(y + 1) * size]
    texture = path[:-4] + ".dds"
    made = [save(root, texture, sheet)]
    xml = root / path
    xml.write_text('<?xml version="1.0"?>\n'
                   '<!-- The waiting popup. Written by tools/content/make_frontend_content.py. -->\n'
                   '<SpriteAnimation file="%s">\n\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" '
                   'overallHeight="%d" frameCount="%d" fps="%d" />\n</SpriteAnimation>\n'
                   % (texture, size, size, sheet.width, size, len(frames), fps), encoding="utf-8")
    return made + [xml]


def debug_font(root):
    folder = root / "Content" / "Font"
    folder.mkdir(parents=True, exist_ok=True)
    texture, entries = make_bitmap_font.build()
    (folder / "Debug.dds").write_bytes(texture)
    out = folder / "Debug.xml"
    out.write_text(make_bitmap_font.xml(entries, "Debug.dds"), encoding="utf-8")
    return [folder / "Debug.dds", out]


# ---- a picture per listed level -------------------------------------------------------------------------

def listed_levels(root):
    """The paths of Content/Config/Levels.xml's levels that are not hidden, in list order."""
    tree = ElementTree.parse(root / "Content" / "Config" / "Levels.xml")
    return [level.get("path") for level in tree.getroot().iter("Level")
            if level.get("path") and level.get("isHidden", "0") not in ("1", "true")]


def hsv(h, s, v):
    return tuple(int(round(c * 255)) for c in colorsys.hsv_to_rgb(h % 1.0, s, v)) + (255,)


def level_picture(index, width=256, height=144):
    """Sky and land in a hue of their own, and one of six motifs: hills, trees, crates, a pond,
    a tower or stones, all chosen by the number given (the level name's checksum)."""
    hue = (index * 0.618034) % 1.0
    sky_top, sky_low = hsv(hue, 0.45, 0.55), hsv(hue + 0.05, 0.25, 0.95)
    land = hsv(hue + 0.33, 0.55, 0.55)
    mark = hsv(hue + 0.5, 0.7, 0.85)
    c = Canvas(width, height)
    horizon = int(height * (0.55 + 0.1 * ((index * 3) % 4) / 3.0))
    for y in range(height):
        t = min(1.0, y / float(horizon))
        row = tuple(int(round(a + (b - a) * t)) for a, b in zip(sky_top, sky_low)) if y < horizon else land
        c.pixels[y * width:(y + 1) * width] = [row] * width
    c.disc(width * (0.15 + 0.7 * ((index * 5) % 7) / 6.0), height * 0.22, 14, (255, 240, 200, 255))
    motif = index % 6
    if motif == 0:
        for k in range(3):
            c.disc(40 + k * 85, horizon + 30, 55 - k * 8, hsv(hue + 0.3 + k * 0.04, 0.5, 0.45 + k * 0.08))
    elif motif == 1:
        for k in range(5):
            x = 24 + k * 52
            c.box(x - 4, horizon - 18, x + 4, horizon + 6, (90, 60, 40, 255))
            c.disc(x, horizon - 30, 18, hsv(hue + 0.3, 0.6, 0.4 + 0.05 * k))
    elif motif == 2:
        for k in range(4):
            x = 40 + k * 55
            c.box(x, horizon - 28 - (k % 2) * 12, x + 34, horizon + 6, mark, 3)
            c.line(x + 4, horizon - 24 - (k % 2) * 12, x + 30, horizon + 2, 3, (60, 40, 30, 255))
    elif motif == 3:
        c.shape(lambda x, y: math.hypot((x - width / 2) / 90.0, (y - horizon - 24) / 16.0) * 16 - 16,
                (30, horizon, width - 30, height), hsv(hue + 0.55, 0.6, 0.8))
    elif motif == 4:
        c.box(width * 0.6, horizon - 55, width * 0.6 + 30, horizon + 4, mark, 2)
        c.polygon([(width * 0.6 - 8, horizon - 55), (width * 0.6 + 15, horizon - 76), (width * 0.6 + 38, horizon - 55)],
                  hsv(hue + 0.6, 0.6, 0.6))
    else:
        for k in range(6):
            c.disc(30 + k * 40, horizon + 10 + (k % 3) * 10, 10 + (k * 7) % 9, hsv(hue, 0.1, 0.55 + 0.05 * (k % 3)))
    c.box(0, 0, width, 6, (0, 0, 0, 60))
    pixels = [p[:3] + (255,) for p in c.pixels]
    return write_dds.dxt1(width, height, pixels)


def level_pictures(root):
    folder = root / "Content" / "Screens" / "Journal" / "Levels"
    folder.mkdir(parents=True, exist_ok=True)
    made = []
    for path in listed_levels(root):
        # The number comes from the level's name, not its place in the list, so that a level
        # listed or moved elsewhere leaves the other pictures as they are.
        out = folder / (Path(path).stem + ".dds")
        out.write_bytes(level_picture(zlib.crc32(out.stem.encode("utf-8")) % 997))
        made.append(out)
    return made


# ---- texts ---------------------------------------------------------------------------------------------

STRINGS = {
    "English": {
        0: "Play", 1: "Continue", 2: "Load", 4: "Options", 6: "Quit", 7: "New game", 95: "Credits", 126: "OK",
        162: "Copy from storage", 426: "Empty", 1001: "Load a game", 1002: "Choose a slot",
        1003: "This slot holds a game. Start over in it?",
        1019: "Press $InputMenuConfirm to start",
        1050: "The stored copy will be replaced. Go on?", 1051: "The game was copied to storage.",
        1052: "The copy did not work.", 1054: "Reading the stored games took too long.", 1055: "Damaged save",
    },
    "Russian": {
        0: "Играть", 1: "Продолжить", 2: "Загрузить", 4: "Настройки", 6: "Выход", 7: "Новая игра", 95: "Авторы",
        126: "ОК", 162: "Скопировать из хранилища", 426: "Пусто", 1001: "Загрузить игру", 1002: "Выберите ячейку",
        1003: "В этой ячейке есть игра. Начать заново?",
        1019: "Нажмите $InputMenuConfirm, чтобы начать",
        1050: "Копия в хранилище будет заменена. Продолжить?", 1051: "Игра скопирована в хранилище.",
        1052: "Скопировать не удалось.", 1054: "Чтение сохранённых игр заняло слишком много времени.",
        1055: "Сохранение повреждено",
    },
}


def write_strings(root):
    return write_string_literals(root, STRINGS)


# Shown at the top of the screen when a save could not be written; the log names the file and why.
SAVE_FAILED = {
    "English": "The game could not be saved. Check that the save folder can be written and the disk has room."
               " Your progress is kept and saved at the next chance.",
    "Russian": "Не удалось сохранить игру. Проверьте, что в папку сохранений можно писать и на диске есть место."
               " Прогресс не потерян и будет сохранён при следующей возможности.",
}


def notification_name(line):
    found = re.search(r'<Notification name="([^"]+)"', line)
    return found.group(1) if found else None


def write_notifications(root):
    from xml.sax.saxutils import quoteattr
    made = []
    for language, text in SAVE_FAILED.items():
        rows = {"SaveFailed": '  <Notification name="SaveFailed" device="Mouse" text=%s textFont="MenuMedium"'
                              ' textFontSize="30"/>\n  <Notification name="SaveFailed" device="Gamepad"/>'
                              % quoteattr(text)}
        made.append(add_lines(Path(root) / "Content/Language" / language / "Notifications.xml", "</Notifications>",
                              rows, notification_name))
    return made


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    out = root / "Content" / "Screens" / "Backgrounds"
    out.mkdir(parents=True, exist_ok=True)
    (out / "ThanksForPlaying.dds").write_bytes(thanks_picture())
    save(root, "Content/Screens/Backgrounds/MainTitle.dds", title_card())
    credits = root / "Content" / "Screens" / "Credits"
    credits.mkdir(parents=True, exist_ok=True)
    (credits / "Island.dds").write_bytes(island_picture())
    config = root / "Content" / "Config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "Credits.xml").write_bytes(credits_xml())
    save(root, "Content/Screens/Objects/Box01.dds", card())
    save(root, "Content/Screens/Objects/BoxOutline01.dds", card_outline())
    if not (root / "Content/Models/Editor/TransWhite.dds").exists():
        save(root, "Content/Models/Editor/TransWhite.dds", trans_white())
    for name, canvas in icons().items():
        save(root, "Content/Screens/HUD/%s.dds" % name, canvas)
    loading_animation(root)
    debug_font(root)
    level_pictures(root)
    write_strings(root)
    write_notifications(root)
    write_credit_texts(root)


if __name__ == "__main__":
    main()
