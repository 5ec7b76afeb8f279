#include "BlorvinBodyTestAccess.h"

#include "animators/AnimatorUtils.h"
#include "animators/SplineAnimators.h"
#include "animators/TimedAnimator.h"
#include "content/texture/DdsImageLoader.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/NamedEvent.h"

#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;
using Access = BlorvinBodyTestAccess;

namespace {


struct LimbModel
{
    int slot;
    const char* part;
    const char* joint;
};
const LimbModel kLimbModels[] = {
    {3, "RUpperArm", "Blorvin_r_Arm_ShoulderSHJnt"},    {4, "LUpperArm", "Blorvin_l_Arm_ShoulderSHJnt"},
    {5, "RLowerArm", "Blorvin_r_Arm_Elbow_CurveSHJnt"}, {6, "LLowerArm", "Blorvin_l_Arm_Elbow_CurveSHJnt"},
    {7, "RUpperLeg", "Blorvin_r_Leg_HipSHJnt"},         {8, "LUpperLeg", "Blorvin_l_Leg_HipSHJnt"},
    {9, "RLowerLeg", "Blorvin_r_Leg_KneeSHJnt"},        {10, "LLowerLeg", "Blorvin_l_Leg_KneeSHJnt"}};

// A 1 x 1 uncompressed DDS file.
std::string ddsFile()
{
    std::string bytes(128, '\0');
    auto put = [&](std::size_t at, u32 value) { std::memcpy(&bytes[at], &value, 4); };
    std::memcpy(&bytes[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    put(12, 1);
    put(16, 1);
    put(20, 4);
    put(76, 32);
    put(80, 0x40);
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(108, 0x1000);
    return bytes + std::string("\x80\x80\x80\xff", 4);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts its draws (a worn mesh node, a thrown part's mesh).
class CountingNode : public scene::ISceneNode
{
public:
    CountingNode(scene::ISceneNode* parent, scene::ISceneManager* manager) : ISceneNode(parent, manager) {}
    void render() override { ++draws; }
    const core::aabbox3df& getBoundingBox() const override { return box; }
    int draws = 0;
    core::aabbox3df box{-1, -1, -1, 1, 1, 1};
};

struct EventLog
{
    std::vector<std::string> heard;
    void onEvent(const NamedEvent& event) { heard.push_back(event.name.c_str()); }
};

} // namespace

class BlorvinBodyTest : public test::ResidentLevelTest
{
protected:
    void TearDown() override
    {
        namedEvent().clear();
        test::ResidentLevelTest::TearDown();
    }

    BlorvinObject* loadRig(const test::ResidentClassSpec& spec = test::ResidentClassSpec())
    {
        const std::string cls = writeResidentClass("BodyRig", spec);
        BlorvinObject* resident = loadResidentLevel(cls, spec.name);
        EXPECT_NE(resident, nullptr);
        return resident;
    }
    // Every caller removes the parts before building them.
    static void rebuild(BlorvinObject& resident)
    {
        resident.removeBodyParts();
        resident.buildBodyParts();
    }
    void cachePart(const std::string& path, const char* joint, u32 vertices,
                   core::vector3df origin = core::vector3df(5, 5, 5))
    {
        residenttest::cachePartMesh(smgr(), path, joint, vertices, origin);
        m_files.push_back(path);
    }
    void cacheLimbs(u32 vertices, core::vector3df origin = core::vector3df(5, 5, 5))
    {
        for (const LimbModel& limb : kLimbModels)
            cachePart(residenttest::rigModel("") + limb.part + ".x", limb.joint, vertices, origin);
    }
    void cachePatches(u32 vertices)
    {
        for (const char* patch : seamPatchNames)
            cachePart(residenttest::rigModel("") + patch + ".x", "Blorvin_Spine_02SHJnt", vertices);
    }
    void writeContent(const std::string& path, const std::string& bytes)
    {
        writeFile(path, bytes);
        m_files.push_back(path);
    }
    static std::string meshFile(PhysicsObject* object) { return object ? object->getMeshFileName() : "<none>"; }
};

// The attachment table: teeth by bite, limb offsets by size (right arms mirrored, legs not),
// and values outside the enumerations leaving the caller's position alone.
TEST_F(BlorvinBodyTest, AttachmentsFollowBiteAndLimbSizes)
{
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    struct Case
    {
        int upperArm, lowerArm, upperLeg, lowerLeg, bite, slot;
        const char* joint;
        const char* part;
        core::vector3df position, rotation;
    };
    const core::vector3df given(7, 8, 9);
    const Case cases[] = {
        {1, 1, 1, 1, 2, 1, "Blorvin_LowerJaw_AuxSHJnt", "RLowerCanine", {-0.882f, -0.341f, -2.133f}, {0, 207.93f, 0}},
        {1, 1, 1, 1, 2, 2, "Blorvin_LowerJaw_AuxSHJnt", "LLowerCanine", {0.882f, -0.341f, -2.133f}, {0, -207.93f, 0}},
        {1,
         1,
         1,
         1,
         1,
         1,
         "Blorvin_UpperJaw_AuxSHJnt",
         "RUpperCanine",
         {-1.186f, 0.353f, -2.012f},
         {8, -221.902f, 180}},
        {2, 1, 1, 1, 0, 3, "Blorvin_r_Arm_ShoulderSHJnt", "RUpperArm", {-0.509f, 0, 0}, {0, 180, 0}},
        {2, 1, 1, 1, 0, 4, "Blorvin_l_Arm_ShoulderSHJnt", "LUpperArm", {0.509f, 0, 0}, {0, 180, 0}},
        {1, 0, 1, 1, 0, 5, "Blorvin_r_Arm_Elbow_CurveSHJnt", "RLowerArm", {-1.274f, 0, 0}, {0, 180, 0}},
        {1, 1, 2, 1, 0, 7, "Blorvin_r_Leg_HipSHJnt", "RUpperLeg", {0.645f, 0, 0}, {0, 180, 180}},
        {1, 1, 2, 1, 0, 8, "Blorvin_l_Leg_HipSHJnt", "LUpperLeg", {0.645f, 0, 0}, {0, 180, 180}},
        {1, 1, 1, 0, 0, 10, "Blorvin_l_Leg_KneeSHJnt", "LLowerLeg", {1.311f, 0, 0}, {0, 180, 180}},
        {1, 1, 1, 1, 0, 11, "Blorvin_UpperJaw_AuxSHJnt", "Hat", {0, 2.197f, 0}, {0, 180, 0}},
        {1, 1, 1, 1, 0, 14, "Blorvin_Spine_02SHJnt", "", {0, 0, 0}, {0, 0, 0}},
        // Out of range: the size keeps the caller's values (a right arm still mirrors x) ...
        {5, 1, 1, 1, 0, 3, "Blorvin_r_Arm_ShoulderSHJnt", "RUpperArm", {-7, 8, 9}, given},
        {1, 1, 5, 1, 0, 7, "Blorvin_r_Leg_HipSHJnt", "RUpperLeg", given, given},
        // ... a bite sets nothing at all, and slot 15 neither.
        {1, 1, 1, 1, 5, 1, "unset", "unset", given, given},
        {1, 1, 1, 1, 0, 15, "unset", "unset", given, given},
    };
    for (const Case& c : cases) {
        Access::setSizes(*r, c.upperArm, c.lowerArm, c.upperLeg, c.lowerLeg, c.bite);
        core::vector3df position = given, rotation = given;
        core::stringc joint = "unset", part = "unset";
        r->getPartAttachment(c.slot, position, rotation, joint, part);
        SCOPED_TRACE(c.slot);
        EXPECT_STREQ(joint.c_str(), c.joint);
        EXPECT_STREQ(part.c_str(), c.part);
        EXPECT_TRUE(position.equals(c.position, 0.0001f)) << position.X << " " << position.Y << " " << position.Z;
        EXPECT_TRUE(rotation.equals(c.rotation, 0.0001f));
    }
}

// Model paths from the mesh's base name; a base name that is not plain builds no path.
TEST_F(BlorvinBodyTest, ModelPathsFromTheBaseName)
{
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    EXPECT_STREQ(core::stringc(r->getPartModelPath(0).c_str()).c_str(), residenttest::rigModel("Nose.obj").c_str());
    EXPECT_STREQ(core::stringc(r->getPartModelPath(2).c_str()).c_str(),
                 residenttest::rigModel("LTopIncisor.obj").c_str());
    EXPECT_STREQ(core::stringc(r->getPartModelPath(9).c_str()).c_str(), residenttest::rigModel("RLowerLeg.x").c_str());
    EXPECT_STREQ(core::stringc(r->getPartModelPath(13).c_str()).c_str(), residenttest::rigModel("LHorn.obj").c_str());
    EXPECT_STREQ(core::stringc(r->getPartModelPath(14).c_str()).c_str(), residenttest::rigModel(".x").c_str());
    EXPECT_STREQ(core::stringc(r->getPatchModelPath(11).c_str()).c_str(), residenttest::rigModel("LHipPatch.x").c_str());
    EXPECT_TRUE(r->getPartModelPath(15).empty());
    EXPECT_TRUE(r->getPatchModelPath(12).empty());

    r->setMeshFileName("Content/Models/Blorvin/Rig/Ri g.x");
    rebuild(*r);
    EXPECT_TRUE(r->getPartModelPath(0).empty());
    EXPECT_TRUE(r->getPatchModelPath(0).empty());
}

// Pop keys per slot group: points, scales and speed.
TEST_F(BlorvinBodyTest, PopKeysPerSlotGroup)
{
    struct Case
    {
        int slot;
        u32 points;
        core::vector3df secondScale, lastPoint;
        f32 speed;
    };
    const Case cases[] = {
        {0, 8, {1.1f, 1.1f, 0.7f}, {0, 0, 0}, 1.0f},
        {20, 8, {1.1f, 1.1f, 0.7f}, {0, 0, 0}, 1.0f},
        {2, 8, {1.1f, 0.7f, 1.1f}, {0, 0, 0}, 1.0f},
        {5, 8, {0.7f, 1.1f, 1.1f}, {0, 0, 0}, 1.0f},
        {11, 10, {0.0001f, 0.0001f, 0.0001f}, {0, 0, 0}, 1.5f},
        {12, 8, {0.0001f, 0.0001f, 0.0001f}, {0, 0, 0}, 1.0f},
        {14, 8, {1.05f, 0.9f, 1.05f}, {0, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        const PartPopKeys keys = BlorvinObject::buildPartPopKeys(c.slot);
        SCOPED_TRACE(c.slot);
        ASSERT_EQ(keys.points.size(), c.points);
        EXPECT_EQ(keys.scales.size(), c.points);
        EXPECT_TRUE(keys.scales[1].equals(c.secondScale));
        EXPECT_TRUE(keys.points[c.points - 1].equals(c.lastPoint));
        EXPECT_TRUE(keys.points[2].equals(core::vector3df(0, 0, 5)));
        EXPECT_FLOAT_EQ(keys.speed, c.speed);
    }
    const PartPopKeys hat = BlorvinObject::buildPartPopKeys(11);
    EXPECT_TRUE(hat.points[7].equals(core::vector3df(0, 0, 1)));
    EXPECT_TRUE(hat.points[8].equals(core::vector3df(0, 0, 1)));
}

// Building makes the anchor, fourteen parts (each under its own holder with a bone attacher,
// the limbs' attachers off), twelve hidden patches, and the pop animator and timer of each part;
// a resident whose mesh names "Blorvin" gets the anchor alone.
TEST_F(BlorvinBodyTest, BuildsPartsPatchesAndPops)
{
    cacheLimbs(6);
    cachePatches(3);
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    ASSERT_TRUE(r->isBodyBuilt());
    EXPECT_NE(smgr()->getSceneNodeFromName("BlorvinJoints", r), nullptr);
    for (int slot = 0; slot < 14; ++slot) {
        PhysicsObject* part = r->getPartNode(slot);
        ASSERT_NE(part, nullptr) << slot;
        EXPECT_STREQ(part->getParent()->getName(), (std::string("Blorvin") + bodyPartSlotNames[slot]).c_str());
        ASSERT_NE(Access::part(*r, slot).boneAttacher, nullptr);
        EXPECT_EQ(Access::part(*r, slot).boneAttacher->isEnabled(), !BlorvinObject::isLimbSlot(slot)) << slot;
        EXPECT_EQ(Access::part(*r, slot).boneController != nullptr, BlorvinObject::isLimbSlot(slot)) << slot;
        EXPECT_NE(findNodeAnimatorById(part, BlorvinObject::kPopAnimatorId), nullptr);
        auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(part, BlorvinObject::kPartTimerId));
        ASSERT_NE(timer, nullptr);
        EXPECT_FLOAT_EQ(timer->getDuration(), slot >= 11 ? 0.0f : 0.5f);
    }
    EXPECT_EQ(r->getPartNode(14), nullptr);
    EXPECT_STREQ(r->getPartNode(0)->getName(), "Nose");
    EXPECT_TRUE(r->getPartNode(0)->getPosition().equals(core::vector3df(0, 0.81f, -1.873f)));
    EXPECT_STREQ(meshFile(r->getPartNode(3)).c_str(), residenttest::rigModel("RUpperArm.x").c_str());
    for (int i = 0; i < BlorvinObject::kPatchCount; ++i) {
        ASSERT_NE(r->getPatch(i), nullptr);
        EXPECT_FALSE(r->getPatch(i)->isVisible());
        EXPECT_STREQ(r->getPatch(i)->getName(), seamPatchNames[i]);
    }
    core::array<PhysicsObject*> nodes;
    r->collectPartNodes(nodes);
    EXPECT_EQ(nodes.size(), 14u);

    // A part timer still carrying a payload lets it go with the part.
    auto* payload = new PartTransform();
    payload->grab();
    auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(r->getPartNode(7), BlorvinObject::kPartTimerId));
    ASSERT_NE(timer, nullptr);
    timer->userData1 = payload;
    timer->setEnabled(true);
    r->removeBodyParts();
    EXPECT_EQ(payload->getReferenceCount(), 1);
    EXPECT_FALSE(timer->isEnabled());
    payload->drop();
    EXPECT_FALSE(r->isBodyBuilt());
    EXPECT_EQ(r->getPartNode(0), nullptr);
    EXPECT_EQ(r->getPatch(0), nullptr);

    residenttest::cacheResidentRig(smgr(), "Content/Models/Blorvin/BlorvinRef/BlorvinRef.x");
    test::ResidentClassSpec reference;
    reference.mesh = "Content/Models/Blorvin/BlorvinRef/BlorvinRef.x";
    const std::string cls = writeResidentClass("ReferenceRig", reference);
    BlorvinObject* plain = loadResidentLevel(cls);
    ASSERT_NE(plain, nullptr);
    rebuild(*plain);
    EXPECT_TRUE(plain->isBodyBuilt());
    EXPECT_EQ(plain->getPartNode(0), nullptr);
    EXPECT_EQ(plain->getPatch(0), nullptr);
}

// The merge appends the own limbs and the shown patches to a new skin: counts grow by exactly
// what was appended, the unmerged body stays as recorded, own limbs hide, a transformed limb
// stays its own visible object; restoring shows the recorded body again.
TEST_F(BlorvinBodyTest, MergeCountsAndRestore)
{
    cacheLimbs(6);
    cachePatches(3);
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    scene::ISkinnedMesh* merged = residenttest::skinnedShown(*r);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged, Access::merged(*r));
    scene::ISkinnedMesh* original = Access::original(*r);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(merged, original);
    EXPECT_EQ(Access::recordedVertices(*r)[0], 64u);
    EXPECT_EQ(Access::recordedIndices(*r)[0], 63u);
    EXPECT_EQ(merged->getMeshBuffer(0)->getVertexCount(), 64u + 8 * 6);
    EXPECT_EQ(merged->getMeshBuffer(0)->getIndexCount(), 63u + 8 * 6);
    EXPECT_EQ(residenttest::totalWeights(merged), 64u + 8 * 6);
    EXPECT_EQ(original->getMeshBuffer(0)->getVertexCount(), 64u);
    EXPECT_EQ(merged->getJointCount(), original->getJointCount());
    for (u32 j = 0; j < original->getJointCount(); ++j)
        EXPECT_STREQ(merged->getJointName(j), original->getJointName(j));
    const s32 shoulder = merged->getJointNumber("Blorvin_r_Arm_ShoulderSHJnt");
    ASSERT_GE(shoulder, 0);
    EXPECT_EQ(merged->getAllJoints()[static_cast<u32>(shoulder)]->Weights.size(),
              Access::recordedWeights(*r)[static_cast<u32>(shoulder)] + 6);
    for (const LimbModel& limb : kLimbModels)
        EXPECT_FALSE(r->getPartNode(limb.slot)->isVisible()) << limb.slot;
    // The resident's box takes in the merged skin, limbs and all.
    core::aabbox3df skin = r->getMeshNode()->getBoundingBox();
    EXPECT_FALSE(skin.isFullInside(original->getBoundingBox())) << "the limbs reach out of the body";
    r->getMeshNode()->getRelativeTransformation().transformBoxEx(skin);
    EXPECT_TRUE(skin.isFullInside(r->getBoundingBox()));

    // A creature's upper arm: not merged, visible, and its seams show.
    Access::part(*r, 3).definitionPath = "Content/Definitions/Bugs/Beetle.xml";
    rebuild(*r);
    merged = residenttest::skinnedShown(*r);
    ASSERT_NE(merged, nullptr);
    // RArmPatch (has 3) and RLowerElbowPatch (has 3, not 5) join the skin and hide.
    EXPECT_EQ(merged->getMeshBuffer(0)->getVertexCount(), 64u + 7 * 6 + 2 * 3);
    EXPECT_EQ(residenttest::totalWeights(merged), 64u + 7 * 6 + 2 * 3);
    EXPECT_TRUE(r->getPartNode(3)->isVisible());
    EXPECT_FALSE(r->getPartNode(5)->isVisible());
    EXPECT_FALSE(r->getPatch(0)->isVisible());
    EXPECT_EQ(merged->getAllJoints()[static_cast<u32>(shoulder)]->Weights.size(),
              Access::recordedWeights(*r)[static_cast<u32>(shoulder)]);

    r->restoreBodyMesh();
    EXPECT_FALSE(r->isBodyMeshMerged());
    scene::ISkinnedMesh* shown = residenttest::skinnedShown(*r);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getMeshBuffer(0)->getVertexCount(), Access::recordedVertices(*r)[0]);
    EXPECT_EQ(shown->getMeshBuffer(0)->getIndexCount(), Access::recordedIndices(*r)[0]);
    EXPECT_EQ(residenttest::totalWeights(shown), 64u);
}

// A limb that would take a body buffer past 16-bit indices is not merged and stays drawn.
TEST_F(BlorvinBodyTest, LimbTooLargeForTheSkinStaysApart)
{
    residenttest::cacheResidentRig(smgr(), "Content/Models/Blorvin/Big/Big.x", 65000);
    cachePart("Content/Models/Blorvin/Big/BigRUpperArm.x", "Blorvin_r_Arm_ShoulderSHJnt", 400);
    cachePart("Content/Models/Blorvin/Big/BigLUpperArm.x", "Blorvin_l_Arm_ShoulderSHJnt", 1000);
    test::ResidentClassSpec spec;
    spec.mesh = "Content/Models/Blorvin/Big/Big.x";
    BlorvinObject* r = loadRig(spec);
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    scene::ISkinnedMesh* merged = Access::merged(*r);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getMeshBuffer(0)->getVertexCount(), 65000u + 400);
    EXPECT_FALSE(r->getPartNode(3)->isVisible());
    EXPECT_TRUE(r->getPartNode(4)->isVisible());
}

// A merge keeps the node's animation where it was.
TEST_F(BlorvinBodyTest, MergeKeepsTheFrameLoop)
{
    cacheLimbs(6);
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(r->getMeshNode());
    ASSERT_EQ(node->getType(), scene::ESNT_ANIMATED_MESH);
    auto* own = dynamic_cast<AnimatedMeshSceneNode*>(node);
    ASSERT_NE(own, nullptr);
    node->setFrameLoop(10, 30);
    node->setCurrentFrame(17.0f);
    node->setAnimationSpeed(12.0f);
    own->setJointInterpolation(5, false);
    node->getMaterial(0).Wireframe = true;
    rebuild(*r);
    ASSERT_TRUE(r->isBodyMeshMerged());
    EXPECT_EQ(node->getStartFrame(), 10);
    EXPECT_EQ(node->getEndFrame(), 30);
    EXPECT_NEAR(node->getFrameNr(), 17.0f, 0.001f);
    EXPECT_FLOAT_EQ(node->getAnimationSpeed(), 12.0f);
    EXPECT_FALSE(own->getJointInterpolation(5));
    EXPECT_TRUE(own->getJointInterpolation(4));
    EXPECT_TRUE(node->getMaterial(0).Wireframe);
}

// Appended vertices on a body vertex take its normal, unless the body has a binary cache.
TEST_F(BlorvinBodyTest, WeldsNormalsUnlessCached)
{
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        // Every limb's first vertex sits on body vertex 0 at (-1, 0, 0.5), whose normal is -z.
        cacheLimbs(3, core::vector3df(-1, 0, 0.5f));
        const std::string cache = residenttest::rigModel(".xcache");
        if (cached)
            writeContent(cache, "cache");
        BlorvinObject* r = loadRig();
        ASSERT_NE(r, nullptr);
        rebuild(*r);
        scene::ISkinnedMesh* merged = Access::merged(*r);
        ASSERT_NE(merged, nullptr);
        scene::IMeshBuffer* buffer = merged->getMeshBuffer(0);
        ASSERT_EQ(buffer->getVertexCount(), 64u + 8 * 3);
        const core::vector3df bodyNormal = buffer->getNormal(0);
        for (u32 limb = 0; limb < 8; ++limb) {
            const u32 first = 64 + limb * 3;
            EXPECT_EQ(buffer->getNormal(first).equals(bodyNormal, 0.001f), !cached) << limb;
            // The other vertices lie elsewhere and keep their own normal.
            EXPECT_TRUE(buffer->getNormal(first + 1).equals(core::vector3df(0, 0, 1), 0.001f));
        }
    }
}

