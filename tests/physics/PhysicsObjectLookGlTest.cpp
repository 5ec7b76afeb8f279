// Physics objects drawn through the real pipeline (OpenGL under Xvfb): the textures their
// meshes find, the outline and the planar reflection, judged by pixel statistics.
#include "../common/GlShaderStage.h"
#include "content/texture/TextureAlpha.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <functional>

using namespace irr;

namespace {

// Renders small scenes into an offscreen target and judges the result by counting pixels of
// certain colours. The stage with its device, effects and shaders is opened once for the suite and
// shared through static members, while SetUp() and TearDown() connect and disconnect the object
// services around each test. A test places a camera and its objects, calls frame() for an image it
// must drop, and passes that image to count() or reads its pixels. Without a device the tests are
// skipped.
class PhysicsObjectLookGlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (s_stage.open()) {
            s_device = s_stage.device;
            s_effects = s_stage.effects;
            s_shaders = s_stage.shaders;
        }
    }
    static void TearDownTestSuite()
    {
        s_stage.close();
        s_device = nullptr;
    }
    void SetUp() override
    {
        if (!s_device)
            GTEST_SKIP() << "no OpenGL device";
        s_device->getSceneManager()->clear();
        ObjectLookServices& look = objectLookServices();
        // The lambdas capture nothing because the shaders, effects and device are static members.
        // They are called later, while objects choose their materials, so they must be in place
        // before a test creates an object.
        look.materialTypeForFlags = [](u32 flags) {
            return static_cast<int>(s_shaders->getMaterialType(flags, 0, true));
        };
        look.variantMaterialType = [](u32 flags, int variant) {
            return static_cast<int>(s_shaders->getMaterialType(flags, variant, false));
        };
        look.namedMaterialType = [](int index) { return s_shaders->getShaderMaterial(index); };
        look.planarReflections = [] { return s_effects->hasPlanarReflection(); };
        look.textureHasAlpha = [](video::ITexture* t) { return textureFileHasAlpha(s_device->getFileSystem(), t); };
        setObjectEffectHandler(s_effects);
        runState().runtimeActive = true;
        // No test adds a light, so full white ambient light is what lets the texture colours show.
        smgr()->setAmbientLight(video::SColorf(1, 1, 1));
    }
    void TearDown() override
    {
        // TearDown() also runs after a skip in SetUp(), and then there is no scene to clear.
        if (!s_device)
            return;
        smgr()->clear();
        s_effects->clearRenderLists();
        runState().runtimeActive = false;
        setObjectEffectHandler(nullptr);
        // The callbacks reach into this suite's stage, so they must not stay behind once it is
        // closed.
        objectLookServices() = ObjectLookServices();
    }
    static scene::ISceneManager* smgr() { return s_device->getSceneManager(); }

    PhysicsObject* object(const char* mesh, const core::vector3df& position,
                          const std::function<void(PhysicsObject*)>& before = {})
    {
        auto* o = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The scene root keeps the object alive from here on; the caller must not drop the
        // returned pointer.
        o->drop();
        o->setBoundType(BT_NONE);
        o->setPosition(position);
        // Runs before the mesh is loaded, so that scale or attributes are already set when the
        // object builds its mesh node. An empty function is skipped.
        if (before)
            before(o);
        o->setMeshFileName(mesh);
        return o;
    }

    // One frame as the Game draws it: the scene's tick, the offscreen views, the views.
    video::IImage* frame()
    {
        video::IVideoDriver* driver = s_device->getVideoDriver();
        // Each frame gets a fresh target of 320 by 240, the size the pixel limits in the tests are
        // based on. If it cannot be made the result is null, which the tests assert against.
        video::ITexture* target = driver->addRenderTargetTexture({320, 240}, "lookFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        // The tick brings positions and per-object state up to date, so it has to come before any
        // drawing.
        smgr()->getRootSceneNode()->OnAnimate(0);
        s_effects->setFrameTarget(target);
        driver->beginScene(false, false);
        s_effects->renderOffscreenPass();
        s_effects->render();
        driver->endScene();
        // The target is removed below, so the effect handler must let go of it first.
        s_effects->setFrameTarget(nullptr);
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // With the first flag false the image copies the pixels, so it stays valid after the
            // unlock and after the texture is removed. The caller owns it. If the lock fails the
            // image stays null, but the target is still removed.
            image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        driver->removeTexture(target);
        return image;
    }

    static u32 count(video::IImage* image, const std::function<bool(video::SColor)>& test)
    {
        u32 n = 0;
        for (u32 y = 0; y < image->getDimension().Height; ++y)
            for (u32 x = 0; x < image->getDimension().Width; ++x)
                n += test(image->getPixel(x, y)) ? 1 : 0;
        return n;
    }

    static GlShaderStage s_stage;
    static IrrlichtDevice* s_device;
    static EffectHandler* s_effects;
    static ShaderManager* s_shaders;
};

