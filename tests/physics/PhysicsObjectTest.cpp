// Physics objects over the real layer: bodies per bound type in run mode only, their
// attributes and write rules, refused bad numbers, and bodies that fall and rest.
#include "PhysicsTestSupport.h"

#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxShape.h"
#include "scene/AttributeWriteFlags.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace irr;

namespace {

// Fixture for tests that drive PhysicsObject through its attributes and then inspect the body it
// built. The run-mode flag and the manager used by the objects live outside the fixture, so SetUp
// installs them and TearDown puts them back. A typical test fills an attribute set, lets load()
// build the object under the scene root, steps the manager with tick(), and calls OnAnimate() to
// bring the body's result over to the node.
class PhysicsObjectTest : public phystest::PhysicsManagerTest
{
protected:
    // The base class goes first because the manager it provides is handed to the objects here. Run
    // mode is switched on last, so by the time a test loads an object both conditions for building
    // a body hold.
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        setObjectPhysicsManager(m_physics.get());
        runState().runtimeActive = true;
    }
    // Undoes SetUp in reverse, so that neither the run-mode flag nor the manager pointer carries
    // over into the next test, and so that the objects lose the pointer before the base class
    // tears down.
    void TearDown() override
    {
        runState().runtimeActive = false;
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }

    // Returns an empty set that the fixture owns. Irrlicht's create functions hand the caller a
    // reference, which is kept in m_attributes and dropped when the fixture is destroyed, so a
    // test must not drop the set itself.
    io::IAttributes* attributes()
    {
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        return a;
    }

    // A physics object under the root whose attributes are read from the filled set.
    PhysicsObject* load(const std::function<void(io::IAttributes*)>& fill)
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The parent took its own reference in the constructor, so giving up the creating one
        // leaves the scene root as owner. The returned pointer stays valid until the object is
        // removed from the scene.
        object->drop();
        io::IAttributes* a = attributes();
        fill(a);
        object->deserializeAttributes(a);
        return object;
    }

    // Gives null both when there is no body and when the body has no shapes, so callers check the
    // result before using it wherever a body is not already certain.
    static px::PxShape* firstShape(PhysicsObject* object)
    {
        return object->getActor() && object->getActor()->getNbShapes() > 0 ? object->getActor()->shapes()[0] : nullptr;
    }

    // Drops the one reference held for each set. Clearing the list afterwards keeps a second call
    // from dropping the same sets again.
    void TearDownAttributes()
    {
        for (io::IAttributes* a : m_attributes)
            a->drop();
        m_attributes.clear();
    }
    // gtest destroys the fixture after TearDown, so the sets stay readable for the whole test
    // body.
    ~PhysicsObjectTest() override { TearDownAttributes(); }

    std::vector<io::IAttributes*> m_attributes;
};

TEST_F(PhysicsObjectTest, OutsideRunModeNoBodyIsBuilt)
{
    // SetUp has already switched run mode on, so it has to be switched off before load() reads the
    // attributes.
    runState().runtimeActive = false;
    PhysicsObject* object = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Sphere", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    });
    EXPECT_EQ(object->getActor(), nullptr);
    EXPECT_EQ(object->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PHYSICS));
    // An explicit rebuild obeys the same condition as loading: outside run mode it leaves the
    // object without a body even though a dynamic sphere is asked for.
    object->rebuildPhysicsBody();
    EXPECT_EQ(object->getActor(), nullptr);
}

