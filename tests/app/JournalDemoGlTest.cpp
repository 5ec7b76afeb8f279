// The journal in the journal glade, played through the whole game on OpenGL: the open book's
// pages fill the middle of the view with paper and the page's ink, and on the creature pages
// the strawberry's model shows lit in its photograph. The frames can be kept through the
// JOURNAL_BOOK_FRAME and JOURNAL_PEDIA_FRAME variables.
#include "CoveredView.h"
#include "JournalFirstPersonGame.h"
#include "characters/CharacterObject.h"
#include "gui/GUIImage.h"
#include "hud/journal/JournalScreen.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IEventReceiver.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using test::partIn;

using namespace irr;

constexpr const char* kGlade = "Content/Levels/JournalDemo.irr";
constexpr const char* kStrawberry = "Content/Definitions/Bugs/Strawberry.xml";

class JournalDemoGlTest : public test::JournalFirstPersonTest
{
protected:
    JournalDemoGlTest() { m_level = kGlade; }

    // The window rectangle of the book's pages, as the journal projects them.
    static core::recti pages()
    {
        return core::recti(journal()->pageTopLeftOnScreen, journal()->pageBottomRightOnScreen);
    }
    // The pages' paper under the journal's own light: a mid, warm, unsaturated colour.
    static bool paper(const video::SColor& c)
    {
        const u32 r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return r + g + b > 270 && r + 10 >= b && r < b + 70;
    }
    // Ink, headers and stickers on the paper: anything plainly darker or more coloured.
    static bool marked(const video::SColor& c) { return !paper(c) && test::isCovered(c); }
    // The strawberry's red body, lit.
    static bool berryRed(const video::SColor& c) { return c.getRed() > 120 && c.getRed() > c.getGreen() * 2; }
};

TEST_F(JournalDemoGlTest, TheOpenBookShowsItsPagesTheRightWayUp)
{
    ASSERT_NE(player(), nullptr);
    seconds(0.5);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    video::IImage* shot = fullShot("JOURNAL_BOOK_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5) << "not mostly background";
    const core::recti area = pages();
    ASSERT_GT(area.getArea(), m_width * m_height / 4) << "the book fills the middle of the view";
    EXPECT_GT(partIn(shot, area, paper), 0.3) << "the pages' paper";
    EXPECT_GT(partIn(shot, area, marked), 0.03) << "with something written on it";
    // The header band runs along the top of the left page, not the bottom: the page
    // stands the right way up.
    const s32 w = area.getWidth(), h = area.getHeight();
    const core::recti top(area.UpperLeftCorner + core::vector2di(w / 20, h / 50),
                          area.UpperLeftCorner + core::vector2di(w * 9 / 20, h / 12));
    const core::recti bottom(top.UpperLeftCorner.X, area.LowerRightCorner.Y - h / 12, top.LowerRightCorner.X,
                             area.LowerRightCorner.Y - h / 50);
    EXPECT_GT(partIn(shot, top, marked), partIn(shot, bottom, marked) + 0.2) << "the band on top";
    shot->drop();
}

TEST_F(JournalDemoGlTest, TheCreaturePageShowsTheScannedModelLit)
{
    ASSERT_NE(player(), nullptr);
    seconds(0.5);
    EXPECT_TRUE(game.getSaveManager()->isScanned(kStrawberry)) << "the glade knows the strawberry";
    openJournal();
    ASSERT_NE(journal(), nullptr);
    for (int turns = 0; journal()->currentTab != JournalTab::Pedia && turns < 7; ++turns) {
        tap(journal()->currentTab > JournalTab::Pedia ? KEY_KEY_Q : KEY_KEY_E);
        stepUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
    }
    ASSERT_EQ(journal()->currentTab, JournalTab::Pedia);
    seconds(1.0);
    video::IImage* shot = fullShot("JOURNAL_PEDIA_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5) << "not mostly background";
    // The photograph on the right page: the right half of the book's page area.
    const core::recti area = pages();
    const core::recti right(area.getCenter().X, area.UpperLeftCorner.Y, area.LowerRightCorner.X,
                            area.LowerRightCorner.Y);
    EXPECT_GT(partIn(shot, right, berryRed), 0.005) << "the strawberry, lit, not a silhouette";
    shot->drop();
    // The photograph itself: the model stands in the middle of the preview picture, its red
    // body lit over the area's green (a silhouette would be black, a missing model green).
    video::ITexture* preview = journal()->getPreviewTexture();
    ASSERT_NE(preview, nullptr);
    video::IImage* photo = game.getVideoDriver()->createImage(preview, {0, 0}, preview->getSize());
    ASSERT_NE(photo, nullptr);
    const core::dimension2du size = photo->getDimension();
    const core::recti middle(size.Width * 3 / 8, size.Height * 3 / 8, size.Width * 5 / 8, size.Height * 5 / 8);
    EXPECT_GT(partIn(photo, middle,
                     [](const video::SColor& c) {
                         return c.getRed() > 20 && c.getRed() > c.getGreen() * 2 && c.getRed() > c.getBlue() * 2;
                     }),
              0.05)
        << "the strawberry in the photograph";
    photo->drop();
}

} // namespace
