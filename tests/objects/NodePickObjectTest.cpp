// The level's picker over boxes in a real physics scene, driven frame by frame as the Game
// drives it: the frame's tick, the scene's animation and the running tick.
#include "NodePickFixture.h"

#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsConversions.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxTask.h"
#include "scene/SubLevelObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

#include "CountingNew.h"

using irr::core::vector3df;

namespace {

// Aims a camera at boxes and a cloth and checks what the picker hovers, selects and holds with a
// joint. A test places its bodies, makes a picker and calls frame, whose argument says whether the
// pick action is held; the ray's hit becomes the hovered object, and a press turns that into a
// selection and, where grabbing is allowed, a joint. The ray follows the view last drawn, so
// lookAt has to come before the frame that should see it. Nodes belong to the scene: a test that
// empties it between passes has to make a new camera as well.
class NodePickObjectTest : public objtest::NodePickFixture
{
protected:
    // A crate in front of the camera with a static floor under it.
    PhysicsObject* crateInFront(float z = 10.0f)
    {
        // The floor's top is at -1.75 and the crate's underside at -0.25, so the crate starts 1.5
        // above it and the level ray at height 0 meets the crate alone.
        box(vector3df(0, -2.0f, z), vector3df(20, 0.5f, 20), "Static");
        return box(vector3df(0, 0, z), vector3df(0.5f, 0.5f, 0.5f));
    }
};

TEST_F(NodePickObjectTest, EdgesLastTheWholeFrameWhoeverAsks)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(false);
    EXPECT_EQ(NodePickObject::current(), pick);

    // The scene's animation picks first; the running tick in the same frame changes nothing.
    frame(false);
    EXPECT_EQ(pick->getHoveredObject(), crate);
    EXPECT_TRUE(pick->isPicked(crate, false));
    EXPECT_TRUE(pick->wasJustPicked(crate, false)) << "still this frame after the running tick";
    pick->updatePicking(0); // a third caller, such as the player
    EXPECT_TRUE(pick->wasJustPicked(crate, false));

    frame(false);
    EXPECT_TRUE(pick->isPicked(crate, false));
    EXPECT_FALSE(pick->wasJustPicked(crate, false)) << "a frame later";

    // Almost straight up, past the crate. The 0.1 in Z keeps the view direction from lying exactly
    // along the up vector, where a camera has no defined orientation.
    lookAt(vector3df(0, 100, 0.1f));
    frame(false);
    EXPECT_EQ(pick->getHoveredObject(), nullptr);
    EXPECT_TRUE(pick->wasJustReleased(crate, false));
    EXPECT_TRUE(pick->isNotPicked(crate, false));
    // Asking about no object is answered with false, although nothing is picked at this moment.
    EXPECT_FALSE(pick->isNotPicked(nullptr, false));
}

TEST_F(NodePickObjectTest, OverNothingThePickDistanceIsTheLastStaticHit)
{
    box(vector3df(0, 0, 30), vector3df(10, 10, 0.5f), "Static");
    NodePickObject* pick = picker(false);
    frame(false);
    EXPECT_EQ(pick->getHoveredObject(), nullptr);
    // The wall is centred at 30 and 0.5 thick, so its near face is at 29.75. Being static it is
    // not hovered, yet it still sets the distance.
    EXPECT_NEAR(pick->getPickDistance(), 29.75f, 0.05f) << "box extents are whole sizes";

    smgr()->setActiveCamera(nullptr);
    EXPECT_EQ(pick->getPickDistance(), 0.0f) << "no active camera";
}

TEST_F(NodePickObjectTest, WithoutPhysicalGrabAPressOnlySelects)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(false);
    frame(true);
    EXPECT_EQ(pick->getSelectedObject(), crate);
    EXPECT_TRUE(pick->isPicked(crate, true));
    EXPECT_TRUE(pick->wasJustPicked(crate, true));
    EXPECT_EQ(pick->getJoint(), nullptr) << "no joint";
    EXPECT_FALSE(pick->getJointEnabledFlag());

    frame(false);
    EXPECT_EQ(pick->getSelectedObject(), nullptr) << "a selection lasts the frame of the press";
    EXPECT_TRUE(pick->wasJustReleased(crate, true));
}

