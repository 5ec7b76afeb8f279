#include "CharacterMoveSupport.h"
#include "CharacterTestSupport.h"
#include "CountingNew.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterServices.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <IAnimatedMeshSceneNode.h>
#include <ISkinnedMesh.h>

#include <map>

using namespace irr;
using core::vector3df;

namespace {

class UpdatedCharacter : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    using CharacterObject::m_controller;
    using CharacterObject::m_controllerActive;
    using CharacterObject::m_meshControlled;
    using CharacterObject::m_playerControlled;
    using CharacterObject::m_steeringVelocity;
};

// A state that counts its steps.
class CountingState : public StateInterface
{
public:
    void enter(CharacterObject*) override {}
    void execute(CharacterObject*) override { ++steps; }
    int steps = 0;
};

class CharacterAfterPhysicsTest : public chartest::CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        m_clock.setFrameDelta(globalPhysicsStep);
    }
    void TearDown() override
    {
        characterServices() = CharacterServices();
        CharacterFixture::TearDown();
    }
    UpdatedCharacter* load(const std::function<void(io::IAttributes*)>& fill)
    {
        return loadCharacter<UpdatedCharacter>(fill);
    }
    // A controller of the physics manager's, handed to the character as its own would be,
    // unless it made its own when its body was built.
    void giveController(UpdatedCharacter* character)
    {
        if (character->m_controller)
            return;
        character->m_controller = m_physics->createController(character->getPhysicsUserData(),
                                                              character->getAbsolutePosition(), vector3df(1, 2, 1), 1);
        ASSERT_NE(character->m_controller, nullptr);
    }

    // A figure of three joints, built in code: a root at the hips, a spine and the spine's top.
    // With spineTop false the top joint is called otherwise. The top leans by `lean` between
    // frame 0 and frame 10.
    scene::ISkinnedMesh* makeSkeleton(bool spineTop, const vector3df& lean)
    {
        scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        scene::ISkinnedMesh::SJoint* root = mesh->addJoint();
        root->Name = "Figure_ROOT";
        root->LocalMatrix.setTranslation(vector3df(0, 1, 0));
        scene::ISkinnedMesh::SJoint* spine = mesh->addJoint(root);
        spine->Name = "Spine";
        spine->LocalMatrix.setTranslation(vector3df(0, 1, 0));
        scene::ISkinnedMesh::SJoint* top = mesh->addJoint(spine);
        top->Name = spineTop ? "Spine_Top" : "Head";
        top->LocalMatrix.setTranslation(vector3df(0, 1, 0));
        // The lean holds from frame 10 on; the last key lies past it so that frame 10 is shown.
        for (auto [frame, offset] : {std::pair{0.0f, vector3df(0, 1, 0)}, std::pair{10.0f, vector3df(0, 1, 0) + lean},
                                     std::pair{20.0f, vector3df(0, 1, 0) + lean}}) {
            scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(top);
            key->frame = frame;
            key->position = offset;
        }
        mesh->finalize();
        return mesh;
    }
    scene::IAnimatedMeshSceneNode* dress(CharacterObject* character, scene::ISkinnedMesh* mesh)
    {
        scene::IAnimatedMeshSceneNode* node = smgr()->addAnimatedMeshSceneNode(mesh, character);
        node->setName("MeshNode");
        mesh->drop();
        node->updateAbsolutePosition();
        return node;
    }
    // The capsule's axis (its shape's X) and centre in the world.
    static void capsuleOf(px::PxRigidDynamic* body, vector3df& centre, vector3df& axis)
    {
        px::PxShape* shape = nullptr;
        body->getShapes(&shape, 1);
        const px::PxTransform world = body->getGlobalPose() * shape->getLocalPose();
        centre = convertVec3(world.p);
        axis = convertVec3(world.q.rotate(px::PxVec3(1, 0, 0)));
    }

    test::FrameClock m_clock;
};

void fillDynamicCapsule(io::IAttributes* a, const vector3df& at)
{
    a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    a->addEnum("BoundType", "Capsule", boundTypeLiterals);
    a->addFloat("Radius", 0.5f);
    a->addFloat("Height", 2.0f);
    a->addVector3d("Position", at);
    a->addBool("DisableGravity", true);
}

