/*
 * Drives the option cycle, the slider, the linked text button, the menu buttons and the nested
 * layout element through setters, menu key events and clicks. Apart from the nested layout, which
 * hangs from the root, the widgets sit on a screen that SetUp pushes and ticks until it is shown.
 * Values fired by the cycle and the slider go into one shared log, and comparing the whole list
 * catches extra events as well as missing ones. Widgets are dropped right after construction,
 * because the parent's reference keeps them alive.
 */
#include "GUIFreeTypeTextFixture.h"
#include "common/TempDir.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIColorPulse.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuOptionCycle.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUISubElement.h"
#include "gui/GUITextButton.h"

#include <IFileSystem.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using irr::core::recti;
using irr::video::SColor;

struct ValueLog
{
    void changed(irr::s32 v) { values.push_back(v); }
    std::vector<irr::s32> values;
};

class GUIOptionRowsTest : public test::FreeTypeTextTest
{
protected:
    void SetUp() override
    {
        FreeTypeTextTest::SetUp();
        m_screen = makeScreen("Options");
        m_screens->pushScreen(m_screen, nullptr);
        // Shown, so clicks count.
        for (int i = 0; i < 30; ++i)
            screenTick();
    }
    GUIScreen* m_screen = nullptr;
    // Empty at the start of each test, because gtest builds a new fixture object for each TEST_F.
    ValueLog m_log;
};

TEST_F(GUIOptionRowsTest, CycleStepsWrapAndFire)
{
    auto* cycle = new GUIOptionCycle(m_screen, env(), m_screen, -1, recti(0, 0, 600, 40));
    cycle->drop();
    cycle->valueChanged.addHandler(&m_log, &ValueLog::changed);
    // With no values yet there is no current entry to read, and the answer is -1.
    EXPECT_EQ(cycle->getValue(), -1);
    cycle->addValue(L"English", 10);
    cycle->addValue(L"Russian", 20);
    cycle->addValue(L"Other", 30);
    // The first value added becomes the current one without a setIndex call.
    EXPECT_STREQ(cycle->getValueText()->getText(), L"English");

    cycle->setIndex(-1);
    EXPECT_EQ(cycle->getValue(), 30);
    // Too large an index goes to the first entry and is not taken modulo the count: 7 modulo 3
    // would be index 1, value 20, but 10 is expected.
    cycle->setIndex(7);
    EXPECT_EQ(cycle->getValue(), 10);
    EXPECT_TRUE(m_log.values.empty()); // setIndex fires nothing

    cycle->OnEvent(menuKey(MenuLeft));
    EXPECT_EQ(cycle->getValue(), 30); // previous on the first wraps to the last
    cycle->OnEvent(menuKey(MenuRight));
    EXPECT_EQ(cycle->getValue(), 10); // next on the last wraps to the first
    cycle->getNextArea()->click();
    // One value each for the left key, the right key and the click. The setIndex calls above added
    // nothing.
    EXPECT_EQ(m_log.values, (std::vector<irr::s32>{30, 10, 20}));
    EXPECT_STREQ(cycle->getValueText()->getText(), L"Russian");
    // Takes the stored value, not a position: 30 was added third, so the index becomes 2.
    cycle->selectValue(30);
    EXPECT_EQ(cycle->getIndex(), 2);
    EXPECT_EQ(cycle->getPreviousIndex(), 1);
    // The split: left of it steps back, right of it forward.
    EXPECT_LE(cycle->getPreviousArea()->getRelativePosition().LowerRightCorner.X,
              cycle->getNextArea()->getRelativePosition().UpperLeftCorner.X);
}

