// What brings the island to life, in the windowless game as a player meets it (placed by
// tools/content/island_life.py): the forest's songbird and butterfly (its wings beating, turning
// back when the player steps up to Marnetta) on their rounds, the flower on Marnetta's head, the
// cloud over her while she speaks and the shaft of light; the pelloquin's snores, the sunflower
// turning after the player, the pine cone dropping from its bough and the mossnib walking its
// loop on the clearing's navigation mesh; the camp's tune, its vane
// turning after the wind, its lantern lit while it rains, its embers, pinwheels, heron (dropping
// a feather now and then) and picnic (whose hamper opens for a visitor); the lookout rock, whose
// view takes camera, controls and saving for a few seconds, gives them back, earns "Far Look" and
// is cut short by Jump; the camp's ball, kicked about; and the course's sign in the player's
// language, its drifting leaf, its clock, the view over the lane from behind the start, the
// reeds bowing to a wader and the exit gate's wings swinging open as the player pushes through.
#include "ScriptedGame.h"
#include "StepClock.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "gameplay/Challenges.h"
#include "gameplay/PlayerObject.h"
#include "characters/CharacterObject.h"
#include "gui/GUIImage.h"
#include "gui/GUINotification.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelEvent.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "objects/CutsceneObject.h"
#include "objects/TextObject.h"
#include "objects/VolumeLightObject.h"
#include "physics/PhysicsObject.h"
#include "triggers/TriggerObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kForest = "Content/Levels/Forest_Inner.irr";
constexpr const char* kCamp = "Content/Levels/Camp.irr";
// The lookout rock in the camp's south-west corner, and how long its view lasts.
const core::vector3df kLookout(-10.5f, 0.0f, -7.0f);
constexpr double kViewSeconds = 7.0;
// The id the heron's first spawned feather takes.
constexpr s32 kFirstFeather = 1390;

class IslandLifeGameTest : public test::SteppedLevelGameTest
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    void enterWithPlayer(const char* level, const std::function<void()>& beforeLevel = {})
    {
        enterLevel(level, "", 29, beforeLevel);
        ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0));
    }
    static PlayerObject* player() { return runState().getPlayer(0); }
    static scene::ISceneManager* smgr() { return game.getSceneManager(); }
    static scene::ISceneNode* find(const char* name) { return game.getSceneManager()->getSceneNodeFromName(name); }
    static core::vector3df at(const char* name)
    {
        scene::ISceneNode* node = find(name);
        return node ? node->getAbsolutePosition() : core::vector3df();
    }
    static void standAt(const core::vector3df& feet) { player()->teleport(feet + core::vector3df(0, 1.65f, 0)); }
    static CameraObject* viewingCamera() { return CameraManager::forPlayer(0)->getCurrentCameraObject(); }
    static core::vector3df eye() { return viewingCamera()->getCameraNode()->getAbsolutePosition(); }
    // Frames as the real loop runs them: each update ends its input frame, so that a key posted
    // between frames arrives as the window system delivers it.
    bool play(const std::function<bool()>& done, double seconds)
    {
        return stepUntil(
            [&] {
                game.getInputManager()->endFrame();
                return done();
            },
            seconds);
    }
    static bool farLookEarned()
    {
        const Achievement* farLook = game.getChallenges()->findAchievement("FarLook");
        return farLook && (farLook->unlocked || farLook->shownLocally);
    }
};

