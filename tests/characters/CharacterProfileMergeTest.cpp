// The custom clips of a profile merged into a fresh base mesh: frame numbering, the keys the
// merged clips play, the mesh cache and the nodes that showed the old mesh, and skinning the
// merged mesh afterwards (the case a second finalize of the old mesh would break).
#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"

#include "characters/CharacterProfile.h"
#include "scene/AnimatedMeshSceneNode.h"

#include <IAnimatedMesh.h>
#include <IBoneSceneNode.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

using namespace irr;

namespace {

// Three quads skinned alike to two joints, Root (vertices 0 and 1) and Bone (vertices 2 and 3, rest
// position (0, 1, 0)), with a position key for Bone on every frame 1..frames: x = bone(frame).
std::string skinnedX(int frames, const std::function<float(int)>& boneX)
{
    std::ostringstream x;
    x << R"(xof 0303txt 0032
Frame Root {
  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  Frame Bone {
    FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1;; }
  }
)";
    // Three buffers: finalizing a mesh twice grows its per-buffer arrays past their first
    // allocation, which is what leaves the weights pointing into freed memory.
    for (int m = 0; m < 3; ++m)
        x << R"(  Mesh Quad {
    4;
    0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;
    2;
    3;0,1,2;, 3;2,1,3;;
    MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }
    XSkinMeshHeader { 1; 2; 2; }
    SkinWeights { "Root"; 2; 0, 1; 1.0, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Bone"; 2; 2, 3; 1.0, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,-1,0,1;; }
  }
)";
    x << R"(}
AnimationSet Clip {
  Animation {
    { Bone }
    AnimationKey {
      2;
      )"
      << frames << ";\n";
    for (int f = 1; f <= frames; ++f)
        x << "      " << f << ";3;" << boneX(f) << ",1,0;;" << (f == frames ? ";" : ",") << "\n";
    x << "    }\n  }\n}\n";
    return x.str();
}

class CharacterProfileMergeTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        std::filesystem::create_directories(tmp().path() / "Content/Models");
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        // Base: 100 frames of small steps; the custom clips: far off, one unit per frame.
        tmp().write("Content/Models/Base.x", skinnedX(100, [](int f) { return f * 0.01f; }));
        tmp().write("Content/Models/Wave.x", skinnedX(30, [](int f) { return 10.0f + f; }));
        tmp().write("Content/Models/Bow.x", skinnedX(40, [](int f) { return -100.0f - f; }));
    }
    void TearDown() override
    {
        m_profile.reset();
        CharacterProfile::releaseMergedMeshes();
        m_cwd.reset();
        NullDeviceTest::TearDown();
    }
    CharacterProfile& profile(const std::string& entries)
    {
        m_profile = std::make_unique<CharacterProfile>();
        const std::string xml = "<?xml version=\"1.0\"?>\n<Profile>\n<BaseAnimation path=\"Content/Models/Base.x\"/>\n"
                                + entries + "</Profile>\n";
        EXPECT_EQ(0, m_profile->loadFromBytes(xml, "Content/Models/Profile.xml"));
        return *m_profile;
    }
    AnimatedMeshSceneNode* addNode(scene::IAnimatedMesh* mesh)
    {
        auto* node = new AnimatedMeshSceneNode(mesh, smgr()->getRootSceneNode(), smgr());
        node->drop();
        return node;
    }
    // Bone's x in the mesh the node shows, at a frame.
    static float boneXAt(AnimatedMeshSceneNode* node, float frame)
    {
        node->setCurrentFrame(frame);
        node->setJointMode(scene::EJUOR_CONTROL);
        node->animateJoints();
        return node->getJointNode("Bone")->getPosition().X;
    }
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<CharacterProfile> m_profile;
};

