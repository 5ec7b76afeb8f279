// Change UI on a player's level: the real screen manager (with stand-in journal, scope and
// feeding screens the test shows), a save slot in the test's folder, player 0, and real
// variables and triggers found by id.
#include "PlayerTestSupport.h"

#include "gameplay/ChangeUIAction.h"
#include "gui/DialogBox.h"
#include "gui/GUIElementFactory.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"
#include "triggers/TriggerTestLevel.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;

namespace {

// Lets a test say whether the journal is up without opening a real one; the feeding command takes
// a different way depending on the answer.
class StandInScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    bool journal = false;
    bool isJournalScreenVisible() const override { return journal; }
};

// A test builds the action from attribute texts, executes it with m_event and looks for the effect
// in one of two places: the request left pending on player 0, or the screen manager's active
// screen and counters.
class ChangeUIActionTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // Both registrations come before any test creates an action of type AT_CHANGE_UI, be it
        // from text or through a trigger object.
        registerTriggerTypes();
        registerChangeUIAction();
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        gui::IGUIEnvironment* environment = device()->getGUIEnvironment();
        (new GUIElementFactory(environment, true))->drop();
        m_screens = std::make_unique<StandInScreens>(environment);
        m_screens->init();
        m_screens->getServices().inventory = [this] { return m_saves->getCategory(kInventoryCategory); };
        m_player = makePlayer();
        runState().setPlayer(m_player, 0);
        m_owner = new SceneObject(smgr()->getRootSceneNode(), smgr());
        // The root node holds its own reference, so the owner lives on in the scene and m_owner
        // stays usable.
        m_owner->drop();
    }
    void TearDown() override
    {
        // A test may have left a lambda here that refers to a registry on its own stack, so it
        // must not outlast the test.
        sceneServices().getLevelRegistry = nullptr;
        // The screens were built on the device's GUI environment and go before the base fixture is
        // torn down.
        m_screens.reset();
        PlayerFixture::TearDown();
    }
    std::unique_ptr<Action> action(test::TextAttributes attributes)
    {
        return test::actionFromText(AT_CHANGE_UI, m_owner, attributes);
    }
    // Null when no screen is active or when the active one is not an inventory picker, so tests
    // assert on it before use.
    InventoryDialogBox* picker() const { return dynamic_cast<InventoryDialogBox*>(m_screens->getActiveScreen()); }
    // Whether some element under the root shows exactly that text.
    static bool showsText(gui::IGUIElement* element, const wchar_t* text)
    {
        // Compares the whole text, then searches the children depth first; a label that merely
        // contains the text does not match.
        if (element->getText() && std::wstring(element->getText()) == text)
            return true;
        for (gui::IGUIElement* child : element->getChildren())
            if (showsText(child, text))
                return true;
        return false;
    }

    std::unique_ptr<StandInScreens> m_screens;
    PlayerObject* m_player = nullptr;
    SceneObject* m_owner = nullptr;
    TriggerEventInfo m_event;
};

TEST_F(ChangeUIActionTest, ScreenCommandsGoThroughPlayerZeroOrAtOnce)
{
    struct Case
    {
        const char* element;
        const char* mode;
        bool journalUp;
        int pending;      // player 0's request afterwards
        int feedingOpens; // the screen manager's feeding opens afterwards
    };
    // Journal and scope become requests 9 and 10 for player 0 to act on. The feeding menu opens at
    // once through the screen manager, unless the journal is up: then it too becomes a request, 8.
    // Hiding the scope asks for nothing.
    const Case cases[] = {
        {"Journal", "Show", false, 9, 0},     {"Scope", "Show", false, 10, 0}, {"Feeding Menu", "Show", false, 0, 1},
        {"Feeding Menu", "Show", true, 8, 0}, {"Scope", "Hide", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.mode);
        m_player->setPendingUiRequest(0);
        m_screens->journal = c.journalUp;
        // The counter runs on across the cases, so each case compares only its own increase.
        const int opensBefore = m_screens->getScreenRequests().feedingOpens;
        action({{"UIElement", c.element}, {"UIAction", c.mode}})->execute(m_event);
        EXPECT_EQ(m_player->getPendingUiRequest(), c.pending);
        EXPECT_EQ(m_screens->getScreenRequests().feedingOpens - opensBefore, c.feedingOpens);
    }
}

TEST_F(ChangeUIActionTest, DonationPickerShowsTheProgressWhileItFallsShort)
{
    // 2 of 5 is 40 percent, which gives the text "40% (2/5)".
    setSaveInt("HodrickDonationsProgress", 2);
    setSaveInt("HodrickDonationsNeeded", 5);
    action({{"UIElement", "Inventory"}, {"StringTitle", "$AlertDonationTitle"}})->execute(m_event);
    ASSERT_NE(picker(), nullptr);
    EXPECT_TRUE(showsText(picker(), L"40% (2/5)"));

    // Once the goal is met the picker still opens, but without a progress line, neither a full one
    // nor the one from before.
    setSaveInt("HodrickDonationsProgress", 5);
    action({{"UIElement", "Inventory"}, {"StringTitle", "$AlertDonationTitle"}})->execute(m_event);
    ASSERT_NE(picker(), nullptr);
    EXPECT_FALSE(showsText(picker(), L"100% (5/5)"));
    EXPECT_FALSE(showsText(picker(), L"40% (2/5)"));
}

