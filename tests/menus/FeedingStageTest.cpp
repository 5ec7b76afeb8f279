// The feeding stage on the null driver: where the feeding camera stands for each screen shape,
// how the painted background is cut and chosen for the area and the time of day, the
// resident's turn towards the camera, the stage lights and taking the stage down.
#include "menus/FeedingScreen.h"

#include "SolidDds.h"

#include "camera/CameraObject.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "gameplay/BlorvinObject.h"
#include "gui/GUIFixture.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/BillboardObject.h"
#include "objects/LightObject.h"
#include "render/LightManager.h"
#include "render/ShaderConstants.h"
#include "scene/SceneObjectFactory.h"

#include <IMeshCache.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

using namespace irr;

namespace {

// The screen with its resident set by hand, as the opening would.
class StagedFeedingScreen : public FeedingScreen
{
public:
    using FeedingScreen::FeedingScreen;
    void stage(BlorvinObject* resident) { m_resident.set(resident); }
    const core::vector3df& facing() const { return m_facingDirection; }
};

class FeedingStageTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        registerDdsImageLoader(smgr()->getVideoDriver());
        m_savedFolder = std::filesystem::current_path();
        std::filesystem::current_path(tmp().file(""));
    }
    void TearDown() override
    {
        if (screen) {
            screen->finishStage();
            screen->releaseScene();
            screen->remove();
            screen->drop();
        }
        std::filesystem::current_path(m_savedFolder);
        smgr()->clear();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    StagedFeedingScreen* makeScreen(BlorvinObject* resident)
    {
        screen = new StagedFeedingScreen(root(), env(), 0, true);
        screen->stage(resident);
        return screen;
    }
    // A box of that size in the mesh cache under the name, for a resident's mesh.
    void addBoxMesh(const char* name, const core::vector3df& size)
    {
        scene::IMesh* box = smgr()->getGeometryCreator()->createCubeMesh(size);
        auto* mesh = new scene::SAnimatedMesh(box);
        box->drop();
        smgr()->getMeshCache()->addMesh(name, mesh);
        mesh->drop();
    }
    BlorvinObject* makeResident(const core::vector3df& at)
    {
        auto* resident = new BlorvinObject(smgr()->getRootSceneNode(), smgr(), -1);
        resident->setPosition(at);
        resident->updateAbsolutePosition();
        resident->drop();
        return resident;
    }
    void writePicture(const std::string& name)
    {
        std::filesystem::create_directories("Content/Models/UI/Feeding");
        std::ofstream(std::string(FeedingScreen::kBackgroundFolder) + name, std::ios::binary)
            << test::solidDds(4, 4, 0x3366AA);
    }

    StagedFeedingScreen* screen = nullptr;
    std::filesystem::path m_savedFolder;
};

TEST(FeedingStageGeometry, CameraDistanceFollowsTheScreenShape)
{
    const std::pair<float, float> cases[] = {
        {1.0f, 22.0f}, {1.25f, 22.0f}, {1.333f, 21.05f}, {16.0f / 9.0f, 16.0f}, {2.333f, 16.0f},
    };
    for (const auto& [aspect, distance] : cases)
        EXPECT_NEAR(FeedingScreen::cameraDistanceForAspect(aspect), distance, 0.01f) << aspect;
}

TEST(FeedingStageGeometry, StageScaleIsTheHeightAgainstTheMadeOne)
{
    const std::pair<float, float> cases[] = {
        {FeedingScreen::kStageDesignHeight, 1.0f},
        {FeedingScreen::kStageDesignHeight / 2.0f, 0.5f},
        {0.0f, 1.0f},          // no bounds: the lengths as made
        {-3.0f, 1.0f},         //
        {std::nanf(""), 1.0f}, //
        {INFINITY, 1.0f},      //
        {1e6f, 20.0f},         // kept within reach
        {1e-6f, 0.05f},        //
    };
    for (const auto& [height, scale] : cases)
        EXPECT_FLOAT_EQ(FeedingScreen::stageScaleForHeight(height), scale) << height;
}