TEST_F(PhysicsObjectTest, EachBoundTypeGetsItsBodyWithTheDefaultSizes)
{
    // One row per load: the attributes written, then the geometry the shape must report. The
    // extents are full sizes while the layer reports halves, so {2, 4, 6} is expected as {1, 2,
    // 3}.
    struct Case
    {
        const char* bound;
        const char* state;
        float radius, height;
        core::vector3df extents;
        px::PxGeometryType::Enum geometry;
        px::PxVec3 expected; // box half extents, or (radius, half height, 0)
        bool small;
    };
    // A radius of zero or below falls back to 2.5, as the rows with 0 and -3 show, and a capsule
    // height of 0 becomes 8, seen as a half height of 4. A given height of 3 is halved to 1.5. One
    // thin side is enough to make a box small: 0.2 by 1 by 1 counts, while the unit cube does not.
    const Case cases[] = {
        {"Box", "Static", 1, 2, {2, 4, 6}, px::PxGeometryType::eBOX, {1, 2, 3}, false},
        {"Box", "Dynamic", 1, 2, {0.2f, 1, 1}, px::PxGeometryType::eBOX, {0.1f, 0.5f, 0.5f}, true},
        // Without extents the box takes the object's scale (1, 1, 1).
        {"Box", "Kinematic", 1, 2, {0, 0, 0}, px::PxGeometryType::eBOX, {0.5f, 0.5f, 0.5f}, false},
        {"Sphere", "Dynamic", 0, 2, {}, px::PxGeometryType::eSPHERE, {2.5f, 0, 0}, false},
        {"Sphere", "Dynamic", 0.1f, 2, {}, px::PxGeometryType::eSPHERE, {0.1f, 0, 0}, true},
        {"Sphere", "Static", -3, 2, {}, px::PxGeometryType::eSPHERE, {2.5f, 0, 0}, false},
        {"Capsule", "Dynamic", 1, 0, {}, px::PxGeometryType::eCAPSULE, {1, 4, 0}, false},
        {"Capsule", "Dynamic", 0.5f, 3, {}, px::PxGeometryType::eCAPSULE, {0.5f, 1.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + c.state);
        PhysicsObject* object = load([&](io::IAttributes* a) {
            a->addEnum("BoundType", c.bound, boundTypeLiterals);
            a->addEnum("PhysicsState", c.state, physicsStateLiterals);
            a->addFloat("Radius", c.radius);
            a->addFloat("Height", c.height);
            a->addVector3d("BoxExtents", c.extents);
            a->addVector3d("Position", core::vector3df(1, 2, 3));
        });
        ASSERT_NE(object->getActor(), nullptr);
        const bool isStatic = std::string(c.state) == "Static";
        // Only a static body has no dynamic side, so a null here is the expected answer for the
        // Static rows and a failure for the others.
        EXPECT_EQ(object->getRigidDynamic() == nullptr, isStatic);
        if (!isStatic)
            EXPECT_EQ(object->getRigidDynamic()->isKinematic(), std::string(c.state) == "Kinematic");
        // The actor and its shape must both lead back to the same user data, so that either one
        // can be used to find the object.
        EXPECT_EQ(object->getActor()->userData, object->getPhysicsUserData());
        px::PxShape* shape = firstShape(object);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->userData, object->getPhysicsUserData());
        ASSERT_EQ(shape->getGeometryType(), c.geometry);
        // Each geometry getter succeeds only for its own type, and the type was asserted just
        // above, so exactly one of the three branches below fills this in.
        px::PxVec3 got;
        if (px::PxBoxGeometry box; shape->getBoxGeometry(box))
            got = box.halfExtents;
        if (px::PxSphereGeometry sphere; shape->getSphereGeometry(sphere))
            got = px::PxVec3(sphere.radius, 0, 0);
        if (px::PxCapsuleGeometry capsule; shape->getCapsuleGeometry(capsule))
            got = px::PxVec3(capsule.radius, capsule.halfHeight, 0);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f);
        EXPECT_EQ(object->isSmallBody(), c.small);
        const px::PxVec3 at = object->getActor()->getGlobalPose().p;
        EXPECT_NEAR(at.x, 1, 1e-4f);
        EXPECT_NEAR(at.y, 2, 1e-4f);
        EXPECT_NEAR(at.z, 3, 1e-4f);
        // Every row sits at (1, 2, 3), so the object is taken out before the next one is placed
        // there.
        object->remove();
    }
}

TEST_F(PhysicsObjectTest, NoneAndUnbuiltBoundsKeepNoBodyAndAMovingMeshIsRefused)
{
    PhysicsObject* none = load([](io::IAttributes* a) { a->addEnum("BoundType", "None", boundTypeLiterals); });
    EXPECT_EQ(none->getActor(), nullptr);

    // The refusal is printed while the attributes are being read, so capturing has to start before
    // load().
    testing::internal::CaptureStdout();
    PhysicsObject* mesh = load([](io::IAttributes* a) {
        a->addString("Name", "Rockface");
        a->addEnum("BoundType", "Mesh", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mesh->getActor(), nullptr);
    EXPECT_NE(out.find("ERROR: Collision type mesh can only be used with static physics state"), std::string::npos)
        << out;
    // The object's name must be in the message too, since the error text alone would not tell
    // which node in a level has the wrong state.
    EXPECT_NE(out.find("Rockface"), std::string::npos) << out;
}

TEST_F(PhysicsObjectTest, ARebuildReleasesTheOldBodyAndLocalOffsetMovesTheShape)
{
    PhysicsObject* object = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Sphere", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("LocalOffset", core::vector3df(0, 1.5f, 0));
    });
    px::PxRigidActor* first = object->getActor();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(firstShape(object)->getLocalPose().p.y, 1.5f, 1e-5f);
    object->rebuildPhysicsBody();
    EXPECT_NE(object->getActor(), nullptr);
    // Comparing addresses is reliable here because the old body has not been freed yet, so the new
    // one cannot have been given the same memory.
    EXPECT_NE(object->getActor(), first);
    // The old body no longer leads back to the object, even before the manager frees it.
    EXPECT_EQ(first->userData, nullptr);
    // Releasing only queues the old body, and the next tick frees it. After that tick the pointer
    // in first must not be read any more, which is why its user data is checked before.
    EXPECT_EQ(m_physics->getDeferredCount(), 1u);
    tick(1);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
}

