// The feeding screen on a real resident, level, save, input map and mixer: which creatures it
// offers, and that every way it can end gives back what it took (clock, saving, controls,
// buses, voices, the resident) exactly once; UI command 8 opens and asks back one screen.
#include "BlorvinTestSupport.h"
#include "MenuTestRig.h"

#include "common/FrameClock.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/FeedingScreen.h"
#include "menus/MenuScreens.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"

#include <IGUIEnvironment.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs on a loaded resident level with three more pieces added here: a menu input map, a
// screen manager with the feeding screens registered, and a mixer without a device. Some tests end
// with the screen still open, so taking the fixture down must also be able to end it.
class FeedingScreenTest : public test::ResidentLevelTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the device, levels and saves used below come from it.
        ResidentLevelTest::SetUp();
        m_input = test::makeMenuInput(device());
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        m_screens = test::makeMenuScreens(env());
        // Only a plain pointer is handed over, so TearDown resets the services before the base
        // takes the levels apart.
        menuServices().levels = m_levels.get();
        registerFeedingScreens(*m_screens);
        // The real mixer without a device, with the game's bank (its buses).
        m_sound = test::makeSilentMixer();
        // The creation reference is dropped once the mixer knows the voice; after that the scene
        // root keeps it alive and m_voice only looks at it.
        m_voice = new SoundObject(smgr()->getRootSceneNode(), smgr());
        m_sound->registerSoundObject("VoiceOverTest", m_voice);
        m_voice->drop();
        // The process id keeps test processes that run side by side from writing the same
        // definition files.
        const std::string pid = std::to_string(static_cast<long>(getpid()));
        m_alpha = writeCreatureDefinition("FeedAlpha_p" + pid, creature("Munchkits", "Alpha", false));
        m_beta = writeCreatureDefinition("FeedBeta_p" + pid, creature("Munchkits", "Beta", false));
        m_tool = writeCreatureDefinition("FeedTool_p" + pid, creature("Tools", "Tool", false));
        // Tool and Rare each miss one condition: Tool can be caught but is no munchkit, Rare is a
        // munchkit but cannot be caught.
        m_rare = writeCreatureDefinition("FeedRare_p" + pid, creature("Munchkits", "Rare", true));
    }
    void TearDown() override
    {
        // Screens go before the mixer and the input, since a screen still open here gives its
        // buses, voices and controls back as it ends.
        test::dropMenuScreens(m_screens);
        m_sound.reset();
        test::dropMenuInput(m_input);
        menuServices() = MenuServices();
        // The target is global and would otherwise point at a resident that the base is about to
        // destroy.
        setFeedingTarget(nullptr);
        ResidentLevelTest::TearDown();
    }

    static std::string creature(const char* category, const char* name, bool uncatchable)
    {
        return stringKey("Category", category) + stringKey("FirstName", name)
               + "<Attribute type=\"bool\" name=\"Uncatchable\" value=\"" + (uncatchable ? "true" : "false")
               + "\" />\n";
    }
    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    AttributeSet* inventory() const { return m_saves->getCategory(SC_Inventory); }
    // Sets the count instead of adding to it. The key is the string writeCreatureDefinition
    // returned, which an option later carries as its data.
    void hold(const std::string& key, int count) { inventory()->setAttribute(key.c_str(), count); }

    // One game tick of 1/30 s in a fixed order: input is updated before the screens so that they
    // see this tick's keys, and its frame ends only after they have run. 200 calls are about 6.7
    // s, 60 calls 2 s.
    void screenTick()
    {
        m_clock.setFrameDelta(1.0f / 30.0f);
        m_input->update(1.0f / 30.0f);
        m_screens->update();
        runState().endOfTick.fire();
        m_input->endFrame();
    }
    void key(irr::EKEY_CODE code, bool down) { test::sendKey(*m_input, code, down); }
    // The back key pressed for one tick, then released for another.
    void tapBack()
    {
        key(irr::KEY_BACK, true);
        screenTick();
        key(irr::KEY_BACK, false);
        screenTick();
    }
    // The opening takes the target and clears it, so it has to be set again before each opening.
    // Null opens the menu without a resident.
    FeedingScreen* open(BlorvinObject* resident)
    {
        setFeedingTarget(resident);
        m_screens->setUIState(ScreenManager::FeedingScreen, true);
        return FeedingScreen::getInstance();
    }
    // Ends the screens at once, with no outro to tick through; the second call lets go of what the
    // first put aside for deletion.
    void closeAll()
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
    // Gives -1 for a bus that isn't found, which matches neither the muted 0 nor the full 1 the
    // tests expect.
    float busVolume(const char* path) const
    {
        snd::Bus bus;
        float volume = -1.0f;
        if (m_sound->getStudioSystem().getBus(path, &bus) == snd::Result::Ok)
            bus.getVolume(&volume);
        return volume;
    }
    // An option without a label becomes "?", so the list keeps its length and the comparison fails
    // readably instead of reading through null.
    static std::vector<std::wstring> labels(const FeedingScreen* screen)
    {
        std::vector<std::wstring> out;
        for (GUIMenuButton* option : screen->getCreatureOptions())
            out.emplace_back(option->getLabelText() ? option->getLabelText()->getText() : L"?");
        return out;
    }
    int screensOnStack() const { return static_cast<int>(m_screens->getStack(0).size()); }

    test::FrameClock m_clock;
    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<SoundManager> m_sound;
    SoundObject* m_voice = nullptr; // the scene holds it
    std::string m_alpha, m_beta, m_tool, m_rare;
};