TEST_F(NodePickObjectTest, TheDefaultGrabIsABallJointWithoutLimitThatBreaksAtAMillion)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(true);
    // The anchor exists before the first grab; the joint comes with the press.
    ASSERT_NE(pick->getAnchorBody(), nullptr);
    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    EXPECT_EQ(pick->getGrabbedObject(), crate);
    EXPECT_EQ(pick->getSelectedObject(), crate);
    auto* ball = dynamic_cast<px::PxSphericalJoint*>(pick->getJoint());
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(ball->getSphericalJointFlags() & px::PxSphericalJointFlag::eLIMIT_ENABLED);
    float force = 0, torque = 0;
    ball->getBreakForce(force, torque);
    EXPECT_EQ(force, 1000000.0f);
    EXPECT_EQ(torque, 1000000.0f);
    EXPECT_TRUE(pick->getJointEnabledFlag());

    // Holding the action while the view turns up drags the crate up with it.
    const float startY = crate->getAbsolutePosition().Y;
    // The new view rises by 30 over 100, so about ten ahead the held point is drawn to a height
    // near 3. The check asks for a rise of 1, which leaves room for the joint to lag.
    lookAt(vector3df(0, 30, 100));
    for (int i = 0; i < 30; ++i)
        frame(true);
    ASSERT_NE(pick->getJoint(), nullptr) << "still held";
    EXPECT_TRUE(pick->isPicked(crate, true));
    EXPECT_GT(crate->getAbsolutePosition().Y, startY + 1.0f);

    frame(false);
    EXPECT_EQ(pick->getJoint(), nullptr) << "let go with the action";
    EXPECT_EQ(pick->getGrabbedObject(), nullptr);
    EXPECT_FALSE(pick->getJointEnabledFlag());
}

// Held with the action, the crate follows the view in a plane that faces the camera; with the
// right button held too, it slides along the ground instead.
TEST_F(NodePickObjectTest, TheRightButtonDragsAlongTheGround)
{
    struct Case
    {
        const char* name;
        bool right;
    };
    for (const Case c : {Case{"facing the camera", false}, Case{"along the ground", true}}) {
        SCOPED_TRACE(c.name);
        PhysicsObject* crate = crateInFront();
        NodePickObject* pick = picker(true);
        // From height 5 the view first meets the crate ten ahead, then turns to a point twenty
        // ahead. On a level plane at the crate's height that is 10 further away, hence the check
        // for more than 5. At Z 10 the new ray is 5 - 10 * 0.25 = 2.5 high, hence the check for a
        // rise above 1.5.
        m_camera->setPosition(vector3df(0, 5, 0));
        lookAt(vector3df(0, 0, 10));
        frame(true);
        ASSERT_NE(pick->getJoint(), nullptr);
        const vector3df start = crate->getAbsolutePosition();
        // Sent after the grab, so the same grab changes to sliding while it is held. The device
        // passes the event on to the input manager, its event receiver.
        if (c.right) {
            irr::SEvent event{};
            event.EventType = irr::EET_MOUSE_INPUT_EVENT;
            event.MouseInput.Event = irr::EMIE_RMOUSE_PRESSED_DOWN;
            event.MouseInput.ButtonStates = irr::EMBSM_RIGHT;
            device()->postEventFromUser(event);
        }
        lookAt(vector3df(0, 0, 20));
        for (int i = 0; i < 40; ++i)
            frame(true);
        ASSERT_NE(pick->getJoint(), nullptr);
        const vector3df end = crate->getAbsolutePosition();
        if (c.right) {
            EXPECT_GT(end.Z, start.Z + 5.0f) << "slid away along the ground";
            EXPECT_NEAR(end.Y, start.Y, 0.75f) << "at the height it was grabbed";
        } else {
            EXPECT_NEAR(end.Z, start.Z, 1.0f) << "stays in the plane facing the camera";
            EXPECT_GT(end.Y, start.Y + 1.5f) << "rises with the view";
        }
        if (c.right) {
            irr::SEvent event{};
            event.EventType = irr::EET_MOUSE_INPUT_EVENT;
            event.MouseInput.Event = irr::EMIE_RMOUSE_LEFT_UP;
            device()->postEventFromUser(event);
        }
        frame(false);
        smgr()->getRootSceneNode()->removeAll();
        // The old camera was a child of the root and went with it, so m_camera has to be replaced
        // before the next pass uses it.
        m_camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 0, 0), vector3df(0, 0, 100));
        smgr()->setActiveCamera(m_camera);
    }
}

