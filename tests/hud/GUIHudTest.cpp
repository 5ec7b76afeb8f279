// The HUD screen on the null driver: the cursor latch, the crosshair's charge and fade, the
// hide counter, the three visibility flags of a frame, the level reset and the player's
// definition values.
#include "gui/GUIFixture.h"

#include "CountingNew.h"
#include "common/LogLines.h"
#include "common/ProcessScope.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/PropertyDescriptor.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// The screens the HUD asks about, with the tool screens shown on demand.
class ToolScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // Reads a plain public flag, so a test switches the answer between two calls without opening a
    // screen.
    bool isScopeScreenVisible() const override { return scope; }
    bool isJournalScreenVisible() const override { return journal; }
    bool scope = false;
    bool journal = false;
};

// The dialogue with its speaker panel shown on demand.
class SpeakingDialogue : public GUIDialogue
{
public:
    using GUIDialogue::GUIDialogue;
    bool isSpeakerPanelVisible() const override { return speaking; }
    bool speaking = false;
};

// The HUD with the instruction kind and the banner queue set by hand.
class TestHud : public GUIHud
{
public:
    using GUIHud::GUIHud;
    void setInstructionKind(irr::s32 kind) { m_instructionKind = kind; }
    // The entry is default-made; the tests that use it depend on how many entries wait, not on
    // their content.
    void queueNotification() { m_notifications.push_back(HudNotification{}); }
};

// Fixture for the HUD tests. The root GUI element owns the HUD and the base fixture's m_screens
// owns the screen manager, so both raw pointers here are borrowed.
class HudTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        // The base fixture's manager goes before its replacement is made, so two screen managers
        // do not live side by side.
        m_screens.reset();
        auto screens = std::make_unique<ToolScreens>(env());
        // Taken before the move below: it keeps the derived type, whose flags m_screens cannot
        // reach through its base type.
        m_toolScreens = screens.get();
        m_screens = std::move(screens);
        m_screens->init();
        m_screens->createLevelScreens();
        // The crosshair art, made here and held by the driver's cache under its content paths.
        irr::video::IVideoDriver* driver = env()->getVideoDriver();
        irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
        for (const char* path : GUIHud::kCrosshairPaths)
            driver->addTexture(path, image);
        // createImage hands over a reference that the caller must drop. The textures stay behind
        // in the driver under their paths, so a later getTexture finds them without a file on
        // disk.
        image->drop();
        makeHud();
    }
    void TearDown() override
    {
        // The HUD goes first, while the GUI environment and its root element still exist.
        removeHud();
        // The services outlive a test, and several tests leave lambdas in them that capture their
        // own locals. Resetting them keeps a later test from calling one.
        hudServices() = HudServices();
        GUITest::TearDown();
    }

    void makeHud()
    {
        m_hud = new TestHud(env(), root(), 0);
        // The parent took its own reference when the HUD was made. Dropping ours leaves the root
        // as owner, so remove() is enough to destroy it.
        m_hud->drop();
    }
    void removeHud()
    {
        if (m_hud)
            m_hud->remove();
        // Nulled so that TearDown does nothing more when a test has already removed the HUD
        // itself.
        m_hud = nullptr;
    }

    // One game tick: the latch, the level's update (during), the end of tick and, when drawn,
    // the frame.
    void hudTick(const std::function<void()>& during = {}, bool drawn = true, float delta = 0.05f)
    {
        // The order matters. The tick event latches what the previous tick asked for, during()
        // then makes new requests, and the end of tick acts on those. A request made in tick 1 is
        // therefore the latched kind in tick 2.
        m_clock.setFrameDelta(delta);
        beginTick(delta);
        runState().tick.fire();
        if (during)
            during();
        runState().endOfTick.fire();
        // With drawn false the tick passes without a frame, which separates what the tick changes
        // from what drawing changes.
        if (drawn && m_hud->isVisible())
            m_hud->draw();
        endTick();
    }
    void run(float seconds, const std::function<void()>& during = {})
    {
        // The small margin absorbs rounding in the summed steps, so that no extra tick slips in:
        // 0.1 seconds gives t = 0 and 0.05, two ticks, and 0.5 seconds gives ten.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            hudTick(during);
    }

    PlayerObject* makePlayer()
    {
        auto* player = dynamic_cast<PlayerObject*>(createPlayerObject(smgr()->getRootSceneNode(), smgr()));
        // The scene root keeps the player alive after this drop, so the pointer returned and the
        // one captured below are borrowed.
        player->drop();
        // Only index 0 has a player; another index gives null.
        hudServices().getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
        return player;
    }

    TestHud* m_hud = nullptr;
    ToolScreens* m_toolScreens = nullptr;
};

