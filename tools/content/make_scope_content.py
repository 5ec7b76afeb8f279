#!/usr/bin/env python3
"""Writes what the scope (the player's scanning tool) is made of and what its screen shows:

  Content/Levels/Tools/ZorbsScope.irr          the scope class the player carries under its
                                               camera: the scope body (1001, hidden until
                                               raised) with the lens in it (1004, a quad before
                                               the eyes whose material the screen gives the UI
                                               layer 1 picture), the variables the player and
                                               the screen read ("ScopeUp", "ScopeToggle",
                                               "ScopeOkay", the focus 4004, the lock 4006,
                                               "ScopeBusy" while a sequence runs), the
                                               raise/lower sequence (trigger 1006) and the
                                               trigger whose event delay is the sequence's
                                               length (1007)
  Content/Models/Tools/ZorbsScope/ScopeBody.obj/.mtl, Lens.obj/.mtl, LensClear.dds
                                               the body's frame round the lens, the lens and
                                               its clear glass (until the screen's picture)
  Content/Screens/Zorbsscope/FrameGuideLeft.dds, FrameGuideRight.dds
                                               the brackets that close in on a focus
  Content/Screens/Zorbsscope/InfoBoxSolid.dds, InfoBoxOutline.dds
                                               the scan card's rounded box and its rim (white,
                                               tinted by the screen; nine-slice border 50)
  Content/Screens/HUD/Circle.dds               a white disc (the card's page dots)
  Content/Textures/Stickers/Wembick.dds        the resident's sticker
  Content/Sound/Source/Scope*.wav              the card, zoom, focus, first-scan and lock
                                               sounds, put into the demo bank's manifest
                                               (Content/Sound/Demo.bank.xml) and the bank
                                               rebuilt; sounds 250-255 of
                                               Content/Config/Sounds.xml (5 is the menu select)

and adds to files other makers own: the scope to the player prefab (a ClassObject under the
camera, tools/content/make_player_content.py, which this script runs again), the scope's
bindings to Content/Input/Default.xml, the texts 402, 406, 501, 1100 of both languages, the
scan card's keys of the demo creature's and the demo resident's definitions (the creature gets
a remark of the resident), the resident's emoji (Content/Definitions/Emoji.xml) and the
speaker colours of Content/Definitions/Colors.xml that are missing, and a volume that only rays
hit to the creature's and the resident's classes (the scope's rays pass through their
trigger-only crosshair volumes). Run it after the other content scripts; a second run changes
nothing.

    tools/content/make_scope_content.py [REPO_ROOT]

Everything comes from fixed numbers, so the files come out the same every run."""
import math
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # the makers it borrows from leave no caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sound"))
import write_dds  # noqa: E402
from irr_scene import _node, head, node, vec, write_scene, write_string_literals  # noqa: E402
from make_feeding_content import add_attributes, smooth  # noqa: E402
import make_resident_sounds as sounds  # noqa: E402

SCOPE_CLASS = "Content/Levels/Tools/ZorbsScope.irr"
MODELS = "Content/Models/Tools/ZorbsScope"
SCREENS = "Content/Screens/Zorbsscope"
# Clear glass: what the lens shows until the screen gives it its picture.
LENS_CLEAR = MODELS + "/LensClear.dds"
CIRCLE = "Content/Screens/HUD/Circle.dds"
WHITE = "Content/Models/Editor/White.dds"
INPUT = "Content/Input/Default.xml"
SOUND_TABLE = "Content/Config/Sounds.xml"
EMOJI = "Content/Definitions/Emoji.xml"
COLOURS = "Content/Definitions/Colors.xml"

CREATURE = "Bunlet"
RESIDENT = "Wembick"
CREATURE_DEFINITION = "Content/Definitions/Bugs/%s.xml" % CREATURE
RESIDENT_DEFINITION = "Content/Definitions/Blorvins/%s.xml" % RESIDENT
RESIDENT_STICKER = "Content/Textures/Stickers/%s.dds" % RESIDENT

