// controlMeshBone over real skinned meshes built in code (null driver): joints that follow
// objects, with and without a blend, joints that copy another skeleton by name, giving the
// joints back to the animation, the stored joint list, and objects that go while held.
#include "animators/ControlMeshBoneAnimator.h"
#include "animators/AnimatorFactory.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TransformUtils.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include "AnimatorTestLevel.h"

#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace irr;

namespace {

using test::TypedObject;

// Compares the upper-left 3x3 part element by element and ignores the translation. Scale is not
// divided out, so matrices that may be scaled go through unscaled() first.
bool sameTurn(const core::matrix4& a, const core::matrix4& b, f32 tolerance = 1e-3f)
{
    // Four elements make a row, so the loops visit 0 to 2, 4 to 6 and 8 to 10 and skip the fourth
    // column and the last row.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a[i * 4 + j] - b[i * 4 + j]) > tolerance)
                return false;
    return true;
}

// The matrix starts as the identity, so the result holds a rotation with no translation and no
// scale.
core::matrix4 turn(const core::vector3df& degrees)
{
    core::matrix4 m;
    m.setRotationDegrees(degrees);
    return m;
}

// The rotation part of a matrix with its scale divided out.
core::matrix4 unscaled(const core::matrix4& m) { return turn(m.getRotationDegrees()); }

// Same rotation: q and -q name one turn.
bool sameRotation(const core::quaternion& a, const core::quaternion& b, f32 tolerance = 1e-4f)
{
    // Needs unit quaternions, whose dot product is the cosine of half the angle between the turns.
    // The default tolerance accepts about 1.6 degrees.
    return std::fabs(std::fabs(a.dotProduct(b)) - 1.f) <= tolerance;
}

// For a unit quaternion the conjugate is the opposite turn.
core::quaternion conjugate(const core::quaternion& q) { return core::quaternion(-q.X, -q.Y, -q.Z, q.W); }

// Replaces the shared animator services with functions that record their calls in the fixture, and
// builds figures with real joints. A test describes the animator in an attribute set, hands it to
// control(), and drives it with step() or by firing the running tick itself.
class ControlMeshBoneTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
        AnimatorServices& s = animatorServices();
        // The first animated mesh among the direct children counts as the object's mesh; an object
        // without one gives null. Meshes nested deeper are not found.
        s.getMeshNode = [](SceneObject* object) -> scene::ISceneNode* {
            for (scene::ISceneNode* child : object->getChildren())
                if (child->getType() == scene::ESNT_ANIMATED_MESH)
                    return child;
            return nullptr;
        };
        // These functions capture the fixture, so they must not outlive it; TearDown() puts empty
        // services back.
        s.runBoneControllers = [this](SceneObject* object) { marked.push_back(object); };
        s.updateSkinningMatrices = [this](SceneObject*) { ++skinningUpdates; };
        s.attachMeshNode = [this](SceneObject* source, SceneObject* follower) {
            attachedTo = source;
            attachedFollower = follower;
        };
    }
    void TearDown() override
    {
        // Objects go first, while the services their animators may call are still in place. The
        // services are reset next, because they point into this fixture, and the base class closes
        // the level last.
        root()->removeAll();
        animatorServices() = AnimatorServices();
        AnimatorTestLevel::TearDown();
    }

    // A chain of joints, each 2 above its parent (the first at the origin), each holding one
    // vertex of a triangle. The second joint's animation leans it 40 degrees over frames 0 to 10.
    scene::ISkinnedMesh* makeMesh(const std::vector<std::string>& names)
    {
        // The new mesh carries a creation reference that passes to the caller, who has to drop it.
        scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        // The vertices lie at heights 0, 2 and 4, the same heights as the first three joints of
        // the chain.
        for (int i = 0; i < 3; ++i)
            buffer->Vertices_Standard.push_back(
                video::S3DVertex(static_cast<f32>(i), 2.f * i, 0, 0, 0, 1, 0xFFFFFFFF, 0, 0));
        for (u16 i = 0; i < 3; ++i)
            buffer->Indices.push_back(i);
        scene::ISkinnedMesh::SJoint* parent = nullptr;
        for (u32 j = 0; j < names.size(); ++j) {
            scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(parent);
            joint->Name = names[j].c_str();
            // Offsets are relative to the parent joint, so the heights add up along the chain: 0,
            // 2, then 4.
            const core::vector3df offset(0, j == 0 ? 0.f : 2.f, 0);
            joint->LocalMatrix.setTranslation(offset);
            scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
            weight->buffer_id = 0;
            // The index wraps round, so a chain of more than three joints still names a vertex
            // that exists: a fourth joint would share vertex 0.
            weight->vertex_id = j % 3;
            weight->strength = 1.f;
            // Both position keys hold the same offset, so the animation never shifts a joint. Only
            // the second joint's rotation differs between the keys: 0.7 radians is about 40
            // degrees.
            for (f32 frame : {0.f, 10.f}) {
                scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
                key->frame = frame;
                key->position = offset;
                scene::ISkinnedMesh::SRotationKey* spin = mesh->addRotationKey(joint);
                spin->frame = frame;
                spin->rotation = core::quaternion(core::vector3df(j == 1 && frame > 0.f ? 0.7f : 0.f, 0, 0));
            }
            // The next joint hangs below this one, which makes a chain and not a set of siblings.
            // Moving a joint therefore moves those after it.
            parent = joint;
        }
        // The skinned mesh has to be finalized after its joints, weights and keys are in place and
        // before a scene node uses it.
        mesh->finalize();
        return mesh;
    }

    // A physics object at the position whose "MeshNode" child shows a mesh of those joints.
    SceneObject* addFigure(s32 id, const std::vector<std::string>& names, const core::vector3df& at = core::vector3df())
    {
        // The parent holds its own reference, so the creation reference can go at once. The
        // returned pointer stays usable until the figure is removed from the tree.
        auto* figure = new TypedObject(root(), smgr(), id, SOT_PHYSICS);
        figure->drop();
        figure->setPosition(at);
        scene::ISkinnedMesh* mesh = makeMesh(names);
        auto* node = new AnimatedMeshSceneNode(mesh, figure, smgr());
        node->setName("MeshNode");
        node->drop();
        // The node keeps the mesh alive from here on, as the parent keeps the node.
        mesh->drop();
        // No frame is drawn here, so the absolute transforms have to be brought up to date by hand
        // before a test or the animator reads them.
        updateAbsolutePositionTree(figure);
        return figure;
    }
    // Applies the same search as the getMeshNode service. The cast holds because addFigure()
    // creates the animated mesh children as AnimatedMeshSceneNode.
    static AnimatedMeshSceneNode* meshOf(SceneObject* figure)
    {
        for (scene::ISceneNode* child : figure->getChildren())
            if (child->getType() == scene::ESNT_ANIMATED_MESH)
                return static_cast<AnimatedMeshSceneNode*>(child);
        return nullptr;
    }
    // Attaches the animator first and then loads its attributes. The set is taken over and
    // released on return, so a test cannot use it again after passing it in.
    ControlMeshBoneAnimator* control(SceneObject* figure, test::AttributeSetPtr in)
    {
        auto* a = attach(figure, new ControlMeshBoneAnimator(figure, smgr()));
        a->deserializeAttributes(in.get());
        return a;
    }
    static test::AttributeSetPtr attributes() { return test::AttributeSetPtr(createAttributeSet()); }
    // One enabled step of the figure's animators, then the Game's running tick.
    void step(SceneObject* figure)
    {
        // The step of 0.02 s matches the 20 ms added to the clock. The animator's step comes
        // before the tick because the first one subscribes the animator to it; in this order a
        // single call already reaches the joint update.
        run(figure, 1, 0.02f, m_clockMs);
        m_clockMs += 20;
        runState().runningTick.fire();
    }

    // Objects handed to the runBoneControllers service, in call order. Repeats are kept, so a
    // second call for one figure would show.
    std::vector<SceneObject*> marked;
    int skinningUpdates = 0;
    SceneObject* attachedTo = nullptr;
    SceneObject* attachedFollower = nullptr;
    // Runs on across steps, so successive calls to step() never hand the animators an earlier
    // time.
    u32 m_clockMs = 0;
};

