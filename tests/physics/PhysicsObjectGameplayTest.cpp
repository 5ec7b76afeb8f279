// Gameplay behaviour of physics objects over the real layer: pickability, the camera's fade
// accessors, the centre of mass, collision and turning-dynamic sounds through a recording
// hook, and the reset rules that put an object back at its respawn pose.
#include "PhysicsObjectFixture.h"

#include "../common/FrameClock.h"

#include "animators/AnimatorRoot.h"
#include "animators/SplineAnimators.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSoundHooks.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ClassObject.h"
#include "scene/Tags.h"

#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <IMeshSceneNode.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The reset tests pass their own time steps to updateResetRules instead of running ticks, which
// keeps the sums predictable. Throughout, a reset timer below zero means no reset is running, and
// zero or more means one is.
class PhysicsObjectGameplayTest : public phystest::PhysicsObjectFixture
{
protected:
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        // Records the request and answers true, as if the sound had played. The fields are copied
        // because the request is only borrowed for the call.
        physicsSoundHooks().playOneShot = [this](const PhysicsSoundRequest& request) {
            m_played.push_back({request.event, request.material, request.velocity});
            return true;
        };
        // The respawn floor is static and shared by all objects, so the value found here is put
        // back in TearDown; otherwise one test's floor would act on the next.
        m_floor = PhysicsObject::respawnFloor();
    }
    void TearDown() override
    {
        // Fresh hook sets drop the lambdas that tests install. Some hold this fixture, a scene
        // node or a local of the test body, so they must go before the base class empties the
        // scene.
        physicsSoundHooks() = PhysicsSoundHooks();
        physicsGameplayHooks() = PhysicsGameplayHooks();
        PhysicsObject::setRespawnFloor(m_floor);
        PhysicsObjectFixture::TearDown();
    }
    PhysicsObject* soundingBox(const core::vector3df& at, float mass, const char* state = "Dynamic")
    {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", state, physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addVector3d("Position", at);
            a->addBool("DisableGravity", true);
            a->addFloat("Mass", mass);
            a->addString("SoundColEvent", "event:/Physics/CrateHit");
            a->addString("SoundOnDynamicEvent", "event:/Physics/CrateLoose");
        });
    }
    static CollisionInfo hit(float speed)
    {
        // Only strength and touching are set; the position and normal keep their defaults.
        CollisionInfo info;
        info.strength = speed;
        info.touching = true;
        return info;
    }
    struct Played
    {
        std::string event;
        int material;
        float velocity;
    };
    // A free box with one reset rule, standing at the origin (its respawn point).
    PhysicsObject* ruledBox(const char* rule, const char* distanceKey, float distance, const char* secondsKey,
                            float seconds)
    {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addBool("DisableGravity", true);
            a->addEnum(rule, "Respawn", resetRuleLiterals);
            // A null key leaves its attribute out of the set, so the object's own default stands
            // and the number passed beside it is ignored.
            if (distanceKey)
                a->addFloat(distanceKey, distance);
            if (secondsKey)
                a->addFloat(secondsKey, seconds);
        });
    }
    std::vector<Played> m_played;
    float m_floor = 0.0f;
};

TEST_F(PhysicsObjectGameplayTest, PickableOnlyWhileShownAndNotResetting)
{
    PhysicsObject* box = dynamicBox(core::vector3df(0, 0, 0));
    // Being pickable has to be asked for; a freshly loaded box is not.
    EXPECT_FALSE(box->isPickable());
    box->setIsPickable(true);
    EXPECT_TRUE(box->isPickable());
    // Starting a respawn sets the timer to zero or more, and that alone makes the box unpickable,
    // though the flag set above is still on.
    box->beginRespawn();
    EXPECT_GE(box->getResetTimer(), 0.0f);
    EXPECT_FALSE(box->isPickable());
    // Clearing the timer brings the answer back without another setIsPickable call, so the flag
    // outlives the reset. Hiding the box then suppresses it in the same way.
    box->clearResetTimer();
    EXPECT_TRUE(box->isPickable());
    box->setVisible(false);
    EXPECT_FALSE(box->isPickable());
}

TEST_F(PhysicsObjectGameplayTest, CameraFadeAndClipSettingsReadBack)
{
    PhysicsObject* box = load([](io::IAttributes* a) {
        a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
        a->addBool("ClipObject", false);
    });
    EXPECT_FLOAT_EQ(box->getCameraFadeTarget(), 1.0f);
    box->setCameraFadeTarget(0.25f);
    EXPECT_FLOAT_EQ(box->getCameraFadeTarget(), 0.25f);
    // Turning ClipObject off is what makes the object report itself as clip transparent.
    EXPECT_FALSE(box->isClipObject());
    EXPECT_TRUE(box->isClipTransparent());
}