// Welding reaches exactly the tolerance of 0.000001 per axis, wherever the point lies.
TEST_F(BlorvinBodyTest, WeldsWithinTheTolerance)
{
    struct Case
    {
        core::vector3df offset;
        bool welded;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},      {{5e-7f, 0, 0}, true},   {{-5e-7f, 0, 0}, true},       {{0, 5e-7f, -5e-7f}, true},
        {{3e-6f, 0, 0}, false}, {{0, 0, -3e-6f}, false}, {{5e-7f, 5e-7f, 5e-7f}, true}};
    // Body vertex 9 of the rig sits at (-0.75, 0.5, 0.5), on a border of the welding buckets.
    const core::vector3df body(-0.75f, 0.5f, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.X << " " << c.offset.Y << " " << c.offset.Z);
        cacheLimbs(3, body + c.offset);
        BlorvinObject* r = loadRig();
        ASSERT_NE(r, nullptr);
        rebuild(*r);
        scene::IMeshBuffer* buffer = Access::merged(*r)->getMeshBuffer(0);
        ASSERT_TRUE(buffer->getPosition(9).equals(body, 1e-6f));
        EXPECT_EQ(buffer->getNormal(64).equals(buffer->getNormal(9), 0.001f), c.welded);
    }
}

// Two residents of the same mesh each show a skin of their own; the shared body stays unmerged.
TEST_F(BlorvinBodyTest, TwoResidentsKeepTheirSkinsApart)
{
    cacheLimbs(6);
    cachePatches(3);
    const std::string cls = writeResidentClass("TwinRig", test::ResidentClassSpec());
    BlorvinObject* first = loadResidentLevel(cls);
    BlorvinObject* second = loadResidentLevel(cls);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    rebuild(*first);
    rebuild(*second);
    scene::ISkinnedMesh* a = residenttest::skinnedShown(*first);
    scene::ISkinnedMesh* b = residenttest::skinnedShown(*second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getMeshBuffer(0)->getVertexCount(), 64u + 8 * 6);
    EXPECT_EQ(b->getMeshBuffer(0)->getVertexCount(), 64u + 8 * 6);
    Access::part(*first, 4).definitionPath = "Content/Definitions/Bugs/Beetle.xml";
    first->updatePatchVisibility();
    first->mergePartMeshes();
    EXPECT_EQ(residenttest::skinnedShown(*first)->getMeshBuffer(0)->getVertexCount(), 64u + 7 * 6 + 2 * 3);
    EXPECT_EQ(residenttest::skinnedShown(*second)->getMeshBuffer(0)->getVertexCount(), 64u + 8 * 6);
}

