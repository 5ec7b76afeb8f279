// The HUD's corner panels, tool wheel, countdown stickers and capture card over the talking
// green in the windowless game, started as the game starts, on the fixed-step clock. The
// content: the widgets' pictures, the three countdown flip-books, the creatures' small
// stickers, the blurred level pictures and the numbered sounds with their events. The tour:
// the clock runs and the pack and clock panels show, a step onto the clover catches an apple
// (the card shows, the pack fills a slot), holding "Tool Select" opens the wheel and holds the
// game, and the sign's countdown and a snap trap holding a creature run from green to red.
#include "PlayedLevelGame.h"
#include "XmlElements.h"
#include "core/attributes/XmlReader.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/TimerSticker.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "objects/BillboardObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"

#include <IGUIElement.h>
#include <ITexture.h>
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr const char* kLevel = "Content/Levels/ChatterGreen.irr";
constexpr const char* kApple = "Content/Definitions/Bugs/Apple.xml";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The stage files a countdown showed hold one of that stage.
bool showedStage(const std::set<std::string>& files, const char* stage)
{
    return std::any_of(files.begin(), files.end(), [&](const std::string& file) { return contains(file, stage); });
}

// The sticker's stage file ("" without a sticker).
std::string stageFile(const TimerSticker* sticker)
{
    return sticker ? std::string(sticker->currentPath.c_str()) : std::string();
}

float remainingOf(const TimerSticker* sticker) { return sticker ? sticker->remainingTime : -1.0f; }

// ---- the content, without a game ------------------------------------------------------------------

TEST(Hud2ContentTest, EveryPictureTheWidgetsNameExists)
{
    std::vector<std::string> paths;
    for (const char* hud :
         {"Bag", "BagFull", "BagFullTextBG", "BlankCircle", "InventoryFreeSpace", "ActiveTool", "ActiveToolFill",
          "ActiveToolDisabled", "WedgeSixSolid", "WedgeSixOutline", "ToolSelectorArrow", "WheelFlavour", "SauceArrows"})
        paths.push_back(std::string("Content/Screens/HUD/") + hud + ".dds");
    for (const char* card :
         {"NewZorb_Fresh", "NewZorb_Existing", "Polaroid", "PolaroidBG", "DoodleStar", "DoodleStarSmall"})
        paths.push_back(std::string("Content/Screens/NewZorb/") + card + ".dds");
    for (const char* level : {"ChatterGreen", "ToolDemo", "Forest_Inner"})
        paths.push_back(std::string("Content/Screens/Journal/LevelsBlurred/") + level + ".dds");
    for (const char* other :
         {"Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds", "Content/Screens/Inventory/DoodlesHeader.dds",
          "Content/Screens/Interview/StrokeSliceable.dds"})
        paths.push_back(other);
    // Every listed creature has the small sticker the pack's slots show.
    int creatures = 0;
    for (const Element& element : xmlElements("Content/Definitions/Munchkits.xml"))
        if (element.name == "Attribute") {
            ++creatures;
            std::string sticker;
            for (const Element& field : xmlElements(element.get("value")))
                if (field.name == "Attribute" && field.get("name") == "StickerPath")
                    sticker = field.get("value");
            ASSERT_GT(sticker.size(), 4u) << element.get("value");
            paths.push_back(sticker.substr(0, sticker.size() - 4) + "_128x128.dds");
        }
    EXPECT_GT(creatures, 10);
    for (const std::string& path : paths)
        EXPECT_TRUE(fileExists(path.c_str())) << path;
}

TEST(Hud2ContentTest, TheThreeCountdownFlipBooksPlayTheirOwnSheets)
{
    std::set<std::string> sheets;
    for (const char* stage : {"Green", "Yellow", "Red"}) {
        const std::string book = std::string("Content/Screens/HUD/TimerSticker_") + stage + ".xml";
        std::string sheet;
        int frames = 0, width = 0, overall = 0;
        for (const Element& element : xmlElements(book)) {
            if (element.name == "SpriteAnimation")
                sheet = element.get("file");
            if (element.name == "Sprite") {
                frames = std::atoi(element.get("frameCount").c_str());
                width = std::atoi(element.get("width").c_str());
                overall = std::atoi(element.get("overallWidth").c_str());
            }
        }
        EXPECT_TRUE(fileExists(sheet.c_str())) << book;
        EXPECT_GT(frames, 1) << book << " pulses";
        EXPECT_EQ(frames * width, overall) << book;
        sheets.insert(sheet);
    }
    EXPECT_EQ(sheets.size(), 3u) << "a picture per stage";
}