TEST_F(IslandLifeGameTest, TheForestsBirdAndButterflyGoTheirRoundsUnderTheShaftOfLight)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kForest));
    auto* shaft = dynamic_cast<VolumeLightObject*>(find("SunThroughThePines"));
    ASSERT_NE(shaft, nullptr);
    EXPECT_TRUE(shaft->isVisible());

    const core::vector3df bird = at("Songbird"), butterfly = at("Butterfly");
    // The butterfly's wings beat: its span narrows and opens.
    f32 narrowest = 1.0f, widest = 0.0f;
    play(
        [&] {
            narrowest = std::min(narrowest, find("Butterfly")->getScale().X);
            widest = std::max(widest, find("Butterfly")->getScale().X);
            return false;
        },
        1.0);
    EXPECT_LT(narrowest, 0.5f);
    EXPECT_GT(widest, 0.8f);

    // Marnetta's flower rides on her head.
    const core::vector3df flower = at("MarnettasFlower"), marnetta = at("Marnetta");
    EXPECT_NEAR(flower.X, marnetta.X, 0.6f);
    EXPECT_NEAR(flower.Z, marnetta.Z, 0.6f);
    // Her feet stand on the ground (y 0); the flower is up at her head's joint, off the spot the
    // level placed it at (1.8 over her feet).
    EXPECT_GT(flower.Y, 1.2f) << "up at her head, not at her feet";
    EXPECT_GT(std::fabs(flower.Y - 1.8f), 0.01f) << "on the joint";

    // Stepping up to Marnetta startles it: it turns back on its round, and goes on once the
    // player has gone.
    auto roundSpeed = [&](double seconds) {
        const core::vector3df from = at("Butterfly");
        play([] { return false; }, seconds);
        return at("Butterfly") - from;
    };
    const core::vector3df onward = roundSpeed(0.2);
    standAt(at("Marnetta") - core::vector3df(0, at("Marnetta").Y, 2.0f));
    play([] { return false; }, 0.1);
    const core::vector3df startled = roundSpeed(0.2);
    EXPECT_LT(onward.dotProduct(startled), 0.0f) << "it turns back";
    standAt(core::vector3df(0.0f, 0.0f, -4.0f));
    play([] { return false; }, 0.1);
    EXPECT_LT(startled.dotProduct(roundSpeed(0.2)), 0.0f) << "and on again";
    const core::vector3df birdLater = at("Songbird"), butterflyLater = at("Butterfly");
    EXPECT_GT(bird.getDistanceFrom(birdLater), 1.5f) << "the songbird flies on";
    EXPECT_NEAR(birdLater.Y, 8.0f, 0.01f) << "at the height of its round";
    EXPECT_NEAR(core::vector2df(birdLater.X, birdLater.Z - 2.0f).getLength(), 10.0f, 0.1f) << "round the clearing";
    EXPECT_GT(butterfly.getDistanceFrom(butterflyLater), 0.5f) << "the butterfly flits on";
    EXPECT_LT(butterflyLater.getDistanceFrom(at("Marnetta")), 6.0f) << "and stays by Marnetta";
}

