/*
 * Checks how a ParticleObject turns its settings into a child node with an emitter and affectors,
 * and how showing, hiding, duration, prewarm, cloning and disposal act on that node. The fixture
 * runs on a null device with the engine timer stopped at a fixed value, so emission times can be
 * compared exactly. A typical test fills the settings, builds, drives the object through OnAnimate
 * or setVisible, then reads the node and emitter back. Order matters: a build hands the settings
 * on but leaves them pending, and the first OnAnimate completes the work. The run state, the level
 * registry hook and the physics manager outlive a single test, so whoever sets them must reset
 * them.
 */
#include "visuals/ParticleObject.h"
#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"
#include "content/texture/TextureAnimation.h"
#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxParticleBase.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/ParticleAffectors.h"
#include "visuals/ParticleCallbackAffector.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleNodeEmitter.h"
#include "visuals/ParticleSystemNode.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Reaches the values a level file would set, for building without an attribute read.
class ProbeParticleObject : public ParticleObject
{
public:
    using ParticleObject::ParticleObject;
    void setEmitterTypeValue(s32 type) { m_emitterType = type; }
    void setBlendTypeValue(s32 type) { m_blendType = type; }
    void setDuration(f32 seconds) { m_durationTimer = seconds; }
    // Sets the two fields only; a test must still call enablePhysics() after the build to get
    // physics particles. A negative radius asks for the start height instead.
    void setPhysics(f32 collisionRadius)
    {
        m_usePhysics = true;
        m_collisionRadius = collisionRadius;
    }
    void enablePhysics() { enablePhysicsParticles(); }
    // Raising readingBaseAttributes around the call makes setVisible store the plain flag and
    // leave emission and particles alone. Tests need this to reach a flag of false, because an
    // ordinary hide stops the emitter but keeps the flag true.
    void setVisibleFlagOnly(bool visible)
    {
        readingBaseAttributes = true;
        setVisible(visible);
        readingBaseAttributes = false;
    }
};

// A point emitter that records the time of every emission call.
class RecordingEmitter : public ParticlePointEmitter
{
public:
    // Notes the time before handing on to the point emitter, so a call is recorded even when it
    // yields no particles.
    s32 emit(u32 now, u32 timeSinceLastCall, Particle*& outArray) override
    {
        calls.push_back(now);
        return ParticlePointEmitter::emit(now, timeSinceLastCall, outArray);
    }
    std::vector<u32> calls;
};

// Tests subtract up to 1000 ms from this unsigned value, so it has to stay well above the longest
// prewarmed life time or the subtraction would wrap.
constexpr u32 kNow = 50000;

// Gives each test a null device, a stopped clock and a run state that says the level is running.
// Objects made here belong to the scene root, so a test does not delete them unless removal is
// what it examines.
class ParticleObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the timer used below belongs to the device.
        NullDeviceTest::SetUp();
        device()->getTimer()->setTime(kNow);
        // With the timer stopped, a prewarm that reads the clock sees exactly kNow, however slowly
        // the test runs.
        device()->getTimer()->stop();
        runState().engineTimer = device()->getTimer();
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        // The nodes are destroyed first, while the engine timer and the device are still there for
        // their destructors.
        smgr()->clear();
        runState().engineTimer = nullptr;
        runState().runtimeActive = false;
        NullDeviceTest::TearDown();
    }

    // Returns a borrowed pointer: it stays valid until the object is removed or the scene is
    // cleared.
    ProbeParticleObject* make()
    {
        auto* object = new ProbeParticleObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The constructor leaves one reference for the creator and the root takes another as
        // parent. Dropping the first lets remove() alone destroy the object.
        object->drop(); // the root holds it
        return object;
    }
    // Runs the setup before the build, since the build reads the settings to make the emitter and
    // affectors. What a test changes afterwards shows only through live reads, pending settings or
    // a rebuild.
    ProbeParticleObject* built(const std::function<void(ProbeParticleObject&, ParticleSettings&)>& setup = {})
    {
        ProbeParticleObject* object = make();
        // Calling an empty std::function would throw, so the default argument is skipped here.
        if (setup)
            setup(*object, object->getSettings());
        object->buildParticleSystem();
        return object;
    }
};

// Compares each component within 1e-6. The directions tested are about 0.01 to 0.02 per
// millisecond, so the tolerance absorbs rounding from the division and rotation without hiding a
// wrong value.
void expectNear(const vector3df& actual, const vector3df& expected, const std::string& what)
{
    EXPECT_TRUE(actual.equals(expected, 1e-6f))
        << what << ": (" << actual.X << ", " << actual.Y << ", " << actual.Z << ") expected (" << expected.X << ", "
        << expected.Y << ", " << expected.Z << ")";
}

TEST_F(ParticleObjectTest, AFreshObjectWithoutNodeAnswersDefaultsAndIgnoresVisibility)
{
    ProbeParticleObject* object = make();
    EXPECT_EQ(object->getParticleSystemNode(), nullptr);
    EXPECT_EQ(object->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(object->getMaterialCount(), 1u);
    EXPECT_EQ(object->getType(), static_cast<scene::ESCENE_NODE_TYPE>(2020));
    EXPECT_EQ(object->getAutomaticCulling(), scene::EAC_OFF);

    object->setVisible(false);
    EXPECT_TRUE(object->getVisibleFlag());
    // The ordinary hide above had no effect, so the flag is forced down to give the following show
    // something it could change.
    object->setVisibleFlagOnly(false);
    object->setVisible(true);
    EXPECT_FALSE(object->getVisibleFlag()) << "without a node showing does nothing";
    object->setUVRect(0.f, 0.f, 0.5f, 0.5f); // nothing to reach, no crash
}

TEST_F(ParticleObjectTest, BuildMakesOneUntexturedDebugChildWithTransparentMaterial)
{
    ProbeParticleObject* object = built();
    ParticleSystemNode* node = object->getParticleSystemNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), object);
    EXPECT_EQ(node->getOwner(), object);
    EXPECT_TRUE(node->isDebugObject());
    EXPECT_STREQ(node->getName(), "ParticleNode");
    const video::SMaterial& m = node->getMaterial(0);
    EXPECT_FALSE(m.Lighting);
    EXPECT_EQ(m.MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    EXPECT_FALSE(m.ZWriteEnable);
    // The build alone does not finish the job: this mark stays up until the first OnAnimate clears
    // it.
    EXPECT_TRUE(object->isSettingsPending());

    // A second build keeps the node and replaces what hangs on it.
    ParticleEmitter* first = node->getEmitter();
    // Rebuilding must reuse the node, otherwise the object would gather one more child with each
    // build.
    object->buildParticleSystem();
    EXPECT_EQ(object->getParticleSystemNode(), node);
    EXPECT_EQ(object->getChildren().size(), 1u);
    EXPECT_NE(node->getEmitter(), first);
    EXPECT_EQ(node->getEmitter(), object->getEmitter());
}