TEST(Hud2ContentTest, TheNumberedSoundsReachEventsWithTheirParameters)
{
    std::map<int, std::string> table;
    for (const Element& element : xmlElements("Content/Config/Sounds.xml"))
        if (element.name == "Sound")
            table[std::atoi(element.get("id").c_str())] = "event:/" + element.get("eventName");
    // Each event of the bank's manifest with its parameters.
    std::map<std::string, std::set<std::string>> events;
    std::string current;
    for (const Element& element : xmlElements("Content/Sound/Demo.bank.xml")) {
        if (element.name == "Event") {
            current = element.get("path");
            events[current];
        } else if (element.name == "Parameter") {
            events[current].insert(element.get("name"));
        }
    }
    for (int id : {17, 18, 50}) {
        ASSERT_TRUE(table.count(id)) << "sound " << id;
        EXPECT_TRUE(events.count(table[id])) << table[id];
    }
    EXPECT_NE(table[17], table[18]) << "a known and a fresh catch sound apart";
    EXPECT_TRUE(events[table[50]].count("TrapSelect")) << "the tool choice sound follows the tool";
    EXPECT_TRUE(events["event:/GameAudio/Sfx/Logic/CountdownTick"].count("Speed")) << "the tick quickens";
    // A sign that names no timer sound ticks with its default, which ships.
    const std::string signDefault = std::string("event:/") + BillboardObject::DefaultTimerSound;
    ASSERT_TRUE(events.count(signDefault)) << signDefault;
    EXPECT_TRUE(events[signDefault].count("Speed")) << "the sign's tick quickens";
}

// ---- the tour ---------------------------------------------------------------------------------------

class Hud2DemoGameTest : public test::PlayedLevelGameTest
{
protected:
    void enter() { enterLevel(kLevel, "", 63); }
    static GUIHud* hud() { return GUIHud::instance; }
    // The HUD's element of that name (the nth in the tree's order), or null.
    static gui::IGUIElement* named(const char* name, int nth = 0)
    {
        std::vector<gui::IGUIElement*> found;
        collect(hud(), name, found);
        return nth < static_cast<int>(found.size()) ? found[static_cast<size_t>(nth)] : nullptr;
    }
    static void collect(gui::IGUIElement* element, const char* name, std::vector<gui::IGUIElement*>& found)
    {
        if (!element)
            return;
        if (std::string(element->getName()) == name)
            found.push_back(element);
        for (gui::IGUIElement* child : element->getChildren())
            collect(child, name, found);
    }
    static std::string imageOf(gui::IGUIElement* element)
    {
        auto* image = dynamic_cast<GUIImage*>(element);
        return image && image->getImage() ? std::string(image->getImage()->getName().getPath().c_str()) : "";
    }
    static bool shown(const char* name) { return named(name) && named(name)->isVisible(); }
    static void standIn(const char* zone)
    {
        scene::ISceneNode* node = test::find(zone);
        ASSERT_NE(node, nullptr) << zone;
        const core::vector3df at = node->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z));
    }
    // A key of the keyboard, pressed or let go between frames as the window system gives it.
    void key(EKEY_CODE code, bool down)
    {
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        game.getDevice()->postEventFromUser(event);
        seconds(0.05);
    }
};

TEST_F(Hud2DemoGameTest, TheClockRunsAndTheCloverCatchShowsTheCardAndFillsASlot)
{
    enter();
    seconds(1.0); // the corner panels slide in
    ASSERT_NE(hud(), nullptr);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(saves()->getInventoryCount(kApple), 0);
    EXPECT_TRUE(shown("InventoryHolder")) << "the pack panel";
    EXPECT_TRUE(shown("TimeHolder")) << "the clock panel";
    EXPECT_NE(imageOf(named("InventoryIcon")).find("Bag.dds"), std::string::npos);
    auto* clock = dynamic_cast<GUIFreeTypeText*>(named("TimeText"));
    ASSERT_NE(clock, nullptr);
    const std::wstring before = clock->getText();
    EXPECT_FALSE(before.empty());
    seconds(1.0); // ten game minutes a second
    EXPECT_NE(std::wstring(clock->getText()), before) << "the clock runs";

    // The clover: an apple is caught, for the first time.
    standIn("CatchAnApple");
    ASSERT_TRUE(playUntil([&] { return saves()->getInventoryCount(kApple) == 1; }, 2.0)) << printed();
    seconds(0.5);
    EXPECT_TRUE(shown("BugCaptureHolder")) << "the card shows";
    EXPECT_TRUE(contains(imageOf(named("BugCaptureBackground")), "NewZorb_Fresh")) << "a fresh catch";
    EXPECT_TRUE(saves()->isCaptured(kApple)) << "and is marked caught";
    gui::IGUIElement* slot = named("InventorySlot");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_TRUE(contains(imageOf(named("InventorySlotImage")), "Apple_128x128")) << "the apple's sticker";
    EXPECT_GE(saves()->getCreatureCount(), 1);
    // The card goes after its four seconds; the same catch again is a known one.
    seconds(5.0);
    EXPECT_FALSE(shown("BugCaptureHolder"));
    ASSERT_TRUE(playerServices().showCaptureCard);
    playerServices().showCaptureCard(kApple, 1, 1);
    seconds(0.3);
    EXPECT_TRUE(shown("BugCaptureHolder"));
    EXPECT_TRUE(contains(imageOf(named("BugCaptureBackground")), "NewZorb_Existing")) << "a known catch";
}

