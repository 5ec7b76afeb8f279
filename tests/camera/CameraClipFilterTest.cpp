/*
 * Casts camera rays at box walls in a real physics scene and checks which walls the clip filter
 * lists for fading, which one stops the ray, and when the list empties again. The fixture answers
 * the camera services from its own members, so a test picks the clipping and the transparent wall
 * by setting two pointers and reads the fades from a map. The filter is reached through a global
 * accessor and outlives each test, so the teardown clears it.
 */
#include "CameraFixture.h"

#include "camera/CameraClipFilter.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace irr;
using camtest::CameraTest;

// Camera rays through the real physics scene, with the fades the physics objects will carry
// kept in a map here.
class CameraClipFilterTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        globalPhysicsStep = 0.0167f;
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        setObjectPhysicsManager(m_physics.get());
        m_manager->setRayCaster(nullptr);
        CameraServices& services = cameraServices();
        // The count comes first because operator[] would insert an entry, and the test takes a
        // missing entry to mean that no fade was ever set. Such an object reads as 1.0.
        services.getCameraFadeTarget = [this](SceneObject* o) { return m_fades.count(o) ? m_fades[o] : 1.0f; };
        services.setCameraFadeTarget = [this](SceneObject* o, float target) { m_fades[o] = target; };
        services.isClipObject = [this](SceneObject* o) { return o == m_clipObject; };
        services.isClipTransparent = [this](SceneObject* o) { return o == m_transparent; };
    }
    void TearDown() override
    {
        cameraClipFilter().clear();
        // The walls go while the physics manager that holds their bodies still exists; only then
        // is the manager unset and destroyed.
        smgr()->clear();
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        physicsServices() = PhysicsServices();
        CameraTest::TearDown();
    }
    PhysicsObject* wall(const core::vector3df& at, const char* state = "Static", bool ignoreRays = false)
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
        // The scene holds its own reference through the parent, so the returned pointer stays good
        // until the wall is removed or the scene is cleared.
        object->drop();
        AttributeSet* set = createAttributeSet();
        set->addEnum("BoundType", "Box", boundTypeLiterals);
        set->addEnum("PhysicsState", state, physicsStateLiterals);
        set->addVector3d("BoxExtents", core::vector3df(4, 4, 1));
        set->addVector3d("Position", at);
        set->addBool("IgnoreRaycastCollision", ignoreRays);
        object->deserializeAttributes(set);
        set->drop();
        // No frame has run yet, so the absolute position is brought up to date by hand before the
        // body is built from the attributes.
        object->updateAbsolutePosition();
        object->rebuildPhysicsBody();
        return object;
    }

    std::unique_ptr<PhysicsManager> m_physics;
    std::map<SceneObject*, float> m_fades;
    // While this is null no object matches, so no wall blocks a ray.
    SceneObject* m_clipObject = nullptr;
    SceneObject* m_transparent = nullptr;
};

TEST_F(CameraClipFilterTest, RaysSeeThroughWallsAndFadeThemUnlessTheyClip)
{
    PhysicsObject* near = wall({0, 0, 5});
    PhysicsObject* far = wall({0, 0, 12});
    PhysicsObject* moving = wall({0, 0, 8}, "Dynamic");
    PhysicsObject* ignored = wall({0, 0, 9}, "Static", true);
    ASSERT_NE(near->getActor(), nullptr);
    core::vector3df hit;
    m_transparent = near;
    EXPECT_FALSE(m_manager->castCameraRay({0, 0, 0}, {0, 0, 20}, hit));
    std::vector<SceneObject*> faded = cameraClipFilter().getFadedObjects();
    std::vector<SceneObject*> walls{near, far};
    // Both lists are sorted by address, so the comparison does not depend on the order in which
    // the ray met the walls.
    std::sort(faded.begin(), faded.end());
    std::sort(walls.begin(), walls.end());
    EXPECT_EQ(faded, walls); // the moving and the ray-ignoring objects are left alone
    EXPECT_EQ(m_fades[near], 0.5f);
    // The far wall is listed but not transparent, so its fade was never written.
    EXPECT_EQ(m_fades.count(far), 0u);
    (void)moving;
    (void)ignored;

    // A clip object blocks the ray where it stands.
    m_clipObject = far;
    EXPECT_TRUE(m_manager->castCameraRay({0, 0, 0}, {0, 0, 20}, hit));
    // The box is 1 deep and centred on 12, so its front face is at 12 - 0.5 = 11.5.
    EXPECT_NEAR(hit.Z, 11.5f, 0.05f);
    EXPECT_EQ(cameraClipFilter().getFadedObjects().size(), 2u); // no duplicates

    // Each update gives the fades back and forgets what is no longer faded.
    frame();
    EXPECT_EQ(m_fades[near], 1.0f);
    EXPECT_TRUE(cameraClipFilter().getFadedObjects().empty());

    // An object that goes is forgotten as well.
    m_manager->castCameraRay({0, 0, 0}, {0, 0, 20}, hit);
    // The far wall now clips, so only the near one is listed.
    ASSERT_EQ(cameraClipFilter().getFadedObjects().size(), 1u);
    // Takes the wall out of the scene, so near must not be used after this.
    near->remove();
    EXPECT_TRUE(cameraClipFilter().getFadedObjects().empty());
    // Level loads empty the list.
    m_manager->castCameraRay({0, 0, 0}, {0, 0, 20}, hit);
    m_manager->onLevelLoading();
    EXPECT_TRUE(cameraClipFilter().getFadedObjects().empty());
    // A ray of no length asks nothing.
    EXPECT_FALSE(m_manager->castCameraRay({1, 1, 1}, {1, 1, 1}, hit));
}

} // namespace