TEST_F(PhysicsObjectTest, AttributesRoundTripAndFollowTheirWriteRules)
{
    // Mass and Radius differ from their defaults of 10 and 1, so a value that was never written or
    // never read back cannot pass by chance.
    PhysicsObject* source = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Capsule", boundTypeLiterals);
        a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
        a->addFloat("Radius", 0.75f);
        a->addFloat("Height", 3.0f);
        a->addFloat("Mass", 4.0f);
        a->addFloat("Friction", 0.25f);
        a->addFloat("Restitution", 0.5f);
        a->addFloat("LinearDamping", 0.1f);
        a->addFloat("AngularDamping", 0.2f);
        a->addFloat("MaxAngularVelocity", 3.0f);
        a->addBool("DisableGravity", true);
        a->addVector3d("LocalOffset", core::vector3df(0, 1, 0));
    });
    io::IAttributes* out = attributes();
    source->serializeAttributes(out);
    // Writing follows the bound type: a capsule has a radius and a height but no box extents.
    EXPECT_FALSE(out->existsAttribute("BoxExtents"));
    EXPECT_TRUE(out->existsAttribute("Radius"));
    EXPECT_TRUE(out->existsAttribute("Height"));

    // Built by hand rather than through load(), because it must read the very set the source wrote
    // and not a newly filled one.
    auto* copy = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    copy->drop();
    copy->deserializeAttributes(out);
    EXPECT_EQ(copy->getBoundType(), BT_CAPSULE);
    EXPECT_EQ(copy->getPhysicsState(), PS_KINEMATIC);
    EXPECT_FLOAT_EQ(copy->getRadius(), 0.75f);
    EXPECT_FLOAT_EQ(copy->getHeight(), 3.0f);
    EXPECT_FLOAT_EQ(copy->getMass(), 4.0f);
    EXPECT_FLOAT_EQ(copy->getFriction(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getRestitution(), 0.5f);
    EXPECT_EQ(copy->getLocalOffset(), core::vector3df(0, 1, 0));
    // The damping values and the angular limit are checked on the body itself, which shows that
    // they were not just stored in the object but also passed on when the body was built.
    ASSERT_NE(copy->getRigidDynamic(), nullptr);
    EXPECT_FLOAT_EQ(copy->getRigidDynamic()->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(copy->getRigidDynamic()->getAngularDamping(), 0.2f);
    EXPECT_FLOAT_EQ(copy->getRigidDynamic()->getMaxAngularVelocity(), 3.0f);

    // A plain box at its defaults writes its bound, state, mass and friction only; the
    // editor sees every attribute that applies to its bound.
    PhysicsObject* plain = load([](io::IAttributes*) {});
    io::IAttributes* level = attributes();
    plain->serializeAttributes(level);
    for (const char* name : {"BoundType", "BoxExtents", "PhysicsState", "Mass", "Friction"})
        EXPECT_TRUE(level->existsAttribute(name)) << name;
    for (const char* name : {"Radius", "Height", "Restitution", "LinearDamping", "AngularDamping", "MaxAngularVelocity",
                             "DisableGravity", "LocalOffset"})
        EXPECT_FALSE(level->existsAttribute(name)) << name;
    io::IAttributes* editor = attributes();
    io::SAttributeReadWriteOptions options;
    options.Flags = io::EARWF_FOR_EDITOR;
    plain->serializeAttributes(editor, &options);
    for (const char* name : {"Restitution", "LinearDamping", "DisableGravity", "LocalOffset"})
        EXPECT_TRUE(editor->existsAttribute(name)) << name;
    // The editor flag brings back values that are at their defaults, but not ones that do not
    // apply to the bound, so a box still shows no radius.
    EXPECT_FALSE(editor->existsAttribute("Radius"));

    // A bodiless object writes none of the body's settings.
    PhysicsObject* none = load([](io::IAttributes* a) { a->addEnum("BoundType", "None", boundTypeLiterals); });
    io::IAttributes* noneOut = attributes();
    // Uses the editor options on purpose. They write the most, so what is absent here is absent
    // because of the missing bound and not because it is at its default.
    none->serializeAttributes(noneOut, &options);
    for (const char* name : {"PhysicsState", "Mass", "Friction", "BoxExtents"})
        EXPECT_FALSE(noneOut->existsAttribute(name)) << name;
}

TEST_F(PhysicsObjectTest, NonFiniteNumbersAreRefusedAndLoggedWithObjectAndAttribute)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    testing::internal::CaptureStdout();
    PhysicsObject* object = load([&](io::IAttributes* a) {
        a->addString("Name", "Crate7");
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addFloat("Mass", nan);
        a->addFloat("Radius", inf);
        a->addFloat("LinearDamping", nan);
        // One bad component refuses the whole vector: (1, inf, 1) leaves the extents at (0, 0, 0)
        // and not at (1, 0, 1).
        a->addVector3d("BoxExtents", core::vector3df(1, inf, 1));
        a->addVector3d("LocalOffset", core::vector3df(nan, 0, 0));
    });
    const std::string out = testing::internal::GetCapturedStdout();
    // A refused number leaves the earlier value in place, here the defaults of 10 for the mass and
    // 1 for the radius.
    EXPECT_FLOAT_EQ(object->getMass(), 10.0f);
    EXPECT_FLOAT_EQ(object->getRadius(), 1.0f);
    EXPECT_EQ(object->getBoxExtents(), core::vector3df(0, 0, 0));
    EXPECT_EQ(object->getLocalOffset(), core::vector3df(0, 0, 0));
    // The names are searched for with their quotes, so that a name occurring inside a longer word
    // does not count as a match.
    for (const char* name : {"\"Mass\"", "\"Radius\"", "\"LinearDamping\"", "\"BoxExtents\"", "\"LocalOffset\""})
        EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
    EXPECT_NE(out.find("Crate7"), std::string::npos) << out;
    // The body is built from the defaults that stood.
    ASSERT_NE(object->getRigidDynamic(), nullptr);
    EXPECT_TRUE(object->getActor()->getGlobalPose().p.isFinite());
    EXPECT_FLOAT_EQ(object->getRigidDynamic()->getLinearDamping(), 0.0f);
}

