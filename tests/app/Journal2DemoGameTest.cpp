// The journal's later pages in the windowless game, started as the game starts, on the fixed-step
// clock, in the forest clearing: the content they read (the island map's nine areas with their
// placements in the file names, quests of three kinds in two givers' groups with their pictures,
// clues and tools with journal pictures, the residents' portraits and interview notes, the
// tutorial's texts in both languages, the tape recorder's and the arms' interview clips), and
// the tour: the first reading walks every tab's notes, a quest pinned from the book leads the
// HUD's objectives, the map marks the clearing under a forecast, and Marnetta's interview runs
// through the tape recorder and back.
#include "PlayedLevelGame.h"
#include "XmlElements.h"
#include "characters/CharacterObject.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <ITexture.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Element = test::XmlElement;
using test::xmlElements;

using namespace irr;

// Entered by the fixture and later compared as plain text with the path the level manager reports,
// so this spelling has to match that one exactly, case and slashes included.
constexpr const char* kLevel = "Content/Levels/Forest_Inner.irr";
// One string with two uses: a file that must exist on disk, and the key under which the save is
// asked whether the clearing has been scanned.
constexpr const char* kArea = "Content/Definitions/Levels/Forest_Inner.xml";
constexpr const char* kJournalTool = "Content/Definitions/Tools/Journal.xml";
// This name is matched against the file name of a resident's definition, the character of the
// interview's lines and an attribute of the colour list, so those three must keep the same
// spelling.
constexpr const char* kResident = "Marnetta";
// These are folder names under Content/Language. The quest test also uses them by index and keeps
// one list of names for each of the two, so a third language needs a larger array and loop bound
// there.
constexpr const char* kLanguages[] = {"English", "Russian"};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A file on disk under the working directory (the content tests run without an engine, which
// would answer every question about a file with yes).
bool onDisk(const std::string& path) { return std::filesystem::is_regular_file(path); }

// The first attribute of that name wins and later duplicates are ignored. The file is parsed again
// on each call, so this suits a few lookups per definition and not a tight loop.
std::string attributeOf(const std::string& file, const char* name)
{
    for (const Element& element : xmlElements(file))
        if (element.name == "Attribute" && element.get("name") == name)
            return element.get("value");
    return "";
}

// The entries of a definition list: every attribute but the list's own path.
std::vector<std::string> listed(const std::string& file)
{
    // File order and duplicates are kept. The interview test relies on the order, as it measures
    // how far down the subtitle list the clearing's file stands.
    std::vector<std::string> out;
    for (const Element& element : xmlElements(file))
        if (element.name == "Attribute" && element.get("name") != "Path")
            out.push_back(element.get("value"));
    return out;
}

// The ids are stored as written, with their leading "$", so callers must put that sign in front of
// the name they look up, as in "$QuestGroup" plus the group.
std::set<std::string> keysOf(const char* language)
{
    std::set<std::string> keys;
    for (const Element& element : xmlElements(std::string("Content/Language/") + language + "/SubstituteLiterals.xml"))
        if (element.name == "SubstituteLiteral")
            keys.insert(element.get("id"));
    return keys;
}

// Drops the folders and everything from the first dot on:
// "Content/Definitions/Blorvins/Marnetta.xml" becomes "Marnetta.xml" and then "Marnetta". A name
// with two dots is cut at the first one. Without a dot, find gives npos and substr keeps the whole
// name.
std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find('.'));
}

// ---- the content, without a game ------------------------------------------------------------------