# ---- the class ---------------------------------------------------------------------------------------------

BODY, LENS = 1001, 1004
TOGGLE, SEQUENCE = 1006, 1007
SCOPE_UP, SCOPE_TOGGLE, SCOPE_OKAY, FOCUS, LOCK, SCOPE_BUSY = 4001, 4002, 4003, 4004, 4006, 4007
SEQUENCE_SECONDS = 0.5
# The lowered body hides just before the sequence frees the toggle for the next raise.
HIDE_SECONDS = 0.45
# The lens sits this far before the eyes and fills the view at the scope's opening field of
# view (45 degrees high on a 16:9 window), so the screen's 1920 x 1080 picture covers it.
LENS_DISTANCE = 0.6
OPEN_FOV = 45.0
LENS_HALF_HEIGHT = LENS_DISTANCE * math.tan(math.radians(OPEN_FOV / 2))
LENS_HALF_WIDTH = LENS_HALF_HEIGHT * 16.0 / 9.0


def variable(name, ident, value=0.0, kind="Integer"):
    return node("VariableObject", [("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
                                   ("enum", "VariableObjectType", "Default"), ("enum", "VariableType", kind),
                                   ("float", "VariableValue", f"{value:.6f}")])


def event(name, ident, delay, action):
    return node("TriggerEventObject", [("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
                                       ("float", "EventDelay", f"{delay:.6f}")] + action)


def set_variable(target, value):
    return [("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", str(target)),
            ("enum", "VariableAction", "Set Value"), ("string", "VariableValue", str(value))]


def set_attribute(target, name, value):
    return [("enum", "OnTriggerEvent", "Change Attribute"), ("expression", "ObjectIDs", str(target)),
            ("enum", "ChangeAttributeAction", "Set Value"), ("enum", "AttributeCategory", "SceneNode"),
            ("string", "AttributeName", name), ("enum", "AttributeType", "bool"),
            ("enum", "ValueSource", "Literal Value"), ("string", "AttributeValue", value)]


def branch(name, ident, variable_id, compare, children):
    """A branch that fires when the variable compares so with 0; the first that fires stops the
    others under the same parent."""
    return node("ConditionalTrigger", [
        ("string", "Name", name), ("int", "Id", str(ident)), ("bool", "Visible", "true"),
        ("enum", "TriggerCondition", "On Variable Condition"), ("enum", "AttributeAction", "Is Condition"),
        ("string", "VariableID", str(variable_id)), ("enum", "CompareAction", compare), ("string", "CompareValue", "0"),
        ("bool", "BreakIfTrue", "true"), ("float", "Randomness", "1.000000"), ("enum", "OnTriggerEvent", "Nothing")],
        children=children)


def scope_class():
    # The toggle is met while "ScopeBusy" is set, that is while a raise or a lower runs: the
    # player and the screen leave it alone meanwhile. Run by id, it raises the scope when it is
    # down and lowers it when it is up, only when no sequence runs (its own rise finds the scope
    # busy and does nothing).
    lower = branch("Lower", 10061, SCOPE_UP, "Greater Than", [
        event("NotToggled", 10062, 0.0, set_variable(SCOPE_TOGGLE, 0)),
        event("NotUp", 10063, 0.0, set_variable(SCOPE_UP, 0)),
        # The screen's setVisible(false): its outro runs while the body goes down.
        event("HideScreen", 10064, 0.0, [("enum", "OnTriggerEvent", "Change UI"), ("enum", "UIElement", "Scope"),
                                          ("enum", "UIAction", "Hide")]),
        event("HideBody", 10065, HIDE_SECONDS, set_attribute(BODY, "Visible", "false"))])
    lift = branch("Raise", 10066, SCOPE_UP, "Equal To", [
        event("ShowBody", 10067, 0.0, set_attribute(BODY, "Visible", "true")),
        event("Toggled", 10068, 0.0, set_variable(SCOPE_TOGGLE, 1)),
        event("Up", 10069, 0.0, set_variable(SCOPE_UP, 1))])
    idle = branch("WhenIdle", 10060, SCOPE_BUSY, "Equal To", [
        event("Busy", 10070, 0.0, set_variable(SCOPE_BUSY, 1)),
        event("Free", 10071, SEQUENCE_SECONDS, set_variable(SCOPE_BUSY, 0)),
        lower, lift])
    # The lens draws see-through: its clear glass (the material's texture until the screen gives
    # it the UI layer 1 picture) has an alpha channel.
    lens = node("PhysicsObject", head("ScopeLens", LENS) + [
        ("string", "MeshFileName", MODELS + "/Lens.obj"), ("enum", "BoundType", "None"),
        ("bool", "HasTransparency", "true"), ("bool", "CastShadow", "false"), ("bool", "ReceiveShadow", "false")])
    body = node("PhysicsObject", head("ScopeBody", BODY, visible=False) + [
        ("string", "MeshFileName", MODELS + "/ScopeBody.obj"), ("enum", "BoundType", "None"),
        ("bool", "CastShadow", "false"), ("bool", "ReceiveShadow", "false")], children=[lens])
    return [
        body,
        variable("ScopeUp", SCOPE_UP), variable("ScopeToggle", SCOPE_TOGGLE), variable("ScopeOkay", SCOPE_OKAY, 1.0),
        variable("ScanFocus", FOCUS, kind="Object ID"), variable("ScopeLocked", LOCK),
        variable("ScopeBusy", SCOPE_BUSY),
        node("TriggerObject", head("ScopeToggleSequence", TOGGLE) + [
            ("enum", "TriggerCondition", "On Variable Condition"), ("enum", "AttributeAction", "Is Condition"),
            ("string", "VariableID", str(SCOPE_BUSY)), ("enum", "CompareAction", "Greater Than"),
            ("string", "CompareValue", "0"), ("enum", "OnTriggerEvent", "Nothing")], children=[idle]),
        node("TriggerObject", head("ScopeSequenceLength", SEQUENCE) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[event("SequenceEnds", 10072, SEQUENCE_SECONDS, set_variable(SCOPE_OKAY, 1))]),
    ]


def write_obj(root, name, colour, quads, uvs=None, texture=None):
    """Quads (four corners each) as an OBJ with its material; uvs per corner when given."""
    mtl = root / MODELS / (name + ".mtl")
    mtl.parent.mkdir(parents=True, exist_ok=True)
    mtl.write_text("# Written by tools/content/make_scope_content.py.\nnewmtl %s\nKa %.3f %.3f %.3f\n"
                   "Kd %.3f %.3f %.3f\nKs 0 0 0\nNs 1\n" % ((name,) + colour + colour)
                   + ("map_Kd %s\n" % texture if texture else ""), encoding="utf-8")
    lines = ["# The scope's %s. Written by tools/content/make_scope_content.py." % name, "mtllib %s.mtl" % name,
             "usemtl %s" % name]
    for quad in quads:
        lines += ["v %.5f %.5f %.5f" % v for v in quad]
    if uvs:
        lines += ["vt %.3f %.3f" % t for t in uvs]
    for i in range(len(quads)):
        a = 4 * i + 1
        if uvs:
            lines.append("f %d/%d %d/%d %d/%d %d/%d" % (a, a, a + 1, a + 1, a + 2, a + 2, a + 3, a + 3))
        else:
            lines.append("f %d %d %d %d" % (a, a + 1, a + 2, a + 3))
    obj = root / MODELS / (name + ".obj")
    obj.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return [obj, mtl]


def write_models(root):
    # The mesh loader mirrors x (its files are right-handed): the picture's left edge, u = 0,
    # goes on the corners written at +x.
    w, h, z = LENS_HALF_WIDTH, LENS_HALF_HEIGHT, LENS_DISTANCE
    lens = write_obj(root, "Lens", (1.0, 1.0, 1.0), [[(-w, h, z), (w, h, z), (w, -h, z), (-w, -h, z)]],
                     uvs=[(1, 1), (0, 1), (0, 0), (1, 0)], texture=Path(LENS_CLEAR).name)
    # The body: a frame round the lens, a little deeper than it, with a wider rim behind; at
    # the opening field of view it lies just outside the picture.
    rim, back = 0.06, z - 0.12
    quads = []
    for (x0, x1, y0, y1) in ((-w - rim, w + rim, h, h + rim), (-w - rim, w + rim, -h - rim, -h),
                             (-w - rim, -w, -h, h), (w, w + rim, -h, h)):
        quads.append([(x0, y1, z + 0.01), (x1, y1, z + 0.01), (x1, y0, z + 0.01), (x0, y0, z + 0.01)])
        quads.append([(x0, y1, back), (x1, y1, back), (x1, y0, back), (x0, y0, back)])
    for (x0, x1, y) in ((-w - rim, w + rim, h + rim), (-w - rim, w + rim, -h - rim)):
        quads.append([(x0, y, back), (x1, y, back), (x1, y, z + 0.01), (x0, y, z + 0.01)])
    return lens + write_obj(root, "ScopeBody", (0.3, 0.36, 0.42), quads)


def add_to_player(root):
    """The player prefab carries the scope under its camera (make_player_content.py)."""
    subprocess.run([sys.executable, str(root / "tools/content/make_player_content.py"), str(root)], check=True,
                   stdout=subprocess.DEVNULL)
    return [root / "Content/Classes/Player.irr"]


# ---- textures ----------------------------------------------------------------------------------------------

def write_texture(root, path, width, height, shade):
    out = root / path
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(write_dds.uncompressed(width, height, [shade(x + 0.5, y + 0.5) for y in range(height)
                                                           for x in range(width)]))
    return out


def frame_guide(mirror):
    """A bracket: a bar down the outer side with short arms at the top and bottom ends."""
    width, height, bar = 64, 512, 10

    def shade(x, y):
        if mirror:
            x = width - x
        arm = y < bar + 2 or y > height - bar - 2
        inside = (x < bar) or (arm and x < width * 0.8)
        edge = min(x, y, height - y)
        alpha = 255 * inside * smooth(0.0, 2.0, edge)
        return (255, 255, 255, int(alpha))
    return width, height, shade


def rounded_box(outline):
    """A white rounded box of 128 x 128 with corners of radius 40 (nine-slice border 50); the
    outline is its 6-texel rim only."""
    size, radius = 128, 40.0

    def shade(x, y):
        cx = min(max(x, radius), size - radius)
        cy = min(max(y, radius), size - radius)
        d = radius - math.hypot(x - cx, y - cy)  # depth inside the rounded edge
        alpha = smooth(0.0, 1.5, d)
        if outline:
            alpha *= 1.0 - smooth(5.0, 6.5, d)
        return (255, 255, 255, int(255 * alpha))
    return size, size, shade


def disc(x, y, size=32):
    r = math.hypot(x - size / 2, y - size / 2)
    return (255, 255, 255, int(255 * (1 - smooth(size / 2 - 2, size / 2, r))))


def sticker(x, y, size=128):
    """The resident's round orange face with two eyes and a smile, on a white sticker edge."""
    cx = cy = size / 2
    r = math.hypot(x - cx, y - cy)
    colour = (255, 255, 255)
    if r < size * 0.42:
        colour = (244, 166, 66)
        for ex in (-0.15, 0.15):
            if math.hypot(x - cx - ex * size, y - cy + 0.08 * size) < size * 0.06:
                colour = (40, 30, 30)
        smile = math.hypot(x - cx, y - cy + 0.02 * size)
        if y > cy + 0.06 * size and size * 0.19 < smile < size * 0.23:
            colour = (120, 50, 40)
    return colour + (int(255 * (1 - smooth(size * 0.47, size * 0.49, r))),)


LENS_GLASS = (255, 255, 255, 0)


def write_textures(root):
    made = [write_texture(root, LENS_CLEAR, 4, 4, lambda x, y: LENS_GLASS),
            write_texture(root, SCREENS + "/FrameGuideLeft.dds", *frame_guide(False)),
            write_texture(root, SCREENS + "/FrameGuideRight.dds", *frame_guide(True)),
            write_texture(root, SCREENS + "/InfoBoxSolid.dds", *rounded_box(False)),
            write_texture(root, SCREENS + "/InfoBoxOutline.dds", *rounded_box(True)),
            write_texture(root, RESIDENT_STICKER, 128, 128, sticker)]
    if not (root / CIRCLE).is_file():
        made.append(write_texture(root, CIRCLE, 32, 32, disc))
    if not (root / WHITE).is_file():
        made.append(write_texture(root, WHITE, 8, 8, lambda x, y: (255, 255, 255, 255)))
    return made


# ---- definitions -------------------------------------------------------------------------------------------

CREATURE_KEYS = [("string", "Info1", "A soft little bun that hops away the moment anyone comes close."),
                 ("string", "FlavorSpeaker1", RESIDENT),
                 ("string", "FlavorText1", "They smell of breakfast. I have never caught one before it rolled off.")]
RESIDENT_KEYS = [("string", "Category", "Blorvin"), ("path", "StickerPath", RESIDENT_STICKER),
                 ("string", "Info1", "A round, friendly fellow who tends the green and loves a warm bun.")]
# The remark colour of every resident with a definition (Colors.xml keeps those it has).
SPEAKER_COLOURS = {RESIDENT: "1.0, 0.66, 0.25, 1.0", "Grindle": "0.5, 0.62, 0.85, 1.0",
                   "Marnetta": "0.55, 0.3, 0.75, 1.0", "Tolleth": "0.85, 0.45, 0.55, 1.0"}


def write_definitions(root):
    made = [add_attributes(root / CREATURE_DEFINITION, CREATURE_KEYS, replace=True),
            add_attributes(root / RESIDENT_DEFINITION, RESIDENT_KEYS, replace=True),
            add_attributes(root / EMOJI, [("path", RESIDENT, RESIDENT_STICKER)]),
            add_attributes(root / COLOURS, [("colorf", name, value) for name, value in SPEAKER_COLOURS.items()])]
    return [path for path in made if path is not None]


# ---- what the scope's rays find ---------------------------------------------------------------------------

# The scope's line-of-sight rays pass through volumes that touch only triggers (the creature's
# and the resident's crosshair volumes) and stop at a character's own body: each class gets a
# pickable volume that only rays hit, round the body and inside the crosshair volume (which grows
# where it has to), so that the scope finds them and the crosshair still finds the outer one.
# (class file, the crosshair volume, its extents, id, position, extents)
SCOPE_VOLUMES = [("Content/Classes/Creatures/%s.irr" % CREATURE, "CaptureVolume", None, 511, (0, 0.6, 0),
                  (1.0, 1.1, 1.0)),
                 ("Content/Classes/Blorvins/%s.irr" % RESIDENT, "CursorVolume", (3.8, 8.6, 3.8), 802, (0, 0, 0),
                  (3.6, 8.4, 3.6))]


def add_scope_volumes(root):
    made = []
    for path, beside, beside_extents, ident, position, extents in SCOPE_VOLUMES:
        target = root / path
        text = target.read_text(encoding="utf-8")
        at = text.index('<string name="Name" value="%s" />' % beside)
        if beside_extents:
            start = text.index('<vector3d name="BoxExtents" value="', at)
            stop = text.index('" />', start)
            text = text[:start] + '<vector3d name="BoxExtents" value="%s' % vec(*beside_extents) + text[stop:]
        if 'value="ScopeVolume"' not in text:
            line_start = text.rindex("\n", 0, text.rindex("<node", 0, at)) + 1
            indent = text[line_start:text.index("<node", line_start)]
            end = text.index("\n" + indent + "</node>\n", at) + len(indent) + len("</node>\n") + 1
            volume = node("PhysicsObject", head("ScopeVolume", ident, position) + [
                ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*extents)),
                ("enum", "PhysicsState", "Kinematic"), ("bool", "RaycastOnlyCollision", "true"),
                ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")])
            text = text[:end] + "\n".join(_node(len(indent), volume)) + "\n" + text[end:]
        if text != target.read_text(encoding="utf-8"):
            target.write_text(text, encoding="utf-8")
            made.append(target)
    return made


# ---- bindings ----------------------------------------------------------------------------------------------

BINDINGS = [("Scope Secondary", [("Keyboard", "KEY_KEY_K"), ("Gamepad", "GAMEPAD_Y")]),
            ("Scope Toggle", [("Keyboard", "KEY_TAB"), ("Gamepad", "GAMEPAD_X")]),
            ("Scope Zoom In", [("Keyboard", "KEY_PLUS"), ("Gamepad", "GAMEPAD_RIGHT_TRIGGER")]),
            ("Scope Zoom Out", [("Keyboard", "KEY_MINUS"), ("Gamepad", "GAMEPAD_LEFT_TRIGGER")])]


def write_bindings(root):
    path = root / INPUT
    text = path.read_text(encoding="utf-8")
    block = []
    for action, keys in BINDINGS:
        if 'actionName="%s"' % action in text:
            continue
        block += ["", "\t<!-- %s -->" % action, '\t<ButtonCategories actionName="%s" categories="Tools" />' % action]
        block += ['\t<ButtonMapping actionName="%s" deviceName="%s" buttonName="%s" />' % (action, device, key)
                  for device, key in keys]
    if not block:
        return []
    at = text.rindex("</InputMapping>")
    path.write_text(text[:at].rstrip("\n") + "\n" + "\n".join(block) + "\n" + text[at:], encoding="utf-8")
    return [path]


# ---- texts -------------------------------------------------------------------------------------------------

TEXTS = {"English": {402: "Scan", 406: "Next", 501: "Journal", 1100: "NEW!"},
         "Russian": {402: "Скан", 406: "Далее", 501: "Журнал", 1100: "НОВОЕ!"}}


# ---- sounds ------------------------------------------------------------------------------------------------

RATE = sounds.RATE
PULL_AWAY = "GameAudio/Sfx/Tools/ZorbsScope/PullAwayFromLock"
POP_OUT = "GameAudio/Sfx/Tools/ZorbsScope/PopOutOfLockOn"


def tone(freqs, length, decay=4.0, harmonic=0.25, volume=0.5):
    out = []
    for i in range(int(length * RATE)):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * f * t) + harmonic * math.sin(4 * math.pi * f * t) for f in freqs) / len(freqs)
        out.append(volume * sounds.envelope(t, length, 0.005, 0.05) * math.exp(-decay * t) * s)
    return out