TEST_F(PhysicsObjectGameplayTest, CentreOfMassAndFirstShapeFollowTheBody)
{
    PhysicsObject* free = dynamicBox(core::vector3df(3, 4, 5));
    ASSERT_NE(free->getActor(), nullptr);
    EXPECT_EQ(free->getFirstShape(), free->getActor()->shapes()[0]);
    EXPECT_TRUE(free->getWorldCenterOfMass().equals(core::vector3df(3, 4, 5), 1e-3f));

    PhysicsObject* wall = dynamicBox(core::vector3df(-2, 0, 0), nullptr, "Static");
    // The static wall offers no first shape, yet its centre of mass must still be answered, from
    // where it stands. Callers have to expect null here.
    EXPECT_EQ(wall->getFirstShape(), nullptr);
    EXPECT_TRUE(wall->getWorldCenterOfMass().equals(core::vector3df(-2, 0, 0), 1e-3f));
}

TEST_F(PhysicsObjectGameplayTest, AChildsMassLeavesTheSharedBodyAlone)
{
    PhysicsObject* root = dynamicBox(core::vector3df(0, 0, 0));
    PhysicsObject* child = dynamicBox(core::vector3df(2, 0, 0), root);
    // A physics object loaded under another joins its parent's actor instead of getting one of its
    // own. The rest of the test depends on this.
    ASSERT_EQ(child->getActor(), root->getActor());
    auto* body = root->getRigidDynamic();
    ASSERT_NE(body, nullptr);
    const float before = body->getMass();
    // The child keeps 500 as its own value, while the body that both share stays at the mass it
    // had before.
    child->setMass(500.0f);
    EXPECT_FLOAT_EQ(body->getMass(), before);
    EXPECT_FLOAT_EQ(child->getMass(), 500.0f);
}

TEST_F(PhysicsObjectGameplayTest, CollisionSoundRules)
{
    PhysicsObject* light = soundingBox(core::vector3df(0, 0, 0), 5.0f);
    PhysicsObject* heavy = soundingBox(core::vector3df(5, 0, 0), 50.0f);
    // A new object is silent for its first second.
    light->playCollisionSound(nullptr, hit(10.0f));
    EXPECT_TRUE(m_played.empty());

    // Ends the opening silence, so that the quiet after the next hit can only come from the
    // comparison of masses, 5 against 50.
    light->setCollisionSoundCooldown(0.0f);
    light->playCollisionSound(heavy, hit(10.0f));
    EXPECT_TRUE(m_played.empty()) << "a light box on a heavier free box leaves the sound to it";

    struct Case
    {
        float speed;
        bool plays;
        float velocity;
    };
    // A speed of 1.0 is still silent and 1.5 is heard at its own value, so the threshold lies
    // between them. A speed of 500 is capped at 320 before it reaches the hook.
    const Case cases[] = {{0.0f, false, 0}, {1.0f, false, 0}, {1.5f, true, 1.5f}, {500.0f, true, 320.0f}};
    for (const Case& c : cases) {
        m_played.clear();
        // A sound that plays starts a new cooldown, so without this line the case after a heard
        // one would be silent whatever its speed.
        heavy->setCollisionSoundCooldown(0.0f);
        heavy->playCollisionSound(light, hit(c.speed));
        ASSERT_EQ(m_played.size(), c.plays ? 1u : 0u) << c.speed;
        if (c.plays) {
            EXPECT_EQ(m_played[0].event, "event:/Physics/CrateHit");
            EXPECT_FLOAT_EQ(m_played[0].velocity, c.velocity);
            EXPECT_EQ(m_played[0].material, 2) << "a Default surface without a texture is dirt";
        }
    }
    // Two hits within the cooldown make one sound.
    m_played.clear();
    heavy->setCollisionSoundCooldown(0.0f);
    heavy->playCollisionSound(nullptr, hit(5.0f));
    EXPECT_GE(heavy->getCollisionSoundCooldown(), 0.1f);
    EXPECT_LT(heavy->getCollisionSoundCooldown(), 0.2f);
    // The cooldown is at least 0.1, so 0.05 later the second hit still falls inside it and the
    // count stays at one.
    heavy->updateGameplay(0.05f);
    heavy->playCollisionSound(nullptr, hit(5.0f));
    EXPECT_EQ(m_played.size(), 1u);
    // Less than 0.15 was left, so 0.2 more overshoots. The cooldown must stop at exactly zero and
    // not go negative.
    heavy->updateGameplay(0.2f);
    EXPECT_EQ(heavy->getCollisionSoundCooldown(), 0.0f);

    // In water the object's own override names the surface, with or without another object.
    m_played.clear();
    // The cooldown has just run out, so this hit is heard. The override 3, which is Water in the
    // list of literals, takes the place of the 2 that the surface gave before.
    heavy->setSoundMaterialOverride(3);
    heavy->playCollisionSound(nullptr, hit(5.0f));
    ASSERT_EQ(m_played.size(), 1u);
    EXPECT_EQ(m_played[0].material, 3);
}