// A finished part timer swaps the part's model, applies the payload's look, tells level scripts
// ("Feeding_" + resident, then + "_" + creature), lowers the pending count and drops the payload.
TEST_F(BlorvinBodyTest, PartTransformFinishedSwapsTheModel)
{
    writeContent("Content/Models/Bugs/Beetle/BeetleNose.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    writeContent(residenttest::rigModel("Nose.obj").c_str(), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    EventLog events;
    namedEvent().addHandler(&events, &EventLog::onEvent);

    PhysicsObject* nose = r->getPartNode(0);
    ASSERT_NE(nose, nullptr);
    r->startPartPopAnimation(0, nose);
    auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(nose, BlorvinObject::kPartTimerId));
    ASSERT_NE(timer, nullptr);
    auto* payload = new PartTransform();
    payload->modelPath = "Content/Models/Bugs/Beetle/BeetleNose.obj";
    payload->source = "Content/Definitions/Bugs/Beetle.xml";
    payload->rimShading = 0.25f;
    payload->hasTransparency = true;
    payload->backfaceCulling = false;
    payload->grab(); // the test's own look at it afterwards
    timer->userData1 = payload;
    nose->setVisible(false);
    Access::setFeeding(*r, 2, true);
    timer->setEnabled(true);
    timer->stop();

    EXPECT_STREQ(nose->getMeshFileName(), "Content/Models/Bugs/Beetle/BeetleNose.obj");
    EXPECT_TRUE(nose->isVisible());
    EXPECT_TRUE(nose->getHasTransparency());
    EXPECT_FLOAT_EQ(nose->getUseRimShading(), 0.25f);
    ASSERT_GT(nose->getMaterialCount(), 0u);
    EXPECT_FALSE(nose->getMaterial(0).BackfaceCulling);
    EXPECT_TRUE(nose->getPosition().equals(core::vector3df(0, 0.81f, -1.873f)));
    EXPECT_EQ(events.heard, (std::vector<std::string>{"Feeding_Tavro", "Feeding_Tavro_Beetle"}));
    EXPECT_EQ(r->getPendingFeedCount(), 1);
    // Two feedings were pending: no reaction.
    EXPECT_FALSE(r->isReacting());
    EXPECT_TRUE(r->isReactionDone());
    EXPECT_EQ(timer->userData1, nullptr);
    EXPECT_EQ(payload->getReferenceCount(), 1);
    payload->drop();

    // A payload without a model gives the slot its own model back.
    timer->userData1 = new PartTransform();
    timer->setEnabled(true);
    timer->stop();
    EXPECT_STREQ(nose->getMeshFileName(), residenttest::rigModel("Nose.obj").c_str());
    EXPECT_EQ(r->getPendingFeedCount(), 0);
}

