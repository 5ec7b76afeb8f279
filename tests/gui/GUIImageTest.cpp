/*
 * Exercises GUIImage on the null device, along with the free functions for visibility, nine-slice
 * geometry, alpha and alignment. The device tests build small element trees under the
 * environment's root and drop their own references at once, so the raw pointers they keep rely on
 * the tree for their lifetime. Animator behaviour is observed through a log of strings which the
 * probes share and which the element fills from OnPostRender. The nine-slice and alpha tests are
 * plain calculations and need no device.
 */
#include "gui/GUIImage.h"
#include "common/NullDeviceTest.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIElementAnimator.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIScreen.h"

#include <IGUIEnvironment.h>
#include <IGUIStaticText.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using irr::core::recti;

namespace {

class GUIImageTest : public test::NullDeviceTest
{
protected:
    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    irr::gui::IGUIElement* root() const { return env()->getRootGUIElement(); }
    // A null parent means the root element. The returned pointer is borrowed: the caller must not
    // drop it, and it stays valid only while something else, normally the parent, holds the
    // element.
    GUIImage* image(irr::gui::IGUIElement* parent, const recti& rect = recti(0, 0, 100, 100))
    {
        auto* e = new GUIImage(env(), parent ? parent : root(), -1, rect);
        // The Irrlicht base constructor has already added the element to its parent, which took a
        // reference, so giving up the creator's reference here does not destroy it.
        e->drop();
        return e;
    }
};

// Records its updates; finishes on the update numbered finishAt (0: never).
struct ProbeAnimator : GUIElementAnimator
{
    // The log is borrowed and has to outlive the animator, since both update and stop write to it.
    ProbeAnimator(const std::string& name, std::vector<std::string>* log, int finishAt = 0)
        : log(log), finishAt(finishAt)
    {
        setName(name);
    }
    void update(irr::gui::IGUIElement*, bool) override
    {
        log->push_back("update " + m_name);
        // The counter is raised before the comparison, so finishAt 1 finishes on the very first
        // update, while 0 can't match a count that starts at 1.
        if (++updates == finishAt)
            m_finished = true;
        // Runs last, after the update is logged and counted, so a test can change the element's
        // animator list from the middle of an update pass.
        if (onUpdate)
            onUpdate();
    }
    void stop() override { log->push_back("stop " + m_name); }
    std::vector<std::string>* log;
    int finishAt;
    int updates = 0;
    std::function<void()> onUpdate;
};

TEST_F(GUIImageTest, TrulyVisibleLooksAtEveryParentOfBothKinds)
{
    GUIImage* grandparent = image(nullptr);
    // An engine element in the middle: the walk goes through it.
    irr::gui::IGUIStaticText* parent = env()->addStaticText(L"", recti(0, 0, 10, 10), false, false, grandparent);
    GUIImage* child = image(parent);

    EXPECT_TRUE(child->isTrulyVisible());
    grandparent->setVisible(false);
    // isVisible reports just the element's own flag, which hiding the grandparent leaves alone;
    // isTrulyVisible is the one that takes the ancestors into account.
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isTrulyVisible());
    // The free function also accepts a plain engine element, which has no extension to ask, as the
    // null guiExtension below shows.
    EXPECT_FALSE(isTrulyVisible(parent));
    grandparent->setVisible(true);
    parent->setVisible(false);
    EXPECT_FALSE(child->isTrulyVisible());
    EXPECT_TRUE(isTrulyVisible(grandparent));

    EXPECT_EQ(guiExtension(parent), nullptr);
    EXPECT_EQ(guiExtension(child), static_cast<GUIElementExtension*>(child));
    // An element without the extension has nowhere to store the flag and counts as interactive.
    EXPECT_TRUE(isPointerInteractive(parent));
}

TEST_F(GUIImageTest, AnElementThatIsNotPointerInteractiveLetsThePointerThrough)
{
    GUIImage* container = image(nullptr, recti(0, 0, 200, 200));
    GUIImage* inner = image(container, recti(10, 10, 50, 50));
    // (100, 100) lies in the container but outside inner, which ends at 50, so it tests the
    // container alone.
    EXPECT_EQ(root()->getElementFromPoint({100, 100}), container);
    container->setPointerInteractive(false);
    EXPECT_EQ(root()->getElementFromPoint({100, 100}), root());
    // The flag is not inherited: the container is passed over, yet its child still takes the
    // pointer.
    EXPECT_EQ(root()->getElementFromPoint({20, 20}), inner);
}