TEST_F(Hud2DemoGameTest, HoldingToolSelectOpensTheWheelAndHoldsTheGame)
{
    enter();
    seconds(0.5);
    ASSERT_NE(hud(), nullptr);
    auto* trap = dynamic_cast<ClassObject*>(test::find("SnapTrap"));
    ASSERT_NE(trap, nullptr) << "the green has a trap to carry";
    saves()->addInventoryCount(kTrapDefinition, 1);
    player()->equipTool(trap);
    seconds(0.5);
    ASSERT_TRUE(hudServices().isGameBlocked);
    EXPECT_FALSE(hudServices().isGameBlocked()) << "the game runs";

    key(KEY_KEY_T, true); // "Tool Select"
    seconds(0.2);
    ASSERT_NE(hud()->getToolWheel().backdrop, nullptr);
    EXPECT_TRUE(hud()->getToolWheel().backdrop->isVisible()) << "the wheel opens while the key is held";
    EXPECT_TRUE(hudServices().isGameBlocked()) << "and holds the game";
    seconds(0.5);
    EXPECT_TRUE(hud()->getToolWheel().backdrop->isVisible()) << "held open";
    key(KEY_KEY_T, false);
    seconds(0.2);
    EXPECT_FALSE(hud()->getToolWheel().backdrop->isVisible()) << "letting go closes it";
    EXPECT_FALSE(hudServices().isGameBlocked()) << "and play resumes";
}

TEST_F(Hud2DemoGameTest, TheSignAndTheCaughtTrapCountDownFromGreenToRed)
{
    enter();
    ASSERT_NE(hud(), nullptr);
    auto* sign = dynamic_cast<BillboardObject*>(test::find("CountdownSign"));
    auto* time = dynamic_cast<VariableObject*>(test::find("SignCountdown"));
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(time, nullptr);
    // The player stands at the start facing down the path, the sign in view to the left.
    ASSERT_TRUE(playUntil([&] { return sign->getTimerSticker() != nullptr; }, 1.0));
    const float start = time->getValue();
    EXPECT_GT(start, 6.0f);
    std::set<std::string> stages;
    bool redLate = true;
    ASSERT_TRUE(playUntil(
        [&] {
            const std::string file = stageFile(sign->getTimerSticker());
            if (!file.empty())
                stages.insert(file);
            if (contains(file, "Red") && remainingOf(sign->getTimerSticker()) >= 3.6f)
                redLate = false;
            return time->getValue() <= 0.5f;
        },
        13.0))
        << "the sign's variable runs down, at " << time->getValue();
    for (const char* stage : {"TimerSticker_Green", "TimerSticker_Yellow", "TimerSticker_Red"})
        EXPECT_TRUE(showedStage(stages, stage)) << stage;
    EXPECT_TRUE(redLate) << "red only in the last 30 %";

    // The snap trap by the path, owned and lying on the ground with a creature caught inside:
    // its escape countdown shows above it.
    auto* trap = dynamic_cast<ClassObject*>(test::find("SnapTrap"));
    ASSERT_NE(trap, nullptr);
    ToolSystem* tool = findToolSystem(trap);
    ASSERT_NE(tool, nullptr);
    saves()->addInventoryCount(kTrapDefinition, 1);
    const core::vector3df at = trap->getAbsolutePosition();
    player()->teleport(core::vector3df(at.X, 1.65f, at.Z - 6.0f));
    seconds(0.2);
    setVariableFloat(trap, "CaughtCount", 1.0f);
    float left = 10.0f;
    setVariableFloat(trap, "EscapeCountdown", left);
    ASSERT_TRUE(playUntil([&] { return tool->getSticker() != nullptr; }, 1.0));
    stages.clear();
    while (left > 0.0f) {
        left -= static_cast<float>(test::StepClock::kStepSeconds);
        setVariableFloat(trap, "EscapeCountdown", left);
        seconds(test::StepClock::kStepSeconds / 2);
        const std::string file = stageFile(tool->getSticker());
        if (!file.empty())
            stages.insert(file);
    }
    for (const char* stage : {"TimerSticker_Green", "TimerSticker_Yellow", "TimerSticker_Red"})
        EXPECT_TRUE(showedStage(stages, stage)) << "the trap's " << stage;
}

} // namespace