TEST_F(ParticleObjectTest, EachEmitterTypeBuildsItsKindWithTheSettings)
{
    struct Case
    {
        s32 type;
        const char* meshPath;
        // A fatal assertion inside a check returns from that lambda only, so the common checks in
        // the loop below still run for the same case.
        std::function<void(ParticleEmitter*)> check;
    };
    const Case cases[] = {
        {PET_POINT, "",
         [](ParticleEmitter* e) {
             auto* point = dynamic_cast<ParticlePointEmitter*>(e);
             ASSERT_NE(point, nullptr);
             EXPECT_EQ(point->getParticlesPerDistance(), core::vector2df(2.f, 3.f));
         }},
        {PET_RING, "",
         [](ParticleEmitter* e) {
             auto* ring = dynamic_cast<ParticleRingEmitter*>(e);
             ASSERT_NE(ring, nullptr);
             EXPECT_EQ(ring->getCenter(), vector3df(1, 2, 3));
             EXPECT_FLOAT_EQ(ring->getRadius(), 7.f);
             EXPECT_FLOAT_EQ(ring->getRingThickness(), 0.5f);
         }},
        {PET_BOX, "",
         [](ParticleEmitter* e) {
             auto* box = dynamic_cast<ParticleBoxEmitter*>(e);
             ASSERT_NE(box, nullptr);
             // The box setting holds half extents around the origin: (4, 5, 6) spans -4..4, -5..5
             // and -6..6.
             EXPECT_EQ(box->getBox(), core::aabbox3df(-4, -5, -6, 4, 5, 6));
         }},
        {PET_CYLINDER, "",
         [](ParticleEmitter* e) {
             auto* cylinder = dynamic_cast<ParticleCylinderEmitter*>(e);
             ASSERT_NE(cylinder, nullptr);
             EXPECT_EQ(cylinder->getCenter(), vector3df(1, 2, 3));
             EXPECT_EQ(cylinder->getNormal(), vector3df(1, 0, 0));
             EXPECT_FLOAT_EQ(cylinder->getLength(), 9.f);
             EXPECT_TRUE(cylinder->getOutlineOnly());
         }},
        {PET_SPHERE, "",
         [](ParticleEmitter* e) {
             auto* sphere = dynamic_cast<ParticleSphereEmitter*>(e);
             ASSERT_NE(sphere, nullptr);
             EXPECT_FLOAT_EQ(sphere->getRadius(), 7.f);
         }},
        {PET_MESH, "Content/Models/Editor/Cylinder.obj",
         [](ParticleEmitter* e) {
             auto* mesh = dynamic_cast<ParticleMeshEmitter*>(e);
             ASSERT_NE(mesh, nullptr);
             EXPECT_NE(mesh->getMesh(), nullptr);
             EXPECT_EQ(mesh->getMeshBufferIndex(), 0);
             // This modifier arrives unscaled, unlike the start direction, which is divided by
             // 1000 on its way to the emitter.
             EXPECT_FLOAT_EQ(mesh->getNormalDirectionModifier(), 50.f);
         }},
        // A path outside the content folders is refused: the emitter has no mesh.
        {PET_ANIMATED_MESH, "../Content/Models/Editor/Cylinder.obj",
         [](ParticleEmitter* e) {
             auto* mesh = dynamic_cast<ParticleMeshEmitter*>(e);
             ASSERT_NE(mesh, nullptr);
             EXPECT_EQ(mesh->getMesh(), nullptr);
         }},
        {PET_NODE, "",
         [](ParticleEmitter* e) {
             auto* node = dynamic_cast<ParticleNodePointEmitter*>(e);
             ASSERT_NE(node, nullptr);
             // The node and spline types share one emitter class, so the cast cannot tell them
             // apart and the mode flag has to.
             EXPECT_FALSE(node->isSplineMode());
             EXPECT_FALSE(node->isGlobal());
         }},
        {PET_SPLINE, "",
         [](ParticleEmitter* e) {
             auto* spline = dynamic_cast<ParticleNodePointEmitter*>(e);
             ASSERT_NE(spline, nullptr);
             EXPECT_TRUE(spline->isSplineMode());
         }},
        {9, "", [](ParticleEmitter* e) { EXPECT_EQ(e, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case gets the same full set of settings, so each check shows that its emitter
        // picks the values it needs and is not disturbed by the others.
        ProbeParticleObject* object = built([&](ProbeParticleObject& o, ParticleSettings& s) {
            o.setEmitterTypeValue(c.type);
            s.particlesPerDistance.set(2.f, 3.f);
            s.center.set(1, 2, 3);
            s.radius = 7.f;
            s.ringThickness = 0.5f;
            s.box.set(4, 5, 6);
            s.normal.set(1, 0, 0);
            s.length = 9.f;
            s.outlineOnly = true;
            s.meshFilePath = c.meshPath;
            s.meshBufferIndex = 0;
            s.normalDirectionModifier = 50.f;
            s.globalParticles = false;
            s.startDirection.set(0, 20, 0);
            s.minParticlesPerSecond = 5;
            s.maxParticlesPerSecond = 6;
        });
        ParticleEmitter* emitter = object->getParticleSystemNode()->getEmitter();
        EXPECT_EQ(emitter, object->getEmitter());
        c.check(emitter);
        // The unknown type 9 yields no emitter, and its check has already confirmed that.
        if (emitter) {
            // Settings give the direction per second and the emitter works per millisecond: 20 /
            // 1000 = 0.02.
            expectNear(emitter->getDirection(), vector3df(0, 0.02f, 0), "direction per millisecond");
            EXPECT_EQ(emitter->getMinParticlesPerSecond(), 5u);
            EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 6u);
        }
    }
}

TEST_F(ParticleObjectTest, AnUnknownEmitterTypeOnRebuildLeavesNoEmitter)
{
    ProbeParticleObject* object = built();
    ASSERT_NE(object->getEmitter(), nullptr);
    // The object already owns a valid emitter here, so the rebuild has to clear both the object's
    // pointer and the node's, not merely skip making a new one.
    object->setEmitterTypeValue(-1);
    object->buildParticleSystem();
    EXPECT_EQ(object->getEmitter(), nullptr);
    EXPECT_EQ(object->getParticleSystemNode()->getEmitter(), nullptr);
    object->setVisible(false); // no emitter to stop: nothing happens
    EXPECT_TRUE(object->getVisibleFlag());
}

// Two equal non-zero values have the second raised by one: {5, 5} becomes {5, 6}. Zeros stay {0,
// 0}, which keeps an unrotated start unrotated, and values that already differ, such as {5, 5.5},
// pass unchanged.
TEST_F(ParticleObjectTest, StartRotationReachesTheEmitterWithEqualValuesWidened)
{
    struct Case
    {
        core::vector2df stored;
        core::vector2df handedOn;
    };
    const Case cases[] = {
        {{5.f, 5.f}, {5.f, 6.f}},
        {{0.f, 0.f}, {0.f, 0.f}},
        {{5.f, 5.5f}, {5.f, 5.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.X);
        ProbeParticleObject* object =
            built([&](ProbeParticleObject&, ParticleSettings& s) { s.startRotation = c.stored; });
        EXPECT_EQ(object->getEmitter()->getStartRotation(), c.handedOn);
    }
}

// Lists the node's affectors by kind, in order.
std::string affectorKinds(const ParticleSystemNode& node)
{
    // The result is a comma-separated list, so one string comparison covers presence, number and
    // order at once. An affector of no listed class appears as "?", which no expected string
    // contains, so it cannot slip through unnoticed.
    std::string kinds;
    for (ParticleAffector* a : node.getAffectors()) {
        if (!kinds.empty())
            kinds += ",";
        if (dynamic_cast<ParticleGravityAffector*>(a))
            kinds += "gravity";
        else if (dynamic_cast<ParticleScaleAffector*>(a))
            kinds += "scale";
        else if (dynamic_cast<ParticlePivotRotationAffector*>(a))
            kinds += "pivot";
        else if (dynamic_cast<ParticleAttractionAffector*>(a))
            kinds += "attract";
        else if (dynamic_cast<ParticleColorFadeAffector*>(a))
            kinds += "fade";
        else if (dynamic_cast<ParticleRotationAffector*>(a))
            kinds += "rotation";
        else if (dynamic_cast<ParticleCallbackAffector*>(a))
            kinds += "callback";
        else
            kinds += "?";
    }
    return kinds;
}

// The order is part of the contract, because affectors act one after another on the same
// particles. The table turns on one setting at a time, then nearly all of them together.
TEST_F(ParticleObjectTest, EachSettingBuildsItsAffectorInTheListedOrder)
{
    using Setup = std::function<void(ProbeParticleObject&, ParticleSettings&)>;
    struct Case
    {
        const char* name;
        Setup setup;
        const char* kinds;
    };
    const Case cases[] = {
        {"defaults", [](ProbeParticleObject&, ParticleSettings&) {}, ""},
        {"gravity", [](ProbeParticleObject&, ParticleSettings& s) { s.gravity.set(0, -0.01f, 0); }, "gravity"},
        {"gravity below the threshold", [](ProbeParticleObject&, ParticleSettings& s) { s.gravity.set(0, 1e-7f, 0); },
         ""},
        {"gravity without full-effect time",
         [](ProbeParticleObject&, ParticleSettings& s) {
             // Gravity is strong here, yet a full-effect time of zero is enough to leave the
             // affector out.
             s.gravity.set(0, -1, 0);
             s.gravityFullEffectMs = 0;
         },
         ""},
        {"size over time", [](ProbeParticleObject&, ParticleSettings& s) { s.scaleType = PSCT_SIZE_OVER_TIME; },
         "scale"},
        {"start/end scale", [](ProbeParticleObject&, ParticleSettings& s) { s.scaleType = PSCT_START_END_SCALE; },
         "callback"},
        {"scale easing", [](ProbeParticleObject&, ParticleSettings& s) { s.scaleOutEaseTime = 200; }, "callback"},
        {"pivot", [](ProbeParticleObject&, ParticleSettings& s) { s.pivotRotationSpeed.set(0, 90, 0); }, "pivot"},
        {"attract", [](ProbeParticleObject&, ParticleSettings& s) { s.hasAttractPoint = true; }, "attract"},
        {"fade", [](ProbeParticleObject&, ParticleSettings& s) { s.fadeInTime = 100; }, "fade"},
        {"direction noise", [](ProbeParticleObject&, ParticleSettings& s) { s.directionNoise = 0.5f; }, "callback"},
        {"sine", [](ProbeParticleObject&, ParticleSettings& s) { s.sineAmplitude = 1.f; }, "callback"},
        {"rotate to velocity", [](ProbeParticleObject&, ParticleSettings& s) { s.rotateToVelocity = true; },
         "callback"},
        {"velocity easing", [](ProbeParticleObject&, ParticleSettings& s) { s.scaleVelocityEaseTime = 300; },
         "callback"},
        {"rotation", [](ProbeParticleObject&, ParticleSettings& s) { s.rotationSpeed = 2.f; }, "rotation"},
        {"all",
         [](ProbeParticleObject& o, ParticleSettings& s) {
             // Additive blending is chosen for this case so that the fade check in the loop sees
             // both outcomes; the plain fade case keeps the default blend type.
             o.setBlendTypeValue(PBT_ADDITIVE);
             s.gravity.set(0, -0.01f, 0);
             s.scaleType = PSCT_SIZE_OVER_TIME;
             s.pivotRotationSpeed.set(0, 90, 0);
             s.hasAttractPoint = true;
             s.fadeOutTime = 100;
             // This and the next three settings each add one callback affector. They look alike by
             // kind, so the expected string can only confirm that there are four of them between
             // fade and rotation.
             s.directionNoise = 0.5f;
             s.sineAmplitude = 1.f;
             s.rotateToVelocity = true;
             s.scaleVelocityEaseTime = 300;
             s.rotationSpeed = 2.f;
         },
         "gravity,scale,pivot,attract,fade,callback,callback,callback,callback,rotation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeParticleObject* object = built(c.setup);
        object->buildParticleSystem(); // a rebuild replaces the list, never doubles it
        const ParticleSystemNode& node = *object->getParticleSystemNode();
        EXPECT_EQ(affectorKinds(node), c.kinds);
        const ParticleSettings& s = object->getSettings();
        // The settings keep raw pointers to two of the node's affectors. After the rebuild each
        // must be null or point into the current list; a pointer left from the first build would
        // match nothing and fail.
        bool pivotListed = false, attractListed = false;
        for (ParticleAffector* a : node.getAffectors()) {
            pivotListed = pivotListed || a == s.pivotRotationAffector;
            attractListed = attractListed || a == s.attractionAffector;
            if (auto* fade = dynamic_cast<ParticleColorFadeAffector*>(a))
                EXPECT_EQ(fade->isAdditive(), object->getBlendType() == PBT_ADDITIVE);
        }
        EXPECT_EQ(pivotListed, s.pivotRotationAffector != nullptr) << "the stored pivot affector is the node's";
        EXPECT_EQ(attractListed, s.attractionAffector != nullptr) << "the stored attraction affector is the node's";
        // Ties the stored pointers to the expected kinds as well, so a pointer that is wrongly
        // null for the pivot or attract case is caught too.
        EXPECT_EQ(s.pivotRotationAffector != nullptr, std::string(c.kinds).find("pivot") != std::string::npos);
        EXPECT_EQ(s.attractionAffector != nullptr, std::string(c.kinds).find("attract") != std::string::npos);
    }
}

// The start/end scale is computed by a callback that looks at the object's settings at each
// update, while the particle size, camera and velocity-size values are copied to the node by the
// build.
TEST_F(ParticleObjectTest, CallbackAffectorsReadTheSettingsLiveAndNodeTakesSizeSettings)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) {
        s.scaleType = PSCT_START_END_SCALE;
        s.startScale.set(3.f, 3.f);
        s.maxStartSize.set(2.f, 4.f);
        s.ignoreCameraY = true;
        s.scaleVelocityBySize = -2.f;
    });
    ParticleSystemNode* node = object->getParticleSystemNode();
    EXPECT_EQ(node->getParticleSize(), core::dimension2df(2.f, 4.f));
    EXPECT_TRUE(node->getIgnoreCameraY());
    EXPECT_FLOAT_EQ(node->getVelocitySizeScale(), -2.f);

    // An edit after the build acts on the next update without a rebuild.
    object->getSettings().startScale.set(5.f, 5.f);
    Particle p;
    // Updating at exactly the start time means age zero, so only the start scale counts: size 1 *
    // 5 = 5. A scale captured at build time would give 3.
    p.startTime = 1000;
    p.endTime = 2000;
    p.startSize.set(1.f, 1.f);
    ParticleAffector* callback = *node->getAffectors().begin();
    callback->affect(1000, &p, 1);
    EXPECT_FLOAT_EQ(p.size.Width, 5.f);
}

// With a duration of 2 s and frames of 0.5 s the fourth frame reaches the end. A running level
// then sets the timer to -1 and both rates to 0; otherwise the timer wraps to 0 and the rates stay
// at 30 and 40.
TEST_F(ParticleObjectTest, DurationEndsEmissionWhileRunningAndLoopsWhileBaking)
{
    struct Case
    {
        bool runtime;
        f32 timerAfter;
        u32 maxRateAfter;
    };
    const Case cases[] = {{true, -1.f, 0u}, {false, 0.f, 40u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime);
        // This must be set before the frames run, because it decides between ending and looping.
        runState().runtimeActive = c.runtime;
        test::FrameClock clock;
        ProbeParticleObject* object = built([](ProbeParticleObject& o, ParticleSettings&) { o.setDuration(2.f); });
        ParticleEmitter* emitter = object->getEmitter();
        clock.setFrameDelta(0.5f);
        for (f32 expected : {0.5f, 1.0f, 1.5f}) {
            object->OnAnimate(kNow);
            EXPECT_FLOAT_EQ(object->getCurrentTimer(), expected);
            EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 40u);
        }
        // Fourth frame: 1.5 + 0.5 = 2.0, which meets the duration.
        object->OnAnimate(kNow);
        EXPECT_FLOAT_EQ(object->getCurrentTimer(), c.timerAfter);
        EXPECT_EQ(emitter->getMaxParticlesPerSecond(), c.maxRateAfter);
        EXPECT_EQ(emitter->getMinParticlesPerSecond(), c.maxRateAfter == 0 ? 0u : 30u);
        // One frame further tells the two end states apart: -1 is a resting state that no longer
        // counts, whereas the looping timer goes on from 0 to 0.5.
        object->OnAnimate(kNow);
        if (c.runtime) {
            EXPECT_FLOAT_EQ(object->getCurrentTimer(), -1.f) << "a finished effect stops counting";
            // The finished effect has zero rates, so this show counts as a restart. It brings the
            // rates back from the settings, not from the emitter, which has lost them.
            object->setVisible(true);
            EXPECT_FLOAT_EQ(object->getCurrentTimer(), 0.f) << "showing again restarts the count";
            EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 40u);
            EXPECT_EQ(emitter->getMinParticlesPerSecond(), 30u);
        } else {
            EXPECT_FLOAT_EQ(object->getCurrentTimer(), 0.5f);
        }
        object->remove();
    }
}

