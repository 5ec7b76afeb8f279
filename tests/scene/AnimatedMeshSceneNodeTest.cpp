#include "scene/AnimatedMeshSceneNode.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AnimatedMeshNodeFactory.h"
#include "scene/BoneSceneNode.h"
#include "scene/SkinnedMeshJoints.h"

#include "VectorExpect.h"
#include "common/NullDeviceTest.h"

#include <IMeshBuffer.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// A two-joint stalk: a root joint sliding along +Z over the frames and a tip joint one unit up
// that turns 90 degrees about Z. The two lower vertices follow the root, the two upper the tip.
scene::ISkinnedMesh* makeStalk(scene::ISceneManager* smgr, f32 lastKeyFrame = 10.f)
{
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    const vector3df positions[] = {{-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 2, 0}, {0.5f, 2, 0}};
    for (const vector3df& p : positions)
        buffer->Vertices_Standard.push_back(video::S3DVertex(p, {0, 0, -1}, video::SColor(255, 255, 255, 255), {0, 0}));
    for (u16 i : {0, 2, 1, 1, 2, 3})
        buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();

    scene::ISkinnedMesh::SJoint* root = mesh->addJoint(nullptr);
    root->Name = "Root";
    scene::ISkinnedMesh::SJoint* tip = mesh->addJoint(root);
    tip->Name = "Tip";
    tip->LocalMatrix.setTranslation({0, 1, 0});
    for (u32 v : {0u, 1u}) {
        scene::ISkinnedMesh::SWeight* w = mesh->addWeight(root);
        w->buffer_id = 0;
        w->vertex_id = v;
        w->strength = 1.f;
    }
    for (u32 v : {2u, 3u}) {
        scene::ISkinnedMesh::SWeight* w = mesh->addWeight(tip);
        w->buffer_id = 0;
        w->vertex_id = v;
        w->strength = 1.f;
    }
    for (f32 frame : {0.f, lastKeyFrame}) {
        scene::ISkinnedMesh::SPositionKey* p = mesh->addPositionKey(root);
        p->frame = frame;
        p->position.set(0, 0, frame);
        scene::ISkinnedMesh::SPositionKey* tp = mesh->addPositionKey(tip);
        tp->frame = frame;
        tp->position.set(0, 1, 0);
        scene::ISkinnedMesh::SRotationKey* r = mesh->addRotationKey(tip);
        r->frame = frame;
        r->rotation.set(vector3df(0, 0, frame == 0.f ? 0.f : core::HALF_PI));
    }
    mesh->finalize();
    return mesh;
}

class CountingAnimator : public scene::ISceneNodeAnimator
{
public:
    void animateNode(scene::ISceneNode*, u32) override { ++calls; }
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    int calls = 0;
};

class EndCounter : public scene::IAnimationEndCallBack
{
public:
    void OnAnimationEnd(scene::IAnimatedMeshSceneNode*) override { ++calls; }
    int calls = 0;
};

class AnimatedMeshSceneNodeTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        m_mesh = makeStalk(smgr());
    }
    void TearDown() override
    {
        if (m_mesh)
            m_mesh->drop();
        NullDeviceTest::TearDown();
    }

    AnimatedMeshSceneNode* addNode(scene::IAnimatedMesh* mesh = nullptr)
    {
        auto* node = new AnimatedMeshSceneNode(mesh ? mesh : m_mesh, smgr()->getRootSceneNode(), smgr());
        node->drop(); // the root holds it
        return node;
    }

    scene::ISkinnedMesh* m_mesh = nullptr;
};