// Four endings times two saving states make eight rounds on one resident and level. Each round
// starts from what the one before gave back, so anything left over also shows in the next.
TEST_F(FeedingScreenTest, EveryEndingGivesBackWhatTheOpeningTookOnce)
{
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("FeedingEnds", {}));
    ASSERT_NE(resident, nullptr);
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    hold(m_alpha, 3);
    InputActionMap& map = *m_input->getActionMap(0, 0);
    const irr::s32 jump = map.findAction("Jump");
    ASSERT_GE(jump, 0);
    ASSERT_EQ(busVolume(FeedingScreen::kBuses[0]), 1.0f);

    enum Ending
    {
        Outro,
        UnloadEvent,
        ClearedStacks,
        Destruction,
    };
    const struct
    {
        Ending ending;
        const char* name;
    } endings[] = {
        {Outro, "outro"}, {UnloadEvent, "unload"}, {ClearedStacks, "cleared stacks"}, {Destruction, "destruction"}};
    for (const auto& e : endings) {
        for (const bool savingAtOpen : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (savingAtOpen ? ", saving on" : ", saving off"));
            // Someone else holds one block on the action: the screen's must come off, not theirs.
            map.setActionBlocked(jump, false);
            // A speed other than 1 shows whether the ending brings back the speed it found or
            // merely writes the normal one.
            info->setGameTimeSpeed(1.5f);
            m_saves->setSavingEnabled(savingAtOpen);

            FeedingScreen* screen = open(resident);
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->getResident(), resident);
            // The screen has taken the target over; a later opening cannot pick up the same
            // resident by accident.
            EXPECT_EQ(getFeedingTarget(), nullptr);
            EXPECT_TRUE(m_screens->isFeedingScreenVisible());
            EXPECT_EQ(info->getGameTimeSpeed(), 0.0f);
            EXPECT_FALSE(m_saves->isSavingEnabled());
            // Pauses are counted, so a voice paused twice or resumed twice shows as a wrong number
            // here or after the ending.
            EXPECT_EQ(m_voice->getPauseCount(), 1);
            for (const char* bus : FeedingScreen::kBuses)
                EXPECT_EQ(busVolume(bus), 0.0f) << bus;
            EXPECT_TRUE(resident->isBeingFed());
            EXPECT_TRUE(resident->getBehaviorLocked());
            EXPECT_EQ(screen->getCreatureOptions().size(), 3u);

            // The extra reference keeps the object alive past its ending so that it can be closed
            // again below. Destruction must go without it, as a held reference would keep the
            // destructor from running.
            const bool keep = e.ending == Outro || e.ending == UnloadEvent;
            if (keep)
                screen->grab();
            switch (e.ending) {
            case Outro:
                screen->requestBack();
                // The outro needs ticks to play. The limit turns a screen that never ends into a
                // failed check instead of an endless loop.
                for (int i = 0; i < 200 && FeedingScreen::getInstance(); ++i)
                    screenTick();
                break;
            // Only the event is fired and the level stays loaded, so the resident and the level
            // info can still be checked afterwards.
            case UnloadEvent: m_levels->beforeUnload.fire(); break;
            case ClearedStacks: m_screens->clearAllStacks(); break;
            case Destruction:
                // Off its stack without being closed, then let go of by the GUI.
                m_screens->popScreen(screen, false);
                // No reference was kept for this ending, so the screen pointer must not be used
                // from here on.
                screen->remove();
                break;
            }
            m_screens->processDeferredDeletes();

            const auto expectRestored = [&] {
                EXPECT_EQ(FeedingScreen::getInstance(), nullptr);
                EXPECT_EQ(FeedingScreen::getOpenCount(), 0);
                EXPECT_FALSE(m_screens->isFeedingScreenVisible());
                EXPECT_EQ(screensOnStack(), 0);
                EXPECT_EQ(info->getGameTimeSpeed(), 1.5f);
                EXPECT_EQ(m_saves->isSavingEnabled(), savingAtOpen);
                EXPECT_EQ(m_voice->getPauseCount(), 0);
                for (const char* bus : FeedingScreen::kBuses)
                    EXPECT_EQ(busVolume(bus), 1.0f) << bus;
                EXPECT_FALSE(resident->isBeingFed());
                EXPECT_FALSE(resident->getBehaviorLocked());
                EXPECT_FALSE(map.isActionUnblocked(jump)); // the other holder's block stays
            };
            expectRestored();
            if (keep) {
                // A second close and the last reference going change nothing more.
                screen->close();
                // Whichever way the screen ended, an unload notice arriving afterwards must find
                // nothing left to give back.
                screen->onBeforeUnload();
                expectRestored();
                // This lets go of the reference grabbed above. Were the destructor to release
                // things again, the pause count would fall below 0 or the other holder's block
                // would be gone.
                screen->drop();
                expectRestored();
            }
            // The second argument reads opposite to the method's name: false puts a block on, true
            // takes one off. With the other holder's block lifted the action must be free, which
            // proves the screen left none of its own, and the next round starts unblocked.
            map.setActionBlocked(jump, true);
            EXPECT_TRUE(map.isActionUnblocked(jump));
        }
    }
}

