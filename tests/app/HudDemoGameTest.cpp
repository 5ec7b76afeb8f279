// The HUD's content and its tour of the chatter green in the windowless game, started as the
// game starts, on the fixed-step clock. The content: every crosshair, every button glyph the
// input devices name, the HUD's pictures and stickers, the level title art, the HUD's texts in
// both languages, the "Objective" font and the quest sounds. The tour: a step onto the path
// announces Wembick's quest and pins it on the quest panel, the sign's zone puts a display
// text up, the bun by the door completes the quest and unlocks an achievement, facing the gate
// names the floating meadow, a snap trap in hand puts its prompts up, and the title card fades
// in after the load in English only.
#include "StepClock.h"
#include "XmlElements.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "gameplay/Challenges.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "levels/LevelManager.h"
#include "scene/ClassObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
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
constexpr const char* kExitLevel = "Content/Levels/ToolDemo.irr";
constexpr const char* kQuest = "WembickSnack";
constexpr const char* kAchievement = "Listener";
constexpr const wchar_t* kSignText = L"Mind the clover";
constexpr const wchar_t* kExitName = L"The Floating Meadow";
// Quest states as the quest manager numbers them.
constexpr int kActive = 2;
constexpr int kCompleted = 4;

std::wstring lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The string literals of a language file by id.
std::map<int, std::string> literals(const std::string& language)
{
    std::map<int, std::string> texts;
    for (const Element& element : xmlElements("Content/Language/" + language + "/StringLiterals.xml"))
        if (element.name == "StringLiteral")
            texts[element.getInt("id", -1)] = element.get("text");
    return texts;
}

// ---- the content, without a game ------------------------------------------------------------------

TEST(HudContentTest, EveryButtonTheDevicesNameHasItsGlyph)
{
    KeyboardDevice keyboard;
    GamepadDevice pad;
    JoystickDevice joystick;
    std::set<std::string> missing;
    int named = 0;
    for (InputDevice* device : std::vector<InputDevice*>{&keyboard, &pad, &joystick}) {
        device->initButtonNames();
        for (s32 index = 0; index < 512; ++index) {
            const char* icon = device->getButtonIcon(index);
            if (!icon || !*icon)
                continue;
            ++named;
            if (!fileExists(icon))
                missing.insert(icon);
        }
    }
    EXPECT_GT(named, 60) << "keys, pad buttons and joystick buttons";
    for (const char* mouse : {"Left", "Right", "Middle", "Simple"}) {
        const std::string path =
            std::string("Content/Screens/Input/KeyboardMouse/Light/Keyboard_White_Mouse_") + mouse + ".dds";
        if (!fileExists(path.c_str()))
            missing.insert(path);
    }
    EXPECT_TRUE(missing.empty()) << *missing.begin() << " and " << missing.size() - 1 << " more";
}

TEST(HudContentTest, TheHudPicturesStickersAndTitlesExist)
{
    std::vector<std::string> paths(GUIHud::kCrosshairPaths, GUIHud::kCrosshairPaths + GUIHud::kCrosshairTextures);
    paths.push_back(GUIHud::kInteractNetCursor);
    for (const char* hud :
         {"QuestBG", "QuestRequirementBox", "QuestRequirementBoxChecked", "Pawprint_128x128", "Sun", "SunRiseSet",
          "Moon", "Rain", "Snow", "Sand", "TouchPause", "SaveSticker_128x128", "LoadStickerSpindlet_128x128"})
        paths.push_back(std::string("Content/Screens/HUD/") + hud + ".dds");
    for (const char* other :
         {"Content/Screens/HUD/SaveSticker_128x128.xml", "Content/Screens/HUD/LoadStickerSpindlet_128x128.xml",
          "Content/Screens/Objects/Rectangle02.dds", "Content/Screens/Interview/JournalDividerWhite.dds",
          "Content/Screens/Interview/InterviewHighlight.dds",
          "Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds",
          "Content/Screens/Stickers/Blorvin/WembickHappySticker_128x128.dds",
          "Content/Screens/Stickers/Blorvin/WembickMouthOpen.xml", "Content/Models/UI/Titles/ChatterGreen.dds",
          "Content/Models/UI/Titles/ToolDemo.dds"})
        paths.push_back(other);
    for (const std::string& path : paths)
        EXPECT_TRUE(fileExists(path.c_str())) << path;

    // A flip-book names its own sheet, and the sheet holds the frames it counts.
    for (const char* book :
         {"Content/Screens/HUD/SaveSticker_128x128.xml", "Content/Screens/Stickers/Blorvin/WembickMouthOpen.xml"}) {
        std::string sheet;
        int frames = 0, width = 0, overall = 0;
        for (const Element& element : xmlElements(book)) {
            if (element.name == "SpriteAnimation")
                sheet = element.get("file");
            if (element.name == "Sprite") {
                frames = element.getInt("frameCount", 0);
                width = element.getInt("width", 0);
                overall = element.getInt("overallWidth", 0);
            }
        }
        EXPECT_TRUE(fileExists(sheet.c_str())) << book;
        EXPECT_GT(frames, 1) << book << " animates";
        EXPECT_EQ(frames * width, overall) << book;
    }
}

