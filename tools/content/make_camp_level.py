#!/usr/bin/env python3
"""Writes the island's camp, where the walk from the forest ends:

  Content/Levels/Camp.irr                          the camp: a clearing with two tents, a fire
                                                   ring with log seats, Wembick by the fire, a
                                                   checkpoint stone and the gate back to the
                                                   forest
  Content/Language/*/Subtitles/Camp.xml            Wembick's greeting, his plea for a bun and
                                                   his word once fed (the level's
                                                   "SubtitlePath"), in both demo languages
  Content/Classes/Creatures/NappingStrawberry.irr  a strawberry that dozes where it stands: the
                                                   net takes it (the creature's mesh, profile and
                                                   definition are tools/content/make_journal_content.py's)
  Content/Screens/Journal/PortraitsCropped/Wembick.dds   his portrait on the journal's resident
                                                   page
  Content/Screens/HUD/{Quest,Sidequest}CompleteSticker_128x128.xml/.dds,
  Content/Screens/HUD/InterviewAvailSticker_128x128.xml/.dds   the badges the quests put over a
                                                   resident whose quest waits to be handed in
                                                   (a check mark) or whose interview is open

and adds to files other makers own: the quest "CampHungryWembick" (a row of
tools/content/make_progress_content.py, whose quest files this script writes again), the
subtitle file list (tools/content/make_dialogue_demo.py's, which names Camp.xml), Wembick in the
resident list (Content/Definitions/Blorvin.xml), the camp's shown name "$LevelCamp" and
Wembick's interview notes "$InterviewNotesWembick" in each language's SubstituteLiterals.xml, and the camp's row in the level list, right after the forest
clearing's (Content/Config/Levels.xml), with its save-slot card
Content/Screens/Journal/Levels/Camp.dds painted as tools/content/make_frontend_content.py paints
the card of a level at that place in the list.

What happens in the camp:
  1. the player arrives at the south end, on the trail from the forest, looking north;
  2. stepping in front of Wembick ("TalkToWembick") plays his talk, writes him into the
     journal and makes his quest "CampHungryWembick" active, with its banner;
  3. the feed key aimed at him opens the feeding screen: a Bunlet fed to him changes one of his
     parts and completes the quest;
  4. his quest completed ("WembickAsksMore"), he asks for more and starts the quests that open
     the feeding screen's limb choice, its experiment and its randomizer (Content/Definitions/
     Player.xml names them), the limb choice's last so that it heads the HUD's panel;
     the first strawberry he eats on the limb the player chose completes the limb choice's
     quest ("WembickPickedALimb"), which then offers every limb; a creature he ate before tried
     on him again in the experiment completes the experiment's quest ("WembickTriedOn"), and
     his parts shuffled by the randomizer complete the randomizer's ("WembickShuffled");
  5. two strawberries nap by the east tent ("NappingBerryNorth", "NappingBerrySouth"): the net
     takes a dozing creature, so the player has more to feed him, one limb at a time;
  6. the path east passes "CampCheckpoint", which saves when the player steps on its stone;
  7. the gate at the east end ("ExitToForest") ends the level towards the forest clearing.

Wembick is tools/content/make_resident_demo.py's class; the feeding screen's backdrop for this
level is tools/content/make_feeding_content.py's "Camp_*".

    tools/content/make_camp_level.py [REPO_ROOT]

Everything comes from fixed numbers and texts, so the files come out the same every run."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # the makers it borrows from leave no caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_controls_course as course  # noqa: E402
import make_creature_demo as creatures  # noqa: E402
import make_dialogue_demo as dialogue  # noqa: E402
import make_frontend_content as frontend  # noqa: E402
import make_island_scenery as scenery  # noqa: E402
import make_journal2_content as journal2  # noqa: E402
import make_progress_content as progress  # noqa: E402
import make_resident_demo as resident  # noqa: E402
import island_life  # noqa: E402
import write_dds  # noqa: E402
from irr_scene import add_lines, class_object, ground, head, look, node, vec, write_scene  # noqa: E402
from make_hud_content import save  # noqa: E402

LEVEL = "Content/Levels/Camp.irr"
FOREST = "Content/Levels/Forest_Inner.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
RESIDENT = "Wembick"
RESIDENT_CLASS = "Content/Classes/Blorvins/Wembick.irr"
RESIDENT_DEFINITION = "Content/Definitions/Blorvins/Wembick.xml"
PORTRAIT = "Content/Screens/Journal/PortraitsCropped/Wembick.dds"
BLACK = "Content/Models/Editor/Black.dds"
SUBTITLE_FILE = "Camp"
QUEST = "CampHungryWembick"
BUNLET = "Content/Definitions/Bugs/Bunlet.xml"
# The feeding screen's features, each opened by its quest (Content/Definitions/Player.xml's
# "RandomizerQuest", "ZorbsperimentQuest", "SelectLimbQuest"): started in this order, so the limb
# choice's is pinned last.
FEEDING_QUESTS = ["WembickShuffle", "WembickTryAgain", "WembickPickLimb"]
SHUFFLE_QUEST, TRY_QUEST, LIMB_QUEST = FEEDING_QUESTS
BERRY_CLASS = "Content/Classes/Creatures/NappingStrawberry.irr"
BERRY_DEFINITION = "Content/Definitions/Bugs/Strawberry.xml"
BERRY_FOLDER = "Content/Models/Creatures/Strawberry/"

PLAYER_CLASS_ID = 50
PLAYER = "@%d.1" % PLAYER_CLASS_ID
RESIDENT_CLASS_ID = 60
# The resident's id inside his class and the id of the box the crosshair finds on him
# (tools/content/make_resident_demo.py).
RESIDENT_ID = 7201
CURSOR_TARGET_ID = 801

# The camp's layout. The ground's top is at y = 0; north is +z, east is +x.
PLAYER_START = (0.0, 0.0, -6.0)
RESIDENT_AT = (0.0, 0.0, 9.0)
# The strip of trail in front of Wembick that starts his talk: centre and size.
TALK_ZONE = ((0.0, 1.5, 1.0), (6.0, 3.0, 2.0))
# The checkpoint's stone on the path east, and the gate at its end.
CHECKPOINT_AT = (7.0, 0.5, 1.0)
CHECKPOINT_ZONE = ((7.0, 1.4, 1.0), (2.5, 2.0, 4.0))
GATE_X = 12.0
EXIT_ZONE = ((13.2, 1.5, 1.0), (1.6, 3.0, 4.0))
CHECKPOINT_ID = 170
# A patch of mud across the trail in from the forest: a player walking up to Wembick crosses
# it and leaves footprints.
MUD_AT = (0.0, 0.0, -3.5)
FIRE_AT = (-5.5, 0.18, 4.0)
FIRE_ID = 250
# Where the strawberries nap: on the grass before the east tent, away from the paths and zones.
BERRIES = [("NappingBerryNorth", 301, (6.5, 0.0, 7.5)), ("NappingBerrySouth", 302, (9.5, 0.0, 6.5))]

GRASS, DIRT, CANVAS, CANVAS_DARK, WOOD, STONE, EMBER = (
    "ff668a48", "ff9a7c54", "ffd8c89c", "ffb09a6a", "ff7a5232", "ff8e8a84", "ffe0742c")

# The talk. Line 1 greets, line 2 asks for the bun; both stay for their duration.
LINES = [
    {"id": 1, "character": RESIDENT, "duration": "3.0", "nextDialogueID": "2",
     "text": "There you are! I could smell the forest on you\nfrom the other side of the camp."},
    {"id": 2, "character": RESIDENT, "duration": "3.5",
     "text": "My tummy has rumbled since breakfast.\nA Bunlet from the forest would fix it. Feed me one?"},
    # Once fed: where more food is, and what he wants of it.
    {"id": 3, "character": RESIDENT, "duration": "4.0",
     "text": "Delicious! The strawberries by the east tent nap all day.\nNet me some, and this time I pick where "
             "they go."},
]
RUSSIAN_LINES = {
    1: {"text": "Вот и ты! Я учуял запах леса\nс другого конца лагеря."},
    2: {"text": "У меня с самого завтрака урчит в животе.\nБанлет из леса это исправит. Накормишь меня?"},
    3: {"text": "Вкуснятина! Земляника у восточной палатки дремлет весь день.\nПоймай мне сачком ещё, и на этот "
                "раз я сам выберу, куда она пойдёт."},
}

AREA_NAMES = {"English": "The Camp", "Russian": "Лагерь"}
# What the journal's resident page notes of him, one note to each ";".
INTERVIEW_NOTES = {"English": "Grew up behind the old mill;His grandmother wove his reed hat;Eats clover when no bun "
                              "is about",
                   "Russian": "Вырос за старой мельницей;Тростниковую шляпу сплела его бабушка;Ест клевер, когда "
                              "нет булочек"}

LEVEL_ROW = ('\t<Level path="%s" title="The Camp" description="Tents, a fire ring and Wembick, hungry for a '
             'Bunlet." />' % LEVEL)


# ---- texts ----------------------------------------------------------------------------------------------------

def write_lines(root):
    made = []
    for language, lines, note in (("English", LINES, "The camp's lines: Wembick's greeting."),
                                  ("Russian", [dict({"id": ident}, **texts) for ident, texts in RUSSIAN_LINES.items()],
                                   "The camp's lines. Russian texts.")):
        path = root / dialogue.subtitle_path(language, SUBTITLE_FILE)
        path.parent.mkdir(parents=True, exist_ok=True)
        text = dialogue.subtitle_file("Level", lines, note)
        path.write_text(text.replace("make_dialogue_demo.py", "make_camp_level.py"), encoding="utf-8")
        made.append(path)
    # The subtitle file list names the camp's file (make_dialogue_demo.LATER_FILES).
    return made + dialogue.write_subtitles(root)


def write_quests(root):
    """The quest files again, with the camp's quest among make_progress_content.py's rows."""
    assert all(any(row[0] == QUEST for row in data["quests"]) for data in progress.LANGUAGES.values()), QUEST
    return progress.write_quests(root / "Content")


def write_texts(root):
    made = []
    for language, shown in AREA_NAMES.items():
        rows = {key: "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr(key), quoteattr(text))
                for key, text in (("$LevelCamp", shown), ("$InterviewNotes" + RESIDENT, INTERVIEW_NOTES[language]))}
        made.append(add_lines(root / "Content/Language" / language / "SubstituteLiterals.xml", "</SubstituteLiterals>",
                              rows, dialogue.named))
    return made


def write_journal_entry(root):
    """His portrait, and his row in the resident list so that the journal gives him a card."""
    made = [save(root, PORTRAIT, journal2.portrait((226, 150, 72), (196, 172, 96)))]
    row = '\t<Attribute type="path" name="%s" value="%s" />' % (RESIDENT, RESIDENT_DEFINITION)
    made.append(add_lines(root / "Content/Definitions/Blorvin.xml", "</Definition>", {RESIDENT: row},
                          lambda line: (re.search(r'name="([^"]+)"', line) or [None, None])[1]))
    return made


# The check mark of the hand-in badges: two strokes, 7.5 pixels either side.
CHECK_STROKES = [((-24.0, 0.0), (-7.0, 18.0)), ((-7.0, 18.0), (26.0, -20.0))]


def on_check_mark(u, v):
    """Whether a point (u, v) from the badge's centre lies on the check mark."""
    for (ax, ay), (bx, by) in CHECK_STROKES:
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        if math.hypot(u - ax - t * dx, v - ay - t * dy) <= 7.5:
            return True
    return False


