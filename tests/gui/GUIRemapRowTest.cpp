/*
 * Tests the rows with which a player rebinds an action: a clicked row waits, takes the next button
 * pressed, writes it into its binding and reports through events. SetUp makes one remap button for
 * the jump action, and the rows made by makeRow are tied to it, so a waiting row also blocks
 * adding another. The map hands out the bindings as pointers and rows change them in place, so
 * tests check the binding itself along with the logged events. Input and rows move on only through
 * frame(), which ticks the screen before it runs the row's post-render step.
 */
#include "gui/GUIRemapRow.h"
#include "GUIFixture.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUITextButton.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using irr::core::recti;

// Keeps the senders in firing order, one list per event, so a test can check which widget reported
// and how often.
struct RemapLog
{
    void changed(GUIRemapRow* row) { changedRows.push_back(row); }
    void deleted(GUIRemapRow* row) { deletedRows.push_back(row); }
    void added(GUIRemapButton* button) { addedButtons.push_back(button); }
    std::vector<GUIRemapRow*> changedRows;
    std::vector<GUIRemapRow*> deletedRows;
    std::vector<GUIRemapButton*> addedButtons;
};

class GUIRemapRowTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        m_screen = makeScreen("Remap");
        m_screens->pushScreen(m_screen, nullptr);
        // Enough ticks for the screen to finish opening before a test clicks anything.
        for (int i = 0; i < 30; ++i)
            screenTick();
        m_button = new GUIRemapButton(m_screen, InputActionMap::JUMP, L"Jump", nullptr, env(), m_screen, -1,
                                      recti(0, 0, 600, 40));
        m_button->drop();
        m_button->addRequested.addHandler(&m_log, &RemapLog::added);
    }

    GUIRemapRow* makeRow(irr::s32 action, InputBinding* binding)
    {
        // Every row gets the same rectangle below the button, so rows made together overlap. The
        // tests reach them by direct calls, not by mouse position.
        auto* row = new GUIRemapRow(m_screen, m_button, action, binding, env(), m_screen, -1, recti(0, 40, 600, 80));
        row->drop();
        row->bindingChanged.addHandler(&m_log, &RemapLog::changed);
        row->deleteRequested.addHandler(&m_log, &RemapLog::deleted);
        return row;
    }
    // A binding as the screen adds one for a new row: on the keyboard, not in use yet.
    InputBinding* newInactiveBinding(irr::s32 action)
    {
        InputBinding binding(&keyboard(), 0, 0);
        // Has to be set before addBinding. The row is given the pointer that the map returns, not
        // this local, which ends with the function.
        binding.valid = false;
        return map().addBinding(action, binding);
    }
    // One frame: the input is read, then the GUI draws and runs its post-render step.
    void frame(GUIRemapRow* row, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            row->OnPostRender(0);
        }
    }
    // Press and release get a frame each. Input is read once per frame, so both within one frame
    // could go unnoticed.
    void tapKey(GUIRemapRow* row, irr::EKEY_CODE code)
    {
        key(code, true);
        frame(row);
        key(code, false);
        frame(row);
    }
    std::wstring labelText(GUIRemapRow* row) const { return row->getLabel()->getText(); }

    GUIScreen* m_screen = nullptr;
    GUIRemapButton* m_button = nullptr;
    RemapLog m_log;
};