// A finite mass that is not positive is replaced, not refused: -2 becomes 1, whereas a NaN leaves
// the default of 10 standing.
TEST_F(PhysicsObjectTest, ANonPositiveMassBecomesOne)
{
    PhysicsObject* object = load([](io::IAttributes* a) { a->addFloat("Mass", -2.0f); });
    EXPECT_FLOAT_EQ(object->getMass(), 1.0f);
}

TEST_F(PhysicsObjectTest, ADynamicBoxFallsOntoAStaticBoxAndRests)
{
    // The floor is 1 high and centred at -0.5, so its top lies at -0.5 + 0.5 = 0. The crate has a
    // half height of 0.5 and must therefore come to rest with its centre at 0.5, after falling 3.5
    // from its start at 4.
    PhysicsObject* floor = load([](io::IAttributes* a) {
        a->addVector3d("BoxExtents", core::vector3df(20, 1, 20));
        a->addVector3d("Position", core::vector3df(0, -0.5f, 0));
    });
    PhysicsObject* crate = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
        a->addVector3d("Position", core::vector3df(0, 4, 0));
    });
    ASSERT_NE(floor->getActor(), nullptr);
    ASSERT_NE(crate->getRigidDynamic(), nullptr);
    warmUp();
    float lowest = 4.0f;
    for (int i = 0; i < 240; ++i) {
        tick(1);
        // The node only learns the body's pose here. Without this call the position read below
        // would stay at the starting height.
        crate->OnAnimate(0);
        lowest = std::min(lowest, crate->getAbsolutePosition().Y);
    }
    // It came down onto the floor's top (y 0) and did not sink through it.
    EXPECT_NEAR(crate->getAbsolutePosition().Y, 0.5f, 0.05f);
    // The lowest point is tracked across all ticks because the final height alone would miss a
    // crate that sank deep and was pushed out again. Above 0.3 means that it never dipped more
    // than 0.2 below its resting height.
    EXPECT_GT(lowest, 0.3f);
    EXPECT_LT(crate->getRigidDynamic()->getLinearVelocity().magnitude(), 0.05f);
    EXPECT_NEAR(floor->getAbsolutePosition().Y, -0.5f, 1e-5f);
}