TEST_F(HudTest, IsTheOneHudScreen)
{
    EXPECT_EQ(GUIHud::instance, m_hud);
    EXPECT_EQ(static_cast<irr::s32>(m_hud->getType()), GUIHud::kTypeId);
    EXPECT_EQ(m_hud->getHudKind(), 1017);
    EXPECT_STREQ(m_hud->getTypeName(), "GUIHud");
    EXPECT_TRUE(m_hud->isSubElement());
    ASSERT_NE(m_hud->getCrosshairToolIconElement(), nullptr);
    EXPECT_FALSE(m_hud->getCrosshairToolIconElement()->isVisible());
    // Once the HUD is gone the static pointer must be null, or callers would reach a deleted
    // element.
    removeHud();
    EXPECT_EQ(GUIHud::instance, nullptr);
}

TEST_F(HudTest, TheHighestKindWinsButGrapplerGivesWay)
{
    struct Case
    {
        std::vector<irr::s32> requests;
        irr::s32 latched;
    };
    // Order counts for kind 7 alone: a later 3 or 4 replaces it, a later 2 does not. In {6, 7, 4}
    // the 7 beats the 6 and the 4 then replaces the 7, so the 6 is not remembered. A negative
    // request changes nothing. Kind 1 is left out because drawing the crosshair clears it.
    const Case cases[] = {
        {{2, 7}, 7}, {{7, 3}, 3}, {{7, 2}, 7}, {{5, 7}, 7}, {{-1}, 0}, {{4, -1}, 4}, {{6, 7, 4}, 4},
    };
    for (const Case& c : cases) {
        hudTick([&] {
            for (irr::s32 kind : c.requests)
                m_hud->requestCursor(kind);
        });
        EXPECT_EQ(m_hud->getCursorKind(), 0) << "a request is latched at the next tick's start";
        hudTick();
        EXPECT_EQ(m_hud->getCursorKind(), c.latched) << ::testing::PrintToString(c.requests);
        // Nothing was asked for in the tick before, so the latch falls back to 0. That also gives
        // the next case a clean start.
        hudTick();
        EXPECT_EQ(m_hud->getCursorKind(), 0) << "requests last one tick";
    }
}

TEST_F(HudTest, ABlockedGameKeepsTheLatchAndAddsUpRequests)
{
    hudTick([&] { m_hud->requestCursor(5); });
    hudTick();
    ASSERT_EQ(m_hud->getCursorKind(), 5);
    bool blocked = true;
    // Captured by reference, so clearing the local further down unblocks the game without setting
    // the service again.
    hudServices().isGameBlocked = [&blocked] { return blocked; };
    // Requests are still taken while blocked, and the tick's start does not clear them. The 2 from
    // this tick and the 3 from the next combine to 3, while the latch stays at 5.
    hudTick([&] { m_hud->requestCursor(2); });
    hudTick([&] { m_hud->requestCursor(3); });
    EXPECT_EQ(m_hud->getCursorKind(), 5);
    EXPECT_EQ(m_hud->getRequestedCursorKind(), 3);
    blocked = false;
    hudTick();
    EXPECT_EQ(m_hud->getCursorKind(), 3);
}