TEST_F(CharacterProfileMergeTest, AppendsCustomClipsRenumbered)
{
    scene::IAnimatedMesh* old = smgr()->getMesh("Content/Models/Base.x");
    ASSERT_NE(nullptr, old);
    ASSERT_EQ(100u, old->getFrameCount());
    AnimatedMeshSceneNode* node = addNode(old);
    node->setFrameLoop(10, 20);
    // Skinned to a pose first: the copy must start from the static pose all the same.
    node->setCurrentFrame(50);
    node->getMeshForCurrentFrame();

    CharacterProfile& p =
        profile(R"(<Animation name="Wave" startFrame="1" endFrame="30" customPath="Content/Models/Wave.x"/>
        <Animation name="Walk" startFrame="1" endFrame="100"/>
        <Animation name="Xbow" startFrame="1" endFrame="30" customPath="Content/Models/Bow.x"/>)");
    p.mergeCustomAnimations(smgr());
    EXPECT_TRUE(p.isMerged());

    EXPECT_EQ(101, p.getAnimationFrameRange("Wave").start);
    EXPECT_EQ(129, p.getAnimationFrameRange("Wave").end);
    EXPECT_EQ(131, p.getAnimationFrameRange("Xbow").start);
    EXPECT_EQ(159, p.getAnimationFrameRange("Xbow").end);
    EXPECT_EQ(1, p.findAnimation("Wave")->sourceStartFrame);
    EXPECT_EQ(100, p.getAnimationFrameRange("Walk").end);
    ASSERT_EQ(2u, p.getMergedCustomPaths().size());

    // The fresh mesh replaces the old one in the cache, under the base path, and in the node,
    // which keeps its clip.
    scene::IAnimatedMesh* merged = p.getBaseMesh();
    ASSERT_NE(nullptr, merged);
    EXPECT_NE(old, merged);
    EXPECT_EQ(merged, smgr()->getMeshCache()->getMeshByName("Content/Models/Base.x"));
    EXPECT_EQ(merged, smgr()->getMesh("Content/Models/Base.x"));
    EXPECT_EQ(merged, node->getMesh());
    EXPECT_EQ(10, node->getStartFrame());
    EXPECT_EQ(20, node->getEndFrame());

    // Each clip plays its own keys from its first frame; the base clips are untouched.
    node->setFrameLoop(0, static_cast<s32>(merged->getFrameCount()));
    EXPECT_NEAR(0.5f, boneXAt(node, 50), 1e-4f);
    EXPECT_NEAR(11.0f, boneXAt(node, 101), 1e-4f);
    EXPECT_NEAR(15.0f, boneXAt(node, 105), 1e-4f);
    EXPECT_NEAR(39.0f, boneXAt(node, 129), 1e-4f);
    EXPECT_NEAR(-101.0f, boneXAt(node, 131), 1e-4f);
    EXPECT_NEAR(-128.0f, boneXAt(node, 158), 1e-4f);

    // A second merge changes nothing.
    p.mergeCustomAnimations(smgr());
    EXPECT_EQ(merged, p.getBaseMesh());
    EXPECT_EQ(131, p.getAnimationFrameRange("Xbow").start);
}

TEST_F(CharacterProfileMergeTest, MergedMeshSkinsCleanly)
{
    // Skinning marks moved vertices through pointers the weights keep into the mesh's arrays:
    // had the mesh been finalized a second time, they would lead into freed arrays and the
    // posed vertices come out wrong (inside the engine library, where no sanitizer looks).
    // The old mesh was skinned to a pose (vertex 2 at x = 0.5) by whoever showed it.
    auto* old = static_cast<scene::ISkinnedMesh*>(smgr()->getMesh("Content/Models/Base.x"));
    old->animateMesh(50, 1.0f);
    old->skinMesh();
    ASSERT_NEAR(0.5f, old->getMeshBuffer(0)->getPosition(2).X, 1e-4f);
    CharacterProfile& p =
        profile(R"(<Animation name="Wave" startFrame="1" endFrame="30" customPath="Content/Models/Wave.x"/>)");
    p.mergeCustomAnimations(smgr());
    scene::IAnimatedMesh* merged = p.getBaseMesh();
    ASSERT_NE(nullptr, merged);
    ASSERT_EQ(scene::EAMT_SKINNED, merged->getMeshType());
    ASSERT_EQ(3u, merged->getMeshBufferCount());
    // The static pose was copied: vertex 2 rests at (0, 1, 0) (a node skins it once made).
    EXPECT_EQ(core::vector3df(0, 1, 0), merged->getMeshBuffer(0)->getPosition(2));
    AnimatedMeshSceneNode* node = addNode(merged);

    node->setFrameLoop(101, 129);
    node->setAnimationSpeed(1000.0f);
    for (u32 ms = 0; ms <= 20; ++ms) {
        node->OnAnimate(ms);
        node->getMeshForCurrentFrame();
    }
    node->setCurrentFrame(105);
    scene::IMesh* posed = node->getMeshForCurrentFrame();
    ASSERT_NE(nullptr, posed);
    // Bone sits at x = 15 at frame 105: its vertices follow, Root's stay.
    EXPECT_TRUE(posed->getMeshBuffer(0)->getPosition(2).equals(core::vector3df(15, 1, 0), 1e-3f))
        << posed->getMeshBuffer(0)->getPosition(2).X;
    EXPECT_TRUE(posed->getMeshBuffer(0)->getPosition(3).equals(core::vector3df(16, 1, 0), 1e-3f));
    EXPECT_TRUE(posed->getMeshBuffer(0)->getPosition(1).equals(core::vector3df(1, 0, 0), 1e-3f));
}