TEST_F(IslandLifeGameTest, TheCampPlaysItsTuneAndItsThingsMoveTheLanternBurningWhileItRains)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kCamp));
    play([] { return false; }, 0.5);
    EXPECT_EQ(game.getSoundManager()->getMusicName(), "event:/Music/Theme") << "the camp's tune plays";

    scene::ISceneNode* vane = find("WeatherVane");
    scene::ISceneNode* wind = find("WindHeading");
    scene::ISceneNode* pinwheel = find("Pinwheel");
    scene::ISceneNode* embers = find("EmberGlow");
    scene::ISceneNode* lantern = find("TentLantern");
    scene::ISceneNode* flame = find("TentLanternFlame");
    scene::ISceneNode* heron = find("Heron");
    ASSERT_TRUE(vane && wind && pinwheel && embers && lantern && flame && heron);
    // The picnic's scene is laid out in its corner, and the pinwheel's copy stands by the west
    // tent.
    ASSERT_NE(find("PicnicBasket"), nullptr);
    EXPECT_LT(at("PicnicBasket").getDistanceFrom(core::vector3df(9.5f, 0.0f, -7.0f)), 1.5f);
    // The hamper by the blanket opens once the player steps up to the picnic.
    auto* hamper = dynamic_cast<PhysicsObject*>(find("PicnicHamper"));
    ASSERT_NE(hamper, nullptr);
    EXPECT_STREQ(hamper->getMeshFileName(), "Content/Models/Island/HamperShut.obj");
    standAt(core::vector3df(9.5f, 0.0f, -7.0f));
    play([] { return false; }, 0.3);
    EXPECT_STREQ(hamper->getMeshFileName(), "Content/Models/Island/HamperOpen.obj") << "opened for the visitor";
    scene::ISceneNode* copy = find("PinwheelWest");
    ASSERT_NE(copy, nullptr);
    std::vector<scene::ISceneNode*> spinning;
    for (scene::ISceneNode* node = copy; node;) {
        scene::ISceneNode* next = nullptr;
        for (scene::ISceneNode* child : node->getChildren())
            if (!child->getAnimators().empty())
                spinning.push_back(child);
            else if (!child->getChildren().empty())
                next = child;
        node = next;
    }

    EXPECT_FALSE(lantern->isVisible()) << "dark before the shower";
    const f32 pinwheelTurn = pinwheel->getRotation().Z;
    const video::SColor emberColour = embers->getMaterial(0).DiffuseColor;
    const core::vector3df windFrom = wind->getAbsolutePosition(), heronFrom = heron->getAbsolutePosition();
    play([] { return false; }, 6.0);
    EXPECT_GT(windFrom.getDistanceFrom(wind->getAbsolutePosition()), 1.0f) << "the wind shifts";
    // The vane points its arrow (+z) at the wind's heading, turning about its upright axis.
    const core::vector3df towards = wind->getAbsolutePosition() - vane->getAbsolutePosition();
    const f32 heading = core::radToDeg(std::atan2(towards.X, towards.Z));
    const f32 off = std::fabs(std::remainder(vane->getRotation().Y - heading, 360.0f));
    EXPECT_LT(off, 5.0f) << "vane at " << vane->getRotation().Y << ", wind at " << heading;
    EXPECT_NE(pinwheel->getRotation().Z, pinwheelTurn) << "the pinwheel turns";
    ASSERT_EQ(spinning.size(), 1u) << "the copy has its own wheel";
    EXPECT_NE(spinning[0]->getRotation().Z, 0.0f) << "and it turns too";
    EXPECT_LT(spinning[0]->getAbsolutePosition().getDistanceFrom(core::vector3df(-7.0f, 1.2f, 7.6f)), 0.5f);
    EXPECT_NE(embers->getMaterial(0).DiffuseColor, emberColour) << "the embers glow up";
    EXPECT_GT(heronFrom.getDistanceFrom(heron->getAbsolutePosition()), 5.0f) << "the heron glides on";
    EXPECT_GT(heron->getAbsolutePosition().Y, 9.0f) << "high over the tents";
    EXPECT_TRUE(lantern->isVisible()) << "lit in the shower";
    EXPECT_NE(flame->getMaterial(0).getTexture(0), nullptr);
    // A feather drops from the heron now and then (the first as the camp opens, then one every
    // twelve seconds, from a pool of three), sinking slowly.
    auto newFeather = [&]() -> scene::ISceneNode* {
        for (s32 id = kFirstFeather; id < kFirstFeather + 3; ++id)
            if (scene::ISceneNode* spawned = smgr()->getSceneNodeFromId(id); spawned && spawned->isVisible())
                if (scene::ISceneNode* body = smgr()->getSceneNodeFromName("Feather", spawned);
                    body && body->getAbsolutePosition().Y > 9.0f)
                    return body;
        return nullptr;
    };
    scene::ISceneNode* feather = nullptr;
    ASSERT_TRUE(play([&] { return (feather = newFeather()) != nullptr; }, 14.0)) << "a feather from the heron";
    play([] { return false; }, 0.2);
    const f32 high = feather->getAbsolutePosition().Y;
    play([] { return false; }, 1.0);
    const f32 sank = high - feather->getAbsolutePosition().Y;
    EXPECT_GT(sank, 0.1f) << "it sinks";
    EXPECT_LT(sank, 3.0f) << "slowly, held up by the air (a fall would take over 25 m in that second)";
    // The shower ends 29 s in: the lantern goes out.
    EXPECT_TRUE(play([&] { return !lantern->isVisible(); }, 25.0)) << "put out after the shower";
}