TEST(Journal2ContentTest, TheNineMapAreasCarryTheirPlacementsInTheirNames)
{
    // The stem goes into three file names: the picture, the sticker overlay and the hotspot. The
    // rectangles hold left, top, right and bottom, not a width and a height.
    struct Area
    {
        const char* stem;
        core::recti picture, overlay;
    };
    // In each row the overlay lies within its picture. ForestInner's picture runs from 911 to 1167
    // and from 360 to 872, so it is 256 by 512, while its overlay takes the 256 by 256 part that
    // starts at y 519. The map test's button indices follow this order: 1 is ForestInner, 2
    // ForestOuter and 7 MountainInner.
    const Area areas[] = {
        {"Camp", {759, 477, 1015, 733}, {759, 477, 1015, 733}},
        {"ForestInner", {911, 360, 1167, 872}, {911, 519, 1167, 775}},
        {"ForestOuter", {1043, 351, 1555, 863}, {1043, 537, 1555, 793}},
        {"BeachInner", {641, 512, 1153, 1024}, {689, 626, 945, 882}},
        {"BeachOuter", {82, 512, 1106, 1024}, {466, 606, 722, 862}},
        {"DesertInner", {395, 280, 907, 792}, {506, 384, 762, 640}},
        {"DesertOuter", {61, 0, 573, 1024}, {61, 207, 573, 719}},
        {"MountainInner", {291, 24, 1315, 536}, {588, 24, 1100, 536}},
        {"MountainOuter", {932, 84, 1444, 596}, {932, 84, 1444, 596}},
    };
    // The name carries the corner and the size, not the far corner. Camp's {759, 477, 1015, 733}
    // is 1015 - 759 = 256 wide and 733 - 477 = 256 high, which gives
    // "MapCamp_x759_y477_w256_h256.dds".
    auto named = [](const std::string& stem, const core::recti& r) {
        char text[128];
        std::snprintf(text, sizeof text, "%s_x%d_y%d_w%d_h%d.dds", stem.c_str(), r.UpperLeftCorner.X,
                      r.UpperLeftCorner.Y, r.getWidth(), r.getHeight());
        return std::string(text);
    };
    for (const Area& area : areas) {
        const std::string folder = "Content/Screens/Journal/Map/";
        const std::string picture = named(std::string("Map") + area.stem, area.picture);
        const std::string overlay = named(std::string("Map") + area.stem + "Stickers", area.overlay);
        EXPECT_TRUE(onDisk(folder + picture)) << picture;
        EXPECT_TRUE(onDisk(folder + overlay)) << overlay;
        // The page reads the placement back from the name as the engine parses it.
        EXPECT_EQ(parseRectFromName(picture.c_str()), area.picture) << picture;
        // Going from rectangle to name and back catches a parser that reads the last two numbers
        // as a corner instead of a size.
        EXPECT_EQ(parseRectFromName(overlay.c_str()), area.overlay) << overlay;
        // The hotspot is a real PNG (the button's icon image).
        const std::string hotspot = folder + "Map" + area.stem + "Hotspot.png";
        // Opened in binary mode so that no byte of the header is translated on the way in. The
        // assertion below ends the test when the file is missing, before the null handle could
        // reach fread.
        FILE* file = std::fopen(hotspot.c_str(), "rb");
        ASSERT_NE(file, nullptr) << hotspot;
        // Zeroed first, so that after a short read the letters are compared with zeros and not
        // with indeterminate bytes.
        unsigned char signature[8] = {};
        EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
        std::fclose(file);
        // A PNG file starts with one byte that is not ASCII and then the letters P, N and G, so
        // the letters stand at indices 1 to 3.
        EXPECT_EQ(signature[1], 'P');
        EXPECT_EQ(signature[2], 'N');
        EXPECT_EQ(signature[3], 'G');
    }
    // These pictures have fixed names without a placement in them, so being on disk is all that is
    // checked.
    for (const char* picture :
         {"Content/Screens/Journal/Map/MapBase.dds", "Content/Screens/Journal/Map/MapCompass.dds",
          "Content/Screens/Journal/Map/MapLines.dds", "Content/Screens/Journal/Map/PlayerMarker.dds",
          "Content/Screens/HUD/Sun.dds", "Content/Screens/HUD/SunRiseSet.dds", "Content/Screens/HUD/Moon.dds",
          "Content/Screens/HUD/Rain.dds", "Content/Screens/HUD/Snow.dds", "Content/Screens/HUD/Sand.dds",
          "Content/Screens/Interview/StrokeSliceable.dds"})
        EXPECT_TRUE(onDisk(picture)) << picture;
    // The clearing's area names its level, so the map marks it when the player stands there.
    EXPECT_TRUE(onDisk(kArea));
    EXPECT_TRUE(onDisk(kLevel));
}