// A timer on a node that shows no part (the "Invalid" slot) changes no part, yet the feeding
// still ends: the count goes down, scripts hear of it and the payload is dropped.
TEST_F(BlorvinBodyTest, TimerOnANodeWithoutAPartChangesNothing)
{
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    EventLog events;
    namedEvent().addHandler(&events, &EventLog::onEvent);
    std::vector<std::string> before;
    for (int slot = 0; slot < 14; ++slot)
        before.push_back(meshFile(r->getPartNode(slot)));

    auto* stranger = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_PHYSICS);
    stranger->drop();
    auto* timer = new TimedAnimator(stranger, 0.5f, BlorvinObject::kPartTimerId);
    timer->stopped.addHandler(r, &BlorvinObject::onPartTransformFinished);
    stranger->addAnimator(timer);
    timer->drop();
    auto* payload = new PartTransform();
    payload->modelPath = "Content/Models/Bugs/Beetle/BeetleNose.obj";
    payload->source = "Beetle";
    payload->grab();
    timer->userData1 = payload;
    Access::setFeeding(*r, 1, true);
    timer->setEnabled(true);
    timer->stop();

    for (int slot = 0; slot < 14; ++slot)
        EXPECT_EQ(meshFile(r->getPartNode(slot)), before[static_cast<size_t>(slot)]) << slot;
    EXPECT_STREQ(stranger->getMeshFileName(), "");
    EXPECT_EQ(r->getPendingFeedCount(), 0);
    EXPECT_TRUE(r->isReactionDone());
    EXPECT_EQ(events.heard, (std::vector<std::string>{"Feeding_Tavro", "Feeding_Tavro_Beetle"}));
    EXPECT_EQ(payload->getReferenceCount(), 1);
    payload->drop();
}

