// Feeding Wembick on his green, the whole game on OpenGL and driven by keys only: the player,
// given three buns by the level's first visit, walks up to him and presses the feed key; the feeding screen stops the
// day's clock, switches saving off, mutes the level's sound buses and blocks the player's
// controls. A bun chosen by "Menu Confirm" leaves the pack, flies into his mouth and becomes one
// of his limbs, and his quest that waits on a bun is met. With his limb quest active the next
// bun waits for a limb: the marker's limb is confirmed, only then does the bun leave the pack,
// and that limb changes. The experiment tries an eaten bun again for free. Backing out of every
// screen gives back the clock, saving, the buses and the controls. Every wait is bounded by
// game time.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "animators/AnimatorUtils.h"
#include "animators/TimedAnimator.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/FeedingScreen.h"
#include "platform/sound/Bus.h"
#include "platform/sound/StudioSystem.h"
#include "scene/NamedEvent.h"
#include "sound/SoundManager.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kResidentLevel = "Content/Levels/ResidentDemo.irr";
constexpr const char* kResident = "Wembick";
constexpr const char* kBun = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kApple = "Content/Definitions/Bugs/Apple.xml";
constexpr const char* kSnackQuest = "WembickSnack";   // waits on a bun for Wembick
constexpr const char* kLimbQuest = "WembickPickLimb"; // Player.xml's "SelectLimbQuest"
constexpr const char* kTryQuest = "WembickTryAgain";  // Player.xml's "ZorbsperimentQuest"
constexpr int kLegOnlySlot = 10;                      // the limb quest's tutorial limb

struct FeedLog
{
    int feedings = 0;
    void onEvent(const NamedEvent& event)
    {
        if (std::string(event.name.c_str()) == std::string("Feeding_") + kResident)
            ++feedings;
    }
};

// What the feeding screen takes from the level while it is open and must give back.
struct LevelState
{
    float gameTimeSpeed = -1.0f;
    bool saving = false;
    std::array<float, 4> buses{};
    bool walkUnblocked = false;
    bool feedUnblocked = false;

    bool operator==(const LevelState&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const LevelState& s)
    {
        return out << "{clock " << s.gameTimeSpeed << ", saving " << s.saving << ", buses " << s.buses[0] << " "
                   << s.buses[1] << " " << s.buses[2] << " " << s.buses[3] << ", walk " << s.walkUnblocked
                   << ", feed " << s.feedUnblocked << "}";
    }
};

class FeedingGlTest : public test::FirstPersonGameTest
{
protected:
    FeedingGlTest() { m_level = kResidentLevel; }
    void TearDown() override
    {
        namedEvent().removeHandler(&m_log, &FeedLog::onEvent);
        FirstPersonGameTest::TearDown();
    }

    static BlorvinObject* resident() { return asBlorvin(smgr()->getSceneNodeFromName(kResident)); }
    static SaveManager* saves() { return game.getSaveManager(); }
    static QuestManager* quests() { return game.getQuestManager(); }
    static int buns() { return saves()->getInventoryCount(kBun); }
    static void setQuest(const char* name, int state)
    {
        QuestChangeRequest request;
        request.questName = name;
        request.state = state;
        request.changeSilently = true;
        quests()->setQuestState(request);
    }
    // The slots that carry a creature part, with what they carry.
    static std::map<s32, std::string> carried()
    {
        std::map<s32, std::string> out;
        for (s32 slot = 0; slot < BPS_COUNT; ++slot)
            if (resident()->isPartTransformed(slot))
                out[slot] = resident()->getPartDefinition(slot).c_str();
        return out;
    }
    static LevelState levelState()
    {
        LevelState state;
        if (LevelInfo* info = LevelInfo::getCurrent())
            state.gameTimeSpeed = info->getGameTimeSpeed();
        state.saving = saves()->isSavingEnabled();
        if (SoundManager* sound = SoundManager::getInstance())
            for (size_t i = 0; i < state.buses.size(); ++i) {
                snd::Bus bus;
                if (sound->getStudioSystem().getBus(FeedingScreen::kBuses[i], &bus) == snd::Result::Ok)
                    bus.getVolume(&state.buses[i]);
            }
        if (InputActionMap* map = player()->getActionMap()) {
            state.walkUnblocked = map->isActionUnblocked(map->findAction("Walk Forward"));
            state.feedUnblocked = map->isActionUnblocked(map->findAction("Interact Secondary"));
        }
        return state;
    }