TEST_F(IslandLifeGameTest, TheLookoutsViewTakesCameraAndControlsForAWhileAndGivesThemBack)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kCamp));
    CameraObject* own = viewingCamera();
    ASSERT_NE(own, nullptr);
    auto* view = dynamic_cast<CutsceneObject*>(find("CampView"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(farLookEarned());

    standAt(kLookout);
    ASSERT_TRUE(play([&] { return view->isPlaying(); }, 1.0)) << "stepping onto the rock starts the view";
    play([] { return false; }, 0.5);
    ASSERT_NE(viewingCamera(), nullptr);
    EXPECT_STREQ(viewingCamera()->getName(), "CampViewCamera");
    // The controls are off: W held moves the player nowhere, while the camera flies east.
    const core::vector3df standing = player()->getAbsolutePosition();
    const f32 cameraFrom = eye().X;
    test::postKey(KEY_KEY_W, true);
    play([] { return false; }, 2.0);
    EXPECT_LT(player()->getAbsolutePosition().getDistanceFrom(standing), 0.1f) << "no walking during the view";
    EXPECT_GT(eye().X, cameraFrom + 3.0f) << "the view flies over the camp";
    EXPECT_GT(eye().Y, 5.0f) << "high over it";
    EXPECT_FALSE(game.getSaveManager()->isSavingAllowed()) << "no game is saved while the view plays";

    // Its end gives back the player's camera and the controls (W still held walks off the rock),
    // and the first view earns the achievement.
    ASSERT_TRUE(play([&] { return !view->isPlaying(); }, kViewSeconds)) << "the view ends";
    play([] { return false; }, 1.0);
    EXPECT_EQ(viewingCamera(), own);
    EXPECT_TRUE(game.getSaveManager()->isSavingAllowed()) << "saving again";
    EXPECT_GT(player()->getAbsolutePosition().getDistanceFrom(standing), 1.0f) << "walking again";
    test::postKey(KEY_KEY_W, false);
    play([] { return false; }, 0.2);
    EXPECT_TRUE(farLookEarned());

    // Off the rock and on again: the view again, and Jump cuts it short.
    standAt(kLookout + core::vector3df(5.0f, 0, 0));
    play([] { return false; }, 0.3);
    standAt(kLookout);
    ASSERT_TRUE(play([&] { return view->isPlaying(); }, 1.0)) << "the rock gives its view again";
    play([] { return false; }, 0.5);
    test::postKey(KEY_SPACE, true);
    play([] { return false; }, 0.1);
    test::postKey(KEY_SPACE, false);
    EXPECT_TRUE(play([&] { return !view->isPlaying() && viewingCamera() == own; }, 1.5)) << "Jump cuts the view short";
    const core::vector3df still = player()->getAbsolutePosition();
    test::postKey(KEY_KEY_W, true);
    play([] { return false; }, 0.5);
    test::postKey(KEY_KEY_W, false);
    EXPECT_GT(player()->getAbsolutePosition().getDistanceFrom(still), 1.0f) << "the controls are back";
}

TEST_F(IslandLifeGameTest, TheCourseSignSpeaksThePlayersLanguageAndItsStreamAndClockRun)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer("Content/Levels/Church_DemoControls.irr",
                                            [] { game.getSettings()->setString("Game_Language", L"Russian"); }));
    auto* sign = dynamic_cast<TextObject*>(find("CourseSign"));
    ASSERT_NE(sign, nullptr);
    const std::wstring words = game.getLanguageManager()->getLocalizedText(L"$CourseSignTitle").c_str();
    EXPECT_EQ(words, L"Тренировочная аллея");
    // A letter for each of the words' (the key itself would have fewer), none for the space.
    play([] { return false; }, 0.2);
    EXPECT_EQ(sign->getGlyphNodes().size(), words.size() - 1);

    // The leaf drifts across the stream, and the sprint clock's board reads its seconds.
    const core::vector3df leaf = at("DriftingLeaf");
    play([] { return false; }, 1.0);
    EXPECT_LT(at("DriftingLeaf").X, leaf.X - 0.5f) << "downstream, to the west";
    auto* digits = dynamic_cast<TextObject*>(find("SprintClockDigits"));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(std::wstring(digits->getText().c_str()), L"00:00") << "the clock waits";
}

// The ball in the camp's south-east corner, walked into: it rolls off, thuds against the fence
// (a hard kick cheered), and knocked off the camp's edge it is back at its place.
TEST_F(IslandLifeGameTest, TheCampBallIsKickedAboutThudsOnTheFenceAndComesBackFromTheEdge)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kCamp));
    auto* camera = dynamic_cast<CameraObject*>(find("PlayerCamera"));
    ASSERT_NE(camera, nullptr);
    camera->setLookSensitivity(0.0f);
    InputManager::getInstance()->getMouse()->setMouseInputActive(false);
    auto* ball = dynamic_cast<PhysicsObject*>(find("CampBall"));
    auto* thud = dynamic_cast<TriggerObject*>(find("CampBallThud"));
    auto* kicked = dynamic_cast<TriggerObject*>(find("CampBallKicked"));
    auto* lost = dynamic_cast<TriggerObject*>(find("CampBallLost"));
    ASSERT_TRUE(ball && thud && kicked && lost);
    const core::vector3df home = ball->getAbsolutePosition();
    auto face = [&](f32 yaw) {
        camera->setWorldRotation(core::vector3df(0, yaw, 0));
        camera->updateAbsolutePosition();
    };
    bool thudded = false, cheered = false, fell = false, slowed = false;
    auto watch = [&] {
        slowed = slowed || game.getTimeScale() < 0.5f;
        thudded = thudded || thud->isConditionMet();
        cheered = cheered || kicked->isConditionMet();
        fell = fell || ball->getAbsolutePosition().Z < -11.5f;
        return false;
    };

    // East into it, towards the fence 3.8 m beyond.
    standAt(home - core::vector3df(2.5f, home.Y, 0));
    face(90.0f);
    play([] { return false; }, 0.3);
    test::postKey(KEY_KEY_W, true);
    play([&] { return watch() || ball->getAbsolutePosition().X > home.X + 1.0f; }, 3.0);
    test::postKey(KEY_KEY_W, false);
    play(watch, 2.0);
    EXPECT_GT(home.getDistanceFrom(ball->getAbsolutePosition()), 1.0f) << "the ball rolls off";
    EXPECT_TRUE(thudded) << "against the fence; the ball at " << ball->getAbsolutePosition().X << ", "
                         << ball->getAbsolutePosition().Z;
    EXPECT_TRUE(cheered) << "a hard kick";
    EXPECT_TRUE(slowed) << "seen in slow motion";
    EXPECT_EQ(game.getTimeScale(), 1.0f) << "for a moment only";
    GUINotification* cheer = ScreenManager::getInstance()->findNotification("CampBallKick");
    ASSERT_NE(cheer, nullptr);
    EXPECT_TRUE(cheer->isVisible());

    // South from behind it, over the camp's edge: it comes back to its place.
    const core::vector3df rests = ball->getAbsolutePosition();
    standAt(core::vector3df(rests.X, 0.0f, rests.Z + 2.5f));
    face(180.0f);
    play([] { return false; }, 0.3);
    test::postKey(KEY_KEY_W, true);
    play([&] { return watch() && fell; }, 8.0);
    test::postKey(KEY_KEY_W, false);
    EXPECT_TRUE(fell) << "pushed to the edge; the ball at " << ball->getAbsolutePosition().X << ", "
                      << ball->getAbsolutePosition().Z;
    EXPECT_TRUE(play([&] { return ball->getAbsolutePosition().getDistanceFrom(home) < 0.3f; }, 3.0))
        << "back at its place";

    // North from its place towards the gate: the draught in the gate blows it back west.
    standAt(core::vector3df(home.X, 0.0f, home.Z - 2.5f));
    face(0.0f);
    play([] { return false; }, 0.3);
    test::postKey(KEY_KEY_W, true);
    play([&] { return ball->getAbsolutePosition().Z > home.Z + 1.5f; }, 3.0);
    test::postKey(KEY_KEY_W, false);
    f32 west = ball->getAbsolutePosition().X;
    play(
        [&] {
            west = std::min(west, ball->getAbsolutePosition().X);
            return false;
        },
        4.0);
    EXPECT_LT(west, home.X - 1.5f) << "blown back from the gate";
}