TEST_F(CharacterAfterPhysicsTest, AMeshControlledFiguresCapsuleFollowsItsSkeleton)
{
    const vector3df at(4, 0, -2);
    UpdatedCharacter* character = load([&](io::IAttributes* a) { fillDynamicCapsule(a, at); });
    px::PxRigidDynamic* body = character->getRigidDynamic();
    ASSERT_NE(body, nullptr);
    giveController(character);
    character->m_controllerActive = false;
    character->m_meshControlled = true;
    scene::IAnimatedMeshSceneNode* node = dress(character, makeSkeleton(true, vector3df(1, 0, 0)));

    struct Case
    {
        f32 frame;
        vector3df top; // the spine top, in the figure's frame
    };
    for (const Case& c : {Case{0.0f, vector3df(0, 3, 0)}, Case{10.0f, vector3df(1, 3, 0)}}) {
        node->setCurrentFrame(c.frame);
        character->updateCharacter();
        vector3df centre, axis;
        capsuleOf(body, centre, axis);
        const vector3df root = at + vector3df(0, 1, 0);
        const vector3df top = at + c.top;
        EXPECT_TRUE(centre.equals((root + top) / 2.0f, 1e-4f)) << c.frame << ": " << centre.X << " " << centre.Y;
        const vector3df along = (top - root).normalize();
        EXPECT_NEAR(std::fabs(axis.dotProduct(along)), 1.0f, 1e-4f) << c.frame;
    }
}

TEST_F(CharacterAfterPhysicsTest, WithoutASpineTopTheCapsuleStandsUprightAtTheRoot)
{
    const vector3df at(-3, 2, 5);
    UpdatedCharacter* character = load([&](io::IAttributes* a) { fillDynamicCapsule(a, at); });
    px::PxRigidDynamic* body = character->getRigidDynamic();
    ASSERT_NE(body, nullptr);
    giveController(character);
    character->m_controllerActive = false;
    character->m_meshControlled = true;
    scene::IAnimatedMeshSceneNode* node = dress(character, makeSkeleton(false, vector3df(1, 0, 0)));
    node->setCurrentFrame(10.0f);
    character->updateCharacter();

    vector3df centre, axis;
    capsuleOf(body, centre, axis);
    // Not aimed at the world's origin: upright, at the root.
    EXPECT_TRUE(centre.equals(at + vector3df(0, 1, 0), 1e-4f)) << centre.X << " " << centre.Y << " " << centre.Z;
    EXPECT_NEAR(std::fabs(axis.Y), 1.0f, 1e-4f);
}

TEST_F(CharacterAfterPhysicsTest, HiddenOrSimulatedCharactersRunNoState)
{
    UpdatedCharacter* character = load([](io::IAttributes*) {});
    giveController(character);
    CountingState counting;
    character->getMovementMachine().setCurrentState(&counting);

    character->updateCharacter();
    EXPECT_EQ(counting.steps, 1);

    // Hidden: no state step, and no speed.
    character->m_steeringVelocity = vector3df(1, 0, 0);
    character->setVisible(false);
    character->updateCharacter();
    EXPECT_EQ(counting.steps, 1);
    EXPECT_EQ(character->getCharacterVelocity(), vector3df(0, 0, 0));
    EXPECT_EQ(character->m_steeringVelocity, vector3df(0, 0, 0));
    // Carried off while hidden, as an action moves it: its body's record follows the node, so
    // that a switch to Dynamic measures no flight from where it was.
    character->setPosition(vector3df(7, 3, -4));
    character->updateAbsolutePosition();
    character->updateCharacter();
    EXPECT_TRUE(character->getRecordedPosition().equals(vector3df(7, 3, -4), 1e-4f));
    character->setVisible(true);

    // Moved by the simulation: the physics moves it, its state stands still.
    character->setPhysicsState(PS_DYNAMIC);
    character->updateCharacter();
    EXPECT_EQ(counting.steps, 1);
    character->getMovementMachine().setCurrentState(nullptr);
}

TEST_F(CharacterAfterPhysicsTest, NoTimeMeansNoSpeedRatherThanADivision)
{
    UpdatedCharacter* character = load([](io::IAttributes*) {});
    giveController(character);
    m_clock.setFrameDelta(0.0f);
    character->updateCharacter();
    const vector3df v = character->getCharacterVelocity();
    EXPECT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
    EXPECT_EQ(v, vector3df(0, 0, 0));
}

TEST_F(CharacterAfterPhysicsTest, APlayerControlledCharacterJumpsOncePerPressAndWalksFromAStop)
{
    std::map<s32, f32> actions;
    characterServices().playerActionValue = [&actions](s32 action) { return actions[action]; };
    UpdatedCharacter* character = load([](io::IAttributes*) {});
    giveController(character);
    character->m_playerControlled = true;
    character->setState(CS_PLAYER_STOPPED, false);

    // Walk input starts walking in the same step.
    actions[12] = 1.0f;
    character->updateCharacter();
    EXPECT_EQ(character->getStateId(), CS_PLAYER_WALKING);
    actions[12] = 0.0f;

    // A press jumps at once; holding does not jump again.
    actions[16] = 1.0f;
    character->updateCharacter();
    EXPECT_EQ(character->getMovementMachine().getCurrentState(), PlayerJumpState::getInstance());
    character->setState(CS_PLAYER_WALKING, false);
    for (int i = 0; i < 30; ++i)
        character->updateCharacter();
    EXPECT_EQ(character->getStateId(), CS_PLAYER_WALKING);
    EXPECT_NE(character->getMovementMachine().getCurrentState(), PlayerJumpState::getInstance());

    // Released and pressed again while long in the air: no jump.
    actions[16] = 0.0f;
    character->updateCharacter();
    character->getMotor().airborne = true;
    character->getMotor().airTime = 0.5f;
    actions[16] = 1.0f;
    character->updateCharacter();
    EXPECT_NE(character->getMovementMachine().getCurrentState(), PlayerJumpState::getInstance());
}

} // namespace