TEST_F(GUIImageTest, TypeIdsAndNames)
{
    GUIImage* plain = image(nullptr);
    EXPECT_TRUE(hasGUIType(plain, GUI_TYPE_IMAGE));
    EXPECT_STREQ(plain->getTypeName(), "GUIImage");
    auto* screen = new GUIScreen(env(), root(), nullptr, -1, recti(0, 0, 1, 1));
    EXPECT_TRUE(hasGUIType(screen, GUI_TYPE_SCREEN));
    EXPECT_FALSE(hasGUIType(screen, GUI_TYPE_IMAGE)); // ids compare for equality only
    screen->drop();
}

TEST(NineSliceTest, PiecesFollowTheCornerSizeAndItsLimits)
{
    struct Case
    {
        recti dest;
        irr::core::vector2df fractions;
        int border;
        int corner; // expected destination corner size
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, {0.25f, 0.25f}, 0, 25},  // smaller of 200 * 0.25 and 100 * 0.25
        {{10, 20, 210, 120}, {0.0f, 0.0f}, 16, 16}, // pixels win over fractions
        {{0, 0, 30, 100}, {0.0f, 0.0f}, 40, 15},    // never more than half the width
        {{0, 0, 101, 9}, {0.5f, 0.5f}, 0, 4},       // half the height, truncated
    };
    for (const Case& c : cases) {
        const NineSlice s = computeNineSlice(c.dest, {64, 32}, c.fractions, c.border);
        SCOPED_TRACE(c.border);
        // Pieces 0, 4 and 8 are the diagonal of the 3 by 3 grid, so together they fix both cuts on
        // each axis. The corner has the same size in x and y, even when the destination is not
        // square.
        EXPECT_EQ(s.dest[0], recti(c.dest.UpperLeftCorner, c.dest.UpperLeftCorner + irr::core::vector2di(c.corner)));
        EXPECT_EQ(s.dest[4], recti(c.dest.UpperLeftCorner + irr::core::vector2di(c.corner),
                                   c.dest.LowerRightCorner - irr::core::vector2di(c.corner)));
        EXPECT_EQ(s.dest[8], recti(c.dest.LowerRightCorner - irr::core::vector2di(c.corner), c.dest.LowerRightCorner));
        // Column by column: piece 1 is the left column's middle, piece 3 the middle column's top.
        EXPECT_EQ(s.dest[1].UpperLeftCorner.X, c.dest.UpperLeftCorner.X);
        EXPECT_EQ(s.dest[3].UpperLeftCorner.Y, c.dest.UpperLeftCorner.Y);
    }
    // Source cuts apply each fraction to its own axis: 64 * 0.25 = 16 and 32 * 0.5 = 16. Two
    // corners of 16 use up the height of 32, which leaves the centre piece with no height.
    const NineSlice s = computeNineSlice({0, 0, 100, 100}, {64, 32}, {0.25f, 0.5f}, 0);
    EXPECT_EQ(s.source[0], recti(0, 0, 16, 16));
    EXPECT_EQ(s.source[4], recti(16, 16, 48, 16));
    EXPECT_EQ(s.source[8], recti(48, 16, 64, 32));
    EXPECT_EQ(s.dest[0].getWidth(), 25); // min(100 * 0.25, 100 * 0.5)
}

TEST(GUIImageAlphaTest, OpacityCombinesWithTheColourAlpha)
{
    EXPECT_EQ(multiplyAlpha(128, 255), 128u);
    EXPECT_EQ(multiplyAlpha(255, 77), 77u);
    // 128 * 128 / 255 is 64.25, and the fraction is cut off.
    EXPECT_EQ(multiplyAlpha(128, 128), 64u);
    EXPECT_EQ(multiplyAlpha(0, 200), 0u);
}

TEST_F(GUIImageTest, TreeAlphaReachesImagesButNotOtherKinds)
{
    GUIImage* top = image(nullptr);
    auto* nested = new GUIScreen(env(), top, nullptr, -1, recti(0, 0, 10, 10));
    nested->drop();
    GUIImage* inside = image(nested);
    GUIImage* sibling = image(top);
    top->setTreeAlpha(100);
    EXPECT_EQ(top->getOpacity(), 100);
    EXPECT_EQ(sibling->getOpacity(), 100);
    // The screen keeps its own opacity, but the walk goes on through it to the image inside.
    EXPECT_EQ(nested->getOpacity(), 255);
    EXPECT_EQ(inside->getOpacity(), 100);
    // The colour's alpha is scaled by the opacity: 128 * 100 / 255 is 50.2, giving 50.
    EXPECT_EQ(top->effectiveColor(irr::video::SColor(128, 1, 2, 3)).getAlpha(), 50u);
}

