// The objective panel the loading frames draw: hidden to focus and input outside its draw,
// its line placed for the screen, and no inverted rectangle on a narrow window.
#include "hud/ObjectivePanel.h"

#include "core/util/ScreenUtils.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"

#include <gtest/gtest.h>

namespace {

class ObjectivePanelTest : public test::GUITest
{
protected:
    ObjectivePanel* makePanel()
    {
        auto* panel = new ObjectivePanel(env(), root());
        panel->drop();
        return panel;
    }
};

TEST_F(ObjectivePanelTest, ItCountsAsVisibleOnlyInsideItsOwnDraw)
{
    ObjectivePanel* panel = makePanel();
    EXPECT_FALSE(panel->isVisible());
    std::vector<bool> seen;
    panel->getBackground()->setPreDrawCallback(
        [&seen, panel](irr::gui::IGUIElement*) { seen.push_back(panel->isVisible()); });
    panel->draw();
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_FALSE(panel->isVisible());

    // Hidden on request: its draw draws nothing, and it stays hidden afterwards too.
    panel->setVisible(false);
    panel->draw();
    EXPECT_EQ(seen.size(), 1u);
    panel->setVisible(true);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->wantsVisible());
    // The whole GUI's draw shows it as well, and leaves it hidden again.
    env()->drawAll();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ObjectivePanelTest, TheLineIsCentredInTheUpperScreenInWhiteOverABlackShadow)
{
    ObjectivePanel* panel = makePanel();
    GUIFreeTypeText* text = panel->getObjectiveText();
    GUIFreeTypeText* shadow = panel->getObjectiveShadow();
    ASSERT_TRUE(text && shadow);
    // 1280 x 720: a tenth is (128, 72); 486 reference pixels are 324, 30 are 20, 192 are 128.
    EXPECT_EQ(text->getAbsolutePosition(), irr::core::recti(452, 92, 828, 220));
    const irr::s32 s3 = scaleToScreen(3);
    EXPECT_EQ(shadow->getAbsolutePosition(), text->getAbsolutePosition() + irr::core::position2di(s3, s3));
    EXPECT_EQ(text->getColor(), irr::video::SColor(255, 255, 255, 255));
    EXPECT_EQ(shadow->getColor(), irr::video::SColor(255, 0, 0, 0));
    EXPECT_STREQ(text->getText(), L"");
}

TEST_F(ObjectivePanelTest, ARebuildPlacesTheLineForTheNewScreenSize)
{
    ObjectivePanel* panel = makePanel();
    runState().screenWidth = 1920;
    runState().screenHeight = 1080;
    panel->rebuildLayout();
    // One background and its two texts: the old ones went.
    EXPECT_EQ(panel->getChildren().size(), 1u);
    EXPECT_EQ(panel->getBackground()->getChildren().size(), 2u);
    EXPECT_EQ(panel->getObjectiveText()->getAbsolutePosition(), irr::core::recti(678, 138, 1242, 330));
    EXPECT_EQ(panel->getBackground()->getAbsolutePosition(), irr::core::recti(0, 0, 1920, 1080));
}

TEST_F(ObjectivePanelTest, ANarrowWindowGivesTheLineNoWidthInsteadOfAnInvertedOne)
{
    struct Case
    {
        int width, height;
    };
    for (const Case& c : {Case{800, 720}, Case{700, 720}, Case{720, 1280}, Case{811, 720}}) {
        runState().screenWidth = c.width;
        runState().screenHeight = c.height;
        const irr::core::recti r = ObjectivePanel::textRect();
        EXPECT_GE(r.getWidth(), 0) << c.width << "x" << c.height;
        EXPECT_TRUE(r.isValid()) << c.width << "x" << c.height;
    }
    // Just wide enough (about 1.13 : 1) keeps a narrow line.
    runState().screenWidth = 830;
    runState().screenHeight = 720;
    EXPECT_GT(ObjectivePanel::textRect().getWidth(), 0);
}

} // namespace