TEST(Journal2ContentTest, QuestsOfThreeKindsInGroupsFindTheirPicturesAndTexts)
{
    const std::string pictures = "Content/Screens/Journal/QuestPics/";
    // One list per language, filled in file order and compared once both passes are done.
    std::vector<std::string> names[2];
    for (int l = 0; l < 2; ++l) {
        const std::set<std::string> keys = keysOf(kLanguages[l]);
        std::set<std::string> kinds;
        std::map<std::string, std::set<std::string>> groupGivers;
        // The counters start again for each language, so both quest files must contain an example
        // of every case on their own.
        int located = 0, returns = 0, ownPicture = 0, sharedPicture = 0, giverPicture = 0, square = 0, wide = 0;
        for (const Element& quest : xmlElements(std::string("Content/Language/") + kLanguages[l] + "/Quests.xml")) {
            if (quest.name != "Quest")
                continue;
            const std::string name = quest.get("name"), character = quest.get("character");
            names[l].push_back(name);
            // Every group has its title, every giver the sticker its group's header row shows.
            kinds.insert(quest.get("type"));
            // Indexing the map creates the group on first sight, so its size at the end is the
            // number of different groups.
            groupGivers[quest.get("group")].insert(character);
            EXPECT_TRUE(keys.count("$QuestGroup" + quest.get("group"))) << kLanguages[l] << " " << name;
            EXPECT_TRUE(onDisk("Content/Screens/Stickers/Blorvin/" + character + "HappySticker_128x128.dds"))
                << character;
            located += quest.get("location").empty() ? 0 : 1;
            if (!quest.get("returnTo").empty()) {
                ++returns;
                EXPECT_TRUE(keys.count("$" + quest.get("returnTo"))) << "the name a return shows";
            }
            // A picture named exactly after the quest comes first. The two fallbacks below count a
            // quest when that file is absent, and a numbered side quest may count for both of
            // them.
            ownPicture += onDisk(pictures + name + ".dds") ? 1 : 0;
            // The shared picture's name is what stands before the first digit. For
            // "GrindleLostKey2" the digit is at index 14, so the file looked for is
            // "GrindleLostKey.dds".
            const std::size_t digit = name.find_first_of("0123456789");
            if (digit != std::string::npos && !onDisk(pictures + name + ".dds"))
                sharedPicture += onDisk(pictures + name.substr(0, digit) + ".dds") ? 1 : 0;
            if (quest.get("type") == "Side" && !onDisk(pictures + name + ".dds"))
                giverPicture += onDisk(pictures + character + "SideQuestDone.dds") ? 1 : 0;
            if (const std::string picture = quest.get("picture"); !picture.empty()) {
                EXPECT_TRUE(onDisk((pictures + picture))) << picture;
                // The size has to come from the name. A parse that found none would leave a width
                // of zero and fail the next check. Any shape that is not square, a tall one
                // included, is counted as wide.
                const core::recti shape = parseRectFromName(picture.c_str());
                EXPECT_GT(shape.getWidth(), 0) << picture << ": the shape is in the name";
                (shape.getWidth() == shape.getHeight() ? square : wide) += 1;
            }
        }
        // An exact match: a missing kind fails, and so does a fourth one, so a new kind of quest
        // has to be added here as well.
        EXPECT_EQ(kinds, (std::set<std::string>{"Main", "Interview", "Side"})) << kLanguages[l];
        EXPECT_GE(groupGivers.size(), 2u);
        // From here on the counts are lower bounds, so quests can be added freely as long as one
        // example of each case remains.
        EXPECT_GE(located, 1);
        EXPECT_GE(returns, 1);
        EXPECT_GE(ownPicture, 1) << "a quest with its own picture";
        EXPECT_GE(sharedPicture, 1) << "a numbered quest sharing its name's picture";
        EXPECT_GE(giverPicture, 1) << "a side quest shown by its giver's picture";
        EXPECT_GE(square, 1);
        EXPECT_GE(wide, 1);
    }
    // Vectors are compared element by element, so a quest that is moved, repeated or left out in
    // one language fails even when the set of names is the same.
    EXPECT_EQ(names[0], names[1]) << "both languages hold the same quests in the same order";
}

TEST(Journal2ContentTest, CluesToolsAndResidentsHaveTheirJournalPictures)
{
    int scaled = 0, linked = 0;
    const std::vector<std::string> clues = listed("Content/Definitions/KeyItems.xml");
    ASSERT_GE(clues.size(), 2u);
    for (const std::string& clue : clues) {
        // An assertion and not an expectation, because the attributes read next come from this
        // very file.
        ASSERT_TRUE(onDisk(clue)) << clue;
        EXPECT_TRUE(onDisk(attributeOf(clue, "JournalImagePath"))) << clue;
        EXPECT_TRUE(onDisk(attributeOf(clue, "StickerPath"))) << clue;
        EXPECT_FALSE(attributeOf(clue, "FirstName").empty()) << clue;
        if (const std::string scale = attributeOf(clue, "JournalImageScale"); !scale.empty()) {
            ++scaled;
            // The scale is optional, but a given one must be usable. atof turns text that is no
            // number into 0, which the test for a positive value rejects, and isfinite rejects
            // "inf" and "nan".
            const double value = std::atof(scale.c_str());
            EXPECT_TRUE(std::isfinite(value) && value > 0.0) << clue;
        }
        if (const std::string target = attributeOf(clue, "JournalLinkedDef"); !target.empty()) {
            ++linked;
            EXPECT_TRUE(onDisk(target)) << clue << " links " << target;
        }
    }
    EXPECT_GE(scaled, 1);
    // Exactly one clue may link to another definition. A second link in the content has to be
    // reflected here.
    EXPECT_EQ(linked, 1);
    int withPictures = 0;
    for (const std::string& tool : listed("Content/Definitions/Tools.xml")) {
        ASSERT_TRUE(onDisk(tool)) << tool;
        // A tool may go without a journal picture. One that names a picture must have it on disk,
        // and at least two must name one.
        if (const std::string picture = attributeOf(tool, "JournalImagePath"); !picture.empty()) {
            ++withPictures;
            EXPECT_TRUE(onDisk(picture)) << tool;
        }
    }
    EXPECT_GE(withPictures, 2);
    // Every listed resident: a portrait and interview notes in both languages, split at ";".
    bool marnetta = false;
    for (const std::string& resident : listed("Content/Definitions/Blorvin.xml")) {
        // The bare file name ties a resident's definition to its portrait and to its notes key, so
        // renaming the definition means renaming those too.
        const std::string base = baseName(resident);
        marnetta = marnetta || base == kResident;
        EXPECT_TRUE(onDisk(("Content/Screens/Journal/PortraitsCropped/" + base + ".dds"))) << base;
        for (const char* language : kLanguages)
            EXPECT_TRUE(keysOf(language).count("$InterviewNotes" + base)) << language << " " << base;
    }
    EXPECT_TRUE(marnetta) << "the clearing's resident is listed";
    for (const char* picture :
         {"Content/Screens/Stickers/Blorvin/MarnettaHappySticker.dds",
          "Content/Screens/Stickers/Blorvin/MarnettaHappySticker_128x128.dds",
          "Content/Screens/Stickers/Tools/JournalSticker_128x128.dds", "Content/Models/Editor/Circle.dds",
          "Content/Screens/HUD/Rectangle01.dds", "Content/Models/Tools/Journal/InterviewOcclusion.dds",
          "Content/Screens/Interview/PaperClip.dds", "Content/Screens/Clue/ClueDialogue.dds"})
        EXPECT_TRUE(onDisk(picture)) << picture;
}