TEST_F(HudTest, KindOneIsClearedByADrawnCrosshair)
{
    // Two drawn ticks bring the crosshair up; the first case needs it on screen.
    run(0.1f);
    ASSERT_TRUE(m_hud->isCrosshairShown());
    // The draw at the end of this tick clears the pending request, so the next tick has nothing to
    // latch.
    hudTick([&] { m_hud->requestCursor(1); });
    hudTick();
    EXPECT_EQ(m_hud->getCursorKind(), 0) << "the crosshair draw took it";

    hudTick([&] { m_hud->requestCursor(1); }, false);
    // This tick latches the 1 first and draws afterwards. The latch survives that draw, which
    // shows that drawing clears the request and not the latched kind.
    hudTick();
    EXPECT_EQ(m_hud->getCursorKind(), 1) << "no frame in between";

    m_hud->addHideRequest(true);
    hudTick([&] { m_hud->requestCursor(1); });
    hudTick();
    EXPECT_EQ(m_hud->getCursorKind(), 1) << "a hidden crosshair is not drawn";
}

// At 0.05 seconds a tick the ring gains 0.05 / 0.2 = 0.25 and loses 0.05 / 0.1 = 0.5, held between
// 0 and 1. It follows the current tick's request and not the latch: the first aiming tick already
// shows 0.25, and the first idle tick falls although kind 3 is still latched.
TEST_F(HudTest, TheRingFillsInAFifthOfASecondAndEmptiesInATenth)
{
    run(0.5f);
    const auto aim = [&] { m_hud->requestCursor(3); };
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}) {
        hudTick(aim);
        EXPECT_NEAR(m_hud->getCursorProgress(), expected, 1e-4f);
    }
    hudTick();
    EXPECT_NEAR(m_hud->getCursorProgress(), 0.5f, 1e-4f);
    hudTick();
    EXPECT_EQ(m_hud->getCursorProgress(), 0.0f);

    run(0.2f, aim);
    ASSERT_EQ(m_hud->getCursorProgress(), 1.0f);
    // From a full ring an ordinary idle tick would leave 0.5. A hide request must take it to 0 in
    // one tick.
    m_hud->addHideRequest(true);
    hudTick(aim);
    EXPECT_EQ(m_hud->getCursorProgress(), 0.0f) << "a hidden crosshair drops its charge at once";
}

TEST_F(HudTest, AHideRequestFadesTheCrosshairOutInHalfASecond)
{
    run(0.5f);
    ASSERT_FLOAT_EQ(m_hud->getCrosshairAlpha(), 1.0f);
    m_hud->addHideRequest(true);
    // Five ticks at 0.05 / 0.5 = 0.1 each take the alpha from 1 to 0.5, and five more take it to
    // 0.
    run(0.25f);
    EXPECT_NEAR(m_hud->getCrosshairAlpha(), 0.5f, 1e-4f);
    run(0.25f);
    EXPECT_EQ(m_hud->getCrosshairAlpha(), 0.0f);
    EXPECT_FALSE(m_hud->isCrosshairShown());
    // Matches the one addition above. The counter has to be back at 0 before the crosshair fades
    // in again.
    m_hud->addHideRequest(false);
    run(0.5f);
    EXPECT_FLOAT_EQ(m_hud->getCrosshairAlpha(), 1.0f);
}

// More removals than additions would leave the counter below 0, and the next addition (the
// scope turning on) would not hide the crosshair.
TEST_F(HudTest, AnUnmatchedHideRemovalIsRefusedAndLogged)
{
    // Has to exist before the call whose message it should catch.
    test::CaughtLog log(device());
    m_hud->addHideRequest(false);
    EXPECT_EQ(m_hud->getHideRequests(), 0);
    EXPECT_TRUE(log.contains("hide request")) << "the unmatched removal is reported";
    m_hud->addHideRequest(true);
    EXPECT_EQ(m_hud->getHideRequests(), 1);
    hudTick();
    EXPECT_FALSE(m_hud->isCrosshairShown());
}