// The joints sit at heights 0, 2 and 4. Their indices 0 to 2 correspond to attribute names
// numbered from 1.
const std::vector<std::string> kFigureJoints = {"Root", "Spine", "Head"};

TEST_F(ControlMeshBoneTest, TheFactoryMakesItByNameAndType)
{
    auto* factory = new AnimatorFactory(smgr(), false);
    SceneObject* node = addObject(nullptr, 1);
    scene::ISceneNodeAnimator* byName = factory->createSceneNodeAnimator("controlMeshBone", node);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getType(), 1010);
    // The cast checks the class itself, which the type number alone would not prove.
    EXPECT_NE(dynamic_cast<ControlMeshBoneAnimator*>(byName), nullptr);
    byName->drop();
    factory->drop();
}

TEST_F(ControlMeshBoneTest, MatrixToQuaternionIsTheConjugateOfTheEngines)
{
    // Half turns are the hard cases: the trace of the rotation part is 1 + 2 * cos(180) = -1 and
    // the quaternion's W is 0, so a formula that divides by W fails there. The 179.9 degree entry
    // comes close to the same spot.
    const core::vector3df rotations[] = {
        {0, 0, 0},       {90, 0, 0},    {0, 90, 0},        {0, 0, 90},   {180, 0, 0},
        {0, 180, 0},     {0, 0, 180},   {179.9f, 0.1f, 0}, {30, 60, 90}, {170, -45, 10},
        {-120, 200, 33}, {45, 180, 45}, {0, 179, 179},     {-90, 0, 0},  {12, -170, 175},
    };
    for (const core::vector3df& r : rotations) {
        const core::matrix4 m = turn(r);
        const core::quaternion q = ControlMeshBoneAnimator::matrixToQuaternion(m);
        const core::quaternion engine(m);
        // Unit length is checked first because sameRotation() means nothing for quaternions of
        // another length.
        EXPECT_NEAR(q.dotProduct(q), 1.f, 1e-5f) << r.X << " " << r.Y << " " << r.Z;
        EXPECT_TRUE(sameRotation(q, conjugate(engine))) << r.X << " " << r.Y << " " << r.Z;
        // And back to degrees naming the same turn.
        EXPECT_TRUE(sameTurn(turn(ControlMeshBoneAnimator::quaternionToDegrees(q)), m))
            << r.X << " " << r.Y << " " << r.Z;
    }
}

