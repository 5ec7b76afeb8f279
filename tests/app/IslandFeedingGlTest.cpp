// The feeding screen's choices as a new player earns them on the island, in the whole game on an
// OpenGL window, by keys from the title: New game, the controls course, the forest (the trap
// taken up, the bun trapped and netted), the camp (Wembick's talk, the bun fed to him). His
// quest completed, he starts the quests of the limb choice, the experiment and the randomizer;
// the net takes the strawberries napping by the east tent; the first one fed waits for a limb
// (only the tutorial's leg while its quest runs), which completes the limb choice's quest; at
// the next feeding every limb is offered and the experiment tries an eaten creature again for
// free, which completes its quest; at the one after, the randomizer draws his parts again from
// what he has eaten, which completes the randomizer's; each met quest closes the screens. Then
// the randomizer shuffles on and the last strawberry goes on a limb of the player's choosing. After each step a picture of
// the frame is written (under build/artifacts/IslandFeeding/) and checked where the step shows.
// Nothing is set by hand that play sets; every wait is bounded by game time.
#include "IslandWalk.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kStrawberry = "Content/Definitions/Bugs/Strawberry.xml";
constexpr const char* kFeedingQuests[] = {"WembickPickLimb", "WembickTryAgain", "WembickShuffle"};
constexpr const char* kLimbQuest = "WembickPickLimb";
constexpr const char* kBerries[] = {"NappingBerryNorth", "NappingBerrySouth"};

// The strawberry's red, the limb markers' white.
bool berryRed(video::SColor c)
{
    return c.getRed() > 80 && c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 30;
}
bool markerWhite(video::SColor c) { return c.getRed() > 215 && c.getGreen() > 215 && c.getBlue() > 215; }

class IslandFeedingGlTest : public test::IslandWalkTest
{
protected:
    // A small window, stepped a tenth of a second (a slow machine's frame rate, which its play
    // passes at): drawing is what the long walk spends its time on.
    IslandFeedingGlTest()
    {
        m_level = kCourse;
        m_width = 640;
        m_height = 360;
        m_stepSeconds = 1.0f / 10.0f;
    }

