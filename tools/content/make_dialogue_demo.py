#!/usr/bin/env python3
"""Writes the talking green, where Wembick and his neighbour Pollard chat with the visitor:

  Content/Language/English/Subtitles/_FileList.xml     the subtitle file list (a definition file:
                                                       each attribute names one subtitle file)
  Content/Language/English/Subtitles/ChatterGreen.xml  the green's own lines (its level's
                                                       "SubtitlePath"): a talk that passes between
                                                       Wembick and Pollard, Wembick's choice with
                                                       an eating option, and a jump to his
                                                       interview questions
  Content/Language/English/Subtitles/Wembick.xml       Wembick's own lines: his quest lines and
                                                       chat lines for his side quest, by state
  Content/Language/Russian/Subtitles/*.xml             the Russian texts and options of both
                                                       files (same names, same ids)
  Content/Levels/ChatterGreen.irr                      the green: the player, Wembick, Pollard,
                                                       a bun's burrow and the strip of path that
                                                       starts the talk when the player steps on it

adds the speakers' colours to Content/Definitions/Colors.xml, their shown names ("$Wembick",
"$Pollard") to Content/Language/*/SubstituteLiterals.xml, each language's "Subtitle" font (the
subtitle rows' and the choices') to Content/Language/Languages.xml and the level to the demo
level list.

The lines carry no sound event: each stays for its "duration". Wembick is
tools/content/make_resident_demo.py's class, Pollard wears tools/content/make_animated_figure.py's
figure, the bun is tools/content/make_creature_demo.py's and the quest
tools/content/make_progress_content.py's. Colors.xml is rewritten by
tools/content/make_gui_widgets.py and the level list by the other demo scripts: run this one
after all of them (progress, creature, resident, sounds, logic3, logic4, logic5, objects2, then
this one).

    tools/content/make_dialogue_demo.py [REPO_ROOT]

Everything comes from fixed texts and numbers, so the files come out the same every run."""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
from irr_scene import add_lines, class_object, ground, head, look, node, vec, write_scene  # noqa: E402

SUBTITLES = "Content/Language/%s/Subtitles/"
FILE_LIST = SUBTITLES % "English" + "_FileList.xml"
LEVEL = "Content/Levels/ChatterGreen.irr"
LEVEL_FILE = "ChatterGreen"
RESIDENT = "Wembick"
NEIGHBOUR = "Pollard"
QUEST = "WembickSnack"
RESIDENT_CLASS = "Content/Classes/Blorvins/Wembick.irr"
PLAYER_CLASS = "Content/Classes/Player.irr"
CREATURE_CLASS = "Content/Classes/Creatures/Bunlet.irr"
NEIGHBOUR_MESH = "Content/Models/Demo/Trotter.x"
NEIGHBOUR_PROFILE = "Content/Models/Demo/TrotterProfile.xml"
COLOURS = "Content/Definitions/Colors.xml"

PLAYER_CLASS_ID = 50
RESIDENT_CLASS_ID = 60
PLAYER = "@%d.1" % PLAYER_CLASS_ID
RESIDENT_AT = (0.0, 0.0, 14.0)
NEIGHBOUR_AT = (-5.5, 1.0, 10.0)
# The strip of path that starts the talk: centre and size.
TALK_ZONE = ((0.0, 1.5, 6.0), (8.0, 3.0, 2.0))
TALK_ZONE_ID = 40

# The speakers' colours (red, green, blue, alpha from 0 to 1) and shown names.
SPEAKERS = {
    RESIDENT: ((1.0, 0.66, 0.25, 1.0), {"English": "Wembick", "Russian": "Вембик"}),
    NEIGHBOUR: ((0.45, 0.85, 0.5, 1.0), {"English": "Pollard", "Russian": "Поллард"}),
}

# ---- the lines ------------------------------------------------------------------------------------------
# Each line: its attributes in file order. "text" and the options are translated below; every
# other attribute comes from the English file only.