TEST_F(AnimatedMeshSceneNodeTest, TakesTheMeshRangeAndClampsFrameLoops)
{
    AnimatedMeshSceneNode* node = addNode();
    const s32 last = static_cast<s32>(m_mesh->getFrameCount()) - 1;
    EXPECT_EQ(node->getStartFrame(), 0);
    EXPECT_EQ(node->getEndFrame(), last);
    EXPECT_EQ(node->getType(), scene::ESNT_ANIMATED_MESH);
    EXPECT_EQ(node->getMaterialCount(), 1u);
    EXPECT_FLOAT_EQ(node->getAnimationSpeed(), 25.f);

    struct Case
    {
        s32 begin, end, start, stop;
    };
    for (const Case& c : {Case{20, 5, 5, last}, Case{2, 4, 2, 4}, Case{-3, 100, 0, last}, Case{7, 7, 7, 7}}) {
        EXPECT_TRUE(node->setFrameLoop(c.begin, c.end));
        EXPECT_EQ(node->getStartFrame(), c.start) << c.begin << ".." << c.end;
        EXPECT_EQ(node->getEndFrame(), c.stop) << c.begin << ".." << c.end;
        EXPECT_FLOAT_EQ(node->getFrameNr(), static_cast<f32>(c.start));
    }
    node->setAnimationSpeed(-10.f);
    node->setFrameLoop(2, 4);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 4.f); // backwards play starts at the end
    EXPECT_EQ(node->addShadowVolumeSceneNode(), nullptr);
    EXPECT_EQ(node->getMD3TagTransformation("tag"), nullptr);
    EXPECT_FALSE(node->setMD2Animation(scene::EMAT_RUN));

    // A skinned mesh without frames (as a damaged cache gives) keeps the range at 0, whatever
    // the loop asks for: the widest range would overflow a clamp to the last frame, -1.
    scene::ISkinnedMesh* empty = smgr()->createSkinnedMesh();
    empty->finalize();
    ASSERT_EQ(empty->getFrameCount(), 0u);
    AnimatedMeshSceneNode* still = addNode(empty);
    for (const Case& c : {Case{5, std::numeric_limits<s32>::max(), 0, 0}, Case{std::numeric_limits<s32>::min(), -1, 0, 0}}) {
        EXPECT_TRUE(still->setFrameLoop(c.begin, c.end));
        EXPECT_EQ(still->getStartFrame(), 0);
        EXPECT_EQ(still->getEndFrame(), 0);
        EXPECT_FLOAT_EQ(still->getFrameNr(), 0.f);
    }
    still->remove();
    empty->drop();
}

TEST_F(AnimatedMeshSceneNodeTest, TimeStampsDriveTheFrameOncePerStamp)
{
    AnimatedMeshSceneNode* node = addNode();
    node->setAnimationSpeed(1000.f); // one frame per ms
    node->setFrameLoop(0, 9);
    auto* counter = new CountingAnimator;
    node->addAnimator(counter);
    counter->drop();

    node->OnAnimate(5000); // only records the stamp
    EXPECT_FLOAT_EQ(node->getFrameNr(), 0.f);
    EXPECT_EQ(counter->calls, 0);
    node->OnAnimate(5004);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 4.f);
    EXPECT_EQ(counter->calls, 1);
    node->OnAnimate(5004); // the same stamp again: nothing at all
    EXPECT_FLOAT_EQ(node->getFrameNr(), 4.f);
    EXPECT_EQ(counter->calls, 1);
    runState().renderOnlyPass = true; // drawing again never animates
    node->OnAnimate(5006);
    runState().renderOnlyPass = false;
    EXPECT_FLOAT_EQ(node->getFrameNr(), 4.f);
    EXPECT_EQ(counter->calls, 1);
    node->OnAnimate(5004); // the stamp is still the last one the tick saw
    EXPECT_FLOAT_EQ(node->getFrameNr(), 4.f);
    node->OnAnimate(10004); // a 5 s pause counts as 17 ms: 4 + 17 = 21 wraps to 0 + 21 mod 9
    EXPECT_FLOAT_EQ(node->getFrameNr(), 3.f);

    node->setAnimationSpeed(-1000.f);
    node->setFrameLoop(0, 9);
    node->OnAnimate(10006); // 9 - 2
    EXPECT_FLOAT_EQ(node->getFrameNr(), 7.f);
    node->OnAnimate(10014); // -1 wraps to 9 - fmod(10, 9)
    EXPECT_FLOAT_EQ(node->getFrameNr(), 8.f);
}