TEST(HudContentTest, BothLanguagesHoldTheHudTextsAndTheObjectiveFont)
{
    const std::vector<int> ids{97,  104, 117, 135, 136, 404, 412, 413, 414, 415,  416,
                               417, 418, 419, 420, 421, 422, 423, 424, 504, 1101, 1104};
    const std::map<int, std::string> english = literals("English");
    const std::map<int, std::string> russian = literals("Russian");
    for (int id : ids) {
        EXPECT_TRUE(english.count(id) && !english.at(id).empty()) << "English " << id;
        EXPECT_TRUE(russian.count(id) && !russian.at(id).empty()) << "Russian " << id;
        if (english.count(id) && russian.count(id))
            EXPECT_NE(english.at(id), russian.at(id)) << id << " is translated";
    }
    EXPECT_NE(english.count(504) ? english.at(504).find("$Name") : std::string::npos, std::string::npos)
        << "the return row names its character";

    int languages = 0;
    for (const Element& element : xmlElements("Content/Language/Languages.xml"))
        if (element.name == "Language") {
            ++languages;
            const std::string font = element.get("fontObjective");
            EXPECT_TRUE(!font.empty() && fileExists(font.c_str())) << element.get("folderName");
            EXPECT_GT(element.getInt("fontSizeObjective", 0), 0);
        }
    EXPECT_EQ(languages, 2);

    // The quest sounds by number, each on an event of its own line.
    std::set<int> found;
    for (const Element& element : xmlElements("Content/Config/Sounds.xml"))
        if (element.name == "Sound" && !element.get("eventName").empty())
            found.insert(element.getInt("id", -1));
    for (int id : {30, 31, 32})
        EXPECT_TRUE(found.count(id)) << "sound " << id;
}

// ---- the tour ---------------------------------------------------------------------------------------

class HudDemoGameTest : public test::SteppedLevelGameTest
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    // The triggers log what they run.
    void enter(const std::function<void()>& beforeLevel = {})
    {
        enterLevel(kLevel, "<bool name=\"System_LogTriggers\" value=\"true\" />\n", 62, beforeLevel);
    }
    void seconds(double s)
    {
        stepUntil([] { return false; }, s);
    }
    static PlayerObject* player() { return runState().getPlayer(0); }
    static GUIHud* hud() { return GUIHud::instance; }
    static QuestManager* quests() { return game.getQuestManager(); }
    // Stands the player in the middle of the named zone (feet on the ground).
    static void standIn(const char* zone)
    {
        scene::ISceneNode* node = test::find(zone);
        ASSERT_NE(node, nullptr) << zone;
        const core::vector3df at = node->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z));
    }
    static bool queued(const char* kind)
    {
        if (!hud())
            return false;
        for (const HudNotification& entry : hud()->getNotificationQueue())
            if (entry.kind == kind && (entry.kind == "Achievement" || entry.questName == kQuest))
                return true;
        return false;
    }
    static std::wstring shown(GUIFreeTypeText* text) { return text ? lower(text->getText()) : std::wstring(); }
};

