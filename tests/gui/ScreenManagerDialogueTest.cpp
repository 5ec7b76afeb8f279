// The screen manager's side of the dialogue screen: making and dropping it, the UI commands and
// level steps it forwards, and the notifications that wait for a conversation.
#include "GUIFreeTypeTextFixture.h"
#include "RecordingDialogue.h"
#include "gui/GUINotification.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using test::RecordingDialogue;
using Calls = std::vector<std::string>;

// Gives the screen manager a RecordingDialogue, which writes the calls it gets into m_calls. A
// test clears the list, acts, and compares what arrived and in which order.
class ScreenManagerDialogueTest : public test::FreeTypeTextTest
{
protected:
    void SetUp() override
    {
        FreeTypeTextTest::SetUp();
        runState().runtimeActive = true;
        // As the game's wiring makes it: the creation reference is dropped, the parent and the
        // screen manager hold it.
        m_screens->getServices().createDialogueScreen = [this](irr::gui::IGUIEnvironment* environment,
                                                               irr::gui::IGUIElement* parent) {
            auto* dialogue = new RecordingDialogue(environment, parent, m_calls);
            // The parent took its own reference during construction, so m_made stays valid after
            // this drop.
            dialogue->drop();
            m_made = dialogue;
            return dialogue;
        };
        // The base fixture made its screens before the hook was set, so they are made again to get
        // a dialogue.
        m_screens->createScreens();
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        FreeTypeTextTest::TearDown();
    }

    // Must outlive the dialogue, which still writes to it while being destroyed.
    std::vector<std::string> m_calls;
    // Does not own the dialogue. It is set at each creation and dangles once the screens are gone
    // or rebuilt without the hook.
    RecordingDialogue* m_made = nullptr;
};

TEST_F(ScreenManagerDialogueTest, MadeOnceWithTheSubtitlesFlagAndGoneWithTheScreens)
{
    ASSERT_NE(m_made, nullptr);
    EXPECT_EQ(m_screens->getDialogue(), m_made);
    EXPECT_EQ(m_made->getParent(), root());
    EXPECT_EQ(m_made->getReferenceCount(), 2); // the root and the screen manager
    EXPECT_EQ(m_calls, (Calls{"subtitles on", "style 0"}));

    // A rebuild destroys the old screen and gives the new one the setting again (on without
    // settings), whatever the last UI command said.
    m_screens->setUIState(ScreenManager::SubtitlesEnabled, false);
    m_calls.clear();
    m_screens->createScreens();
    // The old dialogue is gone before the new one gets its settings, and the subtitles are on
    // again although they were just switched off.
    EXPECT_EQ(m_calls, (Calls{"destroyed", "subtitles on", "style 0"}));

    m_calls.clear();
    m_screens.reset();
    EXPECT_EQ(m_calls, (Calls{"destroyed"}));
}

TEST_F(ScreenManagerDialogueTest, UICommandsAndLevelStepsReachTheDialogue)
{
    struct Step
    {
        const char* name;
        std::function<void(ScreenManager&)> run;
        Calls expected;
    };
    // Commands go in by number: 4 switches the subtitles, 5 the background style, and 3 must not
    // reach the dialogue. Unloading closes the choice box, loading reports the level as unloaded,
    // and both end with closeAll.
    const Step steps[] = {
        {"subtitles off", [](ScreenManager& s) { s.setUIState(4, false); }, {"subtitles off"}},
        {"subtitles on", [](ScreenManager& s) { s.setUIState(4, true); }, {"subtitles on"}},
        {"background", [](ScreenManager& s) { s.setUIState(5, true); }, {"style 1"}},
        {"no background", [](ScreenManager& s) { s.setUIState(5, false); }, {"style 0"}},
        {"before unload", [](ScreenManager& s) { s.onLevelUnloading(); }, {"closeChoiceBox", "closeAll"}},
        {"before load", [](ScreenManager& s) { s.onLevelLoading(); }, {"onLevelUnloaded", "closeAll"}},
        {"reload",
         [](ScreenManager& s) { s.loadSubtitles(); },
         {"load Content/Language/English/Subtitles/_FileList.xml"}},
        {"other command", [](ScreenManager& s) { s.setUIState(3, true); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so the expected list holds only what that step caused.
        m_calls.clear();
        step.run(*m_screens);
        EXPECT_EQ(m_calls, step.expected);
    }
}

TEST_F(ScreenManagerDialogueTest, WithoutADialogueTheCommandsDoNothing)
{
    m_screens->getServices().createDialogueScreen = nullptr;
    m_screens->createScreens();
    // Removes the record of the old dialogue's destruction, or the list could not be empty at the
    // end.
    m_calls.clear();
    EXPECT_EQ(m_screens->getDialogue(), nullptr);
    m_screens->setUIState(4, false);
    m_screens->setUIState(5, true);
    m_screens->onLevelUnloading();
    m_screens->onLevelLoading();
    EXPECT_FALSE(m_screens->isDialogueBusy());
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(ScreenManagerDialogueTest, ANotificationWaitsWhileTheDialogueIsBusy)
{
    GUINotification* n = m_screens->findNotification("Hint");
    ASSERT_NE(n, nullptr);
    m_made->busy = true;
    m_screens->showNotification(n, 5.0f);
    // Twenty frames of 0.1 s make two seconds, in which a notification that was not held back
    // would have moved.
    for (int i = 0; i < 20; ++i) {
        screenTick(0.1f);
        root()->OnPostRender(0);
    }
    EXPECT_EQ(n->getProgress(), 0.0f);
    // The notification is held, not refused: it is already the active one and starts below without
    // a second showNotification.
    EXPECT_EQ(m_screens->getActiveNotification(), n);

    m_made->busy = false;
    for (int i = 0; i < 3; ++i) {
        screenTick(0.1f);
        root()->OnPostRender(0);
    }
    EXPECT_GT(n->getProgress(), 0.0f);
}

} // namespace
