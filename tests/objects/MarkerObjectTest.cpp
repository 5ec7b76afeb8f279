/*
 * Tests a marker node that supplies a pose to the physics side: relative to the body when it hangs
 * under a physics object, otherwise in the world. It also covers the arrow that shows the marker
 * in the editor, which is built at construction outside play and on demand during play. Two global
 * switches, runtimeActive and editorGeometryVisible, steer the arrow, so the fixture resets them
 * around each test. World poses are current only after updateAbsolutePosition or an animation
 * pass.
 */
#include "common/NullDeviceTest.h"

#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "objects/MarkerObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObject.h"
#include "scene/AnchorSceneNode.h"
#include "scene/SceneObjectFactory.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class MarkerObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        registerMarkerType();
        // Both switches must be off before a test makes its first marker, because whether the
        // constructor builds an arrow depends on runtimeActive.
        runState().runtimeActive = false;
        editorGeometryVisible = false;
    }
    void TearDown() override
    {
        // The nodes go first, then the switches are put back: they are globals, and a value left
        // on would change the markers of the next test.
        smgr()->clear();
        runState().runtimeActive = false;
        editorGeometryVisible = false;
        NullDeviceTest::TearDown();
    }
    scene::ISceneNode* root() const { return smgr()->getRootSceneNode(); }
    // The parent keeps the marker alive after the drop. All markers made here share the id 5, so
    // they cannot be told apart by id.
    MarkerObject* makeMarker(scene::ISceneNode* parent)
    {
        auto* marker = new MarkerObject(parent, smgr(), 5);
        marker->drop();
        return marker;
    }
    static void expectNear(const px::PxVec3& a, const core::vector3df& b)
    {
        EXPECT_NEAR(a.x, b.X, 1e-4f);
        EXPECT_NEAR(a.y, b.Y, 1e-4f);
        EXPECT_NEAR(a.z, b.Z, 1e-4f);
    }
    // The frame's rotation turns a vector as the engine's rotation of those degrees does.
    static void expectTurnsLike(const px::PxQuat& q, const core::vector3df& degrees)
    {
        // Compares the effect on the three axes instead of quaternion components, because q and -q
        // describe the same rotation. Three turned axes settle a rotation completely.
        core::matrix4 m;
        m.setRotationDegrees(degrees);
        for (core::vector3df axis : {core::vector3df(1, 0, 0), core::vector3df(0, 1, 0), core::vector3df(0, 0, 1)}) {
            core::vector3df expected = axis;
            m.rotateVect(expected);
            expectNear(q.rotate(px::PxVec3(axis.X, axis.Y, axis.Z)), expected);
        }
    }
};

TEST_F(MarkerObjectTest, ALevelFileMakesMarkersWhoseScaleIsAlwaysOne)
{
    const std::string level = "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                              "<node type=\"MarkerObject\"><attributes><int name=\"Id\" value=\"7\" />"
                              "<vector3d name=\"Position\" value=\"1.0, 2.0, 3.0\" />"
                              "<vector3d name=\"Scale\" value=\"2.0, 2.0, 2.0\" /></attributes></node>\n"
                              "</irr_scene>\n";
    const std::string path = tmp().write("Markers.irr", level);
    ASSERT_TRUE(smgr()->loadScene(path.c_str()));
    auto* marker = dynamic_cast<MarkerObject*>(smgr()->getSceneNodeFromId(7));
    ASSERT_NE(marker, nullptr) << "the factory makes type 2006";
    EXPECT_EQ(marker->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER));
    EXPECT_EQ(marker->getPosition(), core::vector3df(1.0f, 2.0f, 3.0f));
    // The file asks for a scale of 2, but reading attributes resets it to 1 while the position is
    // kept.
    EXPECT_EQ(marker->getScale(), core::vector3df(1.0f, 1.0f, 1.0f));

    // A set without the scale still leaves none, and a null set changes nothing.
    marker->setScale(core::vector3df(3.0f, 3.0f, 3.0f));
    marker->deserializeAttributes(nullptr);
    // setScale itself is not restricted; the reset belongs to reading attributes, and a null set
    // returns before it.
    EXPECT_EQ(marker->getScale(), core::vector3df(3.0f, 3.0f, 3.0f));
    AttributeSet empty;
    marker->deserializeAttributes(&empty);
    EXPECT_EQ(marker->getScale(), core::vector3df(1.0f, 1.0f, 1.0f));
}

