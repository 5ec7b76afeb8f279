#!/usr/bin/env python3
"""Writes the art and sounds of the HUD's corner panels, tool wheel, countdown stickers and
capture card, and adds their tour to the talking green:

  Content/Screens/HUD/Bag*.dds, BlankCircle.dds,      the pack panel: the bag (and the full bag),
      InventoryFreeSpace.dds                          the "full" label's backing, a slot's white
                                                      disc and an empty slot's dashed ring
  Content/Screens/HUD/ActiveTool*.dds                 the tool panel's badge, its fill gauge and
                                                      its greyed badge
  Content/Screens/HUD/WedgeSix*.dds                   one sixth of the tool wheel (the top wedge,
                                                      solid and outlined), the pointer ring, a
  Content/Screens/HUD/ToolSelectorArrow.dds,          lure's highlight ring and the lure row's
      WheelFlavour.dds, SauceArrows.dds               left and right arrows
  Content/Screens/HUD/TimerSticker_<stage>.*          the countdown badge in green, yellow and
                                                      red: a sprite sheet and its flip-book each
  Content/Screens/NewZorb/*.dds                       the capture card's banners (a fresh catch
                                                      and a known one), the photograph's sky and
                                                      the doodled stars
  Content/Screens/Journal/LevelsBlurred/<level>.dds   a soft picture of each demo level behind
                                                      the card's photograph (and the fallback
                                                      "Forest_Inner")
  Content/Textures/Stickers/<creature>_128x128.dds    the small stickers of the listed creatures
                                                      that fill the pack panel's slots

and adds to files other makers own: the capture sounds 17 and 18 and the tool choice sound 50
(whose "TrapSelect" parameter raises the pitch per tool), with a countdown tick whose "Speed"
parameter quickens it (Content/Config/Sounds.xml, the samples in Content/Sound/Source and the
events in the demo bank, built again), and the tour's parts of the talking green
(Content/Levels/ChatterGreen.irr): a clock that runs, a countdown sign by the path and a patch
of clover where an apple is caught.

The green comes from tools/content/make_dialogue_demo.py and tools/content/make_hud_content.py
(their nodes are read from there, so this script writes the whole level again): run this one
after them, and before tools/content/make_journal_content.py, which puts its own creatures at
the head of the creature list and draws their stickers itself.

    tools/content/make_hud2_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import make_dialogue_demo as green  # noqa: E402
import make_hud_content as hud  # noqa: E402
import make_resident_sounds as tones  # noqa: E402
from irr_scene import add_lines, head, node, write_scene  # noqa: E402
from make_hud_content import BLUE, CLEAR, DARK_BLUE, GOLD, WHITE, Canvas, flip_book, save  # noqa: E402

HUD = "Content/Screens/HUD/"
CARD = "Content/Screens/NewZorb/"
BLURRED = "Content/Screens/Journal/LevelsBlurred/"
CREATURE_STICKERS = "Content/Textures/Stickers/"
CREATURE_LIST = "Content/Definitions/Munchkits.xml"
ORANGE = (246, 146, 66, 255)
DEEP_ORANGE = (219, 117, 18, 255)
SKY = (98, 167, 207, 255)


# ---- the pack panel ------------------------------------------------------------------------------------------

def bag(full):
    """A drawstring satchel; the full one bulges and is tied shut."""
    c = Canvas(128, 128)
    cloth, dark = ((214, 160, 96, 255), (120, 80, 40, 255)) if not full else ((200, 110, 90, 255),
                                                                              (110, 50, 40, 255))
    width = 44 if not full else 50
    c.disc(64, 78, width + 4, DARK_BLUE)
    c.disc(64, 78, width, cloth)
    c.polygon([(40, 46), (88, 46), (80, 26), (48, 26)], DARK_BLUE)
    c.polygon([(44, 44), (84, 44), (77, 29), (51, 29)], cloth)
    c.line(42, 46, 86, 46, 6, dark)
    if full:
        c.line(56, 40, 72, 52, 5, dark)
        c.line(72, 40, 56, 52, 5, dark)
        c.disc(50, 28, 8, (250, 220, 120, 255))
        c.disc(78, 26, 7, (140, 210, 120, 255))
    c.disc(64, 84, 10, dark)
    return c


def full_label_backing():
    c = Canvas(192, 96)
    c.box(4, 4, 188, 92, DARK_BLUE, 30)
    c.box(10, 10, 182, 86, (210, 70, 60, 255), 25)
    return c


def blank_circle():
    c = Canvas(64, 64)
    c.disc(32, 32, 30, WHITE)
    return c


def free_space():
    """A dashed ring: room for one more."""
    c = Canvas(64, 64)
    for k in range(12):
        a0 = 2 * math.pi * k / 12
        a1 = a0 + 2 * math.pi / 24
        c.line(32 + 26 * math.cos(a0), 32 + 26 * math.sin(a0), 32 + 26 * math.cos(a1), 32 + 26 * math.sin(a1), 5,
               WHITE[:3] + (220,))
    return c


# ---- the tool panel ------------------------------------------------------------------------------------------

def tool_badge(kind):
    """The round backing of the tool in hand: blue, greyed when the wheel cannot open, or the
    gauge's fill (a gold disc the panel shows through a shrinking window)."""
    c = Canvas(256, 256)
    if kind == "fill":
        c.disc(128, 128, 96, GOLD[:3] + (230,))
        return c
    edge, face = (DARK_BLUE, BLUE) if kind == "active" else ((70, 70, 76, 255), (150, 150, 158, 255))
    c.disc(128, 128, 104, edge)
    c.disc(128, 128, 96, face)
    c.ring(128, 128, 82, 4, WHITE[:3] + (150,))
    return c