TEST_F(PhysicsObjectTest, AnObjectDeletedDuringAStepLeavesItsBodyToTheManager)
{
    PhysicsObject* crate = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("Position", core::vector3df(0, 4, 0));
    });
    px::PxRigidActor* body = crate->getActor();
    ASSERT_NE(body, nullptr);
    warmUp();
    // A tick is taken apart here so that the object can be deleted between the start of the
    // simulation and the fetching of its results.
    m_physics->accumulateStep(step());
    m_physics->beginSimulation();
    // The scene root holds the only reference, so this deletes the object and crate must not be
    // used afterwards. The body is still alive, as the step is under way, but its link to the
    // object has to be cut at once.
    crate->remove();
    EXPECT_EQ(body->userData, nullptr);
    m_physics->fetchSimulation(true);
    // Fetching the results ends the step and frees the waiting body, so the pointer in body is no
    // longer valid from here on.
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
}

TEST_F(PhysicsObjectTest, ASwitchToDynamicWaitsOneTickAndAKinematicStateComesAtOnce)
{
    PhysicsObject* crate = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
        a->addVector3d("Position", core::vector3df(0, 4, 0));
    });
    px::PxRigidDynamic* body = crate->getRigidDynamic();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->isKinematic());
    warmUp();
    crate->setKinematic(false, false);
    // The object reports the new state immediately while the body lags behind: it stays kinematic,
    // with the switch pending, until the object's own tick after the next step.
    EXPECT_EQ(crate->getPhysicsState(), PS_DYNAMIC);
    EXPECT_TRUE(crate->isStateSwitchPending());
    EXPECT_TRUE(body->isKinematic());
    tick(1);
    EXPECT_NEAR(body->getGlobalPose().p.y, 4.0f, 1e-5f); // still held
    // This call, not the step, completes the switch. Only the steps after it let gravity pull the
    // crate down from 4.
    crate->OnAnimate(0);
    EXPECT_FALSE(crate->isStateSwitchPending());
    EXPECT_FALSE(body->isKinematic());
    tick(4);
    crate->OnAnimate(0);
    EXPECT_LT(crate->getAbsolutePosition().Y, 4.0f);

    // Through the attribute: kinematic takes the body at once.
    crate->getAttribute("PhysicsState").setString("Kinematic");
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(crate->isStateSwitchPending());
    EXPECT_EQ(crate->getPhysicsUserData()->requestedState, PS_KINEMATIC);
}

TEST_F(PhysicsObjectTest, TurningDynamicKeepsTheVelocityOfTheLastKinematicMove)
{
    // The second round makes the frame delta zero, where dividing the distance by the time would
    // give no finite velocity. The body must then start at rest.
    for (const float frames : {1.0f, 0.0f}) {
        SCOPED_TRACE(frames);
        PhysicsObject* crate = load([](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
            // Without gravity the velocity read at the end comes from the kinematic move alone.
            a->addBool("DisableGravity", true);
        });
        warmUp();
        crate->setPosition(core::vector3df(0, 0, 0.5f));
        crate->OnAnimate(0); // the body's target follows the node
        tick(1);
        crate->setKinematic(false, false);
        m_physics->accumulateStep(frames * step()); // the frame delta the switch sees
        crate->OnAnimate(0);
        const px::PxVec3 v = crate->getRigidDynamic()->getLinearVelocity();
        ASSERT_TRUE(v.isFinite());
        if (frames > 0.0f)
            EXPECT_NEAR(v.z, 0.5f / step(), 0.5f);
        else
            EXPECT_EQ(v.magnitude(), 0.0f);
        crate->remove();
        // Gives the manager a tick to free the removed body before the next round begins.
        tick(1);
    }
}