TEST_F(ControlMeshBoneTest, MatricesWithoutARotationGiveTheIdentity)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case
    {
        const char* name;
        // An index from 0 up names the one element to spoil. -1 clears the whole matrix, and -2
        // puts the value on the diagonal with zeros elsewhere.
        int element;
        f32 value;
    };
    const Case cases[] = {
        {"NaN on the diagonal", 0, nan}, {"NaN off the diagonal", 6, nan},
        {"infinite diagonal", 5, inf},   {"minus infinity", 10, -inf},
        {"all zero", -1, 0.f},           {"overflowing", -2, 3e38f},
    };
    for (const Case& c : cases) {
        // Starting from a real rotation makes sure that the identity comes from rejecting the
        // matrix, not from the matrix having been the identity already.
        core::matrix4 m = turn(core::vector3df(30, 40, 50));
        if (c.element >= 0) {
            m[c.element] = c.value;
        } else {
            for (int i = 0; i < 16; ++i)
                m[i] = c.element == -1 ? 0.f : (i % 5 == 0 ? c.value : 0.f);
        }
        const core::quaternion q = ControlMeshBoneAnimator::matrixToQuaternion(m);
        // Finite components are checked apart from the rotation, since one NaN or infinity would
        // spread into each transform built from the result.
        EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y) && std::isfinite(q.Z) && std::isfinite(q.W)) << c.name;
        EXPECT_NEAR(q.dotProduct(q), 1.f, 1e-5f) << c.name;
        if (c.element != -2) // a huge scale still names the identity turn
            EXPECT_TRUE(sameRotation(q, core::quaternion())) << c.name;
    }
}

TEST_F(ControlMeshBoneTest, JointsFollowTheirObjectsFullyOrHalfway)
{
    struct Case
    {
        f32 blend;
        // When false, the first target is put exactly on the first joint, so the figure itself has
        // no reason to move.
        bool firstMoves; // the first joint's object stands away from the joint
    };
    const Case cases[] = {{1.f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        SceneObject* figure = addFigure(10, kFigureJoints, core::vector3df(1, 0, 0));
        const core::vector3df targets[] = {c.firstMoves ? core::vector3df(4, 1, 2) : core::vector3df(),
                                           core::vector3df(3, 5, -1), core::vector3df(-2, 7, 3)};
        const core::vector3df turns[] = {{0, 45, 0}, {30, 0, 10}, {-20, 100, 0}};
        // Position and orientation come from separate objects, ids 20 to 22 and 30 to 32, so a
        // mix-up of the two lists would show in the result.
        test::AttributeSetPtr in = attributes();
        in->addBool("Enabled", true);
        in->addFloat("BlendAmount", c.blend);
        in->addInt("JointCount", 3);
        for (s32 i = 0; i < 3; ++i) {
            SceneObject* target = addObject(nullptr, 20 + i);
            SceneObject* orient = addObject(nullptr, 30 + i);
            target->setPosition(targets[i]);
            orient->setRotation(turns[i]);
            target->updateAbsolutePosition();
            orient->updateAbsolutePosition();
            // Attribute names count from 1 while the loop counts from 0: JointPhysicsObjectID1
            // holds id 20 and JointPhysicsObjectID3 holds id 22.
            in->addInt(("JointPhysicsObjectID" + std::to_string(i + 1)).c_str(), 20 + i);
            in->addInt(("OrientPhysicsObjectID" + std::to_string(i + 1)).c_str(), 30 + i);
        }
        // Registration waits until the objects exist, and comes before the animator has to find
        // them by id.
        registerAll();
        AnimatedMeshSceneNode* mesh = meshOf(figure);
        // In control mode the joints are posed from outside, so the poses recorded next are not
        // replaced by the animation.
        mesh->setJointMode(scene::EJUOR_CONTROL);
        updateAbsolutePositionTree(figure);
        core::vector3df before[3];
        core::matrix4 turnBefore[3];
        for (u32 i = 0; i < 3; ++i) {
            // The blend starts from these poses, so they have to be recorded before the animator
            // moves anything.
            before[i] = mesh->getJointNode(i)->getAbsolutePosition();
            turnBefore[i] = unscaled(mesh->getJointNode(i)->getAbsoluteTransformation());
        }
        // Halfway, the first target stands where the first joint is, so nothing is carried.
        if (!c.firstMoves) {
            SceneObject* first = findObjectById(20, 0, nullptr);
            first->setPosition(before[0]);
            first->updateAbsolutePosition();
        }

        ControlMeshBoneAnimator* a = control(figure, std::move(in));
        step(figure);
        ASSERT_TRUE(a->isHooked());
        for (u32 i = 0; i < 3; ++i) {
            scene::IBoneSceneNode* joint = mesh->getJointNode(i);
            // A child's absolute transform builds on its parent's, so the joints are refreshed in
            // order from the root down.
            joint->updateAbsolutePosition();
            const core::vector3df target = i == 0 && !c.firstMoves ? before[0] : targets[i];
            // With the figure at x = 1 the second joint starts at (1, 2, 0). Half the way to (3,
            // 5, -1) is (2, 3.5, -0.5), even though its parent joint is posed as well; a full
            // blend lands on the target.
            const core::vector3df expected = before[i] + (target - before[i]) * c.blend;
            EXPECT_TRUE(joint->getAbsolutePosition().equals(expected, 1e-3f))
                << "blend " << c.blend << " joint " << i << ": " << joint->getAbsolutePosition().X << " "
                << joint->getAbsolutePosition().Y << " " << joint->getAbsolutePosition().Z;
            core::quaternion blended;
            // The expected turn uses the engine's own quaternion conversions and not
            // matrixToQuaternion(), so an error in that function cannot cancel itself out here.
            // The last argument makes nearly equal turns blend linearly.
            blended.slerp(core::quaternion(turnBefore[i]), core::quaternion(turn(turns[i])), c.blend, 0.05f);
            core::matrix4 expectedTurn;
            blended.getMatrix(expectedTurn, core::vector3df());
            EXPECT_TRUE(sameTurn(unscaled(joint->getAbsoluteTransformation()), expectedTurn))
                << "blend " << c.blend << " joint " << i;
        }
        // The first joint carries the object along.
        EXPECT_TRUE(figure->getAbsolutePosition().equals(c.firstMoves ? targets[0] : core::vector3df(1, 0, 0), 1e-3f))
            << "blend " << c.blend;
        EXPECT_EQ(mesh->getJointMode(), scene::EJUOR_CONTROL);
        // Joints placed in world space can lie far from the mesh's own box, so the mesh must not
        // be culled by that box.
        EXPECT_EQ(mesh->getAutomaticCulling(), scene::EAC_OFF);
        // The next case uses the same ids again, so the objects of this one have to go first.
        root()->removeAll();
        marked.clear();
    }
}

TEST_F(ControlMeshBoneTest, TheFirstStepHooksOnceAndMarksThePhysicsObject)
{
    SceneObject* figure = addFigure(10, kFigureJoints);
    test::AttributeSetPtr in = attributes();
    in->addBool("Enabled", true);
    ControlMeshBoneAnimator* a = control(figure, std::move(in));
    // Counted after loading the attributes and before the first step, so the difference is what
    // the steps add.
    const u64 handlers = runState().runningTick.getHandlerCount();
    step(figure);
    step(figure);
    EXPECT_TRUE(a->isHooked());
    // Two steps add one handler. A second one would run the joint update twice per tick.
    EXPECT_EQ(runState().runningTick.getHandlerCount(), handlers + 1);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], figure);
    // The animator goes with its node, and its handler with it.
    root()->removeAll();
    // A handler left behind would call into the destroyed animator when the tick fires below.
    EXPECT_EQ(runState().runningTick.getHandlerCount(), handlers);
    runState().runningTick.fire();
}

