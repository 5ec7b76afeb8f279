// The journal in the windowless game, started as the game starts, on the fixed-step clock, in
// the journal glade: the player carries the journal and three catches, and "J" holds the book
// up. The content: the book with its page surfaces where the cursor mapping looks for them and
// its clips, the holder and the tape recorder in the player's prefab, the arms' journal clips,
// the creature list area by area with models, the residents, the journal's pictures, texts and
// sounds. The tour: the book opens and the tab strip drops in, "Journal Right"/"Journal Left"
// and a tab click turn pages, a scanned creature's model shows and spins, the pack page lists
// the catches, and closing gives back the input, the saving and the world's light.
#include "PlayedLevelGame.h"
#include "XmlElements.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IMeshBuffer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Element = test::XmlElement;
using test::xmlElements;

using namespace irr;

constexpr const char* kLevel = "Content/Levels/JournalDemo.irr";
constexpr const char* kJournalTool = "Content/Definitions/Tools/Journal.xml";
constexpr const char* kStrawberry = "Content/Definitions/Bugs/Strawberry.xml";
constexpr const char* kMossnib = "Content/Definitions/Bugs/Mossnib.xml";
constexpr const char* kThistlebop = "Content/Definitions/Bugs/Thistlebop.xml";
constexpr const char* kCreatureList = "Content/Definitions/Munchkits.xml";

// The book's page area in its own space: the cursor mapping's bounds.
constexpr float kPageLeft = -1.95f, kPageRight = 1.98f, kPageTop = 1.10f, kPageBottom = -1.16f;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The value of the named attribute of a definition file ("" without one).
std::string attributeOf(const std::string& file, const char* name)
{
    for (const Element& element : xmlElements(file))
        if (element.name == "Attribute" && element.get("name") == name)
            return element.get("value");
    return "";
}

// The pictures the journal loads at start and the ones its pages name, in its own folder and
// in the other screens' folders.
constexpr const char* kJournalPictures =
    "Background HeaderStreak HeaderStreakShort Important IndexCard01 IndexCard01_dots InventoryCount "
    "HeaderStreakTab JournalHeader01 JournalHeader02 JournalHeader03 ListDownButton ListUpButton "
    "ObjectBackground PageShadow PageTab PediaCheckmark PediaCheckmarkBlank QuestBoxOutline QuestBoxSolid "
    "QuestPin QuestLock StarSticker_128x128 StarStickerBlank_128x128 Tab_Loves Tab_Hates Tab_Fears "
    "PolaroidCorner Map/MapBase Map/MapCompass Map/MapLines Photograph01 Photograph01_corners "
    "Photograph02 LevelsBlurred/Forest_Inner LevelsBlurred/Forest_Outer LevelsBlurred/Beach_Inner";
constexpr const char* kScreenPictures =
    "HUD/QuestRequirementBoxChecked HUD/QuestRequirementBox HUD/Rectangle01 HUD/RectangleOutline01 "
    "Objects/Square01 Objects/Rectangle01 Objects/Arrow01_128x128 Objects/Arrow01_outline_128x128 "
    "HUD/QuestIcon_128x128 HUD/InterviewIcon_128x128 HUD/SidequestIcon_128x128 "
    "HUD/QuestCompleteIcon_128x128 HUD/InterviewCompleteIcon_128x128 HUD/SidequestCompleteIcon_128x128 "
    "Interview/InterviewHeaderTintable Interview/InterviewHeaderWhite Interview/PaperClip "
    "Interview/JournalDivider Interview/InterviewHighlight Interview/StrokeSliceable "
    "Interview/DoodlesArrow Inventory/ScrollBarFieldWhite Inventory/ScrollBarPip Objects/ContainerFill "
    "Objects/ContainerOutline Clue/ClueDialogue HUD/TextBG_2048 Stickers/Bugs/MysterySticker_128x128";

// The words of the text, split at blanks.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// ---- the content, without a game ------------------------------------------------------------------

