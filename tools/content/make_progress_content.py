#!/usr/bin/env python3
"""Writes the demo's progress content: the level list, the achievements and statistics, the
collectible ties, the quests of each demo language, the creature list with one definition per
creature and each creature's 256x256 sticker (with the "_256x256" copy of every listed
creature's sticker that the capture card asks for):

    tools/content/make_progress_content.py [REPO_ROOT]

Stickers are DXT1 textures drawn from shapes: a coloured body, two eyes, a mouth, and for the
big creatures a crown."""
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
import irr_scene  # noqa: E402
import write_dds  # noqa: E402

STICKER = 256

# name: (first name, plural, groups, body colour, boss)
CREATURES = {
    "Apple": ("Apple", "Apples", "Fruit,Red", (214, 52, 44), False),
    "Pear": ("Pear", "Pears", "Fruit,Green", (170, 200, 70), False),
    "Plum": ("Plum", "Plums", "Fruit,Sweet", (120, 60, 150), False),
    "Fig": ("Fig", "Figs", "Fruit,Sweet", (150, 90, 120), False),
    "Banana": ("Banana", "Bananas", "Fruit,Sweet", (240, 210, 70), False),
    "Cherry": ("Cherry", "Cherries", "Fruit,Red", (190, 20, 50), False),
    "IceCream": ("Ice Cream", "Ice Creams", "Sweet", (245, 225, 200), False),
    "Burger": ("Burger", "Burgers", "FastFood", (170, 110, 60), False),
    "Soda": ("Soda", "Sodas", "FastFood", (60, 140, 220), False),
    "Fry": ("Fry", "Fries", "FastFood", (250, 200, 60), False),
    "Watermelon": ("Watermelon", "Watermelons", "Boss,Fruit", (60, 160, 80), True),
    "Pizza": ("Pizza", "Pizzas", "Boss,FastFood", (230, 150, 60), True),
    "BentoCrown": ("Bento Crown", "Bento Crowns", "Boss", (200, 60, 60), True),
    "Cake": ("Cake", "Cakes", "Boss,Sweet", (240, 170, 200), True),
}

# The levels a player can start. The courtyard's garden (a sub-level of the courtyard) and the
# time manager class (the world clock's variables) live beside them but are no levels of their
# own, so the list leaves them out.
LEVELS = [
    # path, title, description, best time, first, hidden
    # The controls course comes first, so a new game starts there (make_controls_course.py).
    ("Content/Levels/Church_DemoControls.irr", "The Training Lane",
     "Walk, jump, crouch and sprint: the controls, one by one.", 0.0, True, False),
    # The rest of the island follows it: the forest (make_journal2_content.py) and the camp
    # (make_camp_level.py), whose makers replace these rows where they stand.
    ("Content/Levels/Forest_Inner.irr", "The Forest Clearing",
     "Marnetta, her quills and a first read of the journal.", 0.0, False, False),
    ("Content/Levels/Camp.irr", "The Camp", "Tents, a fire ring and Wembick, hungry for a Bunlet.", 0.0, False, False),
    ("Content/Levels/Demo.irr", "The Courtyard", "Where the camp begins.", 95.0, False, False),
    ("Content/Levels/PhysicsDemo.irr", "The Workshop", "Crates, planks and a pulley.", 0.0, False, False),
    ("Content/Levels/NavDemo.irr", "The Maze", "Paths that fold back on themselves.", 0.0, False, False),
    ("Content/Levels/CameraDemo.irr", "The Lookout", "A view over the whole valley.", 0.0, False, False),
    ("Content/Levels/LogicDemo.irr", "The Lamp Yard", "A door, a crate and three lamps.", 0.0, False, False),
    ("Content/Levels/ObjectsDemo.irr", "The Rock Field", "Stones in rows and a figure pacing.", 0.0, False, False),
    ("Content/Levels/WaterDemo.irr", "The Pond", "Crates, a ledge and cold water.", 0.0, False, False),
    ("Content/Levels/AnimatorsDemo.irr", "The Weather Vane", "Things that turn, follow and ride.", 0.0, False, False),
]

