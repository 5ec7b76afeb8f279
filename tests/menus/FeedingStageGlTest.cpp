// One staged frame of the feeding screen on OpenGL: the painted picture fills the screen behind
// the resident, which is drawn by hand over it from the feeding camera.
#include "menus/FeedingScreen.h"

#include "SolidDds.h"

#include "../hud/HudGlDevice.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"
#include "content/texture/DdsImageLoader.h"
#include "gameplay/BlorvinObject.h"
#include "render/ShaderConstants.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace irr;

namespace {

constexpr u32 kWidth = 320;
constexpr u32 kHeight = 180;
constexpr u32 kPicture = 0x3366AA;

class StagedFeedingScreen : public FeedingScreen
{
public:
    using FeedingScreen::FeedingScreen;
    void stage(BlorvinObject* resident) { m_resident.set(resident); }
    void addFood(CharacterObject* model)
    {
        auto record = std::make_shared<FoodItemRecord>();
        record->model.set(model);
        m_foodRecords.push_back(record);
    }
};


TEST(FeedingStageGlTest, ThePictureFillsTheCornersAndTheResidentStandsInTheMiddle)
{
    test::TempDir tmp;
    const std::filesystem::path savedFolder = std::filesystem::current_path();
    std::filesystem::current_path(tmp.file(""));
    std::filesystem::create_directories("Content/Models/UI/Feeding");
    std::ofstream("Content/Models/UI/Feeding/Camp_Day.dds", std::ios::binary) << test::solidDds(16, 16, kPicture);

    IrrlichtDevice* device = test::openHudGlDevice(kWidth, kHeight);
    if (!device) {
        std::filesystem::current_path(savedFolder);
        GTEST_SKIP() << "no OpenGL device";
    }
    scene::ISceneManager* smgr = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();
    (new SceneObjectFactory(smgr))->drop();
    registerDdsImageLoader(driver);

    // A tall thin post stands in for the resident's body.
    scene::IMesh* post = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(2.f, 30.f, 2.f));
    auto* animated = new scene::SAnimatedMesh(post);
    post->drop();
    smgr->getMeshCache()->addMesh("Content/Models/StagePost.x", animated);
    animated->drop();
    auto* resident = new BlorvinObject(smgr->getRootSceneNode(), smgr, -1);
    resident->setMeshFileName("Content/Models/StagePost.x");
    resident->updateAbsolutePosition();

    auto* feeding =
        new StagedFeedingScreen(device->getGUIEnvironment()->getRootGUIElement(), device->getGUIEnvironment(), 0, true);
    feeding->stage(resident);
    feeding->loadBackground();
    ASSERT_NE(feeding->getBackground(), nullptr);
    feeding->buildShadowCircle();
    feeding->buildStage();
    ASSERT_NE(resident->getMeshNode(), nullptr);

    // Two food models on the holder beside the resident, level with the target point, the left one
    // hidden; 6 units aside for every 16 of the camera's distance.
    const core::vector3df stageTarget = feeding->getTargetPoint();
    const float aside = 6.f * feeding->getCameraPosition().getDistanceFrom(stageTarget) / 16.f;
    scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(2.f, 2.f, 2.f));
    auto* boxMesh = new scene::SAnimatedMesh(box);
    box->drop();
    smgr->getMeshCache()->addMesh("Content/Models/StageFood.x", boxMesh);
    boxMesh->drop();
    for (const float x : {aside, -aside}) {
        auto* food = new CharacterObject(feeding->getFoodHolder(), smgr, -1);
        food->setMeshFileName("Content/Models/StageFood.x");
        food->setPosition(stageTarget + core::vector3df(x, 0.f, 0.f));
        updateAbsolutePositionTree(food);
        food->setVisible(x > 0.f);
        ASSERT_NE(food->getMeshNode(), nullptr);
        feeding->addFood(food);
        food->drop();
    }

    // The camera manager would show the feeding camera; here a plain camera stands in its place.
    ASSERT_NE(feeding->getFeedingCamera(), nullptr);
    scene::ICameraSceneNode* view =
        smgr->addCameraSceneNode(nullptr, feeding->getCameraPosition(), feeding->getTargetPoint(), -1, true);
    view->setFOV(1.2566371f);
    view->setAspectRatio(static_cast<f32>(kWidth) / static_cast<f32>(kHeight));
    view->updateAbsolutePosition();

    video::ITexture* target = driver->addRenderTargetTexture({kWidth, kHeight}, "StageTarget", video::ECF_A8R8G8B8);
    ASSERT_NE(target, nullptr);
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
    view->render();
    feeding->renderStagedScene();
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
    EXPECT_EQ(getRenderPassOverride(), scene::ESNRP_NONE) << "the pass override is given back";

    video::IImage* frame = driver->createImage(target, {0, 0}, {kWidth, kHeight});
    ASSERT_NE(frame, nullptr);
    const video::SColor picture(0xFF000000 | kPicture);
    for (const core::vector2di corner : {core::vector2di(3, 3), core::vector2di(kWidth - 4, 3),
                                         core::vector2di(3, kHeight - 4), core::vector2di(kWidth - 4, kHeight - 4)})
        EXPECT_TRUE(test::nearColor(frame->getPixel(corner.X, corner.Y), picture, 8))
            << corner.X << "," << corner.Y << ": " << std::hex << frame->getPixel(corner.X, corner.Y).color;
    EXPECT_FALSE(test::nearColor(frame->getPixel(kWidth / 2, kHeight / 2), picture, 8))
        << "the resident covers the picture: " << std::hex << frame->getPixel(kWidth / 2, kHeight / 2).color;
    // 6 units aside at 16 from a 72-degree camera on a 16:9 screen, seen from +z: 46 pixels left
    // and right of the middle.
    EXPECT_FALSE(test::nearColor(frame->getPixel(kWidth / 2 - 46, kHeight / 2), picture, 8))
        << "the shown food model is drawn: " << std::hex << frame->getPixel(kWidth / 2 - 46, kHeight / 2).color;
    EXPECT_TRUE(test::nearColor(frame->getPixel(kWidth / 2 + 46, kHeight / 2), picture, 8))
        << "the hidden one is not: " << std::hex << frame->getPixel(kWidth / 2 + 46, kHeight / 2).color;
    frame->drop();

    // The fully shown stage dims and tints the frame through the pipeline's two free values,
    // and the ending gives them back.
    const float shown = feeding->getTransitionAlpha();
    EXPECT_NEAR(shaderFrame().extraData0[3], 1.f - 0.7f * shown, 0.001f);
    EXPECT_NEAR(shaderFrame().extraData1[0], (1.f - shown) + shown * 0.3f, 0.001f);
    EXPECT_NEAR(shaderFrame().extraData1[3], shown, 0.001f);
    feeding->finishStage();
    EXPECT_EQ(shaderFrame().extraData0[3], 1.f);
    EXPECT_EQ(shaderFrame().extraData1[0], 1.f);
    EXPECT_EQ(shaderFrame().extraData1[3], 0.f);
    feeding->releaseScene();
    feeding->remove();
    feeding->drop();
    resident->remove();
    resident->drop();
    smgr->clear();
    test::closeHudGlDevice(device);
    std::filesystem::current_path(savedFolder);
}

} // namespace