TEST_F(PhysicsObjectTest, TheSpeedLimitSlowsFastBodiesBelowTheLimit)
{
    // Sets a ball's radius, its starting speed and the value given to liftSpeedLimit, then the
    // speed left after one tick of the object.
    struct Case
    {
        float radius, speed, lift, expected;
    };
    // A body above its limit is set to 99 percent of that limit: 20 drops to 17.9 * 0.99 = 17.721,
    // and 160 drops to 150 * 0.99 = 148.5. The speeds 17.82 and 149 lie between the reduced value
    // and the limit and must stay as they are, which proves that the comparison is with the limit
    // itself.
    const Case cases[] = {
        {0.1f, 20.0f, 0.0f, 17.9f * 0.99f}, // a small body
        {0.1f, 17.82f, 0.0f, 17.82f},       // under the small body's limit
        {1.0f, 160.0f, 0.0f, 150.0f * 0.99f}, {1.0f, 149.0f, 0.0f, 149.0f},
        {1.0f, 160.0f, 10.0f, 160.0f}, // the limit is lifted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        PhysicsObject* ball = load([&](io::IAttributes* a) {
            a->addEnum("BoundType", "Sphere", boundTypeLiterals);
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addFloat("Radius", c.radius);
            a->addBool("DisableGravity", true);
        });
        // A lift of zero leaves the limit in force, so the call can be made for every row.
        ball->liftSpeedLimit(c.lift);
        ball->getRigidDynamic()->setLinearVelocity(px::PxVec3(0, 0, c.speed));
        // Only the object's tick is called and the simulation is not stepped, so nothing but the
        // limit can change the velocity just set.
        ball->physicsTick(step());
        EXPECT_NEAR(ball->getRigidDynamic()->getLinearVelocity().magnitude(), c.expected, 1e-3f);
        ball->remove();
    }
}

TEST_F(PhysicsObjectTest, FilterWordsFollowTheCollideSwitchesAndTheState)
{
    struct Case
    {
        const char* attribute; // a switch turned on, or none
        const char* state;
        bool cantPush;
        px::PxU32 word0, word1;
    };
    // The second word is a sum of bits. A static body has 397 and a dynamic one 399, which is 2
    // more. Ignoring the player takes away 256, giving 141 and 143. The push bit adds 1024, and it
    // survives on a dynamic body even when raycast-only clears the rest. The switches that
    // restrict collision also replace the first word, whatever the state would have given.
    const Case cases[] = {
        {nullptr, "Static", false, 2, 397},
        {nullptr, "Dynamic", false, 1, 399},
        {nullptr, "Dynamic", true, 1, 399 | 1024},
        {nullptr, "Static", true, 2, 397}, // only a dynamic body carries the push bit
        {"IgnorePlayerCollision", "Static", false, 2, 141},
        {"IgnorePlayerCollision", "Kinematic", false, 1, 143},
        {"CollideOnlyTriggers", "Dynamic", false, 512, 8},
        {"CollideOnlyPlayer", "Static", false, 16, 264},
        {"RaycastOnlyCollision", "Dynamic", true, 0, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute ? c.attribute : "-") + " " + c.state);
        PhysicsObject* object = load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", c.state, physicsStateLiterals);
            a->addBool("CharactersCantPush", c.cantPush);
            // The rows without a switch carry a null name, which must not reach addBool.
            if (c.attribute)
                a->addBool(c.attribute, true);
        });
        ASSERT_NE(object->getActor(), nullptr);
        EXPECT_EQ(m_physics->getActorFilterWord0(object->getActor()), c.word0);
        EXPECT_EQ(m_physics->getActorFilterWord1(object->getActor()), c.word1);
        object->remove();
    }

    // A switch changed on a live body takes effect at once, and back again.
    PhysicsObject* crate =
        load([](io::IAttributes* a) { a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals); });
    // Turned on through the attribute and off through the setter, so both ways are shown to update
    // the filter of a body that already exists. Both words must return to what a plain dynamic
    // body has.
    crate->getAttribute("CollideOnlyTriggers").set(true);
    EXPECT_EQ(m_physics->getActorFilterWord0(crate->getActor()), 512u);
    crate->setCollideOnlyTriggers(false);
    EXPECT_EQ(m_physics->getActorFilterWord0(crate->getActor()), 1u);
    EXPECT_EQ(m_physics->getActorFilterWord1(crate->getActor()), 399u);
}

