// A physics object's animation over the null driver: the joint limit of GPU skinning, the
// joint matrices the shader gets, the frame settings down a chain of followers, and the
// skinned triangle selector posed by a worker job on a mesh of its own.
#include "PhysicsBodyFixture.h"

// controlMeshBone
#include "animators/AnimatorServices.h"
#include "animators/ControlMeshBoneAnimator.h"

#include "core/Random.h"
#include "core/jobs/WorkerPool.h"
#include "physics/PhysicsObjectLook.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshCache.h>
#include <ISkinnedMesh.h>
#include <ITriangleSelector.h>

#include <gtest/gtest.h>

#include "CountingNew.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;

namespace {

// These tests run physics object animation against small skinned meshes built in code. Each mesh
// is entered in the mesh cache under a content path, so an object given that path picks it up with
// no file behind it. A test then sets frames through the object or directly on its mesh node,
// poses the skeleton, and reads back joint matrices or frame numbers. The look services are shared
// state that decides between GPU and CPU skinning, so they are set after the base set-up and reset
// before the base tear-down.
class PhysicsObjectAnimationTest : public phystest::PhysicsBodyFixture
{
protected:
    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        // Assigning a default-made value clears whatever an earlier test put in the services, so a
        // test starts from GPU skinning and nothing else.
        objectLookServices() = ObjectLookServices();
        objectLookServices().gpuSkinning = [] { return true; };
    }
    void TearDown() override
    {
        objectLookServices() = ObjectLookServices();
        PhysicsBodyFixture::TearDown();
    }