// The course: stepping back from the start lifts the view over the lane; the reeds bow while the
// player wades the stream.
TEST_F(IslandLifeGameTest, TheCoursesViewAndReedsMeetThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer("Content/Levels/Church_DemoControls.irr"));
    CameraObject* own = viewingCamera();
    ASSERT_NE(own, nullptr);
    // Back from the start: the view from high behind over the lane; W walks up the lane out of
    // it, and the player's own view comes back.
    standAt(core::vector3df(0.0f, 0.0f, -5.0f));
    ASSERT_TRUE(play([] { return viewingCamera() && std::string(viewingCamera()->getName()) == "LaneViewCamera"; }, 1.0))
        << "the view rises behind the player";
    play([] { return false; }, 0.3);
    EXPECT_GT(eye().Y, 6.0f);
    test::postKey(KEY_KEY_W, true);
    EXPECT_TRUE(play([&] { return viewingCamera() == own; }, 3.0)) << "and comes down as the player walks on";
    test::postKey(KEY_KEY_W, false);
    EXPECT_GT(player()->getAbsolutePosition().Z, -1.0f) << "up the lane";

    auto* reed = dynamic_cast<PhysicsObject*>(find("StreamReedEast"));
    ASSERT_NE(reed, nullptr);
    auto* stalk = dynamic_cast<scene::IAnimatedMeshSceneNode*>(reed->getMeshNode());
    ASSERT_NE(stalk, nullptr);
    // The stalk's clips: swaying over frames 0 to 40, bowing over 40 to its last.
    auto clip = [&] { return core::vector2di(stalk->getStartFrame(), stalk->getEndFrame()); };
    const s32 last = static_cast<s32>(stalk->getMesh()->getFrameCount()) - 1;
    play([] { return false; }, 0.2);
    EXPECT_EQ(clip(), core::vector2di(0, 40)) << "swaying";
    EXPECT_TRUE(stalk->getLoopMode());
    standAt(core::vector3df(0.0f, 0.0f, 17.0f));
    play([] { return false; }, 0.8);
    EXPECT_EQ(clip(), core::vector2di(40, last)) << "bowing to the wader";
    EXPECT_FALSE(stalk->getLoopMode()) << "once";
    EXPECT_GE(stalk->getFrameNr(), last - 1.0f) << "and bowed down";
    standAt(core::vector3df(0.0f, 0.0f, 26.0f));
    play([] { return false; }, 0.2);
    EXPECT_EQ(clip(), core::vector2di(0, 40)) << "swaying again";
    EXPECT_TRUE(stalk->getLoopMode());
}

