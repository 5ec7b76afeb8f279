// The physics demo's cutscene played through the whole game on OpenGL: it shows its bars and
// its camera, the skip prompt fills while the skip is held, and the cutscene ends early.
#include "YardGame.h"
#include "gui/GUICutscene.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "objects/CutsceneObject.h"
#include "render/EffectHandler.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace irr;

// At full size, for the skip prompt in its corner to be seen.
class CutsceneGlTest : public test::YardGameTest
{
protected:
    CutsceneGlTest()
    {
        m_width = 1280;
        m_height = 720;
    }
};

TEST_F(CutsceneGlTest, TheCutsceneShowsItsBarsAndPromptAndEndsEarlyWhileTheSkipIsHeld)
{
    auto* cutscene = named<CutsceneObject>("YardCutscene");
    ASSERT_NE(cutscene, nullptr);
    CameraObject* before = currentCamera();
    GUICutscene* bars = game.getScreenManager()->getCutscene();
    ASSERT_NE(bars, nullptr);

    cutscene->start();
    seconds(1.5);
    EXPECT_TRUE(cutscene->isPlaying());
    EXPECT_TRUE(game.getScreenManager()->isCutscenePlaying());
    // The bars slide in as the darkening of the frame's edges.
    EXPECT_GT(bars->getBarProgress(), 0.9f) << "the bars are in";
    EXPECT_NEAR(game.getEffectHandler()->getExtraVignette(), 0.6f, 0.05f);
    ASSERT_NE(currentCamera(), nullptr);
    EXPECT_EQ(std::string(currentCamera()->getName()), "CutsceneCam");

    // Held for most of a second: the prompt fills.
    postKey(KEY_SPACE, true);
    seconds(0.8);
    EXPECT_GT(bars->getPlaybackValue(), 0.5f);
    ASSERT_NE(bars->getSkipPrompt(), nullptr);
    EXPECT_TRUE(bars->getSkipPrompt()->isVisible()) << "the skip prompt shows";
    // The frame with the prompt in its corner, for a look: CUTSCENE_FRAME names the picture to
    // write. The prompt's ring is drawn in white over the darkened edge.
    video::IImage* picture = fullShot("CUTSCENE_FRAME");
    ASSERT_NE(picture, nullptr);
    const core::recti prompt = bars->getSkipPrompt()->getAbsolutePosition();
    int white = 0;
    for (s32 y = prompt.UpperLeftCorner.Y; y < prompt.LowerRightCorner.Y; ++y)
        for (s32 x = prompt.UpperLeftCorner.X; x < prompt.LowerRightCorner.X; ++x) {
            const video::SColor c = picture->getPixel(static_cast<u32>(x), static_cast<u32>(y));
            white += c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200 ? 1 : 0;
        }
    EXPECT_GT(white, 20) << "the prompt's ring shows";
    picture->drop();

    // Held on, the skip is taken: the cutscene ends a second later, well before its 6 s.
    const bool ended = stepUntil([&] { return !cutscene->isPlaying(); }, 2.5);
    postKey(KEY_SPACE, false);
    EXPECT_TRUE(ended) << "skipped before its end";
    seconds(0.5);
    EXPECT_EQ(currentCamera(), before) << "back to the camera before";
    EXPECT_EQ(bars->getPlaybackValue(), 0.0f);
    EXPECT_FALSE(bars->getSkipPrompt()->isVisible());
    EXPECT_FALSE(game.getScreenManager()->isCutscenePlaying());
    seconds(1.0);
    EXPECT_EQ(game.getEffectHandler()->getExtraVignette(), 0.0f) << "the bars are out";
}

} // namespace
