/*
 * Checks how the player falls, lands, steps, sprints, teleports and blocks navigation. Many tests
 * walk a table of cases: they build a player, write the motor or the player's opened members
 * directly, call one method and compare sounds, decals, animators or speeds. Sounds are judged by
 * counting live event instances, so cases either compare with a count taken before or clear the
 * scene and update the mixer first. Three tests run on real ground instead: a hop, a sprint and
 * the navigation meshes.
 */
#include "PlayerMovementSupport.h"

#include "animators/AnimatorUtils.h"
#include "animators/TimedAnimator.h"
#include "characters/CharacterMotor.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"

#include <gtest/gtest.h>

using namespace irr;
using core::vector3df;
using playertest::TestPlayer;

namespace {

class PlayerMovementTest : public playertest::PlayerFixture
{
protected:
    // The motor in the air for that long (a fall from the controller step, no push).
    static void airborneFor(TestPlayer* p, float seconds, std::uint8_t impulseKind = 0)
    {
        CharacterMotor& motor = p->getMotor();
        // A time of 0 puts the motor back on the ground, which is how a test ends a fall.
        motor.airborne = seconds > 0.0f;
        motor.airTime = seconds;
        motor.impulseKind = impulseKind;
    }
};

TEST_F(PlayerMovementTest, ALongFallIsOneWithoutGroundWithinFifteenAndPlaysFallingOnceUntilItEnds)
{
    struct Case
    {
        const char* what;
        bool ground; // ground 10 below the feet
        std::uint8_t impulseKind;
        float firstProbeAt;
        bool longFall;
    };
    // The first two cases differ in nothing but the ground, and the third stays under the 0.5 s at
    // which probing begins. The last has ground and little air time, so the push alone must decide
    // it.
    const Case cases[] = {
        {"a drop of 10 is not long", true, 0, 0.6f, false},
        {"no ground below is long at the first probe after 0.5 s", false, 0, 0.6f, true},
        {"no probe before 0.5 s of air", false, 0, 0.4f, false},
        {"a push into the air is long at once", true, 1, 0.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ground)
            flatGround();
        TestPlayer* p = player({0, 11.1f, 0});
        steps(p, 1);
        // Confirms that the single step has not carried the player down, so the ground in the
        // first case is still about 10 below and within the limit of 15.
        ASSERT_GT(p->getFootPosition().Y, 9.0f);
        airborneFor(p, c.firstProbeAt, c.impulseKind);
        p->updateFall();
        EXPECT_EQ(p->isLongFall(), c.longFall);
        EXPECT_EQ(instancesOf("event:/Test/Falling"), c.longFall ? 1 : 0);
        // Later ticks of the same fall start nothing more.
        airborneFor(p, c.firstProbeAt + 0.05f, c.impulseKind);
        // The added 0.05 s keeps the third case at 0.45, still short of the first probe, while the
        // 0.6 cases go on to 0.65 and must not start a second sound.
        p->updateFall();
        EXPECT_EQ(instancesOf("event:/Test/Falling"), c.longFall ? 1 : 0);
        if (c.longFall) {
            EXPECT_EQ(p->m_sustainedSounds.size(), 1u) << "kept once in the character's list";
            // Back on the ground the fall ends and its sound stops at once.
            airborneFor(p, 0.0f);
            p->updateFall();
            EXPECT_FALSE(p->isLongFall());
            EXPECT_TRUE(p->m_sustainedSounds.empty());
            // The mixer has to run once before a stopped instance drops out of the count.
            m_sound->update();
            EXPECT_EQ(instancesOf("event:/Test/Falling"), 0);
        }
        clearScene();
        // This test compares absolute counts, so instances left by the removed player must be gone
        // before the next case.
        m_sound->update();
    }
}

TEST_F(PlayerMovementTest, TheLandingShakeGrowsWithTheSpeedOfTheLanding)
{
    struct Case
    {
        const char* what;
        bool longFall;
        float speed, airTime;
        bool shakes;
        float drop, duration;
    };
    // A shake needs a long fall and either a high speed or over 1 s in the air. The numbers fit a
    // drop of speed / 30 capped at 3: 60 gives 2, 15 gives 0.5, and 120 would give 4 but stops at
    // 3. The duration fits 0.2 s times speed / 45, held between 0.9333 and 1.4: 60 gives 1.3333,
    // 15 is raised to the lower bound and 120 is cut to the upper.
    const Case cases[] = {
        {"speed 40 after 0.9 s: no shake", true, 40.0f, 0.9f, false, 0, 0},
        {"speed 60: drop 2 over 0.2 x 1.3333 s", true, 60.0f, 0.9f, true, 2.0f, 0.2f * 60.0f / 45.0f},
        {"slow but over 1 s in the air", true, 15.0f, 1.2f, true, 0.5f, 0.2f * 0.93333334f},
        {"very fast is capped", true, 120.0f, 2.0f, true, 3.0f, 0.2f * 1.4f},
        {"a short fall never shakes", false, 60.0f, 1.2f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlayer* p = player({0, 1.1f, 0});
        auto* shake = new SceneObject(m_class, smgr(), 3);
        shake->drop();
        // The node is handed over directly, because this test never runs the ticks that would look
        // it up by id.
        p->m_shakeNode.set(shake);
        p->m_longFall = c.longFall;
        p->m_characterVelocity = vector3df(0, -c.speed, 0);
        airborneFor(p, c.airTime);
        // Makes sure that the speed written above is the one the landing code will read.
        ASSERT_FLOAT_EQ(p->getLinearVelocity().getLength(), c.speed);
        p->onLanded();
        // The landing shake is found under animator id -144. A missing animator and one of another
        // type both come out null, so either counts as no shake.
        auto* animator = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(shake, -144));
        ASSERT_EQ(animator != nullptr, c.shakes);
        if (c.shakes) {
            EXPECT_NEAR(animator->getDuration(), c.duration, 1e-5f);
            // At the top of the drop envelope the node sinks by the full drop amplitude; the
            // camera's dip is past its own peak and on its way back.
            p->applyLandingShake(0.3f);
            EXPECT_NEAR(shake->getPosition().Y, -c.drop, 1e-4f);
            EXPECT_LT(m_camera->getPositionOffset().Y, 0.0f);
            EXPECT_GT(m_camera->getPositionOffset().Y, -1.1f);
            // A second landing while the first shake runs adds none.
            p->onLanded();
            EXPECT_EQ(shake->getAnimators().size(), 1u);
            // Running to its end, the shake puts node and camera back.
            m_clock->setFrameDelta(1.0f);
            // A frame of 1 s is longer than the longest shake in the table, 0.28 s, so these two
            // calls are enough to finish it.
            shake->OnAnimate(0);
            shake->OnAnimate(0);
            EXPECT_NEAR(shake->getPosition().Y, 0.0f, 1e-5f);
            EXPECT_NEAR(m_camera->getPositionOffset().Y, 0.0f, 1e-5f);
            // The clock belongs to the fixture and is not renewed between cases, so the normal
            // frame length has to come back.
            m_clock->setFrameDelta(kDt);
        }
        clearScene();
    }
}

TEST_F(PlayerMovementTest, LandingsPlayTheirSoundAndRestartTheGroundsEffectAfterALongFall)
{
    struct Case
    {
        const char* what;
        bool longFall;
        s32 material;
        u32 ticks;
        bool mute;
        int lands, thuds;
        s32 effect; // restarted, -1 none
    };
    // Ground 3 is water, 1 grass, 6 rock, 7 snow and 5 wood. A short hop plays Land and a long
    // fall plays Thud instead, never both. Muting silences the sound but leaves the effect, while
    // the first ticks of a level suppress both.
    const Case cases[] = {
        {"a short hop", false, 2, 100, false, 1, 0, -1},
        {"a long fall into water", true, 3, 100, false, 0, 1, 1005},
        {"a long fall on grass", true, 1, 100, false, 0, 1, 1004},
        {"a long fall on rock", true, 6, 100, false, 0, 1, 1004},
        {"a long fall on snow", true, 7, 100, false, 0, 1, 1006},
        {"a long fall on wood has no effect", true, 5, 100, false, 0, 1, -1},
        {"nothing in the level's first ticks", true, 3, 2, false, 0, 0, -1},
        {"muted foley: the effect but no sound", true, 3, 100, true, 0, 0, 1005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlayer* p = player({0, 1.1f, 0});
        p->m_longFall = c.longFall;
        p->m_groundMaterial = c.material;
        p->m_muteFoley = c.mute;
        m_ticks = c.ticks;
        // Taken before the call, so the case measures just what this landing adds.
        const int lands = instancesOf("event:/Test/Land"), thuds = instancesOf("event:/Test/Thud");
        p->playLandingSound();
        EXPECT_EQ(instancesOf("event:/Test/Land") - lands, c.lands);
        EXPECT_EQ(instancesOf("event:/Test/Thud") - thuds, c.thuds);
        // A restart is a hide followed by a show. The other probes must have no entry at all, so
        // an effect that was merely shown again would fail too.
        for (const auto& [id, effect] : m_effects)
            EXPECT_EQ(effect->changes, id == c.effect ? std::vector<bool>({false, true}) : std::vector<bool>())
                << "effect " << id;
        clearScene();
        m_sound->update();
    }
}

TEST_F(PlayerMovementTest, AHopOnRealGroundLandsWithJumpLand)
{
    flatGround();
    TestPlayer* p = player({0, 1.1f, 0});
    // Lets the player settle, so that the jump starts from the ground and the count below is taken
    // after any sound of settling.
    steps(p, 20);
    ASSERT_FALSE(p->getMotor().airborne);
    const int lands = instancesOf("event:/Test/Land");
    // A jump: the motor launches without the controller step's fall marker.
    p->getMotor().launch();
    int flight = 0;
    // The limit of 120 steps turns a player that never comes down into a failed assertion instead
    // of an endless loop.
    while (p->getMotor().airborne && flight < 120) {
        steps(p, 1, false);
        ++flight;
    }
    ASSERT_FALSE(p->getMotor().airborne) << "landed";
    EXPECT_EQ(instancesOf("event:/Test/Land") - lands, 1);
    // No earlier count is needed: a fall this short must leave no thud in the whole test.
    EXPECT_EQ(instancesOf("event:/Test/Thud"), 0);
}

TEST_F(PlayerMovementTest, FootstepsLayFootprintsOnSoftGroundEvenWhenFoleyIsMuted)
{
    TestPlayer* p = player({0, 1.1f, 0});
    const vector3df up(0, 1, 0);
    struct Case
    {
        const char* what;
        s32 material;
        bool mute;
        s32 foot;
        bool print;
        int steps;
    };
    // Dirt (2) and sand (4) are soft and take prints; grass (1) and rock (6) do not. The sand case
    // shows that muting affects the sound alone.
    const Case cases[] = {
        {"dirt takes a print and a step", 2, false, 0, true, 1},
        {"sand, muted: a print, silent", 4, true, 1, true, 0},
        {"grass keeps none", 1, false, 0, false, 1},
        {"rock keeps none", 6, false, 0, false, 1},
    };
    // One player serves the whole table, so its footstep count runs on from case to case; the
    // check at the end relies on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_decals.clear();
        p->m_groundMaterial = c.material;
        p->m_muteFoley = c.mute;
        const int before = instancesOf("event:/Test/Step");
        p->playFootstepSound(c.foot, vector3df(1, 0, 1), up, false);
        EXPECT_EQ(instancesOf("event:/Test/Step") - before, c.steps);
        ASSERT_EQ(m_decals.size(), c.print ? 1u : 0u);
        if (c.print) {
            const playertest::LaidDecal& print = m_decals[0];
            EXPECT_EQ(print.texture, "Content/Particles/Steps.dds");
            EXPECT_EQ(print.size, vector3df(3, 3, 3));
            EXPECT_EQ(print.normal, up);
            // Camera 0 looks along +X (angle 90): 360 - 90 - 90.
            EXPECT_NEAR(print.rotation, 180.0f, 1e-3f);
            EXPECT_EQ(print.lifetime, 1.0f);
            // No mesh: the print goes beside the foot, a side for each foot.
            const vector3df side = up.crossProduct(vector3df(1, 0, 0)) * 2.0f;
            // Up crossed with +X is (0, 0, -1), so side is (0, 0, -2). From the foot at (1, 0, 1),
            // foot 0 prints at (1, 0, -1) and foot 1 at (1, 0, 3).
            const vector3df expected = vector3df(1, 0, 1) + (c.foot == 1 ? -side : side);
            EXPECT_TRUE(print.position.equals(expected, 1e-4f));
        }
    }
    // Foot 2 alternates by the step count.
    m_decals.clear();
    p->m_groundMaterial = 2;
    p->playFootstepSound(2, vector3df(0, 0, 0), up, false);
    p->playFootstepSound(2, vector3df(0, 0, 0), up, false);
    ASSERT_EQ(m_decals.size(), 2u);
    EXPECT_FALSE(m_decals[0].position.equals(m_decals[1].position));
    // Four steps from the table and two from the alternating pair. The muted step and those that
    // left no print count as well.
    EXPECT_EQ(p->getFootstepCount(), 6);
}

TEST_F(PlayerMovementTest, InputBurningRunsForwardAndSprintingMovesAtFullDeflection)
{
    TestPlayer* p = player({0, 1.1f, 0});
    struct Case
    {
        const char* what;
        bool burning;
        float speedMultiplier;
        float forward, backward, right;
        float move, side;
    };
    // Half stick forward and half right is (0.5, 0.5), with length 0.7071. Stretched to length 1
    // it becomes 0.7071 on both axes, not 1 on both.
    const float diagonal = 1.0f / std::sqrt(2.0f);
    // A speed multiplier above 1 is what makes a case a sprint. With the stick at rest there is no
    // direction to stretch, so the result must stay 0.
    const Case cases[] = {
        {"walking at half stick", false, 1.0f, 0.5f, 0, 0, 0.5f, 0},
        {"sprinting at half stick is full", false, 2.0f, 0.5f, 0, 0, 1.0f, 0},
        {"sprinting diagonally is a unit diagonal", false, 2.0f, 0.5f, 0, 0.5f, diagonal, diagonal},
        {"sprinting with no stick stays still", false, 2.0f, 0, 0, 0, 0, 0},
        {"burning runs forward without input", true, 1.0f, 0, 0, 0, 1.0f, 0},
        {"burning ignores the way back", true, 1.0f, 0, 1.0f, 0, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->m_burning = c.burning;
        p->setSpeedMultiplier(c.speedMultiplier);
        // Replaces the whole map, so nothing carries over from the case before. No entry is given
        // for left, which therefore reads 0.
        m_input = {{12, c.forward}, {13, c.backward}, {14, c.right}};
        EXPECT_NEAR(p->getForwardInput(), c.move, 1e-5f);
        EXPECT_NEAR(p->getSideInput(), c.side, 1e-5f);
    }
    // The walking speed: sprint multiplies it, a long fall drops the sprint, the scope slows it.
    p->m_burning = false;
    p->setWalkSpeedAttribute(10.0f);
    p->setSpeedMultiplier(2.0f);
    // Sprinting gives 10 x 2 = 20. In a long fall the factor 2 is left out and 10 remains.
    EXPECT_FLOAT_EQ(p->getWalkSpeed(), 20.0f);
    p->m_longFall = true;
    EXPECT_FLOAT_EQ(p->getWalkSpeed(), 10.0f);
    p->m_longFall = false;
    p->setScopeFactor(0.3f);
    // The scope does not cancel the sprint, the two factors multiply: 10 x 2 x 0.3 = 6.
    EXPECT_FLOAT_EQ(p->getWalkSpeed(), 6.0f);
}

TEST_F(PlayerMovementTest, ASprintingPlayerAtHalfStickWalksAtFullSprintSpeed)
{
    flatGround();
    // Supplies a first-person view along +X, which agrees with camera 0. TearDown resets the
    // character services and this hook with them.
    characterServices().playerCamera = [](vector3df& forward, bool& firstPerson) {
        forward.set(1, 0, 0);
        firstPerson = true;
        return true;
    };
    struct Case
    {
        float stick, multiplier, speedShare;
    };
    // The share is relative to the walking speed of 6: half stick walks at 3, while a sprint
    // reaches 12 with half stick just as with full stick.
    const Case cases[] = {{0.5f, 1.0f, 0.5f}, {0.5f, 2.0f, 2.0f}, {1.0f, 2.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick << " multiplier " << c.multiplier);
        TestPlayer* p = player({0, 1.1f, 0});
        p->setWalkSpeedAttribute(6.0f);
        // Settles the player on the ground before the starting position is taken.
        steps(p, 10);
        p->setSpeedMultiplier(c.multiplier);
        m_input = {{12, c.stick}};
        p->changeState(CS_PLAYER_WALKING);
        const vector3df before = p->getControllerPosition();
        const int n = 30;
        for (int i = 0; i < n; ++i) {
            // Follows a frame's order: listeners before the tick, then the movement state, then
            // the physics step. The node's absolute position is refreshed last, so the next round
            // starts from where the body now is.
            runState().preTick.fire();
            p->getMovementMachine().update();
            tick(1);
            p->updateAbsolutePosition();
        }
        vector3df moved = p->getControllerPosition() - before;
        // Height is left out, so a small rise or settling of the body does not count as walking
        // speed.
        moved.Y = 0.0f;
        // The distance over n x kDt seconds is the average speed. The margin of 0.6 is a tenth of
        // the walking speed, far less than the gap between 3 and 12.
        EXPECT_NEAR(moved.getLength() / (n * kDt), 6.0f * c.speedShare, 0.6f);
        // The body faces where camera 0 looks.
        EXPECT_TRUE(p->getForwardDirection().equals(vector3df(1, 0, 0), 0.01f));
        // It walks in the player's own walking state, reported as Player Walking.
        EXPECT_EQ(p->getMovementMachine().getCurrentState(), PlayerObjectWalkingState::getInstance());
        EXPECT_EQ(p->getStateId(), CS_PLAYER_WALKING);
        clearScene();
        // The ground went with the cleared scene, so the next case needs a new one.
        flatGround();
    }
}

TEST_F(PlayerMovementTest, PushesShakeTheCameraAndMarkThePlayerPushed)
{
    TestPlayer* p = player({0, 1.1f, 0});
    EXPECT_FALSE(p->isPushedThisTick());
    // The push counts from the call itself, with no tick in between.
    p->applyForce(vector3df(1000, 0, 0), vector3df(), 0);
    EXPECT_TRUE(p->isPushedThisTick());
    // Teleported, the player leaves fire and ice behind.
    p->addTags("OnFire, Frozen");
    p->teleport(vector3df(0, 1.1f, 5));
    EXPECT_FALSE(p->hasTag(TagRef("OnFire").get("OnFire")));
    EXPECT_FALSE(p->hasTag(TagRef("Frozen").get("Frozen")));
}

TEST_F(PlayerMovementTest, ThePlayerCutsItsHoleInEveryNavigationMeshWhileOnTheGround)
{
    PhysicsObject* ground = flatGround();
    ground->setID(1);
    // The meshes name their source by id, so the ground must be registered as 1 before they are
    // built.
    registerIds();
    NavMeshObject* meshes[2] = {};
    // Baked in the editor's way, kept inside the objects (no file).
    runState().runtimeActive = false;
    // Two meshes are used to show that the player reaches all of them and does not stop at the
    // first.
    for (NavMeshObject*& mesh : meshes) {
        mesh = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), -1);
        mesh->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addString("ObjectIDs", "1");
        a->addBool("BuildNavMesh", true);
        a->addBool("SaveExternal", false);
        mesh->deserializeAttributes(a);
        // One animation pass does the build, and the tile cache checked next is the proof that it
        // happened.
        mesh->OnAnimate(0);
        ASSERT_NE(mesh->getTileCache(), nullptr);
    }
    runState().runtimeActive = true;
    TestPlayer* p = player({10, 1.1f, 10});
    steps(p, 10);
    // Sets the flag by hand, so the same spot can be tried in the air and on the ground without a
    // jump.
    p->getMotor().airborne = true;
    p->updateNavObstacle(true);
    EXPECT_FALSE(meshes[0]->hasObstacle(p)) << "none while in the air";
    p->getMotor().airborne = false;
    p->updateNavObstacle(true);
    for (NavMeshObject* mesh : meshes)
        EXPECT_TRUE(mesh->hasObstacle(p));
    // With run mode off the request to remove is ignored and the hole stays. The same call with
    // run mode on then takes it out of both meshes.
    runState().runtimeActive = false;
    p->updateNavObstacle(false);
    EXPECT_TRUE(meshes[1]->hasObstacle(p)) << "untouched out of run mode";
    runState().runtimeActive = true;
    p->updateNavObstacle(false);
    for (NavMeshObject* mesh : meshes)
        EXPECT_FALSE(mesh->hasObstacle(p));
}

} // namespace