TEST_F(MarkerObjectTest, UnderAPhysicsObjectTheLocalFrameIsInTheBodysSpaceScaledByTheParent)
{
    auto* body = new PhysicsObject(root(), smgr(), 1);
    body->drop();
    body->setPosition(core::vector3df(10.0f, 0.0f, 0.0f));
    body->setRotation(core::vector3df(0.0f, 45.0f, 0.0f));
    body->setScale(core::vector3df(2.0f, 1.0f, 1.0f));
    MarkerObject* marker = makeMarker(body);
    marker->setPosition(core::vector3df(1.0f, 1.0f, 1.0f));
    marker->setRotation(core::vector3df(0.0f, 0.0f, 30.0f));
    marker->updateAbsolutePosition();

    const px::PxTransform local = marker->getLocalFrame();
    // The offset (1, 1, 1) times the body's scale (2, 1, 1) gives (2, 1, 1). The body's position
    // of 10 and its turn of 45 degrees must not show up, as the frame is relative to the body.
    expectNear(local.p, core::vector3df(2.0f, 1.0f, 1.0f));
    // Only the marker's own 30 degrees remain.
    expectTurnsLike(local.q, core::vector3df(0.0f, 0.0f, 30.0f));
    EXPECT_TRUE(local.isValid());
}

TEST_F(MarkerObjectTest, ElsewhereTheLocalFrameIsTheWorldFrameWithoutTheScale)
{
    auto* group = new SceneObject(root(), smgr(), 1);
    group->drop();
    group->setPosition(core::vector3df(0.0f, 5.0f, 0.0f));
    group->setRotation(core::vector3df(0.0f, 90.0f, 0.0f));
    group->setScale(core::vector3df(2.0f, 1.0f, 1.0f));
    MarkerObject* marker = makeMarker(group);
    marker->setPosition(core::vector3df(1.0f, 0.0f, 0.0f));
    // Parent before child: the marker's absolute transform is computed from the group's, so the
    // reverse order would use an outdated one.
    group->updateAbsolutePosition();
    marker->updateAbsolutePosition();

    const px::PxTransform world = marker->getWorldFrame();
    // The offset of 1 is doubled by the group's scale and turned by 90 degrees about Y, then
    // raised by 5, which puts the marker at (0, 5, -2).
    expectNear(world.p, marker->getAbsolutePosition());
    expectTurnsLike(world.q, core::vector3df(0.0f, 90.0f, 0.0f));
    EXPECT_TRUE(world.isValid()) << "the parent's scale is taken out of the rotation";
    const px::PxTransform local = marker->getLocalFrame();
    // A plain scene object is not a physics body, so there is no body space to refer to and the
    // local frame equals the world frame.
    expectNear(local.p, marker->getAbsolutePosition());
    EXPECT_NEAR(local.q.w, world.q.w, 1e-5f);
    EXPECT_NEAR(local.q.y, world.q.y, 1e-5f);
}