# The checks unlock these positions: 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 25; the
# scope screen 13 and 23, the inventory 22.
ACHIEVEMENTS = [
    ("FirstSteps", "First Steps", "Finish the courtyard."),
    ("Packed", "Packed", "Fill the backpack."),
    ("CatchThemAll", "Catch Them All", "Capture 100 creatures."),
    ("HelpingHand", "Helping Hand", "Complete every side quest."),
    ("MakeoverMaster", "Makeover Master", "Transform every resident completely."),
    ("BigGame", "Big Game", "Capture the four big creatures."),
    ("NightOwl", "Night Owl", "Stay up until dawn."),
    ("Cinephile", "Cinephile", "Watch all five tapes."),
    ("Listener", "Listener", "Hear every resident's story."),
    ("Generous", "Generous", "Donate more than 36 times to Hodrick."),
    ("Homecoming", "Homecoming", "Bring every resident back to camp."),
    ("HalfWay", "Half Way", "Capture 50 creatures."),
    ("NewLook", "New Look", "Transform one resident completely."),
    ("CloseLook", "Close Look", "Zoom all the way in with the scope."),
    ("FruitSalad", "Fruit Salad", "Dress one resident in banana, ice cream and cherry."),
    ("Explorer", "Explorer", "Visit every listed place."),
    ("BagItUp", "Bag It Up", "Capture every creature in a bag."),
    ("Collector", "Collector", "Find a tie."),
    ("FastFood", "Fast Food", "Dress one resident in burger, soda and fries."),
    ("Sprinter", "Sprinter", "Beat a developer's best time."),
    ("HodricksNewLook", "Hodrick's New Look", "Change Hodrick at the camp."),
    ("Tinkerer", "Tinkerer", "Build something in the workshop."),
    ("Pair", "A Pair", "Carry two creatures at once."),
    ("FarLook", "Far Look", "Spot a creature from the lookout."),
    ("Gardener", "Gardener", "Tend the garden."),
    ("QuarterWay", "Quarter Way", "Capture 25 creatures."),
]

STATS = [
    ("TiesCollected", "Ties collected", "INT"),
    ("MunchkitsCaptured", "Creatures captured", "INT"),
    ("BossesCaptured", "Big creatures captured", "INT"),
    ("BlorvinsReturned", "Residents returned", "INT"),
    ("BlorvinsInterviewed", "Residents interviewed", "INT"),
    ("BlorvinsFullyTranformed", "Residents transformed", "INT"),
    ("VideosWatched", "Tapes watched", "INT"),
    ("HodrickDonations", "Donations to Hodrick", "INT"),
    ("MunchkitPediaCount", "Entries in the book of creatures", "INT"),
    ("TotalGameTimeInSeconds", "Time played", "FLOAT"),
]

TIES = [
    (1, "Content/Levels/Demo.irr", "Content/Models/Ties/Striped.xml", "Striped Tie", "Red and white stripes."),
    (2, "Content/Levels/DemoGarden.irr", "Content/Models/Ties/Leafy.xml", "Leafy Tie", "Green with leaves."),
    (3, "Content/Levels/PhysicsDemo.irr", "Content/Models/Ties/Bolt.xml", "Bolt Tie", "Grey with bolts."),
]