TEST_F(ChangeUIActionTest, BackIsStoredAndTheSelectTriggerRunsButNotAfterTheActionWent)
{
    auto* result = new VariableObject(smgr()->getRootSceneNode(), smgr(), 61);
    result->drop();
    result->setVariableType(VT_STRING);
    result->setValueText("Nothing");
    // The select trigger asks player 0 for the journal: its firing shows.
    auto* onSelect = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 62);
    onSelect->drop();
    onSelect->setOnTriggerEvent(AT_CHANGE_UI);
    AttributeSet* journal = createAttributeSet();
    journal->addString("UIElement", "Journal");
    onSelect->getAction()->deserializeAttributes(journal, nullptr);
    journal->drop();
    ObjectRegistry registry;
    // Collects the ids from the scene, so it has to run after the variable 61 and the trigger 62
    // were added.
    registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&registry] { return &registry; };

    auto ui = action({{"UIElement", "Inventory"}, {"ResultVariableID", "61"}, {"OnSelectTriggerID", "62"}});
    ui->execute(m_event);
    InventoryDialogBox* box = picker();
    ASSERT_NE(box, nullptr);
    // A null option means the player left without choosing. The action stores "Back" in variable
    // 61 and then fires trigger 62, whose own action leaves request 9 on the player.
    box->optionChosenCallback(nullptr, box);
    EXPECT_EQ(std::wstring(result->getValueText()), L"Back");
    EXPECT_EQ(m_player->getPendingUiRequest(), 9);

    // A picker still open when its action goes answers nobody.
    m_player->setPendingUiRequest(0);
    result->setValueText("Nothing");
    ui->execute(m_event);
    box = picker();
    ASSERT_NE(box, nullptr);
    // Keeps the box alive for the checks after the action is gone, whatever the screen manager
    // does with it; the drop further down gives this reference back.
    box->grab();
    ui.reset();
    // The action takes its callback off the open box when it is destroyed, otherwise a later
    // choice would call into a deleted object.
    EXPECT_FALSE(box->optionChosenCallback);
    box->chooseOption(nullptr);
    m_screens->update();
    EXPECT_EQ(std::wstring(result->getValueText()), L"Nothing");
    EXPECT_EQ(m_player->getPendingUiRequest(), 0);
    box->drop();

    // The firing's context object is kept by handle: once it has gone a pick resolves nothing.
    auto* context = new SceneObject(smgr()->getRootSceneNode(), smgr());
    TriggerEventInfo inClass;
    inClass.contextObject = context;
    auto later = action({{"UIElement", "Inventory"}, {"ResultVariableID", "61"}});
    later->execute(inClass);
    // Removing gives up the parent's reference and the drop gives up the test's own, so the object
    // is really destroyed before the pick.
    context->remove();
    context->drop();
    box = picker();
    ASSERT_NE(box, nullptr);
    box->optionChosenCallback(nullptr, box);
    // Variable 61 is still in the registry; the result stays untouched only because the context
    // can no longer be resolved.
    EXPECT_EQ(std::wstring(result->getValueText()), L"Nothing");
}

TEST_F(ChangeUIActionTest, NoticeTakesOnlyContentPictures)
{
    auto good = action({{"UIElement", "Notice"}, {"ImagePath", "Content/Clues/Map.dds"}});
    EXPECT_EQ(static_cast<ChangeUIAction&>(*good).getImagePath(), "Content/Clues/Map.dds");
    // The path is checked when the attributes are read, so one that leads out of Content is
    // already empty before anything is executed.
    auto bad = action({{"UIElement", "Notice"}, {"ImagePath", "../../home/x.png"}});
    EXPECT_TRUE(static_cast<ChangeUIAction&>(*bad).getImagePath().empty());
    good->execute(m_event);
    EXPECT_NE(dynamic_cast<ClueDialogBox*>(m_screens->getActiveScreen()), nullptr);

    // The attributes survive a clone.
    std::unique_ptr<Action> copy(good->clone(m_owner));
    EXPECT_EQ(static_cast<ChangeUIAction&>(*copy).getImagePath(), "Content/Clues/Map.dds");
    EXPECT_EQ(static_cast<ChangeUIAction&>(*copy).getElement(), ChangeUIAction::Notice);
}

TEST_F(ChangeUIActionTest, DisplayTextGoesToTheHudsLineOrNowhere)
{
    auto shown = action({{"UIElement", "Display Text"}, {"UIAction", "Hide"}, {"StringTitle", "The gate opens"}});
    shown->execute(m_event); // no HUD: nothing happens
    std::vector<std::wstring> texts;
    triggerServices().showDisplayText = [&texts](const wchar_t* text) { texts.emplace_back(text); };
    shown->execute(m_event);
    // Without a title the HUD still gets a call, with an empty text.
    action({{"UIElement", "Display Text"}})->execute(m_event);
    // The callback is global and refers to the local vector, so it is cleared before the test
    // ends.
    triggerServices().showDisplayText = nullptr;
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"The gate opens", L""})) << "the mode is not consulted";
}

TEST_F(ChangeUIActionTest, CreditsOpenTheInGameCredits)
{
    action({{"UIElement", "Credits"}})->execute(m_event); // no opener: nothing happens
    std::vector<bool> opened;
    // Returns no screen, so the test sees only that the opener was called once, with the in-game
    // flag set.
    m_screens->getCreators().openCredits = [&opened](bool inGame) -> GUIScreen* {
        opened.push_back(inGame);
        return nullptr;
    };
    action({{"UIElement", "Credits"}})->execute(m_event);
    EXPECT_EQ(opened, (std::vector<bool>{true}));
}

} // namespace