    // The real start-up on the title screen: no level is named.
    void SetUp() override
    {
        const std::filesystem::path folder = m_settings.path() / "Settings";
        std::filesystem::create_directories(folder);
        std::error_code error;
        const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
        m_shots = (error ? std::filesystem::current_path() : binary.parent_path().parent_path()) / "artifacts"
                  / "IslandFeeding";
        std::filesystem::remove_all(m_shots, error);
        std::filesystem::create_directories(m_shots, error);
        ASSERT_EQ(test::startGlGame(folder.string(), test::glWindowEntries(m_width, m_height), m_stepSeconds), 0);
        ASSERT_TRUE(stepUntil([] { return test::settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    }

    static GUIScreen* active() { return ScreenManager::getInstance()->getActiveScreen(); }
    static int berries() { return saves()->getInventoryCount(kStrawberry); }
    static std::map<s32, std::string> carried()
    {
        std::map<s32, std::string> out;
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            if (resident()->isPartTransformed(slot))
                out[slot] = resident()->getPartDefinition(slot).c_str();
        return out;
    }

    // A level loaded, its player built, the view turned by the test alone.
    void arriveIn(const char* level)
    {
        ASSERT_TRUE(stepUntil([level] { return test::settledIn(level); }, 60.0)) << level;
        ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
        playerCamera()->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        seconds(1.0);
    }

    // Title, main menu, New game in the first slot: the course, whose exit gate leads into the
    // forest; there the trap is taken up and the bun netted; the forest's gate leads to the camp.
    void playToTheCamp()
    {
        ASSERT_TRUE(stepUntil([] { return dynamic_cast<GUIMainScreen*>(active()) != nullptr; }, 20.0));
        seconds(1.0);
        tapKey(KEY_RETURN, 4);
        ASSERT_TRUE(
            stepUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 10.0));
        MainMenuScreen* menu = MainMenuScreen::getInstance();
        menu->setFocusedElement(menu->getNewGameEntry());
        steps(3);
        tapKey(KEY_RETURN, 4);
        ASSERT_TRUE(
            stepUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 10.0));
        SaveSlotScreen* slots = SaveSlotScreen::getInstance();
        slots->setFocusedElement(slots->getSlotButton(0));
        steps(3);
        tapKey(KEY_RETURN, 4);
        ASSERT_NO_FATAL_FAILURE(arriveIn(kCourse));

        standAt(core::vector3df(0.0f, 0.0f, 78.0f));
        face(core::vector3df(0.0f, 0.0f, 90.0f));
        ASSERT_TRUE(walkUntil([] { return game.getLevelManager()->getLevelPath() == kForest; }, 20.0))
            << "the course's gate leads on to the forest";
        ASSERT_NO_FATAL_FAILURE(arriveIn(kForest));
        ASSERT_NO_FATAL_FAILURE(takeTheTrap());
        ASSERT_NO_FATAL_FAILURE(trapAndNetTheBun());
        ASSERT_NO_FATAL_FAILURE(walkIntoTheCampGate());
        ASSERT_NO_FATAL_FAILURE(arriveIn(kCamp));
    }

    // The frame as the game's screenshot takes it, kept under the step's name; look checks
    // what it shows.
    void keepStep(const char* name, const std::function<void(video::IImage*)>& look)
    {
        const std::string folder = m_shots.string() + "/";
        game.getEffectHandler()->requestScreenshot(folder, name, ".png");
        for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        video::IImage* picture = game.getVideoDriver()->createImageFromFile((folder + name + ".png").c_str());
        ASSERT_NE(picture, nullptr) << "no picture for the step " << name;
        look(picture);
        picture->drop();
    }

    // The napping strawberry of that class, stood before and looked at, goes into the pack by
    // the net ("Interact"); the pictures show it there before and gone after.
    void netTheBerry(const char* name, int index)
    {
        auto* holder = named<ClassObject>(name);
        ASSERT_NE(holder, nullptr) << name;
        MunchkitsObject* berry = asMunchkits(holder->findChildById(1, 0));
        ASSERT_NE(berry, nullptr) << "the class makes a creature";
        EXPECT_TRUE(matchesTagExpression("#Vulnerable", berry)) << "it dozes";
        const core::vector3df middle = berry->getAbsolutePosition() + core::vector3df(0.0f, 0.5f, 0.0f);
        standAt(berry->getAbsolutePosition() + core::vector3df(-0.6f, 0.0f, -2.0f));
        seconds(1.0);
        EXPECT_TRUE(matchesTagExpression("!#Fleeing", berry)) << "the player near, it naps on";
        ASSERT_TRUE(aimAt(middle, holder)) << "the berry is under the crosshair";
        ASSERT_TRUE(stepUntil(
            [&] {
                lookAt(middle);
                return berry->isNetReachable();
            },
            2.0))
            << "within the net's reach";
        // The berry's box in the window, as it naps: red fills it before the net, and not after.
        const core::recti box = screenBox(berry);
        const s32 reach = std::min(box.getWidth(), box.getHeight()) / 2;
        const std::string before = std::string("0") + char('3' + 2 * index) + "_BerryBeforeNet";
        ASSERT_NO_FATAL_FAILURE(keepStep(before.c_str(), [&](video::IImage* picture) {
            EXPECT_GT(partAround(picture, box.getCenter(), reach, berryRed), 0.12) << "the red berry before the player";
        }));
        const int held = berries();
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([&] { return berries() == held + 1; }, 2.0)) << "the net takes it into the pack";
        EXPECT_TRUE(stepUntil([&] { return berry->isCaptured(); }, 2.0));
        seconds(1.0);
        const std::string after = std::string("0") + char('4' + 2 * index) + "_BerryNetted";
        ASSERT_NO_FATAL_FAILURE(keepStep(after.c_str(), [&](video::IImage* picture) {
            EXPECT_LT(partAround(picture, box.getCenter(), reach, berryRed), 0.05) << "no berry left where it napped";
        }));
    }