TEST(Journal2ContentTest, TheTutorialIslandAndNumberedTextsAreInBothLanguages)
{
    for (const char* language : kLanguages) {
        const std::set<std::string> keys = keysOf(language);
        // Fifteen of these are tutorial texts: two for clues, two for residents, four for
        // munchkits, three for quests, one each for inventory, map and tools, and the final one.
        // The first reading counts the same number of notes.
        for (const char* key : {"$JournalTutorialClues1", "$JournalTutorialClues2", "$JournalTutorialBlorvin1",
                                "$JournalTutorialBlorvin2", "$JournalTutorialMunchkits1", "$JournalTutorialMunchkits2",
                                "$JournalTutorialMunchkits3", "$JournalTutorialMunchkits4", "$JournalTutorialQuest1",
                                "$JournalTutorialQuest2", "$JournalTutorialQuest3", "$JournalTutorialInventory1",
                                "$JournalTutorialMap1", "$JournalTutorialTools1", "$JournalTutorialFinal",
                                "$LevelRevodederIsland", "$JournalHeaderQuests", "$Marnetta"})
            EXPECT_TRUE(keys.count(key)) << language << " " << key;
        // The ids of this list are numbers, unlike the "$" keys above. atoi gives 0 for text that
        // is no number, which cannot hide a gap because 0 is not among the ids asked for.
        std::set<int> numbers;
        for (const Element& element : xmlElements(std::string("Content/Language/") + language + "/StringLiterals.xml"))
            if (element.name == "StringLiteral")
                numbers.insert(std::atoi(element.get("id").c_str()));
        for (int id : {102, 103, 400, 401, 410, 504, 1018, 1200, 1201, 1202})
            EXPECT_TRUE(numbers.count(id)) << language << " text " << id;
    }
}

