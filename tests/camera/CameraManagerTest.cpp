#include "CameraFixture.h"

#include "camera/CameraBlend.h"
#include "camera/CameraClipFilter.h"
#include "core/Random.h"
#include "input/InputActionMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using namespace irr;
using camtest::CameraTest;

// A camera trigger volume as the triggers would answer.
class FakeTrigger : public CameraTrigger
{
public:
    SceneObject* getTriggerObject() override { return nullptr; }
    float getTransitionSpeed(CameraTrigger*) override { return speed; }
    bool getUseCrossfade(CameraTrigger*) override { return false; }
    bool allowsManualCamera() override { return allowManual; }
    float speed = -1.0f;
    bool allowManual = false;
};

TEST_F(CameraTest, LevelLoadMakesTheGameViewAndTheManualFallback)
{
    ASSERT_NE(mainNode(), nullptr);
    EXPECT_STREQ(mainNode()->getName(), "MainCamera");
    EXPECT_TRUE(mainNode()->isDebugObject());
    EXPECT_EQ(smgr()->getActiveCamera(), mainNode());
    EXPECT_FLOAT_EQ(mainNode()->getNearValue(), 0.3f);
    EXPECT_FLOAT_EQ(mainNode()->getFarValue(), 100.0f);
    ASSERT_NE(manual(), nullptr);
    EXPECT_STREQ(manual()->getName(), "OverrideManualCam");
    EXPECT_EQ(manual()->getPriorityLevel(), INT_MIN);
    EXPECT_EQ(manual()->getTypeId(), SOT_MANUAL_CAMERA);
    EXPECT_TRUE(m_manager->isInstantPending());

    // Nothing else is current: the first update asks for the manual camera, the second places
    // the view there as a cut.
    frame();
    EXPECT_EQ(current(), manual());
    EXPECT_TRUE(m_manager->isInstantPending());
    frame();
    EXPECT_FALSE(m_manager->isInstantPending());
    EXPECT_FALSE(m_manager->isBlending());

    // The next level brings its own view and fallback; the old ones went with the scene.
    m_manager->onLevelUnloading();
    EXPECT_EQ(mainNode(), nullptr);
    smgr()->clear();
    EXPECT_EQ(manual(), nullptr);
    EXPECT_EQ(current(), nullptr);
    m_manager->onLevelLoading();
    ASSERT_NE(manual(), nullptr);
    EXPECT_TRUE(m_manager->isInstantPending());
}

TEST_F(CameraTest, UpdateWaitsForAGameViewAndRunMode)
{
    runState().runtimeActive = false;
    frame();
    EXPECT_EQ(current(), nullptr);
    runState().runtimeActive = true;
    frame();
    EXPECT_EQ(current(), manual());
}

TEST_F(CameraTest, StackKeepsTheHighestPriorityCurrent)
{
    frame();
    CameraObject* a = makeCamera(CM_STATIONARY, CTM_DEFAULT, {10, 0, 0});
    CameraObject* b = makeCamera(CM_STATIONARY, CTM_DEFAULT, {20, 0, 0});
    CameraObject* c = makeCamera(CM_STATIONARY, CTM_DEFAULT, {30, 0, 0});
    a->setPriorityLevel(5);
    b->setPriorityLevel(5);
    c->setPriorityLevel(1);

    m_manager->pushCamera(a, nullptr, 1.0f, false);
    EXPECT_EQ(current(), a);
    // Equal priority: the newest comes first and is current.
    m_manager->pushCamera(b, nullptr, 1.0f, false);
    EXPECT_EQ(current(), b);
    // Lower than every entry: appended, the current camera stays.
    m_manager->pushCamera(c, nullptr, 1.0f, false);
    EXPECT_EQ(current(), b);
    EXPECT_EQ(m_manager->getStack(), (std::vector<CameraObject*>{b, a, c}));

    // Popping an entry behind the front only removes it.
    m_manager->popCamera(a);
    EXPECT_EQ(current(), b);
    EXPECT_EQ(m_manager->getStack(), (std::vector<CameraObject*>{b, c}));

    // A cutscene keeps the front's pop from switching.
    m_manager->setCutsceneActive(true);
    m_manager->popCamera(b);
    EXPECT_EQ(current(), b);
    EXPECT_EQ(m_manager->getStack(), (std::vector<CameraObject*>{c}));
    m_manager->setCutsceneActive(false);

    // The last pop hands the view back to the manual camera on the next update.
    m_manager->pushCamera(b, nullptr, 1.0f, false);
    EXPECT_EQ(current(), b);
    m_manager->popCamera(b);
    EXPECT_EQ(current(), c);
    m_manager->popCamera(c);
    EXPECT_EQ(current(), nullptr);
    frame();
    EXPECT_EQ(current(), manual());
}