// Static members need a definition outside the class. The pointers stay null until the stage has
// opened, and SetUp() tests the device pointer for that.
GlShaderStage PhysicsObjectLookGlTest::s_stage;
IrrlichtDevice* PhysicsObjectLookGlTest::s_device = nullptr;
EffectHandler* PhysicsObjectLookGlTest::s_effects = nullptr;
ShaderManager* PhysicsObjectLookGlTest::s_shaders = nullptr;

bool isWood(video::SColor c)
{
    // Brown means red well above green and green above blue: (120, 80, 50) passes, while a grey
    // such as (100, 100, 100) fails whatever its brightness.
    return c.getRed() > 60 && c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue() + 15;
}

// Nearly pure green, such as (0, 255, 0). The limits leave some room for blending but keep out the
// brown of the crate.
bool isOutline(video::SColor c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; }

TEST_F(PhysicsObjectLookGlTest, ACrateShowsTheTextureItsMeshIsNamedFor)
{
    PhysicsObject* crate = object("Content/Meshes/Crate.obj", {0, 0, 0});
    ASSERT_TRUE(crate->getMeshNode());
    ASSERT_TRUE(crate->getMeshNode()->getMaterial(0).getTexture(0));
    EXPECT_GE(crate->getMeshNode()->getMaterial(0).MaterialType, 24) << "the object shader draws it";
    smgr()->addCameraSceneNode(nullptr, {1.2f, 1.0f, -2.0f}, {0, 0, 0});
    video::IImage* shot = frame();
    ASSERT_NE(shot, nullptr);
    // The corner pixel stands for the background, which holds as long as the crate does not reach
    // the corner of the view.
    const video::SColor clear = shot->getPixel(0, 0);
    const u32 covered = count(shot, [&](video::SColor c) { return c.color != clear.color; });
    const u32 wood = count(shot, isWood);
    // A twentieth of the 76800 pixels is 3840. Without this lower limit a tiny or missing crate
    // could pass the share tested next.
    EXPECT_GT(covered, 320u * 240u / 20) << "the crate is in view";
    // Multiplying before dividing keeps the integer share exact enough: 10000 covered pixels ask
    // for more than 6000 of wood.
    EXPECT_GT(wood, covered * 6 / 10) << "and shows its planks (" << wood << " of " << covered << ")";
    shot->drop();
}