TEST_F(GUIImageTest, PlacementOperations)
{
    GUIImage* parent = image(nullptr, recti(0, 0, 1920, 1080));
    GUIImage* e = image(parent, recti(0, 0, 100, 40));
    // Mode 1 aligns to the far edge with the offset counted inwards, x = 1920 - 100 - 10 = 1810;
    // mode 2 centres, y = (1080 - 40) / 2 = 520.
    parent->alignElementTo(e, 1, 2, 10, 0, parent);
    EXPECT_EQ(e->getRelativePosition(), recti(1810, 520, 1910, 560));
    parent->alignElement(e, 0, 1, 5, 6);
    EXPECT_EQ(e->getRelativePosition(), recti(5, 1034, 105, 1074));

    GUIImage* w = image(nullptr, recti(0, 0, 101, 10));
    // Anchor 2 keeps the centre: (101 - 50) / 2 gives a left edge of 25. Anchor 1, used for the
    // height below, keeps the far edge, so the bottom stays at 10 and the top moves to -20.
    w->setWidth(50, 2);
    EXPECT_EQ(w->getRelativePosition(), recti(25, 0, 75, 10));
    w->setHeight(30, 1);
    EXPECT_EQ(w->getRelativePosition(), recti(25, -20, 75, 10));
    w->setWidth(80, 7); // unknown anchor: unchanged
    EXPECT_EQ(w->getRelativePosition().getWidth(), 50);

    GUIImage* p = image(nullptr, recti(0, 0, 101, 20));
    // Half of 101 is taken as 50 on either side of x = 200, so the result is 100 wide. Vertical
    // mode 0 puts the element above the point, with its bottom edge at 100.
    alignElementAtPoint(p, {200, 100}, 2, 0, 0, 0);
    EXPECT_EQ(p->getRelativePosition(), recti(150, 80, 250, 100));
    // The result is relative to the outer rect's corner, not to 500, 500: x = 100 - 10 - 5 = 85
    // and y = (40 - 10) / 2 = 15.
    EXPECT_EQ(alignRectInRect(recti(0, 0, 10, 10), recti(500, 500, 600, 540), 1, 2, 5, 0), recti(85, 15, 95, 25));

    GUIImage* b = image(nullptr, recti(0, 0, 0, 0));
    b->setRelativePosition(recti(3, 4, 13, 14));
    // This query also stores the base, so it has to come before moveBy for the restore to return
    // to the unmoved place.
    EXPECT_EQ(b->getBaseRect(), recti(3, 4, 13, 14)); // a zero base is taken when first asked
    b->moveBy({10, 10});
    b->restoreBaseRect();
    EXPECT_EQ(b->getRelativePosition(), recti(3, 4, 13, 14));
    b->moveOutsideTopLeft();
    EXPECT_EQ(b->getRelativePosition(), recti(-20, -20, -10, -10));
}

TEST_F(GUIImageTest, AnimatorsUpdateInOrderAndLeaveOnceFinished)
{
    GUIImage* e = image(nullptr);
    std::vector<std::string> log;
    auto* a = new ProbeAnimator("a", &log, 1);
    auto* b = new ProbeAnimator("b", &log);
    e->addAnimator(a);
    e->addAnimator(b);
    a->drop();
    b->drop();
    // b's update removes a second one named "b": stopped, and nothing attached.
    auto* again = new ProbeAnimator("b", &log);
    // Adding a name that is already attached acts as a toggle: the old "b" is stopped and removed,
    // and the new one is not kept, leaving only a.
    e->addAnimator(again);
    again->drop();
    EXPECT_EQ(e->getAnimatorCount(), 1u);
    EXPECT_EQ(log, std::vector<std::string>({"stop b"}));

    log.clear();
    auto* c = new ProbeAnimator("c", &log);
    auto* d = new ProbeAnimator("d", &log);
    e->addAnimator(c);
    e->addAnimator(d);
    c->drop();
    d->drop();
    // c removes d during its own update: d is not updated afterwards.
    c->onUpdate = [e, d] { e->removeAnimator(d); };
    e->OnPostRender(0);
    // The log has no "stop d": removeAnimator detaches without calling stop, unlike the clash of
    // names above.
    EXPECT_EQ(log, std::vector<std::string>({"update a", "update c"}));
    EXPECT_EQ(e->getAnimatorCount(), 1u); // a finished and left

    // An empty name matches nothing here; it is no wildcard.
    e->removeAnimatorsNamed("");
    EXPECT_EQ(e->getAnimatorCount(), 1u);
    e->removeAnimatorsNamed("c");
    EXPECT_EQ(e->getAnimatorCount(), 0u);
}