TEST_F(HudTest, TheAimCursorBlocksForTalkAndDefaultOutsideTheScope)
{
    for (irr::s32 kind : {0, 2, 3, 4, 5, 6, 7}) {
        hudTick([&] { m_hud->requestCursor(kind); });
        hudTick();
        // Set again for each kind, because the pass before left the scope showing. The answer
        // follows the flag at the moment of the call, with no tick needed in between.
        m_toolScreens->scope = false;
        EXPECT_EQ(m_hud->isAimCursorBlocked(), kind == 3 || kind == 5) << kind;
        m_toolScreens->scope = true;
        EXPECT_FALSE(m_hud->isAimCursorBlocked()) << kind;
        EXPECT_TRUE(GUIHud::isToolScreenVisible());
    }
}

TEST_F(HudTest, TheFlagsFollowThePlayerTheToolScreensAndTheDialogue)
{
    // A prompt is set throughout, so whenever the instruction flag turns false something else must
    // have hidden it.
    m_hud->setInstructionKind(3);
    GUIHud::Flags f = m_hud->decideFlags();
    EXPECT_FALSE(f.corner) << "no player";
    EXPECT_FALSE(f.quest);
    EXPECT_TRUE(f.instruction);

    PlayerObject* player = makePlayer();
    struct Case
    {
        const char* what;
        bool toolSystem, forceQuest, scope, journal;
        int journalMode;
        bool speaking;
        bool c, q, i;
    };
    // Each row changes a little from plain play. Without the tool system the corner and quest
    // panels go, and forcing the quest brings back that one alone. Scope and journal hide all
    // three, except that journal mode 1 shows the quest even with the tool system off. The speaker
    // panel hides just the instruction.
    const Case cases[] = {
        {"playing", true, false, false, false, 0, false, true, true, true},
        {"tools off", false, false, false, false, 0, false, false, false, true},
        {"tools off, quest forced", false, true, false, false, 0, false, false, true, true},
        {"scope", true, false, true, false, 0, false, false, false, false},
        {"journal", true, false, false, true, 0, false, false, false, false},
        {"journal in mode 1", false, false, false, true, 1, false, false, true, false},
        {"speaker panel", true, false, false, false, 0, true, true, true, false},
    };
    // Nothing passes the dialogue to the HUD; making it is enough for the HUD to find it.
    auto* dialogue = new SpeakingDialogue(env(), root());
    dialogue->drop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->getAttribute("ToolSystemEnabled").set(c.toolSystem);
        player->getAttribute("ForceQuestVisible").set(c.forceQuest);
        m_toolScreens->scope = c.scope;
        m_toolScreens->journal = c.journal;
        hudServices().getJournalMode = [&c] { return c.journalMode; };
        dialogue->speaking = c.speaking;
        f = m_hud->decideFlags();
        EXPECT_EQ(f.corner, c.c);
        EXPECT_EQ(f.quest, c.q);
        EXPECT_EQ(f.instruction, c.i);
    }
    dialogue->remove();
}

TEST_F(HudTest, LevelChangesLocksAndMissingPromptsHideThePanels)
{
    makePlayer();
    m_hud->setInstructionKind(3);
    bool changing = true;
    // A level change overrides everything and hides all three panels, although the player and the
    // prompt are there.
    hudServices().isChangingLevel = [&changing] { return changing; };
    GUIHud::Flags f = m_hud->decideFlags();
    EXPECT_FALSE(f.corner);
    EXPECT_FALSE(f.quest);
    EXPECT_FALSE(f.instruction);
    changing = false;
    // Locked controls hide the corner and the instruction, which concern input, but leave the
    // quest panel up.
    hudServices().arePlayerControlsLocked = [] { return true; };
    f = m_hud->decideFlags();
    EXPECT_FALSE(f.corner);
    EXPECT_TRUE(f.quest);
    EXPECT_FALSE(f.instruction);
    // Cleared first, so that the missing prompt is the one thing left that can hide the
    // instruction.
    hudServices().arePlayerControlsLocked = {};
    m_hud->setInstructionKind(0);
    EXPECT_FALSE(m_hud->decideFlags().instruction);
}

