/*
 * Draws hand-made grass blades through the real shader into an offscreen image and judges the
 * result by counting coloured pixels. A test adds patches with addPatch, finds the screen columns
 * of a blade with column, calls draw and counts with countIn between those columns. Placement is
 * bypassed: patches go straight into the grass object's grid, which is marked as built. Frame
 * state, effect handler and character source are global, so TearDown resets them before the device
 * closes.
 */
#include "common/FrameClock.h"
#include "common/GlShaderStage.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderConstants.h"
#include "visuals/GrassObject.h"
#include "visuals/VisualsServices.h"

#include <CMeshBuffer.h>
#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

struct GrassDrawAccess
{
    static std::vector<std::vector<GrassPatch*>>& grid(GrassObject& g) { return g.m_grid; }
    // These tests never call buildPatches, so the flag is set by hand for the patches they insert.
    static void setBuilt(GrassObject& g) { g.m_built.store(true); }
};

namespace {

// Two blades through the grass shader on OpenGL (Mesa under Xvfb), seen from 5 units away:
// the left one at x = -1, the right one at x = 1, each 1 wide and 1 tall.
class GrassGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_stage.open())
            GTEST_SKIP() << "no OpenGL device";
        m_driver = m_stage.device->getVideoDriver();
        m_smgr = m_stage.device->getSceneManager();
        setObjectEffectHandler(m_stage.effects);
        // Looks straight along z from half the height of a blade, so the blades at z = 0 face the
        // camera.
        m_camera = m_smgr->addCameraSceneNode(nullptr, {0, 0.5f, -5}, {0, 0.5f, 0});
        // Matches the 320 x 240 target used by draw, so the blades keep their proportions.
        m_camera->setAspectRatio(320.0f / 240.0f);
        // Pins the time, so that frames don't depend on the real clock.
        m_clock.setTimeMs(1000);
        grass = new GrassObject(m_smgr->getRootSceneNode(), m_smgr);
        grass->drop();
        GrassObject::grassQuality = 3;
        grass->getMaterial(0).Lighting = false;
        video::IImage* image = m_driver->createImage(video::ECF_A8R8G8B8, {16, 16});
        // Plain opaque green lets countIn find untinted blades by their green channel alone.
        image->fill(video::SColor(255, 0, 255, 0));
        grass->getMaterial(0).setTexture(0, m_driver->addTexture("grassGreen", image));
        image->drop();
        GrassDrawAccess::setBuilt(*grass);
    }
    // Everything reset here outlives the fixture. The effect handler belongs to the stage, so it
    // is unregistered before the stage closes.
    void TearDown() override
    {
        runState().runtimeActive = false;
        visualsServices().grassCharacters = nullptr;
        GrassObject::sharedCharacters().clear();
        shaderFrame().viewProj.makeIdentity();
        renderEnvironment() = RenderEnvironment();
        setObjectEffectHandler(nullptr);
        m_stage.close();
    }

    // One quad per root facing the camera; colour is the splat tint, distanceClass the
    // binormal's z.
    GrassPatch* addPatch(const std::vector<core::vector3df>& roots, const std::vector<f32>& classes,
                         u32 colour = 0x00FFFFFF)
    {
        // Keeps a single row in the grid; further calls append their patches to it.
        auto& grid = GrassDrawAccess::grid(*grass);
        grid.resize(1);
        auto* patch = new GrassPatch();
        patch->buffer = new scene::SMeshBufferTangents();
        for (std::size_t t = 0; t < roots.size(); ++t) {
            const core::vector3df r = roots[t];
            // The order is root, bottom1, top1, top2, bottom2. A root at x = -1 gives a blade from
            // x = -1.5 to -0.5 and from y = 0 to 1.
            patch->blades.push_back({r, r + core::vector3df(-0.5f, 0, 0), r + core::vector3df(-0.5f, 1, 0),
                                     r + core::vector3df(0.5f, 1, 0), r + core::vector3df(0.5f, 0, 0)});
            const GrassBlade& b = patch->blades.back();
            // Taken before the four corners are added, so it is the index of this blade's first
            // vertex: 0 for the first blade, 4 for the second.
            const u16 first = static_cast<u16>(patch->buffer->Vertices.size());
            const core::vector3df corners[4] = {b.bottom1, b.top1, b.top2, b.bottom2};
            // The bottom corners get weight 0 and the top corners 1, so bending moves the tip
            // while the foot stays in place.
            const f32 bend[4] = {0, 1, 1, 0};
            const core::vector2df uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            // The tangent slot carries the blade's root, the same for all four corners, and the
            // binormal carries the bend twice and then the distance class. There must be one class
            // for each root.
            for (int c = 0; c < 4; ++c)
                patch->buffer->Vertices.push_back(video::S3DVertexTangents(corners[c], {0, 1, 0}, video::SColor(colour),
                                                                           uv[c], r, {bend[c], bend[c], classes[t]}));
            // Twelve indices make two triangles for each side: 1, 2, 0 is 0, 2, 1 reversed, and 2,
            // 3, 0 is 0, 3, 2 reversed. The blade therefore shows whichever side is culled.
            for (u16 i : {0, 2, 1, 0, 3, 2, 1, 2, 0, 2, 3, 0})
                patch->buffer->Indices.push_back(static_cast<u16>(first + i));
        }
        patch->buffer->recalculateBoundingBox();
        grid[0].push_back(patch);
        return patch;
    }

    // The grass drawn on black into a 320 x 240 target; the caller drops the image.
    video::IImage* draw()
    {
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "grassFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        // Nothing is cleared here because setRenderTarget clears the colour and depth of the
        // target itself.
        m_driver->beginScene(false, false);
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        // The scene manager's drawAll isn't used, so the camera's position and matrices are
        // brought up to date by hand. The combined matrix for the shaders is read only after that.
        m_camera->updateAbsolutePosition();
        m_camera->render();
        shaderFrame().viewProj = m_camera->getProjectionMatrix() * m_camera->getViewMatrix();
        grass->render();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // With both flags false the image copies the pixels, so it stays valid after the
            // texture is unlocked and removed.
            image = m_driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        // Each draw makes its own target, so a test can draw several times under the same name.
        m_driver->removeTexture(target);
        return image;
    }

    // Pixels of the blade colour in the screen columns of a world x band (any row).
    static u32 countIn(video::IImage* image, s32 fromColumn, s32 toColumn, bool red = false)
    {
        u32 count = 0;
        for (s32 x = fromColumn; x < toColumn; ++x)
            for (u32 y = 0; y < image->getDimension().Height; ++y) {
                const video::SColor p = image->getPixel(static_cast<u32>(x), y);
                const u32 main = red ? p.getRed() : p.getGreen();
                const u32 other = red ? p.getGreen() : p.getRed();
                // The main channel must be bright and clearly stronger than the other one. The
                // black background fails the first test, and white fails the second, as 255 is not
                // above 255 + 50. Blue is ignored.
                if (main > 100 && main > other + 50)
                    ++count;
            }
        return count;
    }
    // Projects a point at z = 0 through the camera's current matrices, so the camera must have
    // been rendered once before; the tests do this before asking for columns.
    s32 column(f32 x) const
    {
        return m_smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition({x, 0.5f, 0}, m_camera).X;
    }

    GlShaderStage m_stage;
    test::FrameClock m_clock;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera = nullptr;
    GrassObject* grass = nullptr;
};

