// The screen manager's side of the dialogue screen: making and dropping it, the UI commands and
// level steps it forwards, and the notifications that wait for a conversation.
#include "GUIFreeTypeTextFixture.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUINotification.h"

#include <IGUIElement.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A dialogue screen that writes down what it is asked.
class RecordingDialogue : public irr::gui::IGUIElement, public DialogueScreenInterface
{
public:
    RecordingDialogue(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                      std::vector<std::string>& calls)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, environment, parent, -1, irr::core::recti(0, 0, 10, 10)), m_calls(calls)
    {}
    ~RecordingDialogue() override { m_calls.push_back("destroyed"); }

    irr::gui::IGUIElement* getElement() override { return this; }
    void startLine(irr::s32 id, SoundObject*, bool) override { m_calls.push_back("startLine " + std::to_string(id)); }
    void startLineOnSpeaker(const SubtitleEntry*, irr::scene::ISceneNode*) override {}
    void endLine() override { m_calls.push_back("endLine"); }
    void closeAll() override { m_calls.push_back("closeAll"); }
    void closeChoiceBox() override { m_calls.push_back("closeChoiceBox"); }
    void onLevelUnloaded() override { m_calls.push_back("onLevelUnloaded"); }
    bool loadSubtitleCollection(const irr::c8* listPath) override
    {
        m_calls.push_back(std::string("load ") + listPath);
        return true;
    }
    bool isBusy() const override { return busy; }
    irr::s32 getCurrentLineId() const override { return 0; }
    const irr::c8* getCurrentCollection() const override { return ""; }
    bool isLineActive(const irr::c8*, irr::s32) const override { return false; }
    bool isSpeakerPanelVisible() const override { return false; }
    bool isChoiceBoxOpen() const override { return false; }
    bool hasChoiceFor(irr::s32, const irr::c8*) const override { return false; }
    void markOptionUsed(const irr::c8*, irr::s32, irr::s32) override {}
    irr::scene::ISceneNode* getSpeakerCharacter() const override { return nullptr; }
    void clearSpeakerObject() override {}
    bool getCameraFocusPoint(irr::core::vector3df&) const override { return false; }
    bool getVoicePosition(irr::core::vector3df&) const override { return false; }
    void setSubtitlesEnabled(bool enabled) override { m_calls.push_back(enabled ? "subtitles on" : "subtitles off"); }
    void setSubtitleStyle(bool background) override { m_calls.push_back(background ? "style 1" : "style 0"); }
    void setDialogueTextMode(irr::s32) override {}

    bool busy = false;

private:
    std::vector<std::string>& m_calls;
};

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
            dialogue->drop();
            m_made = dialogue;
            return dialogue;
        };
        m_screens->createScreens();
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        FreeTypeTextTest::TearDown();
    }

    std::vector<std::string> m_calls;
    RecordingDialogue* m_made = nullptr;
};

using Calls = std::vector<std::string>;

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
        m_calls.clear();
        step.run(*m_screens);
        EXPECT_EQ(m_calls, step.expected);
    }
}

TEST_F(ScreenManagerDialogueTest, WithoutADialogueTheCommandsDoNothing)
{
    m_screens->getServices().createDialogueScreen = nullptr;
    m_screens->createScreens();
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
    for (int i = 0; i < 20; ++i) {
        screenTick(0.1f);
        root()->OnPostRender(0);
    }
    EXPECT_EQ(n->getProgress(), 0.0f);
    EXPECT_EQ(m_screens->getActiveNotification(), n);

    m_made->busy = false;
    for (int i = 0; i < 3; ++i) {
        screenTick(0.1f);
        root()->OnPostRender(0);
    }
    EXPECT_GT(n->getProgress(), 0.0f);
}

} // namespace