TEST_F(PhysicsObjectGameplayTest, TurningDynamicPlaysItsOneShot)
{
    // Loaded as kinematic, so that the switch below is a real change of state.
    PhysicsObject* box = soundingBox(core::vector3df(0, 0, 0), 5.0f, "Kinematic");
    warmUp();
    box->setKinematic(false, true);
    ASSERT_EQ(m_played.size(), 1u);
    EXPECT_EQ(m_played[0].event, "event:/Physics/CrateLoose");
    // No impact is behind this sound, so the request carries -1 where a collision would give its
    // speed.
    EXPECT_EQ(m_played[0].velocity, -1.0f);
}

TEST_F(PhysicsObjectGameplayTest, DistanceFromSpawnFiresOnlyWhenFarther)
{
    // With a limit of 10, a box 0 away has to stay and one 20 away has to reset. Each round loads
    // a new box, so no timer carries over.
    for (float away : {0.0f, 20.0f}) {
        PhysicsObject* box = load([](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addBool("DisableGravity", true);
            a->addEnum("ResetIfDistFromSpawn", "Respawn", resetRuleLiterals);
            a->addFloat("DistanceFromSpawn", 10.0f);
        });
        EXPECT_TRUE(box->getRespawnCheckpointPosition().equals(core::vector3df(0, 0, 0), 1e-4f));
        // The order matters: teleport moves the body, syncNodeFromBody carries the pose to the
        // node, and updateAbsolutePosition refreshes the node's cached world transform, which
        // would otherwise still give the old place.
        box->teleport(core::vector3df(away, 0, 0));
        box->syncNodeFromBody();
        box->updateAbsolutePosition();
        // This rule has no waiting time, so a single step is enough to start the reset.
        box->updateResetRules(0.1f);
        if (away == 0.0f) {
            EXPECT_LT(box->getResetTimer(), 0.0f) << "an object at its spawn stays";
            continue;
        }
        EXPECT_GE(box->getResetTimer(), 0.0f);
        // Eleven steps of 0.1 make 1.1 seconds, which covers the one-second shrink with a step to
        // spare for rounding.
        for (int i = 0; i < 11; ++i)
            box->updateResetRules(0.1f);
        EXPECT_LT(box->getResetTimer(), 0.0f);
        EXPECT_TRUE(box->getAbsolutePosition().equals(core::vector3df(0, 0, 0), 1e-3f));
    }
}

TEST_F(PhysicsObjectGameplayTest, FallingBelowTheFloorRespawnsAfterASecondAndAShrink)
{
    PhysicsObject::setRespawnFloor(-50.0f);
    PhysicsObject* box = dynamicBox(core::vector3df(0, 10, 0));
    // Ten units below the floor of -50, while the respawn point stays at the loaded height of 10.
    box->teleport(core::vector3df(0, -60, 0));
    box->syncNodeFromBody();
    box->updateAbsolutePosition();
    // Steps of an eighth add up exactly.
    for (int i = 0; i < 8; ++i)
        box->updateResetRules(0.125f);
    EXPECT_LT(box->getResetTimer(), 0.0f) << "one second below the floor is not yet enough";
    // Eight steps of 0.125 made exactly 1.0, which does not count as more than a second. The ninth
    // makes 1.125 and starts the reset.
    box->updateResetRules(0.125f);
    EXPECT_GE(box->getResetTimer(), 0.0f);
    for (int i = 0; i < 8; ++i)
        box->updateResetRules(0.125f);
    EXPECT_GE(box->getResetTimer(), 0.0f) << "the shrink takes a whole second";
    // The shrink has the same edge: after eight steps it has had exactly one second and is still
    // running, and the ninth ends it and moves the box.
    box->updateResetRules(0.125f);
    EXPECT_LT(box->getResetTimer(), 0.0f);
    EXPECT_TRUE(box->getAbsolutePosition().equals(core::vector3df(0, 10, 0), 1e-3f));

    // A floor at or below -10000 is no floor; a kinematic object never shrinks away.
    PhysicsObject::setRespawnFloor(-20000.0f);
    PhysicsObject* deep = dynamicBox(core::vector3df(0, -15000, 0));
    PhysicsObject::setRespawnFloor(-50.0f);
    PhysicsObject* held = dynamicBox(core::vector3df(0, -60, 0), nullptr, "Kinematic");
    PhysicsObject::setRespawnFloor(-20000.0f);
    for (int i = 0; i < 30; ++i)
        deep->updateResetRules(0.1f);
    EXPECT_LT(deep->getResetTimer(), 0.0f);
    PhysicsObject::setRespawnFloor(-50.0f);
    for (int i = 0; i < 30; ++i)
        held->updateResetRules(0.1f);
    EXPECT_LT(held->getResetTimer(), 0.0f);
}