GREEN_LINES = [
    # The talk: Wembick, Pollard, then Wembick's choice.
    {"id": 1, "character": RESIDENT, "duration": "2.5", "nextDialogueID": "2", "faceSpeaker": NEIGHBOUR,
     "text": "Ah, a visitor on my green!\nMind the clover, Pollard only just combed it."},
    {"id": 2, "character": NEIGHBOUR, "duration": "2.5", "nextDialogueID": "3",
     "text": "Combed it twice, thank you very much.\nHe has paced up and down since sunrise."},
    # option0 feeds him (offered only while he can be fed), option1 hands over to his quest
    # line by its state, option2 jumps to his interview, option3 lets Pollard close the talk.
    {"id": 3, "character": RESIDENT, "duration": "2.0", "nextDialogueID": "4, Quest, 6, 5", "isEat": "1",
     "text": "Well then, visitor? What shall it be?",
     "option0": "Here, have a bun.", "option1": "What is troubling you?",
     "option2": "Tell me about yourself.", "option3": "Never mind, carry on."},
    {"id": 4, "character": RESIDENT, "duration": "2.5",
     "text": "A bun! Soft as a cloud and twice as filling.\nHold it up and I shall do the rest."},
    {"id": 5, "character": NEIGHBOUR, "duration": "2.0",
     "text": "Off you go, then. He will be hungry again by supper."},
    # The jump: no text, no options, no sound; the journal takes the questions.
    {"id": 6, "character": RESIDENT, "nextDialogueID": "20,21,22", "style": "Interview"},
    # His interview questions: the option is the question, the text his answer.
    {"id": 20, "character": RESIDENT, "indent": "0", "duration": "3.0",
     "text": "Behind the old mill, where the wind smells of flour.", "option0": "Where did you grow up?"},
    {"id": 21, "character": RESIDENT, "indent": "1", "duration": "3.0",
     "text": "My grandmother wove it. It keeps the sun off and the thoughts in.", "option0": "Why the reed hat?"},
    {"id": 22, "character": RESIDENT, "indent": "1", "duration": "3.0",
     "text": "Clover, mostly. Pollard pretends not to notice.", "option0": "What do you eat besides buns?"},
]

RESIDENT_LINES = [
    # His quest lines, chosen by the quest's state (and stage while it runs).
    {"id": 1, "character": RESIDENT, "duration": "3.0", "quest": QUEST, "questState": "Available",
     "text": "My tummy rumbles like a cart on cobbles.\nA soft bun would quiet it. Could you find me one?"},
    {"id": 2, "character": RESIDENT, "duration": "3.0", "quest": QUEST, "questState": "Active,ConditionMet",
     "questStage": "0",
     "text": "Still no bun? I can smell the meadow from here.\nThey hide under the ferns, I am sure of it."},
    {"id": 3, "character": RESIDENT, "duration": "3.0", "quest": QUEST, "questState": "Completed",
     "text": "That bun was a marvel. I shall dream of it all week."},
    # His chatter about the same quest.
    {"id": 10, "character": RESIDENT, "duration": "2.5", "chat": QUEST, "chatState": "Available,Active",
     "text": "Do you hear that? Neither do I. The bees are napping."},
    {"id": 11, "character": RESIDENT, "duration": "2.5", "chat": QUEST, "chatState": "Completed",
     "text": "Full and happy. A resident could get used to this."},
]

RUSSIAN = {
    LEVEL_FILE: {
        1: {"text": "А, гость на моей лужайке!\nОсторожно с клевером, Поллард только что его расчесал."},
        2: {"text": "Расчесал дважды, между прочим.\nОн с самого рассвета ходит тут кругами."},
        3: {"text": "Ну что, гость? Чем займёмся?",
            "option0": "Вот, возьми булочку.", "option1": "Что тебя тревожит?",
            "option2": "Расскажи о себе.", "option3": "Ничего, продолжай."},
        4: {"text": "Булочка! Мягкая, как облако, и вдвое сытнее.\nПодними её повыше, остальное я сделаю сам."},
        5: {"text": "Ну, ступай. К ужину он снова проголодается."},
        20: {"text": "За старой мельницей, где ветер пахнет мукой.", "option0": "Где ты вырос?"},
        21: {"text": "Её сплела моя бабушка. Она прячет от солнца и держит мысли в голове.",
             "option0": "Зачем тебе тростниковая шляпа?"},
        22: {"text": "В основном клевер. Поллард делает вид, что не замечает.",
             "option0": "Что ты ешь, кроме булочек?"},
    },
    RESIDENT: {
        1: {"text": "В животе урчит, как телега на булыжниках.\nМягкая булочка его бы успокоила. Найдёшь мне одну?"},
        2: {"text": "Всё ещё без булочки? Я чую луг отсюда.\nОни прячутся под папоротником, я уверен."},
        3: {"text": "Та булочка была чудом. Буду видеть её во сне всю неделю."},
        10: {"text": "Слышишь? Вот и я ничего не слышу. Пчёлы дремлют."},
        11: {"text": "Сыт и доволен. К такому можно и привыкнуть."},
    },
}

# The files of the list, in order, with the collection type and the lines of each.
FILES = [(LEVEL_FILE, "Level", GREEN_LINES), (RESIDENT, "Character", RESIDENT_LINES)]
# Files other makers write that the list names after ours: the forest clearing's lines
# (tools/content/make_journal2_content.py) and the camp's (tools/content/make_camp_level.py).
LATER_FILES = ["ForestInner", "Camp"]


def subtitle_path(language, name):
    return SUBTITLES % language + name + ".xml"