TEST_F(GrassGlTest, TuftsBeyondTheirDistanceClassVanishAndAFadedPatchThinsOut)
{
    // Both roots are about 5.1 units from the camera: well within class 1000 and well beyond class
    // 2.
    GrassPatch* patch = addPatch({{-1, 0, 0}, {1, 0, 0}}, {1000.0f, 2.0f});
    m_camera->render();
    // The bands span 0.6 units inside blades 1 unit wide, which keeps the blade edges out of the
    // count.
    const s32 left0 = column(-1.3f), left1 = column(-0.7f), right0 = column(0.7f), right1 = column(1.3f);
    video::IImage* image = draw();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(countIn(image, left0, left1), 500u) << "a tuft within its distance class shows";
    EXPECT_EQ(countIn(image, right0, right1), 0u) << "one farther than its class shrinks into its root";
    image->drop();

    patch->current = 0.4f; // fade 0.352: the alpha test cuts the whole blade
    image = draw();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(countIn(image, left0, left1), 0u);
    image->drop();
}

TEST_F(GrassGlTest, ASplatTintsTheBladeAndACharacterPressesItDown)
{
    // The colour has full alpha, unlike addPatch's default with alpha 0, which leaves the green
    // texture visible. Counting red thus shows that the tint replaced the green.
    addPatch({{-1, 0, 0}}, {1000.0f}, 0xFFFF0000);
    m_camera->render();
    const s32 left0 = column(-1.3f), left1 = column(-0.7f);
    video::IImage* image = draw();
    ASSERT_NE(image, nullptr);
    // Serves as the measure for the second frame, so the test needs no fixed pixel count for a
    // pressed blade.
    const u32 upright = countIn(image, left0, left1, true);
    EXPECT_GT(upright, 500u) << "a full-strength red splat";
    image->drop();

    // Switched on after the first frame, so that frame shows the blade without a character.
    runState().runtimeActive = true;
    visualsServices().grassCharacters = [](std::vector<GrassCharacter>& out) {
        const core::vector3df foot(-1.0f, 0.0f, 0.0f);
        // The box reaches 0.5 in each direction from the foot at the blade's root, so it spans the
        // blade's full width and its lower half.
        out.push_back({nullptr, foot, core::aabbox3df(foot - core::vector3df(0.5f), foot + core::vector3df(0.5f))});
    };
    // Gives the second frame a length of 16 ms, set before draw so that the grass sees it while
    // rendering.
    m_clock.setFrameDelta(0.016f);
    image = draw();
    ASSERT_NE(image, nullptr);
    EXPECT_LT(countIn(image, left0, left1, true), upright / 2) << "the pressed blade lies low and leans away";
    image->drop();
}

} // namespace