// The total of offered creatures picks the mode: up to 50 give one option per creature, from 51 on
// there is one per kind with its count in the label.
TEST_F(FeedingScreenTest, OptionsFollowTheCatchableCreaturesHeld)
{
    const std::string escape = "../Escape.xml";
    const std::string missing = "Content/Definitions/Bugs/NoSuchCreature.xml";
    // In the case near the limit the two counts add up to 4294967292, which a 32-bit int would
    // hold as -4; that is below 51 and would wrongly pick one option per creature. The first case
    // leaves its labels empty because its fifty options are checked by key below.
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, int>> held;
        std::vector<std::wstring> labels;
        bool countsMode;
    } cases[] = {
        {"50 held: one option each", {{m_alpha, 25}, {m_beta, 25}}, {}, false},
        {"51 held: one option per kind", {{m_alpha, 25}, {m_beta, 26}}, {L"Alpha x25", L"Beta x26"}, true},
        {"counts near the limit do not wrap",
         {{m_alpha, INT_MAX - 1}, {m_beta, INT_MAX - 1}},
         {L"Alpha x2147483646", L"Beta x2147483646"},
         true},
        {"negative and zero counts give nothing", {{m_alpha, -7}, {m_beta, 0}, {m_rare, 2}}, {}, false},
        {"only catchable munchkits", {{m_tool, 4}, {m_rare, 4}, {m_alpha, 1}}, {L"Alpha"}, false},
        {"refused and unknown keys", {{escape, 3}, {missing, 3}, {m_beta, 2}}, {L"Beta", L"Beta"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // hold() touches only the keys it is given, so creatures of the case before would still be
        // offered.
        inventory()->clear();
        for (const auto& [key, count] : c.held)
            hold(key, count);
        // The warning is counted below, so the log may hold only this opening's lines.
        m_log.clear();
        FeedingScreen* screen = open(nullptr);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->isCountsMode(), c.countsMode);
        // Only the first case has 25 and 25; the second, with 25 and 26, goes on to the label
        // comparison.
        if (c.held.size() == 2 && c.held[0].second == 25 && c.held[1].second == 25) {
            // Twenty-five options of each, in the inventory's order, named by the key.
            ASSERT_EQ(screen->getCreatureOptions().size(), 50u);
            EXPECT_EQ(screen->getCreatureOptions()[24]->getData(), m_alpha);
            EXPECT_EQ(screen->getCreatureOptions()[25]->getData(), m_beta);
            // Option 25 is the first Beta and has ID 1, so the ID does not number the options; it
            // fits Beta's place as the second kind.
            EXPECT_EQ(screen->getCreatureOptions()[25]->getID(), 1);
        } else {
            EXPECT_EQ(labels(screen), c.labels);
        }
        // Three of the missing creature are held but one warning is expected: it is given per
        // kind, not per creature.
        if (c.held[0].first == escape) {
            EXPECT_EQ(countLog("Warning: the held creature \"" + missing + "\" has no definition; it is not offered."),
                      1);
            EXPECT_TRUE(logHas(escape));
        }
        // The options work but stay out of sight and out of the pointer's reach, also once a
        // language change has built them again.
        for (GUIMenuButton* option : screen->getCreatureOptions())
            EXPECT_LT(option->getAbsolutePosition().LowerRightCorner.Y, 0);
        const size_t options = screen->getCreatureOptions().size();
        // This builds new buttons, so the loop after it asks for the list again instead of using
        // the pointers from before.
        screen->onLanguageChanged();
        EXPECT_EQ(screen->getCreatureOptions().size(), options);
        for (GUIMenuButton* option : screen->getCreatureOptions())
            EXPECT_LT(option->getAbsolutePosition().LowerRightCorner.Y, 0);
        // Without a resident the menu opens with no scene.
        EXPECT_EQ(screen->getResident(), nullptr);
        EXPECT_EQ(screen->getFoodHolder(), nullptr);
        // Without this the next case would get the screen already open, with the options of this
        // one.
        closeAll();
    }
}