TEST_F(GUIImageTest, ClicksReachTheCallbackOnlyInsideAndWhenEnabled)
{
    GUIImage* parent = image(nullptr, recti(0, 0, 300, 300));
    GUIImage* e = image(parent, recti(10, 10, 60, 60));
    int clicks = 0;
    e->setClickCallback([&clicks](GUIImage*) { ++clicks; });
    auto release = [](int x, int y) {
        irr::SEvent ev{};
        ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
        ev.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
        ev.MouseInput.X = x;
        ev.MouseInput.Y = y;
        return ev;
    };
    // The element spans 10 to 60 and its parent sits at the origin, so 60 is the last coordinate
    // inside and 61 the first outside.
    EXPECT_TRUE(e->OnEvent(release(60, 60))); // edges count
    EXPECT_FALSE(e->OnEvent(release(61, 30)));
    e->setEnabled(false);
    EXPECT_FALSE(e->OnEvent(release(30, 30)));
    EXPECT_EQ(clicks, 1);
    // The position is recorded even from the release that the disabled element refused.
    EXPECT_EQ(e->getLastMousePos(), irr::core::position2di(30, 30));
}

TEST_F(GUIImageTest, AttributesRoundTrip)
{
    GUIImage* e = image(nullptr, recti(1, 2, 30, 40));
    e->setTexturePath("Content/GUI/Accent.png");
    ASSERT_NE(e->getImage(), nullptr);
    e->setColor(irr::video::SColor(200, 10, 20, 30));
    e->setScaleImage(false);
    AttributeSet* attributes = createAttributeSet(driver());
    e->serializeAttributes(attributes);
    EXPECT_FALSE(attributes->existsAttribute("OverrideTextureFPS")); // no animation path

    GUIImage* copy = image(nullptr);
    copy->deserializeAttributes(attributes);
    EXPECT_EQ(copy->getRelativePosition(), recti(1, 2, 30, 40));
    EXPECT_EQ(copy->getTexturePath(), "Content/GUI/Accent.png");
    // Both elements hold the same pointer because the driver caches textures by name and hands out
    // the loaded one again.
    EXPECT_EQ(copy->getImage(), e->getImage());
    EXPECT_EQ(copy->getColor(), irr::video::SColor(200, 10, 20, 30));
    EXPECT_FALSE(copy->isImageScaled());

    // A path from a file that leaves the content folder is refused.
    attributes->setAttribute("TexturePath", "../outside.png");
    GUIImage* refused = image(nullptr);
    refused->deserializeAttributes(attributes);
    EXPECT_EQ(refused->getImage(), nullptr);
    attributes->drop();

    e->setTexturePath("");
    EXPECT_EQ(e->getImage(), nullptr);
    EXPECT_EQ(e->getTexturePath(), "");
    e->setTexturePath("Content/GUI/Missing.png");
    EXPECT_EQ(e->getTexturePath(), "");
}

TEST_F(GUIImageTest, StateStylesOutOfRangeGiveTheFirst)
{
    GUIImage* e = image(nullptr);
    // Writing through the returned reference marks style 0 alone, so a true flag from index 6 or
    // -1 can only have come from there, while index 3 has a style of its own.
    e->getStateStyle(0).hasColor = true;
    EXPECT_TRUE(e->getStateStyle(6).hasColor);
    EXPECT_TRUE(e->getStateStyle(-1).hasColor);
    EXPECT_FALSE(e->getStateStyle(3).hasColor);
}

TEST_F(GUIImageTest, DrawOnlyDrawsButStaysInvisibleBetweenFrames)
{
    GUIImage* e = image(nullptr);
    std::vector<std::string> log;
    auto* a = new ProbeAnimator("a", &log);
    e->addAnimator(a);
    a->drop();
    int draws = 0;
    e->setPreDrawCallback([&draws](GUIImage*) { ++draws; });
    e->setDrawOnly(true);
    // The pre-draw callback runs although the element reports itself invisible; that same
    // invisibility keeps OnPostRender from updating its animators.
    e->draw();
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(e->isVisible());
    e->OnPostRender(0);
    EXPECT_TRUE(log.empty());
}

} // namespace
