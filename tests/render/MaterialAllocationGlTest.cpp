#include "CountingNew.h"
#include "common/SceneDrawAllocations.h"
#include "core/DeviceAccess.h"
#include "core/util/MaterialMatrices.h"
#include "render/SceneDriver.h"
#include "render/ShaderManager.h"
#include "scene/CubeSceneNode.h"
#include "scene/SplineObject.h"

#include <IBillboardSceneNode.h>
#include <ICameraSceneNode.h>
#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// Materials handed to the real OpenGL driver, counted for heap allocations.
class MaterialAllocationGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {160, 120};
        p.LoggingLevel = ELL_ERROR;
        device = createDeviceEx(p);
        if (!device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(device);
        driver = device->getVideoDriver();
        smgr = device->getSceneManager();
        smgr->addCameraSceneNode(nullptr, {0, 2, -8}, {0, 0, 0});
    }
    void TearDown() override
    {
        setGameDevice(nullptr);
        if (device)
            device->drop();
    }

    // Allocations of the frames' scene drawing, after one frame that settles the driver.
    std::size_t drawAllocations() { return test::sceneDrawAllocations(driver, smgr); }

    std::size_t setMaterialAllocations(const video::SMaterial& a, const video::SMaterial& b)
    {
        driver->setMaterial(a);
        driver->setMaterial(b);
        const std::size_t before = countedAllocations();
        for (int i = 0; i < 4; ++i) {
            driver->setMaterial(a);
            driver->setMaterial(b);
        }
        return countedAllocations() - before;
    }

    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    scene::ISceneManager* smgr = nullptr;
};

TEST_F(MaterialAllocationGlTest, MaterialsWithMatricesAreHandedOverWithoutAllocating)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    video::SMaterial scrolling;
    scrolling.getTextureMatrix(0).setTextureTranslate(0.25f, 0.0f);
    const video::SMaterial plain;
    ASSERT_GT(setMaterialAllocations(scrolling, plain), 0u) << "the driver's copy allocates for a bare material";

    video::SMaterial prepared = plain;
    giveTextureMatrices(prepared);
    giveTextureMatrices(scrolling);
    EXPECT_EQ(setMaterialAllocations(scrolling, prepared), 0u);
    EXPECT_EQ(scrolling.getTextureMatrix(0)[8], 0.25f) << "a matrix a layer has stays";

    // A reset keeps the storage of the matrices, not their contents or anything else.
    video::SMaterial reused = scrolling;
    reused.Lighting = false;
    defaultMaterialWithMatrices(); // made on first use
    reused.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    const std::size_t before = countedAllocations();
    resetMaterialKeepingMatrices(reused);
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_TRUE(reused == video::SMaterial());
    EXPECT_TRUE(reused.getTextureMatrix(0).isIdentity());
    EXPECT_EQ(setMaterialAllocations(scrolling, reused), 0u);
}

// The scene driver hands a material without matrices on as a copy of every field with
// identity matrices, and one with matrices as it is, neither at the cost of an allocation.
TEST_F(MaterialAllocationGlTest, TheSceneDriverHandsBareMaterialsOnWithMatrices)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    video::SMaterial odd;
    odd.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    odd.AmbientColor = video::SColor(1, 2, 3, 4);
    odd.DiffuseColor = video::SColor(5, 6, 7, 8);
    odd.EmissiveColor = video::SColor(9, 10, 11, 12);
    odd.SpecularColor = video::SColor(13, 14, 15, 16);
    odd.Shininess = 2.0f;
    odd.MaterialTypeParam = 0.25f;
    odd.MaterialTypeParam2 = 0.5f;
    odd.Thickness = 3.0f;
    odd.ZBuffer = video::ECFN_ALWAYS;
    odd.AntiAliasing = video::EAAM_OFF;
    odd.ColorMask = video::ECP_RED;
    odd.ColorMaterial = video::ECM_NONE;
    odd.BlendOperation = video::EBO_ADD;
    odd.PolygonOffsetFactor = 2;
    odd.PolygonOffsetDirection = video::EPO_BACK;
    odd.Wireframe = odd.PointCloud = odd.FogEnable = odd.NormalizeNormals = odd.FrontfaceCulling = true;
    odd.GouraudShading = odd.Lighting = odd.ZWriteEnable = odd.BackfaceCulling = odd.UseMipMaps = false;
    video::ITexture* texture = driver->addTexture({4, 4}, "sceneDriverTexture");
    for (video::SMaterialLayer& layer : odd.TextureLayer) {
        layer.Texture = texture;
        layer.TextureWrapU = video::ETC_CLAMP;
        layer.TextureWrapV = video::ETC_MIRROR;
        layer.BilinearFilter = false;
        layer.TrilinearFilter = true;
        layer.AnisotropicFilter = 4;
        layer.LODBias = -3;
    }
    odd.getTextureMatrix(1).setTextureTranslate(0.5f, 0.0f);
    ASSERT_FALSE(hasTextureMatrices(odd));

    video::SMaterial copy;
    giveTextureMatrices(copy);
    const std::size_t before = countedAllocations();
    copyMaterialKeepingMatrices(copy, odd);
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_TRUE(copy == odd);
    EXPECT_TRUE(hasTextureMatrices(copy));
    EXPECT_TRUE(copy.getTextureMatrix(0).isIdentity());
    EXPECT_EQ(copy.getTextureMatrix(1)[8], 0.5f);

    auto* sceneDriver = new SceneDriver(driver);
    video::SMaterial scrolling;
    giveTextureMatrices(scrolling);
    scrolling.getTextureMatrix(0).setTextureTranslate(0.25f, 0.0f);
    sceneDriver->setMaterial(video::SMaterial()); // makes the driver's own matrices once
    std::size_t allocations = countedAllocations();
    for (int i = 0; i < 4; ++i) {
        sceneDriver->setMaterial(odd);
        sceneDriver->setMaterial(video::SMaterial());
        sceneDriver->setMaterial(scrolling);
    }
    allocations = countedAllocations() - allocations;
    sceneDriver->drop();
    // The bare material itself is made on the stack; its layers have no matrices to allocate.
    EXPECT_EQ(allocations, 0u);
}