// A cloth has no shape for the rays: the picker finds it by its triangles, holds the
// particles about the picked point with a hand the joint drags, and lets them fall on release.
TEST_F(NodePickObjectTest, AClothIsHoveredGrabbedAboutThePointDraggedAndLetGo)
{
    // The 2 x 2 sheet hangs from a bar at y 1, ten ahead of the camera: its middle on the ray.
    auto* group = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    group->drop();
    load(
        [](irr::io::IAttributes* a) {
            a->addEnum("PhysicsState", "Static", physicsStateLiterals);
            a->addVector3d("BoxExtents", vector3df(3, 0.2f, 0.2f));
            a->addVector3d("Position", vector3df(0, 1, 10));
        },
        {}, group);
    PhysicsObject* sheet = load(
        [](irr::io::IAttributes* a) {
            a->addEnum("BoundType", "Cloth", boundTypeLiterals);
            a->addString("ColMeshFileName", "Content/Meshes/ClothSheet.obj");
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addBool("IsPickable", true);
            a->addVector3d("Position", vector3df(0, 1, 10));
        },
        {}, group);
    ASSERT_NE(sheet->getCloth(), nullptr);
    NodePickObject* pick = picker(true);
    // A few frames let the sheet be pinned to the bar and settle before it is picked.
    for (int i = 0; i < 5; ++i)
        frame(false);
    ASSERT_EQ(sheet->getClothPinCount(), 9u) << "its top edge on the bar";
    EXPECT_EQ(pick->getHoveredObject(), sheet);
    EXPECT_NEAR(pick->getPickPosition().Z, 10.0f, 0.1f);
    EXPECT_NEAR(pick->getPickPosition().Y, 0.0f, 0.1f);

    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    EXPECT_EQ(pick->getGrabbedObject(), sheet);
    const std::size_t held = sheet->getClothGrabPinCount();
    EXPECT_GE(held, 1u);
    EXPECT_LE(held, 5u) << "only the particles about the point (on a row: a cross of five)";
    float force = -1, torque = -1;
    pick->getJoint()->getBreakForce(force, torque);
    // Far above the million of the default grab, so the force of the pull does not break this
    // joint. The slip at the end of the test comes from somewhere else than the break force.
    EXPECT_GT(force, 1e30f) << "a hand on a cloth never tears away";

    // Held while the view turns a little up and right: the particles about the hand follow it
    // there, the top edge stays on the bar.
    lookAt(vector3df(6, 3, 100));
    for (int i = 0; i < 40; ++i)
        frame(true);
    ASSERT_NE(pick->getJoint(), nullptr) << "still held";
    std::vector<vector3df> at;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(sheet->getCloth(), at));
    // The plane facing the camera through the grabbed point (ten ahead) meets the view there.
    const vector3df hand = vector3df(6, 3, 100).normalize() * 10.0f;
    EXPECT_LT(convertVec3(sheet->getClothGrabBody()->getGlobalPose().p).getDistanceFrom(hand), 0.1f);
    const vector3df& nearest = *std::min_element(at.begin(), at.end(), [&](const vector3df& a, const vector3df& b) {
        return a.getDistanceFrom(hand) < b.getDistanceFrom(hand);
    });
    EXPECT_LT(nearest.getDistanceFrom(hand), 0.3f) << nearest.X << " " << nearest.Y << " " << nearest.Z;
    EXPECT_EQ(sheet->getClothGrabPinCount(), held);
    // The grab's pins are counted together with those on the bar, so the total is 9 plus the held
    // ones.
    EXPECT_EQ(sheet->getClothPinCount(), 9u + held);

    // Let go: the hand's particles are free again and the sheet falls back under its bar.
    frame(false);
    EXPECT_EQ(pick->getJoint(), nullptr);
    EXPECT_EQ(sheet->getClothGrabPinCount(), 0u);
    EXPECT_EQ(sheet->getClothPinCount(), 9u);
    // Turned into an index before the particles are read again: the next read refills the vector,
    // and the reference would then no longer stand for the held position.
    const std::size_t taken = static_cast<std::size_t>(&nearest - at.data());
    const float heldY = at[taken].Y;
    float lowest = heldY;
    for (int i = 0; i < 120; ++i) {
        frame(false);
        ASSERT_TRUE(PhysicsManager::getClothParticlePositions(sheet->getCloth(), at));
        // The lowest point over the whole time is kept, because the sheet may swing and be higher
        // again in the last frame.
        lowest = std::min(lowest, at[taken].Y);
    }
    EXPECT_LT(lowest, heldY - 0.1f) << "it drops where the hand held it";
    for (const vector3df& p : at)
        EXPECT_LT(p.Y, 1.01f);

    // Taken again and pulled far beyond its length, the sheet slips from the hand rather than
    // stretching on: the grab lets go by itself while the action is still held.
    lookAt(vector3df(0, 0, 100));
    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    // Ten ahead, this view is at about (6, 6), nearly 8 from the bar's middle, while the sheet is
    // 2 long. It cannot follow that far.
    lookAt(vector3df(60, 60, 100));
    bool slipped = false;
    // Stops at the first frame without a joint, so that a new grab with the action still held
    // could not hide the slip.
    for (int i = 0; i < 40 && !slipped; ++i) {
        frame(true);
        slipped = pick->getJoint() == nullptr;
    }
    EXPECT_TRUE(slipped);
    EXPECT_EQ(sheet->getClothGrabPinCount(), 0u);
    EXPECT_EQ(sheet->getClothPinCount(), 9u) << "the bar still holds it";
    EXPECT_EQ(pick->getGrabbedObject(), nullptr);
}