TEST(JournalContentTest, CreaturesAreListedAreaByAreaWithModelsStickersAndKnownTypes)
{
    std::set<std::string> colours;
    for (const Element& element : xmlElements("Content/Definitions/Colors.xml"))
        if (element.name == "Attribute")
            colours.insert(element.get("name"));
    // The areas in the order of the preview's background table, each first met as one block.
    std::vector<std::string> areas;
    int withModels = 0;
    for (const Element& element : xmlElements(kCreatureList)) {
        if (element.name != "Attribute")
            continue;
        const std::string path = element.get("value");
        ASSERT_TRUE(fileExists(path.c_str())) << path;
        const std::string area = attributeOf(path, "Location");
        if (area.empty())
            continue;
        if (areas.empty() || areas.back() != area) {
            EXPECT_EQ(std::count(areas.begin(), areas.end(), area), 0) << area << " comes back: two sections";
            areas.push_back(area);
        }
        const std::string mesh = attributeOf(path, "InventoryMeshPath");
        if (!mesh.empty()) {
            ++withModels;
            EXPECT_TRUE(fileExists(mesh.c_str())) << path;
            EXPECT_TRUE(fileExists(attributeOf(path, "CharacterProfilePath").c_str())) << path;
        }
        for (const char* sticker : {"StickerPath", "StickerMysteryPath"})
            EXPECT_TRUE(fileExists(attributeOf(path, sticker).c_str())) << path << " " << sticker;
        std::string types = attributeOf(path, "Types");
        types.erase(std::remove(types.begin(), types.end(), ' '), types.end());
        for (std::size_t start = 0; start < types.size();) {
            const std::size_t comma = std::min(types.find(',', start), types.size());
            EXPECT_TRUE(colours.count(types.substr(start, comma - start))) << path << " type " << types;
            start = comma + 1;
        }
    }
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_TRUE(contains(areas[0], "/Levels/Forest_Inner.xml"));
    EXPECT_TRUE(contains(areas[1], "/Levels/Forest_Outer.xml"));
    for (const std::string& area : areas)
        EXPECT_TRUE(fileExists(attributeOf(area, "LevelPath").c_str())) << area;
    EXPECT_GE(withModels, 4);
    EXPECT_FALSE(attributeOf(kStrawberry, "InventoryMeshPath").empty()) << "the stage's first model";
    // The residents the journal marks as met, listed with their stickers' small copies.
    int residents = 0;
    for (const Element& element : xmlElements("Content/Definitions/Blorvin.xml"))
        if (element.name == "Attribute") {
            ++residents;
            const std::string sticker = attributeOf(element.get("value"), "StickerPath");
            EXPECT_EQ(attributeOf(element.get("value"), "Category"), "Blorvin");
            EXPECT_TRUE(fileExists((sticker.substr(0, sticker.size() - 4) + "_128x128.dds").c_str())) << sticker;
        }
    EXPECT_GE(residents, 3) << "the journal's own three and those later levels add";
}

TEST(JournalContentTest, TextsSoundsAndThePagesPicturesAreThere)
{
    std::set<std::string> keys;
    std::set<int> numbers;
    for (const char* language : {"English", "Russian"}) {
        for (const Element& element :
             xmlElements(std::string("Content/Language/") + language + "/SubstituteLiterals.xml"))
            if (element.name == "SubstituteLiteral")
                keys.insert(std::string(language) + element.get("id"));
        for (const Element& element : xmlElements(std::string("Content/Language/") + language + "/StringLiterals.xml"))
            if (element.name == "StringLiteral")
                numbers.insert(std::atoi(element.get("id").c_str()) + (language[0] == 'R' ? 100000 : 0));
        for (const char* key : {"$JournalHeaderClues", "$JournalHeaderBlorvins", "$JournalHeaderMunchkits",
                                "$JournalHeaderQuests", "$JournalHeaderBackpack", "$JournalHeaderMap",
                                "$JournalHeaderTools", "$JournalHeaderInterview", "$TypeFruity", "$TypeSpiky"})
            EXPECT_TRUE(keys.count(std::string(language) + key)) << language << " " << key;
        for (int id : {135, 403, 405, 407, 409, 412, 432, 436, 437, 438})
            EXPECT_TRUE(numbers.count(id + (language[0] == 'R' ? 100000 : 0))) << language << " text " << id;
    }
    EXPECT_FALSE(attributeOf("Content/Definitions/Emoji.xml", "Sun").empty()) << "the time's sun";

    std::map<int, std::string> table;
    for (const Element& element : xmlElements("Content/Config/Sounds.xml"))
        if (element.name == "Sound")
            table[std::atoi(element.get("id").c_str())] = "event:/" + element.get("eventName");
    std::set<std::string> events;
    for (const Element& element : xmlElements("Content/Sound/Demo.bank.xml"))
        if (element.name == "Event")
            events.insert(element.get("path"));
    for (int id : {230, 231, 232})
        EXPECT_TRUE(table.count(id) && events.count(table[id])) << "sound " << id;
    EXPECT_TRUE(events.count(attributeOf(kStrawberry, "CrySoundEvent"))) << "the creature's cry";

    std::vector<std::string> pictures;
    for (const std::string& name : words(kJournalPictures))
        pictures.push_back(std::string("Content/Screens/Journal/") + name + ".dds");
    for (const char* name : {"Backpack", "MagnifyingGlass", "Map", "Rudivaduv", "RudivaduvBug", "Stats", "TaskList",
                             "KeyItems", "SnaptrapOpen", "Blorvin", "Heart", "Conflict"})
        pictures.push_back(std::string("Content/Screens/Stickers/Tools/") + name + "Sticker_128x128.dds");
    for (const std::string& name : words(kScreenPictures))
        pictures.push_back(std::string("Content/Screens/") + name + ".dds");
    for (const char* name : {"Models/Editor/Black", "Models/Tools/Journal/Journal_D", "Models/Tools/Journal/Journal_N",
                             "Models/Tools/Journal/Journal_S"})
        pictures.push_back(std::string("Content/") + name + ".dds");
    for (const std::string& picture : pictures)
        EXPECT_TRUE(fileExists(picture.c_str())) << picture;
}