TEST_F(AnimatedMeshSceneNodeTest, OneShotRangeCallsBackOnlyPastItsEnd)
{
    AnimatedMeshSceneNode* node = addNode();
    auto* ends = new EndCounter;
    node->setAnimationEndCallback(ends);
    node->setLoopMode(false);
    node->setAnimationSpeed(1000.f);
    node->setFrameLoop(2, 6);
    node->OnAnimate(100);
    node->OnAnimate(104); // exactly on the end frame
    EXPECT_FLOAT_EQ(node->getFrameNr(), 6.f);
    EXPECT_EQ(ends->calls, 0);
    node->OnAnimate(105);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 6.f);
    EXPECT_EQ(ends->calls, 1);
    node->OnAnimate(106);
    EXPECT_EQ(ends->calls, 2);

    node->setAnimationSpeed(-1000.f);
    node->setFrameLoop(2, 6);
    node->OnAnimate(111);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 2.f);
    EXPECT_EQ(ends->calls, 3);
    node->setAnimationEndCallback(nullptr);
    node->OnAnimate(112);
    EXPECT_EQ(ends->calls, 3);
    ends->drop();
}

TEST_F(AnimatedMeshSceneNodeTest, JointNodesMirrorTheSkeletonAndFollowTheAnimation)
{
    AnimatedMeshSceneNode* node = addNode();
    ASSERT_EQ(node->getJointCount(), 2u);
    scene::IBoneSceneNode* root = node->getJointNode("Root");
    scene::IBoneSceneNode* tip = node->getJointNode(1u);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(node->getJointMode(), scene::EJUOR_READ);
    EXPECT_EQ(root->getParent(), node);
    EXPECT_EQ(tip->getParent(), root);
    EXPECT_STREQ(tip->getName(), "Tip");
    EXPECT_EQ(tip->getBoneIndex(), 1u);
    EXPECT_EQ(node->getJointNode(2u), nullptr);
    EXPECT_EQ(node->getJointNode("Nobody"), nullptr);
    EXPECT_EQ(node->findJoint("Tip"), tip);

    node->setAnimationSpeed(1000.f);
    node->setFrameLoop(0, 10);
    node->OnAnimate(1);
    node->OnAnimate(6); // frame 5: root halfway along Z, tip turned 45 degrees
    expectNear(root->getPosition(), {0, 0, 5});
    expectNear(tip->getPosition(), {0, 1, 0});
    const f32 turned = std::fmod(tip->getRotation().Z + 360.f, 360.f);
    EXPECT_TRUE(std::fabs(turned - 45.f) < 0.1f || std::fabs(turned - 315.f) < 0.1f) << turned;
    expectNear(tip->getAbsolutePosition(), {0, 1, 5});

    // A joint node taken off the animated node leaves an empty entry.
    node->removeChild(root);
    EXPECT_EQ(node->getJointNode(0u), nullptr);
    EXPECT_EQ(node->getJointNode(1u), tip);
    node->OnAnimate(7); // recovering into the remaining entry is still safe
}

TEST_F(AnimatedMeshSceneNodeTest, ControlModeSkinsTheMeshFromTheJointNodes)
{
    AnimatedMeshSceneNode* node = addNode();
    scene::IBoneSceneNode* root = node->getJointNode("Root");
    scene::IBoneSceneNode* tip = node->getJointNode("Tip");
    node->setJointMode(scene::EJUOR_CONTROL);
    root->setPosition({3, 0, 0});
    tip->setPosition({0, 1, 0});
    tip->setRotation({0, 0, 90});
    scene::IMesh* skinned = node->getMeshForCurrentFrame();
    ASSERT_NE(skinned, nullptr);
    scene::IMeshBuffer* mb = skinned->getMeshBuffer(0);

    core::matrix4 tipWorld;
    tipWorld.setTranslation({3, 1, 0});
    core::matrix4 turn;
    turn.setRotationDegrees({0, 0, 90});
    tipWorld *= turn;
    vector3df top(-0.5f, 1, 0); // vertex 2 relative to the tip's rest pose
    tipWorld.transformVect(top);
    expectNear(mb->getPosition(0), {2.5f, 0, 0});
    expectNear(mb->getPosition(2), top);
    EXPECT_TRUE(skinned->getBoundingBox().isPointInside(top));

    // The same pose given in mesh space through global skinning.
    tip->setSkinningSpace(scene::EBSS_GLOBAL);
    tip->setPosition({3, 1, 0});
    node->getMeshForCurrentFrame();
    expectNear(mb->getPosition(2), top);

    // A scale of exactly one is not multiplied in; any other is.
    tip->setSkinningSpace(scene::EBSS_LOCAL);
    tip->setPosition({0, 1, 0});
    tip->setRotation({0, 0, 0});
    tip->setScale({1, 2, 1});
    node->getMeshForCurrentFrame();
    expectNear(mb->getPosition(2), {2.5f, 3, 0});
}