// The body skin: diffuse from the override, the normal map falling back to the creature
// folder's default, the specular beside the normal map actually used; the patches take the
// same layers. The resident's own skin switches to fur.
TEST_F(BlorvinBodyTest, BodySkinTexturesWithNormalFallback)
{
    registerDdsImageLoader(driver());
    cachePatches(3);
    const std::string folder = "Content/Models/Bugs/Beetle/";
    writeContent(folder + "BeetleRedBlorvin_D.dds", ddsFile());
    writeContent(folder + "BeetleBlorvin_N.dds", ddsFile());
    writeContent(folder + "BeetleBlorvin_S.dds", ddsFile());
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    PhysicsObject* patch = r->getPatch(0);
    ASSERT_NE(patch, nullptr);
    ASSERT_GT(patch->getMaterialCount(), 0u);

    auto finish = [&](const char* modelPath, const char* override) {
        r->startPartPopAnimation(14, nullptr);
        auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(r, BlorvinObject::kPartTimerId));
        ASSERT_NE(timer, nullptr);
        auto* payload = new PartTransform();
        payload->body = 1;
        payload->modelPath = modelPath;
        payload->textureOverride = override;
        payload->source = "Content/Definitions/Bugs/Beetle.xml";
        timer->userData1 = payload;
        timer->setEnabled(true);
        timer->stop();
    };
    auto layer = [&](u32 index) {
        video::ITexture* texture = patch->getMaterial(0).getTexture(index);
        return texture ? std::string(texture->getName().getPath().c_str()) : std::string("<none>");
    };
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };

    finish("Content/Models/Bugs/Beetle/Beetle", "BeetleRed");
    EXPECT_TRUE(endsWith(layer(0), "/BeetleRedBlorvin_D.dds")) << layer(0);
    EXPECT_TRUE(endsWith(layer(1), "/BeetleBlorvin_N.dds")) << layer(1);
    EXPECT_TRUE(endsWith(layer(2), "/BeetleBlorvin_S.dds")) << layer(2);
    EXPECT_EQ(r->getMaterialOverride(), MO_DEFAULT);

    finish("", "");
    EXPECT_EQ(r->getMaterialOverride(), MO_FUR);
}