TEST_F(ControlMeshBoneTest, TheWrittenJointCountIsTheMeshsAfterAStep)
{
    struct Case
    {
        // The count as loaded, which may fall short of or exceed the three joints of the mesh.
        s32 read;
        u32 idsRead;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {7, 7}};
    for (const Case& c : cases) {
        SceneObject* figure = addFigure(10, kFigureJoints);
        test::AttributeSetPtr in = attributes();
        in->addBool("Enabled", true);
        in->addInt("JointCount", c.read);
        // No objects have these ids. They still have to survive the write, because what is stored
        // is the id and not the object found for it.
        for (u32 i = 0; i < c.idsRead; ++i)
            in->addInt(("JointPhysicsObjectID" + std::to_string(i + 1)).c_str(), 100 + static_cast<s32>(i));
        ControlMeshBoneAnimator* a = control(figure, std::move(in));
        step(figure);
        test::AttributeSetPtr out = attributes();
        a->serializeAttributes(out.get());
        EXPECT_EQ(out->getAttributeAsInt("JointCount"), 3) << "read " << c.read;
        for (u32 i = 0; i < 3; ++i) {
            // Missing entries are filled with 0 and surplus ones dropped: a count of 1 gives 100,
            // 0, 0, and a count of 7 gives 100, 101, 102.
            const s32 expected = i < c.idsRead ? 100 + static_cast<s32>(i) : 0;
            EXPECT_EQ(out->getAttributeAsInt(("JointPhysicsObjectID" + std::to_string(i + 1)).c_str()), expected);
            EXPECT_TRUE(out->existsAttribute(("OrientPhysicsObjectID" + std::to_string(i + 1)).c_str()));
        }
        EXPECT_FALSE(out->existsAttribute("JointPhysicsObjectID4"));
        // These two belong to the other control type and are left out while the joints follow a
        // list of objects.
        EXPECT_FALSE(out->existsAttribute("AnimatedObjectID"));
        EXPECT_FALSE(out->existsAttribute("MoveMeshNode"));
        root()->removeAll();
    }
}