// The same inventory is offered to a willing resident first; otherwise the empty list at the end
// could just as well come from having nothing to offer.
TEST_F(FeedingScreenTest, AResidentThatWillNotEatGetsNoOptions)
{
    hold(m_alpha, 2);
    BlorvinObject* hungry = loadResidentLevel(writeResidentClass("FeedingHungry", {}));
    ASSERT_NE(hungry, nullptr);
    FeedingScreen* screen = open(hungry);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getCreatureOptions().size(), 2u);
    // An open screen would only be found again by the next opening, and it belongs to the resident
    // of the level about to be replaced.
    closeAll();

    test::ResidentClassSpec refusing;
    // The value 0 for this variable is what makes isFeedable() false, as asserted before the
    // screen opens.
    refusing.children = variable("FeedAble", 40, "0");
    BlorvinObject* full = loadResidentLevel(writeResidentClass("FeedingFull", refusing));
    ASSERT_NE(full, nullptr);
    ASSERT_FALSE(full->isFeedable());
    screen = open(full);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getResident(), full);
    EXPECT_TRUE(screen->getCreatureOptions().empty());
}

TEST_F(FeedingScreenTest, AnUnloadTakesTheLimbSelectionAlong)
{
    hold(m_alpha, 2);
    BlorvinObject* resident = loadResidentLevel(writeResidentClass("FeedingLimbs", {}));
    ASSERT_NE(resident, nullptr);
    FeedingScreen* screen = open(resident);
    ASSERT_NE(screen, nullptr);
    // Each child screen is created, pushed and then dropped, which leaves the stack to hold it.
    // Dropping it before the push would destroy it.
    auto* limbs = new ChangeLimbsScreen(screen, env(), resident, m_alpha.c_str(), true);
    limbs->setSelectMode(true);
    m_screens->pushScreen(limbs, screen);
    limbs->drop();
    auto* experiment = new ExperimentScreen(screen, env(), resident, true);
    m_screens->pushScreen(experiment, screen);
    experiment->drop();
    ASSERT_EQ(screensOnStack(), 3);

    // One event has to clear all three screens, including the two lying over the feeding screen.
    m_levels->beforeUnload.fire();
    m_screens->processDeferredDeletes();
    EXPECT_EQ(screensOnStack(), 0);
    EXPECT_EQ(FeedingScreen::getInstance(), nullptr);
    EXPECT_EQ(ChangeLimbsScreen::getInstance(), nullptr);
    EXPECT_EQ(ExperimentScreen::getInstance(), nullptr);
    // The creature waiting for its limb was never taken.
    EXPECT_EQ(m_saves->getInventoryCount(m_alpha.c_str()), 2);
}