TEST_F(HudDemoGameTest, ThePathAnnouncesPinsAndCompletesTheQuestAndEarnsTheAchievement)
{
    enter();
    seconds(0.5); // the level's immediate triggers make the quest available
    ASSERT_NE(hud(), nullptr) << "every game run has its HUD";
    ASSERT_NE(quests()->findQuestByName(kQuest), nullptr);
    EXPECT_EQ(quests()->getQuestState(kQuest), 1);

    // Setting off along the path: the quest is announced and pinned.
    standIn("AnnounceSnack");
    ASSERT_TRUE(stepUntil([] { return quests()->getQuestState(kQuest) == kActive; }, 2.0)) << printed();
    seconds(0.2);
    Quest* pinned = quests()->getPinnedQuest();
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(std::string(pinned->name.c_str()), kQuest);
    // The banner took the announcement off its queue at once and shows the quest's title.
    EXPECT_TRUE(hud()->getQuestHolder()->isVisible()) << "the banner announces it";
    EXPECT_EQ(std::wstring(hud()->getQuestText2()->getText()),
              std::wstring(quests()->findQuestByName(kQuest)->title.c_str()));
    ASSERT_NE(hud()->getActiveQuestTitle(), nullptr);
    EXPECT_EQ(std::wstring(hud()->getActiveQuestTitle()->getText()),
              std::wstring(quests()->findQuestByName(kQuest)->title.c_str()))
        << "the pinned quest heads the panel";
    EXPECT_TRUE(hud()->getActiveQuestHolder()->isVisible());
    EXPECT_GE(shown(hud()->getActiveQuestTask(0)).size(), 2u) << "its part is listed";

    // The bun by the door: the quest completes and the achievement unlocks.
    standIn("FindTheBun");
    ASSERT_TRUE(stepUntil([] { return quests()->getQuestState(kQuest) == kCompleted; }, 2.0)) << printed();
    seconds(0.2);
    Challenges* challenges = game.getChallenges();
    ASSERT_NE(challenges, nullptr);
    ASSERT_NE(challenges->findAchievement(kAchievement), nullptr) << "the green unlocks a listed achievement";
    EXPECT_TRUE(queued("QuestComplete")) << "the banner announces the completion";
    // The platform shows the popup only for an achievement it has taken.
    if (challenges->findAchievement(kAchievement)->unlocked)
        EXPECT_TRUE(queued("Achievement"));
    // Both the quest's trigger and the achievement's ran.
    EXPECT_NE(printed().find("Unlock Achievement"), std::string::npos) << m_printed;
}

TEST_F(HudDemoGameTest, TheSignTheGateAndTheTrapShowTheirTexts)
{
    enter();
    seconds(0.5);
    ASSERT_NE(hud(), nullptr);

    // The sign: its words in the middle of the screen.
    standIn("ReadTheSign");
    seconds(0.3);
    ASSERT_NE(hud()->getDisplayText(), nullptr);
    EXPECT_TRUE(hud()->getDisplayText()->isVisible());
    EXPECT_EQ(shown(hud()->getDisplayText()), lower(kSignText));

    // Before the gate, facing it: the exit line names the level behind it.
    scene::ISceneNode* gate = test::find("MeadowGate");
    ASSERT_NE(gate, nullptr);
    AttributeSet exit;
    gate->serializeAttributes(&exit);
    EXPECT_EQ(std::string(exit.getAttributeAsString("NextLevel").c_str()), kExitLevel);
    EXPECT_EQ(std::wstring(core::stringw(LevelManager::getLevelDisplayName(kExitLevel).c_str()).c_str()), kExitName);
    const core::vector3df at = gate->getAbsolutePosition();
    player()->teleport(core::vector3df(at.X - 6.0f, 1.65f, at.Z));
    seconds(0.1);
    player()->setRotation(core::vector3df(0.0f, 90.0f, 0.0f)); // facing +X, the gate
    if (scene::ISceneNode* camera = test::find("PlayerCamera"))
        camera->setRotation(core::vector3df(0.0f, 90.0f, 0.0f));
    seconds(0.3);
    // Until the HUD takes them, the player's requests are recorded.
    ASSERT_NE(hud()->getPromptLine(), nullptr);
    EXPECT_EQ(shown(hud()->getPromptLine()), lower(kExitName));

    // The snap trap in hand: the instruction panel shows the tool's prompts.
    auto* trap = dynamic_cast<ClassObject*>(test::find("SnapTrap"));
    ASSERT_NE(trap, nullptr) << "the green has a trap to carry";
    player()->equipTool(trap);
    seconds(0.5);
    EXPECT_NE(player()->getSelectedTool(), nullptr) << "the trap is in hand";
    EXPECT_NE(hud()->getInstructionKind(), 0);
    EXPECT_TRUE(hud()->decideFlags().instruction) << "the panel may show";
    EXPECT_FALSE(shown(hud()->getInstructionLeftText()).empty());
    EXPECT_NE(hud()->getInstructionLeftIcon()->getImage(), nullptr) << "the button's glyph loaded";
}

TEST_F(HudDemoGameTest, TheTitleCardFadesInAfterTheLoadInEnglishOnly)
{
    enter();
    seconds(0.2);
    ASSERT_NE(hud(), nullptr);
    GUIImage* card = hud()->getTitleCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_NE(card->getImage(), nullptr) << "the green's title art";
}

TEST_F(HudDemoGameTest, NoTitleCardInRussian)
{
    enter([] { game.getSettings()->setString("Game_Language", L"Russian"); });
    seconds(2.5);
    ASSERT_NE(hud(), nullptr);
    GUIImage* card = hud()->getTitleCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(!card->isVisible() || !card->getImage());
    // The Russian texts of the HUD are the ones the game reads.
    LanguageManager* language = LanguageManager::getInstance();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(std::wstring(language->getStringLiteral(1101).c_str()), L"Новое задание");
}

} // namespace