TEST(Journal2ContentTest, MarnettasInterviewAndTheRecordersClipsAreThere)
{
    // The clearing's lines are in the subtitle list, after the earlier files (later levels' files
    // may follow).
    const std::vector<std::string> files = listed("Content/Language/English/Subtitles/_FileList.xml");
    const auto clearing = std::find(files.begin(), files.end(), "Content/Language/English/Subtitles/ForestInner.xml");
    ASSERT_NE(clearing, files.end());
    // The distance is a zero-based position, so 2 means that at least two files come before this
    // one.
    EXPECT_GE(clearing - files.begin(), 2) << "after the green's and Wembick's files";
    // Keyed by id for the lookups below. If an id appears twice the later line replaces the
    // earlier one, and lines without an id share the key -1.
    std::map<int, Element> lines;
    for (const Element& element : xmlElements("Content/Language/English/Subtitles/ForestInner.xml"))
        if (element.name == "Subtitle")
            lines[element.getInt("id", -1)] = element;
    std::vector<int> questions;
    for (const auto& [id, line] : lines)
        if (line.get("style") == "Interview") {
            std::string ids = line.get("nextDialogueID");
            // Splits the list at its commas. With "20,23" the first pass finds the comma at 2,
            // stores 20 and moves to 3. The second finds none, so min puts the end at 5, stores 23
            // and moves to 6, which ends the loop. Without min, the step past npos would wrap to 0
            // and never finish.
            for (std::size_t at = 0; at < ids.size();) {
                const std::size_t comma = std::min(ids.find(',', at), ids.size());
                questions.push_back(std::atoi(ids.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        }
    ASSERT_GE(questions.size(), 3u) << "an Interview jump line with its questions";
    std::set<int> indents;
    int leaving = 0;
    // A Russian line gets in only if it has text for its first option, so an entry that merely
    // exists does not count as a translated question.
    std::set<int> translated;
    for (const Element& element : xmlElements("Content/Language/Russian/Subtitles/ForestInner.xml"))
        if (element.name == "Subtitle" && !element.get("option0").empty())
            translated.insert(element.getInt("id", -1));
    for (int id : questions) {
        // Checked before the indexing below, which would otherwise insert a blank line for an
        // unknown id and report misleading failures about its fields.
        ASSERT_TRUE(lines.count(id)) << id;
        const Element& question = lines[id];
        EXPECT_EQ(question.get("character"), kResident);
        EXPECT_FALSE(question.get("option0").empty()) << "the question a row shows, " << id;
        EXPECT_TRUE(translated.count(id)) << "its Russian question, " << id;
        indents.insert(question.getInt("indent", 0));
        // A nonzero allowBack marks the question that leaves the interview. The others must name a
        // following line, since their answer has to lead on from there.
        if (question.getInt("allowBack", 0) != 0)
            ++leaving;
        else
            EXPECT_FALSE(question.get("nextDialogueID").empty()) << "an answer that comes back, " << id;
    }
    // Each of the three depths must occur and none deeper, so the content exercises both levels of
    // nested rows.
    EXPECT_EQ(indents, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(leaving, 1) << "one question ends the interview";
    EXPECT_FALSE(attributeOf("Content/Definitions/Colors.xml", kResident).empty()) << "the speaker's colour";

    auto clips = [](const char* profile) {
        std::set<std::string> names;
        for (const Element& element : xmlElements(profile))
            if (element.name == "Animation")
                names.insert(element.get("name"));
        return names;
    };
    const std::set<std::string> recorder = clips("Content/Models/Tools/TapeRecorder/TapeRecorderProfile.xml");
    const std::set<std::string> arms = clips("Content/Models/Blorvin/Player/ArmsProfile.xml");
    // The press of a key is played by two models, the recorder and the arms, so both profiles must
    // have a clip of the same name.
    for (const char* clip : {"PressRecord", "PressStop"}) {
        EXPECT_TRUE(recorder.count(clip)) << "the recorder's " << clip;
        EXPECT_TRUE(arms.count(clip)) << "the arms' " << clip;
    }
    for (const char* clip : {"InterviewIdle", "InterviewUp", "InterviewDown"})
        EXPECT_TRUE(arms.count(clip)) << "the arms' " << clip;
}

// ---- the clearing -----------------------------------------------------------------------------------

class Journal2DemoGameTest : public test::JournalLevelGameTest
{
protected:
    void enter()
    {
        enterLevel(kLevel, "", 65);
        seconds(0.5); // the player links its prefab; the clearing's triggers fill the pack and the quests
    }
    static GUIScreen* activeScreen()
    {
        return game.getScreenManager() ? game.getScreenManager()->getActiveScreen() : nullptr;
    }
    // A tutorial note holds the input: the active screen, and not the journal.
    static bool noteShown()
    {
        // A note is recognised by exclusion: with no journal open, any active screen would count
        // as one. The answer therefore means something only while the book is up.
        GUIScreen* active = activeScreen();
        return active && active != journal();
    }
    static bool tutorialSaved()
    {
        // The same key is written by tutorialReadBefore, so the two spellings must stay equal.
        SaveAttributeName key("JournalTutorialComplete");
        return saves()->getIntAttribute(SC_Save, key) != 0;
    }
    // A player who has read the journal before: the clearing's tutorial does not run again.
    static void tutorialReadBefore()
    {
        // The tests call this after entering the level and before the journal opens, so the book
        // finds the flag already set on its first opening.
        SaveAttributeName key("JournalTutorialComplete");
        saves()->setIntAttribute(SC_Save, key, 1);
    }
    void closeJournal()
    {
        // The same key opens and closes the book, so this expects it to be open. A failed
        // assertion in a helper like this one leaves the helper and not the test that called it.
        tap(KEY_KEY_J);
        ASSERT_TRUE(playUntil([] { return journal() == nullptr; }, 3.0)) << "the journal goes";
    }
    // Turns with the key until the book lies open on the tab.
    void turnTo(int tab)
    {
        // The number of turns is capped at the number of tabs, so a key that does nothing ends in
        // the assertion below instead of an endless loop. The journal is looked up again on each
        // pass, as it may have gone.
        for (int turns = 0; journal() && journal()->currentTab != tab && turns < JournalTab::kTabCount; ++turns) {
            tap(journal()->currentTab > tab ? KEY_KEY_Q : KEY_KEY_E);
            // The next pass reads currentTab to choose its key, so the turn has to be over first:
            // no tab pending and the book's clip back at "Opened".
            playUntil([] { return journal()->pendingTab < 0 && clipOf("40") == "Opened"; }, 3.0);
        }
        ASSERT_EQ(journal()->currentTab, tab);
        seconds(0.3);
    }
    // Every element under root, depth first.
    static void walk(gui::IGUIElement* root, const std::function<void(gui::IGUIElement*)>& visit)
    {
        // Accepts null, so a page without a holder or a list is simply not visited. A parent is
        // visited before its children.
        if (!root)
            return;
        visit(root);
        for (gui::IGUIElement* child : root->getChildren())
            walk(child, visit);
    }
    static std::string textureOf(gui::IGUIElement* element)
    {
        auto* image = dynamic_cast<GUIImage*>(element);
        // The pointer stays null for an element that is no image and for one whose texture has not
        // loaded, so callers wait for background loading before they search by texture.
        video::ITexture* texture = image ? image->getImage() : nullptr;
        return texture ? texture->getName().getPath().c_str() : "";
    }
};

TEST_F(Journal2DemoGameTest, TheClearingHandsOverTheJournalTheQuestsAndWhatThePlayerKnows)
{
    enter();
    ASSERT_NE(player(), nullptr);
    // The exact count also catches a trigger that hands the journal over twice.
    EXPECT_EQ(saves()->getInventoryCount(kJournalTool), 1);
    EXPECT_EQ(saves()->getInventoryCount("Content/Definitions/KeyItems/MossyKey.xml"), 1);
    EXPECT_TRUE(saves()->isScanned(kArea)) << "the map knows the clearing";
    EXPECT_TRUE(saves()->isScanned("Content/Definitions/Blorvins/Marnetta.xml"));
    EXPECT_TRUE(saves()->isScanned("Content/Definitions/Tools/Magnifier.xml"));
    QuestManager* quests = game.getQuestManager();
    ASSERT_NE(quests, nullptr);
    struct Expected
    {
        const char* name;
        int state;
    };
    // Together these cover three states after the triggers have run: two quests under way, one on
    // offer and two not begun. The pinning test depends on the first two being active.
    for (const Expected& expected : {Expected{"MarnettaForestWalk", QS_Active}, Expected{"MarnettaBerries", QS_Active},
                                     Expected{"MarnettaInterview", QS_Available},
                                     Expected{"GrindleLostKey2", QS_Inactive}, Expected{"TollethSeeds", QS_Inactive}}) {
        const Quest* quest = quests->findQuestByName(expected.name);
        ASSERT_NE(quest, nullptr) << expected.name;
        EXPECT_EQ(quest->state, expected.state) << expected.name;
    }
    EXPECT_EQ(std::string(game.getLevelManager()->getLevelPath().c_str()), kLevel);

    // The tutorial's last note ends in U+03FC: every language's menu font draws it, not the
    // replacement glyph.
    int fonts = 0;
    for (const Element& element : xmlElements("Content/Language/Languages.xml")) {
        const std::string file = element.get("fontMenuMedium");
        if (file.empty())
            continue;
        ++fonts;
        CGUITTFont* font = CGUITTFont::createFont(game.getDevice()->getGUIEnvironment(), file.c_str(), 33);
        ASSERT_NE(font, nullptr) << file;
        const u32 glyph = font->findGlyph(0x3FC);
        // Glyph 0 is what a font gives for a character it lacks. The replacement character U+FFFD
        // is ruled out separately, since a font may fall back to that one instead.
        EXPECT_NE(glyph, 0u) << file;
        EXPECT_NE(glyph, font->findGlyph(0xFFFD)) << file;
        // The font came from a create function, so this reference is the test's own and is given
        // back here.
        font->drop();
    }
    // Languages without a menu font are skipped, so without this count the loop could pass having
    // checked nothing.
    EXPECT_GE(fonts, 2) << "both demo languages name their menu font";
}

TEST_F(Journal2DemoGameTest, TheFirstReadingWalksEveryTabsNotesAndCompletesTheTutorial)
{
    enter();
    ASSERT_NE(player(), nullptr);
    // With the flag already saved no notes would appear, and the loop below would end at once with
    // a count of zero.
    ASSERT_FALSE(tutorialSaved()) << "a fresh save";
    openJournal();
    ASSERT_NE(journal(), nullptr);
    EXPECT_EQ(journal()->currentTab, JournalTab::Pedia) << "the first reading opens on the creatures";
    // Skip every note with its input; turn right once a page's notes are done.
    // A note counts when it comes up: a chain's notes all exist at once, so each one up differs
    // from the one before it.
    int notes = 0;
    GUIScreen* lastNote = nullptr;
    bool turnedOnce = false;
    // Both conditions are needed to stop, because the flag may be saved while the final note is
    // still up. The limit of 200 rounds keeps a stuck note from hanging the test.
    for (int rounds = 0; rounds < 200 && !(tutorialSaved() && !noteShown()); ++rounds) {
        if (noteShown()) {
            if (activeScreen() != lastNote)
                ++notes;
            lastNote = activeScreen();
            tap(KEY_SPACE); // "Menu Skip"
            continue;
        }
        // Forgotten between pages, so a later note that happens to be created at the same address
        // still counts as a new one.
        lastNote = nullptr;
        tap(KEY_KEY_E);
        playUntil([] { return journal()->pendingTab < 0 && clipOf("40") == "Opened"; }, 3.0);
        turnedOnce = true;
        seconds(0.2);
    }
    EXPECT_TRUE(turnedOnce);
    EXPECT_TRUE(tutorialSaved()) << "the save remembers the finished tutorial";
    EXPECT_TRUE(journal()->tutorialComplete);
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        EXPECT_TRUE(journal()->tabVisited[tab]) << "tab " << tab;
    // Two, two, four, three and one each for the last three tabs, and the final note.
    EXPECT_EQ(notes, 15) << "every tab's notes and the final one";
    closeJournal();
    // A second reading has no notes.
    openJournal();
    // Gives a note time to come up before its absence is taken as proof.
    seconds(0.5);
    EXPECT_FALSE(noteShown());
}

TEST_F(Journal2DemoGameTest, AQuestPinnedFromTheBookLeadsTheHudsObjectives)
{
    enter();
    tutorialReadBefore();
    ASSERT_NE(player(), nullptr);
    ASSERT_NE(GUIHud::instance, nullptr);
    GUIFreeTypeText* leading = GUIHud::instance->getActiveQuestTitle();
    ASSERT_NE(leading, nullptr);
    // Decides which quest to pin. If the forest walk leads, the berries are chosen, and in any
    // other case, with nothing pinned too, the forest walk. Pinning the one that leads already
    // would prove nothing.
    const std::string before = saves()->getPinnedQuest().c_str();
    // The quest to pin: a running one that does not lead yet.
    const char* target = before == "MarnettaForestWalk" ? "MarnettaBerries" : "MarnettaForestWalk";
    const Quest* quest = game.getQuestManager()->findQuestByName(target);
    ASSERT_NE(quest, nullptr);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Quests);
    ASSERT_NE(journal()->questList, nullptr);
    // Show the target's kind, focus its row and pin it with "Menu Toggle".
    journal()->showQuestKind(quest->typeText);
    // Stays at -1 when the quest is not listed. The index found in questRows is then used as the
    // item index of questList, so the two must run in the same order.
    int row = -1;
    for (std::size_t i = 0; i < journal()->questRows.size(); ++i)
        if (journal()->questRows[i].name == target)
            row = static_cast<int>(i);
    ASSERT_GE(row, 0) << target << " is listed";
    journal()->questList->setFocusedItem(row);
    seconds(0.2);
    // Confirms that the page followed the focus before the key is pressed, as the pin is meant for
    // the quest on show.
    EXPECT_EQ(std::string(journal()->shownQuestName.c_str()), target);
    tap(KEY_TAB);
    seconds(0.2);
    EXPECT_EQ(std::string(saves()->getPinnedQuest().c_str()), target);
    closeJournal();
    // The HUD's text is read after the book has gone and some frames have run, so that it can take
    // up the new pin.
    seconds(0.5);
    EXPECT_EQ(std::wstring(leading->getText()), std::wstring(quest->title.c_str())) << "the pinned quest leads";
}

// Marnetta is known; the residents not met yet show the unknown card, which ships.
TEST_F(Journal2DemoGameTest, TheResidentsPageShowsTheUnknownCardForThoseNotMet)
{
    enter();
    tutorialReadBefore();
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Blorvin);
    ASSERT_NE(journal()->blorvinList, nullptr);
    seconds(1.0); // the stickers load in the background
    int unknown = 0, shown = 0;
    // The path tells which card an image asks for, and getImage whether it arrived. A card whose
    // file is missing raises the first count but not the second.
    walk(journal()->blorvinList, [&](gui::IGUIElement* element) {
        auto* image = dynamic_cast<GUIImage*>(element);
        if (!image || std::string(element->getName()) != "Sticker")
            return;
        const bool mystery = contains(image->getTexturePath(), "Bugs/MysterySticker.dds");
        unknown += mystery ? 1 : 0;
        shown += mystery && image->getImage() ? 1 : 0;
    });
    // Without this, a page with no unknown residents would pass the comparison below as zero equal
    // to zero.
    EXPECT_GT(unknown, 0) << "residents not met yet";
    EXPECT_EQ(shown, unknown) << "their unknown card loads";
    closeJournal();
}

TEST_F(Journal2DemoGameTest, TheMapMarksTheClearingUnderAForecast)
{
    enter();
    tutorialReadBefore();
    ASSERT_NE(player(), nullptr);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Map);
    seconds(1.0); // the overlays load in the background
    // Must hold before the buttons are indexed, the highest index used here being 7.
    ASSERT_EQ(journal()->mapAreaButtons.size(), 9u) << "every area's picture loads";
    EXPECT_TRUE(journal()->mapAreaButtons[1]->isVisible()) << "the clearing is discovered";
    EXPECT_TRUE(journal()->mapAreaButtons[2]->isVisible()) << "the outer forest always is";
    EXPECT_FALSE(journal()->mapAreaButtons[7]->isVisible()) << "the mountain is not";
    // The marker sits in the clearing's sticker overlay; the forecast shows five weather icons.
    gui::IGUIElement* marker = nullptr;
    int icons = 0, clocks = 0;
    walk(journal()->pageHolders[JournalTab::Map], [&](gui::IGUIElement* element) {
        const std::string texture = textureOf(element);
        if (contains(texture, "Map/PlayerMarker.dds"))
            marker = element;
        for (const char* weather :
             {"HUD/Sun.dds", "HUD/SunRiseSet.dds", "HUD/Moon.dds", "HUD/Rain.dds", "HUD/Snow.dds", "HUD/Sand.dds"})
            icons += contains(texture, weather) ? 1 : 0;
        clocks += std::string(element->getName()) == "TimeText" ? 1 : 0;
    });
    // The page's parts are spread over two trees, the holder and the list, so the counts are
    // carried on from the first walk. The marker is replaced here only if that walk found none.
    walk(journal()->mapList, [&](gui::IGUIElement* element) {
        const std::string texture = textureOf(element);
        if (!marker && contains(texture, "Map/PlayerMarker.dds"))
            marker = element;
        for (const char* weather :
             {"HUD/Sun.dds", "HUD/SunRiseSet.dds", "HUD/Moon.dds", "HUD/Rain.dds", "HUD/Snow.dds", "HUD/Sand.dds"})
            icons += contains(texture, weather) ? 1 : 0;
        clocks += std::string(element->getName()) == "TimeText" ? 1 : 0;
    });
    ASSERT_NE(marker, nullptr) << "the player's marker";
    // The parent's texture shows which area the marker was attached to. A marker that hung on
    // another area's overlay would still be found by the walks.
    EXPECT_TRUE(contains(textureOf(marker->getParent()), "MapForestInnerStickers")) << "on the clearing's overlay";
    EXPECT_EQ(icons, 5);
    EXPECT_EQ(clocks, 5);
    closeJournal();
}

TEST_F(Journal2DemoGameTest, MarnettasInterviewRunsThroughTheRecorderAndBack)
{
    enter();
    tutorialReadBefore();
    ASSERT_NE(player(), nullptr);
    // Stepping in front of Marnetta starts her talk; its jump line hands the questions to the journal.
    player()->teleport(core::vector3df(0.0f, 0.5f, 5.5f));
    // The journal does not exist until the talk reaches its jump line, so the condition tests for
    // null before it reads the mode.
    ASSERT_TRUE(playUntil([] { return journal() != nullptr && journal()->mode == JournalInterview; }, 10.0))
        << "the talk reaches the interview";
    ASSERT_NE(journal()->interviewList, nullptr);
    EXPECT_EQ(journal()->interviewList->getItemCount(), 4) << "a row per question";
    EXPECT_TRUE(playUntil([] { return clipOf("45") == "PressRecord"; }, 3.0)) << "the record key is pressed";
    CharacterObject* recorder = reference("45");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(std::string(recorder->getName()), "TapeRecorder") << "the recorder speaks as the resident";
    // A question: the journal goes, the answer plays, and the questions come back.
    journal()->chooseQuestion(20);
    // The old journal has to be gone first. Otherwise the later wait for the questions to come
    // back would be met at once by the book that is still open.
    ASSERT_TRUE(playUntil([] { return journal() == nullptr; }, 4.0)) << "the journal goes with the question";
    EXPECT_TRUE(playUntil([] { return GUIDialogue::instance && GUIDialogue::instance->getCurrentLineId() == 30; }, 3.0))
        << "the answer plays";
    ASSERT_TRUE(playUntil([] { return journal() != nullptr && journal()->mode == JournalInterview; }, 12.0))
        << "the questions come back";
    EXPECT_TRUE(saves()->isDialogueLinePlayed("Content/Language/English/Subtitles/ForestInner.xml", 30));
    // Lets the reopened journal settle, so that a second press of the record key would have begun
    // by the time the clip is checked.
    seconds(1.0);
    EXPECT_NE(clipOf("45"), "PressRecord") << "record is pressed once per interview";
    // The leaving question ends it: stop, close, and no journal again.
    journal()->chooseQuestion(23);
    // The stop clip is awaited before the closing of the journal, in the order in which the two
    // happen, so that it is not missed.
    EXPECT_TRUE(playUntil([] { return clipOf("45") == "PressStop"; }, 2.0));
    ASSERT_TRUE(playUntil([] { return journal() == nullptr; }, 4.0));
    // A long wait on purpose: after question 20 the journal came back on its own, and here it must
    // not.
    seconds(6.0);
    EXPECT_EQ(journal(), nullptr) << "the interview is over";
    EXPECT_FALSE(JournalScreen::interviewInProgress);
}

} // namespace