// The course's exit gate: its two wings hang on hinges by the posts, and W walks the player into
// them: they swing open as the player pushes through into the exit, and the forest is loaded
// once. (Pushed against the wings, a player may go in and out of the exit's edge and meet it
// more than once while the level fades: EndLevelActionTest holds that this ends the level once.)
TEST_F(IslandLifeGameTest, TheCourseGatesWingsSwingOpenAsThePlayerPushesThrough)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer("Content/Levels/Church_DemoControls.irr"));
    auto* west = dynamic_cast<PhysicsObject*>(find("GateWingWest"));
    auto* east = dynamic_cast<PhysicsObject*>(find("GateWingEast"));
    ASSERT_TRUE(west && east);
    EXPECT_EQ(west->getType(), SOT_ADVANCED_PHYSICS);
    EXPECT_EQ(east->getType(), SOT_ADVANCED_PHYSICS);
    // The turn of a wing about the upright, in degrees from where it hung (0 to 180).
    auto turn = [](PhysicsObject* wing) {
        const f32 yaw = std::fabs(std::remainder(wing->getAbsoluteTransformation().getRotationDegrees().Y, 360.0f));
        return std::min(yaw, 360.0f - yaw);
    };
    const core::vector3df westAt = west->getAbsolutePosition(), eastAt = east->getAbsolutePosition();
    standAt(core::vector3df(0.0f, 0.0f, 77.0f));
    play([] { return false; }, 0.5);
    EXPECT_LT(turn(west), 1.0f) << "shut before the player comes";
    EXPECT_LT(turn(east), 1.0f);

    auto* exit = dynamic_cast<TriggerObject*>(find("CourseExitGate"));
    ASSERT_NE(exit, nullptr);
    LevelManager* levels = game.getLevelManager();
    auto loadsQueued = [levels] {
        size_t loads = 0;
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            loads += levels->getQueuedLevelEvent(i)->getType() == LevelEventType::LoadLevel;
        return loads;
    };
    f32 westSwung = 0.0f, eastSwung = 0.0f;
    bool hinged = true;
    size_t mostLoads = 0;
    test::postKey(KEY_KEY_W, true);
    const bool through = play(
        [&] {
            mostLoads = std::max(mostLoads, loadsQueued());
            if (levels->isChangingLevel())
                return true;
            westSwung = std::max(westSwung, turn(west));
            eastSwung = std::max(eastSwung, turn(east));
            hinged = hinged && west->getAbsolutePosition().getDistanceFrom(westAt) < 1.75f
                     && east->getAbsolutePosition().getDistanceFrom(eastAt) < 1.75f;
            return false;
        },
        6.0);
    ASSERT_TRUE(through) << "the player walked through the gate";
    EXPECT_GT(std::max(westSwung, eastSwung), 30.0f) << "a wing swings open before the player";
    EXPECT_GT(std::min(westSwung, eastSwung), 10.0f) << "both are pushed";
    EXPECT_TRUE(hinged) << "on their hinges (a wing's middle never farther from where it hung than it is wide)";
    // On into the exit as the level fades out: the forest is loaded once.
    const bool forest = play(
        [&] {
            mostLoads = std::max(mostLoads, loadsQueued());
            return levels->getLevelPath() == kForest && !levels->isLoading() && !levels->isChangingLevel();
        },
        20.0);
    test::postKey(KEY_KEY_W, false);
    ASSERT_TRUE(forest) << "on to the forest";
    EXPECT_EQ(mostLoads, 1u) << "the forest's load queued once";
    play(
        [&] {
            mostLoads = std::max(mostLoads, loadsQueued());
            return false;
        },
        1.0);
    EXPECT_EQ(mostLoads, 1u) << "and not again once there";
    EXPECT_EQ(std::string(levels->getLevelPath().c_str()), kForest);
}