    // A one-triangle mesh whose joints each hold a vertex; joint 0 rises by 5 from frame 0
    // to lastFrame. Entered in the mesh cache under the name.
    scene::ISkinnedMesh* cacheSkinnedMesh(const std::string& name, u32 joints, f32 lastFrame = 10.0f)
    {
        // The caller owns one reference to the new mesh, given up at the end of this method once
        // the cache has taken its own.
        scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        for (int i = 0; i < 3; ++i)
            buffer->Vertices_Standard.push_back(
                video::S3DVertex(i == 1 ? 1.f : 0.f, i == 2 ? 1.f : 0.f, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
        for (u16 i = 0; i < 3; ++i)
            buffer->Indices.push_back(i);
        for (u32 j = 0; j < joints; ++j) {
            scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(nullptr);
            joint->Name = ("Joint" + std::to_string(j)).c_str();
            scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
            weight->buffer_id = 0;
            // The modulo wraps the joints round the three vertices: of 70 joints, joints 0, 3, 6
            // up to 69 all weight vertex 0. With fewer than three joints some vertices carry no
            // weight.
            weight->vertex_id = j % 3;
            weight->strength = 1.0f;
            if (j == 0) {
                // The first key keeps its default position, the origin, so the joint's height at a
                // frame is 5 * frame / lastFrame. With lastFrame 20, frame 10 gives 2.5.
                mesh->addPositionKey(joint)->frame = 0.0f;
                scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
                key->frame = lastFrame;
                key->position = core::vector3df(0, 5, 0);
            }
        }
        // Joints, weights and keys have to be complete before this call, which prepares the mesh
        // for animation from them.
        mesh->finalize();
        smgr()->getMeshCache()->addMesh(name.c_str(), mesh);
        // The cache keeps the mesh alive from here on; the returned pointer is good for as long as
        // the cache holds it.
        mesh->drop();
        return mesh;
    }

    PhysicsObject* objectWithMesh(const char* path, const core::vector3df& at = core::vector3df())
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The root node, as parent, holds the object, so the pointer stays usable until the object
        // is removed from the scene.
        object->drop();
        object->setPosition(at);
        // No frame has been run yet, so the absolute transformation is brought up to date by hand;
        // joint positions asked for in world space depend on it.
        object->updateAbsolutePosition();
        object->setMeshFileName(path);
        // The animation is set up last because it works on the mesh node that the file name brings
        // in.
        object->setUpAnimation();
        return object;
    }
    static scene::IAnimatedMeshSceneNode* nodeOf(PhysicsObject* object)
    {
        // The cast is unchecked: it holds only for objects whose mesh node is an animated one, as
        // with the skinned meshes used here.
        return static_cast<scene::IAnimatedMeshSceneNode*>(object->getMeshNode());
    }
};

TEST_F(PhysicsObjectAnimationTest, SixtyNineJointsSkinOnTheGpuSeventyOnTheCpu)
{
    for (const u32 joints : {69u, 70u}) {
        // A path of its own for each count keeps the second round from finding the first round's
        // mesh in the cache.
        const std::string path = "Content/Anim/Skin" + std::to_string(joints) + ".x";
        scene::ISkinnedMesh* mesh = cacheSkinnedMesh(path, joints);
        // The switch to the CPU is reported while the object loads its mesh and sets up, so the
        // capture has to span that whole call.
        testing::internal::CaptureStdout();
        PhysicsObject* object = objectWithMesh(path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const bool gpu = joints <= 69;
        EXPECT_EQ(object->isGpuSkinned(), gpu) << joints;
        u32 count = 0;
        // The count comes back through the reference. On the CPU path the pointer is null and the
        // count 0, so a caller must check before reading rows.
        const float* rows = object->skinningMatrices(count);
        EXPECT_EQ(count, gpu ? joints : 0u);
        EXPECT_EQ(rows != nullptr, gpu);
        // The shader reads joint numbers from tangent vertices; the engine skins the rest.
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexType() == video::EVT_TANGENTS, gpu) << joints;
        const std::string error = "ERROR: Mesh has too many joints (70/69) and is switching to CPU skinning: " + path;
        EXPECT_EQ(out.find(error) != std::string::npos, !gpu) << out;
        // The flag word is masked down to the skinning bit, so other flags the material may carry
        // do not disturb the comparison.
        EXPECT_EQ(object->getMaterialFlagWord(0) & OSF_SKINNING, gpu ? OSF_SKINNING : 0u) << joints;
    }
}

TEST_F(PhysicsObjectAnimationTest, TheShaderGetsEachJointsPoseAndTheSkeletonEventFires)
{
    // Halfway through the rise: 2.5 up.
    cacheSkinnedMesh("Content/Anim/Rise.x", 2, 20.0f);
    PhysicsObject* object = objectWithMesh("Content/Anim/Rise.x", core::vector3df(10, 0, 0));
    struct Listener
    {
        std::vector<PhysicsObject*> told;
        void onSkeleton(PhysicsObject* o) { told.push_back(o); }
    } listener;
    // A handler is a pair of receiver and member function; the receiver lives on this test's
    // stack.
    object->skeletonAnimated.addHandler(&listener, &Listener::onSkeleton);
    std::vector<PhysicsObject*>& told = listener.told;
    object->setStartFrame(0);
    object->setEndFrame(20);
    object->setCurrentFrame(10);
    // Events raised while the frames were being set are thrown away, so that exactly one is
    // counted for the single call below.
    told.clear();
    object->animateSkeleton();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], object);
    u32 count = 0;
    // Each joint takes 12 floats, three rows of four, so row r and column c of joint j lie at j *
    // 12 + r * 4 + c. The Y shift of joint 0 is at 0 * 12 + 4 + 3 = 7, that of joint 1 at 19.
    const float* rows = object->skinningMatrices(count);
    ASSERT_EQ(count, 2u);
    // Three rows of an affine matrix: joint 0 lifts its vertex by 5, joint 1 stays put.
    EXPECT_NEAR(rows[0 * 12 + 4 + 3], 2.5f, 1e-4f);
    EXPECT_NEAR(rows[0 * 12 + 0], 1.0f, 1e-4f);
    EXPECT_NEAR(rows[1 * 12 + 4 + 3], 0.0f, 1e-4f);
    EXPECT_NEAR(rows[1 * 12 + 5], 1.0f, 1e-4f);
    // Unlike the matrix rows, this position is in world space: the object's own X of 10 joined
    // with the joint's rise of 2.5.
    const core::vector3df joint = object->getSkinningJointPosition(0);
    EXPECT_NEAR(joint.X, 10.0f, 1e-4f);
    EXPECT_NEAR(joint.Y, 2.5f, 1e-4f);
    // A lookup by name answers with the joint's index, or -1 both for an unknown name and for a
    // null mesh.
    EXPECT_EQ(PhysicsObject::findMeshJointIndex(nodeOf(object)->getMesh(), "Joint1"), 1);
    EXPECT_EQ(PhysicsObject::findMeshJointIndex(nodeOf(object)->getMesh(), "Missing"), -1);
    EXPECT_EQ(PhysicsObject::findMeshJointIndex(nullptr, "Joint1"), -1);
}