# Per language: quest texts and the number words and part lines of the objective list.
LANGUAGES = {
    "English": {
        "numbers": ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"],
        502: "Catch $Num $Name", 503: "Feed $Num $Name to the resident", 128: "Developer best",
        1000: "Play the controls course first?",
        "quests": [
            ("TavroReturnToCamp", "Tavro", "Main", "TollethMain", "Back to Camp", "Bring Tavro home.",
             [dict(name="Talk", stage=0, text="Talk to Tavro", marker="Tavro"),
              dict(name="Apples", stage=1, requires="Content/Definitions/Bugs/Apple.xml", count=3,
                   text="Feed Tavro three apples", isFood=1)]),
            ("QuendleGoToCamp", "Quendle", "Side", "Camp", "A Sweet Tooth", "Quendle wants something sweet.",
             [dict(name="Sweets", stage=0, requires="Sweet", count=2, isFood=0,
                   text="Carry two sweet creatures")]),
            ("QuendleInterview", "Quendle", "Interview", "Camp", "Quendle's Story", "Ask Quendle about the valley.",
             [dict(name="Ask", stage=0, text="Ask Quendle")]),
            ("GardenScans", "Marnetta", "Side", "Garden", "Know Your Fruit", "Scan the garden's fruit.",
             [dict(name="Scan", stage=0, text="Scan the fruit", scan1="Content/Definitions/Bugs/Pear.xml",
                   scan2="Content/Definitions/Bugs/Plum.xml")]),
            ("HodrickDonation", "Hodrick", "Side", "Camp", "Spare Change", "Hodrick collects for the camp.",
             [dict(name="Give", stage=0, text="Donate to Hodrick", saveAttribute="HodrickDonations", count=5)]),
            ("LightTheLanterns", "Hodrick", "Side", "Camp", "Light the Lanterns", "Bring a lantern to the post.",
             [dict(name="Post", stage=0, text="Carry a lantern to the post")]),
            # The big party: open (never completed) in the demo game, which lets residents show
            # their quest stickers.
            ("MajorCelebration1", "Tavro", "Main", "Celebration", "The Big Party", "Get the island ready to celebrate.",
             [dict(name="Prepare", stage=0, text="Help the residents get ready")]),
            ("WembickSnack", "Wembick", "Side", "Green", "A Bun for Wembick", "Wembick is hungry for something soft.",
             [dict(name="Feed", stage=0, requires="Content/Definitions/Bugs/Bunlet.xml", count=1,
                   text="Feed Wembick a bun", isFood=1)]),
            # The feeding screen's features, each unlocked by its quest (Content/Definitions/Player.xml
            # names them): choosing the limb, trying eaten creatures again, shuffling the parts and
            # changing the legs.
            ("WembickPickLimb", "Wembick", "Side", "Green", "Wembick's Choice",
             "Wembick wants to say where his next part goes.",
             [dict(name="Pick", stage=0, text="Feed Wembick and pick the limb")]),
            ("WembickTryAgain", "Wembick", "Side", "Green", "Try It On", "Wembick wants to try his old parts again.",
             [dict(name="Try", stage=0, text="Try a past creature on Wembick")]),
            # The island camp's quest: started by Wembick's talk, met by feeding him a caught Bunlet
            # (tools/content/make_camp_level.py).
            ("CampHungryWembick", "Wembick", "Main", "Camp", "Hungry Wembick",
             "Wembick is hungry after a long day at camp.",
             [dict(name="Feed", stage=0, requires="Content/Definitions/Bugs/Bunlet.xml", count=1,
                   text="Feed Wembick the Bunlet you caught", isFood=1)]),
            ("WembickShuffle", "Wembick", "Side", "Green", "Shuffle Day", "Wembick likes a surprise.",
             [dict(name="Shuffle", stage=0, text="Shuffle Wembick's parts")]),
            ("WembickLegs", "Wembick", "Side", "Green", "New Legs", "Wembick dreams of other legs.",
             [dict(name="Legs", stage=0, text="Give Wembick new legs")]),
            # The forest clearing's quests, for the journal's quest pages: two givers' groups,
            # the three kinds, a location, a return, and pictures found by name
            # (tools/content/make_journal2_content.py draws them).
            ("MarnettaForestWalk", "Marnetta", "Main", "Glade", "A Walk in the Woods",
             "Marnetta wants the clearing's paths walked and written down.",
             [dict(name="Stump", stage=0, text="Find the old stump"),
              dict(name="Berries", stage=0, text="Count the strawberries"),
              dict(name="Seeds", stage=0, text="Watch a seed roll downhill"),
              dict(name="Moss", stage=0, text="Spot a moss tuft at night"),
              dict(name="Notes", stage=0, text="Write it all in the journal")],
             dict(location="Forest Inner", returnTo="Marnetta")),
            ("MarnettaInterview", "Marnetta", "Interview", "Glade", "Marnetta's Quills",
             "Ask Marnetta about her quills.", [dict(name="Ask", stage=0, text="Interview Marnetta")]),
            ("MarnettaBerries", "Marnetta", "Side", "Glade", "A Basket of Berries",
             "Marnetta is baking and short of berries.",
             [dict(name="Pick", stage=0, text="Bring Marnetta a strawberry")],
             dict(location="Forest Inner", picture="BerryBasket_x0_y0_w512_h512.dds")),
            ("GrindleLostKey2", "Grindle", "Main", "Hollow", "The Hollow's Key",
             "Grindle has lost the key to the hollow, again.",
             [dict(name="Ask", stage=0, text="Ask Grindle where he was"),
              dict(name="Stump", stage=0, text="Look under the stump"),
              dict(name="Map", stage=0, text="Find the torn map"),
              dict(name="Cross", stage=0, text="Follow the cross"),
              dict(name="Dig", stage=0, text="Dig where it points"),
              dict(name="Return", stage=0, text="Give the key back")],
             dict(location="Forest Outer")),
            ("TollethSeeds", "Tolleth", "Side", "Hollow", "Seeds for Lanterns",
             "Tolleth plants lantern seeds along the hollow.",
             [dict(name="Seeds", stage=0, text="Carry the seeds to the hollow")]),
            ("GrindleInterview", "Grindle", "Interview", "Hollow", "Grindle's Story",
             "Ask Grindle about the hollow.", [dict(name="Ask", stage=0, text="Interview Grindle")],
             dict(picture="HollowView_x0_y0_w800_h400.dds")),
        ],
    },
    "Russian": {
        "numbers": ["ноль", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять", "десять"],
        502: "Поймать: $Name ($Num)", 503: "Накормить жителя: $Name ($Num)", 128: "Рекорд разработчиков",
        1000: "Сначала пройти обучение управлению?",
        "quests": [
            ("TavroReturnToCamp", "Tavro", "Main", "TollethMain", "Домой в лагерь", "Верните Таво домой.",
             [dict(name="Talk", stage=0, text="Поговорить с Таво", marker="Tavro"),
              dict(name="Apples", stage=1, requires="Content/Definitions/Bugs/Apple.xml", count=3,
                   text="Накормить Таво тремя яблоками", isFood=1)]),
            ("QuendleGoToCamp", "Quendle", "Side", "Camp", "Сладкоежка", "Квендл хочет сладкого.",
             [dict(name="Sweets", stage=0, requires="Sweet", count=2, isFood=0,
                   text="Принести двух сладких существ")]),
            ("QuendleInterview", "Quendle", "Interview", "Camp", "История Квендла", "Расспросите Квендла о долине.",
             [dict(name="Ask", stage=0, text="Расспросить Квендла")]),
            ("GardenScans", "Marnetta", "Side", "Garden", "Знай свои фрукты", "Отсканируйте фрукты в саду.",
             [dict(name="Scan", stage=0, text="Отсканировать фрукты", scan1="Content/Definitions/Bugs/Pear.xml",
                   scan2="Content/Definitions/Bugs/Plum.xml")]),
            ("HodrickDonation", "Hodrick", "Side", "Camp", "Мелочь", "Ходрик собирает на лагерь.",
             [dict(name="Give", stage=0, text="Пожертвовать Ходрику", saveAttribute="HodrickDonations", count=5)]),
            ("LightTheLanterns", "Hodrick", "Side", "Camp", "Зажгите фонари", "Принесите фонарь к столбу.",
             [dict(name="Post", stage=0, text="Отнести фонарь к столбу")]),
            ("MajorCelebration1", "Tavro", "Main", "Celebration", "Большой праздник", "Подготовьте остров к празднику.",
             [dict(name="Prepare", stage=0, text="Помочь жителям подготовиться")]),
            ("WembickSnack", "Wembick", "Side", "Green", "Булочка для Вембика", "Вембик хочет чего-нибудь мягкого.",
             [dict(name="Feed", stage=0, requires="Content/Definitions/Bugs/Bunlet.xml", count=1,
                   text="Накормить Вембика булочкой", isFood=1)]),
            ("WembickPickLimb", "Wembick", "Side", "Green", "Выбор Вембика",
             "Вембик хочет сам сказать, куда пойдёт новая часть.",
             [dict(name="Pick", stage=0, text="Накормить Вембика и выбрать конечность")]),
            ("WembickTryAgain", "Wembick", "Side", "Green", "Примерка", "Вембик хочет снова примерить старые части.",
             [dict(name="Try", stage=0, text="Снова примерить Вембику съеденное существо")]),
            ("CampHungryWembick", "Wembick", "Main", "Camp", "Голодный Вембик",
             "Вембик проголодался за долгий день в лагере.",
             [dict(name="Feed", stage=0, requires="Content/Definitions/Bugs/Bunlet.xml", count=1,
                   text="Накормить Вембика пойманным банлетом", isFood=1)]),
            ("WembickShuffle", "Wembick", "Side", "Green", "День перемен", "Вембик любит сюрпризы.",
             [dict(name="Shuffle", stage=0, text="Перемешать части Вембика")]),
            ("WembickLegs", "Wembick", "Side", "Green", "Новые ноги", "Вембику снятся другие ноги.",
             [dict(name="Legs", stage=0, text="Дать Вембику новые ноги")]),
            ("MarnettaForestWalk", "Marnetta", "Main", "Glade", "Прогулка по лесу",
             "Марнетта просит обойти тропинки поляны и всё записать.",
             [dict(name="Stump", stage=0, text="Найти старый пень"),
              dict(name="Berries", stage=0, text="Пересчитать землянику"),
              dict(name="Seeds", stage=0, text="Посмотреть, как семечко катится с горки"),
              dict(name="Moss", stage=0, text="Заметить ночной мох"),
              dict(name="Notes", stage=0, text="Записать всё в дневник")],
             dict(location="Внутренний лес", returnTo="Marnetta")),
            ("MarnettaInterview", "Marnetta", "Interview", "Glade", "Перья Марнетты",
             "Расспросите Марнетту о её перьях.", [dict(name="Ask", stage=0, text="Расспросить Марнетту")]),
            ("MarnettaBerries", "Marnetta", "Side", "Glade", "Корзинка ягод",
             "Марнетта печёт пирог, и ей не хватает ягод.",
             [dict(name="Pick", stage=0, text="Принести Марнетте землянику")],
             dict(location="Внутренний лес", picture="BerryBasket_x0_y0_w512_h512.dds")),
            ("GrindleLostKey2", "Grindle", "Main", "Hollow", "Ключ от лощины",
             "Гриндл снова потерял ключ от лощины.",
             [dict(name="Ask", stage=0, text="Спросить Гриндла, где он был"),
              dict(name="Stump", stage=0, text="Заглянуть под пень"),
              dict(name="Map", stage=0, text="Найти рваную карту"),
              dict(name="Cross", stage=0, text="Идти к крестику"),
              dict(name="Dig", stage=0, text="Копать, где он указывает"),
              dict(name="Return", stage=0, text="Вернуть ключ")],
             dict(location="Внешний лес")),
            ("TollethSeeds", "Tolleth", "Side", "Hollow", "Семена для фонарей",
             "Толлет сажает фонарные семена вдоль лощины.",
             [dict(name="Seeds", stage=0, text="Отнести семена в лощину")]),
            ("GrindleInterview", "Grindle", "Interview", "Hollow", "История Гриндла",
             "Расспросите Гриндла о лощине.", [dict(name="Ask", stage=0, text="Расспросить Гриндла")],
             dict(picture="HollowView_x0_y0_w800_h400.dds")),
        ],
    },
}


def attr_text(values):
    return " ".join(f"{k}={quoteattr(str(v))}" for k, v in values)


def sticker(colour, boss, seed):
    dark = (36, 26, 22)
    pixels = []
    half = STICKER / 2
    for y in range(STICKER):
        for x in range(STICKER):
            cx, cy = (x + 0.5 - half) / half, (y + 0.5 - half) / half
            # A wobbly body, so that every creature has its own outline.
            angle = math.atan2(cy, cx)
            radius = 0.78 + 0.06 * math.sin(angle * (3 + seed % 4) + seed)
            r2 = math.hypot(cx, cy)
            pixel = (0, 0, 0, 0)
            if r2 < radius:
                shade = 1.0 - 0.35 * max(0.0, cy)
                pixel = tuple(min(255, int(c * shade)) for c in colour) + (255,)
                for ex in (-0.28, 0.28):
                    if math.hypot(cx - ex, cy + 0.15) < 0.13:
                        pixel = (250, 250, 250, 255)
                    if math.hypot(cx - ex, cy + 0.12) < 0.06:
                        pixel = dark + (255,)
                if abs(math.hypot(cx, cy - 0.05) - 0.38) < 0.04 and cy > 0.15:
                    pixel = dark + (255,)
            elif boss and -0.95 < cy < -0.7 and abs(cx) < 0.45 and (cy + 0.95) > 0.25 * abs(math.sin(cx * 10)):
                pixel = (250, 200, 40, 255)
            pixels.append(pixel)
    return write_dds.dxt1(STICKER, STICKER, pixels)


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def write_quests(content):
    """Each language's quest file; a quest's optional attributes ("location", "picture",
    "returnTo", ...) follow its description in the order given."""
    made = []
    for language, data in LANGUAGES.items():
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Quests>"]
        for name, character, kind, group, title, description, parts, *extra in data["quests"]:
            values = [("name", name), ("character", character), ("type", kind), ("group", group),
                      ("title", title), ("description", description)]
            values += list(extra[0].items()) if extra else []
            lines.append(f"\t<Quest {attr_text(values)}>")
            for part in parts:
                lines.append(f"\t\t<QuestRequirement {attr_text(part.items())} />")
            lines.append("\t</Quest>")
        path = content / "Language" / language / "Quests.xml"
        write(path, "\n".join(lines + ["</Quests>", ""]))
        made.append(path)
    return made


def write_large_stickers(root):
    """The capture card and the loading wall ask for a creature's sticker by its StickerPath with
    "_256x256" before the extension: every listed creature's sticker is drawn 256 pixels square
    (ours above, the other makers' likewise), so that copy is the sticker itself."""
    made = []
    listed = (root / "Content/Definitions/Munchkits.xml").read_text(encoding="utf-8")
    for definition in re.findall(r'<Attribute type="path" name="[^"]+" value="([^"]+)" />', listed):
        path = root / definition
        found = re.search(r'name="StickerPath" value="([^"]+)\.dds"', path.read_text(encoding="utf-8")) \
            if path.is_file() else None
        if not found or not (root / (found.group(1) + ".dds")).is_file():
            continue
        target = root / (found.group(1) + "_256x256.dds")
        target.write_bytes((root / (found.group(1) + ".dds")).read_bytes())
        made.append(target)
    return made


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    content = root / "Content"

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- The creature list: every creature's definition. -->",
             "<Definition>"]
    for i, (name, (first, plural, groups, colour, boss)) in enumerate(CREATURES.items()):
        definition = f"Content/Definitions/Bugs/{name}.xml"
        lines.append(f'\t<Attribute type="path" name="{name}" value="{definition}" />')
        # Other makers add rows to these (the feeding screen's mesh and cry): they stay.
        creature = content / "Definitions" / "Bugs" / f"{name}.xml"
        added = irr_scene.rows_others_added(creature, {"FirstName", "PluralName", "Groups", "StickerPath", "Category"})
        write(creature,
              "\n".join(['<?xml version="1.0" encoding="UTF-8"?>', "<Definition>",
                         f'\t<Attribute type="string" name="FirstName" value={quoteattr(first)} />',
                         f'\t<Attribute type="string" name="PluralName" value={quoteattr(plural)} />',
                         f'\t<Attribute type="string" name="Groups" value="{groups}" />',
                         f'\t<Attribute type="path" name="StickerPath" value="Content/Textures/Stickers/{name}.dds" />',
                         '\t<Attribute type="string" name="Category" value="Munchkits" />']
                        + added + ["</Definition>", ""]))
        target = content / "Textures" / "Stickers" / f"{name}.dds"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(sticker(colour, boss, i))
    # The journal's maker lists more creatures in this list and orders it: an existing list keeps
    # its order and rows, ours are replaced where they stand.
    listed = content / "Definitions" / "Munchkits.xml"
    if listed.exists():
        irr_scene.add_lines(listed, "</Definition>", {irr_scene.definition_row_name(line): line for line in lines[3:]},
                            irr_scene.definition_row_name)
    else:
        write(listed, "\n".join(lines + ["</Definition>", ""]))
    write_large_stickers(root)

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Levels>"]
    for path, title, description, best, first, hidden in LEVELS:
        values = [("path", path), ("title", title), ("description", description)]
        if best:
            values.append(("devBestTime", best))
        if first:
            values.append(("isFirstLevel", 1))
        if hidden:
            values.append(("isHidden", 1))
        lines.append(f"\t<Level {attr_text(values)} />")
    # The demo levels other scripts list (make_creature_demo.py and the like) stay, after these.
    listed = content / "Config" / "Levels.xml"
    ours = {path for path, *_ in LEVELS}
    if listed.exists():
        for line in listed.read_text(encoding="utf-8").splitlines():
            found = re.search(r'<Level path="([^"]+)"', line)
            if found and found.group(1) not in ours:
                lines.append(line)
    write(listed, "\n".join(lines + ["</Levels>", ""]))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- The order of the achievements is the game's: code unlocks them by position. -->", "<Challenges>"]
    for ident, name, description in ACHIEVEMENTS:
        lines.append(f"\t<Achievement {attr_text([('id', ident), ('name', name), ('description', description)])} />")
    for ident, name, kind in STATS:
        lines.append(f"\t<Stat {attr_text([('id', ident), ('name', name), ('characterType', kind), ('scalar', 1)])} />")
    write(content / "Config" / "Challenges.xml", "\n".join(lines + ["</Challenges>", ""]))
    assert len(ACHIEVEMENTS) == 26

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Ties>"]
    for ident, owner, path, name, description in TIES:
        values = [("tieID", ident), ("levelOwner", owner), ("path", path), ("name", name),
                  ("description", description)]
        lines.append(f"\t<Tie {attr_text(values)} />")
    write(content / "Config" / "Collect.xml", "\n".join(lines + ["</Ties>", ""]))

    write_quests(content)
    for language, data in LANGUAGES.items():
        # The objective list's texts join the language's numbered texts.
        ours = {169 + n: word for n, word in enumerate(data["numbers"])}
        ours.update({k: data[k] for k in (502, 503, 128, 1000)})
        irr_scene.write_string_literals(root, {language: dict(sorted(ours.items()))})


if __name__ == "__main__":
    main()