// The forest's weather, met by a player who walks in through the course's gate: clear as the
// player comes; a minute and a quarter later a shower comes (the HUD's weather icon shows the rain
// and, seven seconds in, drops run down the lens of the player out under the sky), and half a
// minute on it clears again.
TEST_F(IslandLifeGameTest, AShowerComesOverTheForestAndClearsAgain)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer("Content/Levels/Church_DemoControls.irr"));
    LevelManager* levels = game.getLevelManager();
    standAt(core::vector3df(0.0f, 0.0f, 77.0f));
    play([] { return false; }, 0.5);
    test::postKey(KEY_KEY_W, true);
    const bool walkedIn = play(
        [levels] { return levels->getLevelPath() == kForest && !levels->isLoading() && !levels->isChangingLevel(); },
        20.0);
    test::postKey(KEY_KEY_W, false);
    ASSERT_TRUE(walkedIn) << "through the gate into the forest";
    ASSERT_TRUE(play([] { return player() && player()->hasLinkedPrefab(); }, 5.0));
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // The HUD's weather icon: the picture its "TimeIcon" shows.
    auto icon = [] {
        std::function<gui::IGUIElement*(gui::IGUIElement*)> search = [&](gui::IGUIElement* at) -> gui::IGUIElement* {
            if (std::string(at->getName()) == "TimeIcon")
                return at;
            for (gui::IGUIElement* child : at->getChildren())
                if (gui::IGUIElement* found = search(child))
                    return found;
            return nullptr;
        };
        auto* image = dynamic_cast<GUIImage*>(GUIHud::instance ? search(GUIHud::instance) : nullptr);
        return image && image->getImage() ? std::string(image->getImage()->getName().getPath().c_str()) : "";
    };
    auto rainIcon = [&] { return icon().find("HUD/Rain.dds") != std::string::npos; };
    ASSERT_NE(GUIHud::instance, nullptr);
    playUntil([] { return false; }, 0.5); // drawn: the HUD sets its icon as it draws
    EXPECT_EQ(info->getWeather(), 0) << "clear as the player comes";
    EXPECT_FALSE(icon().empty()) << "the HUD shows the weather";
    EXPECT_FALSE(rainIcon()) << icon();

    // Out in the clearing, under the sky, the player waits.
    standAt(core::vector3df(0.0f, 0.0f, -3.0f));
    double waited = 0.0;
    ASSERT_TRUE(play(
        [&] {
            waited += test::StepClock::kStepSeconds;
            EXPECT_FALSE(player()->isRainScreenWanted());
            return info->getWeather() == 1;
        },
        100.0))
        << "a shower comes";
    EXPECT_GT(waited, 60.0) << "after a while";
    EXPECT_LT(waited, 90.0) << "within a minute and a half";
    playUntil([] { return false; }, 0.2);
    EXPECT_TRUE(rainIcon()) << "the HUD's weather icon shows the rain: " << icon();
    EXPECT_FALSE(player()->isRainScreenWanted()) << "the lens is dry at first";
    ASSERT_TRUE(play([] { return player()->isRainScreenWanted(); }, 8.0)) << "drops run down the lens";
    EXPECT_FALSE(player()->isUnderShelter());
    if (LoadingOverlayInterface* overlay = ScreenManager::getInstance()->getLoadingOverlay(1);
        overlay && overlay->getOwnScreen())
        EXPECT_TRUE(play([overlay] { return overlay->getOwnScreen()->isOverlayTransitionActive(11); }, 1.0))
            << "the rain screen runs";

    double rained = 0.0;
    ASSERT_TRUE(play(
        [&] {
            rained += test::StepClock::kStepSeconds;
            return info->getWeather() == 0;
        },
        60.0))
        << "the shower passes";
    EXPECT_GT(rained, 15.0) << "a shower, not a drop";
    EXPECT_LT(rained, 40.0);
    playUntil([] { return false; }, 0.2);
    EXPECT_FALSE(rainIcon()) << "the icon clears: " << icon();
    EXPECT_FALSE(player()->isRainScreenWanted()) << "and the lens";
}