# ---- the tool wheel ------------------------------------------------------------------------------------------

WHEEL = 256  # the texture's side; the wheel holder stretches it to its 600 units
OUTER, INNER = 0.48 * WHEEL, 0.19 * WHEEL


def wedge(outlined):
    """The wheel's top sixth: an annular sector from -120 to -60 degrees (screen angles, y down)
    with a small gap to its neighbours, so six of them turned by 60 degrees close the ring."""
    c = Canvas(WHEEL, WHEEL)
    centre = WHEEL / 2.0
    half = math.radians(30) - 0.02

    def sector(grow):
        def inside(x, y):
            dx, dy = x - centre, y - centre
            r = math.hypot(dx, dy)
            # The angle from straight up, and the distance to the nearer side line.
            off = abs(math.atan2(dx, -dy))
            side = r * math.sin(off - half) if off - half < math.pi / 2 else r
            return max(r - OUTER - grow, INNER - grow - r, side - grow)
        return inside
    box = (centre - OUTER, centre - OUTER, centre + OUTER, centre - INNER * 0.8)
    if outlined:
        c.shape(sector(0.0), box, WHITE)
        c.shape(sector(-5.0), box, CLEAR)
        for y in range(WHEEL):  # the inner part cleared: the outline only
            for x in range(WHEEL):
                if sector(-5.0)(x + 0.5, y + 0.5) < 0:
                    c.pixels[y * WHEEL + x] = CLEAR
    else:
        c.shape(sector(0.0), box, DARK_BLUE[:3] + (200,))
        c.shape(sector(-4.0), box, BLUE[:3] + (190,))
    return c


def selector_arrow():
    """A thin ring with a pointer at its top: the wheel turns it towards the pointer."""
    c = Canvas(256, 256)
    c.ring(128, 128, 96, 4, WHITE[:3] + (200,))
    c.polygon([(128, 6), (152, 36), (104, 36)], DARK_BLUE)
    c.polygon([(128, 13), (145, 33), (111, 33)], GOLD)
    return c


def flavour_ring():
    c = Canvas(128, 128)
    c.ring(64, 64, 56, 10, GOLD)
    c.ring(64, 64, 56, 4, WHITE)
    return c


def lure_arrows():
    c = Canvas(256, 32)
    c.polygon([(4, 16), (28, 3), (28, 29)], WHITE)
    c.polygon([(252, 16), (228, 3), (228, 29)], WHITE)
    return c


# ---- the countdown stickers ----------------------------------------------------------------------------------

STAGES = {"Green": ((90, 200, 110, 255), (30, 110, 50, 255)), "Yellow": ((250, 214, 70, 255), (170, 120, 20, 255)),
          "Red": ((236, 84, 70, 255), (130, 30, 30, 255))}
PULSE = (0.0, 0.5, 1.0, 0.5)


def timer_frame(stage, pulse):
    """A round badge with a stopwatch crown that swells a little as the frames play."""
    face, edge = STAGES[stage]
    c = Canvas(128, 128)
    r = 48 + 4 * pulse
    c.box(56, 6, 72, 20, edge, 3)
    c.line(64, 18, 64, 26, 6, edge)
    c.disc(64, 68, r + 5, edge)
    c.disc(64, 68, r, face)
    c.ring(64, 68, r - 8, 3, WHITE[:3] + (int(120 + 100 * pulse),))
    return c