// ---- the glade --------------------------------------------------------------------------------------

class JournalDemoGameTest : public test::JournalLevelGameTest
{
protected:
    void enter()
    {
        enterLevel(kLevel, "", 64);
        seconds(0.5); // the player links its prefab; the glade's triggers fill the pack
    }
    static bool actionFree(const char* name)
    {
        InputActionMap* map = player() ? player()->getActionMap() : nullptr;
        return map && map->isActionUnblocked(map->findAction(name));
    }
    void click(core::position2di at)
    {
        if (gui::ICursorControl* cursor = game.getDevice()->getCursorControl())
            cursor->setPosition(at);
        for (EMOUSE_INPUT_EVENT kind : {EMIE_MOUSE_MOVED, EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP}) {
            SEvent event{};
            event.EventType = EET_MOUSE_INPUT_EVENT;
            event.MouseInput.Event = kind;
            event.MouseInput.X = at.X;
            event.MouseInput.Y = at.Y;
            event.MouseInput.ButtonStates = kind == EMIE_LMOUSE_PRESSED_DOWN ? EMBSM_LEFT : 0;
            game.getDevice()->postEventFromUser(event);
            seconds(0.05);
        }
    }
    // Turns with the key until the book lies open again.
    void turn(EKEY_CODE code)
    {
        tap(code);
        playUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
    }
    static int cardsNamed(GUIScrollList* list, const char* path)
    {
        int found = 0;
        for (s32 i = 0; list && i < list->getItemCount(); ++i)
            found += list->getItem(i) && std::string(list->getItem(i)->getName()) == path ? 1 : 0;
        return found;
    }
};