TEST_F(NodePickObjectTest, AHeldObjectThatGoesLetsTheGrabGo)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(true);
    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    crate->remove();
    // Checked before another frame runs: the selection is empty as soon as the object goes, while
    // the joint is cleared by the picker's next update. The crate pointer is not used after the
    // removal.
    EXPECT_EQ(pick->getSelectedObject(), nullptr) << "a handle, not a pointer to freed memory";
    frame(true);
    EXPECT_EQ(pick->getJoint(), nullptr);
    EXPECT_FALSE(pick->getJointEnabledFlag());
}

TEST_F(NodePickObjectTest, TheDrawingPassDoesNotPick)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(false);
    // A new tick opens the frame for one pick. The drawing pass must neither pick nor use that
    // chance up, which the second OnAnimate shows: it picks without another tick.
    runState().tick.fire();
    runState().renderOnlyPass = true;
    pick->OnAnimate(0);
    runState().renderOnlyPass = false;
    EXPECT_EQ(pick->getHoveredObject(), nullptr);
    pick->OnAnimate(0);
    EXPECT_EQ(pick->getHoveredObject(), crate);
}

// A level may choose another kind of grab; it holds without projection and its limits never spring.
TEST_F(NodePickObjectTest, OtherGrabKindsHoldSoftly)
{
    struct Case
    {
        const char* name;
        irr::s32 kind;
    };
    for (const Case c : {Case{"spherical", JK_SPHERICAL}, Case{"revolute", JK_REVOLUTE}, Case{"fixed", JK_FIXED},
                         Case{"D6", JK_D6}, Case{"prismatic", JK_PRISMATIC}}) {
        SCOPED_TRACE(c.name);
        crateInFront();
        NodePickObject* pick = picker(true);
        // The kind and the springs are set before the press because the joint is built from them
        // at that moment.
        pick->setJointKind(c.kind);
        // Springs that are not zero, so the zero stiffness found below shows that the picker
        // leaves them out of the limits.
        pick->settings().twistSpring = 5.0f;
        pick->settings().jointSpring = 5.0f;
        frame(true);
        px::PxJoint* joint = pick->getJoint();
        ASSERT_NE(joint, nullptr);
        EXPECT_FALSE(joint->getConstraintFlags() & px::PxConstraintFlag::ePROJECTION);
        if (auto* revolute = dynamic_cast<px::PxRevoluteJoint*>(joint))
            EXPECT_EQ(revolute->getLimit().stiffness, 0.0f);
        if (auto* prismatic = dynamic_cast<px::PxPrismaticJoint*>(joint))
            EXPECT_EQ(prismatic->getLimit().stiffness, 0.0f);
        if (auto* d6 = dynamic_cast<px::PxD6Joint*>(joint)) {
            EXPECT_EQ(d6->getLinearLimit().value, 1.0f) << "set though every motion is free";
            EXPECT_EQ(d6->getLinearLimit().stiffness, 0.0f);
        }
        // Let go before the scene is emptied, so the next pass starts with the action up and its
        // first frame is a new press.
        frame(false);
        smgr()->getRootSceneNode()->removeAll();
        m_camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 0, 0), vector3df(0, 0, 100));
        smgr()->setActiveCamera(m_camera);
    }
}