// A level's own camera (the player's eyes) that was current when a volume stacked its camera
// gets the view back when the stack empties; without it, the manual fallback does.
TEST_F(CameraTest, TheLastPopHandsTheViewBackToTheLevelCameraThatWasCurrent)
{
    frame();
    CameraObject* eyes = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 2, 0});
    CameraObject* fixed = makeCamera(CM_STATIONARY, CTM_DEFAULT, {10, 0, 0});
    CameraObject* other = makeCamera(CM_STATIONARY, CTM_DEFAULT, {20, 0, 0});
    CameraTransition cut;
    cut.camera = eyes;
    cut.speed = 0.0f;
    m_manager->setCamera(cut);
    frame();
    ASSERT_EQ(current(), eyes);

    m_manager->pushCamera(fixed, nullptr, 1.0f, false);
    m_manager->pushCamera(other, nullptr, 1.0f, false);
    EXPECT_EQ(current(), other);
    m_manager->popCamera(other);
    EXPECT_EQ(current(), fixed) << "the stack first";
    m_manager->popCamera(fixed);
    EXPECT_EQ(current(), eyes);
    frames(2);
    EXPECT_EQ(current(), eyes);

    // Pushed while the fallback was current: back to the fallback.
    m_manager->resetToDefaultCamera();
    frame();
    ASSERT_EQ(current(), manual());
    m_manager->pushCamera(fixed, nullptr, 1.0f, false);
    m_manager->popCamera(fixed);
    frame();
    EXPECT_EQ(current(), manual());

    // The level camera went while the stack held the view: the fallback.
    m_manager->setCamera(cut);
    frame();
    m_manager->pushCamera(fixed, nullptr, 1.0f, false);
    eyes->remove();
    m_manager->popCamera(fixed);
    frame();
    EXPECT_EQ(current(), manual());
}

TEST_F(CameraTest, APlayingCutsceneKeepsAPushFromSwitching)
{
    frame();
    bool cutscene = true;
    cameraServices().isCutscenePlaying = [&cutscene] { return cutscene; };
    CameraObject* a = makeCamera(CM_STATIONARY, CTM_DEFAULT, {10, 0, 0});
    m_manager->pushCamera(a, nullptr, 1.0f, false);
    EXPECT_EQ(current(), manual());
    EXPECT_EQ(m_manager->getStack(), (std::vector<CameraObject*>{a}));
}

TEST_F(CameraTest, CamerasThatGoAreDroppedAsIfPopped)
{
    frame();
    CameraObject* low = makeCamera(CM_STATIONARY, CTM_DEFAULT, {10, 0, 0});
    CameraObject* high = makeCamera(CM_STATIONARY, CTM_DEFAULT, {20, 0, 0});
    high->setPriorityLevel(3);
    m_manager->pushCamera(low, nullptr, 1.0f, false);
    m_manager->pushCamera(high, nullptr, 1.0f, false);
    ASSERT_EQ(current(), high);

    high->remove();
    frame();
    EXPECT_EQ(current(), low);
    EXPECT_EQ(m_manager->getStack(), (std::vector<CameraObject*>{low}));

    low->remove();
    frame();
    EXPECT_TRUE(m_manager->getStack().empty());
    frame();
    EXPECT_EQ(current(), manual());

    // A camera set directly (not stacked) that goes: the view falls back as well.
    CameraObject* direct = makeCamera(CM_STATIONARY, CTM_DEFAULT, {5, 0, 0});
    CameraTransition request;
    request.camera = direct;
    m_manager->setCamera(request);
    ASSERT_EQ(current(), direct);
    direct->remove();
    frame();
    frame();
    EXPECT_EQ(current(), manual());
}