def write_badges(root):
    """The quest badges the HUD's sticker look-ups name that no other maker writes."""
    made = []
    for name, (width, height, pixels), note in (
            ("QuestCompleteSticker_128x128", resident.sticker_frames((236, 172, 32, 255), on_check_mark),
             "A resident whose main quest waits to be handed in."),
            ("SidequestCompleteSticker_128x128", resident.sticker_frames((64, 140, 220, 255), on_check_mark),
             "A resident whose side quest waits to be handed in."),
            ("InterviewAvailSticker_128x128", resident.sticker_frames((150, 96, 200, 255), "question"),
             "A resident who would answer an interview.")):
        texture = "%s/%s.dds" % (resident.HUD, name)
        (root / texture).parent.mkdir(parents=True, exist_ok=True)
        (root / texture).write_bytes(write_dds.uncompressed(width, height, pixels, True))
        xml = root / resident.HUD / (name + ".xml")
        xml.write_text("\n".join([
            '<?xml version="1.0"?>',
            "<!-- %s Written by tools/content/make_camp_level.py. -->" % note,
            '<SpriteAnimation file="%s">' % texture,
            '\t<Sprite x="0" y="0" width="%d" height="%d" overallWidth="%d" overallHeight="%d" frameCount="%d" '
            'fps="6" />' % (height, height, width, height, width // height),
            "</SpriteAnimation>", ""]))
        made += [root / texture, xml]
    return made


def write_card(root):
    index = frontend.listed_levels(root).index(LEVEL)
    out = root / "Content/Screens/Journal/Levels" / (Path(LEVEL).stem + ".dds")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(frontend.level_picture(index))
    return out


def list_after_forest(root):
    """The camp's row right after the forest clearing's (at the end when the forest is not listed);
    every other row stays where it is."""
    path = root / "Content/Config/Levels.xml"

    def listed(line):
        return (re.search(r'path="([^"]+)"', line) or [None, None])[1]

    lines = [line for line in path.read_text(encoding="utf-8").splitlines() if listed(line) != LEVEL]
    at = next((i + 1 for i, line in enumerate(lines) if listed(line) == FOREST), None)
    if at is None:
        at = next(i for i, line in enumerate(lines) if line.strip() == "</Levels>")
    path.write_text("\n".join(lines[:at] + [LEVEL_ROW] + lines[at:]) + "\n", encoding="utf-8")
    return path


# ---- the camp -------------------------------------------------------------------------------------------------

def zone(name, ident, centre_size, action, settings):
    """A box the player walks into."""
    centre, size = centre_size
    return node("TriggerObject", head(name, ident, centre, scale=size) + [
        ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
        ("expression", "PhysicsObjectIDs", PLAYER), ("enum", "OnTriggerEvent", action)] + list(settings))


def event(name, ident, action, settings):
    return node("TriggerEventObject", [("string", "Name", name), ("int", "Id", ident), ("bool", "Visible", "true"),
                                       ("enum", "OnTriggerEvent", action)] + list(settings))


def tent(name, ident, centre, length, colour, roof):
    """A ridge tent: a low canvas box with a pitched roof of two slanted boards along z."""
    x, _, z = centre
    return [
        ground(name, ident, (x, 1.0, z), (3.6, 2.0, length), colour, material="Wood"),
        look(name + "RoofWest", ident + 1, (x - 1.0, 2.55, z), (2.6, 0.2, length + 0.4), roof),
        look(name + "RoofEast", ident + 2, (x + 1.0, 2.55, z), (2.6, 0.2, length + 0.4), roof),
    ]


def slanted(item, degrees):
    for k, (kind, name, value) in enumerate(item["attributes"]):
        if name == "Rotation":
            item["attributes"][k] = (kind, name, vec(0.0, 0.0, degrees))
    return item


def woods():
    """Pines round the fence on a floor that runs on under them, open where the trail comes in
    from the forest (south) and behind the gate (east), and boulders by the tents."""
    gaps = [(-3.0, 3.0, -40.0, -10.0), (14.0, 40.0, -3.0, 5.0)]
    spots = [(x, z + 3.0) for x, z in scenery.border(17.5, 17.5, 2, 4.0, 201, [
        (x0, x1, z0 - 3.0, z1 - 3.0) for x0, x1, z0, z1 in gaps])]
    rocks = [(-12.5, 14.5, 1.0), (11.5, 15.0, 0.8), (-13.0, -9.0, 1.2), (12.0, -8.5, 0.9)]
    return camp_floor() + scenery.woods("Camp", spots, 202) + scenery.boulders("Camp", rocks, 203)


def camp_floor():
    """The floor of the woods round the camp: a 76 m square around the camp's 30 m ground, in four
    strips so that none of it lies hidden under the ground and gets shaded for nothing."""
    colour, y, outer, inner, cz = "ff4a6a38", -0.06, 38.0, 15.0, 3.0
    side = outer - inner
    return [
        look("CampFloor", 104, (0.0, y, cz + inner + side / 2), (2 * outer, 0.1, side), colour),
        look("CampFloorSouth", 105, (0.0, y, cz - inner - side / 2), (2 * outer, 0.1, side), colour),
        look("CampFloorWest", 106, (-inner - side / 2, y, cz), (side, 0.1, 2 * inner), colour),
        look("CampFloorEast", 107, (inner + side / 2, y, cz), (side, 0.1, 2 * inner), colour),
    ]


def camp_scenery():
    west = tent("TentWest", 200, (-9.0, 0.0, 11.0), 5.0, CANVAS, CANVAS_DARK)
    east = tent("TentEast", 210, (8.0, 0.0, 12.0), 4.5, CANVAS_DARK, CANVAS)
    for roof in (west[1], east[1]):
        slanted(roof, 35.0)
    for roof in (west[2], east[2]):
        slanted(roof, -35.0)
    return [
        ground("CampGround", 100, (0.0, -0.5, 3.0), (30.0, 1.0, 30.0), GRASS, tags="Ground"),
        # The trail in from the forest, and the path east to the gate.
        look("ForestTrail", 101, (0.0, 0.01, -3.5), (2.6, 0.02, 13.0), DIRT),
        look("GatePath", 102, (6.5, 0.01, 1.0), (13.0, 0.02, 2.6), DIRT),
        *west, *east,
        # The fire ring west of the trail with two logs to sit on.
        look("FireRing", 220, (-5.5, 0.08, 4.0), (2.2, 0.16, 2.2), STONE),
        look("Embers", 221, (-5.5, 0.18, 4.0), (1.2, 0.1, 1.2), EMBER),
        *scenery.camp_fire("CampFire", FIRE_ID, FIRE_AT),
        ground("LogSeatWest", 222, (-8.0, 0.3, 4.0), (0.7, 0.6, 3.0), WOOD, material="Wood"),
        ground("LogSeatSouth", 223, (-5.5, 0.3, 1.6), (3.0, 0.6, 0.7), WOOD, material="Wood"),
        # The camp's fence: north and south, the west side, and the east side either side of the gate.
        ground("FenceNorth", 230, (0.0, 0.6, 17.5), (30.0, 1.2, 0.3), WOOD, material="Wood"),
        ground("FenceWest", 231, (-14.8, 0.6, 3.0), (0.3, 1.2, 29.0), WOOD, material="Wood"),
        ground("FenceEastNorth", 232, (14.8, 0.6, 10.5), (0.3, 1.2, 14.0), WOOD, material="Wood"),
        ground("FenceEastSouth", 233, (14.8, 0.6, -6.5), (0.3, 1.2, 10.0), WOOD, material="Wood"),
        # The gate back to the forest.
        ground("GatePostNorth", 240, (GATE_X, 2.0, 3.3), (0.5, 4.0, 0.5), WOOD, material="Wood"),
        ground("GatePostSouth", 241, (GATE_X, 2.0, -1.3), (0.5, 4.0, 0.5), WOOD, material="Wood"),
        ground("GateLintel", 242, (GATE_X, 4.25, 1.0), (0.5, 0.5, 5.1), WOOD, material="Wood"),
        *woods(),
        # The checkpoint's stone: only a look, so that nothing solid stands in its zone.
        look("CheckpointStone", 171, (CHECKPOINT_AT[0], 0.1, CHECKPOINT_AT[2]), (1.6, 0.2, 1.6), STONE),
    ]


# The camp's weather: clear as the player arrives, a shower SHOWER_START seconds in that lasts
# SHOWER_LENGTH, then clear until the cycle comes round again.
SHOWER_START, SHOWER_LENGTH, WEATHER_CYCLE = 5.0, 24.0, 80.0
WEATHER_ID = 620
INFO_ID = 998  # the id every level's settings object takes
TIME_MANAGER = "Content/Levels/TimeManager.irr"  # the weather's time counts with it
# A burrow in the north-west corner with a sleepy bun before it (out of the trail's way): when
# the shower comes, the bun hides and its marker glides onto the burrow's roof.
BURROW_CLASS = "Content/Classes/Shelters/Burrow.irr"
BURROW_AT, BURROW_ID = (-12.0, 0.0, 15.5), 640
SHELTER_BUN_AT, SHELTER_BUN_ID = (-12.0, 0.0, 12.0), 650
SHELTER_BUN = "@%d.1" % SHELTER_BUN_ID
BUNLET_CLASS = "Content/Classes/Creatures/Bunlet.irr"
EMOJI_SCARED = "Content/Screens/Stickers/Emoji/EmojiScared.dds"
MARKER_REPEAT = 2.5  # the marker stays while it rains: queued again before its 3 s are up


def change(name, ident, delay, target, attribute, action, kind, value):
    return event(name, ident, "Change Attribute", [
        ("float", "EventDelay", "%f" % delay), ("expression", "ObjectIDs", target),
        ("enum", "ChangeAttributeAction", action), ("enum", "AttributeCategory", "SceneNode"),
        ("string", "AttributeName", attribute), ("enum", "AttributeType", kind),
        ("enum", "ValueSource", "Literal Value"), ("enum" if kind == "enum" else "string", "AttributeValue", value)])


def weather_cycle():
    """The shower: the level's weather turns to rain and back; while it rains the bun by the
    burrow is hidden, with a scared marker over the burrow."""
    end = SHOWER_START + SHOWER_LENGTH
    events = [change("ShowerStarts", WEATHER_ID + 1, SHOWER_START, str(INFO_ID), "Weather", "Set Value", "enum", "Rain"),
              change("BunHides", WEATHER_ID + 2, SHOWER_START, SHELTER_BUN, "Tags", "Add", "string", "Hidden"),
              change("ShowerEnds", WEATHER_ID + 3, end, str(INFO_ID), "Weather", "Set Value", "enum", "Clear"),
              change("BunComesOut", WEATHER_ID + 4, end, SHELTER_BUN, "Tags", "Subtract", "string", "Hidden")]
    marks = int(SHOWER_LENGTH / MARKER_REPEAT)
    events += [change("BunFrets%02d" % (k + 1), WEATHER_ID + 5 + k, SHOWER_START + k * MARKER_REPEAT, SHELTER_BUN,
                      "QueuedEmojiPath", "Set Value", "string", EMOJI_SCARED) for k in range(marks)]
    return node("TriggerObject", head("WeatherCycle", WEATHER_ID, (0.0, -5.0, 0.0)) + [
        ("enum", "TriggerCondition", "Immediately"), ("float", "LimitTimePerRetrigger", "%f" % WEATHER_CYCLE),
        ("enum", "OnTriggerEvent", "Nothing")], children=events)


def shelter_glade():
    """The burrow and its bun. The bun dozes from the start (a dozing bun does not run from the
    player), and its spawn gate stays open."""
    return [
        class_object("Burrow", BURROW_ID, BURROW_AT, BURROW_CLASS),
        class_object("ShelterBun", SHELTER_BUN_ID, SHELTER_BUN_AT, BUNLET_CLASS),
        node("VariableObject", [("string", "Name", "MeadowOpen"), ("int", "Id", WEATHER_ID + 60),
                                ("bool", "Visible", "true"), ("enum", "VariableType", "Integer"),
                                ("float", "VariableValue", "1.000000")]),
        node("TriggerObject", head("BunDozes", WEATHER_ID + 61, (0.0, -5.0, 0.0)) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[change("BunNodsOff", WEATHER_ID + 62, 0.0, SHELTER_BUN, "Tags", "Add", "string",
                             "Vulnerable")]),
    ]


def camp_world():
    """What the camp's world adds: the mud on the trail, the grass round the camp, the weather
    with its shower and the burrow the bun shelters by."""
    return [scenery.mud("MudOnThePath", 103, MUD_AT), *scenery.CAMP_TURF.nodes(610),
            class_object("TimeManager", WEATHER_ID + 63, (0, -5, 0), TIME_MANAGER), weather_cycle(),
            *shelter_glade()]


def talk():
    """The talk starts once, the first time the player steps in front of Wembick: his lines play,
    the journal learns him and his quest becomes active (with its banner)."""
    return zone("TalkToWembick", 40, TALK_ZONE, "Play Sound", [
        ("enum", "SoundAction", "Play Dialogue"), ("string", "SubtitlePath", dialogue.subtitle_path("English",
                                                                                                    SUBTITLE_FILE)),
        ("int", "SubtitleID", "1"), ("bool", "OnceCondMetAlwaysMet", "true")])


def talk_events():
    return [
        event("StartHisQuest", 41, "Change Quest", [
            ("string", "QuestName", QUEST), ("enum", "QuestState", "Active"), ("bool", "ChangeSilently", "false")]),
        event("MeetWembick", 42, "Change Game Attribute", [
            ("enum", "SaveAttributeCategory", "Scanned"), ("enum", "SaveAttributeType", "int"),
            ("enum", "SaveAttributeAction", "Set Value"), ("string", "SaveAttributeName", RESIDENT_DEFINITION),
            ("float", "SaveAttributeValue", "1.000000")]),
    ]


def napping_berry_nodes():
    """A strawberry that dozes where it stands from the start: it carries "Vulnerable", so it
    neither runs from the player nor fights the net, which takes it into the pack. The class's
    capture trigger counts the catch in its "Caught" variable, as the bun's does."""
    extents = (1.0, 1.1, 1.0)
    berry = node("MunchkitsObject", creatures.head("Strawberry", creatures.CREATURE_ID, (0, 0.05, 0)) + [
        ("string", "MeshFileName", BERRY_FOLDER + "Strawberry.x"),
        ("string", "ProfileName", BERRY_FOLDER + "StrawberryProfile.xml"), ("float", "AnimFPS", "30.000000"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*extents)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (extents[0] / 2)),
        ("float", "Height", "%.6f" % (extents[1] - extents[0] + 0.1)), ("float", "WalkSpeed", "1.000000"),
        ("enum", "StartState", "Stopped"), ("string", "DefaultBehavior", "Dozing"), ("string", "Tags", "Creature")],
        children=[
            creatures.behavior("Dozing", 14, "ManualActivation", "None", [
                ("enum", "CharacterState", "Stopped"), ("string", "AddTags", "Vulnerable"),
                ("path", "EmojiPath", creatures.EMOJI_SLEEPY), ("bool", "UseEmojiTimer", "false"),
                ("bool", "RevertToDefaultOnTargetLost", "false")]),
            # What the crosshair and the net find (a controller is no body a ray can hit).
            node("PhysicsObject", creatures.head("CaptureVolume", creatures.CAPTURE_VOLUME_ID, (0, 0.55, 0)) + [
                ("enum", "BoundType", "Box"), ("vector3d", "BoxExtents", vec(*extents)),
                ("enum", "PhysicsState", "Kinematic"), ("bool", "CollideOnlyTriggers", "true"),
                ("bool", "IgnorePlayerCollision", "true"), ("bool", "IsPickable", "true")]),
        ])
    return [
        node("DataObject", [("string", "Name", "Data"), ("int", "Id", 9100), ("path", "DefinitionPath",
                                                                             BERRY_DEFINITION)]),
        berry,
        node("TriggerObject", creatures.head("Captured", creatures.CAPTURE_TRIGGER_ID) + [
            ("enum", "TriggerCondition", "Manual Activation Only"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "CountCatch"), ("int", "Id", 691), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Variable"), ("expression", "ObjectIDs", str(creatures.CAUGHT_ID)),
                ("enum", "VariableAction", "Add"), ("string", "VariableValue", "1")])]),
        creatures.variable("Caught", creatures.CAUGHT_ID),
    ]