def attribute_text(value):
    """An attribute value as the engine's XML reader reads it back: the five markup characters
    escaped, a line feed kept as it is (the reader knows no character references)."""
    return escape(str(value), {'"': "&quot;"})


def subtitle_file(kind, lines, note):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- %s Written by tools/content/make_dialogue_demo.py. -->" % note, "<Subtitles>",
           '\t<SubtitleCollection type="%s">' % kind]
    for line in lines:
        out.append("\t\t<Subtitle %s />" % " ".join('%s="%s"' % (key, attribute_text(value))
                                                   for key, value in line.items()))
    out += ["\t</SubtitleCollection>", "</Subtitles>", ""]
    return "\n".join(out)


def write_subtitles(root):
    made = []
    notes = {LEVEL_FILE: "The talking green's lines.", RESIDENT: "Wembick's quest and chat lines."}
    for name, kind, lines in FILES:
        english = root / subtitle_path("English", name)
        english.parent.mkdir(parents=True, exist_ok=True)
        english.write_text(subtitle_file(kind, lines, notes[name]), encoding="utf-8")
        # The translation holds the ids with their texts and options only.
        translated = [dict({"id": ident}, **texts) for ident, texts in RUSSIAN[name].items()]
        russian = root / subtitle_path("Russian", name)
        russian.parent.mkdir(parents=True, exist_ok=True)
        russian.write_text(subtitle_file(kind, translated, notes[name] + " Russian texts."), encoding="utf-8")
        made += [english, russian]
    # The list: every attribute is one file; its own path (attribute 0 of a definition) is not.
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- The subtitle files, loaded in this order. Written by tools/content/make_dialogue_demo.py. -->",
           "<Definition>"]
    for index, name in enumerate([name for name, _, _ in FILES] + LATER_FILES, start=1):
        out.append('\t<Attribute type="string" name="File%d" value="%s" />' % (index, subtitle_path("English", name)))
    out += ["</Definition>", ""]
    listed = root / FILE_LIST
    listed.write_text("\n".join(out), encoding="utf-8")
    return made + [listed]


# ---- shared lists ----------------------------------------------------------------------------------------

def named(line):
    return (re.search(r'(?:name|id)="([^"]+)"', line) or [None, None])[1]


# The subtitle rows' font by language: the file and its pixel size.
SUBTITLE_FONTS = {"English": ("Content/Fonts/DejaVuSans.ttf", 32), "Russian": ("Content/Fonts/DejaVuSans.ttf", 30)}


def add_subtitle_fonts(root):
    """Gives each language of Content/Language/Languages.xml its "Subtitle" font, after its
    CharacterMedium one (replacing an earlier one)."""
    path = root / "Content/Language/Languages.xml"
    text = re.sub(r'\s*fontSubtitle="[^"]*" fontSizeSubtitle="[^"]*"', "", path.read_text(encoding="utf-8"))
    for language, (font, size) in SUBTITLE_FONTS.items():
        text = re.sub(r'(folderName="%s"[^>]*?fontSizeCharacterMedium="[^"]*")' % language,
                      r'\1\n            fontSubtitle="%s" fontSizeSubtitle="%d"' % (font, size), text, count=1)
    path.write_text(text, encoding="utf-8")
    return path


def write_entries(root):
    colours = {name: '\t<Attribute type="colorf" name="%s" value="%s, %s, %s, %s" />' % ((name,) + colour)
               for name, (colour, _) in SPEAKERS.items()}
    made = [add_lines(root / COLOURS, "</Definition>", colours, named)]
    for language in ("English", "Russian"):
        rows = {"$" + name: "  <SubstituteLiteral id=%s text=%s/>" % (quoteattr("$" + name), quoteattr(shown[language]))
                for name, (_, shown) in SPEAKERS.items()}
        made.append(add_lines(root / "Content/Language" / language / "SubstituteLiterals.xml",
                              "</SubstituteLiterals>", rows, named))
    made.append(add_subtitle_fonts(root))
    return made


# ---- the level --------------------------------------------------------------------------------------------

def neighbour():
    """Pollard: a small figure standing by the path, turned towards the visitor."""
    extents = (0.8, 1.8, 0.8)
    return node("CharacterObject", head(NEIGHBOUR, 70, NEIGHBOUR_AT, (0, 330, 0)) + [
        ("string", "MeshFileName", NEIGHBOUR_MESH), ("string", "ProfileName", NEIGHBOUR_PROFILE),
        ("float", "AnimFPS", "30.000000"), ("int", "SpawnFrame", "-1"),
        ("enum", "ControllerShape", "Capsule"), ("vector3d", "ControllerExtents", vec(*extents)),
        ("enum", "BoundType", "Capsule"), ("float", "Radius", "%.6f" % (extents[0] / 2)),
        ("float", "Height", "%.6f" % (extents[1] - extents[0])),
        ("float", "WalkSpeed", "2.000000"), ("float", "ClimbLimitAngle", "45.000000"),
        ("enum", "StartState", "Stopped")])