TEST_F(GUIRemapRowTest, NewRowWaitsThroughHeldPressesThenTakesTheRecordedButton)
{
    // The press that opened the row may still be down when the wait begins. Both ways of clicking
    // are tried, since neither may be recorded as the new button.
    struct Holder
    {
        const char* name;
        bool mouse;
    };
    for (const Holder holder : {Holder{"Confirm held", false}, Holder{"left mouse held", true}}) {
        SCOPED_TRACE(holder.name);
        // Both passes share the fixture, so events of the first must not count in the second.
        m_log = RemapLog();
        InputBinding* binding = newInactiveBinding(InputActionMap::JUMP);
        GUIRemapRow* row = makeRow(InputActionMap::JUMP, binding);
        EXPECT_EQ(row->getType(), guiElementType(GUI_TYPE_REMAP_ROW));
        frame(row, 8);
        // Empty: only the add icon.
        EXPECT_TRUE(row->getAddIcon()->isVisible());
        EXPECT_FALSE(row->getDeleteButton()->isVisible());
        EXPECT_FALSE(row->getLabel()->isVisible());

        if (holder.mouse)
            mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN, 0.0f, irr::EMBSM_LEFT);
        else
            key(irr::KEY_RETURN, true);
        // Lets the input see the press as held before the click below starts the wait.
        frame(row);
        row->clickedEvent.fire(row); // as the screen does for a new row
        EXPECT_TRUE(row->isWaiting());
        EXPECT_EQ(labelText(row), L"[Press a button]");
        EXPECT_FALSE(row->getAddIcon()->isVisible());
        EXPECT_FALSE(m_button->getAddIcon()->isVisible());
        EXPECT_FALSE(m_button->isAddingAllowed());
        m_button->clickedEvent.fire(m_button); // the remap button does nothing while a row waits
        EXPECT_TRUE(m_log.addedButtons.empty());

        // The held press keeps the count at zero, and with it the row waiting and deaf.
        frame(row, 20);
        EXPECT_TRUE(row->isWaiting());
        EXPECT_EQ(row->getSettleFrames(), 0);
        EXPECT_TRUE(row->getWaitBackground()->isVisible());
        // False means the row leaves the event unhandled, so the confirm neither clicks it nor
        // ends the wait.
        EXPECT_FALSE(row->OnEvent(menuKey(MenuConfirm)));
        row->getLabel()->clickedEvent.fire(row->getLabel()); // a click on the label over the row
        EXPECT_TRUE(row->isWaiting());

        if (holder.mouse)
            mouseEvent(irr::EMIE_LMOUSE_LEFT_UP);
        else
            key(irr::KEY_RETURN, false);
        // With nothing held the settle count can rise, and after these frames the row listens. It
        // is still waiting, so the release itself was not taken as a button.
        frame(row, 8);
        EXPECT_TRUE(row->isWaiting());
        tapKey(row, irr::KEY_KEY_K);
        ASSERT_FALSE(row->isWaiting());
        // The binding passed to the row was changed in place, so the map sees the new button
        // without a further call.
        EXPECT_EQ(binding->device, &keyboard());
        EXPECT_TRUE(binding->valid);
        // Fired because the binding was inactive until now. Recording over an active one fires
        // nothing, as the next test shows.
        EXPECT_EQ(m_log.changedRows, std::vector<GUIRemapRow*>{row});
        // The key's own name as the player reads it, not the action's nor the binding's code.
        EXPECT_EQ(labelText(row), L"K");
        EXPECT_EQ(m_screen->getFocusedElement(), row);
        InputBinding leftover;
        EXPECT_FALSE(m_input->getLastBinding(leftover)); // recording is off again

        frame(row, 8);
        EXPECT_TRUE(row->getDeleteButton()->isVisible());
        EXPECT_TRUE(row->getLabel()->isVisible());
        EXPECT_FALSE(row->getAddIcon()->isVisible());
        EXPECT_FALSE(row->getWaitBackground()->isVisible());
        // Settled and not waiting: the action may have another row again.
        EXPECT_TRUE(m_button->isAddingAllowed());
        EXPECT_TRUE(m_button->getAddIcon()->isVisible());
        // The same call that did nothing during the wait now asks for a new row.
        m_button->clickedEvent.fire(m_button);
        EXPECT_EQ(m_log.addedButtons, std::vector<GUIRemapButton*>{m_button});
        // Takes the finished row away so that the second pass starts with a single row on the
        // button.
        row->remove();
    }
}

TEST_F(GUIRemapRowTest, ReRecordingAnActiveBindingReplacesItQuietly)
{
    // Starts on another device and index than the key pressed later, so a replacement shows in
    // both fields.
    InputBinding* binding = map().addBinding(InputActionMap::JUMP, InputBinding(&mouse(), 0, 3));
    GUIRemapRow* row = makeRow(InputActionMap::JUMP, binding);
    // A row with an active binding shows its label from the start, before any frame has run.
    EXPECT_TRUE(row->getLabel()->isVisible());
    frame(row, 8);
    row->clickedEvent.fire(row);
    // The row must settle after the click before it listens. A tap sent at once could be missed.
    frame(row, 8);
    tapKey(row, irr::KEY_KEY_L);
    ASSERT_FALSE(row->isWaiting());
    EXPECT_EQ(binding->device, &keyboard());
    EXPECT_NE(binding->buttonIndex, 3);
    EXPECT_TRUE(binding->valid);
    // The event tells of a row that came into use. This one was active all along, so only the
    // binding and the label change.
    EXPECT_TRUE(m_log.changedRows.empty());
    EXPECT_EQ(labelText(row), L"L");
}

TEST_F(GUIRemapRowTest, AWaitGivenUpKeepsTheBindingAndRecordsNothing)
{
    InputBinding* binding = newInactiveBinding(InputActionMap::JUMP);
    GUIRemapRow* row = makeRow(InputActionMap::JUMP, binding);
    row->clickedEvent.fire(row);
    frame(row, 3);
    row->clickedEvent.fire(row); // only a programmatic press reaches a waiting row
    EXPECT_FALSE(row->isWaiting());
    frame(row, 8);
    // Pressed after the wait has ended, so it must not reach the binding: index 0 and the inactive
    // flag stay as newInactiveBinding set them.
    tapKey(row, irr::KEY_KEY_M);
    frame(row, 3);
    EXPECT_FALSE(binding->valid);
    EXPECT_EQ(binding->buttonIndex, 0);
    EXPECT_TRUE(m_log.changedRows.empty());
    EXPECT_TRUE(row->getAddIcon()->isVisible());
    EXPECT_FALSE(row->getLabel()->isVisible());
    EXPECT_FALSE(row->getDeleteButton()->isVisible());
    EXPECT_FALSE(row->getWaitBackground()->isVisible());
    EXPECT_TRUE(m_button->isAddingAllowed());
}