    // A key pressed for one step and released.
    void press(EKEY_CODE key)
    {
        postKey(key, true);
        steps(2);
        postKey(key, false);
        steps(2);
    }
    // Stands the player before the resident, looking at his middle.
    void faceResident(float distance)
    {
        const core::vector3df at = resident()->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z - distance));
        steps(2);
        lookAt(resident()->getTransformedBoundingBox().getCenter());
        steps(2);
    }
    // The feed key at him opens the screen (the player's interaction sends UI command 8); the
    // intro ends.
    void openByFeedKey()
    {
        faceResident(7.5f);
        seconds(1.0);
        for (int i = 0; i < 3 && !FeedingScreen::getInstance(); ++i)
            press(KEY_KEY_F);
        EXPECT_NE(FeedingScreen::getInstance(), nullptr) << "the feed key at the resident opens the feeding screen";
        if (!FeedingScreen::getInstance()) {
            setFeedingTarget(resident());
            ScreenManager::getInstance()->setUIState(ScreenManager::FeedingScreen, true);
        }
        ASSERT_TRUE(stepUntil(feedingShown, 3.0)) << "the intro ends";
    }
    static bool feedingShown()
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isShown();
    }
    // Focuses an enabled creature option (the options stand side by side).
    void focusEnabledOption()
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        for (int i = 0; screen && i < 4; ++i) {
            const int focused = screen->getFocusedOptionIndex();
            const auto& options = screen->getCreatureOptions();
            if (focused >= 0 && focused < static_cast<int>(options.size()) && options[focused]->isEnabled())
                return;
            press(KEY_RIGHT);
        }
    }
    // Moves the focus right until an option of that creature has it.
    void focusOptionOf(const char* creature)
    {
        FeedingScreen* screen = FeedingScreen::getInstance();
        const auto& options = screen->getCreatureOptions();
        for (size_t i = 0; i <= options.size(); ++i) {
            const int focused = screen->getFocusedOptionIndex();
            if (focused >= 0 && focused < static_cast<int>(options.size()) && options[focused]->isEnabled()
                && options[focused]->getData() == creature)
                return;
            press(KEY_RIGHT);
        }
        ADD_FAILURE() << "no option of " << creature;
    }
    // The whole frame with the screen over it is not mostly one colour: the painted stage, the
    // lit resident and the food models show. Written beside the test program for a look.
    void checkStagedFrame()
    {
        video::IImage* picture = fullShot("FEEDING_FRAME");
        ASSERT_NE(picture, nullptr);
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        if (!error)
            game.getVideoDriver()->writeImageToFile(picture, (folder / "FeedingScreen.png").string().c_str());
        const core::dimension2du size = picture->getDimension();
        std::map<u32, int> buckets;
        int samples = 0;
        for (u32 y = 0; y < size.Height; y += 4)
            for (u32 x = 0; x < size.Width; x += 4) {
                const video::SColor c = picture->getPixel(x, y);
                ++buckets[(c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4)];
                ++samples;
            }
        int most = 0;
        for (const auto& [colour, count] : buckets)
            most = std::max(most, count);
        EXPECT_LT(most, samples / 2) << "no single colour covers half the frame";
        EXPECT_GT(buckets.size(), 24u) << "a painted stage has many colours";
        EXPECT_GT(test::brightPart(picture), 0.2) << "the stage is lit";
        picture->drop();
    }

    // The whole frame drawn next, written beside the test program for a look.
    void writeFrame(const char* name)
    {
        video::IImage* picture = fullShot("FEEDING_FRAME");
        ASSERT_NE(picture, nullptr);
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        if (!error)
            game.getVideoDriver()->writeImageToFile(picture, (folder / name).string().c_str());
        picture->drop();
    }

    FeedLog m_log;
};