TEST_F(CameraTest, SettingTheCurrentCameraAgainKeepsItsCursorCapture)
{
    frame();
    CameraObject* look = makeCamera(CM_STATIONARY, CTM_FIRST_PERSON, {0, 2, 0});
    CameraTransition request;
    request.camera = look;
    m_manager->setCamera(request);
    ASSERT_EQ(current(), look);
    EXPECT_EQ(mouse().getCaptureRequests(), 1);

    m_manager->setCamera(request);
    EXPECT_EQ(current(), look);
    EXPECT_EQ(mouse().getCaptureRequests(), 1);

    // Leaving it lowers the request; a cutscene's keepCursor leaves the count alone.
    CameraTransition back;
    back.camera = manual();
    m_manager->setCamera(back);
    EXPECT_EQ(mouse().getCaptureRequests(), 0);
    request.keepCursor = true;
    m_manager->setCamera(request);
    EXPECT_EQ(mouse().getCaptureRequests(), 0);
}

TEST_F(CameraTest, SwitchesAfterLoadAndAfterAnInstantRequestAreCuts)
{
    frame();
    CameraObject* far = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 0, 50});
    CameraObject* near = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 0, 40});
    frame();

    // The first switch after the load's fallback blends: 0.2 s per unit at speed 1.
    CameraTransition request;
    request.camera = far;
    m_manager->setCamera(request);
    const float distance =
        static_cast<float>(mainNode()->getAbsolutePosition().getDistanceFrom(far->getAbsolutePosition()));
    EXPECT_NEAR(m_manager->getBlendHead()->positionDuration, distance * 0.2f, 1e-3f);
    EXPECT_TRUE(m_manager->isBlending());

    m_manager->requestInstantCut();
    request.camera = near;
    m_manager->setCamera(request);
    EXPECT_EQ(m_manager->getBlendHead()->positionDuration, 0.0f);
    EXPECT_EQ(m_manager->getBlendHead()->targetDuration, 0.0f);
    frame();
    EXPECT_TRUE(mainNode()->getAbsolutePosition().equals(near->getCameraNode()->getAbsolutePosition(), 1e-3f));

    // A camera standing exactly where the view stands still blends for 0.2 x speed.
    CameraObject* same = makeCamera(CM_STATIONARY, CTM_DEFAULT, mainNode()->getAbsolutePosition());
    frame();
    request.camera = same;
    request.speed = 2.0f;
    m_manager->setCamera(request);
    EXPECT_NEAR(m_manager->getBlendHead()->positionDuration, 0.4f, 1e-5f);
}