TEST(FeedingStageGeometry, BackgroundKeepsItsProportionsAndLosesAThinEdge)
{
    const struct
    {
        float width, height;
        float u0, v0; // the other corner mirrors these
    } cases[] = {
        {1920.f, 1080.f, 0.002f, 0.002f},                       // 16:9: only the edge
        {2520.f, 1080.f, 0.002f, 0.119f + 0.002f},              // 21:9: top and bottom cut
        {1440.f, 1080.f, (1.f - 0.75f) / 2.f + 0.002f, 0.002f}, // 4:3: the sides cut
        {0.f, 0.f, 0.002f, 0.002f},                             // no screen: no division
    };
    for (const auto& c : cases) {
        const core::rectf uv = FeedingScreen::backgroundTexCoords(c.width, c.height);
        EXPECT_NEAR(uv.UpperLeftCorner.X, c.u0, 0.001f) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.UpperLeftCorner.Y, c.v0, 0.001f) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.LowerRightCorner.X, 1.f - c.u0, 0.001f) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.LowerRightCorner.Y, 1.f - c.v0, 0.001f) << c.width << "x" << c.height;
    }
}

TEST(FeedingStageGeometry, PicturePathByAreaAndTimeOfDay)
{
    const struct
    {
        const char* area;
        s32 minute;
        std::string path;
    } cases[] = {
        {"Beach", 959, "Content/Models/UI/Feeding/Beach_Day.dds"},
        {"Beach", 960, "Content/Models/UI/Feeding/Beach_Twilight.dds"},
        {"Beach", 1300, "Content/Models/UI/Feeding/Beach_Night.dds"},
        {"Forest_Tutorial", 600, "Content/Models/UI/Feeding/Forest_Inner_Day.dds"},
        {"../Screens/Logo", 600, ""},
        {"Sub/Area", 600, ""},
        {"", 600, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedingScreen::backgroundPicturePath(c.area, LevelInfo::getDayPhaseAt(c.minute)), c.path)
            << c.area << " at " << c.minute;
}

// The turn speed compares a direction with a saved target that may be any world position, or
// nothing at all.
TEST(FeedingStageGeometry, FacingSpeedIsNeverNaN)
{
    const core::vector3df facing(0.f, 0.f, 1.f);
    const struct
    {
        core::vector3df savedTarget;
        float speed;
    } cases[] = {
        {{0.f, 0.f, 250.f}, 4.f},   // parallel, far away: the raw dot would be 250
        {{0.f, 0.f, -250.f}, 10.f}, // opposite
        {{300.f, 0.f, 0.f}, 7.f},   // square to it
        {{0.f, 0.f, 0.f}, 7.f},     // nothing saved
    };
    for (const auto& c : cases) {
        const float speed = FeedingScreen::facingTurnSpeed(facing, c.savedTarget);
        EXPECT_TRUE(std::isfinite(speed)) << c.savedTarget.X << "," << c.savedTarget.Z;
        EXPECT_NEAR(speed, c.speed, 0.01f) << c.savedTarget.X << "," << c.savedTarget.Z;
    }
    EXPECT_NEAR(FeedingScreen::facingTurnSpeed(core::vector3df(), core::vector3df()), 7.f, 0.01f);
}

TEST_F(FeedingStageTest, BackgroundFallsBackToTheCampAndWithoutAnyPictureDrawsNothing)
{
    StagedFeedingScreen* feeding = makeScreen(nullptr);
    // Without a level the camp's day picture is taken directly; it is missing here.
    feeding->loadBackground();
    EXPECT_EQ(feeding->getBackground(), nullptr);
    feeding->drawBackground(nullptr, core::recti(0, 0, 4, 4)); // nothing to draw, no crash
    EXPECT_EQ(shaderFrame().extraData0[3], 1.f) << "nothing drawn, the pipeline untouched";

    writePicture("Camp_Day.dds");
    feeding->loadBackground();
    ASSERT_NE(feeding->getBackground(), nullptr);
    EXPECT_EQ(feeding->findBackgroundTexture("Beach"), nullptr) << "an area without pictures";
    EXPECT_NE(feeding->findBackgroundTexture("Camp"), nullptr);
    EXPECT_EQ(feeding->findBackgroundTexture("../Camp"), nullptr);

    writePicture("Forest_Inner_Day.dds");
    EXPECT_NE(feeding->findBackgroundTexture("Forest_Tutorial"), nullptr);
    feeding->releaseScene();
    EXPECT_EQ(feeding->getBackground(), nullptr);
}

// In a level the area is the level's file name and the picture follows the level's clock; the
// stage tints the level's applied colours while it stands and gives them back when it ends.
TEST_F(FeedingStageTest, InALevelThePictureFollowsTheAreaAndClockAndTheTintIsGivenBack)
{
    LevelManager levels;
    levels.init();
    const std::string level = tmp().write("Forest_Tutorial.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                                                                 "<node type=\"SceneObject\"><attributes>"
                                                                 "<string name=\"Name\" value=\"Thing\" />"
                                                                 "</attributes></node>\n</irr_scene>\n");
    levels.queueLoadLevel(level.c_str(), false, false);
    levels.processLevelEvents();
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    writePicture("Forest_Inner_Twilight.dds");
    writePicture("Camp_Day.dds");

    StagedFeedingScreen* feeding = makeScreen(nullptr);
    const struct
    {
        float minute;
        const char* picture; // empty: none
    } cases[] = {
        {960.f, "Forest_Inner_Twilight.dds"},
        {959.f, "Camp_Day.dds"}, // no forest picture by day: the camp's
        {1300.f, ""},            // neither has a night picture
    };
    for (const auto& c : cases) {
        PropertyRef clock = info->getAttribute("GameTimeDayMinutesFloat");
        ASSERT_TRUE(clock);
        clock.set(c.minute);
        ASSERT_EQ(LevelInfo::getDayPhase(), LevelInfo::getDayPhaseAt(static_cast<s32>(c.minute)));
        feeding->loadBackground();
        video::ITexture* picture = feeding->getBackground();
        if (!*c.picture) {
            EXPECT_EQ(picture, nullptr) << c.minute;
            continue;
        }
        ASSERT_NE(picture, nullptr) << c.minute;
        EXPECT_NE(std::string(picture->getName().getPath().c_str()).find(c.picture), std::string::npos)
            << c.minute << ": " << picture->getName().getPath().c_str();
    }

    EffectiveEnvironment before = info->getEffectiveEnvironment();
    before.ambientTop = video::SColorf(0.1f, 0.2f, 0.3f, 1.f);
    info->setEffectiveEnvironment(before);
    ASSERT_TRUE(feeding->isOpening());
    feeding->updateLighting();
    EXPECT_NEAR(info->getEffectiveEnvironment().ambientTop.r, info->getAmbientColorTop().r, 0.001f)
        << "the tint comes in with the intro";
    for (int i = 0; i < 120 && !feeding->isShown(); ++i) {
        m_clock.setFrameDelta(kTick);
        feeding->update(); // ends with updateLighting
    }
    ASSERT_TRUE(feeding->isShown());
    const video::SColorf tinted = info->getEffectiveEnvironment().ambientTop;
    EXPECT_NEAR(tinted.r, 0.6f, 0.001f);
    EXPECT_NEAR(tinted.g, 0.4f, 0.001f);
    info->OnAnimate(device()->getTimer()->getTime());
    EXPECT_NEAR(info->getEffectiveEnvironment().ambientTop.r, 0.6f, 0.001f) << "the level's own step keeps the tint";

    feeding->finishStage();
    EXPECT_NEAR(info->getEffectiveEnvironment().ambientTop.r, 0.1f, 0.001f);
    feeding->finishStage();
    EXPECT_NEAR(info->getEffectiveEnvironment().ambientTop.r, 0.1f, 0.001f);
    feeding->releaseScene();
}

// A resident half the made height, its mesh centred on its position: the camera looks level at
// half the made lift above its feet from half the made distance before its front, and the food
// arch is half as big.
TEST_F(FeedingStageTest, TheStageFollowsTheResidentsHeightFromItsFeet)
{
    const float height = FeedingScreen::kStageDesignHeight / 2.0f;
    addBoxMesh("Content/Models/HalfPost.x", core::vector3df(2.f, height, 2.f));
    BlorvinObject* resident = makeResident(core::vector3df(10.f, 50.f, 5.f));
    resident->setMeshFileName("Content/Models/HalfPost.x");
    ASSERT_NE(resident->getMeshNode(), nullptr);
    StagedFeedingScreen* feeding = makeScreen(resident);
    feeding->buildStage();

    EXPECT_FLOAT_EQ(feeding->getStageScale(), 0.5f);
    const core::vector3df target = feeding->getTargetPoint();
    EXPECT_NEAR(target.Y, 50.f - height / 2.f + 9.3f * 0.5f, 0.001f) << "lifted from its feet";
    EXPECT_NEAR(target.X, 10.f, 0.001f);
    EXPECT_NEAR(target.Z, 5.f, 0.001f);
    const core::dimension2du size = smgr()->getVideoDriver()->getScreenSize();
    const float made = FeedingScreen::cameraDistanceForAspect(float(size.Width) / float(size.Height));
    EXPECT_NEAR(feeding->getCameraPosition().getDistanceFrom(target), made * 0.5f + 1.f, 0.01f)
        << "from its front, 1 before its middle";
    EXPECT_NEAR(feeding->getCameraPosition().Y, target.Y, 0.001f) << "level";
    // One item stands at the top of the arch: 1 + 15 - 7.5 above the target point, as made.
    const core::vector3df top = feeding->foodSlotPosition(0.f);
    EXPECT_NEAR(top.Y - target.Y, 8.5f * 0.5f, 0.001f);
    EXPECT_NEAR((top - target).getLengthSQ(), 8.5f * 0.5f * 8.5f * 0.5f, 0.001f);
}

TEST_F(FeedingStageTest, AStageWithoutLightsNearGetsItsOwnLightAndComesDownOnce)
{
    BlorvinObject* resident = makeResident(core::vector3df(10.f, 0.f, 5.f));
    StagedFeedingScreen* feeding = makeScreen(resident);
    feeding->buildShadowCircle();
    feeding->buildStage();

    ASSERT_EQ(feeding->getLightCount(), 1u);
    SceneObject* made = feeding->getLightCopy(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(feeding->getMainLight(), made);
    EXPECT_STREQ(made->getName(), "FeedingLight");
    EXPECT_FALSE(made->isVisible()) << "it lights only the resident drawn by hand";
    EXPECT_TRUE(resident->isMainPassHidden());
    EXPECT_TRUE(resident->hasOwnLighting());
    ASSERT_FALSE(resident->getOwnLights().empty());
    EXPECT_EQ(resident->getOwnLights()[0], made);

    ASSERT_NE(feeding->getFeedingCamera(), nullptr);
    EXPECT_STREQ(feeding->getFeedingCamera()->getName(), "FeedingCam");
    ASSERT_NE(feeding->getFoodHolder(), nullptr);
    EXPECT_STREQ(feeding->getFoodHolder()->getName(), "FoodSceneHolder");
    const core::vector3df target = feeding->getTargetPoint();
    EXPECT_NEAR(target.Y, 9.3f, 0.001f);
    const core::dimension2du size = smgr()->getVideoDriver()->getScreenSize();
    const float distance = feeding->getCameraPosition().getDistanceFrom(target);
    EXPECT_NEAR(distance, FeedingScreen::cameraDistanceForAspect(float(size.Width) / float(size.Height)), 0.01f);
    EXPECT_NEAR(feeding->getForward().getLength(), 1.f, 0.001f);
    EXPECT_NEAR(feeding->getForward().Y, 0.f, 0.001f);
    EXPECT_NEAR(feeding->getRight().dotProduct(feeding->getForward()), 0.f, 0.001f);

    feeding->slideFoodAway();
    EXPECT_TRUE(feeding->isFoodHolderAway());
    feeding->slideFoodBack();
    EXPECT_FALSE(feeding->isFoodHolderAway());

    feeding->restoreStage();
    feeding->finishStage();
    EXPECT_EQ(feeding->getLightCount(), 0u);
    EXPECT_FALSE(resident->isMainPassHidden());
    EXPECT_FALSE(resident->hasOwnLighting());
    feeding->releaseScene();
    smgr()->drawAll(); // empties the deletion queue
    EXPECT_EQ(smgr()->getSceneNodeFromName("FoodSceneHolder"), nullptr);
    EXPECT_EQ(smgr()->getSceneNodeFromName("FeedingCam"), nullptr) << "no camera left behind per opening";
    EXPECT_EQ(smgr()->getSceneNodeFromName("FeedingLight"), nullptr);
    EXPECT_EQ(feeding->getFoodHolder(), nullptr);
    EXPECT_EQ(feeding->getShadowCircle(), nullptr);

    // Every ending may run these again.
    feeding->finishStage();
    feeding->releaseScene();
    smgr()->drawAll();
    EXPECT_EQ(shaderFrame().extraData0[3], 1.f);
}

// The sun and the lights the pipeline chooses for the resident are copied, four at most; the
// main stage light is the plain point light nearest the spot above and before the resident.
TEST_F(FeedingStageTest, TheStageCopiesFourOfTheChosenLightsAndGivesTheMainOneTheResident)
{
    LightManager lights(smgr());
    addBoxMesh("Content/Models/StageBody.x", core::vector3df(2.f, 2.f, 2.f));
    BlorvinObject* resident = makeResident(core::vector3df(0.f, 0.f, 0.f));
    resident->setMeshFileName("Content/Models/StageBody.x");
    ASSERT_NE(resident->getMeshNode(), nullptr);

    auto addLight = [&](const core::vector3df& at, s32 type, float cull) {
        auto* made = new light(smgr()->getRootSceneNode(), smgr(), -1);
        made->setLightType(type);
        made->setPosition(at);
        made->setCullDistance(cull);
        made->updateAbsolutePosition();
        made->updateLight();
        made->drop();
        return made;
    };
    light* sun = addLight(core::vector3df(0.f, 100.f, 0.f), 2, 0.f);
    // The stage faces +z without a camera: the main light's spot is (0, 10, 10).
    light* culled = addLight(core::vector3df(0.f, 10.f, 9.f), 0, 500.f); // nearest, but restricted
    light* plain = addLight(core::vector3df(0.f, 8.f, 6.f), 0, 0.f);
    addLight(core::vector3df(5.f, 2.f, -3.f), 0, 0.f);
    addLight(core::vector3df(-5.f, 2.f, -3.f), 0, 0.f);
    smgr()->drawAll(); // the frame's light list

    StagedFeedingScreen* feeding = makeScreen(resident);
    feeding->buildStage();
    ASSERT_EQ(feeding->getLightCount(), 4u);
    EXPECT_EQ(feeding->getLightCopy(0)->getAbsolutePosition(), sun->getAbsolutePosition()) << "the sun first";
    SceneObject* main = feeding->getMainLight();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main, plain) << "a copy, not the level's light";
    EXPECT_EQ(main->getAbsolutePosition(), plain->getAbsolutePosition());
    EXPECT_NE(main->getAbsolutePosition(), culled->getAbsolutePosition());
    EXPECT_EQ(smgr()->getSceneNodeFromName("FeedingLight"), nullptr);
    for (size_t i = 0; i < feeding->getLightCount(); ++i)
        EXPECT_FALSE(feeding->getLightCopy(i)->isVisible()) << i;
    EXPECT_TRUE(plain->isVisible()) << "the level's own lights stay as they are";

    feeding->finishStage();
    smgr()->drawAll();
    EXPECT_EQ(feeding->getLightCount(), 0u);
    EXPECT_EQ(resident->getOwnLights().size() > 0 ? resident->getOwnLights()[0] : nullptr, nullptr);
}

TEST_F(FeedingStageTest, TurningTowardsTheCameraIsUndoneOnceAndKeepsTheSpeed)
{
    BlorvinObject* resident = makeResident(core::vector3df(0.f, 0.f, 0.f));
    resident->setWalkSpeed(13.f);
    StagedFeedingScreen* feeding = makeScreen(resident);

    feeding->setResidentFacing(true);
    const float turning = resident->getWalkSpeed();
    EXPECT_TRUE(std::isfinite(turning));
    EXPECT_GE(turning, 4.f);
    EXPECT_LE(turning, 10.f);
    EXPECT_TRUE(std::isfinite(feeding->facing().X));
    feeding->setResidentFacing(true); // already turned: nothing saved over
    feeding->setResidentFacing(false);
    EXPECT_FLOAT_EQ(resident->getWalkSpeed(), 13.f);
    resident->setWalkSpeed(20.f);
    feeding->setResidentFacing(false); // nothing saved: nothing restored
    EXPECT_FLOAT_EQ(resident->getWalkSpeed(), 20.f);
}

} // namespace