// The forest: a cloud over Marnetta while she speaks, the pelloquin's snores, a sunflower that
// turns its head after the player and a pine cone that drops as the player walks under it.
TEST_F(IslandLifeGameTest, MarnettaSpeaksThePelloquinSnoresTheSunflowerFollowsAndTheConeDrops)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kForest));
    scene::ISceneNode* cloud = find("MarnettasSpeechCloud");
    scene::ISceneNode* bubble = find("PelloquinSnore");
    auto* flower = dynamic_cast<PhysicsObject*>(find("Sunflower"));
    auto* cone = dynamic_cast<PhysicsObject*>(find("PineCone"));
    auto* dropped = dynamic_cast<TriggerObject*>(find("PineConeDrops"));
    ASSERT_TRUE(cloud && bubble && flower && cone && dropped);

    // A snore at each breath: the bubble rises from the nose and sinks back.
    const f32 nose = bubble->getAbsolutePosition().Y;
    f32 high = nose, lowAfterHigh = 10.0f;
    play(
        [&] {
            const f32 y = bubble->getAbsolutePosition().Y;
            high = std::max(high, y);
            if (high > nose + 0.5f)
                lowAfterHigh = std::min(lowAfterHigh, y);
            return false;
        },
        2.5);
    EXPECT_GT(high, nose + 0.5f) << "the bubble rises";
    EXPECT_LT(lowAfterHigh, nose + 0.1f) << "and sinks back";

    // The sunflower's head leans towards the player, east and then west of it.
    auto leaning = [&] {
        auto* stalk = dynamic_cast<scene::IAnimatedMeshSceneNode*>(flower->getMeshNode());
        scene::IBoneSceneNode* top = stalk ? stalk->getJointNode("Top") : nullptr;
        core::vector3df up(0, 1, 0);
        if (top)
            top->getAbsoluteTransformation().rotateVect(up);
        return core::vector3df(up.X, 0, up.Z);
    };
    const core::vector3df base = flower->getAbsolutePosition();
    for (const core::vector3df& spot : {core::vector3df(1.0f, 0, 3.0f), core::vector3df(-6.5f, 0, 1.0f)}) {
        standAt(spot);
        play([] { return false; }, 2.5);
        const core::vector3df towards = core::vector3df(spot.X - base.X, 0, spot.Z - base.Z).normalize();
        EXPECT_GT(leaning().getLength(), 0.3f) << "the head leans";
        EXPECT_GT(core::vector3df(leaning()).normalize().dotProduct(towards), 0.9f)
            << "towards the player at " << spot.X << ", " << spot.Z;
    }

    // The cone hangs until the player walks under the bough.
    const f32 hanging = cone->getAbsolutePosition().Y;
    play([] { return false; }, 0.5);
    EXPECT_EQ(cone->getAbsolutePosition().Y, hanging);
    EXPECT_FALSE(dropped->isConditionMet());
    standAt(core::vector3df(0.6f, 0.0f, 1.0f));
    play([] { return false; }, 1.5);
    EXPECT_LT(cone->getAbsolutePosition().Y, 0.6f) << "it dropped to the ground";
    EXPECT_TRUE(dropped->isConditionMet()) << "loose";

    // In front of Marnetta her greeting plays, with the cloud over her while she speaks.
    EXPECT_FALSE(cloud->isVisible());
    standAt(core::vector3df(0.0f, 0.0f, 5.5f));
    EXPECT_TRUE(play([&] { return cloud->isVisible(); }, 2.0)) << "she speaks";
    EXPECT_TRUE(play([&] { return !cloud->isVisible(); }, 30.0)) << "and stops";
}

// The mossnib walks its loop over the clearing's navigation mesh, which leaves out the log fallen
// in the loop's middle: steered by the mesh, it goes from point to point round it.
TEST_F(IslandLifeGameTest, TheMossnibWalksItsLoopOnTheClearingsNavigationMesh)
{
    ASSERT_NO_FATAL_FAILURE(enterWithPlayer(kForest));
    auto* paths = dynamic_cast<NavMeshObject*>(find("ClearingPaths"));
    auto* mossnib = dynamic_cast<CharacterObject*>(find("Mossnib"));
    ASSERT_TRUE(paths && mossnib);
    ASSERT_TRUE(play([&] { return paths->getNavMesh() != nullptr; }, 2.0)) << "the mesh's file loads";
    EXPECT_EQ(mossnib->getNavMesh(), paths) << "the mossnib walks on it";
    EXPECT_TRUE(paths->isPointOnNavMesh(core::vector3df(-9.0f, 0.0f, -6.5f), 0.5f, 1.0f, 0.5f)) << "its loop";
    EXPECT_FALSE(paths->isPointOnNavMesh(core::vector3df(-9.25f, 0.5f, -8.75f), 0.2f, 0.3f, 0.2f)) << "not the log";

    // From its first point (-12, -6.5) east to the second, then south to the third and on to the
    // fourth, steered over the mesh all the way.
    bool steered = true;
    f32 farthestEast = -20.0f, farthestSouth = 0.0f;
    const bool fourth = play(
        [&] {
            steered = steered && mossnib->isOverNavMesh();
            farthestEast = std::max(farthestEast, mossnib->getAbsolutePosition().X);
            farthestSouth = std::min(farthestSouth, mossnib->getAbsolutePosition().Z);
            const WaypointObject* heading = mossnib->getCurrentWaypoint();
            return heading && std::string(heading->getName()) == "MossnibWay4";
        },
        15.0);
    EXPECT_TRUE(fourth) << "on to its fourth point; the mossnib at " << mossnib->getAbsolutePosition().X << ", "
                        << mossnib->getAbsolutePosition().Z;
    EXPECT_TRUE(steered) << "over the mesh";
    EXPECT_TRUE(mossnib->isSteeringActive());
    EXPECT_GT(farthestEast, -8.0f) << "east along the loop";
    EXPECT_LT(farthestSouth, -8.5f) << "and south";
}

} // namespace

