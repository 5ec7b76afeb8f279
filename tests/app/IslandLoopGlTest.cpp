// The island played as a player plays it, on the real start-up and an OpenGL window, in each demo
// language: the title's prompt, New game in the second slot, the controls course, the forest
// (the trap picked up, a bun trapped and taken into the pack, another creature scanned through
// the scope), the camp (the resident's talk starts his quest, feeding him the bun changes a limb
// and completes it), the journal, the checkpoint, then pause, Main Menu and Continue back to the
// camp with all of it kept; after the game stops, the slot's file read back holds it too. Keys go
// in as the window system's events; where a step needs the player at a place, the test stands it
// there and turns its view, as a player walking up would. After each step a picture of the frame
// is written (from the frame target, under build/artifacts/IslandLoop/<language>/) and must show
// a scene, not a blank screen; where the world has something to see, the picture must show it
// there: each level's title card (in English), the pines against the sky round the forest and
// the camp fire.
#include "IslandWalk.h"
#include "ScriptedGame.h"
#include "common/TempDir.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIScrollList.h"
#include "gui/PauseScreen.h"
#include "gui/ScreenManager.h"
#include "levels/SaveFile.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "scene/SceneSearch.h"

#include <IAttributes.h>
#include <IGUIElement.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr int kSlot = 1; // the second slot: "Munchkits2.save"
constexpr const char* kSaveFile = "Munchkits2.save";

// Where the pictures go: build/artifacts/IslandLoop/, beside the test binary's folder.
std::filesystem::path shotFolder(const std::string& language)
{
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path build = error ? std::filesystem::current_path() : binary.parent_path().parent_path();
    return build / "artifacts" / "IslandLoop" / language;
}

// What a picture shows: the share of its most common colour (in steps of 32 per channel) and the
// spread of its brightness. A blank or all-background frame has one colour nearly everywhere.
struct PictureStats
{
    double commonestShare = 1.0;
    double brightnessSpread = 0.0;
};

PictureStats statsOf(video::IImage* picture)
{
    PictureStats stats;
    if (!picture)
        return stats;
    const core::dimension2du size = picture->getDimension();
    std::map<u32, int> buckets;
    double sum = 0.0, squares = 0.0;
    int count = 0;
    for (u32 y = 0; y < size.Height; y += 4)
        for (u32 x = 0; x < size.Width; x += 4) {
            const video::SColor c = picture->getPixel(x, y);
            ++buckets[(c.getRed() / 32) << 16 | (c.getGreen() / 32) << 8 | (c.getBlue() / 32)];
            const double light = 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
            sum += light;
            squares += light * light;
            ++count;
        }
    int most = 0;
    for (const auto& [colour, n] : buckets)
        most = std::max(most, n);
    stats.commonestShare = count ? static_cast<double>(most) / count : 1.0;
    const double mean = count ? sum / count : 0.0;
    stats.brightnessSpread = count ? std::sqrt(std::max(0.0, squares / count - mean * mean)) : 0.0;
    return stats;
}

class IslandLoopGlTest : public test::IslandWalkTest, public testing::WithParamInterface<const char*>
{
protected:
    // A long walk drawn at the size of its pictures: it steps a tenth of a second, a slow
    // machine's frame rate, which its play passes at, in half the frames of the usual step.
    // Waits that no check looks into (a talk playing out, a page settling, a key held) run
    // their steps undrawn but the last.
    IslandLoopGlTest()
    {
        m_level = kCourse;
        m_stepSeconds = 1.0f / 10.0f;
    }

    // The real start-up on the title screen: no level is named.
    void SetUp() override
    {
        m_folder = m_settings.path() / "Settings";
        std::filesystem::create_directories(m_folder);
        m_shots = shotFolder(GetParam());
        std::error_code error;
        std::filesystem::remove_all(m_shots, error);
        std::filesystem::create_directories(m_shots, error);
        startAtTitle(m_folder, GetParam());
    }