def card_open():
    return tone([880.0], 0.08) + tone([1318.5], 0.22)


def whirr(rising):
    """A seamless loop of a small motor: a buzz whose pitch wobbles twice a loop."""
    out, phase, length = [], 0.0, 0.5
    for i in range(int(length * RATE)):
        t = i / RATE
        f = (180.0 if rising else 150.0) + 20 * math.sin(2 * math.pi * 2 * t / length)
        phase += 2 * math.pi * f / RATE
        out.append(0.22 * (math.sin(phase) + 0.4 * math.sin(3 * phase) + 0.2 * math.sin(5 * phase)))
    return out


def focus():
    return tone([1567.98], 0.06, decay=20) + [0.0] * int(0.03 * RATE) + tone([1567.98], 0.08, decay=20)


def first_scan():
    return tone([659.26], 0.1) + tone([783.99], 0.1) + tone([1046.5, 1318.5], 0.45, decay=3)


def cry():
    """A small squeak gliding up."""
    out, phase, length = [], 0.0, 0.3
    for i in range(int(length * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (600 + 900 * t / length) / RATE
        out.append(0.45 * sounds.envelope(t, length, 0.01, 0.08) * math.sin(phase))
    return out


def slide(start, end, length):
    out, phase = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (start + (end - start) * t / length) / RATE
        out.append(0.4 * sounds.envelope(t, length, 0.01, 0.06) * (math.sin(phase) + 0.3 * math.sin(2 * phase)))
    return out


SOUNDS = {"scopeCardOpen": ("ScopeCardOpen.wav", card_open), "scopeZoomOut": ("ScopeZoomOut.wav", lambda: whirr(False)),
          "scopeZoomIn": ("ScopeZoomIn.wav", lambda: whirr(True)), "scopeFocus": ("ScopeFocus.wav", focus),
          "scopeFirstScan": ("ScopeFirstScan.wav", first_scan), "scopeCry": ("ScopeCry.wav", cry),
          "scopePullAway": ("ScopePullAway.wav", lambda: slide(500, 300, 0.35)),
          "scopePopOut": ("ScopePopOut.wav", lambda: slide(300, 900, 0.12))}
ZOOM = '    <Parameter name="Zoom" min="0" max="1" default="0">\n' \
       '      <Curve target="pitch" points="0 0.8, 1 1.3"/>\n    </Parameter>\n'
# (event, bus, sample, looped, positional)
EVENTS = [("UI/Scope/CardOpen", "bus:/sounds/UI", "scopeCardOpen", False, False),
          ("UI/Scope/ZoomOut", "bus:/sounds/UI", "scopeZoomOut", True, False),
          ("UI/Scope/ZoomIn", "bus:/sounds/UI", "scopeZoomIn", True, False),
          ("UI/Scope/FocusAcquired", "bus:/sounds/UI", "scopeFocus", False, False),
          ("UI/Scope/FirstScan", "bus:/sounds/UI", "scopeFirstScan", False, False),
          ("UI/Scope/CardCry", "bus:/sounds/UI", "scopeCry", False, False),
          (PULL_AWAY, "bus:/sounds/SoundsMinusUI", "scopePullAway", False, True),
          (POP_OUT, "bus:/sounds/SoundsMinusUI", "scopePopOut", False, True)]
SOUND_IDS = [(250, "UI/Scope/CardOpen", "The scope's scan card opens."),
             (251, "UI/Scope/ZoomOut", "The scope zooms out (a loop; parameter Zoom)."),
             (252, "UI/Scope/ZoomIn", "The scope zooms in (a loop; parameter Zoom)."),
             (253, "UI/Scope/FocusAcquired", "The scope finds a scan focus."),
             (254, "UI/Scope/FirstScan", "A first scan is recorded."),
             (255, "UI/Scope/CardCry", "The scanned creature's cry on the card.")]


def write_sounds(root):
    made = [sounds.write_wav(root / sounds.SOURCE / name, make()) for name, make in SOUNDS.values()]
    events = []
    for path, bus, sample, looped, positional in EVENTS:
        where = ' 3d="1" minDistance="3" maxDistance="40"' if positional else ""
        events += ['  <Event path="event:/%s" bus="%s"%s>\n' % (path, bus, where),
                   '    <Sound sample="%s"%s/>\n' % (sample, ' loop="1"' if looped else "")]
        if looped:
            events.append(ZOOM)
        events.append("  </Event>\n")
    made += sounds.add_to_bank(root, "Scope sounds (make_scope_content.py).", "End of scope sounds.",
                               [(sample, name) for sample, (name, _) in SOUNDS.items()], events)
    rows = list(SOUND_IDS)
    if '<Sound id="5"' not in (root / SOUND_TABLE).read_text(encoding="utf-8"):
        rows.append((5, "UI/Select", "The scan card's text cycles."))
    return made + [sounds.set_sound_ids(root, rows)]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / SCOPE_CLASS, scope_class())
    made = [root / SCOPE_CLASS] + write_models(root) + add_to_player(root) + write_textures(root)
    made += write_definitions(root) + add_scope_volumes(root) + write_bindings(root) + write_string_literals(root, TEXTS) + write_sounds(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