TEST_F(JournalDemoGameTest, ThePlayerHoldsABookWhosePagesLieWhereTheCursorIsMapped)
{
    enter();
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(saves()->getInventoryCount(kJournalTool), 1) << "the glade hands over the journal";
    CharacterObject* holder = reference("30");
    CharacterObject* recorder = reference("45");
    CharacterObject* held = book();
    ASSERT_NE(held, nullptr) << "the book under 40";
    ASSERT_NE(holder, nullptr) << "the holder under 30";
    ASSERT_NE(recorder, nullptr) << "the tape recorder under 45";
    EXPECT_FALSE(held->isVisible()) << "put away until the journal opens";
    EXPECT_FALSE(recorder->isVisible());
    for (const char* clip : {"Open", "Opened", "Close", "TurnLeft", "TurnRight"})
        EXPECT_NE(held->findProfileAnimation(clip), nullptr) << clip;
    for (const char* clip : {"JournalOpen", "JournalClose", "JournalIdle", "JournalPageLeft", "JournalPageRight",
                             "InterviewUp", "InterviewDown", "WalkingDefault"})
        EXPECT_NE(holder->findProfileAnimation(clip), nullptr) << "the arms' " << clip;

    // Opened, the two page surfaces (materials 1 and 2) cover the page area once each, the
    // texture's top-left at the area's top-left, its bottom-right at the bottom-right.
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(held->getMeshNode());
    ASSERT_NE(node, nullptr);
    ASSERT_GE(node->getMaterialCount(), 3u) << "cover and two page surfaces";
    const ProfileAnimation* opened = held->findProfileAnimation("Opened");
    ASSERT_NE(opened, nullptr);
    scene::IMesh* pose = node->getMesh()->getMesh(opened->startFrame);
    ASSERT_NE(pose, nullptr);
    ASSERT_GE(pose->getMeshBufferCount(), 3u);
    for (u32 surface : {1u, 2u}) {
        scene::IMeshBuffer* buffer = pose->getMeshBuffer(surface);
        core::aabbox3df area;
        bool first = true;
        for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
            const core::vector3df at = buffer->getPosition(i);
            first ? area.reset(at) : area.addInternalPoint(at);
            first = false;
            const core::vector2df uv = buffer->getTCoords(i);
            EXPECT_NEAR(uv.X, (at.X - kPageLeft) / (kPageRight - kPageLeft), 1e-3) << "surface " << surface;
            EXPECT_NEAR(uv.Y, (at.Z - kPageTop) / (kPageBottom - kPageTop), 1e-3) << "surface " << surface;
        }
        EXPECT_NEAR(area.MinEdge.X, kPageLeft, 1e-3);
        EXPECT_NEAR(area.MaxEdge.X, kPageRight, 1e-3);
        EXPECT_NEAR(area.MinEdge.Z, kPageBottom, 1e-3);
        EXPECT_NEAR(area.MaxEdge.Z, kPageTop, 1e-3);
        EXPECT_LT(area.MaxEdge.Y - area.MinEdge.Y, 0.02f) << "flat in the book's XZ plane";
    }
    // Halfway through the clips: a turn to the right lifts the right leaf over the spine (and
    // a left turn the left one), never down through the book; shut, the left half lies on top.
    struct Pose
    {
        const char* clip;
        u32 surface;
        float leftOf, rightOf; // no vertex of the surface beyond these x
        float above;           // some vertex higher than this
    };
    for (const Pose& pose : {Pose{"TurnRight", 2, -2.0f, 1.0f, 1.5f}, Pose{"TurnLeft", 2, -1.0f, 2.0f, 1.5f},
                             Pose{"Closed", 1, -0.05f, 2.0f, 0.1f}}) {
        const ProfileAnimation* clip = held->findProfileAnimation(pose.clip);
        ASSERT_NE(clip, nullptr) << pose.clip;
        scene::IMeshBuffer* buffer =
            node->getMesh()->getMesh((clip->startFrame + clip->endFrame) / 2)->getMeshBuffer(pose.surface);
        float left = 1e9f, right = -1e9f, top = -1e9f;
        for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
            left = std::min(left, buffer->getPosition(i).X);
            right = std::max(right, buffer->getPosition(i).X);
            top = std::max(top, buffer->getPosition(i).Y);
        }
        EXPECT_GE(left, pose.leftOf) << pose.clip;
        EXPECT_LE(right, pose.rightOf) << pose.clip;
        EXPECT_GT(top, pose.above) << pose.clip;
    }
    // Held up (shown, as the journal shows it), the pages face the eyes: the book's local y
    // points back at them, and keeps doing so while the game runs on (a character left to
    // itself stands upright).
    held->setVisible(true);
    seconds(3.0);
    held->updateAbsolutePosition();
    scene::ISceneNode* camera = game.getSceneManager()->getSceneNodeFromName("PlayerCamera");
    ASSERT_NE(camera, nullptr) << "the player's eyes";
    core::vector3df normal(0.0f, 1.0f, 0.0f);
    held->getAbsoluteTransformation().rotateVect(normal);
    const core::vector3df toEye = (camera->getAbsolutePosition() - held->getAbsolutePosition()).normalize();
    EXPECT_GT(normal.normalize().dotProduct(toEye), 0.95f) << "the pages turned to the eyes";
    EXPECT_LT(camera->getAbsolutePosition().getDistanceFrom(held->getAbsolutePosition()), 4.0f) << "held close";
    held->setVisible(false);
}

TEST_F(JournalDemoGameTest, TheJournalKeyOpensTheBookAndItsTabsTurnPages)
{
    enter();
    ASSERT_NE(player(), nullptr);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    ASSERT_NE(game.getScreenManager(), nullptr);
    EXPECT_TRUE(game.getScreenManager()->hasJournalScreen());
    EXPECT_TRUE(player()->isJournalOpen());
    EXPECT_TRUE(book()->isVisible()) << "the book is held up";
    EXPECT_FALSE(actionFree("Jump")) << "play waits while the journal is read";
    EXPECT_TRUE(actionFree("Journal Right"));
    EXPECT_FALSE(saves()->isSavingEnabled());
    ASSERT_NE(journal()->tabContainer, nullptr);
    EXPECT_EQ(journal()->tabContainer->getRelativePosition().UpperLeftCorner.Y, 0) << "the tab strip dropped in";

    // Page turns: right goes on a tab (wrapping past the last), left goes back.
    const int start = journal()->currentTab;
    turn(KEY_KEY_E); // "Journal Right"
    EXPECT_EQ(journal()->currentTab, (start + 1) % JournalTab::kTabCount);
    turn(KEY_KEY_Q); // "Journal Left"
    EXPECT_EQ(journal()->currentTab, start);

    // A click on another tab's label jumps straight there.
    // (two tabs back: the windowless device's cursor stays inside its 800-pixel window)
    const int jumpTo = (start + 5) % JournalTab::kTabCount;
    GUIFreeTypeText* label = journal()->tabLabels[jumpTo];
    ASSERT_NE(label, nullptr);
    click(label->getAbsolutePosition().getCenter());
    EXPECT_EQ(journal()->targetTab, jumpTo);
    playUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
    EXPECT_EQ(journal()->currentTab, jumpTo);
}