    // The feed key at Wembick opens the feeding screen; its intro ends.
    void openFeeding()
    {
        const core::vector3df him = resident()->getAbsolutePosition();
        player()->teleport(core::vector3df(him.X, kFeetToCentre, him.Z - 7.5f));
        steps(2);
        lookAt(resident()->getTransformedBoundingBox().getCenter());
        seconds(1.0);
        for (int i = 0; i < 3 && !FeedingScreen::getInstance(); ++i)
            tapKey(KEY_KEY_F, 2);
        ASSERT_NE(FeedingScreen::getInstance(), nullptr) << "the feed key at Wembick opens the feeding screen";
        ASSERT_TRUE(stepUntil(feedingShown, 5.0)) << "the intro ends";
    }
    // "Menu Confirm" on the strawberry's food opens the limb selection in select mode.
    void chooseTheBerry()
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        auto berryFocused = [screen] {
            const int focused = screen->getFocusedOptionIndex();
            const auto& options = screen->getCreatureOptions();
            return focused >= 0 && focused < static_cast<int>(options.size()) && options[focused]->isEnabled()
                   && options[focused]->getData() == kStrawberry;
        };
        for (size_t i = 0; i <= screen->getCreatureOptions().size() && !berryFocused(); ++i)
            tapKey(KEY_RIGHT, 2);
        ASSERT_TRUE(berryFocused()) << "a strawberry's option takes the focus";
        tapKey(KEY_RETURN, 2);
        ASSERT_TRUE(stepUntil(
            [] { return ChangeLimbsScreen::getInstance() && ChangeLimbsScreen::getInstance()->isShown(); }, 3.0))
            << "the limb selection opens";
        EXPECT_TRUE(ChangeLimbsScreen::getInstance()->isSelectMode());
        steps(2);
    }
    // The arrow keys move the marker until it rests on a limb that is offered and does not
    // carry the creature yet; answers that limb.
    int moveMarkerOffTheCreature()
    {
        ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
        FeedingScreen* screen = FeedingScreen::getInstance();
        const std::string creature = limbs->getCreaturePath();
        auto fits = [&] {
            const int part = screen->getHoveredPart();
            return part != FeedingScreen::kNoPart && limbs->isPartSelectable(part)
                   && !resident()->isPartTransformedTo(part, creature.c_str());
        };
        for (EKEY_CODE key : {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_UP, KEY_UP})
            if (!fits())
                tapKey(key, 2);
        return fits() ? screen->getHoveredPart() : FeedingScreen::kNoPart;
    }
    // The marker of the limb shows in the frame.
    void keepMarkerStep(const char* name, int part)
    {
        const core::position2di marker = FeedingScreen::getInstance()->partMarkerPosition(part);
        ASSERT_NO_FATAL_FAILURE(keepStep(name, [&](video::IImage* picture) {
            EXPECT_GT(partAround(picture, marker, m_width / 120, markerWhite), 0.2)
                << name << ": the marker at " << marker.X << ", " << marker.Y;
        }));
    }
    // The spread of the brightness within reach of the window point: letters over the painted
    // sky stand out from it, the sky alone is nearly even.
    static double spreadAround(video::IImage* picture, core::position2di centre, s32 reach)
    {
        double sum = 0.0, squares = 0.0;
        int count = 0;
        partAround(picture, centre, reach, [&](video::SColor c) {
            const double light = 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
            sum += light;
            squares += light * light;
            ++count;
            return true;
        });
        const double mean = count ? sum / count : 0.0;
        return count ? std::sqrt(std::max(0.0, squares / count - mean * mean)) : 0.0;
    }
    // The share of the window rectangle whose pixels changed between the two pictures.
    static double changedShare(video::IImage* before, video::IImage* after, const core::recti& box)
    {
        int changed = 0, all = 0;
        const core::dimension2du size = after->getDimension();
        for (s32 y = std::max(box.UpperLeftCorner.Y, 0); y < std::min<s32>(box.LowerRightCorner.Y, size.Height); y += 2)
            for (s32 x = std::max(box.UpperLeftCorner.X, 0); x < std::min<s32>(box.LowerRightCorner.X, size.Width);
                 x += 2) {
                const video::SColor a = before->getPixel(x, y), b = after->getPixel(x, y);
                const int difference = std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed()))
                                       + std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen()))
                                       + std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()));
                changed += difference > 60 ? 1 : 0;
                ++all;
            }
        return all ? static_cast<double>(changed) / all : 0.0;
    }
    // Where the node shows in the window.
    static core::recti screenBox(scene::ISceneNode* node)
    {
        core::vector3df corners[8];
        node->getTransformedBoundingBox().getEdges(corners);
        core::recti box(screenPoint(corners[0]), screenPoint(corners[0]));
        for (const core::vector3df& corner : corners)
            box.addInternalPoint(screenPoint(corner));
        return box;
    }
    video::IImage* grab(const char* name)
    {
        const std::string folder = m_shots.string() + "/";
        game.getEffectHandler()->requestScreenshot(folder, name, ".png");
        for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        return game.getVideoDriver()->createImageFromFile((folder + name + ".png").c_str());
    }

    std::filesystem::path m_shots;
};