TEST_F(AnimatedMeshSceneNodeTest, RecoverTouchesOnlyTheGivenNodes)
{
    core::array<scene::IBoneSceneNode*> nodes;
    auto* only = new BoneSceneNode(smgr()->getRootSceneNode(), smgr(), 0, 0, "Root");
    nodes.push_back(only);
    m_mesh->animateMesh(10.f, 1.f);
    SkinnedMeshJoints::recoverJointsFromMesh(m_mesh, nodes);
    expectNear(only->getPosition(), {0, 0, 10});
    SkinnedMeshJoints::recoverJointsFromMesh(nullptr, nodes);
    SkinnedMeshJoints::transferJointsToMesh(m_mesh, core::array<scene::IBoneSceneNode*>());
    only->drop();
}

TEST_F(AnimatedMeshSceneNodeTest, TransitionsEaseFromTheSavedPose)
{
    AnimatedMeshSceneNode* node = addNode();
    node->setAnimationSpeed(0.f);
    // The stock loader counts the last key frame as the frame count, so the last frame is 9.
    node->setFrameLoop(9, 9);
    node->animateJoints();
    scene::IBoneSceneNode* root = node->getJointNode("Root");
    expectNear(root->getPosition(), {0, 0, 9});

    node->setTransitionTime(0.25f);
    EXPECT_EQ(node->getTransitionTimeMs(), 250u);
    EXPECT_EQ(node->getJointMode(), scene::EJUOR_CONTROL);
    node->setFrameLoop(0, 10); // saves the pose at frame 10 and starts at frame 0
    node->OnAnimate(1000);
    node->OnAnimate(1062);
    EXPECT_NEAR(node->getTransitionWeight(), 2.f * 0.248f * 0.248f, 0.001f);
    node->OnAnimate(1125);
    EXPECT_NEAR(node->getTransitionWeight(), 0.5f, 0.001f);
    node->animateJoints();
    expectNear(root->getPosition(), {0, 0, 4.5f}); // halfway between frame 9 and frame 0
    node->OnAnimate(1376);
    EXPECT_FLOAT_EQ(node->getTransitionWeight(), 1.f);
    node->animateJoints();
    expectNear(root->getPosition(), {0, 0, 0});

    node->setTransitionTime(0.f);
    EXPECT_EQ(node->getJointMode(), scene::EJUOR_NONE);
    // Script values out of range saturate.
    for (f32 seconds : {-2.f, std::nanf(""), 1e12f}) {
        node->setTransitionTime(seconds);
        EXPECT_EQ(node->getTransitionTimeMs(), seconds > 0.f ? 0xFFFFFFFFu : 0u) << seconds;
    }
}