// The timer advances only when something needs it: a duration or a burst. The burst flag is set
// after the build and still takes effect on the next frame, so it is read live.
TEST_F(ParticleObjectTest, NoDurationCountsNothing)
{
    test::FrameClock clock;
    ProbeParticleObject* object = built();
    clock.setFrameDelta(0.5f);
    object->OnAnimate(kNow);
    EXPECT_FLOAT_EQ(object->getCurrentTimer(), 0.f);
    object->getSettings().burstSpawn = true;
    object->OnAnimate(kNow);
    EXPECT_FLOAT_EQ(object->getCurrentTimer(), 0.5f) << "a burst counts its time";
}

TEST_F(ParticleObjectTest, HideStopsEmissionButKeepsLiveParticlesAndShowRestartsIt)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) {
        // The hide overwrites the emitter's rates with 0, so the show has to take them from the
        // settings again and bring them into order: a minimum of 50 is capped to the maximum of
        // 20.
        s.minParticlesPerSecond = 50; // above the maximum: shown ordered
        s.maxParticlesPerSecond = 20;
    });
    ParticleSystemNode* node = object->getParticleSystemNode();
    ParticleEmitter* emitter = node->getEmitter();
    // Puts three particles in place without emission, so the count changes only if the hide or
    // show touches them.
    node->getParticles().resize(3);
    // Any value other than 0 will do; it makes the restart by the later show visible.
    object->setCurrentTimer(1.25f);

    object->setVisible(false);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 0u);
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), 0u);
    EXPECT_TRUE(object->getVisibleFlag()) << "the particles keep drawing while they die out";

    object->setVisible(true);
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), 20u);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 20u);
    EXPECT_FLOAT_EQ(object->getCurrentTimer(), 0.f);
    EXPECT_EQ(node->getParticles().size(), 3u) << "particles born before the hide live on";
    EXPECT_TRUE(object->isDesiredVisible());
}