TEST_F(FeedingGlTest, FeedsByKeysPicksALimbReplaysForFreeAndGivesTheLevelBack)
{
    ASSERT_NE(resident(), nullptr) << "the class makes a resident (type 2028)";
    ASSERT_TRUE(resident()->isBodyBuilt());
    namedEvent().addHandler(&m_log, &FeedLog::onEvent);
    ASSERT_TRUE(stepUntil([] { return buns() == 3; }, 2.0)) << "the first visit puts three buns in the pack";
    setQuest(kSnackQuest, QS_Active);
    setQuest(kTryQuest, QS_Active);
    ASSERT_EQ(quests()->getQuestState(kSnackQuest), QS_Active);
    const LevelState before = levelState();
    ASSERT_TRUE(before.saving);

    openByFeedKey();
    if (HasFatalFailure())
        return;
    FeedingScreen* screen = FeedingScreen::getInstance();
    EXPECT_EQ(screen->getResident(), resident());
    ASSERT_TRUE(feedingServices().isFeedingScreenOpen && feedingServices().isFeedingScreenOpen());
    EXPECT_EQ(screen->getCreatureOptions().size(), 3u) << "one option per bun held";
    EXPECT_EQ(screen->getFoodCount(), 3u) << "one food model per option";
    const LevelState open = levelState();
    EXPECT_EQ(open.gameTimeSpeed, 0.0f) << "the day's clock stands still";
    EXPECT_FALSE(open.saving);
    for (float volume : open.buses)
        EXPECT_EQ(volume, 0.0f) << "the level's sounds are muted";
    EXPECT_FALSE(open.walkUnblocked) << "the player's controls are blocked";
    checkStagedFrame();

    // A bun chosen by key leaves the pack at once, flies and becomes one of his parts; the
    // quest that waited on it is met, which locks the screen: it closes by itself once he has
    // eaten, and gives the level back.
    const std::map<s32, std::string> gift = carried();
    EXPECT_LT(quests()->getQuestState(kSnackQuest), QS_Completed);
    focusEnabledOption();
    press(KEY_RETURN);
    EXPECT_EQ(buns(), 2) << "the chosen bun leaves the pack";
    EXPECT_TRUE(stepUntil([this] { return m_log.feedings >= 1; }, 6.0)) << "the flight ends in his mouth";
    EXPECT_NE(carried(), gift) << "a limb changes to the bun's";
    EXPECT_TRUE(FeedingScreen::getInstance() && FeedingScreen::getInstance()->isQuestCompleteLocked())
        << "the fed bun fulfils the quest's last part, which locks the screen";
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 6.0))
        << "the met quest closes the screen once he is idle";
    EXPECT_TRUE(stepUntil([] { return quests()->getQuestState(kSnackQuest) == QS_Completed; }, 2.0))
        << "the quest waiting on a bun completes";
    seconds(0.5);
    EXPECT_EQ(levelState(), before) << "the clock, saving, the buses and the controls are back";

    // With the limb quest active the next creature waits for a limb: leg-only, the tutorial's
    // limb. An apple, so that his history holds two kinds for the experiment.
    setQuest(kLimbQuest, QS_Active);
    saves()->addInventoryCount(kApple, 1);
    openByFeedKey();
    if (HasFatalFailure())
        return;
    screen = FeedingScreen::getInstance();
    EXPECT_EQ(screen->getCreatureOptions().size(), 3u);
    focusOptionOf(kApple);
    press(KEY_RETURN);
    ASSERT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance() != nullptr; }, 3.0))
        << "the limb selection opens";
    EXPECT_TRUE(ChangeLimbsScreen::getInstance()->isSelectMode());
    EXPECT_TRUE(ChangeLimbsScreen::getInstance()->isLegOnlyMode());
    ASSERT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance()->isShown(); }, 2.0));
    steps(2);
    EXPECT_EQ(saves()->getInventoryCount(kApple), 1) << "nothing leaves the pack before a limb is confirmed";
    EXPECT_EQ(screen->getHoveredPart(), kLegOnlySlot) << "the marker starts on the tutorial limb";
    const int feedingsBefore = m_log.feedings;
    press(KEY_RETURN);
    EXPECT_EQ(saves()->getInventoryCount(kApple), 0) << "confirming the limb takes the apple";
    EXPECT_EQ(buns(), 2);
    EXPECT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance() == nullptr; }, 3.0));
    EXPECT_TRUE(stepUntil([&] { return m_log.feedings > feedingsBefore; }, 6.0)) << "he eats it";
    EXPECT_TRUE(resident()->isPartTransformedTo(kLegOnlySlot, kApple)) << "the marked limb is the apple's";
    ASSERT_TRUE(stepUntil(feedingShown, 4.0)) << "back at the food";

    // The experiment tries an eaten bun again: nothing leaves the pack, no quest moves.
    const int limbQuest = quests()->getQuestState(kLimbQuest);
    press(KEY_TAB);
    ASSERT_TRUE(stepUntil([] { return ExperimentScreen::getInstance() != nullptr; }, 2.0))
        << "the toggle opens the experiment";
    ASSERT_TRUE(stepUntil([] { return ExperimentScreen::getInstance()->isShown(); }, 2.0));
    EXPECT_GE(ExperimentScreen::getInstance()->getOptionCount(), 2) << "the bun and the apple are in his history";
    press(KEY_RETURN);
    ASSERT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance() != nullptr; }, 2.0));
    EXPECT_FALSE(ChangeLimbsScreen::getInstance()->isSelectMode()) << "experiment mode";
    ASSERT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance()->isShown(); }, 2.0));
    steps(2);
    EXPECT_NE(screen->getHoveredPart(), FeedingScreen::kNoPart) << "the marker starts on a limb";
    // A click on the marker of a limb that does not carry the chosen creature yet tries it there.
    const std::string chosen = ChangeLimbsScreen::getInstance()->getCreaturePath();
    int tried = FeedingScreen::kNoPart;
    for (int slot = 0; slot < FeedingScreen::kPartCount && tried == FeedingScreen::kNoPart; ++slot)
        if (ChangeLimbsScreen::getInstance()->isPartSelectable(slot)
            && !resident()->isPartTransformedTo(slot, chosen.c_str()))
            tried = slot;
    ASSERT_NE(tried, FeedingScreen::kNoPart) << "a limb without " << chosen << " is offered";
    const core::position2di marker = screen->partMarkerPosition(tried);
    moveCursor(marker);
    postMouse(EMIE_MOUSE_MOVED, marker);
    steps(2);
    const int feedingsBeforeTry = m_log.feedings;
    postMouse(EMIE_LMOUSE_PRESSED_DOWN, marker);
    steps(2);
    postMouse(EMIE_LMOUSE_LEFT_UP, marker);
    EXPECT_TRUE(stepUntil([&] { return m_log.feedings > feedingsBeforeTry; }, 4.0)) << "the limb changes at once";
    EXPECT_TRUE(resident()->isPartTransformedTo(tried, chosen.c_str()));
    EXPECT_EQ(buns(), 2) << "the experiment is free";
    EXPECT_EQ(saves()->getInventoryCount(kApple), 0);
    EXPECT_EQ(quests()->getQuestState(kLimbQuest), limbQuest) << "and moves no quest";

    // Back out of every screen, one at a time: the limb selection, the experiment, the feeding
    // screen.
    press(KEY_BACK);
    EXPECT_TRUE(stepUntil([] { return ChangeLimbsScreen::getInstance() == nullptr; }, 2.0));
    seconds(0.5);
    if (ExperimentScreen::getInstance())
        press(KEY_BACK);
    EXPECT_TRUE(stepUntil([] { return ExperimentScreen::getInstance() == nullptr; }, 2.0));
    seconds(0.5);
    EXPECT_NE(FeedingScreen::getInstance(), nullptr) << "one back closes one screen";
    if (stepUntil(feedingShown, 3.0))
        press(KEY_BACK);
    ASSERT_TRUE(stepUntil([] { return FeedingScreen::getInstance() == nullptr; }, 4.0)) << "the outro ends";
    seconds(0.5);
    EXPECT_FALSE(feedingServices().isFeedingScreenOpen());
    EXPECT_EQ(levelState(), before) << "the clock, saving, the buses and the controls are back";
}