TEST_F(HudTest, ThePanelTweensFollowTheFlagsAndRewindWhileSuspended)
{
    makePlayer();
    // Eight ticks, enough for the slide to finish; the same run later brings it back to exactly 0.
    run(0.4f);
    EXPECT_FLOAT_EQ(m_hud->getCornerPanelTween().value, 1.0f);
    EXPECT_FLOAT_EQ(m_hud->getQuestPanelTween().value, 1.0f);
    EXPECT_EQ(m_hud->getInstructionTween().value, 0.0f) << "no prompt";
    m_toolScreens->scope = true;
    run(0.4f);
    EXPECT_EQ(m_hud->getCornerPanelTween().value, 0.0f) << "slid out backwards";
    m_toolScreens->scope = false;
    run(0.2f);
    // A suspended HUD does not play the slide backwards: one tick puts both value and elapsed time
    // at 0. The 0.2 seconds before made sure there was something to rewind.
    runState().runtimeActive = false;
    hudTick();
    EXPECT_EQ(m_hud->getCornerPanelTween().value, 0.0f) << "back at its start";
    EXPECT_EQ(m_hud->getCornerPanelTween().elapsed, 0.0f);
    runState().runtimeActive = true;
}

TEST_F(HudTest, TheNotificationLifeRunsOnlyBehindAHiddenPauseScreen)
{
    m_hud->queueNotification();
    // The getter gives a const view. The cast lets the test seed the tween and go on watching the
    // same object.
    auto& life = const_cast<FloatTween&>(m_hud->getNotificationLifeTween());
    const auto restart = [&life] {
        life.value = life.from = 0.0f;
        life.to = 1.0f;
        // Ten seconds is far longer than the ticks below, so the first entry cannot expire and
        // shorten the queue.
        life.duration = 10.0f;
        life.elapsed = 0.0f;
        life.ease = FloatTween::EaseLinear;
    };
    restart();
    GUIScreen* pause = m_screens->getPauseScreen();
    ASSERT_NE(pause, nullptr);
    ASSERT_FALSE(pause->isVisible());
    hudTick();
    EXPECT_NEAR(life.elapsed, 0.05f, 1e-5f);
    m_hud->queueNotification();
    // With two entries waiting the tick counts double: 0.05 + 2 * 0.05 = 0.15.
    hudTick();
    EXPECT_NEAR(life.elapsed, 0.15f, 1e-5f) << "twice as fast with a backlog";
    // Without a pause screen the clock stands still; another doubled tick would have read 0.25.
    m_screens->setPauseScreen(nullptr);
    hudTick();
    EXPECT_NEAR(life.elapsed, 0.15f, 1e-5f) << "no pause screen";
}

TEST_F(HudTest, TheLevelResetClearsTheCrosshairAndTheQueue)
{
    // Leaves a latched kind, a pending request, a full ring and a visible crosshair, so that each
    // zero checked below is the work of the reset.
    run(0.5f, [&] { m_hud->requestCursor(6); });
    m_hud->addHideRequest(true);
    m_hud->queueNotification();
    auto& life = const_cast<FloatTween&>(m_hud->getNotificationLifeTween());
    life.duration = 3.0f;
    life.elapsed = 1.0f;
    m_hud->resetForLevel();
    EXPECT_EQ(m_hud->getCursorKind(), 0);
    EXPECT_EQ(m_hud->getRequestedCursorKind(), 0);
    EXPECT_EQ(m_hud->getHideRequests(), 0);
    EXPECT_EQ(m_hud->getCursorProgress(), 0.0f);
    EXPECT_EQ(m_hud->getCrosshairAlpha(), 0.0f);
    EXPECT_TRUE(m_hud->getNotificationQueue().empty());
    // The reset marks the tween with a duration of -1, not 0, and that also replaces the 3 seconds
    // set above.
    EXPECT_EQ(life.duration, -1.0f);
    EXPECT_EQ(life.elapsed, 0.0f);
}