TEST_F(GUIRemapRowTest, DeleteClearsTheBindingButKeepsTheLastOneOfEssentialActions)
{
    InputBinding* jump = map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, 5));
    GUIRemapRow* row = makeRow(InputActionMap::JUMP, jump);
    row->getDeleteButton()->clickedEvent.fire(row->getDeleteButton());
    // Deleting only marks the binding unused. The object stays in the map, so the pointer can
    // still be read here.
    EXPECT_FALSE(jump->valid);
    EXPECT_EQ(m_log.deletedRows, std::vector<GUIRemapRow*>{row});

    for (const char* name : {"Pause Game", "Menu Confirm", "Menu Back"}) {
        SCOPED_TRACE(name);
        m_log = RemapLog();
        const irr::s32 action = map().findAction(name);
        // A negative index means the name is unknown. The test must stop before it is used to look
        // up bindings.
        ASSERT_GE(action, 0);
        const irr::u32 count = map().getBindingCount(action);
        // Also protects the lines below: with no bindings, count - 1 would wrap to a huge unsigned
        // number and rows.back() would read an empty vector.
        ASSERT_GE(count, 1u);
        std::vector<GUIRemapRow*> rows;
        for (irr::u32 i = 0; i < count; ++i)
            rows.push_back(makeRow(action, map().getBinding(action, i)));
        for (GUIRemapRow* each : rows)
            each->requestDelete();
        // Each row asks in turn, and the request for the last active binding is refused. With
        // three bindings the first two go through and two events are logged.
        EXPECT_EQ(m_log.deletedRows.size(), count - 1);
        EXPECT_TRUE(rows.back()->getBinding()->valid); // the player can still pause and answer menus
    }
}

TEST_F(GUIRemapRowTest, ARowLetsGoOfABindingTheMapFrees)
{
    InputBinding* binding = newInactiveBinding(InputActionMap::JUMP);
    GUIRemapRow* row = makeRow(InputActionMap::JUMP, binding);
    // Starts a wait first, so the binding vanishes while the row is still recording for it.
    row->clickedEvent.fire(row);
    // The row must drop its pointer during this call, since the frames and the key tap that follow
    // would otherwise write to a freed binding.
    map().clearBindings();
    EXPECT_EQ(row->getBinding(), nullptr);
    frame(row, 8);
    tapKey(row, irr::KEY_KEY_N);
    frame(row, 3);
    EXPECT_TRUE(m_log.changedRows.empty());
    // Without a binding there is nothing to delete, so no event may tell the screen to remove one.
    row->requestDelete();
    EXPECT_TRUE(m_log.deletedRows.empty());
    EXPECT_FALSE(row->getDeleteButton()->isVisible());
    row->remove(); // recording stops with the waiting row
    InputBinding leftover;
    EXPECT_FALSE(m_input->getLastBinding(leftover));
}

} // namespace

namespace {

TEST_F(GUIRemapRowTest, IconsAndLeaderLineSitWhereTheScreenExpects)
{
    GUIRemapRow* row = makeRow(InputActionMap::JUMP, newInactiveBinding(InputActionMap::JUMP));
    // Offsets inside a row are scaled to the screen, while the 600 x 40 passed to the constructors
    // is used as given. The sums below therefore mix scaled and plain numbers.
    const auto s = [this](irr::s32 v) { return m_screen->scaled(v); };
    const recti add = m_button->getAddIcon()->getRelativePosition();
    EXPECT_EQ(add.UpperLeftCorner.X, s(540));
    EXPECT_EQ(add.getWidth(), s(30));
    const recti line = m_button->getLeaderLine()->getRelativePosition();
    EXPECT_EQ(line.LowerRightCorner.X, s(540) - s(15));
    // Scaled first and doubled afterwards. Rounding happens on the 2, so s(4) could differ by a
    // pixel.
    EXPECT_EQ(line.getHeight(), 2 * s(2));
    const recti del = row->getDeleteButton()->getRelativePosition();
    // The add icon spans 540 to 570, so the delete icon begins where it ends.
    EXPECT_EQ(del.UpperLeftCorner.X, s(570));
    // Centred in the height of 40: at scale 1 this is (40 - 30) / 2 = 5.
    EXPECT_EQ(del.UpperLeftCorner.Y, (40 - s(30)) / 2);
    EXPECT_EQ(row->getLabel()->getRelativePosition().getWidth(), 600 - s(100));
    // Right from the row reaches its delete icon, and left from there comes back.
    EXPECT_EQ(row->getNeighbour(MenuRight), row->getDeleteButton());
    EXPECT_EQ(row->getDeleteButton()->getNeighbour(MenuLeft), row);
}

} // namespace
