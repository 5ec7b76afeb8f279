// The objects demo's armour over the null driver: loaded from the level with its controlMeshBone
// animator, it stands on the walking figure and every one of its joints takes the pose of the
// figure's joint of the same name, frame after frame, in the matrices the shader skins with.
#include "PhysicsTestSupport.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <IAnimatedMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class ObjectsDemoArmourTest : public phystest::PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        (new SceneObjectFactory(smgr()))->drop();
        (new AnimatorFactory(smgr(), true))->drop();
        registerStandardAnimatorTypes();
        registerPhysicsTypes(m_physics.get());
        setGameDevice(device());
        objectLookServices().gpuSkinning = [] { return true; };
        phystest::connectBoneControllerServices();
        sceneServices().getLevelRegistry = [this] { return &m_level; };
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        smgr()->clear();
        sceneServices() = SceneServices();
        m_level.clear();
        runState().runtimeActive = false;
        animatorServices() = AnimatorServices();
        objectLookServices() = ObjectLookServices();
        setGameDevice(nullptr);
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }

    PhysicsObject* object(const char* name) { return dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName(name)); }

    // One frame as the game runs it: the scene animates, then the running tick.
    void frame(u32 timeMs)
    {
        smgr()->getRootSceneNode()->OnAnimate(timeMs);
        runState().runningTick.fire();
    }

    ObjectRegistry m_level;
};

TEST_F(ObjectsDemoArmourTest, TheArmourFollowsTheWalkersSkeletonByJointNames)
{
    ASSERT_TRUE(loadScene("Content/Levels/ObjectsDemo.irr"));
    m_level.rebuildIds(nullptr, smgr()->getRootSceneNode()); // as the level manager does after a load
    PhysicsObject* walker = object("Walker");
    PhysicsObject* armour = object("WalkerArmour");
    ASSERT_TRUE(walker && armour);
    frame(1); // the objects load their meshes on their first frame
    auto* walkerMesh = static_cast<scene::IAnimatedMeshSceneNode*>(walker->getMeshNode());
    auto* armourMesh = static_cast<scene::IAnimatedMeshSceneNode*>(armour->getMeshNode());
    ASSERT_TRUE(walkerMesh && armourMesh);

    const c8* const joints[] = {"Hips", "Head", "ArmL", "ArmR", "LegL", "LegR"};
    core::matrix4 armLeftAt[2];
    const u32 times[] = {16, 16 + 333};
    for (u32 t = 0; t < 2; ++t) {
        frame(times[t]);
        frame(times[t] + 16);
        EXPECT_TRUE(armour->hasBoneControllers());
        for (const c8* name : joints) {
            const s32 w = PhysicsObject::findMeshJointIndex(walkerMesh->getMesh(), name);
            const s32 a = PhysicsObject::findMeshJointIndex(armourMesh->getMesh(), name);
            ASSERT_GE(w, 0);
            ASSERT_GE(a, 0);
            const core::matrix4& fromWalker = walker->getJointMatrix(static_cast<u32>(w));
            const core::matrix4& fromArmour = armour->getJointMatrix(static_cast<u32>(a));
            EXPECT_TRUE(fromArmour.equals(fromWalker, 1e-3f)) << name << " at " << times[t] << " ms";
            if (std::string(name) == "ArmL")
                armLeftAt[t] = fromArmour;
        }
    }
    EXPECT_FALSE(armLeftAt[0].equals(armLeftAt[1], 1e-3f)) << "the arm swung and its pad went along";
}

} // namespace