TEST_F(HudTest, TheLureFadeStartsShownOnceASauceIsScanned)
{
    test::ScopedWorkingDirectory here(tmp().path());
    std::filesystem::create_directories("Content/Definitions");
    // The stream is a temporary: it closes at the end of this statement, so the definition is
    // complete on disk before anything reads it.
    std::ofstream("Content/Definitions/Sweet.xml")
        << "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"string\" name=\"Category\" value=\"Sauce\" "
           "/>\n</Definition>\n";
    auto saves = std::make_unique<SaveManager>(tmp().file("saves"));
    saves->init();
    auto levels = std::make_unique<LevelManager>();
    levels->init();
    levels->setSaveManager(saves.get());
    saves->setLevelManager(levels.get());
    // The lambda refers to the local save manager, so it is cleared at the end of the test, before
    // that manager is destroyed.
    hudServices().getSaveManager = [&saves] { return saves.get(); };

    m_hud->resetForLevel();
    EXPECT_EQ(m_hud->getLureFadeTween().value, 0.0f);
    saves->setScanned("Content/Definitions/Sweet.xml", true);
    // Checks the setup first: if the scan were not found by its category, a failure below would
    // say nothing about the HUD.
    ASSERT_TRUE(saves->hasScannedOfCategory("Sauce"));
    m_hud->resetForLevel();
    // The tween starts at its end value with 0.1 seconds already elapsed, so the fade is not
    // played.
    EXPECT_EQ(m_hud->getLureFadeTween().value, 1.0f);
    EXPECT_EQ(m_hud->getLureFadeTween().elapsed, 0.1f);
    hudServices().getSaveManager = {};
}