TEST_F(ControlMeshBoneTest, AttributesSurviveAWriteAndAClone)
{
    struct Case
    {
        const c8* type;
        bool writesJoints;
    };
    const Case cases[] = {{"Multiple Nodes", true}, {"Match Bone Names", false}};
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        test::AttributeSetPtr in = attributes();
        // Both cases load the attributes of both control types, so what is absent from the output
        // was left out because of the type and not for lack of a value.
        in->addEnum("ControlType", c.type, ControlMeshBoneAnimator::controlTypeLiterals);
        in->addFloat("BlendAmount", 0.25f);
        in->addString("AnimatedObjectID", "7");
        in->addBool("MoveMeshNode", true);
        in->addInt("JointCount", 2);
        // Each list gets one id, at different places. The gaps must read as 0 and come out again
        // as 0.
        in->addInt("JointPhysicsObjectID1", 5);
        in->addInt("OrientPhysicsObjectID2", 6);
        in->addBool("RestoreAnimationOnDisable", true);
        auto* a = attach(node, new ControlMeshBoneAnimator(node, smgr()));
        a->deserializeAttributes(in.get());
        // Set before cloning, so that a copied switch would show up as true in the clone.
        a->updateOutsideGame = true;
        auto* copy = static_cast<ControlMeshBoneAnimator*>(a->createClone(node));
        // The original and the clone pass the same checks, so a field that the clone misses fails
        // here just like one lost in writing.
        for (ControlMeshBoneAnimator* x : {a, copy}) {
            test::AttributeSetPtr out = attributes();
            x->serializeAttributes(out.get());
            EXPECT_STREQ(out->getAttributeAsEnumeration("ControlType"), c.type);
            EXPECT_FLOAT_EQ(out->getAttributeAsFloat("BlendAmount"), 0.25f);
            EXPECT_TRUE(out->getAttributeAsBool("RestoreAnimationOnDisable"));
            EXPECT_EQ(out->existsAttribute("JointCount"), c.writesJoints) << c.type;
            EXPECT_EQ(out->existsAttribute("AnimatedObjectID"), !c.writesJoints) << c.type;
            EXPECT_EQ(out->existsAttribute("MoveMeshNode"), !c.writesJoints) << c.type;
            if (c.writesJoints) {
                EXPECT_EQ(out->getAttributeAsInt("JointPhysicsObjectID1"), 5);
                EXPECT_EQ(out->getAttributeAsInt("JointPhysicsObjectID2"), 0);
                EXPECT_EQ(out->getAttributeAsInt("OrientPhysicsObjectID1"), 0);
                EXPECT_EQ(out->getAttributeAsInt("OrientPhysicsObjectID2"), 6);
            } else {
                EXPECT_EQ(out->getAttributeAsString("AnimatedObjectID"), "7");
                EXPECT_TRUE(out->getAttributeAsBool("MoveMeshNode"));
            }
        }
        EXPECT_FALSE(copy->updateOutsideGame) << "owner-set switches are not cloned";
        copy->drop();
        // A set without the float and the enumeration keeps them; the rest read as defaults.
        test::AttributeSetPtr sparse = attributes();
        a->deserializeAttributes(sparse.get());
        EXPECT_FLOAT_EQ(a->blendAmount, 0.25f);
        // The kept type is seen through its index: 0 for "Multiple Nodes" and 1 for "Match Bone
        // Names".
        EXPECT_EQ(a->controlType, c.writesJoints ? 0 : 1);
        EXPECT_FALSE(a->restoreAnimationOnDisable);
        EXPECT_EQ(a->jointCount, 0);
        root()->removeAll();
    }
}

TEST_F(ControlMeshBoneTest, AFilesJointCountIsCapped)
{
    struct Case
    {
        s32 read;
        s32 kept;
        bool warned;
    };
    // 256 is the largest count taken as it is; one more is cut back to it with a warning. Two
    // billion shows that the limit applies before the lists are sized, and a negative count
    // becomes 0.
    const Case cases[] = {{256, 256, false}, {257, 256, true}, {2000000000, 256, true}, {-4, 0, true}};
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        auto* a = attach(node, new ControlMeshBoneAnimator(node, smgr()));
        test::AttributeSetPtr in = attributes();
        in->addInt("JointCount", c.read);
        // Lies beyond the limit, so it must not stretch the list; the size check below covers
        // this.
        in->addInt("JointPhysicsObjectID300", 9);
        a->deserializeAttributes(in.get());
        EXPECT_EQ(a->jointCount, c.kept) << c.read;
        EXPECT_EQ(a->getJointObjectIds().size(), static_cast<size_t>(c.kept)) << c.read;
        bool warned = false;
        // The message has to begin the log line and quote the count as read, not the count kept.
        // The number also stops a warning about another count from being taken for this one.
        for (const std::string& line : log())
            warned =
                warned
                || line.find("Warning: controlMeshBone JointCount " + std::to_string(c.read) + " is out of range") == 0;
        EXPECT_EQ(warned, c.warned) << c.read;
        root()->removeAll();
    }
}

