/*
 * Drives dialog boxes through a headless GUI fixture and checks which option index each one
 * reports, how often, and what it leaves behind. A test pushes a box with two listeners attached,
 * runs ticks until its intro has finished, chooses by key, click or call, then runs more ticks so
 * that a closing box can finish its outro. The event and the callback write into separate lists,
 * so a double or missing report shows up in either. Other tests watch state outside the box: the
 * screen stack, the sounds played, the blocked input actions and the handler count.
 */
#include "gui/DialogBox.h"
#include "GUIFixture.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuList.h"
#include "input/InputActionMap.h"
#include <ICursorControl.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::GUITest;

// Only the text is filled in, numbered from 0: options(2) gives "Option 0" and "Option 1". The
// indices the tests expect are therefore the positions in this vector.
std::vector<DialogBoxOption> options(int count)
{
    std::vector<DialogBoxOption> result(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        result[static_cast<size_t>(i)].text = irr::core::stringw(L"Option ") + irr::core::stringw(i);
    return result;
}

class DialogBoxTest : public GUITest
{
public:
    // The index is copied out at once, so the lists stay readable after the box and its options
    // are gone.
    void onChosen(const DialogBoxOption* option, DialogBox*) { m_events.push_back(option->index); }
    void onCallback(const DialogBoxOption* option, DialogBox*) { m_callbacks.push_back(option->index); }

protected:
    // Wires both listeners before the box is pushed, so nothing it reports from then on is missed.
    // The template keeps the caller's static type, which lets NoticeDialogBox members be used on
    // the result.
    template <typename Box>
    Box* push(Box* box)
    {
        box->optionChosenEvent.addHandler(static_cast<DialogBoxTest*>(this), &DialogBoxTest::onChosen);
        box->optionChosenCallback =
            Callback<const DialogBoxOption*, DialogBox*>(static_cast<DialogBoxTest*>(this), &DialogBoxTest::onCallback);
        m_screens->pushScreen(box, nullptr);
        // Gives up the creator's reference. The returned pointer is borrowed from then on and must
        // not be used once the box has closed and been released.
        box->drop();
        return box;
    }
    // Ticks, each with the frame's post-render pass that runs the elements' tweens.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            root()->OnPostRender(runState().getTimeMs());
        }
    }
    // Takes a snapshot of one flag per action, 1 for unblocked and 0 for blocked, so two moments
    // can be compared as a whole. Without an action map the result is empty.
    std::vector<irr::s32> blockState()
    {
        InputActionMap* map = m_input->getActionMap(0, 0);
        std::vector<irr::s32> state;
        for (irr::s32 a = 0; map && a < map->getActionCount(); ++a)
            state.push_back(map->isActionUnblocked(a) ? 1 : 0);
        return state;
    }
    std::vector<irr::s32> m_events;
    std::vector<irr::s32> m_callbacks;
};

TEST_F(DialogBoxTest, BackWithoutADefaultReportsTheDefaultOptionToBoth)
{
    auto* box = push(new DialogBox(nullptr, env(), L"Title", options(2), DialogBoxMode::Plain, false));
    ticks(30);
    ASSERT_TRUE(box->isShown());
    // The box was built without a default option, so backing out has no row to name and reports
    // index -1. Both lists must hold it exactly once.
    box->back(nullptr);
    ticks(30);
    EXPECT_EQ(m_events, std::vector<irr::s32>({-1}));
    EXPECT_EQ(m_callbacks, std::vector<irr::s32>({-1}));
    EXPECT_TRUE(m_screens->getStack(0).empty());
}

TEST_F(DialogBoxTest, BackingOutOfAChoiceAnswersWithTheLastLine)
{
    auto* box = push(new DialogBox(nullptr, env(), L"", options(3), DialogBoxMode::Choice, false));
    ticks(30);
    // Of three answers the last has index 2, and that is what leaving a choice must report instead
    // of -1.
    box->back(nullptr);
    ticks(30);
    EXPECT_EQ(m_events, std::vector<irr::s32>({2}));
}

TEST_F(DialogBoxTest, APressedRowIsTheResult)
{
    auto* box = push(new DialogBox(nullptr, env(), L"", options(3), DialogBoxMode::Plain, false));
    ticks(30);
    // The cast checks that a plain box's row really is a button; a null here would make the click
    // below crash instead of failing the test.
    auto* row = dynamic_cast<GUIButton*>(box->getOptionElement(1));
    ASSERT_NE(row, nullptr);
    row->click();
    ticks(30);
    EXPECT_EQ(m_events, std::vector<irr::s32>({1}));
}