TEST_F(GUIOptionRowsTest, SliderClampsFiresOnceAndSurvivesAnEmptyRange)
{
    auto* slider = new GUIOptionSlider(m_screen, env(), m_screen, -1, recti(0, 0, 600, 40));
    slider->drop();
    slider->valueChanged.addHandler(&m_log, &ValueLog::changed);
    // Clamped to the top of the range before it is stored and fired, so handlers see 100 and not
    // 150.
    slider->setValue(150);
    EXPECT_EQ(slider->getValue(), 100);
    // The slider already stands at 100, so this fires nothing and the log keeps its single entry.
    // Unlike the cycle's setIndex, setValue does fire when the value changes.
    slider->setValue(100);
    EXPECT_EQ(m_log.values, (std::vector<irr::s32>{100}));
    // At the maximum the filled part is as wide as its outline.
    EXPECT_EQ(slider->getMeter()->getRelativePosition().getWidth(),
              slider->getMeterOutline()->getRelativePosition().getWidth());

    slider->setValue(0);
    // Going from 100 to 0 is a change and is logged too. Emptying the log here leaves only what
    // the keys do.
    m_log.values.clear();
    slider->OnEvent(menuKey(MenuLeft)); // at the minimum: nothing
    EXPECT_TRUE(m_log.values.empty());
    slider->OnEvent(menuKey(MenuRight));
    EXPECT_EQ(slider->getValue(), 1);

    // 60 of 120 pixels into a 0 to 100 meter counts 51: one more than the covered share.
    const irr::s32 left = slider->getMeterOutline()->getAbsolutePosition().UpperLeftCorner.X;
    EXPECT_EQ(slider->valueAtX(left + m_screen->scaled(60)), 51);
    // The same rule at the left edge: no pixels covered is 0, plus one gives 1, not the minimum.
    EXPECT_EQ(slider->valueAtX(left), 1);

    // Minimum and maximum are equal, so the span is 0 and a share worked out by dividing by it
    // would be undefined. The value must stay 5, also when asked for halfway across the meter.
    slider->setRange(5, 5);
    slider->setValue(5);
    EXPECT_EQ(slider->getValue(), 5);
    EXPECT_LE(slider->getMeter()->getRelativePosition().getWidth(), 1); // the engine's least size
    EXPECT_EQ(slider->valueAtX(left + m_screen->scaled(60)), 5);
}

TEST_F(GUIOptionRowsTest, TextButtonFollowsItsLinkedButtonsState)
{
    auto* source = new GUIButton(m_screen, env(), m_screen, -1, recti(0, 0, 100, 40));
    source->drop();
    auto* button = new GUITextButton(m_screen, env(), m_screen, -1, recti(10, 10, 110, 50));
    button->drop();
    // The text button reports the plain button's type name, so code that goes by the name cannot
    // tell the two apart.
    EXPECT_STREQ(button->getTypeName(), "GUIButton");
    EXPECT_EQ(button->getRelativePosition(), recti(10, 10, 110, 50));
    button->setStateSource(source);
    // Only the source changes state. The button takes the pressed colour over in refreshLabel,
    // through the link made above.
    source->setState(GUIButtonState::Pressed);
    button->refreshLabel();
    EXPECT_EQ(button->getLabel()->getColor(), SColor(0xFF323296));
    // Replaces the alpha byte and leaves the colour: FF323296 becomes 80323296. The label shows it
    // at once, without another refreshLabel.
    button->setAlpha(0x80);
    EXPECT_EQ(button->getStateStyle(3).color, SColor(0x80323296));
    EXPECT_EQ(button->getLabel()->getColor(), SColor(0x80323296));
}

TEST_F(GUIOptionRowsTest, MenuButtonGrowsWithLinesAndPulsesItsHighlight)
{
    auto* one = new GUIMenuButton(m_screen, L"Resume", nullptr, env(), m_screen, -1, recti(0, 0, 400, 40));
    one->drop();
    // Has to come before the second button is built, since that one receives this font through its
    // constructor.
    one->getLabelText()->setFont(kFontPath, 20);
    auto* two = new GUIMenuButton(m_screen, L"Two\nlines", one->getLabelText()->getMainFont(), env(), m_screen, -1,
                                  recti(0, 100, 400, 140));
    two->drop();
    // The rectangle passed in is 40 high (100 to 140), and the text has two lines: 2 x 40 = 80.
    EXPECT_EQ(two->getRelativePosition().getHeight(), 80);

    // The highlight shows in the selected state only, breathing between FF and 96.
    GUIButton* highlight = one->getHighlight();
    // The highlight's state is read only after a post-render step, here and again after select().
    one->OnPostRender(0);
    EXPECT_EQ(highlight->getState(), GUIButtonState::Normal);
    one->select();
    one->OnPostRender(0);
    EXPECT_EQ(highlight->getState(), GUIButtonState::Selected);
    EXPECT_EQ(highlight->getStateStyle(2).color, SColor(0xFF2986BC));
    irr::u32 lowest = 255;
    // 120 frames of 1/60 s are two seconds, enough for the pulse to reach its lowest alpha. The
    // lowest sample must be exactly 96 hex, so going below it fails as well.
    for (int i = 0; i < 120; ++i) {
        m_clock.setFrameDelta(1.0f / 60.0f);
        highlight->updateAnimators();
        lowest = std::min(lowest, highlight->getColor().getAlpha());
    }
    EXPECT_EQ(lowest, 0x96u);
    // A confirm on a menu button clicks it.
    int clicks = 0;
    one->onClick = [&](GUIScreen*, GUIButton*) { ++clicks; };
    one->OnEvent(menuKey(MenuConfirm));
    EXPECT_EQ(clicks, 1);
}