TEST_F(MarkerObjectTest, AMarkerPlacedShowsItsArrowAtItsWorldPoseAndOneMadeInPlayHasNone)
{
    auto* group = new SceneObject(root(), smgr(), 1);
    group->drop();
    group->setPosition(core::vector3df(3.0f, 0.0f, 0.0f));
    group->setScale(core::vector3df(2.0f, 4.0f, 1.0f));
    MarkerObject* placed = makeMarker(group);
    placed->setPosition(core::vector3df(1.0f, 1.0f, 0.0f));
    MarkerObject* second = makeMarker(root());

    ASSERT_NE(placed->getArrowNode(), nullptr);
    ASSERT_NE(placed->getVisualRoot(), nullptr);
    ASSERT_NE(placed->getAnchorNode(), nullptr);
    EXPECT_TRUE(placed->getAnchorNode()->isDebugObject());
    EXPECT_TRUE(placed->getVisualRoot()->isDebugObject());
    EXPECT_TRUE(placed->getArrowNode()->isDebugObject());
    EXPECT_FALSE(placed->getArrowNode()->getMaterial(0).Lighting);
    EXPECT_TRUE(placed->getArrowNode()->getMaterial(0).Wireframe);
    EXPECT_EQ(placed->getArrowNode()->getMesh(), second->getArrowNode()->getMesh()) << "one shared arrow mesh";

    // The animation pass brings the arrow to the marker's world pose; before it the positions
    // below would not be current.
    smgr()->getRootSceneNode()->OnAnimate(100);
    // The arrow node sits 0.5 below the marker, so that its tip touches the marker's position.
    const core::vector3df tip = placed->getArrowNode()->getAbsolutePosition() + core::vector3df(0.0f, 0.5f, 0.0f);
    EXPECT_TRUE(tip.equals(placed->getAbsolutePosition(), 1e-4f)) << tip.X << "," << tip.Y << "," << tip.Z;
    // The group's scale does apply to the marker's own position: 3 + 1 * 2 = 5 on X and 1 * 4 = 4
    // on Y.
    EXPECT_TRUE(placed->getAbsolutePosition().equals(core::vector3df(5.0f, 4.0f, 0.0f)));
    EXPECT_TRUE(placed->getArrowNode()->getAbsoluteTransformation().getScale().equals(core::vector3df(1, 1, 1), 1e-4f))
        << "the parent's scale never reaches the arrow";

    placed->setVisible(false);
    // Hiding the marker is checked after another pass, since the visual takes over the marker's
    // visibility while animating.
    smgr()->getRootSceneNode()->OnAnimate(200);
    EXPECT_FALSE(placed->getVisualRoot()->isVisible());

    // Affects markers made from here on; the two made earlier already have their arrows.
    runState().runtimeActive = true;
    MarkerObject* inPlay = makeMarker(root());
    EXPECT_EQ(inPlay->getArrowNode(), nullptr);
    EXPECT_EQ(inPlay->getVisualRoot(), nullptr);
    EXPECT_TRUE(inPlay->getChildren().empty());
}

// In play a marker's arrow comes when a developer turns editor geometry on and hides when it
// goes off again.
TEST_F(MarkerObjectTest, InPlayTheArrowFollowsTheEditorGeometrySwitch)
{
    runState().runtimeActive = true;
    MarkerObject* marker = makeMarker(root());
    marker->OnAnimate(0);
    // With the switch off, animating alone does not build the visual.
    EXPECT_EQ(marker->getVisualRoot(), nullptr);

    editorGeometryVisible = true;
    marker->OnAnimate(10);
    ASSERT_NE(marker->getVisualRoot(), nullptr);
    EXPECT_NE(marker->getArrowNode(), nullptr);
    EXPECT_TRUE(marker->getVisualRoot()->isVisible());

    editorGeometryVisible = false;
    marker->OnAnimate(20);
    // The visual is hidden but kept, so it is still there to be queried after the switch goes off.
    EXPECT_FALSE(marker->getVisualRoot()->isVisible());
}

TEST_F(MarkerObjectTest, AClonedMarkerHasItsOwnArrowOnlyAndTheSourcesPose)
{
    MarkerObject* source = makeMarker(root());
    source->setPosition(core::vector3df(1.0f, 2.0f, 3.0f));
    source->setRotation(core::vector3df(0.0f, 30.0f, 0.0f));
    auto* copy = dynamic_cast<MarkerObject*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), root());
    EXPECT_EQ(copy->getPosition(), source->getPosition());
    EXPECT_EQ(copy->getID(), source->getID());
    // Copying the source's children as well would give two anchors here: the copy's own and a
    // duplicate of the source's.
    ASSERT_EQ(copy->getChildren().size(), 1u) << "the source's visual does not come along";
    EXPECT_EQ(*copy->getChildren().begin(), copy->getAnchorNode());
    // Needed before the last check, which reads the world position of the copy's visual and not
    // the marker's own attribute.
    smgr()->getRootSceneNode()->OnAnimate(100);
    EXPECT_TRUE(copy->getVisualRoot()->getAbsolutePosition().equals(core::vector3df(1.0f, 2.0f, 3.0f)));
}

} // namespace