TEST_F(DialogBoxTest, DigitKeysPickTheirRowInPlainBoxesOnly)
{
    struct Case
    {
        DialogBoxMode mode;
        int count;
        irr::EKEY_CODE key;
        std::vector<irr::s32> expected;
    };
    // Digit 2 stands for index 1, so it needs at least two rows. In the last case the key code of
    // A, 0x41, lies 16 past that of digit 1, 0x31, which without an upper limit would pick index
    // 16, the seventeenth row.
    const Case cases[] = {
        {DialogBoxMode::Plain, 1, irr::KEY_KEY_2, {}},
        {DialogBoxMode::Plain, 2, irr::KEY_KEY_2, {1}},
        {DialogBoxMode::Notice, 2, irr::KEY_KEY_2, {}},
        // Past the ninth row the codes would reach the letters: 'A' is not row 17's key.
        {DialogBoxMode::Plain, 17, irr::KEY_KEY_A, {}},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture and outlives each pass, so an earlier pick would
        // otherwise count against this case.
        m_events.clear();
        DialogBox* box = c.mode == DialogBoxMode::Notice
                             ? push(new NoticeDialogBox(nullptr, env(), L"", L"", options(c.count)))
                             : push(new DialogBox(nullptr, env(), L"", options(c.count), c.mode, false));
        ticks(60);
        ASSERT_TRUE(box->isShown());
        key(c.key, true);
        // The key stays down for one whole tick, so input that is read once per tick gets to see
        // it.
        ticks(1);
        key(c.key, false);
        ticks(60);
        EXPECT_EQ(m_events, c.expected) << c.count;
        // Cases that expect no pick leave their box open. It has to go before the next one is
        // pushed, or two boxes would share the stack.
        m_screens->clearAllStacks();
        ticks(1);
    }
}

TEST_F(DialogBoxTest, ASecondNoticePressDuringTheOutroKeepsTheFirstPick)
{
    auto* box = push(new NoticeDialogBox(nullptr, env(), L"Sure?", L"Body", options(2)));
    ticks(60);
    ASSERT_EQ(box->getOptionElementCount(), 2);
    // There is no tick between the two calls, so the second arrives while the box is still on its
    // way out. The first pick stands, and it is reported once.
    box->chooseIndex(1);
    box->chooseIndex(0);
    ticks(60);
    EXPECT_EQ(m_events, std::vector<irr::s32>({1}));
    EXPECT_EQ(m_callbacks, std::vector<irr::s32>({1}));
}

TEST_F(DialogBoxTest, ANoticePlacesItsButtonsAndGrowsThemInBeforeTheyTakePresses)
{
    struct Case
    {
        const wchar_t* title;
        int count;
        std::vector<int> lefts; // reference pixels
    };
    const Case cases[] = {{L"", 1, {280}}, {L"Sure?", 2, {150, 420}}};
    for (const Case& c : cases) {
        m_events.clear();
        auto* box = push(new NoticeDialogBox(nullptr, env(), c.title, L"Body", options(c.count)));
        // Only a notice with a title gets a backing for it, so an empty title must give null.
        EXPECT_EQ(box->getTitleBacking() != nullptr, c.title[0] != 0) << c.count;
        ASSERT_EQ(box->getOptionElementCount(), c.count);
        EXPECT_FALSE(box->getOptionElement(0)->isEnabled()) << "still growing in";
        ticks(90);
        for (int i = 0; i < c.count; ++i) {
            irr::gui::IGUIElement* button = box->getOptionElement(i);
            EXPECT_TRUE(button->isEnabled());
            // The expected corner is scaled from reference pixels, so the check holds at other
            // screen sizes. One button sits at 280, two sit at 150 and 420, and the top edge is
            // 200 in both layouts.
            EXPECT_EQ(button->getRelativePosition().UpperLeftCorner,
                      irr::core::position2di(scaleToScreen(c.lefts[static_cast<size_t>(i)]), scaleToScreen(200)));
        }
        ASSERT_NE(box->getAlert(), nullptr);
        EXPECT_GT(box->getAlert()->getRelativePosition().getWidth(), 1) << "the alert sign opened";
        static_cast<GUIButton*>(box->getOptionElement(c.count - 1))->click();
        // Two ticks are enough to start the outro but not to finish it, so the body text still
        // exists and carries its fade animator.
        ticks(2);
        EXPECT_EQ(box->getBodyText()->getAnimatorCount(), 1u) << "the body fades out";
        ticks(60);
        EXPECT_EQ(m_events, std::vector<irr::s32>({c.count - 1}));
        EXPECT_TRUE(m_screens->getStack(0).empty());
    }
}