namespace {

using CharacterAfterPhysicsGroundTest = chartest::CharacterMoveFixture;

// The whole post-physics step on real Bullet: a stopped character dropped above the ground
// falls through its state's motor step, lands, and the node follows the controller.
TEST_F(CharacterAfterPhysicsGroundTest, AStoppedCharacterFallsLandsAndTheNodeFollowsTheController)
{
    flatGround();
    chartest::TestCharacter* c = character({2, 4, 1});
    ASSERT_NE(c->getController(), nullptr);
    c->setState(CS_STOPPED, false);
    bool moved = false;
    float fastest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        tick(1);
        c->updateCharacter();
        moved = moved || c->hasPositionChanged();
        fastest = std::min(fastest, c->getCharacterVelocity().Y);
    }
    EXPECT_TRUE(moved);
    EXPECT_LT(fastest, -5.0f);
    EXPECT_FALSE(c->getMotor().airborne);
    // The controller's foot is on the ground, the node at its centre.
    EXPECT_NEAR(c->getFootPosition().Y, 0.0f, 0.15f);
    EXPECT_TRUE(c->getAbsolutePosition().equals(c->getControllerPosition(), 1e-4f));
    EXPECT_NEAR(c->getAbsolutePosition().X, 2.0f, 1e-3f);
    EXPECT_NEAR(c->getCharacterVelocity().getLength(), 0.0f, 0.5f);
    EXPECT_EQ(c->getStateId(), CS_STOPPED);
    // The simulated body waits at the node for a switch to Dynamic.
    ASSERT_NE(c->getRigidDynamic(), nullptr);
    EXPECT_TRUE(convertVec3(c->getRigidDynamic()->getGlobalPose().p).equals(c->getAbsolutePosition(), 1e-4f));
    // Standing still: the node no longer moves.
    c->updateCharacter();
    EXPECT_FALSE(c->hasPositionChanged());
}

} // namespace

namespace {

TEST_F(CharacterAfterPhysicsGroundTest, ATiltedNodeStandsAboveTheFootAlongItsOwnUp)
{
    flatGround();
    chartest::TestCharacter* c = character({0, 1.2f, 0});
    c->setState(CS_STOPPED, false);
    for (int i = 0; i < 30; ++i) {
        tick(1);
        c->updateCharacter();
    }
    struct Case
    {
        float degrees;
        bool byFoot;
    };
    // About 8 degrees is where the node stops counting as upright.
    for (const Case& k : {Case{5.0f, false}, Case{20.0f, true}, Case{0.0f, false}}) {
        c->setRotation(irr::core::vector3df(0, 0, k.degrees));
        c->updateAbsolutePosition();
        c->updateCharacter();
        c->updateAbsolutePosition();
        const vector3df up = c->getNodeUpDirection();
        EXPECT_EQ(c->getUprightFactor() < 0.99f, k.byFoot) << k.degrees;
        const vector3df expected =
            k.byFoot ? c->getFootPosition() + up * c->getFootDistance() : c->getControllerPosition();
        EXPECT_TRUE(c->getAbsolutePosition().equals(expected, 1e-3f)) << k.degrees;
    }
}

} // namespace

namespace {

// A steady step of standing and walking figures asks the heap for nothing.
TEST_F(CharacterAfterPhysicsGroundTest, ASteadyUpdateAllocatesNothing)
{
    flatGround();
    chartest::TestCharacter* standing = character({0, 1.1f, 0});
    chartest::TestCharacter* walking = character({3, 1.1f, 0});
    standing->setState(CS_STOPPED, false);
    walking->setState(CS_WALKING, false);
    for (int i = 0; i < 60; ++i) {
        tick(1);
        standing->updateCharacter();
        walking->updateCharacter();
    }
    std::size_t allocations = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 60; ++i) {
        tick(1);
        const std::size_t before = countedAllocations();
        standing->updateCharacter();
        walking->updateCharacter();
        allocations += countedAllocations() - before;
    }
    EXPECT_EQ(allocations, 0u);
}

} // namespace