    // A key held down over a few steps and let go, as a player taps it.
    void press(EKEY_CODE key) { tapKey(key, 4, 4); }
    bool settledIn(const char* level)
    {
        return stepUntil([level] { return test::settledIn(level); }, 60.0);
    }
    // Player 0 in the level, its prefab linked.
    bool playerReady()
    {
        return stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0);
    }
    static void standAt(const core::vector3df& feet) { player()->teleport(feet + core::vector3df(0, 1.65f, 0)); }

    // The frame as the game's own screenshot takes it from its frame target, kept under the step's
    // name; it must show a scene (the title's night sky may cover more of it than a level's).
    // look, when given, checks what the picture shows where something stands.
    void keepStep(const char* name, double mostOfOneColour = 0.75,
                  const std::function<void(video::IImage*)>& look = nullptr)
    {
        const std::string folder = m_shots.string() + "/";
        game.getEffectHandler()->requestScreenshot(folder, name, ".png");
        for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        const std::string file = folder + name + ".png";
        video::IImage* picture = game.getVideoDriver()->createImageFromFile(file.c_str());
        ASSERT_NE(picture, nullptr) << "no picture for the step " << name;
        const PictureStats stats = statsOf(picture);
        if (look)
            look(picture);
        picture->drop();
        EXPECT_LT(stats.commonestShare, mostOfOneColour) << name << ": one colour covers most of the frame";
        EXPECT_GT(stats.brightnessSpread, 8.0) << name << ": the frame is flat";
    }

    // The first words of the camp quest's objective in the language played.
    const wchar_t* objectiveStart() const
    {
        return std::string(GetParam()) == "Russian" ? L"Накормить Вембика" : L"Feed Wembick the Bunlet you caught";
    }
    // Whether the journal page of the tab lists the element of that name.
    static bool listedOn(int tab, const char* name)
    {
        GUIScrollList* list = journal() ? journal()->listForTab(tab) : nullptr;
        return list && findGUIElementByName(list, name);
    }

    bool english() const { return std::string(GetParam()) == "English"; }

    // The level's title card: in English it fades in after the load and the picture shows it
    // (its warm band and white letters over the sky where it hangs); the artwork carries English
    // words, so in another language it never shows and the sky there keeps its colours.
    void checkTitleCard(const char* step)
    {
        GUIImage* card = hud() ? hud()->getTitleCard() : nullptr;
        ASSERT_NE(card, nullptr);
        if (english())
            EXPECT_TRUE(stepUntil([card] { return card->isVisible() && card->getColor().getAlpha() == 255; }, 4.0))
                << step << ": the title card fades in";
        else
            EXPECT_FALSE(card->isVisible()) << step << ": no title card in " << GetParam();
        const core::recti where = card->getAbsolutePosition();
        ASSERT_NO_FATAL_FAILURE(keepStep(step, 0.75, [&](video::IImage* picture) {
            const double warm = shareIn(picture, where, [](video::SColor c) {
                return c.getRed() > 150 && c.getRed() > c.getGreen() + 25 && c.getRed() > c.getBlue() + 70;
            });
            const double white = shareIn(picture, where, [](video::SColor c) {
                return c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 225;
            });
            if (english()) {
                EXPECT_GT(warm, 0.15) << step << ": the card's band";
                EXPECT_GT(white, 0.02) << step << ": the card's letters";
            } else {
                EXPECT_LT(warm, 0.02) << step << ": nothing warm hangs in the sky";
            }
        }));
    }
    // The share of the pixels of the screen rectangle (every second one) that pass the test.
    template <class Test>
    static double shareIn(video::IImage* picture, const core::recti& area, Test test)
    {
        const core::dimension2du size = picture->getDimension();
        int passed = 0, all = 0;
        for (s32 y = std::max(area.UpperLeftCorner.Y, 0); y < std::min<s32>(area.LowerRightCorner.Y, size.Height);
             y += 2)
            for (s32 x = std::max(area.UpperLeftCorner.X, 0); x < std::min<s32>(area.LowerRightCorner.X, size.Width);
                 x += 2) {
                ++all;
                passed += test(picture->getPixel(static_cast<u32>(x), static_cast<u32>(y))) ? 1 : 0;
            }
        return all ? static_cast<double>(passed) / all : 0.0;
    }
    core::recti screenPart(float left, float top, float right, float bottom) const
    {
        return core::recti(static_cast<s32>(left * m_width), static_cast<s32>(top * m_height),
                           static_cast<s32>(right * m_width), static_cast<s32>(bottom * m_height));
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_shots;
};