TEST_F(ControlMeshBoneTest, ANumberThatIsNoNumberLeavesTheBlendAlone)
{
    SceneObject* node = addObject(nullptr, 1);
    auto* a = attach(node, new ControlMeshBoneAnimator(node, smgr()));
    for (f32 bad : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()}) {
        // Set again for each bad number, so each round shows by itself that the earlier blend is
        // kept.
        a->blendAmount = 0.75f;
        test::AttributeSetPtr in = attributes();
        in->addFloat("BlendAmount", bad);
        a->deserializeAttributes(in.get());
        EXPECT_FLOAT_EQ(a->blendAmount, 0.75f);
    }
}

TEST_F(ControlMeshBoneTest, JointLoopsStopAtTheMeshsJointCount)
{
    // Five pairs read for a three-joint mesh, posed before any step could refresh the count.
    SceneObject* figure = addFigure(10, kFigureJoints);
    test::AttributeSetPtr in = attributes();
    in->addBool("Enabled", true);
    in->addInt("JointCount", 5);
    for (s32 i = 0; i < 5; ++i) {
        SceneObject* target = addObject(nullptr, 20 + i);
        target->setPosition(core::vector3df(0, static_cast<f32>(i), 5));
        target->updateAbsolutePosition();
        in->addInt(("JointPhysicsObjectID" + std::to_string(i + 1)).c_str(), 20 + i);
    }
    registerAll();
    ControlMeshBoneAnimator* a = control(figure, std::move(in));
    // Called directly in place of a step, so the stored count is still 5 when the joints are
    // posed. The loop has to stop at the mesh's own three joints.
    a->onEnable();
    AnimatedMeshSceneNode* mesh = meshOf(figure);
    scene::IBoneSceneNode* head = mesh->getJointNode(2);
    head->updateAbsolutePosition();
    // The third joint gets the third target, at (0, 2, 5). The fourth and fifth pairs have no
    // joint and are passed over.
    EXPECT_TRUE(head->getAbsolutePosition().equals(core::vector3df(0, 2, 5), 1e-3f));
    EXPECT_EQ(mesh->getJointCount(), 3u);
}

TEST_F(ControlMeshBoneTest, ObjectsThatGoAreNotRead)
{
    SceneObject* figure = addFigure(10, kFigureJoints);
    test::AttributeSetPtr in = attributes();
    in->addBool("Enabled", true);
    in->addInt("JointCount", 3);
    for (s32 i = 0; i < 3; ++i) {
        SceneObject* target = addObject(nullptr, 20 + i);
        target->setPosition(core::vector3df(static_cast<f32>(i), 1, 1));
        target->updateAbsolutePosition();
        in->addInt(("JointPhysicsObjectID" + std::to_string(i + 1)).c_str(), 20 + i);
        // One object may give both the position and the turn of a joint. When it goes, both
        // references are affected at once.
        in->addInt(("OrientPhysicsObjectID" + std::to_string(i + 1)).c_str(), 20 + i);
    }
    registerAll();
    control(figure, std::move(in));
    step(figure);
    AnimatedMeshSceneNode* mesh = meshOf(figure);
    scene::IBoneSceneNode* spine = mesh->getJointNode(1);
    spine->updateAbsolutePosition();
    const core::vector3df placed = spine->getAbsolutePosition();
    EXPECT_TRUE(placed.equals(core::vector3df(1, 1, 1), 1e-3f));
    // The second joint's object goes: that joint is left where it was, the others follow.
    findObjectById(21, 0, nullptr)->remove();
    // The third object moves, so the tick has visible work to do. Without this, an update that
    // stopped at the lost object would look the same as one that went on.
    SceneObject* third = findObjectById(22, 0, nullptr);
    third->setPosition(core::vector3df(9, 9, 9));
    third->updateAbsolutePosition();
    // The tick alone drives the update here; the animator is already subscribed from the step
    // above.
    runState().runningTick.fire();
    spine->updateAbsolutePosition();
    // The first joint keeps its target, so the parent does not shift this joint either and its
    // absolute position can be compared directly.
    EXPECT_TRUE(spine->getAbsolutePosition().equals(placed, 1e-3f));
    scene::IBoneSceneNode* head = mesh->getJointNode(2);
    head->updateAbsolutePosition();
    EXPECT_TRUE(head->getAbsolutePosition().equals(core::vector3df(9, 9, 9), 1e-3f));
}

TEST_F(ControlMeshBoneTest, TheRuntimeGatesTheJointUpdate)
{
    struct Case
    {
        bool runtime;
        bool outsideGame;
        bool enabled;
        bool follows;
    };
    // The figure follows when the animator is enabled and either the runtime is on or
    // updateOutsideGame is set. The last two rows show that the switch replaces the runtime but
    // that the runtime does not replace being enabled.
    const Case cases[] = {
        {true, false, true, true}, {false, false, true, false}, {false, true, true, true}, {true, false, false, false}};
    for (const Case& c : cases) {
        SceneObject* figure = addFigure(10, kFigureJoints);
        SceneObject* target = addObject(nullptr, 20);
        target->setPosition(core::vector3df(0, 0, 8));
        target->updateAbsolutePosition();
        registerAll();
        test::AttributeSetPtr in = attributes();
        in->addBool("Enabled", true);
        in->addInt("JointCount", 1);
        in->addInt("JointPhysicsObjectID1", 20);
        ControlMeshBoneAnimator* a = control(figure, std::move(in));
        a->updateOutsideGame = c.outsideGame;
        step(figure);
        // The step has already carried the figure to its target. Moving it back to the origin
        // means that the next tick alone decides the outcome.
        figure->setPosition(core::vector3df());
        updateAbsolutePositionTree(figure);
        m_runtime = c.runtime;
        a->setEnabled(c.enabled);
        runState().runningTick.fire();
        // Restored before the next case, whose first step runs with the runtime on.
        m_runtime = true;
        // The first joint carries the whole figure, so the figure's own position tells whether the
        // update ran.
        EXPECT_EQ(figure->getPosition().equals(core::vector3df(0, 0, 8), 1e-3f), c.follows)
            << c.runtime << c.outsideGame << c.enabled;
        root()->removeAll();
    }
}

