// Texture layers above the engine's four and the exact texture transform of a cached mesh,
// reaching the object shader's draw in the running game on OpenGL: the layers on the texture
// units of their numbers, the transform in the shader's constants, and the animators' changes
// with them.
#include "GlGame.h"
#include "animators/AnimatorServices.h"
#include "app/Game.h"
#include "common/GlCurrentProgram.h"
#include "common/TempDir.h"
#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/texture/TextureLayerRecords.h"
#include "render/GlTextureUnit.h"
#include "render/ObjectShaderCallback.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <IAnimatedMeshSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>

using namespace irr;

namespace {

// The values a uniform of the program in use holds (false when it has none of that name).
bool currentUniform(const char* name, float out[4])
{
    static auto values = reinterpret_cast<void (*)(GLuint, GLint, GLfloat*)>(test::glEntry("glGetUniformfv"));
    GLuint program = 0;
    const GLint at = test::currentProgramUniform(name, program);
    if (at < 0 || !values)
        return false;
    values(program, at, out);
    return true;
}

video::ITexture* plainTexture(video::IVideoDriver* driver, const char* name, video::SColor colour)
{
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {4, 4});
    image->fill(colour);
    video::ITexture* texture = driver->addTexture(name, image);
    image->drop();
    return texture;
}

// One quad whose material keeps layers 6 and 9 and a texture transform beside its own four.
MeshCacheData sidedQuad()
{
    MeshCacheData data;
    CachedBuffer buffer;
    const video::SColor white(255, 255, 255, 255);
    buffer.standard = {{-1, -1, 0, 0, 0, -1, white, 0, 1},
                       {1, -1, 0, 0, 0, -1, white, 1, 1},
                       {1, 1, 0, 0, 0, -1, white, 1, 0},
                       {-1, 1, 0, 0, 0, -1, white, 0, 0}};
    buffer.indices = {0, 1, 2, 0, 2, 3};
    buffer.box = core::aabbox3df(-1, -1, 0, 1, 1, 0);
    buffer.material.layers[6].present = true;
    buffer.material.layers[6].name = "Content/Tests/LayerSix.png";
    buffer.material.layers[9].present = true;
    buffer.material.layers[9].name = "Content/Tests/LayerNine.png";
    buffer.material.textureScale.set(2.0f, 0.5f);
    buffer.material.textureRotation = 0.25f;
    buffer.material.textureTranslation.set(0.125f, -0.75f);
    data.buffers.push_back(buffer);
    return data;
}

TEST(MaterialSideGlTest, CachedLayersAboveFourAndTheTransformReachTheDraw)
{
    test::TempDir settings;
    ASSERT_EQ(test::startGlGame(settings.path().string(), test::glWindowEntries(320, 240)), 0);
    video::IVideoDriver* driver = game.getVideoDriver();
    if (driver->getDriverType() != video::EDT_OPENGL) {
        test::stopGlGame();
        GTEST_SKIP() << "no OpenGL driver";
    }
    scene::ISceneManager* smgr = game.getSceneManager();
    video::ITexture* six = plainTexture(driver, "Content/Tests/LayerSix.png", video::SColor(255, 255, 0, 0));
    video::ITexture* nine = plainTexture(driver, "Content/Tests/LayerNine.png", video::SColor(255, 0, 0, 255));
    video::ITexture* sixAndNine[4] = {six, nine, nullptr, nullptr};
    unsigned expected[4] = {};
    driver->beginScene(true, true);
    GlTextureUnit::textureNames(driver, sixAndNine, expected);
    driver->endScene();
    ASSERT_NE(expected[0], 0u);
    ASSERT_NE(expected[1], 0u);

    scene::IAnimatedMesh* mesh = meshcache::build(sidedQuad(), smgr, "Content/Tests/Sided.objcache");
    ASSERT_NE(mesh, nullptr);
    // The store holds its own references: the driver and the mesh cache may let go first.
    driver->removeTexture(six);
    driver->removeTexture(nine);
    scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
    mesh->drop();
    ASSERT_NE(node, nullptr);
    const int type = game.getShaderManager()->getMaterialType(0, 0, false);
    ASSERT_GT(type, 0);
    node->setMaterialType(static_cast<video::E_MATERIAL_TYPE>(type));
    node->setMaterialFlag(video::EMF_LIGHTING, false);

    // The animators read the exact transform and scroll it where the shader reads it.
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.getTextureTransform && animators.setTextureTransform);
    TextureTransform t;
    ASSERT_TRUE(animators.getTextureTransform(node, 0, t));
    EXPECT_EQ(t.scale, core::vector2df(2.0f, 0.5f));
    EXPECT_FLOAT_EQ(t.rotation, 0.25f);
    t.translation.X += 0.5f;
    EXPECT_TRUE(animators.setTextureTransform(node, 0, t));
    EXPECT_FALSE(animators.getTextureTransform(node, 1, t)) << "the quad has one material";

    const unsigned kept = GlTextureUnit::boundTexture(6);
    driver->beginScene(true, true);
    setDrawnNode(node);
    node->render();
    EXPECT_EQ(GlTextureUnit::boundTexture(6), expected[0]) << "layer 6 on unit 6";
    EXPECT_EQ(GlTextureUnit::boundTexture(9), expected[1]) << "layer 9 on unit 9";
    float rotate[4] = {}, translation[4] = {};
    ASSERT_TRUE(currentUniform("vobj.mTextureRotate", rotate));
    ASSERT_TRUE(currentUniform("vobj.mTextureTranslation", translation));
    EXPECT_NEAR(rotate[0], std::cos(0.25f), 1e-6f);
    EXPECT_NEAR(rotate[1], std::sin(0.25f), 1e-6f);
    EXPECT_FLOAT_EQ(rotate[2], 2.0f);
    EXPECT_FLOAT_EQ(rotate[3], 0.5f);
    EXPECT_FLOAT_EQ(translation[0], 0.625f);
    EXPECT_FLOAT_EQ(translation[1], -0.75f);
    setDrawnNode(nullptr);
    // The units go back to what the pipeline keeps there once the node is drawn.
    ObjectShaderCallback::restoreSideUnits();
    EXPECT_EQ(GlTextureUnit::boundTexture(6), kept);
    driver->endScene();

    node->remove();
    test::stopGlGame();
    EXPECT_EQ(TextureLayerRecords::findByBuffer(nullptr), nullptr);
    EXPECT_TRUE(TextureLayerRecords::empty()) << "shutdown lets go of the records before the driver goes";
}

} // namespace