TEST_P(IslandLoopGlTest, PlaysFromNewGameToAReload)
{
    // The title: its prompt, then the main menu.
    ASSERT_TRUE(stepUntil(
        [] {
            auto* title = dynamic_cast<GUIMainScreen*>(active());
            return title && title->getPromptText() && title->getPromptText()->isVisible();
        },
        20.0))
        << "the start prompt shows";
    ASSERT_NO_FATAL_FAILURE(keepStep("01_Title", 0.85));
    press(KEY_RETURN);
    ASSERT_TRUE(
        stepUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 10.0));

    // New game in the second slot starts the course.
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(
        stepUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 10.0));
    SaveSlotScreen* slots = SaveSlotScreen::getInstance();
    ASSERT_EQ(slots->getMode(), SaveSlotScreen::NewGame);
    ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(kSlot)));
    ASSERT_TRUE(settledIn(kCourse)) << game.getLevelManager()->getLevelPath().c_str();
    ASSERT_TRUE(playerReady());
    EXPECT_EQ(saves()->getActiveSlot(), kSlot);
    playerCamera()->setLookSensitivity(0.0f);
    InputManager::getInstance()->getMouse()->setMouseInputActive(false);
    idle(1.0);
    ASSERT_NO_FATAL_FAILURE(checkTitleCard("02_Course"));

    // The course's last stretch: walking through the exit gate leads into the forest.
    standAt(core::vector3df(0.0f, 0.0f, 78.0f));
    lookAt(core::vector3df(0.0f, 1.6f, 90.0f));
    test::postKey(KEY_KEY_W, true);
    const bool left = stepUntil([] { return game.getLevelManager()->getLevelPath() == kForest; }, 20.0);
    test::postKey(KEY_KEY_W, false);
    ASSERT_TRUE(left) << "the gate leads on to the forest";
    ASSERT_TRUE(settledIn(kForest));
    ASSERT_TRUE(playerReady());
    playerCamera()->setLookSensitivity(0.0f);
    idle(1.0);
    // Pines stand against the cloudy sky round the clearing: beside the title card, above the
    // quest panel, the view shows both the sky's blue and the needles' green.
    ASSERT_NO_FATAL_FAILURE(checkTitleCard("03_Forest"));
    ASSERT_NO_FATAL_FAILURE(keepStep("03_ForestTrees", 0.75, [this](video::IImage* picture) {
        for (const core::recti& side : {screenPart(0.0f, 0.15f, 0.28f, 0.6f), screenPart(0.72f, 0.25f, 1.0f, 0.6f)}) {
            const double sky = shareIn(picture, side, [](video::SColor c) {
                return c.getBlue() > 120 && c.getBlue() > c.getRed() + 25 && c.getBlue() >= c.getGreen();
            });
            const double needles = shareIn(picture, side, [](video::SColor c) {
                return c.getGreen() > c.getRed() + 20 && c.getGreen() > c.getBlue() + 10 && c.getGreen() < 170;
            });
            EXPECT_GT(sky, 0.1) << "sky beside the card at x " << side.UpperLeftCorner.X;
            EXPECT_GT(needles, 0.2) << "pines beside the card at x " << side.UpperLeftCorner.X;
        }
    }));
    // A new player has done nothing yet, and holds only quests of residents met here.
    QuestManager* quests = game.getQuestManager();
    ASSERT_NE(quests, nullptr);
    for (int i = 0; i < quests->getQuestCount(); ++i) {
        const Quest* quest = quests->getQuestAt(i);
        if (quest->state == QS_Inactive)
            continue;
        EXPECT_TRUE(quest->state == QS_Active || quest->state == QS_Available)
            << quest->name.c_str() << " is " << quest->state << " before the player did anything";
        EXPECT_NE(smgr()->getSceneNodeFromName(quest->character.c_str()), nullptr)
            << quest->name.c_str() << " is given by " << quest->character.c_str() << ", who is not in the clearing";
    }

    // The forest: the trap by the path into the hands, the bun trapped and netted into the pack,
    // the plum scanned, and the gate on to the camp.
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    ASSERT_NO_FATAL_FAILURE(keepStep("04_TrapInTheHands"));
    ASSERT_NO_FATAL_FAILURE(trapAndNetTheBun());
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 1);
    ASSERT_NO_FATAL_FAILURE(keepStep("05_BunInThePack"));
    ASSERT_NO_FATAL_FAILURE(scanThePlum());
    ASSERT_NO_FATAL_FAILURE(keepStep("06_PlumScanned"));
    ASSERT_NO_FATAL_FAILURE(walkIntoTheCampGate());
    ASSERT_TRUE(settledIn(kCamp));
    ASSERT_TRUE(playerReady());
    playerCamera()->setLookSensitivity(0.0f);
    idle(1.0);
    // The camp fire burns on its ring, west of the trail: over the embers (orange, not yellow)
    // and below the tent behind them, its flames and glow show bright yellow.
    ASSERT_NO_FATAL_FAILURE(keepStep("07_Camp", 0.75, [](video::IImage* picture) {
        const core::vector3df fire = at("CampFireFlames") + core::vector3df(0.0f, 0.15f, 0.0f);
        EXPECT_GT(
            partAround(picture, fire, 8,
                       [](video::SColor c) { return c.getRed() > 245 && c.getGreen() > 225 && c.getBlue() < 200; }),
            0.3)
            << "the fire's flames and glow at " << screenPoint(fire).X << ", " << screenPoint(fire).Y;
    }));

    // The camp: Wembick's talk starts his quest, feeding him the bun changes a part of him and
    // completes it.
    ASSERT_NO_FATAL_FAILURE(talkToWembick(objectiveStart()));
    ASSERT_NO_FATAL_FAILURE(keepStep("08_QuestOnTheHud"));
    ASSERT_NO_FATAL_FAILURE(feedWembickTheBunlet());
    ASSERT_NO_FATAL_FAILURE(keepStep("09_WembickFed"));

    // The journal shows the creature, the resident and the quest.
    ASSERT_NO_FATAL_FAILURE(openJournal());
    ASSERT_NO_FATAL_FAILURE(turnTo(JournalTab::Pedia));
    EXPECT_TRUE(listedOn(JournalTab::Pedia, kPlum)) << "the scanned plum";
    ASSERT_NO_FATAL_FAILURE(turnTo(JournalTab::Blorvin));
    EXPECT_TRUE(listedOn(JournalTab::Blorvin, kResidentDefinition)) << "Wembick";
    ASSERT_NO_FATAL_FAILURE(turnTo(JournalTab::Quests));
    // The page lists one kind of quest at a time, the pinned quest's first; his is a main quest.
    journal()->showQuestKind("Main");
    steps(2);
    EXPECT_TRUE(listedOn(JournalTab::Quests, kQuest)) << "his quest";
    ASSERT_NO_FATAL_FAILURE(keepStep("10_Journal"));
    tap(KEY_KEY_J);
    ASSERT_TRUE(idleUntil([] { return journal() == nullptr; }, 5.0)) << "the journal key closes it";

    // The checkpoint stone saves.
    ASSERT_NO_FATAL_FAILURE(reachTheCheckpoint());
    ASSERT_NO_FATAL_FAILURE(keepStep("11_Checkpoint"));

    // Pause, Main Menu (confirmed), Continue: the camp again with all of it kept.
    press(KEY_ESCAPE);
    ScreenManager* screens = ScreenManager::getInstance();
    auto* pause = dynamic_cast<PauseScreen*>(screens->getPauseScreen());
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(stepUntil([pause] { return active() == pause && pause->isShown(); }, 5.0)) << "Escape pauses";
    ASSERT_NO_FATAL_FAILURE(keepStep("12_Paused"));
    ASSERT_NO_FATAL_FAILURE(choose(pause, pause->getEntry(PauseScreen::kMainMenuText)));
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<DialogBox*>(active()) != nullptr; }, 5.0)) << "asks first";
    // The confirmation opens on its "no"; once it has come in, left moves to "yes".
    idle(1.0);
    press(KEY_LEFT);
    press(KEY_RETURN);
    ASSERT_TRUE(stepUntil(
        [] {
            return test::settledIn(LevelManager::kInitialLevelPath) && MainMenuScreen::getInstance()
                   && active() == MainMenuScreen::getInstance();
        },
        60.0))
        << "back at the main menu";
    menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getContinueEntry()));
    ASSERT_TRUE(settledIn(kCamp)) << game.getLevelManager()->getLevelPath().c_str();
    ASSERT_TRUE(playerReady());
    playerCamera()->setLookSensitivity(0.0f);
    idle(1.0);
    EXPECT_EQ(saves()->getActiveSlot(), kSlot);
    EXPECT_EQ(questState(), QS_Completed);
    EXPECT_TRUE(wembickWearsABunlet()) << "his Bunlet part is back on him";
    EXPECT_TRUE(saves()->isScanned(kPlum));
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0) << "the bun was eaten";
    EXPECT_EQ(saves()->getInventoryCount(kTrapDefinition), 1) << "the trap is kept";
    ASSERT_NO_FATAL_FAILURE(keepStep("13_Continued"));
    irr::core::stringc parts, history;
    saves()->getBlorvinString(kResident, parts);
    saves()->getBlorvinHistory(kResident, history);
    const std::string limbs = saved(SC_BlorvinLimbs, "WembickUnlockedLimbs");

    // The game stops; the slot's file, read back, holds the same.
    test::stopGlGame();
    std::string bytes;
    {
        std::ifstream file(m_settings.path() / kSaveFile, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bytes.empty()) << "the second slot's file";
    std::array<std::unique_ptr<AttributeSet>, kSaveCategoryCount> owned;
    std::array<AttributeSet*, kSaveCategoryCount> categories{};
    for (int i = 0; i < kSaveCategoryCount; ++i) {
        owned[i] = std::make_unique<AttributeSet>();
        categories[i] = owned[i].get();
    }
    ASSERT_TRUE(decodeSaveXml(bytes, categories.data(), kSaveFile));
    auto text = [&categories](int category, const char* name) {
        AttributeSet* set = categories[category];
        return set->existsAttribute(name) ? std::string(set->getAttributeAsString(name).c_str()) : std::string();
    };
    EXPECT_EQ(text(SC_Save, "AutoSavePath"), kCamp);
    EXPECT_GT(categories[SC_Scanned]->getAttributeAsInt(kPlum), 0) << "Scanned";
    EXPECT_GT(categories[SC_Scanned]->getAttributeAsInt(kResidentDefinition), 0);
    EXPECT_EQ(categories[SC_Inventory]->getAttributeAsInt(kTrapDefinition), 1) << "the pack";
    EXPECT_EQ(text(SC_Quests, kQuest).rfind("Completed;", 0), 0u) << "Quests: " << text(SC_Quests, kQuest);
    EXPECT_EQ(text(SC_Blorvin, kResident), parts.c_str());
    EXPECT_EQ(text(SC_BlorvinHistory, kResident), history.c_str()) << "BlorvinHistory";
    EXPECT_NE(text(SC_BlorvinHistory, kResident).find("Bunlet"), std::string::npos);
    EXPECT_EQ(text(SC_BlorvinLimbs, "WembickUnlockedLimbs"), limbs) << "BlorvinLimbs";
    EXPECT_FALSE(limbs.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, IslandLoopGlTest, testing::Values("English", "Russian"));

} // namespace