def write_timer_stickers(root):
    made = []
    for stage in STAGES:
        made += flip_book(root, HUD + "TimerSticker_%s.xml" % stage, [timer_frame(stage, p) for p in PULSE],
                          4 if stage == "Green" else 6 if stage == "Yellow" else 10,
                          "The %s countdown sticker." % stage.lower())
    return made


# ---- the capture card ----------------------------------------------------------------------------------------

def banner(fresh):
    """The ribbon the creature's name is written on: orange for a fresh catch, blue for a known one."""
    c = Canvas(512, 128)
    face, edge = (ORANGE, DEEP_ORANGE) if fresh else ((41, 134, 188, 255), (13, 76, 133, 255))
    c.polygon([(4, 20), (508, 8), (500, 118), (12, 112)], edge)
    c.polygon([(16, 28), (496, 18), (490, 108), (22, 102)], face)
    for k in range(6):
        c.disc(40 + k * 86, 24 + (k % 2) * 80, 5, WHITE[:3] + (160,))
    return c


def photo_sky():
    c = Canvas(128, 128)
    for y in range(128):
        t = y / 127.0
        colour = tuple(int(round(a + (b - a) * t)) for a, b in zip(SKY[:3], (230, 244, 252))) + (255,)
        for x in range(128):
            c.pixels[y * 128 + x] = colour
    return c


def star(size):
    c = Canvas(size, size)
    centre, outer, inner = size / 2.0, size * 0.46, size * 0.2
    points = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = outer if k % 2 == 0 else inner
        points.append((centre + r * math.cos(a), centre + r * math.sin(a)))
    # A five-pointed star is not convex: draw its five points as triangles and the middle.
    for k in range(0, 10, 2):
        c.polygon([points[k], points[(k + 1) % 10], points[(k - 1) % 10]], WHITE)
    c.polygon([points[k] for k in range(1, 10, 2)], WHITE)
    return c


# ---- blurred level pictures ----------------------------------------------------------------------------------

# (sky top, sky bottom, ground, horizon at) per level: a soft picture of each place.
LEVEL_LOOKS = {"ChatterGreen": ((150, 200, 240), (220, 236, 246), (111, 138, 76), 0.55),
               "ToolDemo": ((120, 170, 230), (200, 226, 250), (96, 150, 110), 0.62),
               "Forest_Inner": ((70, 110, 80), (130, 170, 120), (60, 80, 44), 0.5)}


def blurred_level(look):
    top, bottom, ground, horizon = look
    w, h = 128, 128
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1.0)
        if t < horizon:
            colour = [a + (b - a) * t / horizon for a, b in zip(top, bottom)]
        else:
            colour = list(ground)
        # Soft blobs of light and shade stand for the level's shapes, blurred away.
        for x in range(w):
            glow = 18 * math.sin(x / 11.0 + y / 17.0) * math.cos(y / 13.0)
            mix = max(0.0, min(1.0, (t - horizon) * 12 + 0.5))
            base = [a + (b - a) * mix for a, b in zip(colour, ground)]
            c.pixels[y * w + x] = tuple(int(max(0, min(255, v + glow))) for v in base) + (255,)
    return c


# ---- the creatures' small stickers ---------------------------------------------------------------------------

def listed_creatures(root):
    text = (root / CREATURE_LIST).read_text(encoding="utf-8")
    return re.findall(r'name="([^"]+)" value="[^"]*"', text)


def creature_sticker(name, k):
    """A round sticker in a colour of its own with the creature's initial."""
    c = Canvas(128, 128)
    hue = k * 0.6180339887 % 1.0
    face = tuple(int(round(255 * (0.55 + 0.4 * math.cos(2 * math.pi * (hue + s))))) for s in (0, 1 / 3.0, 2 / 3.0))
    c.disc(64, 64, 60, WHITE)
    c.disc(64, 64, 53, face + (255,))
    c.text(name[0], 64, 64, 9, DARK_BLUE)
    return c