TEST(CameraBlendTest, WeightsFollowTheSmoothstep)
{
    EXPECT_FLOAT_EQ(blendWeight(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(blendWeight(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(blendWeight(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(blendWeight(2.0f), 1.0f);

    CameraBlend blend;
    blend.positionDuration = 2.0f;
    blend.targetDuration = 4.0f;
    blend.advance(1.0f);
    EXPECT_FLOAT_EQ(blend.positionWeight, 0.5f);
    EXPECT_FLOAT_EQ(blend.targetWeight, 0.15625f);

    // Zero durations finish at once; a finished head drops its older chain.
    CameraBlend done;
    done.older = std::make_unique<CameraBlend>();
    done.advance(0.0f);
    EXPECT_EQ(done.positionWeight, 1.0f);
    EXPECT_EQ(done.targetWeight, 1.0f);
    EXPECT_EQ(done.older, nullptr);
}

TEST_F(CameraTest, ASwitchDuringABlendContinuesFromTheBlendedView)
{
    frame();
    CameraObject* a = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 0, 60});
    CameraObject* b = makeCamera(CM_STATIONARY, CTM_DEFAULT, {60, 0, 0});
    frame();
    CameraTransition request;
    request.camera = a;
    m_manager->setCamera(request);
    frames(30);
    const core::vector3df midway = mainNode()->getAbsolutePosition();
    request.camera = b;
    m_manager->setCamera(request);
    const CameraBlend* head = m_manager->getBlendHead();
    ASSERT_NE(head->older, nullptr);
    EXPECT_EQ(head->speedMultiplier, 1.0f);
    EXPECT_EQ(head->older->speedMultiplier, 2.0f);
    frame();
    // One frame later the view is still next to where the old blend had got to.
    EXPECT_LT(mainNode()->getAbsolutePosition().getDistanceFrom(midway), 2.0f);
    frames(1200);
    EXPECT_TRUE(mainNode()->getAbsolutePosition().equals(b->getAbsolutePosition(), 1e-2f));
    EXPECT_EQ(m_manager->getBlendHead()->older, nullptr);
}

TEST_F(CameraTest, ShakeScalesWithTheShakeLevel)
{
    frame();
    CameraObject* fixed = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 5, -20});
    CameraTransition request;
    request.camera = fixed;
    m_manager->setCamera(request);
    frame();
    const core::vector3df rest = mainNode()->getAbsolutePosition();

    // A three-second shake aims at offsets of 2 x 1.5; levels scale what reaches the view.
    const struct
    {
        int level;
        float factor;
    } levels[] = {{0, 0.0f}, {1, 1.0f}, {2, 0.5f}, {3, 0.2f}, {7, 1.0f}};
    for (const auto& c : levels) {
        seedRandom(11);
        m_manager->setCameraShakeLevel(c.level);
        m_manager->startShake(3.0f);
        frame(0.0f); // a frame without time: no speed spike either
        EXPECT_EQ(m_manager->getCameraSpeed(), 0.0f);
        frame();
        if (c.level == 0) // the first shake starts from rest: one eighth-rate step towards 3
            EXPECT_NEAR(m_manager->getShakeOffset().getLength(), 3.0f * kFrame * 8.0f, 1e-3f);
        const float moved = static_cast<float>(mainNode()->getAbsolutePosition().getDistanceFrom(rest));
        EXPECT_NEAR(moved, m_manager->getShakeOffset().getLength() * c.factor, 1e-3f) << c.level;
        m_manager->setShake(0.0f, 0.0f);
        frame();
    }
}

TEST_F(CameraTest, CameraActionsLookAroundUpToAQuarterTurnHalf)
{
    frame();
    CameraObject* fixed = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 0, -20});
    CameraTransition request;
    request.camera = fixed;
    m_manager->setCamera(request);
    frames(2);
    const core::vector3df ahead = mainNode()->getTarget() - mainNode()->getAbsolutePosition();

    key(KEY_LEFT, true);
    frame();
    EXPECT_NEAR(m_manager->getLookYaw(), kFrame * 4.0f, 1e-4f);
    frames(300);
    EXPECT_NEAR(m_manager->getLookYaw(), 1.0f, 1e-3f);
    const core::vector3df turned = mainNode()->getTarget() - mainNode()->getAbsolutePosition();
    EXPECT_NEAR(camtest::angleBetween(ahead, turned), 22.5f, 0.1f);

    key(KEY_LEFT, false);
    frames(300);
    EXPECT_NEAR(m_manager->getLookYaw(), 0.0f, 1e-3f);

    // A camera that disables player control ignores the actions.
    fixed->setPlayerControlDisabled(true);
    key(KEY_LEFT, true);
    frames(30);
    EXPECT_NEAR(m_manager->getLookYaw(), 0.0f, 1e-3f);
    key(KEY_LEFT, false);
}

TEST_F(CameraTest, CameraActionsReturnToTheManualCameraWhereTheVolumeAllows)
{
    frame();
    FakeTrigger trigger;
    trigger.allowManual = true;
    CameraObject* fixed = makeCamera(CM_STATIONARY, CTM_DEFAULT, {0, 0, -20});
    m_manager->pushCamera(fixed, &trigger, 1.0f, false);
    frame();
    ASSERT_EQ(current(), fixed);
    EXPECT_TRUE(m_manager->isManualReturnAllowed());
    key(KEY_RIGHT, true);
    frame();
    key(KEY_RIGHT, false);
    EXPECT_EQ(current(), manual());
    EXPECT_EQ(manual()->getPriorityLevel(), INT_MAX);
}

} // namespace