TEST_F(HudTest, CryWaitTimesComeFromThePlayerDefinitionWhenUsable)
{
    test::ScopedWorkingDirectory here(tmp().path());
    std::filesystem::create_directories("Content/Definitions");
    struct Case
    {
        const char* cry;
        const char* newCry;
        float expectedCry, expectedNewCry;
        const char* warned; // the attribute a warning names, or null
    };
    // 1e39 does not fit a float: it reads as infinite.
    const Case cases[] = {
        {"1.5", "4", 1.5f, 4.0f, nullptr},
        {"2", "1e39", 2.0f, 3.5f, "NewMunchkitsCryWaitTime"},
        {"-1e39", "0", 0.8f, 0.0f, "MunchkitsCryWaitTime"},
        {"-1", "3", 0.8f, 3.0f, "MunchkitsCryWaitTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cry);
        std::ofstream("Content/Definitions/Player.xml")
            << "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"float\" name=\"MunchkitsCryWaitTime\" value=\""
            << c.cry << "\" />\n<Attribute type=\"float\" name=\"NewMunchkitsCryWaitTime\" value=\"" << c.newCry
            << "\" />\n</Definition>\n";
        // A new level manager for each case, so the rewritten Player.xml is read and not a
        // definition kept from the last pass.
        auto levels = std::make_unique<LevelManager>();
        levels->init();
        hudServices().getLevelManager = [&levels] { return levels.get(); };
        test::CaughtLog log(device());
        // The HUD takes these times when it is made, so it has to be built again after the file
        // and the service are in place and the log is being caught.
        removeHud();
        makeHud();
        // The file name in front matters, because the longer attribute name contains the shorter
        // one. With the prefix a warning about one cannot pass for a warning about the other.
        if (c.warned)
            EXPECT_TRUE(log.contains(std::string("Player.xml: ") + c.warned)) << "the bad value is reported";
        else
            EXPECT_FALSE(log.contains("CryWaitTime"));
        EXPECT_FLOAT_EQ(m_hud->getCryWaitTime(), c.expectedCry);
        EXPECT_FLOAT_EQ(m_hud->getNewCryWaitTime(), c.expectedNewCry);
        hudServices().getLevelManager = {};
    }
}

TEST_F(HudTest, TheHudIsSuspendedOutsideARunningLevel)
{
    // Being hidden and the runtime being inactive each suspend the HUD alone, so each is put back
    // before the other is tried.
    EXPECT_FALSE(m_hud->isSuspended());
    m_hud->setVisible(false);
    EXPECT_TRUE(m_hud->isSuspended());
    m_hud->setVisible(true);
    runState().runtimeActive = false;
    EXPECT_TRUE(m_hud->isSuspended());
    runState().runtimeActive = true;
}

TEST_F(HudTest, TheToolIconGoesToTheHiddenChargeElement)
{
    irr::video::ITexture* icon = env()->getVideoDriver()->getTexture(GUIHud::kCrosshairPaths[0]);
    m_hud->setCrosshairToolIcon(icon);
    EXPECT_EQ(m_hud->getCrosshairToolIconElement()->getImage(), icon);
    // Giving the element an image must not show it.
    EXPECT_FALSE(m_hud->getCrosshairToolIconElement()->isVisible());
}

TEST_F(HudTest, AnOverlayWaitsForAFrameWithACharge)
{
    run(0.5f);
    irr::video::ITexture* net = env()->getVideoDriver()->getTexture(GUIHud::kCrosshairPaths[1]);
    m_hud->setCursorTarget(net);
    // A drawn frame with no charge must not use up the overlay.
    hudTick();
    EXPECT_EQ(m_hud->getCursorTarget(), net) << "no charge: still pending";
    // One undrawn tick of aiming gives a charge of 0.25, so the draw that follows has everything
    // the overlay needs.
    hudTick([&] { m_hud->requestCursor(6); }, false);
    EXPECT_GT(m_hud->getCursorProgress(), 0.0f);
    EXPECT_EQ(m_hud->getCursorTarget(), net) << "not drawn yet";
    m_hud->draw();
    EXPECT_EQ(m_hud->getCursorTarget(), nullptr) << "drawn once, then cleared";
}

TEST_F(HudTest, ALevelTitleAllowsToolInputAgain)
{
    for (bool pending : {false, true}) {
        hudServices().isVideoModeChangePending = [pending] { return pending; };
        // Set to false on each pass, so the true below can come only from showing the title. It
        // must come back whether or not a video mode change is pending.
        m_hud->setToolInputAllowed(false);
        m_hud->showLevelTitle();
        EXPECT_TRUE(m_hud->isToolInputAllowed()) << pending;
    }
}

TEST_F(HudTest, AToolScreenHidesTheLevelTitleCard)
{
    GUIImage* card = m_hud->getTitleCard();
    if (!card)
        GTEST_SKIP() << "this build has no title card";
    m_toolScreens->journal = true;
    // Shown by hand, so that the tick has a visible card to hide while the journal is up.
    card->setVisible(true);
    hudTick();
    EXPECT_FALSE(card->isVisible());
}

TEST_F(HudTest, ASteadyTickAndDrawAllocateNothing)
{
    PlayerObject* player = makePlayer();
    player->getAttribute("ToolSystemEnabled").set(true);
    m_hud->setInstructionKind(3);
    const auto aim = [&] { m_hud->requestCursor(6); };
    // Warms up first: the fades, the slides and the ring reach their end and one-time allocations
    // are out of the way before counting starts.
    run(0.5f, aim);
    std::size_t allocations = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 20; ++i) {
        // The tick is spelled out here and hudTick is not used, so its std::function and the
        // fixture's own tick work stay out of the count.
        const std::size_t before = countedAllocations();
        m_clock.setFrameDelta(0.05f);
        runState().tick.fire();
        aim();
        runState().endOfTick.fire();
        m_hud->draw();
        allocations += countedAllocations() - before;
    }
    EXPECT_EQ(allocations, 0u);
    // Guards against an empty success: with no charge the draw would skip the ring and prove
    // little.
    EXPECT_EQ(m_hud->getCursorProgress(), 1.0f) << "the ring was drawn all along";
}

TEST_F(HudTest, ADeviceChangeRefreshesTheHudWhileItLives)
{
    m_hud->setInstructionKind(4);
    m_input->deviceChanged.fire();
    EXPECT_EQ(m_hud->getInstructionKind(), 4) << "the prompt is set again with its kind";
    removeHud();
    m_input->deviceChanged.fire(); // no handler of the removed HUD is left
    SUCCEED();
}

} // namespace