// controlMeshBone
TEST_F(PhysicsObjectAnimationTest, BoneControllersPoseTheJointsBeforeTheShaderTakesThem)
{
    // The follower plays frame 0 (joint 0 at rest) and copies a source halfway (2.5 up).
    cacheSkinnedMesh("Content/Anim/Held.x", 2, 20.0f);
    PhysicsObject* source = objectWithMesh("Content/Anim/Held.x");
    PhysicsObject* object = objectWithMesh("Content/Anim/Held.x");
    // The destructor resets the shared animator services on every way out of the test, including
    // the early return of a failed ASSERT.
    struct Services
    {
        Services() { phystest::connectBoneControllerServices(); }
        ~Services() { animatorServices() = AnimatorServices(); }
    } services;
    for (PhysicsObject* o : {source, object}) {
        o->setStartFrame(0);
        o->setEndFrame(20);
        // Frames are set at once, not blended into: the blend of the set-up runs out first.
        nodeOf(o)->setTransitionTime(0.0f);
        nodeOf(o)->OnAnimate(1000);
        nodeOf(o)->OnAnimate(3000);
    }
    auto* control = new ControlMeshBoneAnimator(object, smgr());
    control->controlType = ControlMeshBoneAnimator::MATCH_BONE_NAMES;
    control->setSourceObject(source);
    object->addAnimator(control);
    // The object holds the animator after addAnimator, which is why the pointer can still be used
    // below.
    control->drop();
    // Adding the animator is not enough to make it a bone controller of the object; its first
    // animateNode call does that.
    EXPECT_FALSE(object->hasBoneControllers());
    control->animateNode(object, 20);
    EXPECT_TRUE(object->hasBoneControllers());

    // The source is posed before the follower, because the follower copies the source's joints as
    // they stand during its own animateSkeleton call. Its own frame 0 would give a rise of 0, so
    // the 2.5 below can only come from the source.
    source->setCurrentFrame(10);
    source->animateSkeleton();
    object->setCurrentFrame(0);
    object->animateSkeleton();
    u32 count = 0;
    const float* rows = object->skinningMatrices(count);
    ASSERT_EQ(count, 2u);
    EXPECT_NEAR(rows[0 * 12 + 4 + 3], 2.5f, 1e-4f);
    // Every frame poses the joints again: a steady one allocates nothing.
    const std::size_t before = countedAllocations();
    // The count was taken after a first full pose, so storage made on that first call is not
    // charged to these three.
    for (int frame = 0; frame < 3; ++frame)
        object->animateSkeleton();
    // Where allocations cannot be counted the check is skipped, as it would prove nothing.
    if (allocationCountingAvailable())
        EXPECT_EQ(countedAllocations() - before, 0u);
    // Switched off, the object's own animation shows again.
    control->setEnabled(false);
    object->animateSkeleton();
    rows = object->skinningMatrices(count);
    EXPECT_NEAR(rows[0 * 12 + 4 + 3], 0.0f, 1e-4f);
}

TEST_F(PhysicsObjectAnimationTest, UnsetFramesPlayTheWholeAnimation)
{
    cacheSkinnedMesh("Content/Anim/Forty.x", 1, 40.0f);
    PhysicsObject* object = objectWithMesh("Content/Anim/Forty.x");
    // With no frames set, the loop runs from 0 to the frame of the mesh's last key, 40 here.
    EXPECT_EQ(object->getStartFrame(), 0);
    EXPECT_EQ(object->getEndFrame(), 40);
    // A spawn frame outside the loop starts at the loop's start.
    object->setSpawnFrame(100);
    // The spawn frame is checked against the loop when the animation is set up, so 100, beyond 0
    // to 40, is replaced only by this second call.
    object->setUpAnimation();
    EXPECT_EQ(object->getSpawnFrame(), 0);
}