// A physics type that keeps what its resets told it.
class ResetRecorder : public PhysicsObject
{
public:
    using PhysicsObject::PhysicsObject;
    // Keeps the flags in the order the resets came: true when a rule started the reset, false when
    // code called for it.
    void onObjectReset(bool automatic) override { resets.push_back(automatic); }
    std::vector<bool> resets;
};

TEST_F(PhysicsObjectGameplayTest, AResetTellsTheTypeWhetherARuleStartedIt)
{
    PhysicsObject::setRespawnFloor(-50.0f);
    // Built by hand because load creates a plain PhysicsObject. The steps are the same as there,
    // and the set goes into m_attributes so that TearDown drops it.
    auto* box = new ResetRecorder(smgr()->getRootSceneNode(), smgr(), -1);
    box->drop();
    io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
    m_attributes.push_back(a);
    a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
    a->addVector3d("Position", core::vector3df(0, 10, 0));
    a->addBool("DisableGravity", true);
    box->deserializeAttributes(a);

    // A direct call resets at once, without waiting or shrinking, and reports false.
    box->resetObject();
    EXPECT_EQ(box->resets, std::vector<bool>{false});
    box->teleport(core::vector3df(0, -60, 0));
    box->syncNodeFromBody();
    box->updateAbsolutePosition();
    // The twenty steps make 2.5 seconds. The ninth starts the reset and the eighteenth completes
    // it; the last two run with the box back above the floor, so no second automatic reset is
    // recorded.
    for (int i = 0; i < 20; ++i)
        box->updateResetRules(0.125f);
    EXPECT_EQ(box->resets, (std::vector<bool>{false, true})) << "below the floor, once";
    EXPECT_TRUE(box->getAbsolutePosition().equals(core::vector3df(0, 10, 0), 1e-3f));
}

TEST_F(PhysicsObjectGameplayTest, AtRestFiresOnlyAwayFromTheRespawnPoint)
{
    // A box 1 unit from its respawn point still counts as being there, so resting does not reset
    // it. At 2 units it is away and the rule applies.
    for (float away : {1.0f, 2.0f}) {
        PhysicsObject* box = load([](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addBool("DisableGravity", true);
            a->addEnum("ResetIfAtRest", "Respawn", resetRuleLiterals);
            a->addFloat("SecondsAtRest", 0.5f);
            a->addBool("ResetAsKinematic", true);
        });
        box->teleport(core::vector3df(away, 0, 0));
        box->syncNodeFromBody();
        box->updateAbsolutePosition();
        // Six steps of 0.1 make 0.6 seconds, just over the 0.5 asked for. No physics tick runs in
        // between, so nothing moves the box.
        for (int i = 0; i < 6; ++i)
            box->updateResetRules(0.1f);
        if (away == 1.0f) {
            EXPECT_LT(box->getResetTimer(), 0.0f);
            continue;
        }
        EXPECT_GE(box->getResetTimer(), 0.0f);
        for (int i = 0; i < 11; ++i)
            box->updateResetRules(0.1f);
        EXPECT_LT(box->getResetTimer(), 0.0f);
        EXPECT_TRUE(box->isStateSwitchPending()) << "ResetAsKinematic switches on the next tick";
    }
}

// An animator that does nothing, so the test can watch the enabled flag alone. It can't be cloned:
// createClone returns null.
class StillAnimator : public AnimatorRoot
{
public:
    void animateNode(scene::ISceneNode*, u32) override {}
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager* = 0) override { return nullptr; }
};