TEST_F(NodePickObjectTest, StaticObjectsAreNeverGrabbed)
{
    PhysicsObject* pillar = box(vector3df(0, 0, 10), vector3df(1, 1, 1), "Static", true);
    NodePickObject* pick = picker(true);
    frame(true);
    EXPECT_EQ(pick->getJoint(), nullptr);
    EXPECT_EQ(pick->getSelectedObject(), nullptr);
    // Puts the pillar in as the last hit by hand, past the ray, so that createGrabJoint has to
    // refuse it by its own check.
    nodePickQueryFilter().lastHitObject.set(pillar);
    EXPECT_FALSE(pick->createGrabJoint()) << "not even when asked directly";
    EXPECT_EQ(pick->getJoint(), nullptr);
}

TEST_F(NodePickObjectTest, AReleaseWhileTheSceneStepsWaitsForTheStepToEnd)
{
    // The scene steps on a worker, held by a gate so that the step is surely under way.
    struct Gate : px::PxBaseTask
    {
        // Blocks the thread that runs it until the promise is set. A future can be taken from a
        // promise once, so a gate serves for one run.
        void run() override { open.get_future().wait(); }
        const char* getName() const override { return "gate"; }
        // Empty because the gate lives on the test's stack and must not be freed by the
        // dispatcher.
        void release() override {}
        std::promise<void> open;
    };
    // The objects' pointer is cleared before the physics is started anew with a worker, and set
    // again from m_physics afterwards, so that the objects made below use the manager now in
    // place.
    setObjectPhysicsManager(nullptr);
    start(1);
    setObjectPhysicsManager(m_physics.get());
    crateInFront();
    NodePickObject* pick = picker(true);
    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    warmUp();
    Gate gate;
    // Submitted ahead of the step, so the worker is already taken when the simulation's own tasks
    // arrive.
    m_physics->getDispatcher()->submitTask(gate);
    m_physics->accumulateStep(step());
    m_physics->beginSimulation();
    ASSERT_TRUE(m_physics->isSimulating());
    // A physics scene may not be changed while it steps. The picker forgets its joint at once, and
    // the real release waits as one deferred entry until the results are fetched.
    pick->disableJoint();
    EXPECT_EQ(pick->getJoint(), nullptr);
    EXPECT_EQ(m_physics->getDeferredCount(), 1u) << "held until the fetch";
    // Opened before the fetch, which waits for the step: the other way round, the fetch would wait
    // for a worker that waits for the gate.
    gate.open.set_value();
    m_physics->fetchSimulation(true);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
}

TEST_F(NodePickObjectTest, AHiddenPickerLetsGoAndPicksNothing)
{
    crateInFront();
    NodePickObject* pick = picker(true);
    frame(true);
    ASSERT_NE(pick->getJoint(), nullptr);
    // Hiding by itself is not checked here. The following frame has the action still held, and
    // letting go must win over it.
    pick->setVisible(false);
    frame(true);
    EXPECT_EQ(pick->getJoint(), nullptr);
    EXPECT_EQ(pick->getGrabbedObject(), nullptr);
    EXPECT_EQ(pick->getHoveredObject(), nullptr) << "an update before hiding left nothing hovered";
}

TEST_F(NodePickObjectTest, APickerInsideASubLevelHidesAfterLoading)
{
    auto* sub = new SubLevelObject(smgr()->getRootSceneNode(), smgr(), -1);
    sub->drop();
    auto* inner = new NodePickObject(sub, smgr(), -1);
    inner->drop();
    irr::io::IAttributes* in = attributes();
    // Both pickers read the same attributes, so the parent is what makes the difference: the one
    // under the sub-level turns invisible, the one under the root stays visible.
    inner->deserializeAttributes(in);
    EXPECT_FALSE(inner->isVisible());

    NodePickObject* outer = picker(false);
    outer->deserializeAttributes(in);
    EXPECT_TRUE(outer->isVisible());
}