TEST_F(IslandFeedingGlTest, EarnsTheLimbChoiceTheExperimentAndTheRandomizer)
{
    ASSERT_NO_FATAL_FAILURE(playToTheCamp());
    for (const char* quest : kFeedingQuests)
        EXPECT_EQ(quests()->getQuestState(quest), QS_Inactive) << quest << " waits for his first quest";
    ASSERT_NO_FATAL_FAILURE(talkToWembick(L"Feed Wembick the Bunlet you caught"));
    ASSERT_NO_FATAL_FAILURE(feedWembickTheBunlet());

    // His quest done, the three quests start; the limb choice's heads the HUD's panel.
    for (const char* quest : kFeedingQuests)
        EXPECT_EQ(quests()->getQuestState(quest), QS_Active) << quest;
    EXPECT_EQ(std::string(saves()->getPinnedQuest().c_str()), kLimbQuest);
    const std::wstring limbTitle = quests()->findQuestByName(kLimbQuest)->title.c_str();
    EXPECT_TRUE(stepUntil([&] { return textOf(hud()->getActiveQuestTitle()) == limbTitle; }, 3.0))
        << "the panel heads the limb choice's quest";
    const core::recti title = hud()->getActiveQuestTitle()->getAbsolutePosition();
    ASSERT_NO_FATAL_FAILURE(keepStep("01_NewQuests", [&](video::IImage* picture) {
        const core::position2di centre = title.getCenter();
        EXPECT_GT(partAround(picture, centre, title.getHeight() / 2, markerWhite), 0.03) << "the title's letters";
    }));

    // The net takes the two napping strawberries.
    const int fromTheForest = berries();
    for (int i = 0; i < 2; ++i)
        ASSERT_NO_FATAL_FAILURE(netTheBerry(kBerries[i], i));
    ASSERT_EQ(berries(), fromTheForest + 2);
    int held = berries();

    // The first waits for a limb: only the tutorial's leg is offered, nothing leaves the pack
    // until it is confirmed; confirmed, that leg becomes the strawberry's and the limb choice's
    // quest completes, which closes the screen once he has eaten.
    ASSERT_NO_FATAL_FAILURE(openFeeding());
    EXPECT_EQ(FeedingScreen::getInstance()->getCreatureOptions().size(), static_cast<size_t>(held))
        << "one option per berry";
    ASSERT_NO_FATAL_FAILURE(chooseTheBerry());
    ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    EXPECT_TRUE(limbs->isLegOnlyMode());
    EXPECT_EQ(FeedingScreen::getInstance()->getHoveredPart(), ChangeLimbsScreen::kLegOnlySlot);
    EXPECT_EQ(berries(), held) << "nothing leaves the pack before a limb is confirmed";
    ASSERT_NO_FATAL_FAILURE(keepMarkerStep("07_TutorialLeg", ChangeLimbsScreen::kLegOnlySlot));
    tapKey(KEY_RETURN, 2);
    EXPECT_EQ(berries(), --held) << "confirming the limb takes the berry";
    EXPECT_TRUE(
        stepUntil([] { return resident()->isPartTransformedTo(ChangeLimbsScreen::kLegOnlySlot, kStrawberry); }, 6.0))
        << "the leg is the strawberry's";
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 12.0)) << "the met quest closes it";
    EXPECT_TRUE(stepUntil([] { return quests()->getQuestState(kLimbQuest) == QS_Completed; }, 3.0));
    seconds(1.0);

    // The next feeding offers every limb; first the experiment tries the eaten bun again
    // somewhere else, for free.
    ASSERT_NO_FATAL_FAILURE(openFeeding());
    FeedingScreen* screen = FeedingScreen::getInstance();
    std::map<s32, std::string> before = carried();
    tapKey(KEY_TAB, 2);
    ASSERT_TRUE(
        stepUntil([] { return ExperimentScreen::getInstance() && ExperimentScreen::getInstance()->isShown(); }, 3.0))
        << "the toggle opens the experiment";
    ExperimentScreen* experiment = ExperimentScreen::getInstance();
    ASSERT_GE(experiment->getOptionCount(), 2) << "his history: the bun and the strawberry";
    // The list's first row begins with the creature's icon and name, left-aligned.
    const core::recti row = experiment->getOption(0)->getAbsolutePosition();
    const core::position2di name(row.UpperLeftCorner.X + row.getHeight() * 3 / 2, row.getCenter().Y);
    ASSERT_NO_FATAL_FAILURE(keepStep("08_Experiment", [&](video::IImage* picture) {
        EXPECT_GT(spreadAround(picture, name, row.getHeight() / 2), 30.0)
            << "the first creature's name in the list at " << name.X << ", " << name.Y;
    }));
    tapKey(KEY_RETURN, 2);
    ASSERT_TRUE(
        stepUntil([] { return ChangeLimbsScreen::getInstance() && ChangeLimbsScreen::getInstance()->isShown(); }, 3.0));
    limbs = ChangeLimbsScreen::getInstance();
    EXPECT_FALSE(limbs->isSelectMode()) << "experiment mode";
    EXPECT_FALSE(limbs->isLegOnlyMode()) << "every limb is offered now";
    steps(2);
    const std::string tried = limbs->getCreaturePath();
    const int elsewhere = moveMarkerOffTheCreature();
    ASSERT_NE(elsewhere, FeedingScreen::kNoPart) << "a limb without " << tried << " is offered";
    ASSERT_NO_FATAL_FAILURE(keepMarkerStep("09_ExperimentLimb", elsewhere));
    tapKey(KEY_RETURN, 2);
    EXPECT_TRUE(stepUntil([&] { return resident()->isPartTransformedTo(elsewhere, tried.c_str()); }, 4.0))
        << "the limb changes at once";
    EXPECT_EQ(berries(), held) << "the experiment is free";
    // Trying a creature he ate before on him again is what "Try It On" asks: it completes, and
    // the met quest closes the screens; the experiment moves no other quest.
    EXPECT_TRUE(stepUntil([] { return quests()->getQuestState("WembickTryAgain") == QS_Completed; }, 3.0))
        << "trying the bun on again completes its quest";
    EXPECT_EQ(quests()->getQuestState("WembickShuffle"), QS_Active) << "and moves no other quest";
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 12.0)) << "the met quest closes it";
    seconds(1.0);

    // The randomizer, at the next feeding: switched on, it draws his transformed parts again
    // from his history, which completes "Shuffle Day" and closes the screens.
    auto openExperiment = [&] {
        ASSERT_NO_FATAL_FAILURE(openFeeding());
        tapKey(KEY_TAB, 2);
        ASSERT_TRUE(stepUntil(
            [] { return ExperimentScreen::getInstance() && ExperimentScreen::getInstance()->isShown(); }, 3.0))
            << "the toggle opens the experiment";
        seconds(0.5);
    };
    ASSERT_NO_FATAL_FAILURE(openExperiment());
    tapKey(KEY_TAB, 2);
    EXPECT_TRUE(FeedingScreen::getInstance() && FeedingScreen::getInstance()->getRandomizeToggle())
        << "the randomize mode is on";
    for (const auto& [slot, creature] : carried())
        EXPECT_TRUE(creature == kBunlet || creature == kStrawberry) << slot << " carries " << creature;
    EXPECT_TRUE(stepUntil([] { return quests()->getQuestState("WembickShuffle") == QS_Completed; }, 3.0))
        << "shuffling his parts completes its quest";
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 12.0)) << "the met quest closes it";
    seconds(1.0);

    // At the next feeding the toggle draws his parts again until they change; the pictures
    // differ round the limbs that changed.
    ASSERT_NO_FATAL_FAILURE(openExperiment());
    screen = FeedingScreen::getInstance();
    before = carried();
    video::IImage* unshuffled = grab("10_BeforeShuffle");
    ASSERT_NE(unshuffled, nullptr);
    for (int i = 0; i < 8 && carried() == before; ++i)
        tapKey(KEY_TAB, 2);
    const std::map<s32, std::string> after = carried();
    EXPECT_NE(after, before) << "his parts are drawn again";
    for (const auto& [slot, creature] : after)
        EXPECT_TRUE(creature == kBunlet || creature == kStrawberry) << slot << " carries " << creature;
    seconds(1.0);
    video::IImage* shuffled = grab("11_Shuffled");
    ASSERT_NE(shuffled, nullptr);
    double mostChanged = 0.0;
    for (const auto& [slot, creature] : after)
        if (before.count(slot) && before.at(slot) != creature) {
            const core::position2di limb = screen->partMarkerPosition(slot);
            const core::recti round(limb - core::position2di(24, 24), limb + core::position2di(24, 24));
            mostChanged = std::max(mostChanged, changedShare(unshuffled, shuffled, round));
        }
    EXPECT_GT(mostChanged, 0.1) << "a changed limb looks different";
    unshuffled->drop();
    shuffled->drop();

    // Back at the food, the last strawberry goes on a limb of the player's choosing.
    tapKey(KEY_BACK, 2);
    ASSERT_TRUE(stepUntil([] { return ExperimentScreen::getInstance() == nullptr; }, 3.0));
    ASSERT_TRUE(stepUntil(feedingShown, 4.0)) << "back at the food";
    ASSERT_NO_FATAL_FAILURE(chooseTheBerry());
    limbs = ChangeLimbsScreen::getInstance();
    EXPECT_FALSE(limbs->isLegOnlyMode());
    const int chosen = moveMarkerOffTheCreature();
    ASSERT_NE(chosen, FeedingScreen::kNoPart);
    ASSERT_NO_FATAL_FAILURE(keepMarkerStep("12_ChosenLimb", chosen));
    tapKey(KEY_RETURN, 2);
    EXPECT_EQ(berries(), held - 1);
    EXPECT_TRUE(stepUntil([&] { return resident()->isPartTransformedTo(chosen, kStrawberry); }, 6.0))
        << "the chosen limb is the strawberry's";
    ASSERT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance() == nullptr; }, 4.0));
    if (stepUntil(feedingShown, 4.0))
        tapKey(KEY_BACK, 2);
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 4.0)) << "backed out";
}

} // namespace