TEST_F(PhysicsObjectAnimationTest, AResetStartsAtTheSpawnFrameOrAtARandomFrameOfTheLoop)
{
    cacheSkinnedMesh("Content/Anim/Reset.x", 1, 60.0f);
    PhysicsObject* object = objectWithMesh("Content/Anim/Reset.x");
    object->setStartFrame(10);
    object->setEndFrame(50);
    object->setSpawnFrame(20);
    // The node is moved away to 45 first, so finding it at 20 shows that the reset moved it.
    nodeOf(object)->setCurrentFrame(45);
    object->resetAnimation();
    EXPECT_FLOAT_EQ(nodeOf(object)->getFrameNr(), 20.0f);
    EXPECT_EQ(nodeOf(object)->getAutomaticCulling(), scene::EAC_OFF);
    // A fixed seed makes the random frames below the same on each run.
    seedRandom(5);
    // A spawn frame of -1 asks for a random frame between the start and end frames, here 10 to 50.
    object->setSpawnFrame(-1);
    std::vector<f32> frames;
    for (int i = 0; i < 8; ++i) {
        object->resetAnimation();
        frames.push_back(nodeOf(object)->getFrameNr());
        EXPECT_GE(frames.back(), 10.0f);
        EXPECT_LE(frames.back(), 50.0f);
    }
    // A reset stuck on one frame would pass the range checks; a lowest and highest that differ
    // rule that out.
    EXPECT_NE(*std::min_element(frames.begin(), frames.end()), *std::max_element(frames.begin(), frames.end()));
}

TEST_F(PhysicsObjectAnimationTest, FrameSettingsWalkDownTheChain)
{
    cacheSkinnedMesh("Content/Anim/Chain.x", 1, 60.0f);
    PhysicsObject* a = objectWithMesh("Content/Anim/Chain.x");
    PhysicsObject* b = objectWithMesh("Content/Anim/Chain.x");
    PhysicsObject* c = objectWithMesh("Content/Anim/Chain.x");
    a->setAnimationFollower(b);
    b->setAnimationFollower(c);
    testing::internal::CaptureStdout();
    // With a followed by b and b by c, this link would close a ring and the walk down the chain
    // would have no end. It is refused, and c keeps no follower.
    c->setAnimationFollower(a); // would loop back to c
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: An animation follower"), std::string::npos);
    EXPECT_EQ(c->getAnimationFollower(), nullptr);

    // The settings are given to the head alone; b and c must receive them through the chain.
    a->setAnimFps(12.0f);
    a->setStartFrame(5);
    a->setEndFrame(20);
    a->setLoopMode(false);
    for (PhysicsObject* o : {a, b, c}) {
        EXPECT_FLOAT_EQ(nodeOf(o)->getAnimationSpeed(), 12.0f);
        EXPECT_EQ(nodeOf(o)->getStartFrame(), 5);
        EXPECT_EQ(nodeOf(o)->getEndFrame(), 20);
        EXPECT_FALSE(nodeOf(o)->getLoopMode());
    }
    // A node that already shows the frame ends the walk there.
    b->setCurrentFrame(12);
    // This goes to the node and not through the object, so c now shows 7 while b shows 12. Setting
    // a to 12 stops at b and leaves c at 7; setting 15 finds no match at b and reaches c.
    nodeOf(c)->setCurrentFrame(7);
    a->setCurrentFrame(12);
    EXPECT_FLOAT_EQ(nodeOf(a)->getFrameNr(), 12.0f);
    EXPECT_FLOAT_EQ(nodeOf(c)->getFrameNr(), 7.0f);
    a->setCurrentFrame(15);
    EXPECT_FLOAT_EQ(nodeOf(c)->getFrameNr(), 15.0f);
    // A follower that goes leaves the chain.
    b->remove();
    // The link is cleared, not joined on to c, so a holds no pointer to the removed object.
    EXPECT_EQ(a->getAnimationFollower(), nullptr);
}