// A resident name that is not a plain name builds no texture path, even where the file exists.
TEST_F(BlorvinBodyTest, BodySkinOfAnUnplainNameLoadsNothing)
{
    registerDdsImageLoader(driver());
    cachePatches(3);
    writeContent("Content/Models/Blorvin/Odd Name/Odd NameBody_D.dds", ddsFile());
    test::ResidentClassSpec spec;
    spec.name = "Odd Name";
    BlorvinObject* r = loadRig(spec);
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    PhysicsObject* patch = r->getPatch(0);
    ASSERT_NE(patch, nullptr);
    ASSERT_GT(patch->getMaterialCount(), 0u);
    video::ITexture* before = patch->getMaterial(0).getTexture(0);
    r->startPartPopAnimation(14, nullptr);
    auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(r, BlorvinObject::kPartTimerId));
    ASSERT_NE(timer, nullptr);
    auto* payload = new PartTransform();
    payload->body = 1; // the resident's own skin
    timer->userData1 = payload;
    timer->setEnabled(true);
    timer->stop();
    EXPECT_EQ(patch->getMaterial(0).getTexture(0), before);
}

// Drawing with the parts: the body, visible parts, worn nodes whose parent is visible, thrown
// parts; a worn node taken out of the scene and a thrown part that went are not drawn.
TEST_F(BlorvinBodyTest, RenderWithPartsSkipsGoneNodes)
{
    BlorvinObject* r = loadRig();
    ASSERT_NE(r, nullptr);
    rebuild(*r);
    auto* worn = new CountingNode(smgr()->getRootSceneNode(), smgr());
    Access::wear(*r, worn);
    worn->drop(); // the scene and the resident hold it
    auto* hiddenParent = new CountingNode(smgr()->getRootSceneNode(), smgr());
    hiddenParent->drop();
    auto* wornUnderHidden = new CountingNode(hiddenParent, smgr());
    Access::wear(*r, wornUnderHidden);
    wornUnderHidden->drop();
    hiddenParent->setVisible(false);
    auto* thrown = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_PHYSICS);
    thrown->drop();
    auto* thrownMesh = new CountingNode(thrown, smgr());
    thrownMesh->setName("MeshNode");
    thrownMesh->drop();
    Access::addThrown(*r, thrown);

    r->renderWithParts();
    EXPECT_EQ(worn->draws, 2); // the solid pass and the transparent pass
    EXPECT_EQ(wornUnderHidden->draws, 0);
    EXPECT_EQ(thrownMesh->draws, 2);

    worn->remove(); // only the resident's reference is left
    thrown->remove();
    r->renderWithParts();
    EXPECT_EQ(worn->draws, 2);
}