// The counterpart to the hide above: there the flag stayed true and the live particles were kept.
// When the flag itself was down, old particles are discarded and the emission clock is moved up.
TEST_F(ParticleObjectTest, ShowingAHiddenFlagRestartsTheParticlesFromNow)
{
    ProbeParticleObject* object = built();
    ParticleSystemNode* node = object->getParticleSystemNode();
    // The flag goes down first without side effects; the ordinary hide that follows then stops the
    // emission rates.
    object->setVisibleFlagOnly(false);
    object->setVisible(false);
    node->getParticles().resize(3);

    object->setVisible(true);
    EXPECT_TRUE(object->getVisibleFlag());
    EXPECT_TRUE(node->getParticles().empty());
    EXPECT_EQ(node->getLastEmitTime(), kNow + 1) << "emission counts from now: no burst for the hidden time";
    EXPECT_EQ(object->getEmitter()->getMaxParticlesPerSecond(), 40u);
}

// Callers may ask for visibility repeatedly, so a show must be harmless when the rates are already
// up. Without that rule each call would prewarm again, reset the duration timer and disturb the
// particles.
TEST_F(ParticleObjectTest, ShowingAnEmittingObjectDoesNothing)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) { s.prewarm = true; });
    ParticleSystemNode* node = object->getParticleSystemNode();
    // A value far from kNow serves as a marker: a prewarm would replace it with a time just below
    // 50000.
    node->setLastEmitTime(7);
    object->setCurrentTimer(1.5f);
    node->getParticles().resize(2);
    for (int i = 0; i < 3; ++i)
        object->setVisible(true);
    EXPECT_EQ(node->getLastEmitTime(), 7u) << "no prewarm";
    EXPECT_FLOAT_EQ(object->getCurrentTimer(), 1.5f) << "no restart";
    EXPECT_EQ(node->getParticles().size(), 2u);
}