TEST_F(PhysicsObjectAnimationTest, AnimationSourcesFollowTheContentPathRule)
{
    cacheSkinnedMesh("Content/Anim/Own.x", 2);
    PhysicsObject* object = objectWithMesh("Content/Anim/Own.x");
    // One character means the mesh's own clips.
    object->setUseAnimationFrom("x");
    EXPECT_EQ(object->getAnimationMesh(), nodeOf(object)->getMesh());
    testing::internal::CaptureStdout();
    // A path that is allowed but cannot be loaded is still kept as the setting, while the
    // animation mesh becomes null.
    object->setUseAnimationFrom("Content/Anim/Missing.x");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Could not find animated mesh for: "), std::string::npos) << out;
    EXPECT_EQ(object->getAnimationMesh(), nullptr);
    testing::internal::CaptureStdout();
    // A path that climbs out of the content folder is refused before it is stored: the message
    // names the setting and the earlier path stays.
    object->setUseAnimationFrom("../../etc/passwd");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("UseAnimationFrom"), std::string::npos) << out;
    EXPECT_STREQ(object->getUseAnimationFrom(), "Content/Anim/Missing.x");
}

TEST_F(PhysicsObjectAnimationTest, TheSelectorJobPosesAPrivateCopyNeverTheDrawnMesh)
{
    WorkerPool pool;
    // Skinned on the CPU, the drawn mesh's vertices would show any pose the job gave it.
    objectLookServices().gpuSkinning = [] { return false; };
    PhysicsObject* object = objectWithMesh("Content/Models/Demo/Stalk.x");
    scene::IAnimatedMeshSceneNode* node = nodeOf(object);
    ASSERT_TRUE(node);
    ASSERT_TRUE(object->createSkinnedTriangleSelector());
    EXPECT_FALSE(object->createSkinnedTriangleSelector()); // one per object
    // The selector works from a second mesh node with a mesh of its own, which is what lets a job
    // pose it without touching the drawn one.
    auto* copyNode = static_cast<scene::IAnimatedMeshSceneNode*>(object->getSkinnedSelectorNode());
    ASSERT_TRUE(copyNode);
    EXPECT_STREQ(copyNode->getName(), "SkinnedTriangleSelectorMeshNode");
    EXPECT_TRUE(copyNode->isDebugObject());
    EXPECT_NE(copyNode->getMesh(), node->getMesh());
    scene::ITriangleSelector* selector = object->getSkinnedSelector();
    ASSERT_GT(selector->getTriangleCount(), 0);

    // Finds the topmost point of the selector's triangles and returns its squared distance from
    // the Y axis, not its height. A bowing stalk moves its tip sideways, so this value grows with
    // the bend.
    auto highest = [selector] {
        std::vector<core::triangle3df> triangles(static_cast<std::size_t>(selector->getTriangleCount()));
        s32 n = 0;
        // The array is sized by the selector's triangle count beforehand; n receives how many were
        // really written, and only those are read.
        selector->getTriangles(triangles.data(), static_cast<s32>(triangles.size()), n);
        f32 top = -1e9f, side = 0.0f;
        for (s32 i = 0; i < n; ++i)
            for (const core::vector3df& p : {triangles[i].pointA, triangles[i].pointB, triangles[i].pointC})
                if (p.Y > top) {
                    top = p.Y;
                    side = p.X * p.X + p.Z * p.Z;
                }
        return side;
    };
    const f32 upright = highest();
    // The drawn mesh's vertices as the shader gets them: untouched by the job.
    scene::IMeshBuffer* drawn = node->getMesh()->getMesh(0)->getMeshBuffer(0);
    std::vector<core::vector3df> before;
    for (u32 i = 0; i < drawn->getVertexCount(); ++i)
        before.push_back(drawn->getPosition(i));

    // The stalk bows in its second range.
    node->setFrameLoop(40, 60);
    // Only the drawn node's frame is set here. The copy must take it over through the job, which
    // the frame check after the flush confirms.
    node->setCurrentFrame(50);
    ASSERT_TRUE(object->postSkinnedSelectorJob());
    // The pending flag stays up from the posting until the flush below, even if a worker has
    // already done its share.
    EXPECT_TRUE(object->isJobPending());
    pool.flushQueue0();
    EXPECT_FALSE(object->isJobPending());
    EXPECT_FLOAT_EQ(copyNode->getFrameNr(), 50.0f);
    EXPECT_GT(highest(), upright + 0.01f);
    // The positions are compared exactly, since vertices nobody wrote to cannot differ even by
    // rounding.
    for (u32 i = 0; i < drawn->getVertexCount(); ++i)
        EXPECT_EQ(drawn->getPosition(i), before[i]) << i;
}

} // namespace