TEST_F(ControlMeshBoneTest, SwitchingOffGivesTheJointsBackOnlyWhenAsked)
{
    for (bool restore : {true, false}) {
        SceneObject* figure = addFigure(10, kFigureJoints);
        SceneObject* target = addObject(nullptr, 21);
        target->setPosition(core::vector3df(6, 0, 0));
        target->updateAbsolutePosition();
        registerAll();
        test::AttributeSetPtr in = attributes();
        in->addBool("Enabled", true);
        in->addInt("JointCount", 2);
        // Only the second joint has an object. The first stays at the origin, which makes the
        // second joint's local position equal to the world position of its target.
        in->addInt("JointPhysicsObjectID2", 21);
        in->addBool("RestoreAnimationOnDisable", restore);
        ControlMeshBoneAnimator* a = control(figure, std::move(in));
        step(figure);
        AnimatedMeshSceneNode* mesh = meshOf(figure);
        scene::IBoneSceneNode* spine = mesh->getJointNode(1);
        const core::vector3df controlled = spine->getPosition();
        ASSERT_TRUE(controlled.equals(core::vector3df(6, 0, 0), 1e-3f));

        a->setEnabled(false);
        // The tick after switching off is where a joint update would still happen if the enabled
        // state were not respected.
        runState().runningTick.fire();
        if (restore) {
            // The mesh animates its joints (the physics object does this every frame).
            mesh->animateJoints(false);
            EXPECT_EQ(mesh->getTransitionTimeMs(), 100u);
            EXPECT_TRUE(spine->getPosition().equals(controlled, 1e-3f)) << "the blend starts at the last pose";
            // 50 of the 100 ms have passed, so X lies somewhere between 6 and 0. The bounds are
            // wide on purpose: they prove a blend in progress, not its exact curve.
            run(figure, 1, 0.05f, m_clockMs);
            mesh->animateJoints(false);
            const core::vector3df halfway = spine->getPosition();
            EXPECT_GT(halfway.X, 0.1f);
            EXPECT_LT(halfway.X, 5.9f);
            // Brings the total to 120 ms, past the end of the transition. The joint is back at its
            // keyed offset, 2 above its parent.
            run(figure, 1, 0.07f, m_clockMs + 50);
            mesh->animateJoints(false);
            EXPECT_TRUE(spine->getPosition().equals(core::vector3df(0, 2, 0), 1e-3f)) << "the animation's own pose";
        } else {
            EXPECT_EQ(mesh->getJointMode(), scene::EJUOR_CONTROL);
            EXPECT_EQ(mesh->getTransitionTimeMs(), 0u);
            // Several more animator steps go by to show that, without the restore, nothing brings
            // the animation's pose back later.
            run(figure, 3, 0.05f, m_clockMs);
            EXPECT_TRUE(mesh->getJointNode(1)->getPosition().equals(core::vector3df(6, 0, 0), 1e-3f))
                << "drawing keeps the last pose";
        }
        root()->removeAll();
    }
}

// ---- Match Bone Names ------------------------------------------------------------------------

class MatchBoneNamesTest : public ControlMeshBoneTest
{
protected:
    // A source skeleton that has Root and Spine but a Tail for a Head, posed by hand.
    SceneObject* addSource(s32 id)
    {
        // Spine is at index 2 here but at index 1 in the follower. Copying by index would give the
        // follower's Spine the Tail's pose, so the order tells the two ways apart.
        SceneObject* source = addFigure(id, {"Root", "Tail", "Spine"}, core::vector3df(5, 0, 5));
        source->setRotation(core::vector3df(0, 90, 0));
        updateAbsolutePositionTree(source);
        AnimatedMeshSceneNode* mesh = meshOf(source);
        // Set before the joints are posed by hand, so the animation does not overwrite them.
        mesh->setJointMode(scene::EJUOR_CONTROL);
        // The unsigned literal selects the lookup by index; a plain 0 could also be read as a null
        // name.
        mesh->getJointNode(0u)->setPosition(core::vector3df(0, 1, 0));
        mesh->getJointNode(2)->setPosition(core::vector3df(0.5f, 3, 0));
        mesh->getJointNode(2)->setRotation(core::vector3df(20, 0, 0));
        return source;
    }
    test::AttributeSetPtr matchAttributes(const c8* source, bool moveMeshNode)
    {
        // No joint ids are given: this control type finds its pairs by name, and the source object
        // is named by an id held as text.
        test::AttributeSetPtr in = attributes();
        in->addBool("Enabled", true);
        in->addEnum("ControlType", "Match Bone Names", ControlMeshBoneAnimator::controlTypeLiterals);
        in->addString("AnimatedObjectID", source);
        in->addBool("MoveMeshNode", moveMeshNode);
        return in;
    }
};

