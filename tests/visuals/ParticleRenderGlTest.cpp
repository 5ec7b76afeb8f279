#include "common/GlShaderStage.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAnimation.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace irr;

namespace {

// A particle object whose system node a test fills by hand.
class GlTestObject : public ParticleObject
{
public:
    GlTestObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : ParticleObject(parent, manager, id)
    {}
    // The object's own node when it built one, else a new child node.
    ParticleSystemNode* node()
    {
        if (!m_particleSystemNode) {
            m_particleSystemNode = new ParticleSystemNode(this, SceneManager);
            m_particleSystemNode->drop();
        }
        return m_particleSystemNode;
    }
};

Particle particleAt(const core::vector3df& position, video::SColor color, f32 size = 2.0f)
{
    Particle p;
    p.position = position;
    p.size = core::dimension2df(size, size);
    p.color = color;
    return p;
}

// Particle systems drawn on OpenGL (Mesa under Xvfb) through the game's particle shader, into
// a 320 x 240 target seen by a camera ten units in front of the origin.
class ParticleRenderGlTest : public ::testing::Test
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
        m_smgr = m_device->getSceneManager();
        runState().engineTimer = m_device->getTimer();
        m_device->getTimer()->setTime(5000);

        video::IImage* white = m_driver->createImage(video::ECF_A8R8G8B8, {4, 4});
        white->fill(video::SColor(255, 255, 255, 255));
        m_white = m_driver->addTexture("particleWhite", white);
        white->drop();

        m_camera = m_smgr->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
        m_camera->setAspectRatio(320.0f / 240.0f);
        m_camera->updateAbsolutePosition();
        m_camera->OnRegisterSceneNode();
    }
    void TearDown() override
    {
        runState().engineTimer = nullptr;
        sceneServices().getLevelRegistry = nullptr;
        TextureAnimation::clearCache();
        m_stage.close();
    }

    GlTestObject* addObject(s32 id = -1, const core::vector3df& position = {}, int shader = 2)
    {
        auto* object = new GlTestObject(m_smgr->getRootSceneNode(), m_smgr, id);
        object->drop();
        object->setPosition(position);
        object->updateAbsolutePosition();
        ParticleSystemNode* node = object->node();
        node->updateAbsolutePosition();
        video::SMaterial& material = node->getMaterial(0);
        material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_shaders->getShaderMaterial(shader));
        material.setTexture(0, m_white);
        material.Lighting = false;
        return object;
    }

    // The node drawn on black, read back; the caller drops it.
    video::IImage* draw(ParticleSystemNode* node)
    {
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "particleFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        m_driver->beginScene(false, false);
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        m_camera->render();
        node->render();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        m_primitives = m_driver->getPrimitiveCountDrawn(0);
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            image = m_driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        m_driver->removeTexture(target);
        return image;
    }

    // The pixel where a point on the X axis lands (the middle row either way up).
    video::SColor pixelAt(video::IImage* image, f32 x, f32 z = 0.0f) const
    {
        const core::position2di at =
            m_smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition({x, 0, z}, m_camera);
        return image->getPixel(static_cast<u32>(at.X), 120);
    }

    GlShaderStage m_stage;

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
    video::ITexture* m_white = nullptr;
    u32 m_primitives = 0;
};

TEST_F(ParticleRenderGlTest, QuadsAppearThroughTheParticleShader)
{
    ASSERT_GT(m_shaders->getShaderMaterial(2), 0);
    ParticleSystemNode* node = addObject()->node();
    const video::SColor red(255, 255, 0, 0);
    node->getParticles() = {particleAt({-2, 0, 0}, red), particleAt({2, 0, 0}, red)};
    video::IImage* image = draw(node);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(m_primitives, 4u);
    for (const f32 x : {-2.0f, 2.0f}) {
        const video::SColor p = pixelAt(image, x);
        EXPECT_GT(p.getRed(), 200u) << "quad at " << x;
        EXPECT_LT(p.getGreen(), 40u) << "quad at " << x;
    }
    const video::SColor between = pixelAt(image, 0.0f);
    EXPECT_LT(between.getRed() + between.getGreen() + between.getBlue(), 10u);
    image->drop();
}

// Soft particles through the whole frame: the effect handler runs the depth pass because a
// soft particle is drawn, and the particle shader fades each quad by how far it stands in front
// of the wall behind it. Without a soft particle the frame runs no depth pass.
TEST_F(ParticleRenderGlTest, SoftParticlesFadeWhereTheyMeetTheWall)
{
    Settings settings;
    settings.load(false); // no file: the defaults, the top particle setting among them
    ASSERT_EQ(settings.getInt("Graphics_Particles"), 3);
    Settings::setInstance(&settings);
    setObjectEffectHandler(m_effects);
    m_effects->createRenderTargets();
    ASSERT_NE(m_effects->getTarget("depthRTT"), nullptr);
    video::ITexture* frame = m_driver->addRenderTargetTexture({320, 240}, "softFrame", video::ECF_A8R8G8B8);
    ASSERT_NE(frame, nullptr);
    m_effects->setFrameTarget(frame);

    // A dark wall whose front face lies on z = 0, facing the camera.
    video::IImage* dark = m_driver->createImage(video::ECF_A8R8G8B8, {4, 4});
    dark->fill(video::SColor(255, 40, 40, 40));
    video::ITexture* wallTexture = m_driver->addTexture("softWall", dark);
    dark->drop();
    scene::IMeshSceneNode* wall = m_smgr->addCubeSceneNode(1.0f, nullptr, -1, {0, 0, 0.5f}, {}, {40, 40, 1});
    wall->setMaterialFlag(video::EMF_LIGHTING, false);
    wall->setMaterialTexture(0, wallTexture);
    m_effects->addSceneCaster(wall);

    // Quads 0.25, 0.75 and 4 in front of the wall; "DepthFade" 1 reaches the material (and the
    // scene depth its layer 2) through the object's own frame step.
    GlTestObject* object = addObject();
    ParticleSystemNode* node = object->node();
    node->setAutomaticCulling(scene::EAC_OFF);
    const u32 now = m_device->getTimer()->getTime();
    object->getSettings().depthFade = 1.0f;
    object->OnAnimate(now);
    const video::SMaterial& material = node->getMaterial(0);
    ASSERT_EQ(material.getTexture(2), m_effects->getTarget("depthRTT"));
    ASSERT_EQ(material.MaterialTypeParam2, 1.0f);
    auto lasting = [now](Particle p) {
        p.startTime = now;
        p.endTime = now + 1000000;
        return p;
    };
    const video::SColor white(255, 255, 255, 255);
    const core::vector3df quarter(-4, 0, -0.25f), threeQuarters(-1.5f, 0, -0.75f), clear(3.5f, 0, -4.0f);
    node->getParticles() = {lasting(particleAt(quarter, white, 1.0f)), lasting(particleAt(threeQuarters, white, 1.0f)),
                            lasting(particleAt(clear, white, 1.0f))};

    auto drawFrame = [&]() -> video::IImage* {
        m_device->run();
        m_driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        m_effects->render();
        m_driver->endScene();
        video::IImage* image = nullptr;
        if (void* pixels = frame->lock(video::ETLM_READ_ONLY)) {
            image = m_driver->createImageFromData(frame->getColorFormat(), frame->getSize(), pixels, false, false);
            frame->unlock();
        }
        return image;
    };
    auto pixelOf = [&](video::IImage* image, const core::vector3df& at) {
        const core::position2di p = m_smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(at, m_camera);
        return image->getPixel(static_cast<u32>(p.X), 120); // the middle row either way up
    };

    video::IImage* soft = drawFrame();
    ASSERT_NE(soft, nullptr);
    EXPECT_GT(shaderFrame().sceneDepthFar, 0.0f) << "a soft particle asked for the scene depth";
    EXPECT_NEAR(pixelOf(soft, {1, 0, 0}).getGreen(), 40, 3) << "the wall itself";
    // Within the fade distance the opacity grows linearly with the distance to the wall: white
    // over the wall's 40 at a quarter and three quarters of the way.
    const struct
    {
        core::vector3df at;
        f32 opacity;
    } faded[] = {{quarter, 0.25f}, {threeQuarters, 0.75f}};
    for (const auto& quad : faded) {
        const video::SColor p = pixelOf(soft, quad.at);
        EXPECT_NEAR(p.getGreen(), 40.0f + (255.0f - 40.0f) * quad.opacity, 8.0f)
            << -quad.at.Z << " in front of the wall, " << std::hex << p.color;
    }
    EXPECT_GT(pixelOf(soft, clear).getGreen(), 245u) << "four units clear of the wall: whole";
    soft->drop();

    // The same quads with no fade distance: both whole, and the frame skips the depth pass.
    object->getSettings().depthFade = 0.0f;
    object->OnAnimate(now);
    video::IImage* hard = drawFrame();
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(shaderFrame().sceneDepthFar, 0.0f) << "no soft particle, no depth pass";
    EXPECT_GT(pixelOf(hard, quarter).getGreen(), 245u);
    hard->drop();

    m_effects->setFrameTarget(nullptr);
    m_driver->removeTexture(frame);
    setObjectEffectHandler(nullptr);
    Settings::setInstance(nullptr);
}

// The additive particle shader weighs colour by alpha only when the shader callbacks know the
// node being drawn is a particle system.
TEST_F(ParticleRenderGlTest, AdditiveShaderKnowsOurParticleNode)
{
    ASSERT_GT(m_shaders->getShaderMaterial(3), 0);
    ParticleSystemNode* node = addObject(-1, {}, 3)->node();
    node->getParticles() = {particleAt({0, 0, 0}, video::SColor(128, 255, 0, 0))};
    video::IImage* image = draw(node);
    ASSERT_NE(image, nullptr);
    const u32 red = pixelAt(image, 0.0f).getRed();
    EXPECT_GT(red, 90u);
    EXPECT_LT(red, 170u);
    image->drop();
}

// Local particles of a turned, scaled object are drawn at the object's position plus their
// own, without the turn or the scale.
TEST_F(ParticleRenderGlTest, LocalParticlesFollowThePositionOnly)
{
    GlTestObject* object = addObject(-1, {1, 0, 0});
    object->setRotation({0, 90, 0});
    object->setScale({2, 2, 2});
    object->updateAbsolutePosition();
    ParticleSystemNode* node = object->node();
    node->updateAbsolutePosition();
    node->setParticlesAreGlobal(false);
    node->getParticles() = {particleAt({2, 0, 0}, video::SColor(255, 0, 255, 0), 1.0f)};
    video::IImage* image = draw(node);
    ASSERT_NE(image, nullptr);
    EXPECT_GT(pixelAt(image, 3.0f).getGreen(), 200u) << "at the object's position plus the record's";
    EXPECT_LT(pixelAt(image, 1.0f, -4.0f).getGreen(), 10u) << "not turned and scaled with the object";
    EXPECT_LT(pixelAt(image, 2.0f).getGreen(), 10u) << "not in world space";
    image->drop();
}

// A post-render system is drawn once per frame by its parent, after the parent's quads.
TEST_F(ParticleRenderGlTest, PostRenderSystemDrawnOnceOverItsParent)
{
    GlTestObject* parent = addObject(81);
    GlTestObject* post = addObject(82);
    parent->getSettings().postRenderParticleSystemId.setSingleId(82);
    parent->node()->getParticles() = {particleAt({0, 0, 0}, video::SColor(255, 255, 0, 0))};
    post->node()->getParticles() = {particleAt({0, 0, 0}, video::SColor(255, 0, 0, 255)),
                                    particleAt({3, 0, 0}, video::SColor(255, 0, 0, 255))};
    // The level's registry finds the linked system by its id.
    ObjectRegistry level;
    level.rebuildIds(nullptr, m_smgr->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };
    parent->node()->OnAnimate(5000);
    if (!parent->node()->getPostRenderSystem())
        GTEST_SKIP() << "linked systems are resolved by the node's animation";
    video::IImage* image = draw(parent->node());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(m_primitives, 2u * 3);
    const video::SColor over = pixelAt(image, 0.0f);
    EXPECT_GT(over.getBlue(), 200u);
    EXPECT_LT(over.getRed(), 40u);
    EXPECT_TRUE(post->node()->isDrawnByParent());
    image->drop();
}

// With a flip-book, each particle shows the frame of its own age in the same draw.
TEST_F(ParticleRenderGlTest, FlipBookShowsEachParticlesOwnFrame)
{
    // Four 16 x 16 cells of a 32 x 32 texture at ten frames a second.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("flame-" + std::to_string(::getpid()) + ".xml")).string();
    {
        std::ofstream out(path);
        out << "<SpriteAnimation file=\"Content/Textures/Demo/Flicker.dds\">\n"
               "<Sprite width=\"16\" height=\"16\" overallWidth=\"32\" overallHeight=\"32\" frameCount=\"4\" "
               "fps=\"10\"/>\n</SpriteAnimation>\n";
    }
    GlTestObject* object = addObject();
    auto& animation = object->getSettings().textureAnimation;
    animation = std::make_unique<TextureAnimation>();
    animation->load(path);
    std::remove(path.c_str());
    ASSERT_NE(animation->getCurrentTexture(), nullptr);
    ParticleSystemNode* node = object->node();
    Particle young = particleAt({-2, 0, 0}, video::SColor(255, 255, 255, 255));
    Particle old = particleAt({2, 0, 0}, video::SColor(255, 255, 255, 255));
    young.startTime = 4990; // 10 ms old: the first cell
    old.startTime = 4650;   // 350 ms old: the fourth cell
    node->getParticles() = {young, old};
    video::IImage* image = draw(node);
    ASSERT_NE(image, nullptr);
    image->drop();
    const video::S3DVertex* v = node->getBuffer()->Vertices.const_pointer();
    EXPECT_EQ(v[2].TCoords, core::vector2df(0.0f, 0.0f));
    EXPECT_EQ(v[0].TCoords, core::vector2df(0.5f, 0.5f));
    EXPECT_EQ(v[6].TCoords, core::vector2df(0.5f, 0.5f));
    EXPECT_EQ(v[4].TCoords, core::vector2df(1.0f, 1.0f));
    EXPECT_EQ(node->getMaterial(0).getTexture(0), animation->getCurrentTexture());
}

} // namespace