TEST_F(CharacterProfileMergeTest, ProfileReadAgainFindsItsClipsMerged)
{
    const std::string entries =
        R"(<Animation name="Wave" startFrame="1" endFrame="30" customPath="Content/Models/Wave.x"/>)";
    profile(entries).mergeCustomAnimations(smgr());
    scene::IAnimatedMesh* merged = m_profile->getBaseMesh();
    const u32 frames = merged->getFrameCount();
    // The profile cache lets go of it at a level unload; the mesh cache keeps the merged mesh.
    for (int level = 0; level < 3; ++level) {
        CharacterProfile& again = profile(entries);
        again.mergeCustomAnimations(smgr());
        EXPECT_EQ(101, again.getAnimationFrameRange("Wave").start);
        EXPECT_EQ(129, again.getAnimationFrameRange("Wave").end);
        EXPECT_EQ(merged, again.getBaseMesh());
        EXPECT_EQ(frames, smgr()->getMesh("Content/Models/Base.x")->getFrameCount());
    }
    // Another profile on the same base appends only what is new to it.
    CharacterProfile& other = profile(entries + R"(<Animation name="Xbow" startFrame="1" endFrame="30"
                                                               customPath="Content/Models/Bow.x"/>)");
    other.mergeCustomAnimations(smgr());
    EXPECT_EQ(101, other.getAnimationFrameRange("Wave").start);
    EXPECT_EQ(131, other.getAnimationFrameRange("Xbow").start);
    EXPECT_NE(merged, other.getBaseMesh());
    EXPECT_EQ(other.getBaseMesh(), smgr()->getMesh("Content/Models/Base.x"));
}

TEST_F(CharacterProfileMergeTest, LeavesClipsThatCannotMergeAlone)
{
    test::CaughtLog log(device());
    tmp().write("Content/Models/Flat.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    CharacterProfile& p = profile(
        R"(<Animation name="Backwards" startFrame="30" endFrame="1" customPath="Content/Models/Wave.x"/>
           <Animation name="Flat" startFrame="1" endFrame="5" customPath="Content/Models/Flat.obj"/>
           <Animation name="Lost" startFrame="1" endFrame="5" customPath="Content/Models/Lost.x"/>)");
    scene::IAnimatedMesh* old = smgr()->getMesh("Content/Models/Base.x");
    p.mergeCustomAnimations(smgr());
    // Nothing merged: the base mesh stays as loaded, and the clips keep their frames.
    EXPECT_EQ(old, p.getBaseMesh());
    EXPECT_EQ(old, smgr()->getMesh("Content/Models/Base.x"));
    EXPECT_TRUE(p.getMergedCustomPaths().empty());
    EXPECT_EQ(30, p.getAnimationFrameRange("Backwards").start);
    EXPECT_EQ(1, p.getAnimationFrameRange("Backwards").end);
    EXPECT_EQ(1, p.getAnimationFrameRange("Flat").start);
    EXPECT_TRUE(log.contains("\"Backwards\"")) << log.text();
}

TEST_F(CharacterProfileMergeTest, NodeMadeFromTheOldMeshIsRepointed)
{
    scene::IAnimatedMesh* old = smgr()->getMesh("Content/Models/Base.x");
    old->grab(); // as a character that made its node late would hold it
    CharacterProfile& p =
        profile(R"(<Animation name="Wave" startFrame="1" endFrame="30" customPath="Content/Models/Wave.x"/>)");
    p.mergeCustomAnimations(smgr());
    auto* late = new AnimatedMeshSceneNode(old, nullptr, smgr());
    old->drop();
    late->setFrameLoop(3, 7);
    p.finalizeNodeMesh(late);
    EXPECT_EQ(p.getBaseMesh(), late->getMesh());
    EXPECT_EQ(3, late->getStartFrame());
    // A node already on the merged mesh is left as it is.
    p.finalizeNodeMesh(late);
    EXPECT_EQ(p.getBaseMesh(), late->getMesh());
    p.finalizeNodeMesh(nullptr);
    late->drop();
}

} // namespace