TEST_F(FeedingScreenTest, UICommandEightOpensOneScreenAndAsksItBack)
{
    hold(m_alpha, 1);
    // No target is set, so this opens without a resident. The second command must find the open
    // screen instead of stacking another.
    m_screens->setUIState(ScreenManager::FeedingScreen, true);
    m_screens->setUIState(ScreenManager::FeedingScreen, true);
    FeedingScreen* screen = FeedingScreen::getInstance();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(FeedingScreen::getOpenCount(), 1);
    EXPECT_EQ(screensOnStack(), 1);
    EXPECT_TRUE(m_screens->isFeedingScreenVisible());
    // The feeding services must give the same answer as the screen manager, both while the screen
    // is open and after it has gone.
    EXPECT_TRUE(feedingServices().isFeedingScreenOpen());
    EXPECT_TRUE(feedingServices().isFeedingScreenVisible());
    // Pausing is refused while it is in front.
    EXPECT_TRUE(screen->isPauseForbidden());

    // This only asks the screen to go back; it is still there until the ticks below have played
    // its outro.
    m_screens->setUIState(ScreenManager::FeedingScreen, false);
    for (int i = 0; i < 200 && FeedingScreen::getInstance(); ++i)
        screenTick();
    EXPECT_EQ(FeedingScreen::getInstance(), nullptr);
    EXPECT_FALSE(m_screens->isFeedingScreenVisible());
    EXPECT_FALSE(feedingServices().isFeedingScreenOpen());
    m_screens->setUIState(ScreenManager::FeedingScreen, false); // none to ask: nothing happens

    // The quest-progress flag: raised, it holds and closes the screen once it is idle.
    m_screens->setUIState(ScreenManager::FeedingScreen, true);
    ASSERT_NE(FeedingScreen::getInstance(), nullptr);
    EXPECT_FALSE(feedingServices().getQuestProgress());
    // Raising the flag closes nothing at once: the screen acts on it during the ticks below, and
    // the flag must be down again when it has gone.
    feedingServices().setQuestProgress();
    EXPECT_TRUE(feedingServices().getQuestProgress());
    for (int i = 0; i < 200 && FeedingScreen::getInstance(); ++i)
        screenTick();
    EXPECT_EQ(FeedingScreen::getInstance(), nullptr);
    EXPECT_FALSE(feedingServices().getQuestProgress());
}

TEST_F(FeedingScreenTest, TheBackKeyWaitsWhileADeveloperPanelHasTheKeyboard)
{
    hold(m_alpha, 1);
    bool panelOpen = true;
    // The callback reads the variable by reference, so setting panelOpen to false later is enough
    // to close the panel.
    m_screens->getServices().isDeveloperPanelOpen = [&panelOpen] { return panelOpen; };
    FeedingScreen* screen = open(nullptr);
    ASSERT_NE(screen, nullptr);
    // Two seconds let the intro finish. Without the isShown() check, a back key ignored during the
    // intro would look like one held off by the panel.
    for (int i = 0; i < 60; ++i)
        screenTick();
    ASSERT_TRUE(screen->isShown());
    tapBack();
    // Long enough for an outro to have run, so finding the same screen afterwards means the key
    // press started none.
    for (int i = 0; i < 60; ++i)
        screenTick();
    EXPECT_EQ(FeedingScreen::getInstance(), screen);

    panelOpen = false;
    // A fresh press with the panel closed shows that the panel alone held the key back.
    tapBack();
    for (int i = 0; i < 60 && FeedingScreen::getInstance(); ++i)
        screenTick();
    EXPECT_EQ(FeedingScreen::getInstance(), nullptr);
}

} // namespace