TEST_F(PhysicsObjectTest, StoringTheStateBetweenTicksTakesTheBodysPoseNotTheLastTicks)
{
    PhysicsObject* crate = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("Position", core::vector3df(0, 4, 0));
    });
    PhysicsObject* lift = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
        a->addVector3d("Position", core::vector3df(5, 4, 0));
    });
    warmUp();
    // OnAnimate is left out deliberately, so the node falls behind its body.
    for (int i = 0; i < 5; ++i)
        tick(1);
    // The steps moved the body; no tick of the object has told the node yet.
    const float bodyY = crate->getActor()->getGlobalPose().p.y;
    // These two make sure that the gap is real before storing is tested. If the body had hardly
    // moved, the later comparison would pass without proving anything.
    ASSERT_LT(bodyY, 3.99f);
    ASSERT_FLOAT_EQ(crate->getPosition().Y, 4.0f);
    crate->storePhysicsState();
    EXPECT_NEAR(crate->getPosition().Y, bodyY, 1e-4f);
    io::IAttributes* out = attributes();
    crate->serializeAttributes(out);
    EXPECT_NEAR(out->getAttributeAsVector3d("Position").Y, bodyY, 1e-4f);
    // A kinematic body follows its node: the node is already what is written.
    lift->setPosition(core::vector3df(5, 6, 0));
    lift->storePhysicsState();
    EXPECT_EQ(lift->getPosition(), core::vector3df(5, 6, 0));
}

TEST_F(PhysicsObjectTest, InRunModeThePoseIsWrittenLastAndAFallenBodyReloadsWhereItLay)
{
    PhysicsObject* crate = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("Position", core::vector3df(0, 4, 0));
        // No extents are given, so the box takes its size from the scale: 2 across, with a half
        // extent of 1.
        a->addVector3d("Scale", core::vector3df(2, 2, 2));
    });
    warmUp();
    for (int i = 0; i < 10; ++i) {
        tick(1);
        crate->OnAnimate(0);
    }
    const core::vector3df fallen = crate->getPosition();
    ASSERT_LT(fallen.Y, 3.9f);
    io::IAttributes* out = attributes();
    crate->serializeAttributes(out);
    const u32 n = out->getAttributeCount();
    // The count is unsigned, so n - 3 would wrap around to a huge index if fewer than three
    // attributes had been written.
    ASSERT_GE(n, 3u);
    EXPECT_STREQ(out->getAttributeName(n - 3), "Position");
    EXPECT_STREQ(out->getAttributeName(n - 2), "Rotation");
    EXPECT_STREQ(out->getAttributeName(n - 1), "Scale");
    EXPECT_EQ(out->getAttributeAsVector3d("Scale"), core::vector3df(2, 2, 2));

    auto* copy = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    copy->drop();
    copy->deserializeAttributes(out);
    ASSERT_NE(copy->getActor(), nullptr);
    // The copy's body must start at the height the crate had fallen to, not at the 4 it was first
    // placed at.
    EXPECT_NEAR(copy->getActor()->getGlobalPose().p.y, fallen.Y, 1e-4f);
    px::PxBoxGeometry box;
    ASSERT_TRUE(firstShape(copy)->getBoxGeometry(box));
    EXPECT_NEAR(box.halfExtents.x, 1.0f, 1e-5f); // sized by the scale read back

    // For the editor the pose keeps its place and only the scale comes last.
    io::IAttributes* editor = attributes();
    io::SAttributeReadWriteOptions options;
    options.Flags = io::EARWF_FOR_EDITOR;
    crate->serializeAttributes(editor, &options);
    EXPECT_STREQ(editor->getAttributeName(editor->getAttributeCount() - 1), "Scale");
    EXPECT_TRUE(editor->existsAttribute("Position"));
}