TEST_F(AnimatedMeshSceneNodeTest, CloneBuildsItsOwnJointsAndOutlivesTheSource)
{
    AnimatedMeshSceneNode* source = addNode();
    scene::IBoneSceneNode* sourceTip = source->getJointNode("Tip");
    sourceTip->setRotation({0, 0, 30});
    source->setFrameLoop(3, 8);
    auto* copy = static_cast<AnimatedMeshSceneNode*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStartFrame(), 3);
    EXPECT_EQ(copy->getEndFrame(), 8);
    scene::IBoneSceneNode* copyTip = copy->getJointNode("Tip");
    ASSERT_NE(copyTip, nullptr);
    EXPECT_NE(copyTip, sourceTip);
    EXPECT_EQ(copyTip->getParent(), copy->getJointNode("Root"));
    EXPECT_EQ(copy->getJointNode("Root")->getParent(), copy);
    expectNear(copyTip->getRotation(), {0, 0, 30});

    source->remove(); // the source and its joints go away first
    copy->setAnimationSpeed(1000.f);
    copy->OnAnimate(10);
    copy->OnAnimate(12);
    EXPECT_FLOAT_EQ(copy->getFrameNr(), 5.f);
    expectNear(copy->getJointNode("Root")->getPosition(), {0, 0, 5});
}

TEST_F(AnimatedMeshSceneNodeTest, NonSkinnedMeshesHaveNoJoints)
{
    auto* buffer = new scene::SMeshBuffer;
    buffer->Vertices.push_back(video::S3DVertex());
    auto* plain = new scene::SMesh;
    plain->addMeshBuffer(buffer);
    buffer->drop();
    auto* animated = new scene::SAnimatedMesh(plain);
    plain->drop();
    AnimatedMeshSceneNode* node = addNode(animated);
    EXPECT_EQ(node->getJointCount(), 0u);
    EXPECT_EQ(node->getJointNode(0u), nullptr);
    EXPECT_EQ(node->getJointNode("Root"), nullptr);
    EXPECT_EQ(node->getMeshForCurrentFrame(), plain);
    node->setMesh(nullptr); // ignored
    EXPECT_EQ(node->getMesh(), animated);
    animated->drop();

    // A new mesh rebuilds the joints of a node that had them.
    node->setMesh(m_mesh);
    ASSERT_NE(node->getJointNode("Tip"), nullptr);
    scene::IBoneSceneNode* before = node->getJointNode("Tip");
    scene::ISkinnedMesh* other = makeStalk(smgr(), 4.f);
    node->setMesh(other);
    EXPECT_EQ(node->getEndFrame(), static_cast<s32>(other->getFrameCount()) - 1);
    EXPECT_NE(node->getJointNode("Tip"), nullptr);
    EXPECT_EQ(node->getChildren().size(), 1u); // only the new root joint
    (void)before;
    other->drop();
}

TEST_F(AnimatedMeshSceneNodeTest, AttributesRoundTripThroughTheMeshCache)
{
    smgr()->getMeshCache()->addMesh("stalk.x", m_mesh);
    AnimatedMeshSceneNode* node = addNode();
    node->setLoopMode(false);
    node->setAnimationSpeed(50.f);
    node->setFrameLoop(2, 5);
    AttributeSet* attributes = createAttributeSet();
    node->serializeAttributes(attributes);
    EXPECT_STREQ(attributes->getAttributeAsString("Mesh").c_str(), "stalk.x");
    EXPECT_FLOAT_EQ(attributes->getAttributeAsFloat("FramesPerSecond"), 0.05f);
    AnimatedMeshSceneNode* other = addNode();
    other->deserializeAttributes(attributes);
    EXPECT_FALSE(other->getLoopMode());
    EXPECT_FLOAT_EQ(other->getAnimationSpeed(), 50.f);
    EXPECT_EQ(other->getStartFrame(), 2);
    EXPECT_EQ(other->getEndFrame(), 5);
    attributes->drop();

    auto* bone = new BoneSceneNode(nullptr, smgr(), 0, 3, "Arm");
    AttributeSet* boneAttributes = createAttributeSet();
    boneAttributes->addString("BoneName", "Hand");
    boneAttributes->addInt("BoneIndex", 7);
    boneAttributes->addEnum("AnimationMode", "animated", scene::BoneAnimationModeNames);
    bone->deserializeAttributes(boneAttributes);
    EXPECT_STREQ(bone->getName(), "Hand");
    EXPECT_EQ(bone->getBoneIndex(), 7u);
    EXPECT_EQ(bone->getAnimationMode(), scene::EBAM_ANIMATED);
    EXPECT_TRUE(bone->setAnimationMode(scene::EBAM_UNANIMATED));
    boneAttributes->drop();
    bone->drop();
}