TEST_F(PhysicsObjectGameplayTest, PendingAnimatorsStartOnceWhenTheAnimationEnds)
{
    PhysicsObject* box = dynamicBox(core::vector3df(0, 0, 0));
    StillAnimator* animators[3];
    for (int i = 0; i < 3; ++i) {
        animators[i] = new StillAnimator();
        // Two animators share id 7 and the third has 8, which shows that one pending id starts
        // every animator carrying it and leaves the others off.
        animators[i]->setID(i < 2 ? 7 : 8);
        animators[i]->setEnabled(false);
        box->addAnimator(animators[i]);
        // The box now holds the reference, so the pointers in the array stay usable as long as the
        // box keeps its animators.
        animators[i]->drop();
    }
    // With no id pending, the call must leave everything switched off.
    box->applyPendingAnimator();
    EXPECT_FALSE(animators[0]->isEnabled());
    box->setPendingAnimator(7);
    box->applyPendingAnimator();
    EXPECT_TRUE(animators[0]->isEnabled());
    EXPECT_TRUE(animators[1]->isEnabled());
    EXPECT_FALSE(animators[2]->isEnabled());
    // Applying the id uses it up, and -1 stands for none.
    EXPECT_EQ(box->getPendingAnimator(), -1);
    // Switched off by hand, so that a stale id still pending would show by turning it on again.
    animators[0]->setEnabled(false);
    box->applyPendingAnimator();
    EXPECT_FALSE(animators[0]->isEnabled()) << "a second end switches nothing";

    // The mesh animation's end reaches the nearest physics object above the node.
    box->setPendingAnimator(8);
    scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1, 1, 1));
    auto* animated = new scene::SAnimatedMesh(mesh);
    // The animated mesh holds its own reference to the mesh, and the scene node in turn holds the
    // animated mesh, so each local reference is dropped once it has been handed on.
    mesh->drop();
    scene::IAnimatedMeshSceneNode* figure = smgr()->addAnimatedMeshSceneNode(animated, box);
    animated->drop();
    ASSERT_NE(figure, nullptr);
    // Called directly, so no animation has to play. It is given the figure, not the box, and has
    // to climb to the box to find the pending id 8.
    PhysicsObject::animationEndHandler()->OnAnimationEnd(figure);
    EXPECT_TRUE(animators[2]->isEnabled());
}

TEST_F(PhysicsObjectGameplayTest, BlockedAboveTestsABoxOverTheObjectAlongItsUp)
{
    // A carried (free) object asks before it is put down.
    PhysicsObject* box = dynamicBox(core::vector3df(0, 0, 0));
    // These are half sizes: 1.75 up gives a height of 3.5, which is the span from 0.2 to 3.7 used
    // below.
    const core::vector3df person(0.5f, 1.75f, 0.5f);
    // Taken by reference, so a change the query left behind would be seen by whoever uses this
    // filter next.
    PhysicsQueryFilter& filter = getDefaultQueryFilter();
    EXPECT_FALSE(box->isBlockedAbove(7, &filter, person)) << "the object itself never blocks";
    EXPECT_EQ(filter.ignoreObject, nullptr);

    // A shelf 3.5 above blocks (the box spans 0.2 to 3.7); one at 4.5 does not.
    PhysicsObject* shelf = dynamicBox(core::vector3df(0, 3.5f, 0), nullptr, "Static");
    EXPECT_TRUE(box->isBlockedAbove(7, &filter, person));
    // The first shelf has to go before the higher one is tested, or it would still block. The
    // higher one starts at 4.0, above the 3.7 where the tested box ends.
    shelf->remove();
    PhysicsObject* high = dynamicBox(core::vector3df(0, 4.5f, 0), nullptr, "Static");
    EXPECT_FALSE(box->isBlockedAbove(7, &filter, person));

    // Turned on its side, the object looks along its own up axis: to the side.
    box->setRotation(core::vector3df(0, 0, -90));
    // A turn of -90 degrees about Z carries the local up axis from +Y to +X, so the obstacle goes
    // to 3.5 on X, the same distance as the shelf that blocked. The high shelf is removed so that
    // it can play no part.
    high->remove();
    PhysicsObject* side = dynamicBox(core::vector3df(3.5f, 0, 0), nullptr, "Static");
    EXPECT_TRUE(box->isBlockedAbove(7, &filter, person));

    // The caller's own exclusion comes back afterwards.
    filter.ignoreObject = side;
    // The side box is the only thing in the way, so excluding it leaves the space free.
    EXPECT_FALSE(box->isBlockedAbove(7, &filter, person));
    EXPECT_EQ(filter.ignoreObject, side);
    filter.ignoreObject = nullptr;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A size that is not a number has to give a plain "not blocked".
    EXPECT_FALSE(box->isBlockedAbove(7, &filter, core::vector3df(nan, 1, 1)));
}

TEST_F(PhysicsObjectGameplayTest, SoundMaterialsComeFromEntriesOrTheSurfaceTexture)
{
    PhysicsObject* bare = dynamicBox(core::vector3df(0, 0, 0));
    EXPECT_EQ(bare->getSoundMaterial(0), 2) << "Default without a mesh is dirt";
    PhysicsObject* wood = load([](io::IAttributes* a) {
        a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
        // The attribute names count from 01 and the lookups from 0, so this entry answers for
        // layer 0. Wood is value 5.
        a->addEnum("SoundMaterial01", "Wood", soundMaterialLiterals);
    });
    EXPECT_EQ(wood->getSoundMaterial(0), 5);

    PhysicsObject* ground = dynamicBox(core::vector3df(5, 0, 0), nullptr, "Static");
    scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1, 1, 1));
    scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, ground);
    mesh->drop();
    node->setName("MeshNode");
    EXPECT_EQ(ground->getSoundMaterial(0), 2) << "no texture on the layer";
    video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
    // The texture is made from a small blank image, so no file is needed; only its path matters to
    // the lookup.
    node->getMaterial(0).setTexture(0, driver()->addTexture("Textures/SandPath.dds", image));
    image->drop();
    EXPECT_EQ(ground->getSoundMaterial(0), 6) << "no table entry matches: rock";
    // A table hook returns -1 when no entry matches. This path contains "Sand", so it gives 4, in
    // place of the 6 used for a textured surface without a match.
    physicsSoundHooks().surfaceMaterial = [](const char* path) {
        return std::string(path).find("Sand") != std::string::npos ? 4 : -1;
    };
    EXPECT_EQ(ground->getSoundMaterial(0), 4);
}