TEST_F(PhysicsObjectTest, AHardEnoughTouchTurnsAKinematicObjectDynamicOnTheNextTick)
{
    registerPhysicsTypes(m_physics.get());
    // Makes a kinematic object that turns dynamic on a touch of strength 5 or more, either from
    // anything or from the player only. Gravity is off so that any later movement comes from the
    // push.
    auto touchable = [&](bool byPlayerOnly) {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
            a->addBool("TurnDynamicOnTouch", true);
            a->addFloat("TouchForceRequired", 5.0f);
            a->addBool("TouchByPlayerOnly", byPlayerOnly);
            a->addBool("DisableGravity", true);
        });
    };
    PhysicsObject* crate = touchable(false);
    PhysicsObject* ball = load([](io::IAttributes* a) { a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals); });
    io::IAttributes* written = attributes();
    crate->serializeAttributes(written);
    EXPECT_FLOAT_EQ(written->getAttributeAsFloat("TouchForceRequired"), 5.0f);
    io::IAttributes* plain = attributes();
    ball->serializeAttributes(plain);
    // An object that does not react to touch writes neither the switch nor the force that belongs
    // to it.
    EXPECT_FALSE(plain->existsAttribute("TurnDynamicOnTouch"));
    EXPECT_FALSE(plain->existsAttribute("TouchForceRequired"));
    CollisionInfo info;
    info.touching = true;
    info.force = core::vector3df(0, 0, -100);
    // Just under the required 5.0. The next contact has exactly 5.0 and succeeds, so the threshold
    // itself counts as enough. The force of 100 plays no part in this decision, only the strength
    // does.
    info.strength = 4.9f;
    physicsServices().dispatchContact(crate, ball, info);
    EXPECT_EQ(crate->getPhysicsState(), PS_KINEMATIC);

    info.strength = 5.0f;
    physicsServices().dispatchContact(crate, ball, info);
    EXPECT_EQ(crate->getPhysicsState(), PS_DYNAMIC);
    EXPECT_TRUE(crate->isStateSwitchPending());
    // A touch goes through the same delayed switch as setKinematic: the state changes at once, and
    // the body follows at the object's next OnAnimate.
    EXPECT_TRUE(crate->getRigidDynamic()->isKinematic());
    warmUp();
    crate->OnAnimate(0);
    EXPECT_FALSE(crate->getRigidDynamic()->isKinematic());
    tick(1);
    // Pushed away from the touch by half of its force.
    EXPECT_GT(crate->getRigidDynamic()->getLinearVelocity().z, 0.0f);

    // The other side of the pair turns when this one cannot; a player-only touch needs the
    // player, and a contact that ended turns nothing.
    PhysicsObject* plate = touchable(false);
    // The same contact with the pair swapped: ball comes first and has no touch switch, so the
    // second object has to be considered too.
    physicsServices().dispatchContact(ball, plate, info);
    EXPECT_EQ(plate->getPhysicsState(), PS_DYNAMIC);
    PhysicsObject* guarded = touchable(true);
    // The ball is not the player, so a contact that is strong enough still leaves the guarded
    // object kinematic.
    physicsServices().dispatchContact(guarded, ball, info);
    EXPECT_EQ(guarded->getPhysicsState(), PS_KINEMATIC);
    PhysicsObject* left = touchable(false);
    info.touching = false;
    physicsServices().dispatchContact(left, ball, info);
    EXPECT_EQ(left->getPhysicsState(), PS_KINEMATIC);
}

TEST_F(PhysicsObjectTest, ARunModeCloneGetsABodyOfItsOwnWithTheSameSettings)
{
    PhysicsObject* ball = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Sphere", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addFloat("Radius", 0.4f);
        a->addFloat("Mass", 3.0f);
        a->addBool("CollideOnlyTriggers", true);
        a->addVector3d("Position", core::vector3df(2, 3, 4));
    });
    // The clone is made while run mode is on, so it has to arrive with a body already built,
    // without any further call.
    auto* copy = dynamic_cast<PhysicsObject*>(ball->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getRigidDynamic(), nullptr);
    EXPECT_NE(copy->getActor(), ball->getActor());
    // The user data must be the copy's own. If it pointed to the original, anything found through
    // the new body would be attributed to the wrong object.
    EXPECT_EQ(copy->getActor()->userData, copy->getPhysicsUserData());
    EXPECT_FLOAT_EQ(copy->getMass(), 3.0f);
    // 512 is the first filter word for CollideOnlyTriggers, so the collide switches are shown to
    // reach the new body and not only its size and mass.
    EXPECT_EQ(m_physics->getActorFilterWord0(copy->getActor()), 512u);
    px::PxSphereGeometry sphere;
    ASSERT_TRUE(firstShape(copy)->getSphereGeometry(sphere));
    EXPECT_FLOAT_EQ(sphere.radius, 0.4f);
    EXPECT_NEAR(copy->getActor()->getGlobalPose().p.z, 4.0f, 1e-5f);
}

TEST_F(PhysicsObjectTest, TheFactoryMakesPhysicsObjects)
{
    registerPhysicsTypes(m_physics.get());
    scene::ISceneNode* node = createPhysicsObject(smgr()->getRootSceneNode(), smgr());
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<PhysicsObject*>(node), nullptr);
    // The factory hands its caller a reference, unlike load(), so the test gives it up here and
    // the scene root keeps the node.
    node->drop();
}

} // namespace