def quest_done(name, ident, kind, action, settings):
    """A trigger met by Wembick's first quest completed (after the feeding screen has shown it)."""
    return node("TriggerObject", head(name, ident, RESIDENT_AT) + [
        ("enum", "TriggerCondition", "On Quest Condition"), ("string", "ConditionQuestName", QUEST),
        ("enum", "ConditionQuestType", kind), ("enum", "ConditionQuestState", "Completed"),
        ("int", "ConditionQuestStage", "0"), ("enum", "OnTriggerEvent", action)] + list(settings))


def asks_for_more():
    """His quest done, the feeding quests start: at every load where it holds, so that they are
    there whenever his quest is (starting an active quest again changes nothing). His word on it
    plays only when the completion happens here."""
    return [
        quest_done("WembickAsksMore", 310, "Is Condition", "Change Quest", [
            ("string", "QuestNameList", ",".join(FEEDING_QUESTS)), ("enum", "QuestState", "Active"),
            ("bool", "ChangeSilently", "false")]),
        quest_done("WembickThanks", 311, "On Condition", "Play Sound", [
            ("enum", "SoundAction", "Play Dialogue"),
            ("string", "SubtitlePath", dialogue.subtitle_path("English", SUBTITLE_FILE)), ("int", "SubtitleID", "3")]),
        # The limb choice's quest is its own tutorial (only his left lower leg is offered while it
        # runs): the first strawberry eaten on the chosen limb completes it, and every limb is
        # offered after.
        node("TriggerObject", head("WembickPickedALimb", 312, RESIDENT_AT) + [
            ("enum", "TriggerCondition", "On Event"), ("string", "EventName", "Feeding_%s_Strawberry" % RESIDENT),
            ("expression", "TriggerStartExpression", "$%s.Active" % LIMB_QUEST),
            ("enum", "OnTriggerEvent", "Change Quest"), ("string", "QuestName", LIMB_QUEST),
            ("enum", "QuestState", "Completed"), ("bool", "ChangeSilently", "false")]),
        # The experiment's and the randomizer's quests are earned by using them: a creature he
        # ate before tried on him again in the experiment ("Experiment_Wembick") completes the
        # one, his parts drawn again by the randomizer switched on ("Randomize_Wembick") the
        # other.
        *[node("TriggerObject", head(name, ident, RESIDENT_AT) + [
            ("enum", "TriggerCondition", "On Event"), ("string", "EventName", "%s_%s" % (event, RESIDENT)),
            ("expression", "TriggerStartExpression", "$%s.Active" % quest),
            ("enum", "OnTriggerEvent", "Change Quest"), ("string", "QuestName", quest),
            ("enum", "QuestState", "Completed"), ("bool", "ChangeSilently", "false")])
          for name, ident, event, quest in (("WembickTriedOn", 313, "Experiment", TRY_QUEST),
                                            ("WembickShuffled", 314, "Randomize", SHUFFLE_QUEST))],
    ]