TEST_F(PhysicsObjectGameplayTest, LeftFarBehindThePlayerRespawns)
{
    auto* player = new SceneObject(smgr()->getRootSceneNode(), smgr());
    player->drop();
    // The hook keeps a bare pointer to the player, which the scene owns. TearDown clears the hooks
    // before it empties the scene.
    physicsGameplayHooks().firstPlayer = [player] { return static_cast<SceneObject*>(player); };
    struct Case
    {
        float playerAt;
        bool fires;
    };
    // The boxes stand at the origin with a limit of 10, so a player at 5 is near enough and one at
    // 50 is too far.
    for (const Case c : {Case{5.0f, false}, Case{50.0f, true}}) {
        player->setPosition(core::vector3df(c.playerAt, 0, 0));
        // No animation pass runs here, so the player's world position has to be refreshed by hand.
        player->updateAbsolutePosition();
        PhysicsObject* box =
            ruledBox("ResetIfDistFromPlayer", "DistanceFromPlayer", 10.0f, "SecondsAwayFromPlayer", 0.5f);
        for (int i = 0; i < 3; ++i)
            box->updateResetRules(0.125f);
        EXPECT_LT(box->getResetTimer(), 0.0f) << "half a second has not yet passed";
        // Three steps make 0.375 and the fourth makes exactly 0.5. Reaching the time is enough for
        // this rule, unlike the floor rule, which needs more than its second.
        box->updateResetRules(0.125f);
        EXPECT_EQ(box->getResetTimer() >= 0.0f, c.fires) << c.playerAt;
    }
    // Without a player the rule waits.
    physicsGameplayHooks().firstPlayer = nullptr;
    PhysicsObject* alone = ruledBox("ResetIfDistFromPlayer", "DistanceFromPlayer", 1.0f, nullptr, 0.0f);
    for (int i = 0; i < 10; ++i)
        alone->updateResetRules(0.5f);
    EXPECT_LT(alone->getResetTimer(), 0.0f);
}

TEST_F(PhysicsObjectGameplayTest, OffscreenRespawnsOnlyWhileCulled)
{
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20));
    // From z -20, a target at 0 has the box in view, while one at -40 turns the camera's back on
    // it. Only the second view may start the reset.
    for (float lookZ : {0.0f, -40.0f}) {
        camera->setTarget(core::vector3df(0, 0, lookZ));
        camera->updateAbsolutePosition();
        camera->render(); // takes the view into its frustum
        PhysicsObject* box = ruledBox("ResetIfOffscreen", nullptr, 0.0f, "SecondsOffscreen", 0.5f);
        scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1, 1, 1));
        scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, box);
        mesh->drop();
        node->setName("MeshNode");
        // The node was just added and no animation pass runs, so its world transform is refreshed
        // by hand before it is judged against the view.
        node->updateAbsolutePosition();
        // Five steps make 0.625 seconds, past the 0.5 asked for.
        for (int i = 0; i < 5; ++i)
            box->updateResetRules(0.125f);
        EXPECT_EQ(box->getResetTimer() >= 0.0f, lookZ < -20.0f) << "looking at " << lookZ;
    }
    camera->remove();
}