TEST_F(NodePickObjectTest, AFileCannotStartAPickerHolding)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(true);
    irr::io::IAttributes* in = attributes();
    in->addBool("JointEnabled", true);
    // Read as a level load reads it: the value is stored, nothing is built.
    runState().runtimeActive = false;
    pick->deserializeAttributes(in);
    runState().runtimeActive = true;
    // The stored flag must not claim a grab, for there is no joint behind it. If it did, the press
    // below could be taken for one that is already holding.
    EXPECT_FALSE(pick->getJointEnabledFlag());
    frame(true);
    EXPECT_EQ(pick->getGrabbedObject(), crate) << "a press still grabs";
}

TEST_F(NodePickObjectTest, APickerWritesNoJointedObjects)
{
    PhysicsObject* crate = crateInFront();
    NodePickObject* pick = picker(true);
    frame(false);
    ASSERT_EQ(pick->getHoveredObject(), crate);
    irr::io::IAttributes* out = attributes();
    irr::io::SAttributeReadWriteOptions options;
    options.Flags = irr::io::EARWF_FOR_FILE;
    pick->serializeAttributes(out, &options);
    // These belong to joints placed in a level. A picker's joint comes and goes with the action,
    // so they stay out of what is written.
    for (const char* name : {"ObjectID1", "ObjectID2", "CollideJointedObjects"})
        EXPECT_FALSE(out->existsAttribute(name)) << name;
    EXPECT_TRUE(out->getAttributeAsBool("AllowPhysicalGrab"));
    EXPECT_TRUE(out->existsAttribute("SelectedNode")) << "what is hovered, while the game runs";

    auto* copy = static_cast<NodePickObject*>(pick->clone());
    EXPECT_TRUE(copy->getAllowPhysicalGrab());
    EXPECT_EQ(copy->getJointKind(), JK_SPHERICAL);
}

TEST_F(NodePickObjectTest, OnlyTheCurrentPickerClearsTheProgramWidePointer)
{
    NodePickObject* first = picker(false);
    NodePickObject* second = picker(false);
    // Each new picker takes over the pointer, so the last one made is current.
    EXPECT_EQ(NodePickObject::current(), second);
    first->remove();
    EXPECT_EQ(NodePickObject::current(), second) << "an older picker going leaves the current one";
    second->remove();
    EXPECT_EQ(NodePickObject::current(), nullptr);
}

TEST_F(NodePickObjectTest, ARayAlongTheDragPlaneKeepsTheLastTarget)
{
    // The plane lies at Z 10 and faces along Z. A ray to (50, 0, 100) reaches it after a tenth of
    // its way, at X 5. A ray along X never does, so the call returns false and leaves the target
    // at (7, 7, 7), a value that no hit here would give.
    const irr::core::plane3df facing(vector3df(0, 0, 10), vector3df(0, 0, 1));
    struct Case
    {
        const char* name;
        vector3df start, end;
        bool meets;
        vector3df expected;
    };
    const Case cases[] = {
        {"straight at it", {0, 0, 0}, {0, 0, 100}, true, {0, 0, 10}},
        {"slanted", {0, 0, 0}, {50, 0, 100}, true, {5, 0, 10}},
        {"along it", {0, 0, 0}, {100, 0, 0}, false, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vector3df target(7, 7, 7);
        EXPECT_EQ(NodePickObject::intersectRay(c.start, c.end, facing, target), c.meets);
        EXPECT_TRUE(target.equals(c.expected)) << target.X << " " << target.Y << " " << target.Z;
    }
}

TEST_F(NodePickObjectTest, ASteadyPickingFrameAllocatesNothing)
{
    PhysicsObject* crate = crateInFront();
    box(vector3df(3, 0, 40), vector3df(1, 1, 1), "Static");
    NodePickObject* pick = picker(true);
    // The first frames make the grab and let buffers grow to their size; what is counted
    // afterwards is the steady state.
    for (int i = 0; i < 5; ++i)
        frame(true);
    ASSERT_NE(pick->getJoint(), nullptr) << "holding";
    ASSERT_EQ(pick->getHoveredObject(), crate);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        // The picker is called directly and not through frame, so that allocations by the input or
        // the physics step are not counted. The tick makes each round a new frame, and
        // updatePicking is the second caller within it.
        runState().tick.fire();
        pick->OnAnimate(0);
        pick->updatePicking(0);
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace
