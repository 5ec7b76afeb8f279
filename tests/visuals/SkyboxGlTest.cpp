#include "../render/GlFrame.h"
#include "common/GlShaderStage.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "visuals/SkyboxObject.h"
#include "visuals/VisualsServices.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <GL/gl.h>
#include <IMeshSceneNode.h>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

using namespace irr;

namespace {

// The sky drawn on OpenGL (Mesa under Xvfb) around a camera at the origin looking down +Z.
class SkyboxGlTest : public ::testing::Test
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
        visualsServices().shaderMaterial = [this](int index) { return m_shaders->getShaderMaterial(index); };
        m_camera = m_smgr->addCameraSceneNode(nullptr, {0, 0, 0}, {0, 0, 1});
        m_camera->setFOV(core::PI / 3.0f);
        m_camera->setAspectRatio(320.0f / 240.0f);
        m_camera->setNearValue(0.1f);
        m_camera->setFarValue(100.0f);
    }
    void TearDown() override
    {
        visualsServices().shaderMaterial = nullptr;
        renderEnvironment() = RenderEnvironment();
        shaderFrame().viewProj.makeIdentity();
        m_stage.close();
    }

    video::ITexture* solid(const char* name, video::SColor colour)
    {
        video::IImage* image = m_driver->createImage(video::ECF_A8R8G8B8, {16, 16});
        image->fill(colour);
        video::ITexture* texture = m_driver->addTexture(name, image);
        image->drop();
        return texture;
    }

    // A sky with face 2 (ahead) red, face 5 (the floor) blue and the others green.
    SkyboxObject* makeSky()
    {
        auto* sky = new SkyboxObject(m_smgr->getRootSceneNode(), m_smgr);
        sky->drop();
        video::ITexture* red = solid("red", video::SColor(255, 255, 0, 0));
        video::ITexture* green = solid("green", video::SColor(255, 0, 255, 0));
        video::ITexture* blue = solid("blue", video::SColor(255, 0, 0, 255));
        for (u32 i = 0; i < SkyboxObject::FaceCount; ++i)
            sky->getMaterial(i).setTexture(0, i == 2 ? red : i == 5 ? blue : green);
        return sky;
    }

    // That sky as one layered dome, the red face's texture on it; null without the dome.
    SkyboxObject* makeLayeredSky()
    {
        SkyboxObject* sky = makeSky();
        if (!sky->getDomeMesh())
            return nullptr;
        AttributeSet in;
        in.addEnum("OverrideMaterial", "Layered", nullptr);
        in.addBool("SingleDrawCall", true);
        sky->deserializeAttributes(&in);
        sky->getMaterial(0).setTexture(0, sky->getMaterial(2).getTexture(0));
        return sky;
    }
    // The sky drawn on black into a 320 x 240 target, read back; the caller drops it.
    video::IImage* draw(SkyboxObject& sky)
    {
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "skyFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        m_driver->beginScene(false, false);
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        m_camera->updateAbsolutePosition();
        m_camera->render(); // the view and projection of the fixed-function path
        shaderFrame().viewProj = m_camera->getProjectionMatrix() * m_camera->getViewMatrix();
        sky.rebuildUVs();
        sky.render();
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

    GlShaderStage m_stage;

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
};

TEST_F(SkyboxGlTest, TheFaceAheadFillsTheViewInEveryDrawMode)
{
    for (int shader = SkyboxObject::SkyboxShader; shader <= SkyboxObject::LayeredShader; ++shader)
        ASSERT_GE(m_shaders->getShaderMaterial(shader), 0) << shader;
    const struct
    {
        const char* override;
        bool single;
        bool combined;
    } cases[] = {
        {"Default", false, true}, // fixed-function faces
        {"Sky", false, true},     // the gradient sky shader
        {"Clouds", true, false},  // one draw of the whole box, a texture per face
    };
    for (const auto& c : cases) {
        SkyboxObject* sky = makeSky();
        AttributeSet in;
        in.addEnum("OverrideMaterial", c.override, nullptr);
        in.addBool("SingleDrawCall", c.single);
        in.addBool("UseCombinedUVs", c.combined);
        sky->deserializeAttributes(&in);
        if (c.single) // one draw takes the first face's material: make it the one ahead
            sky->getMaterial(0).setTexture(0, sky->getMaterial(2).getTexture(0));
        video::IImage* image = draw(*sky);
        ASSERT_NE(image, nullptr);
        for (const auto& at : {core::vector2di(160, 120), core::vector2di(20, 20), core::vector2di(300, 220)}) {
            const video::SColor p = image->getPixel(at.X, at.Y);
            EXPECT_GT(p.getRed(), 200u) << c.override << " at " << at.X << ", " << at.Y;
            EXPECT_LT(p.getGreen() + p.getBlue(), 60u) << c.override << " at " << at.X << ", " << at.Y;
        }
        image->drop();
        sky->remove();
    }
}

TEST_F(SkyboxGlTest, TheLayeredDomeDrawsAndAHiddenFaceLeavesTheBackground)
{
    SkyboxObject* sky = makeLayeredSky();
    ASSERT_NE(sky, nullptr) << "run from the worktree root: the dome is content";
    video::IImage* image = draw(*sky);
    ASSERT_NE(image, nullptr);
    // Above the horizon straight ahead: the sky texture, not the background.
    const video::SColor ahead = image->getPixel(160, 60);
    EXPECT_GT(ahead.getRed(), 150u);
    image->drop();

    // A face of alpha 0 is not drawn at all.
    sky->getMaterial(0).DiffuseColor.setAlpha(0);
    image = draw(*sky);
    ASSERT_NE(image, nullptr);
    const video::SColor hidden = image->getPixel(160, 60);
    EXPECT_LT(hidden.getRed() + hidden.getGreen() + hidden.getBlue(), 10u);
    image->drop();
}

TEST_F(SkyboxGlTest, TheLayeredSkyShowsTheMoonAtMidnight)
{
    SkyboxObject* sky = makeLayeredSky();
    ASSERT_NE(sky, nullptr) << "run from the worktree root: the dome is content";
    renderEnvironment().levelLoaded = true;
    renderEnvironment().timeOfDayMinutes = 0.0f;
    // Looking up at the midnight moon, a little off the zenith towards +Z.
    m_camera->setUpVector({0, 0, 1});
    m_camera->setTarget({0, 1, 0.25f});

    ASSERT_EQ(setSkyMoonPhase(m_smgr, 4), 1u);
    ASSERT_NE(sky->getMoonTexture(), nullptr) << "run from the worktree root: the moons are content";
    video::IImage* image = draw(*sky);
    ASSERT_NE(image, nullptr);
    const video::SColor moon = image->getPixel(160, 120);
    EXPECT_GT(moon.getGreen(), 150u) << "the full moon's grey-white over the red sky";
    // The moon lies in layer 6: the sky shader read it from unit 6.
    video::ITexture* const moonTextures[4] = {sky->getMoonTexture(), nullptr, nullptr, nullptr};
    unsigned moonNames[4];
    GlTextureUnit::textureNames(m_driver, moonTextures, moonNames);
    ASSERT_NE(moonNames[0], 0u);
    EXPECT_EQ(GlTextureUnit::boundTexture(SkyboxObject::MoonLayer), moonNames[0]);
    // Around it the red sky, whole: no cloud layer was given, so none darkens it.
    EXPECT_GT(image->getPixel(5, 5).getRed(), 200u);
    EXPECT_LT(image->getPixel(5, 5).getGreen(), 30u);
    image->drop();

    // Without a moon the disc is sky like the rest.
    sky->setMoonTexture(nullptr);
    image = draw(*sky);
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->getPixel(160, 120).getRed(), 200u);
    EXPECT_LT(image->getPixel(160, 120).getGreen(), 30u);
    image->drop();
}

// By full day the dome's shader leaves the stars and the moon out, so the clear texel stands in
// for both and their textures are not read; from dusk to dawn (and close to either, where the
// shader still adds them) the real ones are bound. Full day begins a little after 8:00.
TEST_F(SkyboxGlTest, TheLayeredSkyReadsTheNightsLayersOnlyWhenTheyShow)
{
    SkyboxObject* sky = makeLayeredSky();
    ASSERT_NE(sky, nullptr) << "run from the worktree root: the dome is content";
    video::ITexture* stars = solid("stars", video::SColor(255, 255, 255, 255));
    sky->getMaterial(0).setTexture(2, stars);
    renderEnvironment().levelLoaded = true;
    ASSERT_EQ(setSkyMoonPhase(m_smgr, 4), 1u);
    ASSERT_NE(sky->getMoonTexture(), nullptr) << "run from the worktree root: the moons are content";
    auto name = [this](video::ITexture* texture) {
        video::ITexture* const textures[4] = {texture, nullptr, nullptr, nullptr};
        unsigned names[4] = {};
        GlTextureUnit::textureNames(m_driver, textures, names);
        return names[0];
    };
    const struct
    {
        float minutes;
        bool night;
    } cases[] = {{0.0f, true}, {479.0f, true}, {483.0f, false}, {720.0f, false}, {958.0f, false}, {962.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        renderEnvironment().timeOfDayMinutes = c.minutes;
        video::IImage* image = draw(*sky);
        ASSERT_NE(image, nullptr);
        image->drop();
        video::ITexture* clear = m_driver->findTexture("<sky clear texel>");
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(GlTextureUnit::boundTexture(SkyboxObject::MoonLayer), name(c.night ? sky->getMoonTexture() : clear));
        EXPECT_EQ(GlTextureUnit::boundTexture(2), name(c.night ? stars : clear));
    }
}

// The samples that pass the depth test while draw runs (0 when the driver has no queries).
unsigned samplesPassed(const std::function<void()>& draw)
{
    using GetProc = void* (*)(const unsigned char*);
    static auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    auto proc = [](const char* name) {
        return getProc ? getProc(reinterpret_cast<const unsigned char*>(name)) : nullptr;
    };
    auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(proc("glGenQueries"));
    auto begin = reinterpret_cast<void (*)(GLenum, GLuint)>(proc("glBeginQuery"));
    auto end = reinterpret_cast<void (*)(GLenum)>(proc("glEndQuery"));
    auto result = reinterpret_cast<void (*)(GLuint, GLenum, GLuint*)>(proc("glGetQueryObjectuiv"));
    auto release = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(proc("glDeleteQueries"));
    if (!gen || !begin || !end || !result || !release) {
        draw();
        return 0;
    }
    GLuint query = 0;
    gen(1, &query);
    begin(0x8914 /* GL_SAMPLES_PASSED */, query);
    draw();
    end(0x8914);
    GLuint passed = 0;
    result(query, 0x8866 /* GL_QUERY_RESULT */, &passed);
    release(1, &query);
    return passed;
}

TEST_F(SkyboxGlTest, TheViewsSkyIsShadedOnlyWhereNothingOpaqueCoversIt)
{
    // A frame of the effect handler with the sky ahead (red) and a white box in front of the
    // camera: the picture is the same as when the sky was drawn first, and no pixel is shaded
    // twice, so the sky under the box costs nothing.
    setObjectEffectHandler(m_effects);
    m_effects->setShadowsEnabled(false);
    makeSky();
    scene::IMeshSceneNode* box = m_smgr->addCubeSceneNode(4.0f, nullptr, -1, {0, 0, 6});
    box->setMaterialFlag(video::EMF_LIGHTING, false);
    m_smgr->setActiveCamera(m_camera);
    video::IImage* image = nullptr;
    const unsigned passed = samplesPassed([&] { image = drawEffectsFrame(m_device, m_effects); });
    setObjectEffectHandler(nullptr);
    ASSERT_NE(image, nullptr);
    const video::SColor centre = image->getPixel(160, 120), corner = image->getPixel(10, 10);
    EXPECT_GT(centre.getRed() + centre.getGreen() + centre.getBlue(), 700u) << "the box in front of the sky";
    EXPECT_GT(corner.getRed(), 200u);
    EXPECT_LT(corner.getGreen() + corner.getBlue(), 60u) << "the sky around the box";
    image->drop();
    if (passed != 0)
        EXPECT_LE(passed, 320u * 240u) << "the sky was shaded under the box too";
}

TEST_F(SkyboxGlTest, AnOrthogonalCameraLookingDownShowsTheFloorFace)
{
    SkyboxObject* sky = makeSky();
    core::matrix4 ortho;
    ortho.buildProjectionMatrixOrthoLH(32.0f, 24.0f, 0.1f, 100.0f);
    m_camera->setProjectionMatrix(ortho, true);
    m_camera->setPosition({0, 10, 0});
    m_camera->setUpVector({0, 0, 1});
    m_camera->setTarget({0, 0, 0});
    video::IImage* image = draw(*sky);
    ASSERT_NE(image, nullptr);
    for (const auto& at : {core::vector2di(160, 120), core::vector2di(2, 2), core::vector2di(300, 230)}) {
        const video::SColor p = image->getPixel(at.X, at.Y);
        EXPECT_GT(p.getBlue(), 200u) << at.X << ", " << at.Y;
        EXPECT_LT(p.getRed() + p.getGreen(), 60u) << at.X << ", " << at.Y;
    }
    image->drop();
}

} // namespace