TEST_F(AnimatedMeshSceneNodeTest, LevelNodesOfTheAnimatedMeshTypeAreOurs)
{
    registerAnimatedMeshNodeFactory(smgr());
    EXPECT_STREQ(smgr()->getSceneNodeTypeName(scene::ESNT_ANIMATED_MESH), "animatedMesh");
    auto* node = dynamic_cast<AnimatedMeshSceneNode*>(smgr()->addSceneNode("animatedMesh"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), smgr()->getRootSceneNode());
    EXPECT_EQ(node->getMesh(), nullptr);
    node->OnAnimate(10); // no mesh yet: nothing to do, nothing to break
    node->OnAnimate(20);
    EXPECT_EQ(node->getMeshForCurrentFrame(), nullptr);

    smgr()->getMeshCache()->addMesh("stalk.x", m_mesh);
    AttributeSet* attributes = createAttributeSet();
    attributes->addString("Mesh", "stalk.x");
    attributes->addInt("StartFrame", 3);
    attributes->addInt("EndFrame", 4);
    node->deserializeAttributes(attributes);
    attributes->drop();
    EXPECT_EQ(node->getMesh(), m_mesh);
    EXPECT_EQ(node->getStartFrame(), 0); // a new mesh plays its whole range
    EXPECT_EQ(node->getEndFrame(), static_cast<s32>(m_mesh->getFrameCount()) - 1);
    EXPECT_EQ(smgr()->addSceneNode("cube") == nullptr, false); // other types still reach the engine
}

} // namespace

TEST_F(AnimatedMeshSceneNodeTest, AJointWithInterpolationOffHoldsItsKeyAtOrBeforeTheFrame)
{
    AnimatedMeshSceneNode* node = addNode();
    AnimatedMeshSceneNode* other = addNode(); // the same mesh, every joint interpolated
    scene::IBoneSceneNode* root = node->getJointNode("Root");
    scene::IBoneSceneNode* tip = node->getJointNode("Tip");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(tip, nullptr);
    for (AnimatedMeshSceneNode* n : {node, other}) {
        n->setAnimationSpeed(0.f);
        n->setFrameLoop(0, 9);
        n->setCurrentFrame(5.f);
    }
    EXPECT_TRUE(node->getJointInterpolation(1));

    // Halfway between the keys at 0 and 10 the tip stays on the first one; the root slides on.
    node->setJointInterpolation(1, false);
    EXPECT_FALSE(node->getJointInterpolation(1));
    EXPECT_TRUE(node->getJointInterpolation(0));
    node->animateJoints();
    expectNear(root->getPosition(), {0, 0, 5});
    expectNear(tip->getRotation(), {0, 0, 0});

    // Drawn from the mesh (no joint control), the held root leaves its vertices at the start.
    node->setAllJointsInterpolation(false);
    node->setJointMode(scene::EJUOR_NONE);
    scene::IMeshBuffer* mb = node->getMeshForCurrentFrame()->getMeshBuffer(0);
    expectNear(mb->getPosition(0), {-0.5f, 0, 0});
    // The shared mesh does not hand the held pose to a node that interpolates the same frame.
    other->setJointMode(scene::EJUOR_NONE);
    expectNear(other->getMeshForCurrentFrame()->getMeshBuffer(0)->getPosition(0), {-0.5f, 0, 5});

    // Back on, the joints follow the keys between them again; out of range indices change nothing.
    node->setAllJointsInterpolation(true);
    node->setJointInterpolation(7, false);
    node->animateJoints();
    expectNear(root->getPosition(), {0, 0, 5});
    EXPECT_NE(tip->getRotation(), vector3df(0, 0, 0));

    // The switches name joints of the mesh: another mesh starts with every joint on.
    node->setJointInterpolation(0, false);
    scene::ISkinnedMesh* second = makeStalk(smgr(), 20.f);
    node->setMesh(second);
    second->drop();
    EXPECT_TRUE(node->getJointInterpolation(0));
}