// The steps start at kNow - 1000 = 49000 and advance by 33 while they stay below kNow. Steps 0 to
// 30 make 31 calls, the last at 49000 + 990 = 49990.
TEST_F(ParticleObjectTest, PrewarmRunsOneLifeTimeInStepsOf33Milliseconds)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) { s.maxLifeTime = 1000; });
    ParticleSystemNode* node = object->getParticleSystemNode();
    auto* recorder = new RecordingEmitter();
    // Swapped in after the build, because a build would replace it with an emitter of its own.
    node->setEmitter(recorder);
    recorder->drop(); // the node holds it

    object->prewarm();
    EXPECT_EQ(node->getLastEmitTime(), kNow - 10) << "the last step is start + 990";
    // Fatal on purpose, since the loop below assumes the exact number of calls.
    ASSERT_EQ(recorder->calls.size(), 31u);
    for (u32 i = 0; i < recorder->calls.size(); ++i)
        EXPECT_EQ(recorder->calls[i], kNow - 1000 + 33 * i);
}

TEST_F(ParticleObjectTest, PendingSettingsPrewarmOnceOnTheFirstAnimation)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) {
        s.prewarm = true;
        // 330 is an exact multiple of 33, which tests the end of the range: steps run from kNow -
        // 330 to kNow - 33, ten in all, and kNow itself is not included.
        s.maxLifeTime = 330;
    });
    ParticleSystemNode* node = object->getParticleSystemNode();
    ASSERT_TRUE(object->isSettingsPending());
    object->OnAnimate(kNow);
    EXPECT_FALSE(object->isSettingsPending());
    EXPECT_EQ(node->getLastEmitTime(), kNow - 33) << "prewarmed: ten steps from start";
    EXPECT_FALSE(node->getMaterial(0).ZWriteEnable);
    // Another marker: if the pending settings were applied twice, the prewarm would overwrite this
    // 1.
    node->setLastEmitTime(1);
    object->OnAnimate(kNow);
    EXPECT_EQ(node->getLastEmitTime(), 1u) << "a later frame does not prewarm again";
}

