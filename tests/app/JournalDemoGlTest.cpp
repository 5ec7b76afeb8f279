// The journal in the journal glade, played through the whole game on OpenGL: the open book's
// pages fill the middle of the view with paper and the page's ink, and on the creature pages
// the strawberry's model shows lit in its photograph. The frames can be kept through the
// JOURNAL_BOOK_FRAME and JOURNAL_PEDIA_FRAME variables.
#include "CoveredView.h"
#include "JournalFirstPersonGame.h"
#include "characters/CharacterObject.h"
#include "core/util/DrawnTargets.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "levels/SaveManager.h"
#include "render/GlTextureUnit.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <ICursorControl.h>
#include <IEventReceiver.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

    // A level of the page the book shows (offscreen layer 1), as the driver holds it: four
    // bytes a pixel, bottom row first; empty when the level has no picture.
    static std::vector<u8> pageLevel(int level, s32& width, s32& height)
    {
        using LevelParameter = void (*)(GLenum, GLint, GLenum, GLint*);
        using GetImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
        // Looked up through the GL library the engine loaded with its context.
        using GetProc = void* (*)(const GLubyte*);
        auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
        auto proc = [getProc](const char* name) {
            return getProc ? getProc(reinterpret_cast<const GLubyte*>(name)) : nullptr;
        };
        auto levelParameter = reinterpret_cast<LevelParameter>(proc("glGetTexLevelParameteriv"));
        auto getImage = reinterpret_cast<GetImage>(proc("glGetTexImage"));
        video::ITexture* const textures[4] = {game.getScreenManager()->getOffscreenRenderTarget(1), nullptr, nullptr,
                                              nullptr};
        unsigned names[4] = {};
        GlTextureUnit::textureNames(game.getVideoDriver(), textures, names);
        if (!levelParameter || !getImage || names[0] == 0)
            return {};
        GlTextureUnit::bind(0, names[0]);
        GLint w = 0, h = 0;
        levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        std::vector<u8> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        if (!pixels.empty())
            getImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        width = w;
        height = h;
        return pixels;
    }
    // How far a smaller level of the page lies from the page itself: the mean difference of
    // each of its pixels from the average of the block of the full page under it (0 to 255).
    static double levelDeparture(int level)
    {
        s32 fullWidth = 0, fullHeight = 0, width = 0, height = 0;
        const std::vector<u8> full = pageLevel(0, fullWidth, fullHeight);
        const std::vector<u8> small = pageLevel(level, width, height);
        if (full.empty() || small.empty())
            return 255.0;
        const s32 block = 1 << level;
        double sum = 0.0;
        for (s32 y = 0; y < height; ++y)
            for (s32 x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    double mean = 0.0;
                    for (s32 by = 0; by < block; ++by)
                        for (s32 bx = 0; bx < block; ++bx)
                            mean += full[((y * block + by) * fullWidth + x * block + bx) * 4 + c];
                    mean /= block * block;
                    sum += std::abs(mean - small[(y * width + x) * 4 + c]);
                }
        return sum / (width * height * 3.0);
    }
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

// The book samples its page through smaller levels of the page's picture, made again each time
// the page is drawn: far down they still show the page as it is now, after a turn to another
// page as well (levels kept from the first page would show that page on the book).
TEST_F(JournalDemoGlTest, ThePageSmallerLevelsFollowThePageDrawn)
{
    ASSERT_NE(player(), nullptr);
    seconds(0.5);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    for (int turn = 0; turn < 2; ++turn) {
        if (turn > 0) {
            const int from = journal()->currentTab;
            tap(KEY_KEY_E);
            stepUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
            ASSERT_NE(journal()->currentTab, from) << "the book turned";
        }
        seconds(1.0);
        // The picture drawn last is the one the levels were made from on the next draw.
        step();
        EXPECT_LT(levelDeparture(3), 6.0) << "the eighth-size level on tab " << journal()->currentTab;
    }
}