def level_nodes():
    talk_zone = talk()
    talk_zone["children"] += talk_events()
    return [
        node("LevelInfo", [
            ("string", "Name", "CampInfo"),
            ("colorf", "AmbientColorTop", "0.800000, 0.780000, 0.720000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.380000, 0.380000, 0.400000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "600.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-20.000000"),
            ("path", "SubtitlePath", dialogue.subtitle_path("English", SUBTITLE_FILE)),
            ("string", "LevelNotes", "Camp: walk up the trail to Wembick to hear him out, then feed him the Bunlet "
                                     "from the forest (F while looking at him). Fed, he starts the quests of the "
                                     "limb choice, the experiment and the randomizer; the strawberries napping by "
                                     "the east tent are for the net (E). The path east passes the "
                                     "checkpoint stone and leaves by the gate to the forest."),
        ]),
        *course.sky_and_sun(),
        class_object("PlayerStart", PLAYER_CLASS_ID, PLAYER_START, PLAYER_CLASS),
        *camp_scenery(),
        *camp_world(),
        class_object(RESIDENT + "Home", RESIDENT_CLASS_ID, RESIDENT_AT, RESIDENT_CLASS),
        talk_zone,
        *asks_for_more(),
        *[class_object(name, ident, at, BERRY_CLASS) for name, ident, at in BERRIES],
        # Aimed at, he fills the crosshair's talk ring: the prompt then offers his feeding (the
        # feed key opens the feeding screen while the pack holds a creature).
        node("TriggerObject", head("AimAtWembick", 47, RESIDENT_AT) + [
            ("enum", "TriggerCondition", "On Object Picked"),
            ("expression", "PhysicsObjectIDs", "@%d.%d" % (RESIDENT_CLASS_ID, CURSOR_TARGET_ID)),
            ("enum", "PickAction", "On Picked"), ("bool", "InteractRequired", "true"),
            ("string", "PlayerActionName", "Interact"), ("enum", "CursorStyle", "Talk"),
            ("enum", "OnTriggerEvent", "Nothing")]),
        node("CheckpointObject", head("CampCheckpoint", CHECKPOINT_ID, CHECKPOINT_AT) + [
            ("bool", "UseCheckpointAsSpawn", "false"), ("bool", "CheckpointSaved", "false"),
            ("bool", "IsActiveCheckpoint", "false")]),
        zone("CampCheckpointZone", 172, CHECKPOINT_ZONE, "Level CheckPoint", [("ids", "ObjectID", str(CHECKPOINT_ID))]),
        zone("ExitToForest", 243, EXIT_ZONE, "End Level", [
            ("path", "NextLevel", FOREST), ("enum", "TransitionType", "Fade"), ("path", "TransitionTexturePath", BLACK),
            ("float", "TransitionLength", "0.500000"), ("float", "HoldLength", "0.000000"),
            ("bool", "SaveLevelLength", "true"), ("bool", "SetSaveLevelPath", "false"),
            ("ids", "TitleTriggerOverrideID", "")]),
        node("NodePickObject", head("CampPicker", 90)),
        *island_life.camp_life(PLAYER, "%d.1000" % PLAYER_CLASS_ID, FIRE_AT, RESIDENT_AT),
    ]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    write_scene(root / LEVEL, level_nodes())
    write_scene(root / BERRY_CLASS, napping_berry_nodes())
    made = [root / LEVEL, root / BERRY_CLASS] + write_lines(root) + write_quests(root) + write_texts(root) + write_journal_entry(root)
    made += write_badges(root)
    made += [list_after_forest(root), write_card(root)] + island_life.write_camp_files(root)
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
