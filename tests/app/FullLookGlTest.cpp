// The demo level in the full look (three sun cascades, ambient occlusion, bloom and vignette,
// motion blur, depth of field), drawn by the running game on OpenGL and held against a
// reference picture, so that making the look cheaper cannot change it unseen.
//
// The reference is tests/app/data/FullLook.png, a quarter-size copy of the frame. To make it
// again after the level or the look changed on purpose, run from the repository's root:
//   MUNCHKITS_WRITE_REFERENCE=1 xvfb-run -a -s "-screen 0 1280x720x24" \
//       build/tests/test_app_gl --gtest_filter='FullLookGlTest.*'
#include "GlGame.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace irr;

namespace {

constexpr const char* kReference = "tests/app/data/FullLook.png";
constexpr u32 kWidth = 1280, kHeight = 720, kShrink = 4;

const std::string kFullLook = "<bool name=\"Graphics_Shadows\" value=\"true\" />\n"
                              "<int name=\"Graphics_ShadowDistance\" value=\"2\" />\n"
                              "<int name=\"Graphics_ShadowQuality\" value=\"1024\" />\n"
                              "<int name=\"Graphics_AOQuality\" value=\"1\" />\n"
                              "<bool name=\"Graphics_BloomVignette\" value=\"true\" />\n"
                              "<bool name=\"Graphics_MotionBlur\" value=\"true\" />\n"
                              "<bool name=\"Graphics_DOF\" value=\"true\" />\n";

// Stops every animator and hides what moves, by animator or by a dynamic body: where a moving
// node stands depends on how long the level ran before the picture.
void removeAnimators(scene::ISceneNode* node)
{
    auto* physics = dynamic_cast<PhysicsObject*>(node);
    const bool moves = (!node->getAnimators().empty() && node->getType() != scene::ESNT_CAMERA)
                       || (physics && physics->getRigidDynamic());
    if (moves)
        node->setVisible(false);
    node->removeAnimators();
    for (scene::ISceneNode* child : node->getChildren())
        removeAnimators(child);
}

// The frame the effect handler draws, shrunk by kShrink on each side (a box filter).
video::IImage* drawShrunkFrame(EffectHandler* effects, video::IVideoDriver* driver)
{
    video::ITexture* target = driver->addRenderTargetTexture({kWidth, kHeight}, "lookFrame", video::ECF_A8R8G8B8);
    if (!target)
        return nullptr;
    effects->setFrameTarget(target);
    // The second frame's motion blur sees the same view as the first: a still camera.
    for (int i = 0; i < 2; ++i) {
        driver->beginScene(false, false);
        effects->renderOffscreenPass();
        effects->render();
        driver->endScene();
    }
    effects->setFrameTarget(nullptr);
    video::IImage* image = nullptr;
    if (const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY))) {
        const core::dimension2du small(kWidth / kShrink, kHeight / kShrink);
        image = driver->createImage(video::ECF_A8R8G8B8, small);
        for (u32 y = 0; y < small.Height; ++y)
            for (u32 x = 0; x < small.Width; ++x) {
                u32 sum[3] = {};
                for (u32 dy = 0; dy < kShrink; ++dy)
                    for (u32 dx = 0; dx < kShrink; ++dx) {
                        const u32 row = y * kShrink + dy;
                        const video::SColor c(pixels[row * kWidth + x * kShrink + dx]);
                        sum[0] += c.getRed();
                        sum[1] += c.getGreen();
                        sum[2] += c.getBlue();
                    }
                const u32 n = kShrink * kShrink;
                image->setPixel(x, y, video::SColor(255, sum[0] / n, sum[1] / n, sum[2] / n));
            }
        target->unlock();
    }
    driver->removeTexture(target);
    return image;
}

struct Difference
{
    double mean = 0.0;    // mean absolute difference per channel
    double outliers = 0.0; // share of pixels with a channel more than 24 apart
};

Difference compare(video::IImage* a, video::IImage* b)
{
    Difference d;
    const core::dimension2du size = a->getDimension();
    u32 far = 0;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            const video::SColor p = a->getPixel(x, y), q = b->getPixel(x, y);
            const int dr = std::abs(static_cast<int>(p.getRed()) - static_cast<int>(q.getRed()));
            const int dg = std::abs(static_cast<int>(p.getGreen()) - static_cast<int>(q.getGreen()));
            const int db = std::abs(static_cast<int>(p.getBlue()) - static_cast<int>(q.getBlue()));
            d.mean += dr + dg + db;
            far += (dr > 24 || dg > 24 || db > 24) ? 1u : 0u;
        }
    const double pixels = static_cast<double>(size.Width) * size.Height;
    d.mean /= pixels * 3.0;
    d.outliers = far / pixels;
    return d;
}

class FullLookGlTest : public ::testing::Test
{
protected:
    void TearDown() override { test::stopGlGame(); }
    test::TempDir settings;
};

TEST_F(FullLookGlTest, TheDemoLevelKeepsItsFullLook)
{
    ASSERT_EQ(test::startGlGame(settings.path().string(), test::glWindowEntries(kWidth, kHeight) + kFullLook), 0);
    ASSERT_TRUE(test::enterLevel("Content/Levels/Demo.irr"));
    IrrlichtDevice* device = game.getDevice();
    video::IVideoDriver* driver = device->getVideoDriver();
    EffectHandler* effects = game.getEffectHandler();
    ASSERT_EQ(driver->getDriverType(), video::EDT_OPENGL);
    // A still scene seen from a fixed place: the picture does not depend on how long the
    // level took to load.
    scene::ISceneManager* smgr = game.getSceneManager();
    removeAnimators(smgr->getRootSceneNode());
    smgr->addCameraSceneNode(nullptr, {8.0f, 24.0f, -14.0f}, {0.0f, 10.0f, 0.0f}, -1, true)->setFarValue(400.0f);
    smgr->getActiveCamera()->updateAbsolutePosition();

    video::IImage* full = drawShrunkFrame(effects, driver);
    ASSERT_NE(full, nullptr);
    EXPECT_GT(effects->getShadowDrawCount(), 0u) << "the level's nodes joined the shadow casters";
    // This run's frame, to look at beside the reference when they differ.
    const std::string seen = (std::filesystem::temp_directory_path() / "FullLook-seen.png").string();
    driver->writeImageToFile(full, seen.c_str());
    const bool write = std::getenv("MUNCHKITS_WRITE_REFERENCE") != nullptr;
    if (write) {
        EXPECT_TRUE(driver->writeImageToFile(full, kReference));
    } else {
        video::IImage* reference = driver->createImageFromFile(kReference);
        ASSERT_NE(reference, nullptr) << kReference;
        ASSERT_EQ(reference->getDimension(), full->getDimension());
        const Difference d = compare(full, reference);
        EXPECT_LT(d.mean, 3.0) << "the frame drifted from the reference; it is in " << seen;
        EXPECT_LT(d.outliers, 0.02) << "parts of the frame changed; it is in " << seen;
        RecordProperty("mean_difference", std::to_string(d.mean));
        RecordProperty("outlier_share", std::to_string(d.outliers));
        reference->drop();
    }

    // The look is there at all: without its effects the frame is another picture.
    effects->setShadowsEnabled(false);
    for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
        effects->setPostEffectEnabled(group, false);
    video::IImage* plain = drawShrunkFrame(effects, driver);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(compare(full, plain).mean, 3.0);
    full->drop();
    plain->drop();
}

} // namespace