def level_nodes():
    (zone_at, zone_size) = TALK_ZONE
    return [
        node("LevelInfo", [
            ("string", "Name", "ChatterGreenInfo"),
            ("colorf", "AmbientColorTop", "0.840000, 0.820000, 0.780000, 1.000000"),
            ("colorf", "AmbientColorBottom", "0.380000, 0.400000, 0.460000, 1.000000"),
            ("vector3d", "ShadowDirection", "-40.000000, 300.000000, 60.000000"),
            ("float", "DefaultFarValue", "800.000000"),
            ("string", "InitialCameraID", "%d.1000" % PLAYER_CLASS_ID),
            ("bool", "HideMouseCursor", "true"),
            ("bool", "UseRespawnFloor", "true"), ("float", "RespawnFloorHeight", "-30.000000"),
            ("path", "SubtitlePath", subtitle_path("English", LEVEL_FILE)),
            ("string", "LevelNotes", "Talking green: walk up the path and Wembick and Pollard start to talk. "
                                     "Wembick then asks what it shall be; the bun is offered only while you "
                                     "carry a creature he can eat."),
        ]),
        class_object("PlayerStart", PLAYER_CLASS_ID, (0, 0, 0), PLAYER_CLASS),
        ground("Green", 100, (0, -0.5, 20), (120, 1, 120), "ff6f8a4c", tags="Ground"),
        ground("Path", 101, (0, 0.01, 7), (3, 0.04, 12), "ffb89a6a", material="Dirt"),
        ground("Hedge", 112, (0, 1.0, 32), (24, 2.0, 1.5), "ff3e6a34"),
        ground("Cottage", 113, (0, 3.5, 25), (18, 7, 6), "ffe0d4b4", material="Wood"),
        ground("Roof", 114, (0, 7.6, 25), (19.5, 1.2, 7.5), "ffa8503a", material="Wood"),
        ground("Door", 115, (0, 1.8, 21.95), (2.4, 3.6, 0.1), "ff7a5232", material="Wood"),
        # Pollard's bench.
        ground("Bench", 116, (-6.5, 0.35, 11.5), (2.6, 0.7, 0.8), "ff8a6a44", material="Wood"),
        class_object(RESIDENT + "Home", RESIDENT_CLASS_ID, RESIDENT_AT, RESIDENT_CLASS),
        neighbour(),
        class_object("BunletHome", 80, (-18.0, 0.0, 30.0), CREATURE_CLASS),
        # The bun creature's spawn gate follows this switch.
        node("VariableObject", [("string", "Name", "MeadowOpen"), ("int", "Id", 30), ("bool", "Visible", "true"),
                                ("enum", "VariableType", "Integer"), ("float", "VariableValue", "1.000000")]),
        # His side quest is open from the start, so his quest line answers the second option.
        node("TriggerObject", head("OfferWembicksQuest", 45) + [
            ("enum", "TriggerCondition", "Immediately"), ("enum", "OnTriggerEvent", "Nothing")],
            children=[node("TriggerEventObject", [
                ("string", "Name", "MakeAvailable"), ("int", "Id", 46), ("bool", "Visible", "true"),
                ("enum", "OnTriggerEvent", "Change Quest"), ("string", "QuestName", QUEST),
                ("enum", "QuestState", "Available"), ("bool", "ChangeSilently", "true")])]),
        # The talk starts once, the first time the player steps onto this strip of the path.
        node("TriggerObject", head("StartTheTalk", TALK_ZONE_ID, zone_at, scale=zone_size) + [
            ("enum", "TriggerCondition", "On Object Inside"), ("enum", "BoundType", "Box"),
            ("expression", "PhysicsObjectIDs", PLAYER),
            ("enum", "OnTriggerEvent", "Play Sound"), ("enum", "SoundAction", "Play Dialogue"),
            ("string", "SubtitlePath", subtitle_path("English", LEVEL_FILE)), ("int", "SubtitleID", "1"),
            ("bool", "OnceCondMetAlwaysMet", "true")]),
        node("NodePickObject", head("ChatterGreenPicker", 90)),
    ]


LEVEL_ROW = ('\t<Level path="%s" title="The Chatter Green" description="Wembick and Pollard, '
             'glad of someone to talk to." />' % LEVEL)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    made = write_subtitles(root) + write_entries(root)
    write_scene(root / LEVEL, level_nodes())
    made += [root / LEVEL, irr_scene.add_level_row(root, LEVEL, LEVEL_ROW)]
    for path in made:
        print(path)


if __name__ == "__main__":
    main()