TEST_F(PhysicsObjectGameplayTest, ARespawnShrinksAwayAndGrowsBackToItsScale)
{
    test::FrameClock clock;
    PhysicsObject* box = ruledBox("ResetIfDistFromSpawn", "DistanceFromSpawn", 10.0f, nullptr, 0.0f);
    // Set after loading, so the marker has to take the scale the box has when the reset begins,
    // not the loaded one.
    box->setScale(core::vector3df(2, 2, 2));
    box->teleport(core::vector3df(30, 0, 0));
    box->syncNodeFromBody();
    box->updateAbsolutePosition();
    box->updateResetRules(0.1f);
    ASSERT_GE(box->getResetTimer(), 0.0f);
    auto* marker = dynamic_cast<MoveSplineAnimator*>(box->getRespawnMarker());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getID(), PhysicsObject::RespawnMarkerId);
    ASSERT_EQ(marker->scales.size(), 3u);
    // The first key is the scale at the start and the last is the target. The shrink ends at
    // 0.001, so the scale never becomes zero.
    EXPECT_TRUE(marker->scales[0].equals(core::vector3df(2, 2, 2)));
    EXPECT_TRUE(marker->scales[2].equals(core::vector3df(0.001f, 0.001f, 0.001f)));
    // The marker runs a third of a second: the object is tiny long before the reset.
    for (int i = 0; i < 5; ++i) {
        // The marker takes its time from the frame clock, not from the zero passed to animateNode.
        // Five frames of 0.1 make half a second, more than its third.
        clock.setFrameDelta(0.1f);
        marker->animateNode(box, 0);
    }
    EXPECT_LT(box->getScale().X, 0.01f);
    // Rounding in 0.1f carries ten steps just past a whole second, so the reset ends within this
    // loop.
    for (int i = 0; i < 10; ++i)
        box->updateResetRules(0.1f);
    ASSERT_LT(box->getResetTimer(), 0.0f);
    EXPECT_TRUE(box->getAbsolutePosition().equals(core::vector3df(0, 0, 0), 1e-3f));
    // Grown back to the scale it had, not to the shrunk one; the one marker is reused.
    EXPECT_EQ(box->getRespawnMarker(), marker);
    // The box itself is tiny at this point, so the scale to grow back to must have been remembered
    // from before the shrink.
    EXPECT_TRUE(marker->scales[2].equals(core::vector3df(2, 2, 2)));
    for (int i = 0; i < 5; ++i) {
        clock.setFrameDelta(0.1f);
        marker->animateNode(box, 0);
    }
    EXPECT_TRUE(box->getScale().equals(core::vector3df(2, 2, 2), 1e-3f));
    // Done, it leaves the scale to others.
    EXPECT_FALSE(marker->isEnabled());
    box->setScale(core::vector3df(3, 3, 3));
    clock.setFrameDelta(0.1f);
    // Called by hand although the marker is switched off, to show that it no longer writes its own
    // 2 over the new 3.
    marker->animateNode(box, 0);
    EXPECT_TRUE(box->getScale().equals(core::vector3df(3, 3, 3)));
}

TEST_F(PhysicsObjectGameplayTest, AHeldOrKinematicObjectNeverShrinks)
{
    PhysicsObject::setRespawnFloor(-50.0f);
    PhysicsObject* held = dynamicBox(core::vector3df(0, -60, 0));
    // Any attachment other than 0 counts as held here, and setting it back to 0 lets the box go.
    held->setAttachment(3);
    for (int i = 0; i < 30; ++i)
        held->updateResetRules(0.1f);
    EXPECT_LT(held->getResetTimer(), 0.0f);
    // Three seconds could hold a whole reset, after which the timer is negative again. The missing
    // marker shows that none was ever started.
    EXPECT_EQ(held->getRespawnMarker(), nullptr);
    held->setAttachment(0);
    // Once released, the box follows the floor rule as usual: 1.1 seconds is more than the one it
    // needs.
    for (int i = 0; i < 11; ++i)
        held->updateResetRules(0.1f);
    EXPECT_GE(held->getResetTimer(), 0.0f);
}

TEST_F(PhysicsObjectGameplayTest, RespawnOverridesReturnWithTheLoadedState)
{
    PhysicsObject* box = dynamicBox(core::vector3df(1, 2, 3));
    box->setRespawnPosition(core::vector3df(7, 8, 9));
    EXPECT_TRUE(box->getRespawnCheckpointPosition().equals(core::vector3df(7, 8, 9)));
    // load adds its set at the end, so this is the one the box was read from.
    io::IAttributes* loaded = m_attributes.back();
    sceneServices().getPreloadedSceneItem = [loaded](SceneObject*, s32) { return loaded; };
    box->resetToLoadedState();
    // The fixture's TearDown does not clear this service, and the lambda holds a set that is
    // dropped there, so it has to be withdrawn here.
    sceneServices().getPreloadedSceneItem = nullptr;
    EXPECT_TRUE(box->getAbsolutePosition().equals(core::vector3df(7, 8, 9), 1e-3f));
    EXPECT_TRUE(loaded->getAttributeAsVector3d("Position").equals(core::vector3df(1, 2, 3)))
        << "the loaded set keeps its own value";
}