// A scene manager on the scene driver draws the engine's stock nodes, whose materials have no
// matrices, and its own bare start of every scene without allocating; the device's own manager
// allocates for both.
TEST_F(MaterialAllocationGlTest, ASceneManagerOnTheSceneDriverDrawsWithoutAllocating)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (scene::ISceneManager* manager : {smgr, createSceneManagerOnSceneDriver(device)}) {
        ASSERT_NE(manager, nullptr);
        manager->addCameraSceneNode(nullptr, {0, 2, -8}, {0, 0, 0});
        manager->addSphereSceneNode(0.5f, 16, nullptr, -1, {2, 0, 0});
        manager->addBillboardSceneNode(nullptr, {1, 1}, {0, 2, 0});
        if (manager == smgr) {
            EXPECT_GT(test::sceneDrawAllocations(driver, manager), 0u);
            continue;
        }
        EXPECT_NE(manager->getVideoDriver(), driver);
        EXPECT_EQ(manager->getFileSystem(), device->getFileSystem());
        EXPECT_EQ(manager->getGUIEnvironment(), device->getGUIEnvironment());
        EXPECT_EQ(test::sceneDrawAllocations(driver, manager), 0u);
        manager->drop();
    }
}

// A level's stock nodes (sphere, billboard), the game's cube node, a mesh node drawing its
// mesh's shared materials, a scrolling texture and a spline path: once the level view is
// prepared, drawing them allocates no more than drawing nothing does (the engine resets its
// material itself at the start of every scene).
TEST_F(MaterialAllocationGlTest, APreparedLevelDrawsWithoutAllocating)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t empty = drawAllocations();

    scene::ISceneNode* root = smgr->getRootSceneNode();
    smgr->addSphereSceneNode(0.5f, 16, nullptr, -1, {2, 0, 0});
    smgr->addBillboardSceneNode(nullptr, {1, 1}, {0, 2, 0});
    auto* cube = new CubeSceneNode(1.0f, root, smgr, -1, {0, 0, 2});
    cube->drop();
    scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh({4, 4});
    scene::IMeshSceneNode* shared = smgr->addMeshSceneNode(plane, nullptr, -1, {0, -1, 0});
    shared->setReadOnlyMaterials(true);
    plane->drop();
    scene::ISceneNode* scrolling = smgr->addSphereSceneNode(0.5f, 16, nullptr, -1, {-2, 0, 0});
    scrolling->getMaterial(0).getTextureMatrix(0).setTextureTranslate(0.5f, 0.0f);
    auto* head = new SplineObject(root, smgr, -1);
    auto* end = new SplineObject(head, smgr, -1);
    end->setTime(1.0f);
    end->setPosition({3, 0, 0});
    head->drop();
    end->drop();
    root->OnAnimate(0);
    for (auto* node : {static_cast<scene::ISceneNode*>(head), static_cast<scene::ISceneNode*>(end)})
        node->updateAbsolutePosition();

    ASSERT_GT(drawAllocations(), empty) << "the bare level allocates as it draws";
    ShaderManager shaders;
    shaders.applyObjectShader(root);
    EXPECT_EQ(drawAllocations(), empty);
    EXPECT_EQ(scrolling->getMaterial(0).getTextureMatrix(0)[8], 0.5f);
}

} // namespace