// The book's page is drawn into its target only when what it shows changes: steady frames keep
// the picture drawn last, which is the picture a fresh drawing makes, and a turn of the page, a
// change of tab and an entry under the pointer show on the book in the next frame drawn.
class JournalPageDrawGlTest : public JournalDemoGlTest
{
protected:
    static u32 pageDraws() { return game.getScreenManager()->getOffscreenDrawCount(1); }
    // How far the page the target holds lies from a fresh drawing of it (mean difference of a
    // channel, 0 to 255): the target is made to look undrawn, so the next frame draws it.
    double departureFromFreshPage()
    {
        s32 w = 0, h = 0;
        const std::vector<u8> kept = pageLevel(0, w, h);
        DrawnTargets::forget(game.getScreenManager()->getOffscreenRenderTarget(1));
        const u32 draws = pageDraws();
        step();
        EXPECT_EQ(pageDraws(), draws + 1) << "an undrawn target is drawn";
        const std::vector<u8> fresh = pageLevel(0, w, h);
        if (kept.empty() || kept.size() != fresh.size())
            return 255.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            sum += std::abs(static_cast<int>(kept[i]) - static_cast<int>(fresh[i]));
        return sum / static_cast<double>(kept.size());
    }
    // Steps of a steady book: none of them draws the page.
    void expectSteady(const char* what)
    {
        SCOPED_TRACE(what);
        steps(2);
        const u32 draws = pageDraws();
        steps(8);
        EXPECT_EQ(pageDraws(), draws) << "steady frames keep the page";
        EXPECT_LT(departureFromFreshPage(), 0.01) << "the page kept is the page drawn fresh";
    }
    // The window's shot of an area, as brightness per pixel.
    std::vector<float> shotOf(const core::recti& area)
    {
        video::IImage* shot = fullShot("JOURNAL_PAGE_DRAW_FRAME");
        std::vector<float> out;
        if (!shot)
            return out;
        for (s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
            for (s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x)
                out.push_back(shot->getPixel(static_cast<u32>(x), static_cast<u32>(y)).getLuminance());
        shot->drop();
        return out;
    }
    static double meanDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.empty() || a.size() != b.size())
            return 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            sum += std::abs(a[i] - b[i]);
        return sum / static_cast<double>(a.size());
    }
    // The first card of the page's list that shows and has no focus.
    static GUIButton* unfocusedCard(int tab)
    {
        GUIScrollList* list = journal()->listForTab(tab);
        if (!list)
            return nullptr;
        for (gui::IGUIElement* child : list->getChildren()) {
            auto* card = dynamic_cast<GUIButton*>(child);
            if (card && card->isVisible() && card->getAbsolutePosition().getArea() > 0
                && card->getState() == GUIButtonState::Normal)
                return card;
        }
        return nullptr;
    }
    // Where a point of the page shows in the window (between the window points of the page's
    // corners, as the book shows it).
    static core::position2di onWindow(const core::position2di& onPage)
    {
        const core::position2di topLeft = journal()->pageTopLeftOnScreen;
        const core::position2di size = journal()->pageBottomRightOnScreen - topLeft;
        return {topLeft.X + size.X * onPage.X / GUIScreen::kOffscreenWidth,
                topLeft.Y + size.Y * onPage.Y / GUIScreen::kOffscreenHeight};
    }
    static core::recti onWindow(const core::recti& onPage)
    {
        return {onWindow(onPage.UpperLeftCorner), onWindow(onPage.LowerRightCorner)};
    }
    // The mouse moves to the window point over the middle of a place of the page.
    void pointAtPage(const core::recti& onPage)
    {
        const core::position2di at = onWindow(onPage.getCenter());
        if (gui::ICursorControl* cursor = game.getDevice()->getCursorControl())
            cursor->setPosition(at);
        SEvent move{};
        move.EventType = EET_MOUSE_INPUT_EVENT;
        move.MouseInput.Event = EMIE_MOUSE_MOVED;
        move.MouseInput.X = at.X;
        move.MouseInput.Y = at.Y;
        game.getDevice()->postEventFromUser(move);
    }
};

TEST_F(JournalPageDrawGlTest, ThePageIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    ASSERT_NE(player(), nullptr);
    seconds(0.5);
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Tools);
    expectSteady("the tools page");
    const std::vector<float> tools = shotOf(pages());

    // A turn, and a change of tab by its key: the arriving page is on the book the frame the
    // turn ends, and then rests.
    tap(KEY_KEY_Q);
    ASSERT_TRUE(stepUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0));
    EXPECT_EQ(journal()->currentTab, JournalTab::Map);
    turnTo(JournalTab::Inventory);
    expectSteady("the pack page");
    const std::vector<float> pack = shotOf(pages());
    EXPECT_GT(meanDifference(tools, pack), 5.0) << "another page on the book";

    // An entry under the pointer lights up in the next frame drawn, and the page then rests.
    GUIButton* card = unfocusedCard(JournalTab::Inventory);
    ASSERT_NE(card, nullptr) << "the pack holds a second creature";
    const core::recti cardOnWindow = onWindow(card->getAbsolutePosition());
    const std::vector<float> resting = shotOf(cardOnWindow);
    const u32 before = pageDraws();
    pointAtPage(card->getAbsolutePosition());
    step();
    EXPECT_EQ(pageDraws(), before + 1) << "the page is drawn";
    EXPECT_NE(card->getState(), GUIButtonState::Normal);
    const std::vector<float> hovered = shotOf(cardOnWindow);
    EXPECT_GT(meanDifference(resting, hovered), 3.0) << "the entry shows hovered";
    expectSteady("an entry hovered");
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