def write_art(root):
    made = [save(root, HUD + "Bag.dds", bag(False)), save(root, HUD + "BagFull.dds", bag(True)),
            save(root, HUD + "BagFullTextBG.dds", full_label_backing()),
            save(root, HUD + "BlankCircle.dds", blank_circle()),
            save(root, HUD + "InventoryFreeSpace.dds", free_space()),
            save(root, HUD + "ActiveTool.dds", tool_badge("active")),
            save(root, HUD + "ActiveToolFill.dds", tool_badge("fill")),
            save(root, HUD + "ActiveToolDisabled.dds", tool_badge("disabled")),
            save(root, HUD + "WedgeSixSolid.dds", wedge(False)),
            save(root, HUD + "WedgeSixOutline.dds", wedge(True)),
            save(root, HUD + "ToolSelectorArrow.dds", selector_arrow()),
            save(root, HUD + "WheelFlavour.dds", flavour_ring()),
            save(root, HUD + "SauceArrows.dds", lure_arrows()),
            save(root, CARD + "NewZorb_Fresh.dds", banner(True)),
            save(root, CARD + "NewZorb_Existing.dds", banner(False)),
            save(root, CARD + "PolaroidBG.dds", photo_sky()),
            save(root, CARD + "DoodleStar.dds", star(128)),
            save(root, CARD + "DoodleStarSmall.dds", star(64))]
    made += [save(root, BLURRED + name + ".dds", blurred_level(look)) for name, look in LEVEL_LOOKS.items()]
    made += [save(root, CREATURE_STICKERS + name + "_128x128.dds", creature_sticker(name, k))
             for k, name in enumerate(listed_creatures(root))]
    return made + write_timer_stickers(root)


# ---- sounds --------------------------------------------------------------------------------------------------

def blip(notes, length, ring, level=0.4):
    """Short sine notes one after the other, each with a fifth above and a quick decay."""
    out = []
    for note in notes:
        for i in range(int(length * tones.RATE)):
            t = i / tones.RATE
            s = math.sin(2 * math.pi * note * t) + 0.3 * math.sin(3 * math.pi * note * t)
            out.append(level * tones.envelope(t, length, 0.003, 0.04) * math.exp(-ring * t) * s)
    return out


def ticks(count, gap):
    """A loop of wooden ticks, one every gap seconds."""
    out = []
    for _ in range(count):
        for i in range(int(gap * tones.RATE)):
            t = i / tones.RATE
            out.append(0.5 * math.exp(-60 * t) * math.sin(2 * math.pi * 1800 * t) if t < 0.06 else 0.0)
    return out


# Sound ids the HUD plays by number: (event, note).
SOUNDS = {17: ("UI/CaptureKnown", "A known creature caught."),
          18: ("UI/CaptureFresh", "A creature caught for the first time."),
          50: ("UI/ToolSelect", "A tool chosen on the wheel.")}
# Events: (sample id, file, samples, extra lines inside the event).
EVENTS = {
    "UI/CaptureKnown": ("captureKnown", "CaptureKnown.wav", lambda: blip((784.0, 659.26), 0.14, 8.0), []),
    "UI/CaptureFresh": ("captureFresh", "CaptureFresh.wav",
                        lambda: blip((523.25, 659.26, 783.99, 1046.5, 1318.5), 0.11, 5.0), []),
    "UI/ToolSelect": ("toolSelect", "ToolSelect.wav", lambda: blip((880.0,), 0.08, 20.0),
                      ['    <Parameter name="TrapSelect" min="0" max="6" default="0">\n',
                       '      <Curve target="pitch" points="0 1, 6 1.5"/>\n', "    </Parameter>\n"]),
    "GameAudio/Sfx/Logic/CountdownTick": ("countdownTick", "CountdownTick.wav", lambda: ticks(2, 0.5),
                                          ['    <Parameter name="Speed" min="0" max="2" default="0">\n',
                                           '      <Curve target="pitch" points="0 1, 1 1.3, 2 1.7"/>\n',
                                           "    </Parameter>\n"]),
}
TICK_EVENT = "GameAudio/Sfx/Logic/CountdownTick"


def event_head(path):
    if path.startswith("UI/"):
        return '  <Event path="event:/%s" bus="bus:/sounds/UI">\n' % path
    return ('  <Event path="event:/%s" bus="bus:/sounds/SoundsMinusUI/Foley" 3d="1" minDistance="2" '
            'maxDistance="40">\n' % path)


