#include "common/GlShaderStage.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "scene/SplineObject.h"
#include "visuals/LineMesh.h"
#include "visuals/VisualsServices.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// A path line drawn with the game's particle shader on OpenGL (Mesa under Xvfb).
class LineMeshGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_stage.open())
            GTEST_SKIP() << "no OpenGL device";
        m_device = m_stage.device;
        m_effects = m_stage.effects;
        m_shaders = m_stage.shaders;
        m_driver = m_device->getVideoDriver();
        visualsServices().shaderMaterial = [this](int index) { return m_shaders->getShaderMaterial(index); };
        // Looking straight down at the middle of a 30-unit path along x, from 20 units up.
        m_projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 2.0f, 320.0f / 240.0f, 0.1f, 100.0f);
        m_view.buildCameraLookAtMatrixLH({15, 20, 0}, {15, 0, 0}, {0, 0, 1});
        shaderFrame().viewProj = m_projection * m_view;
    }
    void TearDown() override
    {
        visualsServices().shaderMaterial = nullptr;
        shaderFrame().viewProj.makeIdentity();
        m_stage.close();
    }

    // A grey floor at y = 5, between the camera and the path, then the line; read back.
    video::IImage* draw(LineMesh& line, const video::SMaterial* material)
    {
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "pathFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        m_driver->beginScene(false, false);
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        m_driver->setTransform(video::ETS_PROJECTION, m_projection);
        m_driver->setTransform(video::ETS_VIEW, m_view);
        m_driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
        video::SMaterial solid;
        solid.Lighting = false;
        solid.BackfaceCulling = false;
        m_driver->setMaterial(solid);
        const video::SColor grey(255, 80, 80, 80);
        const video::S3DVertex floor[4] = {{-100, 5, -100, 0, 1, 0, grey, 0, 0},
                                           {100, 5, -100, 0, 1, 0, grey, 0, 0},
                                           {100, 5, 100, 0, 1, 0, grey, 0, 0},
                                           {-100, 5, 100, 0, 1, 0, grey, 0, 0}};
        const u16 quad[6] = {0, 1, 2, 0, 2, 3};
        m_driver->drawIndexedTriangleList(floor, 4, quad, 2);
        line.draw(material);
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            image = m_driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        m_driver->removeTexture(target);
        return image;
    }

    static u32 magentaPixels(video::IImage* image)
    {
        u32 count = 0;
        for (u32 y = 0; y < 240; ++y)
            for (u32 x = 0; x < 320; ++x) {
                const video::SColor c = image->getPixel(x, y);
                count += c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 100 ? 1 : 0;
            }
        return count;
    }

    GlShaderStage m_stage;

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
    core::matrix4 m_projection;
    core::matrix4 m_view;
};

TEST_F(LineMeshGlTest, ArrowsShowThroughWhatStandsInFront)
{
    ASSERT_GE(m_shaders->getShaderMaterial(LineMesh::PathShader), 0);
    scene::ISceneManager* smgr = m_device->getSceneManager();
    auto* head = new SplineObject(smgr->getRootSceneNode(), smgr);
    head->drop();
    auto* end = new SplineObject(head, smgr);
    end->drop();
    end->setTime(1.0f);
    end->setPosition({30, 0, 0});
    head->updateAbsolutePosition();
    end->updateAbsolutePosition();

    LineMesh line;
    line.buildPath(head, 0xFFFF00FF, 1.5f, false, false, false);
    ASSERT_EQ(line.getPoints().size(), 11u);
    line.update(0.0f);
    ASSERT_NE(line.getMeshBuffer()->Material.getTexture(0), nullptr) << "the arrow texture";

    // Its own material has no depth test: the arrows cover part of the floor above them.
    video::IImage* image = draw(line, nullptr);
    ASSERT_NE(image, nullptr);
    const u32 seen = magentaPixels(image);
    // Eleven chevrons of about 9 x 9 pixels, a fifth of each drawn.
    EXPECT_GT(seen, 100u);
    // Between two arrows (1.5 units apart, six pixels a unit) the floor stays grey.
    EXPECT_EQ(image->getPixel(151, 120).color, 0xFF505050u);
    image->drop();

    // The same quads with a depth test stay hidden under the floor.
    video::SMaterial tested = line.getMeshBuffer()->Material;
    tested.ZBuffer = video::ECFN_LESSEQUAL;
    image = draw(line, &tested);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(magentaPixels(image), 0u);
    image->drop();
}

} // namespace