TEST_F(GUIOptionRowsTest, DeletableRowReachesItsIconAndClicksOnlyAsTheFocus)
{
    auto* row =
        new GUIMenuOptionCycle(m_screen, L"My level", nullptr, 0, false, env(), m_screen, -1, recti(0, 0, 600, 40));
    row->drop();
    int clicks = 0;
    row->onClick = [&](GUIScreen*, GUIButton*) { ++clicks; };
    row->select();
    ASSERT_EQ(m_screen->getFocusedElement(), row);
    row->OnEvent(menuKey(MenuRight));
    EXPECT_EQ(m_screen->getFocusedElement(), row->getDeleteButton());
    // Not the focus now: a confirm passed up to it does not click.
    row->OnEvent(menuKey(MenuConfirm));
    EXPECT_EQ(clicks, 0);
    // Sent to the icon, because it holds the focus now and has to hand it back to the row.
    row->getDeleteButton()->OnEvent(menuKey(MenuLeft));
    EXPECT_EQ(m_screen->getFocusedElement(), row);
    // The same event that was ignored a moment ago. Only the focus differs, so the count goes from
    // 0 to 1.
    row->OnEvent(menuKey(MenuConfirm));
    EXPECT_EQ(clicks, 1);
}

TEST_F(GUIOptionRowsTest, SubElementLoadsOnceAndRefusesALayoutIncludingItself)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Content/GUI");
    // Builds a layout with two elements: a nested sub-element that loads the given path, and a 300
    // x 200 image that gives the layout a size larger than the nested 10 x 10.
    auto layout = [](const char* inner) {
        return std::string("<irr_gui><element type=\"GUISubElement\"><attributes>"
                           "<string name=\"Name\" value=\"Nested\"/><rect name=\"Rect\" value=\"0, 0, 10, 10\"/>"
                           "<string name=\"GUIPath\" value=\"")
               + inner
               + "\"/></attributes></element>"
                 "<element type=\"GUIImage\"><attributes><rect name=\"Rect\" value=\"0, 0, 300, 200\"/>"
                 "</attributes></element></irr_gui>";
    };
    dir.write("Content/GUI/A.xml", layout("Content/GUI/B.xml"));
    dir.write("Content/GUI/B.xml", layout("Content/GUI/A.xml"));
    // Layouts are read from the disk under the working folder.
    struct WorkingFolder
    {
        // The member initializer of saved runs before this body, so it holds the old folder when
        // the path changes. The destructor puts it back even when an ASSERT leaves the test early,
        // and runs before dir is destroyed, because folder is declared later.
        explicit WorkingFolder(const std::filesystem::path& to) { std::filesystem::current_path(to); }
        ~WorkingFolder() { std::filesystem::current_path(saved); }
        std::filesystem::path saved = std::filesystem::current_path();
    } folder(dir.path());

    auto* sub = new GUISubElement(env(), root(), -1, recti(0, 0, 50, 50));
    sub->drop();
    sub->setGUIPath("Content/GUI/A.xml");
    // A holds B, which would hold A again: refused there, so the chain ends.
    ASSERT_EQ(sub->getChildren().size(), 2u);
    // The nested element comes first in the layout text, so it is the first child, ahead of the
    // image.
    auto* nested = dynamic_cast<GUISubElement*>(*sub->getChildren().begin());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getGUIPath(), "Content/GUI/B.xml");
    auto* innermost = dynamic_cast<GUISubElement*>(*nested->getChildren().begin());
    ASSERT_NE(innermost, nullptr);
    EXPECT_TRUE(innermost->getChildren().empty());
    // The list of files being loaded belongs to the class, not to one element, and must be empty
    // again once the outermost load returns.
    EXPECT_TRUE(GUISubElement::loadingFiles().empty());
    // The largest descendant sets the size; everything loaded is a sub-element.
    EXPECT_EQ(sub->getRelativePosition(), recti(0, 0, 300, 200));
    EXPECT_TRUE(nested->isSubElement());

    // A one-character path changes nothing; the same path does not load twice.
    sub->setGUIPath("x");
    EXPECT_EQ(sub->getGUIPath(), "Content/GUI/A.xml");
    EXPECT_EQ(sub->getChildren().size(), 2u);
    AttributeSet* attributes = createAttributeSet(device()->getVideoDriver());
    // The round trip hands the element the path it already has. A second load would add to the two
    // children.
    sub->serializeAttributes(attributes);
    sub->deserializeAttributes(attributes);
    attributes->drop();
    EXPECT_EQ(sub->getChildren().size(), 2u);
}

} // namespace