TEST_F(PhysicsObjectGameplayTest, SoundMaterialValuesLiteralsAndTags)
{
    const char* literals[] = {"None", "Grass", "Dirt",   "Water", "Sand",   "Wood",
                              "Rock", "Snow",  "Sticky", "Ice",   "Default"};
    // The values double as indices into the literals, which fixes the numbers used in the other
    // tests: 2 is Dirt, 4 is Sand, 5 is Wood and 6 is Rock.
    for (int value = 0; value <= 10; ++value) {
        EXPECT_STREQ(soundMaterialLiterals[value], literals[value]);
        const s32 tag = PhysicsObject::soundMaterialTag(value);
        // None and Default name no real surface and have no tag. The others join "Material" and
        // the literal, so 4 gives "MaterialSand".
        if (value == 0 || value == 10)
            EXPECT_EQ(tag, 0);
        else
            EXPECT_STREQ(getTagName(tag), (std::string("Material") + literals[value]).c_str());
    }
    // The list ends in null, which is how code that walks enum literals finds its end.
    EXPECT_EQ(soundMaterialLiterals[11], nullptr);
}

TEST_F(PhysicsObjectGameplayTest, ATerrainContactsLayerIsFoundOncePerTick)
{
    PhysicsObject* terrain = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("BoxExtents", core::vector3df(20, 1, 20));
        a->addEnum("MaterialOverride", "Terrain", materialOverrideLiterals);
        a->addEnum("SoundMaterial01", "Grass", soundMaterialLiterals);
        // Entry 02 is left out on purpose of the lookup: layers are found by their material, so
        // Sand in entry 03 is layer 2 whatever lies between.
        a->addEnum("SoundMaterial03", "Sand", soundMaterialLiterals);
    });
    auto* walker = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_CHARACTER);
    walker->drop();
    int ground = 4;
    physicsGameplayHooks().groundMaterial = [&ground](SceneObject*) { return ground; };
    CollisionInfo still;
    still.touching = true;
    // The hook reports 4, Sand, which the terrain holds in entry 03, so the answer is index 2.
    EXPECT_EQ(walker->getContactMaterialIndex(terrain, &still, "MaterialSand"), 2);
    // The same tick answers from what it found, whatever the ground says now.
    ground = 1;
    // Ground 1 is Grass and would give layer 0, so a 2 here can only come from the stored answer.
    EXPECT_EQ(walker->getContactMaterialIndex(terrain, &still, nullptr), 2);
    EXPECT_EQ(walker->getTerrainMaterialCacheSize(), 1u);
    // Clearing the contacts empties the store as well, so the next query asks the hook again and
    // finds Grass in layer 0.
    walker->clearContacts();
    EXPECT_EQ(walker->getTerrainMaterialCacheSize(), 0u);
    EXPECT_EQ(walker->getContactMaterialIndex(terrain, &still, nullptr), 0);
    walker->clearContacts();
    // A query that asks for no material learns nothing; nor does anything but a static terrain.
    EXPECT_EQ(walker->getContactMaterialIndex(terrain, &still, "Ground"), 0);
    EXPECT_EQ(walker->getTerrainMaterialCacheSize(), 0u);
    PhysicsObject* crate = dynamicBox(core::vector3df(0, 5, 0));
    EXPECT_EQ(walker->getContactMaterialIndex(crate, &still, "Material"), 0);
    EXPECT_EQ(walker->getContactMaterialIndex(nullptr, &still, "Material"), 0);
    EXPECT_EQ(walker->getTerrainMaterialCacheSize(), 0u);

    // A terrain without triangles (a box here) misses the sweep: layer 0.
    PhysicsObject* box = dynamicBox(core::vector3df(0, 3, 0));
    // This time the asking object is not a character, so the contact's position and normal are
    // filled in for the sweep to start from.
    CollisionInfo hit;
    hit.touching = true;
    hit.position = core::vector3df(0, 1, 0);
    hit.normal = core::vector3df(0, 1, 0);
    EXPECT_EQ(box->getContactMaterialIndex(terrain, &hit, nullptr), 0);
    // The miss is stored too, so the same terrain is not swept again within the tick.
    EXPECT_EQ(box->getTerrainMaterialCacheSize(), 1u);
}

TEST_F(PhysicsObjectGameplayTest, ATurnClassInvisibleResetHidesTheClass)
{
    auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr(), 50);
    cls->drop();
    PhysicsObject* part = load(
        [](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addBool("DisableGravity", true);
            a->addBool("ResetTurnClassInvisible", true);
        },
        cls);
    // Moved away from its spawn first, so that staying put can be told apart from respawning.
    part->teleport(core::vector3df(5, 0, 0));
    part->syncNodeFromBody();
    // With ResetTurnClassInvisible set, the reset hides the class object above the part instead of
    // moving the part back.
    part->resetObject();
    EXPECT_FALSE(cls->isVisible());
    EXPECT_TRUE(part->getAbsolutePosition().equals(core::vector3df(5, 0, 0), 1e-3f)) << "it stays where it was";
}

} // namespace
