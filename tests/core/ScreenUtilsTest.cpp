/*
 * Covers the conversion of interface sizes to the current screen and a set of rectangle helpers.
 * Scaling depends on the screen height and a reference height kept in the shared run state, so the
 * fixture sets both up before each test and puts them back afterwards. The rectangle helpers get
 * everything they need as arguments.
 */
#include "core/util/ScreenUtils.h"
#include "core/RunState.h"

#include <gtest/gtest.h>

namespace {

class ScreenUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { runState().setScreenSize(1280, 720, 0.0f, 0.0f); }
    void TearDown() override { runState().setScreenSize(1280, 720, 1.0f, 1080.0f); }
};

TEST_F(ScreenUtilsTest, ScalingByScreenHeight)
{
    struct Case
    {
        int height;
        int value;
        int expected;
    };
    // A negative offset scales as the mirror of its positive (10 → 7, -10 → -7).
    const Case cases[] = {
        {720, 30, 20}, {720, 1, 1}, {720, 10, 7}, {720, -10, -7}, {1080, 37, 37}, {1080, -18, -18},
        {1080, 0, 0}, {2160, 15, 30},
    };
    for (const Case& c : cases) {
        runState().setScreenSize(1920, c.height, 0.0f, 0.0f);
        EXPECT_EQ(scaleToScreen(c.value), c.expected) << c.height << " " << c.value;
    }
    runState().setScreenSize(1280, 720, 0.0f, 0.0f);
    // 30.9 scales to 20.6 yet gives 20, so the float version drops the fraction where rounding
    // would give 21.
    EXPECT_EQ(scaleValueToScreen(30.9f), 20);
    EXPECT_EQ(scaleSizeToScreen(30, 60), irr::core::dimension2di(20, 40));
    EXPECT_EQ(scaleRectToScreen(0, 30, 60, 90), irr::core::recti(0, 20, 40, 60));
}

TEST_F(ScreenUtilsTest, ReferenceHeightChangesTheFactor)
{
    runState().setScreenSize(1280, 720, 0.0f, 720.0f);
    // With a reference of 720 on a screen 720 high the factor is 1.
    EXPECT_EQ(scaleToScreen(30), 30);
    runState().setScreenSize(1280, 720, 0.0f, -5.0f); // ignored
    EXPECT_EQ(runState().uiReferenceHeight, 720.0f);
}

TEST_F(ScreenUtilsTest, RenderTargetConversionWithoutOffscreenIsIdentity)
{
    const irr::core::position2di p(123, 45);
    EXPECT_EQ(screenToRenderTarget(p), p);
    EXPECT_EQ(renderTargetToScreen(p), p);
}

TEST_F(ScreenUtilsTest, RectangleHelpers)
{
    using irr::core::recti;
    EXPECT_EQ(lerpRect(recti(0, 0, 10, 10), recti(10, 10, 30, 30), 0.5f), recti(5, 5, 20, 20));
    // The blend factor is clamped to 0 to 1, so -1 gives the first rectangle and 2 the second.
    EXPECT_EQ(lerpRect(recti(0, 0, 10, 10), recti(10, 10, 30, 30), -1.0f), recti(0, 0, 10, 10));
    EXPECT_EQ(lerpRect(recti(0, 0, 10, 10), recti(10, 10, 30, 30), 2.0f), recti(10, 10, 30, 30));

    // Half of the width 11 is taken as 5, so the result runs from 50 - 5 to 50 + 5. Y stays
    // because its flag is false.
    const recti aligned = alignRect(recti(0, 0, 11, 4), irr::core::position2di(50, 0), true, false);
    EXPECT_EQ(aligned.UpperLeftCorner.X, 45);
    EXPECT_EQ(aligned.LowerRightCorner.X, 55);
    EXPECT_EQ(aligned.UpperLeftCorner.Y, 0);
    EXPECT_EQ(aligned.LowerRightCorner.Y, 4);
    EXPECT_EQ(alignRectToRect(recti(0, 0, 10, 10), recti(100, 100, 200, 300), true, true), recti(145, 195, 155, 205));

    // An empty rectangle adds nothing to the union; otherwise (3, 3) would become the upper left
    // corner.
    recti u(3, 3, 3, 3);
    rectUnion(u, recti(10, 10, 20, 20));
    EXPECT_EQ(u, recti(10, 10, 20, 20));
    rectUnion(u, recti(0, 15, 5, 40));
    EXPECT_EQ(u, recti(0, 10, 20, 40));

    const recti r(10, 20, 50, 60);
    EXPECT_EQ(scaleRectBetweenRects(r, recti(0, 0, 100, 100), recti(0, 0, 100, 100), 0, 0), r);
    // The second argument is the target and the third the source: X doubles from 10 to 20, Y
    // halves from 20 to 10.
    EXPECT_EQ(scaleRectBetweenRects(r, recti(0, 0, 200, 50), recti(0, 0, 100, 100), 0, 0), recti(20, 10, 100, 30));
    // Doubling gives (20, 40, 100, 120); the last two arguments then move it left by 100 and up by
    // 50.
    EXPECT_EQ(scaleRectBetweenRects(r, recti(0, 0, 200, 200), recti(0, 0, 100, 100), 1, 2), recti(-80, -10, 0, 70));

    // Here 2 picks the middle of X, (10 + 50) / 2 = 30, and 1 the far edge of Y. An unknown value
    // such as 7 gives 0.
    EXPECT_EQ(rectAnchorPoint(r, 2, 1), irr::core::position2di(30, 60));
    EXPECT_EQ(rectAnchorPoint(r, 0, 7), irr::core::position2di(10, 0));
    EXPECT_EQ(rectSize(r), recti(0, 0, 40, 40));
    // The new height is 25, and its half is taken as 12 around the centre 25, hence 13 to 37. A
    // last argument of 0 leaves the rectangle as it was.
    EXPECT_EQ(scaleRectAboutCenter(recti(0, 0, 100, 50), 0.5f, 1.0f), recti(25, 13, 75, 37));
    EXPECT_EQ(scaleRectAboutCenter(recti(0, 0, 100, 50), 0.5f, 0.0f), recti(0, 0, 100, 50));
    EXPECT_EQ(scaleRectAboutCenter2D(recti(0, 0, 100, 100), irr::core::vector2df(2.0f, 1.0f), 1.0f),
              recti(-50, 0, 150, 100));
    EXPECT_EQ(textureRect(nullptr), recti(0, 0, 0, 0));
    EXPECT_EQ(getTextureOriginalSize(nullptr), irr::core::dimension2du(0, 0));
}

} // namespace