TEST_F(JournalDemoGameTest, TheScannedCreatureSpinsAndThePackPageListsTheCatches)
{
    enter();
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(saves()->getInventoryCount(kStrawberry), 2);
    EXPECT_EQ(saves()->getInventoryCount(kMossnib), 1);
    EXPECT_EQ(saves()->getInventoryCount(kThistlebop), 1);
    EXPECT_TRUE(saves()->isScanned(kStrawberry)) << "the glade knows the strawberry";
    EXPECT_TRUE(saves()->isSensed("Content/Definitions/Bugs/Pelloquin.xml"));
    openJournal();
    ASSERT_NE(journal(), nullptr);
    // The pack page: a card per creature carried, named after its definition.
    ASSERT_NE(journal()->inventoryList, nullptr);
    EXPECT_EQ(cardsNamed(journal()->inventoryList, kStrawberry), 2);
    EXPECT_EQ(cardsNamed(journal()->inventoryList, kMossnib), 1);
    EXPECT_EQ(cardsNamed(journal()->inventoryList, kThistlebop), 1);
    EXPECT_EQ(journal()->inventoryList->getItemCount(), 18) << "open and locked slots fill the grid";

    // The creature pages: the strawberry's card opens its model, lit and turning.
    while (journal()->currentTab != JournalTab::Pedia) {
        const int before = journal()->currentTab;
        turn(journal()->currentTab > JournalTab::Pedia ? KEY_KEY_Q : KEY_KEY_E);
        ASSERT_NE(journal()->currentTab, before) << "a turn towards the creature pages";
    }
    ASSERT_NE(journal()->munchkitList, nullptr);
    ASSERT_EQ(cardsNamed(journal()->munchkitList, kStrawberry), 1);
    SceneObject* model = journal()->previewObject.get();
    ASSERT_NE(model, nullptr);
    seconds(0.5);
    EXPECT_TRUE(model->isVisible()) << "the first card's creature shows";
    SceneObject* pivot = journal()->previewPivot.get();
    ASSERT_NE(pivot, nullptr);
    const core::vector3df before = model->getAbsoluteTransformation().getRotationDegrees();
    seconds(1.0);
    const core::vector3df after = model->getAbsoluteTransformation().getRotationDegrees();
    EXPECT_GT((after - before).getLength(), 1.0f) << "a scanned creature spins";
}

TEST_F(JournalDemoGameTest, ClosingGivesBackInputSavingAndTheWorldsLight)
{
    enter();
    ASSERT_NE(player(), nullptr);
    const LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // The level's own light, which the journal's look returns to once the book is put away.
    const video::SColorf ambient = info->getAmbientColorTop();
    openJournal();
    ASSERT_NE(journal(), nullptr);
    seconds(0.5);
    const video::SColorf open = LevelInfo::getCurrent()->getEffectiveEnvironment().ambientTop;
    EXPECT_NEAR(open.r, 0.3f, 0.02f) << "the journal's own light while it is open";
    EXPECT_NEAR(open.b, 0.2f, 0.02f);
    tap(KEY_KEY_J); // "Journal UI" again
    ASSERT_TRUE(playUntil([] { return journal() == nullptr; }, 3.0)) << "the journal goes";
    seconds(0.5); // the player's journal flag eases to 0 over a second from the close
    EXPECT_FALSE(player()->isJournalOpen());
    EXPECT_FALSE(book()->isVisible()) << "the book is put away";
    EXPECT_TRUE(actionFree("Jump")) << "play goes on";
    EXPECT_TRUE(saves()->isSavingEnabled());
    const video::SColorf back = LevelInfo::getCurrent()->getEffectiveEnvironment().ambientTop;
    EXPECT_NEAR(back.r, ambient.r, 0.01f) << "the glade's own light again";
    EXPECT_NEAR(back.g, ambient.g, 0.01f);
    EXPECT_NEAR(back.b, ambient.b, 0.01f);
    // A second opening works as the first.
    openJournal();
    EXPECT_NE(journal(), nullptr);
}

} // namespace