TEST_F(ParticleObjectTest, AnimationSetsTheFrameMaterialValuesAndTheDebugFlags)
{
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) { s.depthFade = 0.25f; });
    object->setDebugDataVisible(scene::EDS_BBOX);
    ParticleSystemNode* node = object->getParticleSystemNode();
    // The child is hidden directly to show that the object's animation restores it; the object
    // governs the child's visibility.
    node->setVisible(false);
    object->OnAnimate(kNow);
    const video::SMaterial& m = node->getMaterial(0);
    EXPECT_EQ(m.BlendOperation, video::EBO_ADD);
    EXPECT_FLOAT_EQ(m.MaterialTypeParam2, 0.25f);
    EXPECT_EQ(m.TextureLayer[2].TextureWrapU, video::ETC_CLAMP);
    EXPECT_EQ(m.TextureLayer[2].TextureWrapV, video::ETC_CLAMP);
    EXPECT_TRUE(node->isVisible());
    // The object has its bounding box flag set, yet the child receives 0 while the level runs.
    // Below, with runtimeActive off, the same flag is passed on.
    EXPECT_EQ(node->isDebugDataVisible(), 0u) << "no debug drawing while the level runs";
    runState().runtimeActive = false;
    object->OnAnimate(kNow);
    EXPECT_EQ(node->isDebugDataVisible(), static_cast<u32>(scene::EDS_BBOX));
}

// A rotation of 90 degrees about Y leaves an upward direction as it is and turns +X into -Z. The
// result is also scaled to milliseconds, so 10 becomes 0.01.
TEST_F(ParticleObjectTest, TransformDirectionTurnsTheStartDirectionWithTheObject)
{
    struct Case
    {
        vector3df startDirection;
        vector3df expected;
    };
    const Case cases[] = {
        {{0, 10, 0}, {0, 0.01f, 0}},
        {{10, 0, 0}, {0, 0, -0.01f}},
    };
    for (const Case& c : cases) {
        ProbeParticleObject* object = built([&](ProbeParticleObject& o, ParticleSettings& s) {
            s.startDirection = c.startDirection;
            s.transformDirection = true;
            o.setRotation(vector3df(0, 90, 0));
        });
        object->OnAnimate(kNow);
        expectNear(object->getEmitter()->getDirection(), c.expected, "turned direction");
    }
    // Without the flag the direction stays as built.
    ProbeParticleObject* plain = built([](ProbeParticleObject& o, ParticleSettings& s) {
        s.startDirection.set(10, 0, 0);
        o.setRotation(vector3df(0, 90, 0));
    });
    plain->OnAnimate(kNow);
    expectNear(plain->getEmitter()->getDirection(), vector3df(0.01f, 0, 0), "unturned direction");
}

TEST_F(ParticleObjectTest, AttractAndPivotPointsFollowTheirObjects)
{
    auto* target = new SceneObject(smgr()->getRootSceneNode(), smgr(), 77);
    target->drop();
    target->setPosition(vector3df(4, 5, 6));
    // setPosition changes only the relative transform. No scene traversal runs here, so the
    // absolute position has to be refreshed by hand.
    target->updateAbsolutePosition();
    ObjectRegistry registry;
    // The index has to be rebuilt after the target joined the scene, or id 77 would not resolve.
    registry.rebuildIds(smgr()->getRootSceneNode());
    // The hook refers to a local registry, so it must be cleared before the test returns. Keep the
    // checks in between non-fatal, as an ASSERT would leave early and skip the reset.
    sceneServices().getLevelRegistry = [&registry] { return &registry; };
    ProbeParticleObject* object = built([](ProbeParticleObject&, ParticleSettings& s) {
        s.hasAttractPoint = true;
        s.attractPoint.set(1, 1, 1);
        s.attractPointId.parse("77");
        s.pivotRotationSpeed.set(0, 45, 0);
        s.pivotRotationObjectId.parse("78"); // names nothing: the point stays
        s.pivotRotationPosition.set(2, 2, 2);
    });
    // Only the attraction id resolves: its point moves from (1, 1, 1) to the target's (4, 5, 6),
    // while the pivot keeps its stored (2, 2, 2).
    object->OnAnimate(kNow);
    const ParticleSettings& s = object->getSettings();
    EXPECT_EQ(static_cast<ParticleAttractionAffector*>(s.attractionAffector)->getPointOfAttraction(),
              vector3df(4, 5, 6));
    EXPECT_EQ(static_cast<ParticlePivotRotationAffector*>(s.pivotRotationAffector)->getPivotPoint(),
              vector3df(2, 2, 2));
    sceneServices().getLevelRegistry = nullptr;
}

