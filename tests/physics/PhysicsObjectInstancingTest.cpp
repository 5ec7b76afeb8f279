// Instancing over the null driver: the budgets of the merged mesh, what it holds per copy, the
// draw count of the visible copies, per-copy colours, and instances and owners that go away.
#include "PhysicsBodyFixture.h"

#include "physics/PhysicsObjectLook.h"

#include <CMeshBuffer.h>
#include <IAnimatedMeshSceneNode.h>
#include <IMeshCache.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;

namespace {

// Builds small sets of physics objects that share one cached mesh and checks how the owner merges
// them. A test caches a mesh under its own path, calls makeSet() for an owner with its instances,
// then frame(), because the merged mesh does not exist before the first frame. After that it reads
// the result through the owner: the instance list, the merged vertices and indices, the draw count
// and the matrices. Hiding or moving an object shows up in the draw data once
// updateInstanceDrawCount() has run, so the tests call it before they look.
class PhysicsObjectInstancingTest : public phystest::PhysicsBodyFixture
{
protected:
    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        // The services are one shared object, so callbacks set elsewhere would reach these tests;
        // a default-constructed value clears them.
        objectLookServices() = ObjectLookServices();
    }
    void TearDown() override
    {
        objectLookServices() = ObjectLookServices();
        PhysicsBodyFixture::TearDown();
    }

    // A mesh of one buffer with the number of vertices (a strip of triangles over them),
    // entered in the mesh cache.
    void cacheMesh(const std::string& name, u32 vertices)
    {
        // The buffer, the mesh and the animated wrapper each start with one reference from new.
        // Once the next holder has grabbed it, the local reference is dropped, so in the end the
        // mesh cache alone keeps the whole chain alive.
        auto* buffer = new scene::SMeshBuffer();
        // Vertex i sits at x = i % 2, y = i / 2, so vertex 1 is at (1, 0). The baking test relies
        // on that x of 1. With a count of 0 the buffer stays empty and gets no indices either.
        for (u32 i = 0; i < vertices; ++i)
            buffer->Vertices.push_back(
                video::S3DVertex(static_cast<f32>(i % 2), static_cast<f32>(i / 2), 0, 0, 0, -1, 0xFFFFFFFF, 0, 0));
        // Every vertex in a triangle; the last one wraps round to the first vertices.
        for (u32 i = 0; vertices >= 3 && i < vertices; i += 3)
            for (u32 k = 0; k < 3; ++k)
                buffer->Indices.push_back(static_cast<u16>((i + k) % vertices));
        // Boxes are computed from the inside out: the mesh takes its box from its buffers, and the
        // animated wrapper takes its own from the mesh when it is constructed.
        buffer->recalculateBoundingBox();
        auto* mesh = new scene::SMesh();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        smgr()->getMeshCache()->addMesh(name.c_str(), animated);
        animated->drop();
    }
    PhysicsObject* objectWithMesh(const char* path, const core::vector3df& at)
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The root node holds the remaining reference, so the returned pointer is valid until the
        // object is removed from the scene. Callers must not drop it again.
        object->drop();
        object->setPosition(at);
        object->setMeshFileName(path);
        // setPosition() changes only the relative position. No scene tick runs in these tests, so
        // the absolute transformation has to be brought up to date by hand.
        object->updateAbsolutePosition();
        return object;
    }
    // An owner and count instances of the mesh, the instances 10 apart along x.
    std::vector<PhysicsObject*> makeSet(const char* path, u32 count)
    {
        // Index 0 is the owner at the origin and index i is the instance at x = 10 * i, so the
        // vector holds count + 1 objects. The tests use these indices as copy numbers in the
        // merged mesh.
        std::vector<PhysicsObject*> set{objectWithMesh(path, core::vector3df())};
        for (u32 i = 1; i <= count; ++i) {
            set.push_back(objectWithMesh(path, core::vector3df(10.0f * static_cast<f32>(i), 0, 0)));
            set[0]->addInstanceUser();
            set[0]->addInstance(set.back());
        }
        return set;
    }
    // One frame of every object's per-frame work (the first one builds the merged mesh).
    static void frame(const std::vector<PhysicsObject*>& set)
    {
        // The owner stands first in a set, so its work runs before that of its instances.
        for (PhysicsObject* object : set)
            object->updateAnimationAndInstancing(0.016f);
    }
    static scene::SMeshBufferTangents* merged(PhysicsObject* owner)
    {
        // The cast is unchecked: it relies on the draw buffer having tangent vertices. A null
        // buffer stays null, which callers can test for.
        return static_cast<scene::SMeshBufferTangents*>(owner->getInstanceDrawBuffer());
    }
};