TEST_F(DialogBoxTest, AChoiceShowsItsAnswersCleanUnderTheQuotedLine)
{
    std::vector<int> sounds;
    // Installed before the box is pushed, because the announcing sound is expected by the time
    // push() returns.
    m_screens->getServices().playSound = [&sounds](int id) { sounds.push_back(id); };
    std::vector<DialogBoxOption> answers = options(3);
    answers[0].text = L"Who\tleft\nthe door\r open?";
    answers[0].used = true;
    answers[1].detailText = L"The cellar is cold.";
    auto* box = push(new DialogBox(nullptr, env(), L"", answers, DialogBoxMode::Choice, false));
    auto* first = dynamic_cast<GUIMenuButton*>(box->getOptionElement(0));
    ASSERT_NE(first, nullptr);
    // The tab, line feed and carriage return are taken out without putting a space in their place,
    // so "Who" and "left" run together. The space after the carriage return was in the text and
    // stays.
    EXPECT_STREQ(first->getText(), L"Wholeftthe door open?");
    EXPECT_STREQ(box->getTitleText()->getText(), L"\"The cellar is cold.\"");
    EXPECT_LT(box->getTitleText()->getRelativePosition().LowerRightCorner.Y,
              box->getOptionElement(0)->getAbsolutePosition().UpperLeftCorner.Y);
    EXPECT_EQ(sounds, std::vector<int>({40})) << "a choice announces itself";
    // Answer 0 is marked as used, so the focus skips it and starts on answer 1.
    EXPECT_EQ(box->getFocusedElement(), box->getOptionElement(1)) << "the first answer not yet taken";
    // The pointer follows, near the row's right end.
    const irr::core::recti row = box->getOptionElement(1)->getAbsolutePosition();
    irr::gui::ICursorControl* cursor = m_input->getDevice()->getCursorControl();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getPosition(),
              irr::core::position2di(row.LowerRightCorner.X - box->scaled(20), row.getCenter().Y + box->scaled(10)));
    // Marking it again changes nothing.
    box->markOptionUsed("", 0, 0);
    EXPECT_EQ(box->getFocusedElement(), box->getOptionElement(1));
    ticks(5);
    box->back(nullptr);
    ticks(5);
    EXPECT_EQ(m_events, std::vector<irr::s32>({2}));
    // Only the latest entry is compared, so sounds played between opening and choosing do not
    // matter here.
    EXPECT_EQ(sounds.back(), 43) << "the choice sound";
}

TEST_F(DialogBoxTest, ABoxThatStaysOpenReportsEveryChoiceAtOnce)
{
    auto* box = push(new NoticeDialogBox(nullptr, env(), L"", L"", options(3)));
    // Without closing there is no outro to lock the pick in, so both calls get through and are
    // reported in call order before any tick runs.
    box->setCloseOnChoice(false);
    ticks(60);
    box->chooseIndex(2);
    box->chooseIndex(0);
    EXPECT_EQ(m_events, std::vector<irr::s32>({2, 0}));
    EXPECT_TRUE(box->isShown());
}

TEST_F(DialogBoxTest, TheActionBlockIsLiftedExactlyOnce)
{
    const std::vector<irr::s32> before = blockState();
    // An empty snapshot would equal any other empty one, and the comparisons below would prove
    // nothing.
    ASSERT_FALSE(before.empty());
    {
        // Popped: onClosed lifts it, the destructor must not lift it again.
        auto* box = push(new DialogBox(nullptr, env(), L"", options(2), DialogBoxMode::Inventory, false));
        EXPECT_FALSE(box->isInputUnblocked());
        EXPECT_NE(blockState(), before);
        box->back(nullptr);
        ticks(30);
        EXPECT_EQ(blockState(), before);
    }
    {
        // Deleted without ever being popped.
        auto* box = new DialogBox(nullptr, env(), L"", options(2), DialogBoxMode::Choice, false);
        // The box was never pushed, so a changed state here shows that the constructor itself sets
        // the block. Whoever destroys the box has to lift it.
        EXPECT_NE(blockState(), before);
        box->remove();
        // remove() gives up the parent's reference and drop() the creator's, so the destructor
        // runs here without onClosed having been called.
        box->drop();
        EXPECT_EQ(blockState(), before);
    }
}

// A screen that listens to a box's result through its own handler links.
struct Subscriber : GUIScreen
{
    explicit Subscriber(irr::gui::IGUIEnvironment* env)
        : GUIScreen(env, env->getRootGUIElement(), nullptr, -1, irr::core::recti(0, 0, 100, 100))
    {}
    void subscribe(DialogBox* box)
    {
        // The second argument ties the handler to the subscriber's own links. When the subscriber
        // is destroyed the links take the handler off the event, so the box is not left with a
        // pointer to a dead screen.
        box->optionChosenEvent.addHandler(Callback<const DialogBoxOption*, DialogBox*>(this, &Subscriber::onChosen),
                                          m_handlerLinks.get());
    }
    void onChosen(const DialogBoxOption*, DialogBox*) { ++calls; }
    int calls = 0;
};

TEST_F(DialogBoxTest, AScreenThatGoesDropsItsHandlerOnTheBox)
{
    auto* box = push(new NoticeDialogBox(nullptr, env(), L"", L"", options(2)));
    auto* subscriber = new Subscriber(env());
    subscriber->subscribe(box);
    // One handler comes from push() and one from the subscriber.
    EXPECT_EQ(box->optionChosenEvent.getHandlerCount(), 2u);
    subscriber->remove();
    subscriber->drop();
    EXPECT_EQ(box->optionChosenEvent.getHandlerCount(), 1u);
    ticks(60);
    // A handler left behind would now be called on a destroyed object. Only the fixture's own
    // listener may answer.
    box->chooseIndex(0);
    ticks(60);
    EXPECT_EQ(m_events, std::vector<irr::s32>({0}));
}

} // namespace