// The emitter must hold its own reference to the mesh, because the source object and its mesh node
// can be destroyed while the emitter goes on emitting.
TEST_F(ParticleObjectTest, AnAnimatedMeshEmitterTakesItsSourcesMeshAndKeepsItWhenTheSourceGoes)
{
    auto* source = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), 90);
    source->drop();
    auto* mesh = new scene::SMesh();
    auto* buffer = new scene::SMeshBuffer();
    // One vertex is enough to give the emitter a place to emit from.
    buffer->Vertices.push_back(video::S3DVertex(0, 0, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    // Made a child of the source at (1, 2, 3), which is the offset the emitter is expected to take
    // over.
    scene::IMeshSceneNode* meshNode = smgr()->addMeshSceneNode(mesh, source, -1, vector3df(1, 2, 3));
    meshNode->setName("MeshNode");
    mesh->drop(); // the mesh node holds it
    ObjectRegistry registry;
    registry.rebuildIds(smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&registry] { return &registry; };

    ProbeParticleObject* object = built([](ProbeParticleObject& o, ParticleSettings& s) {
        o.setEmitterTypeValue(PET_ANIMATED_MESH);
        s.meshObjectId.parse("90");
    });
    auto* emitter = static_cast<ParticleMeshEmitter*>(object->getEmitter());
    EXPECT_EQ(emitter->getMesh(), nullptr) << "the source's mesh comes with the pending settings";
    object->OnAnimate(kNow);
    EXPECT_EQ(emitter->getMesh(), mesh);
    EXPECT_TRUE(emitter->hasOffset());
    EXPECT_EQ(emitter->getOffset(), vector3df(1, 2, 3));

    // Unregistering comes before the removal so that id 90 no longer leads to an object that is
    // about to be destroyed.
    registry.unregisterId(source);
    // This destroys the source together with its mesh node, leaving the emitter's reference as the
    // one that keeps the mesh alive.
    source->remove();
    Particle* out = nullptr;
    // A high top rate over the 100 ms passed below makes particles fall due, so the emission
    // really reads the vertices.
    emitter->setMaxParticlesPerSecond(1000);
    emitter->emit(kNow, 100, out); // reads the mesh it still holds
    EXPECT_EQ(emitter->getMesh()->getMeshBufferCount(), 1u);
    object->setVisible(false);
    object->setVisible(true); // the unresolved source leaves the mesh as it was
    EXPECT_EQ(emitter->getMesh()->getMeshBufferCount(), 1u);
    sceneServices().getLevelRegistry = nullptr;
}

TEST_F(ParticleObjectTest, ACloneHasItsOwnNodeAnimationAndAffectors)
{
    const char* kAnim = "Content/Textures/Demo/Flicker.xml";
    ProbeParticleObject* source = built([&](ProbeParticleObject& o, ParticleSettings& s) {
        s.animFilePath = kAnim;
        s.hasAttractPoint = true;
        s.framesPerSecond = 4.f;
        o.setEmitterTypeValue(PET_BOX);
        o.setDuration(3.f);
    });
    // Set on the built node and not in the settings, so the copy can only have it if cloning
    // carries the node's material over.
    source->getParticleSystemNode()->getMaterial(0).MaterialTypeParam = 0.75f;
    ASSERT_NE(source->getSettings().textureAnimation, nullptr);
    ASSERT_FALSE(source->getSettings().textureAnimation->getFrameList().empty());

    // Cast to ParticleObject, not to the probe: the probe does not override clone(), so the base
    // class makes the copy and cannot know the probe type.
    auto* copy = static_cast<ParticleObject*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), source->getParent());
    EXPECT_EQ(copy->getEmitterType(), PET_BOX);
    EXPECT_FLOAT_EQ(copy->getDurationTimer(), 3.f);
    ASSERT_NE(copy->getParticleSystemNode(), nullptr);
    EXPECT_NE(copy->getParticleSystemNode(), source->getParticleSystemNode());
    // The copy builds its own node. Cloning the children in the usual way as well would leave it
    // with two.
    EXPECT_EQ(copy->getChildren().size(), 1u) << "the source's node is not cloned";
    EXPECT_FLOAT_EQ(copy->getParticleSystemNode()->getMaterial(0).MaterialTypeParam, 0.75f);
    ASSERT_NE(copy->getSettings().textureAnimation, nullptr);
    EXPECT_NE(copy->getSettings().textureAnimation.get(), source->getSettings().textureAnimation.get());
    // The frame time follows from the copied rate: 1 / 4 frames per second = 0.25 s.
    EXPECT_FLOAT_EQ(copy->getSettings().textureAnimation->frameTime, 0.25f);
    EXPECT_NE(copy->getSettings().attractionAffector, nullptr);
    // Sharing this pointer would let the copy steer the source's affector, or keep using it after
    // the source is gone.
    EXPECT_NE(copy->getSettings().attractionAffector, source->getSettings().attractionAffector);

    // Deleting either leaves the other's animation whole.
    auto* second = static_cast<ParticleObject*>(source->clone());
    second->remove();
    EXPECT_EQ(source->getSettings().textureAnimation->getPath(), kAnim);
    source->remove();
    EXPECT_EQ(copy->getSettings().textureAnimation->getPath(), kAnim);
    EXPECT_FALSE(copy->getSettings().textureAnimation->getFrameList().empty());
    // Animating the copy once the source is destroyed exercises whatever the copy still points to.
    copy->OnAnimate(kNow);
}

// Disposal works in two stages: the object forgets the node, its emitter and the stored affector
// at once, but the node remains a child until the deletion queue runs.
TEST_F(ParticleObjectTest, DisposingTheNodeForgetsItAndTheNextBuildMakesANewOne)
{
    struct Disposer : ProbeParticleObject
    {
        using ProbeParticleObject::ProbeParticleObject;
        void dispose() { disposeNode(); }
    };
    auto* object = new Disposer(smgr()->getRootSceneNode(), smgr(), -1);
    object->drop();
    object->getSettings().hasAttractPoint = true;
    object->buildParticleSystem();
    ParticleSystemNode* old = object->getParticleSystemNode();
    object->dispose();
    EXPECT_EQ(object->getParticleSystemNode(), nullptr);
    EXPECT_EQ(object->getEmitter(), nullptr);
    EXPECT_EQ(object->getSettings().attractionAffector, nullptr);
    EXPECT_EQ(object->getChildren().size(), 1u) << "the old node goes with the deletion queue";
    object->buildParticleSystem();
    EXPECT_NE(object->getParticleSystemNode(), nullptr);
    // The old node is still waiting in the queue, so its address cannot have been reused and the
    // comparison is meaningful.
    EXPECT_NE(object->getParticleSystemNode(), old);
    // Before this call the object has two children, the old node and the new one; afterwards the
    // new one remains.
    smgr()->drawAll(); // runs the deletion queue
    EXPECT_EQ(object->getChildren().size(), 1u);
}