TEST_F(MatchBoneNamesTest, JointsCopyTheSourcesJointsOfTheSameName)
{
    for (bool move : {false, true}) {
        SceneObject* source = addSource(40);
        SceneObject* figure = addFigure(10, kFigureJoints);
        registerAll();
        AnimatedMeshSceneNode* own = meshOf(figure);
        // An odd scale on the follower's own mesh, so that the check for a scale of 1 shows it was
        // reset.
        own->setScale(core::vector3df(3, 3, 3));
        own->setJointMode(scene::EJUOR_CONTROL);
        const core::vector3df headBefore = own->getJointNode(2)->getPosition();
        control(figure, matchAttributes("40", move));
        step(figure);

        EXPECT_EQ(attachedTo, source) << "the source hears of the follower's mesh";
        EXPECT_EQ(attachedFollower, figure);
        // Local positions are compared, not absolute ones: the pose is copied relative to each
        // parent, wherever the two figures stand.
        EXPECT_TRUE(own->getJointNode(0u)->getPosition().equals(core::vector3df(0, 1, 0), 1e-4f));
        EXPECT_TRUE(own->getJointNode(1)->getPosition().equals(core::vector3df(0.5f, 3, 0), 1e-4f));
        EXPECT_TRUE(own->getJointNode(1)->getRotation().equals(core::vector3df(20, 0, 0), 1e-3f));
        EXPECT_TRUE(own->getJointNode(2)->getPosition().equals(headBefore, 1e-4f)) << "no Head in the source";
        EXPECT_TRUE(own->getScale().equals(core::vector3df(1, 1, 1)));
        EXPECT_GE(skinningUpdates, 1);
        // With MoveMeshNode the figure also takes over the source's place and its 90 degree turn;
        // without it only the joints change and the figure stays at the origin.
        if (move) {
            EXPECT_TRUE(figure->getAbsolutePosition().equals(core::vector3df(5, 0, 5), 1e-3f));
            EXPECT_TRUE(sameTurn(unscaled(figure->getAbsoluteTransformation()), turn(core::vector3df(0, 90, 0))));
        } else {
            EXPECT_TRUE(figure->getAbsolutePosition().equals(core::vector3df(), 1e-3f));
        }
        root()->removeAll();
        // The recorded calls are cleared, so the second round cannot pass on what the first one
        // left behind.
        attachedTo = nullptr;
        skinningUpdates = 0;
    }
}

TEST_F(MatchBoneNamesTest, ASourceSetInCodeWinsAndASourceThatGoesStopsTheUpdate)
{
    addSource(40);
    // A single joint named Spine, at index 0 and with a pose of its own: (7, 7, 7) here against
    // (0.5, 3, 0) in source 40. The copied position therefore tells which source was used.
    SceneObject* other = addFigure(41, {"Spine"});
    AnimatedMeshSceneNode* otherMesh = meshOf(other);
    otherMesh->setJointMode(scene::EJUOR_CONTROL);
    otherMesh->getJointNode(0u)->setPosition(core::vector3df(7, 7, 7));
    SceneObject* figure = addFigure(10, kFigureJoints);
    registerAll();
    ControlMeshBoneAnimator* a = control(figure, matchAttributes("40", false));
    a->setSourceObject(other);
    step(figure);
    AnimatedMeshSceneNode* own = meshOf(figure);
    EXPECT_TRUE(own->getJointNode(1)->getPosition().equals(core::vector3df(7, 7, 7), 1e-4f));

    // Both sources go; the joints keep their pose and nothing reads the old meshes.
    other->remove();
    // The source named by id has to go too, or the animator could still find it by that id.
    findObjectById(40, 0, nullptr)->remove();
    // A pose that neither source had, so any copy made by the tick would be visible.
    own->getJointNode(1)->setPosition(core::vector3df(1, 2, 3));
    runState().runningTick.fire();
    EXPECT_TRUE(own->getJointNode(1)->getPosition().equals(core::vector3df(1, 2, 3), 1e-4f));
}

TEST_F(MatchBoneNamesTest, AnInvisibleFollowerIsLeftAlone)
{
    addSource(40);
    SceneObject* figure = addFigure(10, kFigureJoints);
    registerAll();
    figure->setVisible(false);
    ControlMeshBoneAnimator* a = control(figure, matchAttributes("40", false));
    AnimatedMeshSceneNode* own = meshOf(figure);
    own->setJointMode(scene::EJUOR_CONTROL);
    own->getJointNode(1)->setPosition(core::vector3df(1, 2, 3));
    // Enabling poses the joints at once without waiting for a tick, so the visibility check has to
    // hold on this path too.
    a->onEnable();
    EXPECT_TRUE(own->getJointNode(1)->getPosition().equals(core::vector3df(1, 2, 3), 1e-4f));
    // Besides keeping the pose, an invisible follower causes no skinning update.
    EXPECT_EQ(skinningUpdates, 0);
}

} // namespace