// The stage frames him whatever his size: his body stands in the middle of the frame and fills
// a good share of its height, the buns rest round him, not high above, and a bun fed to him
// crosses the middle of the frame. Both frames are written beside the test program for a look.
TEST_F(FeedingGlTest, FramesTheResidentAndKeepsTheFoodRoundHimInView)
{
    ASSERT_TRUE(stepUntil([] { return buns() == 3; }, 2.0)) << "the first visit puts three buns in the pack";
    openByFeedKey();
    if (HasFatalFailure())
        return;
    FeedingScreen* screen = FeedingScreen::getInstance();
    ASSERT_EQ(screen->getFoodCount(), 3u);
    steps(2);
    writeFrame("FeedingFraming.png");
    // The stage draws his body (skinned on the graphics card) as well as his limbs: the middle
    // of the frame, where the camera looks at his chest, shows its browns, not the painted sky
    // and hills behind him.
    video::IImage* frame = fullShot("FEEDING_FRAME");
    ASSERT_NE(frame, nullptr);
    const double chest = partAround(frame, core::position2di(m_width / 2, m_height / 2), 12, [](video::SColor c) {
        return c.getRed() >= c.getBlue() && c.getRed() + 10 >= c.getGreen();
    });
    frame->drop();
    EXPECT_GT(chest, 0.6) << "his chest in the middle of the frame";

    const float height = static_cast<float>(m_height);
    ASSERT_NE(resident()->getMeshNode(), nullptr);
    core::vector3df corners[8];
    resident()->getMeshNode()->getTransformedBoundingBox().getEdges(corners);
    float top = height * 10.0f, bottom = -height * 10.0f;
    for (const core::vector3df& corner : corners) {
        const core::position2di at = screenPoint(corner);
        top = std::min(top, static_cast<float>(at.Y));
        bottom = std::max(bottom, static_cast<float>(at.Y));
    }
    EXPECT_GE(top, 0.0f) << "his head is in the frame";
    EXPECT_LE(bottom, height) << "his feet are in the frame";
    EXPECT_GT(bottom - top, 0.5f * height) << "he fills a good share of the frame's height";
    EXPECT_NEAR((top + bottom) / 2.0f, height / 2.0f, 0.15f * height)
        << "he stands in the middle: " << top << " to " << bottom;
    for (size_t i = 0; i < screen->getFoodCount(); ++i) {
        const core::position2di at = screenPoint(screen->getFoodRecord(i)->getModel()->getAbsolutePosition());
        EXPECT_TRUE(at.X > 0 && at.X < m_width && at.Y > 0 && at.Y < m_height) << "bun " << i << " rests in view";
        EXPECT_GT(static_cast<float>(at.Y), top - 0.2f * height) << "bun " << i << " rests round him, not high above";
    }

    // Half way into his mouth the bun crosses the middle of the frame.
    focusEnabledOption();
    press(KEY_RETURN);
    CharacterObject* flying = nullptr;
    auto halfWay = [&] {
        for (size_t i = 0; i < screen->getFoodCount() && !flying; ++i) {
            CharacterObject* model = screen->getFoodRecord(i)->getModel();
            auto* flight = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(model, FeedingScreen::kFlightAnimatorId));
            if (flight && flight->getElapsed() >= 0.5f * flight->getDuration())
                flying = model;
        }
        return flying != nullptr;
    };
    ASSERT_TRUE(stepUntil(halfWay, 2.0)) << "a bun flies";
    const core::position2di at = screenPoint(flying->getAbsolutePosition());
    writeFrame("FeedingFlight.png");
    EXPECT_TRUE(at.X > 0 && at.X < m_width) << at.X;
    EXPECT_NEAR(static_cast<float>(at.Y), height / 2.0f, 0.25f * height) << "half way the bun is in the middle";
}

} // namespace