def write_sounds(root):
    """The samples and events in the demo bank's manifest (replacing an earlier copy of them),
    the bank built again, and the numbered sounds in the sound table."""
    made = [tones.write_wav(root / tones.SOURCE / name, make()) for _, name, make, _ in EVENTS.values()]
    events = []
    for path, (sample, _, _, extra) in EVENTS.items():
        loop = ' loop="1"' if path == TICK_EVENT else ""
        events += [event_head(path), '    <Sound sample="%s"%s/>\n' % (sample, loop)] + extra + ["  </Event>\n"]
    made += tones.add_to_bank(root, "Corner panel, wheel, card and countdown sounds (make_hud2_content.py).",
                              "End of corner panel, wheel, card and countdown sounds.",
                              [(sample, name) for sample, name, _, _ in EVENTS.values()], events)
    return made + [tones.set_sound_ids(root, [(ident, event, note) for ident, (event, note) in SOUNDS.items()])]


# ---- the green's tour of the corners, the wheel, the card and the countdown ------------------------------------

# The clock runs at ten game minutes a second from mid-morning, so the time panel moves.
CLOCK = [("float", "GameTimeSpeed", "10.000000"), ("int", "GameTimeDayMinutes", "600")]
COUNTDOWN_SECONDS = 12.0
COUNTDOWN_VARIABLE_ID = 220
COUNTDOWN_AT = (-3.5, 1.6, 7.0)
CATCH_ZONE = ((5.0, 1.5, -2.0), (2.0, 3.0, 2.0))
CAUGHT = "Content/Definitions/Bugs/Apple.xml"


def tour2_nodes():
    at, size = CATCH_ZONE
    return [
        # A countdown by the path: a timer variable running down from twelve seconds, shown on a
        # sign's sticker that turns yellow and then red.
        node("VariableObject", head("SignCountdown", COUNTDOWN_VARIABLE_ID) + [
            ("enum", "VariableObjectType", "Timer"), ("enum", "VariableType", "Float"),
            ("float", "VariableValue", "%.6f" % COUNTDOWN_SECONDS),
            ("vector2d", "VariableRange", "0.000000, %.6f" % COUNTDOWN_SECONDS),
            ("float", "TimerMultiplier", "-1.000000")]),
        node("BillboardObject", head("CountdownSign", 221, COUNTDOWN_AT) + [
            ("enum", "BillboardType", "Timer"), ("expression", "TimerVariableIDs", str(COUNTDOWN_VARIABLE_ID)),
            ("string", "TimerSound1", TICK_EVENT), ("float", "Width", "1.000000"), ("float", "Height", "1.000000")],
            materials=[[("enum", "Type", "trans_alphach"), ("bool", "Lighting", "false"),
                        ("bool", "ZWriteEnable", "false")]]),
        # A patch of clover behind the start where an apple is caught: the card shows and the
        # pack panel fills its first slot.
        hud.ground("Clover", 222, (at[0], 0.03, at[2]), (size[0], 0.06, size[2]), "ff4f9a3c"),
        hud.zone("CatchAnApple", 223, CATCH_ZONE, "Change Inventory",
                 [("enum", "InventoryAction", "Add/Subtract Quantity"), ("path", "DefinitionPath", CAUGHT),
                  ("int", "Quantity", "1")]),
    ]


def level_with_clock():
    nodes = green.level_nodes()
    info = nodes[0]
    assert info["type"] == "LevelInfo", "the green's first node is its level info"
    names = {name for _, name, _ in CLOCK}
    info["attributes"] = [a for a in info["attributes"] if a[1] not in names] + CLOCK
    return nodes


def write_level(root):
    write_scene(root / green.LEVEL, level_with_clock() + hud.tour_nodes() + tour2_nodes())
    return [root / green.LEVEL]


# The wheel's and the capture card's words.
STRINGS = {
    "English": {
        405: "Caught!", 411: "Empty hands", 425: "Take apart", 430: "Fresh find!", 431: "Another one!",
        1102: "Caught!",
    },
    "Russian": {
        405: "Поймано!", 411: "Пустые руки", 425: "Разобрать", 430: "Новая находка!", 431: "Ещё один!",
        1102: "Поймано!",
    },
}


def write_texts(root):
    made = []
    for language, texts in STRINGS.items():
        rows = {ident: "  <StringLiteral id=\"%d\" text=%s/>" % (ident, quoteattr(text)) for ident, text in texts.items()}
        made.append(add_lines(root / "Content/Language" / language / "StringLiterals.xml", "</StringLiterals>", rows,
                              hud.string_id))
    return made


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_art(root) + write_sounds(root) + write_texts(root) + write_level(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
