// The water demo level read through the game's scene loader in run mode: the pond makes its
// pair of triggers, the crate pushed off the ledge falls, shrinks away and comes back on the
// ledge at full size, the ketchup crate is sauced, and landing crates make collision sounds.
#include "PhysicsTestSupport.h"

#include "../common/FrameClock.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsSoundHooks.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;

namespace {

class WaterDemoLevelTest : public phystest::PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        (new SceneObjectFactory(smgr()))->drop();
        registerPhysicsTypes(m_physics.get());
        // Plain objects stand in for the trigger system's types.
        for (s32 type : {SOT_TRIGGER, SOT_TRIGGER_EVENT})
            registerSceneObjectClass(type, type == SOT_TRIGGER ? &plainOf<SOT_TRIGGER> : &plainOf<SOT_TRIGGER_EVENT>);
        setGameDevice(device());
        runState().runtimeActive = true;
        physicsSoundHooks().playOneShot = [this](const PhysicsSoundRequest& request) {
            m_sounds.push_back(request.event);
            m_loudest = std::max(m_loudest, request.velocity);
            return true;
        };
        m_floor = PhysicsObject::respawnFloor();
    }
    void TearDown() override
    {
        smgr()->clear();
        physicsSoundHooks() = PhysicsSoundHooks();
        PhysicsObject::setRespawnFloor(m_floor);
        registerSceneObjectClass(SOT_TRIGGER, nullptr);
        registerSceneObjectClass(SOT_TRIGGER_EVENT, nullptr);
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }
    template <s32 Type>
    static scene::ISceneNode* plainOf(scene::ISceneNode* parent, scene::ISceneManager* manager)
    {
        return new SceneObject(parent, manager, -1, Type);
    }
    PhysicsObject* object(const char* name) { return dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName(name)); }

    std::vector<std::string> m_sounds;
    float m_loudest = 0.0f;
    float m_floor = 0.0f;
};

TEST_F(WaterDemoLevelTest, ThePondTheFallingCrateTheSauceAndTheThuds)
{
    // The level's information sets the floor in the game; here the test does.
    PhysicsObject::setRespawnFloor(-10.0f);
    ASSERT_TRUE(loadScene("Content/Levels/WaterDemo.irr"));
    PhysicsObject* pond = object("Pond");
    PhysicsObject* crate = object("LedgeCrate");
    PhysicsObject* ketchup = object("KetchupCrate");
    for (PhysicsObject* o : {pond, crate, ketchup, object("Bobber"), object("DropCrate")})
        ASSERT_NE(o, nullptr);
    ASSERT_NE(pond->getLiquidTrigger(true), nullptr);
    ASSERT_NE(pond->getLiquidTrigger(false), nullptr);
    EXPECT_STREQ(pond->getLiquidTrigger(true)->getName(), "WaterInsideTrigger");
    EXPECT_TRUE(ketchup->getAltShaderVariant());
    EXPECT_FLOAT_EQ(ketchup->getSauceColor().r, 0.69f);

    test::FrameClock clock;
    smgr()->getRootSceneNode()->OnAnimate(0);
    warmUp();
    float lowest = 100.0f, smallest = 1.0f;
    for (int i = 0; i < 600; ++i) {
        clock.setFrameDelta(step());
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(i * 17));
        lowest = std::min(lowest, crate->getAbsolutePosition().Y);
        smallest = std::min(smallest, crate->getScale().X);
    }
    EXPECT_LT(lowest, -10.0f) << "it fell off the ledge";
    EXPECT_LT(smallest, 0.1f) << "it shrank away before it came back";
    const core::vector3df at = crate->getAbsolutePosition();
    EXPECT_NEAR(at.Y, 0.5f, 0.1f);
    EXPECT_NEAR(at.X, 6.0f, 1.0f);
    EXPECT_TRUE(crate->getScale().equals(core::vector3df(1, 1, 1), 1e-3f)) << "grown back to its size";
    // The two dropped from high up and the returned crate each thud once they may sound.
    EXPECT_GE(std::count(m_sounds.begin(), m_sounds.end(), "Foley/Footstep"), 3);
    EXPECT_GT(m_loudest, 1.0f);
    EXPECT_LE(m_loudest, 320.0f);
}

// The physics demo's terrace is a static terrain mesh whose triangles carry the layers of its
// splat map: a contact on it finds the layer of the face it touched.
TEST_F(WaterDemoLevelTest, AContactOnTheTerraceFindsItsSplatLayer)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    PhysicsObject* terrace = object("MeshFloor");
    PhysicsObject* rock = object("Rock");
    ASSERT_NE(terrace, nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_EQ(terrace->getMaterialOverride(), MO_TERRAIN);
    std::vector<int> seen(4, 0);
    const core::vector3df centre = terrace->getAbsolutePosition();
    for (float dx = -4.0f; dx <= 4.0f; dx += 1.0f)
        for (float dz = -4.0f; dz <= 4.0f; dz += 1.0f) {
            CollisionInfo contact;
            contact.touching = true;
            contact.position = centre + core::vector3df(dx, 0.0f, dz);
            contact.normal = core::vector3df(0, 1, 0);
            const int layer = rock->getContactMaterialIndex(terrace, &contact, nullptr);
            ASSERT_GE(layer, 0);
            ASSERT_LT(layer, 4);
            ++seen[static_cast<std::size_t>(layer)];
            rock->clearContacts();
        }
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 2)
        << seen[0] << " " << seen[1] << " " << seen[2] << " " << seen[3];
}

} // namespace