TEST_F(PhysicsObjectLookGlTest, AnOutlineRingsTheObjectInItsColour)
{
    smgr()->addCameraSceneNode(nullptr, {0, 1.5f, -4.0f}, {0, 0, 0});
    u32 ring[2] = {};
    for (int outlined = 0; outlined < 2; ++outlined) {
        // This removes the camera along with the crate of the pass before, so the camera has to be
        // added again in each pass.
        smgr()->getRootSceneNode()->removeAll();
        smgr()->addCameraSceneNode(nullptr, {0, 1.5f, -4.0f}, {0, 0, 0});
        object("Content/Meshes/Crate.obj", {0, 0, 0}, [&](PhysicsObject* o) {
            io::IAttributes* a = s_device->getFileSystem()->createEmptyAttributes(s_device->getVideoDriver());
            // The object's own attributes are written out first and read back with one value
            // changed, so the rest keep their current values.
            o->serializeAttributes(a);
            // Both values are the same green; only the alpha differs, 255 against 0. The two
            // passes thus show that alpha alone switches the outline on.
            a->setAttribute("OutlineColor", video::SColor(outlined ? 0xFF00FF00 : 0x0000FF00));
            o->deserializeAttributes(a);
            a->drop();
        });
        video::IImage* shot = frame();
        ASSERT_NE(shot, nullptr);
        ring[outlined] = count(shot, isOutline);
        shot->drop();
    }
    // This also proves that the crate itself has no pixels that isOutline() accepts, so the count
    // of the second pass comes from the outline.
    EXPECT_EQ(ring[0], 0u) << "no outline without its alpha";
    EXPECT_GT(ring[1], 150u) << "a band of outline pixels around the crate";
}

TEST_F(PhysicsObjectLookGlTest, AReflectiveFloorMirrorsWhatStandsAboveIt)
{
    // A red block above the floor, far enough from the mirrored eye to pass its near plane.
    u32 red[2] = {};
    // The first pass draws a plain floor as the baseline, the second the same scene with a
    // reflective one.
    for (int mirror = 0; mirror < 2; ++mirror) {
        smgr()->getRootSceneNode()->removeAll();
        smgr()->addCameraSceneNode(nullptr, {0, 40, -40}, {0, 0, 8});
        // The cube has sides of 8 and its centre at y = 12, so it spans 8 to 16 and hangs clear of
        // the floor at y = 0.
        scene::IMeshSceneNode* block = smgr()->addCubeSceneNode(8.0f, nullptr, -1, {0, 12, 24});
        block->getMaterial(0).Lighting = false;
        block->getMaterial(0).DiffuseColor = video::SColor(0xFFFF0000);
        block->getMaterial(0).AmbientColor = video::SColor(0xFFFF0000);
        block->getMaterial(0).EmissiveColor = video::SColor(0xFFFF0000);
        s_shaders->applyObjectShader(block);
        PhysicsObject* floor = object("Content/Meshes/MirrorTile.obj", {0, 0, 0},
                                      [](PhysicsObject* o) { o->setScale(core::vector3df(6, 1, 6)); });
        ASSERT_TRUE(floor->getMeshNode());
        if (mirror) {
            floor->setMaterialOverride(MO_REFLECTIVE);
            ASSERT_EQ(floor->getMaterialOverride(), MO_REFLECTIVE);
        }
        video::IImage* shot = frame();
        ASSERT_NE(shot, nullptr);
        if (mirror) {
            EXPECT_TRUE(floor->isReflectionValid());
            // The eye is known only after a frame has been drawn. Mirrored at the floor's height
            // of 0, the camera's y of 40 becomes -40.
            EXPECT_NEAR(floor->getReflectionEye().Y, -40.0f, 1e-3f);
        }
        // The block stands in the upper third of the view; below it lies the floor.
        for (u32 y = 100; y < 240; ++y)
            for (u32 x = 0; x < 320; ++x) {
                const video::SColor c = shot->getPixel(x, y);
                // Red must lead both other channels by more than 50: (200, 40, 40) counts, (120,
                // 90, 80) does not. The whole condition is evaluated before the choice of 1 or 0.
                red[mirror] += c.getRed() > c.getGreen() + 50 && c.getRed() > c.getBlue() + 50 ? 1 : 0;
            }
        shot->drop();
    }
    EXPECT_LT(red[0], 50u) << "a plain floor shows no red";
    // Measured against the baseline, so red pixels that a plain floor shows as well do not count
    // as a reflection.
    EXPECT_GT(red[1], red[0] + 200) << "the mirror shows the red block";
}

} // namespace