TEST_F(ParticleObjectTest, DestroyingTheObjectBeforeAQueuedNodeLeavesNoAffectorOnTheRecord)
{
    // A replaced node still waits in the queue when its object goes; its callback affectors
    // must not outlive the settings record they read.
    struct Disposer : ProbeParticleObject
    {
        using ProbeParticleObject::ProbeParticleObject;
        void dispose() { disposeNode(); }
    };
    // The creator's reference is kept this time, so the moment of destruction is set by the
    // explicit drop further down.
    auto* object = new Disposer(smgr()->getRootSceneNode(), smgr(), -1);
    object->getSettings().scaleType = PSCT_START_END_SCALE;
    object->buildParticleSystem();
    ParticleSystemNode* node = object->getParticleSystemNode();
    node->grab(); // to look at it after the queue has run
    // Taken after the grab, so the next comparison isolates what disposal changes: the queue adds
    // one reference, while the parent keeps its own.
    const s32 before = node->getReferenceCount();
    object->dispose();
    ASSERT_EQ(node->getReferenceCount(), before + 1) << "the queue holds the node: it may outlive its object";
    // The object now has a new node and has forgotten the old one, so its destructor must reach
    // the queued node by some way other than its current node pointer.
    object->buildParticleSystem();
    // Removal takes away the root's reference and the drop takes the last one, which destroys the
    // object and its settings before the queue runs.
    object->remove();
    object->drop();
    EXPECT_TRUE(node->getAffectors().empty());
    smgr()->drawAll(); // the queue lets the node go after its object
    // Just the test's own grab is left: the parent and the queue have both let go.
    EXPECT_EQ(node->getReferenceCount(), 1);
    node->drop();
}

// A negative collision radius falls back to the height of the start size, here 3, giving a rest
// offset of 1.5. An explicit 0.5 is used as it is and gives 0.25.
TEST_F(ParticleObjectTest, PhysicsParticlesTakeTheCollisionRadiusOrTheStartHeight)
{
    PhysicsManager physics;
    ASSERT_TRUE(physics.init());
    setObjectPhysicsManager(&physics);
    struct Case
    {
        f32 collisionRadius;
        f32 expectedRadius;
    };
    for (const Case& c : {Case{-1.f, 3.f}, Case{0.5f, 0.5f}}) {
        SCOPED_TRACE(c.collisionRadius);
        ProbeParticleObject* object = built([&](ProbeParticleObject& o, ParticleSettings& s) {
            s.maxStartSize.set(2.f, 3.f);
            o.setPhysics(c.collisionRadius);
        });
        object->enablePhysics();
        ParticleSystemNode* node = object->getParticleSystemNode();
        EXPECT_TRUE(node->usesPhysics());
        ASSERT_NE(node->getPhysicsParticles(), nullptr);
        // A particle system's rest offset is half its particle size.
        EXPECT_FLOAT_EQ(node->getPhysicsParticles()->getRestOffset(), 0.5f * c.expectedRadius);
        object->remove();
    }
    // The scene has to be emptied while the manager is still alive, since particle nodes hold
    // objects made from its physics scene.
    smgr()->clear();
    setObjectPhysicsManager(nullptr);

    // Without a physics scene the creation fails and the node keeps its own update.
    ProbeParticleObject* object = built([](ProbeParticleObject& o, ParticleSettings& s) {
        s.maxLifeTime = 330;
        o.setPhysics(-1.f);
    });
    object->enablePhysics();
    ParticleSystemNode* node = object->getParticleSystemNode();
    EXPECT_FALSE(node->usesPhysics());
    auto* recorder = new RecordingEmitter();
    node->setEmitter(recorder);
    recorder->drop();
    object->prewarm();
    // The node still performs its own update, so the prewarm asks the emitter 330 / 33 = 10 times.
    EXPECT_EQ(recorder->calls.size(), 10u);
}

} // namespace

namespace {

// A hidden node-kind burst shows its owner from the node's update; the owner's restart runs that
// update again before its rates are back, which must not start the burst a second time.
TEST_F(ParticleObjectTest, AHiddenNodeBurstStartsOnceFromItsOwnUpdate)
{
    ProbeParticleObject* object = built([](ProbeParticleObject& o, ParticleSettings& s) {
        o.setEmitterTypeValue(PET_NODE);
        s.burstSpawn = true;
    });
    ParticleSystemNode* node = object->getParticleSystemNode();
    ASSERT_NE(node, nullptr);
    // The ordinary hide brings the rates to 0 and the next call lowers the flag. Both are needed:
    // the burst starts from a state that is hidden and not emitting.
    object->setVisible(false);
    object->setVisibleFlagOnly(false);
    ASSERT_EQ(object->getEmitter()->getMaxParticlesPerSecond(), 0u);
    // Nothing calls setVisible here; the node's own update has to find its owner hidden and show
    // it.
    node->doParticleSystem(kNow);
    node->doParticleSystem(kNow + 16); // would recurse without end
    EXPECT_TRUE(object->getVisibleFlag());
    EXPECT_EQ(object->getEmitter()->getMaxParticlesPerSecond(), object->getSettings().maxParticlesPerSecond);
}

// A setter never refuses a value that crosses the other bound, but moves that bound along: a
// minimum of 1500 lifts the maximum to 1500, and a maximum of 700 then pulls the minimum down to
// 700.
TEST_F(ParticleObjectTest, LifeSettersKeepTheStoredRangeOrdered)
{
    ProbeParticleObject* object = built();
    object->setMinLifeTime(1500);
    EXPECT_EQ(object->getSettings().minLifeTime, 1500u);
    EXPECT_EQ(object->getSettings().maxLifeTime, 1500u);
    object->setMaxLifeTime(700);
    EXPECT_EQ(object->getSettings().minLifeTime, 700u);
    EXPECT_EQ(object->getSettings().maxLifeTime, 700u);
    // The change also reaches the existing emitter at once, without a rebuild, including the bound
    // that was only moved along.
    EXPECT_EQ(object->getEmitter()->getMinLifeTime(), 700u);
}

} // namespace