TEST_F(PhysicsObjectInstancingTest, BudgetsCutTheInstanceListOrReleaseIt)
{
    struct Case
    {
        const char* what;
        u32 vertices, users;
        // Copies count the owner as well, so a set that survives has one more copy than instances:
        // 68 kept gives 69 copies. A released set has 0 of both.
        u32 instancesKept, copies;
        bool overMax, tooManyVertices;
    };
    const Case cases[] = {
        {"100 users", 3, 100, 68, 69, true, false},
        {"1000 vertices", 1000, 100, 58, 59, true, true},
        {"14000 vertices", 14000, 5, 2, 3, false, true},
        // Room for two copies only: a lone instance would be drawn by nobody.
        {"20000 vertices", 20000, 3, 0, 0, false, true},
        {"30000 vertices", 30000, 3, 0, 0, false, true},
        {"empty buffer", 0, 3, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Cached meshes outlive the removeAll() at the end of a case, so each case needs a path of
        // its own to get its own vertex count.
        const std::string path = "Content/Instancing/" + std::string(c.what) + ".obj";
        cacheMesh(path, c.vertices);
        std::vector<PhysicsObject*> set = makeSet(path.c_str(), c.users);
        // Capturing starts after the set is made, so the messages looked for below must come from
        // the frame that merges, not from adding the instances.
        testing::internal::CaptureStdout();
        frame(set);
        const std::string out = testing::internal::GetCapturedStdout();
        PhysicsObject* owner = set[0];
        EXPECT_EQ(owner->getInstanceCount(), c.instancesKept) << c.what;
        EXPECT_EQ(owner->getInstancesBuilt(), c.copies) << c.what;
        // Both directions are checked: the message must appear when a limit cuts the list and must
        // be absent otherwise. The case of 1000 vertices with 100 users expects both messages.
        EXPECT_EQ(out.find("ERROR: Attempting to go over max instances.") != std::string::npos, c.overMax) << out;
        EXPECT_EQ(out.find("ERROR: Too many vertices for instanced object") != std::string::npos, c.tooManyVertices)
            << out;
        EXPECT_EQ(owner->getInstancedMeshNode() != nullptr, c.copies > 0) << c.what;
        // Every instance cut from the list draws itself again.
        u32 instances = 0;
        for (std::size_t i = 1; i < set.size(); ++i) {
            instances += set[i]->isInstance() ? 1 : 0;
            // The flag and the owner pointer must change together; an instance with one but not
            // the other would be drawn twice or not at all.
            EXPECT_EQ(set[i]->isInstance(), set[i]->getInstancingOwner() == owner) << c.what;
        }
        // Counts from the instances' side what getInstanceCount() reports from the owner's side,
        // so a cut that updates only one of them fails here.
        EXPECT_EQ(instances, c.instancesKept) << c.what;
        if (c.copies > 0) {
            scene::SMeshBufferTangents* buffer = merged(owner);
            // For 14000 vertices and 3 copies this is 42000; for 1000 vertices and 59 copies it is
            // 59000.
            EXPECT_EQ(buffer->getVertexCount(), c.copies * c.vertices) << c.what;
            EXPECT_LE(buffer->getVertexCount(), PhysicsObject::MaxInstanceVertices) << c.what;
        }
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(PhysicsObjectInstancingTest, TheBudgetAnswersWhetherOneMoreFits)
{
    cacheMesh("Content/Instancing/Thousand.obj", 1000);
    // 58 instances and the owner are 59 copies. No frame is run, so the answer has to come from
    // the list and the mesh, without a merged buffer.
    std::vector<PhysicsObject*> set = makeSet("Content/Instancing/Thousand.obj", 58);
    // One more makes 60 copies of 1000 vertices: they fit exactly, one after that would not.
    EXPECT_FALSE(set[0]->exceedsInstanceBudget());
    set[0]->addInstance(objectWithMesh("Content/Instancing/Thousand.obj", core::vector3df()));
    EXPECT_TRUE(set[0]->exceedsInstanceBudget());
    cacheMesh("Content/Instancing/Small.obj", 3);
    // Here the number of copies is the limit, not the vertices: 67 instances and the owner are 68
    // copies, and one more makes the 69 that the budget test above expects at most.
    std::vector<PhysicsObject*> small = makeSet("Content/Instancing/Small.obj", 67);
    EXPECT_FALSE(small[0]->exceedsInstanceBudget());
    small[0]->addInstance(objectWithMesh("Content/Instancing/Small.obj", core::vector3df()));
    EXPECT_TRUE(small[0]->exceedsInstanceBudget());
    auto* meshless = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    meshless->drop();
    // Without a mesh there is nothing to merge, so the answer is that no further instance fits.
    EXPECT_TRUE(meshless->exceedsInstanceBudget());
}

TEST_F(PhysicsObjectInstancingTest, StaticSetsBakeTheirPlacesAndEveryCopyKnowsItsNumber)
{
    for (const bool dynamic : {false, true}) {
        const std::string path = std::string("Content/Instancing/Tri") + (dynamic ? "D" : "S") + ".obj";
        cacheMesh(path, 3);
        std::vector<PhysicsObject*> set = makeSet(path.c_str(), 2);
        // The state must be set before the first frame, which decides whether places are baked.
        // One dynamic instance is enough to make the whole set a moving one.
        if (dynamic)
            set[2]->setPhysicsState(PS_DYNAMIC);
        frame(set);
        PhysicsObject* owner = set[0];
        EXPECT_EQ(owner->isInstancingMoving(), dynamic);
        scene::SMeshBufferTangents* buffer = merged(owner);
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->getVertexCount(), 9u);
        for (u32 k = 0; k < 3; ++k) {
            // Vertex 1 of each copy, the one at x = 1 in the source mesh. In a baked set copy 2
            // therefore has it at 20 + 1 = 21, in a moving set at 1.
            const video::S3DVertexTangents& v = buffer->Vertices[k * 3 + 1];
            // The binormal carries the copy's number plus 0.1, so copy 2 reads 2.1.
            EXPECT_NEAR(v.Binormal.X, static_cast<f32>(k) + 0.1f, 1e-5f);
            // The tangent holds the copy's place; a baked copy's vertices sit there too.
            EXPECT_NEAR(v.Tangent.X, 10.0f * static_cast<f32>(k), 1e-4f);
            EXPECT_NEAR(v.Pos.X, (dynamic ? 0.0f : 10.0f * static_cast<f32>(k)) + 1.0f, 1e-4f);
            // Indices are shifted by the vertices of the copies before them: copy 2 starts at
            // vertex 6.
            EXPECT_EQ(buffer->Indices[k * 3], k * 3);
        }
        scene::ISceneNode* node = owner->getInstancedMeshNode();
        ASSERT_TRUE(node);
        EXPECT_STREQ(node->getName(), "InstancedMeshNode");
        EXPECT_STREQ(node->getParent()->getName(), "IgnoreNode");
        EXPECT_TRUE(node->isDebugObject() && node->getParent()->isDebugObject());
        // Whatever was baked, each drawn slot is placed where its object stands now.
        set[2]->setPosition(core::vector3df(50, 0, 0));
        set[2]->updateAbsolutePosition();
        owner->updateInstanceDrawCount();
        // Each copy takes 12 floats, three rows of four, with the translation last in a row;
        // offset 3 within a copy is thus its x.
        float rows[3 * 12];
        ASSERT_EQ(owner->writeInstanceMatrices(rows, 3), 3u);
        EXPECT_NEAR(rows[12 + 3], dynamic ? 10.0f : 0.0f, 1e-4f);
        // A baked copy needs only the way it has moved since: 50 - 20 = 30. An unbaked one needs
        // its full place, 50. The copy that stayed put gives 0 and 10 in the same way.
        EXPECT_NEAR(rows[24 + 3], dynamic ? 50.0f : 30.0f, 1e-4f);
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(PhysicsObjectInstancingTest, HiddenInstancesLeaveTheDrawCallAndColoursStayWithTheirCopy)
{
    cacheMesh("Content/Instancing/Rocks.obj", 6);
    std::vector<PhysicsObject*> set = makeSet("Content/Instancing/Rocks.obj", 3);
    frame(set);
    PhysicsObject* owner = set[0];
    owner->updateInstanceDrawCount();
    EXPECT_EQ(owner->getInstanceDrawCount(), 4u);
    // The mesh has 6 indices, so the index count of the merged buffer is 6 times the number of
    // copies drawn.
    EXPECT_EQ(merged(owner)->getIndexCount(), 4u * 6u);
    set[2]->setVisible(false);
    owner->updateInstanceDrawCount();
    EXPECT_EQ(owner->getInstanceDrawCount(), 3u);
    EXPECT_EQ(merged(owner)->getIndexCount(), 3u * 6u);
    // The reset brings back the full index count of all four copies although set[2] is still
    // hidden.
    owner->resetInstanceDrawCount();
    EXPECT_EQ(merged(owner)->getIndexCount(), 4u * 6u);
    // A highlighted instance draws itself with its outline.
    set[3]->setIsHighlighted(true);
    frame(set);
    owner->updateInstanceDrawCount();
    // Of four copies, set[2] is still hidden and set[3] now draws itself, which leaves the owner
    // and set[1].
    EXPECT_EQ(owner->getInstanceDrawCount(), 2u);

    set[1]->getMeshNode()->getMaterial(0).DiffuseColor = video::SColor(255, 200, 10, 10);
    frame(set);
    // Colours follow a copy's number in the merged mesh, not its draw slot, so only the six
    // vertices of copy 1 change even though copies 2 and 3 are not being drawn.
    scene::SMeshBufferTangents* buffer = merged(owner);
    for (u32 copy = 0; copy < 4; ++copy)
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(buffer->Vertices[copy * 6 + i].Color == video::SColor(255, 200, 10, 10), copy == 1)
                << copy << " " << i;
}

TEST_F(PhysicsObjectInstancingTest, InstancesAndOwnersThatGoLeaveNothingBehind)
{
    cacheMesh("Content/Instancing/Gone.obj", 3);
    std::vector<PhysicsObject*> set = makeSet("Content/Instancing/Gone.obj", 3);
    PhysicsObject* owner = set[0];
    frame(set);
    EXPECT_TRUE(set[2]->isDrawnByOwner());
    set[2]->remove();
    EXPECT_EQ(owner->getInstanceCount(), 2u);
    // The list closes the gap: set[3] moves from index 2 to index 1, and an index past the end
    // gives null.
    EXPECT_EQ(owner->getInstanceNode(1), set[3]);
    EXPECT_EQ(owner->getInstanceNode(2), nullptr);
    // set[2] has left the scene and its pointer must not be used any more, so the frame gets a
    // list without it.
    frame({set[0], set[1], set[3]});
    owner->updateInstanceDrawCount();
    EXPECT_EQ(owner->getInstanceDrawCount(), 3u);
    // Below two entries the merged mesh draws only the owner; the last instance draws itself.
    owner->removeInstance(set[1]);
    EXPECT_FALSE(set[3]->isDrawnByOwner());
    owner->updateInstanceDrawCount();
    EXPECT_EQ(owner->getInstanceDrawCount(), 1u);
    // The instances are children of the root, not of the owner, so they outlive it and can still
    // be asked about their owner.
    owner->remove();
    for (PhysicsObject* instance : {set[1], set[3]}) {
        EXPECT_FALSE(instance->isInstance());
        EXPECT_EQ(instance->getInstancingOwner(), nullptr);
    }
}

TEST_F(PhysicsObjectInstancingTest, ACopyThatFadesAwayDrawsItselfAgain)
{
    cacheMesh("Content/Instancing/Fading.obj", 3);
    std::vector<PhysicsObject*> set = makeSet("Content/Instancing/Fading.obj", 3);
    frame(set);
    ASSERT_TRUE(set[2]->isDrawnByOwner());
    set[2]->fadeAway(0.5f);
    // The release happens within fadeAway() itself; no frame runs in between.
    EXPECT_EQ(set[2]->getInstancingOwner(), nullptr);
    EXPECT_FALSE(set[2]->isDrawnByOwner());
    EXPECT_EQ(set[0]->getInstanceCount(), 2u);
}

TEST_F(PhysicsObjectInstancingTest, ABlendedOwnerReleasesItsInstances)
{
    cacheMesh("Content/Instancing/Glass.obj", 3);
    std::vector<PhysicsObject*> set = makeSet("Content/Instancing/Glass.obj", 2);
    // Set before the first frame, so the set is released instead of merged and no instanced node
    // appears.
    set[0]->setHasTransparency(true);
    frame(set);
    EXPECT_EQ(set[0]->getInstancedMeshNode(), nullptr);
    EXPECT_EQ(set[0]->getInstanceCount(), 0u);
    EXPECT_FALSE(set[1]->isInstance());
    EXPECT_FALSE(set[2]->isInstance());
}

} // namespace
