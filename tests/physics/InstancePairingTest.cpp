// The level's instancing pass over the null driver and the real physics layer: which objects
// become instances of which, how full an owner gets, and the material signature it compares.
#include "PhysicsBodyFixture.h"

#include "physics/InstancePairing.h"
#include "physics/PhysicsObjectLook.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshCache.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Puts small sets of physics objects into the scene, runs the instancing pass over them and checks
// who owns whom. Meshes are made in memory and entered in the mesh cache by name, so an object
// finds its mesh through its file name without a file on disk. Each case sets up its objects
// completely before the pass, since the pass judges them as they are when it runs. The signature
// test at the end needs no scene and works out the expected sums by hand.
class InstancePairingTest : public phystest::PhysicsBodyFixture
{
protected:
    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        // Each flag word its own material type, as the object shader's permutations are.
        objectLookServices() = ObjectLookServices();
        objectLookServices().materialTypeForFlags = [](u32 flags) { return static_cast<int>(flags) + 30; };
    }
    void TearDown() override
    {
        // The services are global, so they go back to their defaults before the next test.
        objectLookServices() = ObjectLookServices();
        PhysicsBodyFixture::TearDown();
    }

    // A mesh of one or more square grids of cells x cells squares, entered in the mesh cache
    // under every name.
    void cacheMesh(const std::vector<std::string>& names, int cells, int buffers = 1)
    {
        scene::SMesh* mesh = phystest::makeGridMesh(cells, 1.0f);
        for (int b = 1; b < buffers; ++b) {
            scene::SMesh* more = phystest::makeGridMesh(cells, 1.0f);
            // The mesh takes its own reference to the buffer, so dropping the grid it came from
            // leaves the buffer alive.
            mesh->addMeshBuffer(more->getMeshBuffer(0));
            more->drop();
        }
        // Adding buffers does not update the mesh's box, so it is worked out again once all are
        // in.
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        for (const std::string& name : names)
            smgr()->getMeshCache()->addMesh(name.c_str(), animated);
        // The cache keeps a reference for each entry; this gives up the one from new.
        animated->drop();
    }
    PhysicsObject* withMesh(const char* path, s32 id = -1)
    {
        // The root node holds the object from here on, so the returned pointer is borrowed and
        // ends with smgr()->clear().
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), id);
        object->drop();
        object->setMeshFileName(path);
        return object;
    }
    static bool paired(PhysicsObject* a, PhysicsObject* b)
    {
        // Either object may become the owner. Two instances of the same third object do not count
        // as a pair.
        return b->getInstancingOwner() == a || a->getInstancingOwner() == b;
    }
};

TEST_F(InstancePairingTest, TwoObjectsPairOnlyWhenEverythingMatches)
{
    cacheMesh({"Content/Pairs/Rock.obj", "Content/Pairs/RockAlias.obj"}, 2);
    cacheMesh({"Content/Pairs/Double.obj"}, 2, 2);
    // The driver owns the texture, so the test does not drop it.
    video::ITexture* moss = driver()->addTexture(core::dimension2du(2, 2), "Moss");
    using Change = std::function<void(PhysicsObject * a, PhysicsObject * b)>;
    // Returns a reference into the mesh node, so a change through it reaches the material the pass
    // compares.
    auto firstMaterial = [](PhysicsObject* o) -> video::SMaterial& { return o->getMeshNode()->getMaterial(0); };
    struct Case
    {
        const char* what;
        Change change;
        bool pairs;
    };
    // Each case changes one thing on an otherwise equal pair. Ids -1, 0 and 1 do not keep the two
    // apart, but 2 on either side does. A difference on one side blocks pairing, and the same
    // change on both may still allow it, as with the texture.
    const Case cases[] = {
        {"ids 0 and -1", [](PhysicsObject*, PhysicsObject*) {}, true},
        {"id 1 on the first", [](PhysicsObject* a, PhysicsObject*) { a->setID(1); }, true},
        {"id 2 on the first", [](PhysicsObject* a, PhysicsObject*) { a->setID(2); }, false},
        {"id 2 on the second", [](PhysicsObject*, PhysicsObject* b) { b->setID(2); }, false},
        {"front-face culling on one",
         [&](PhysicsObject*, PhysicsObject* b) { firstMaterial(b).FrontfaceCulling = true; }, false},
        {"another diffuse colour",
         [&](PhysicsObject*, PhysicsObject* b) { firstMaterial(b).DiffuseColor = video::SColor(255, 10, 20, 30); },
         false},
        {"another texture", [&](PhysicsObject*, PhysicsObject* b) { firstMaterial(b).setTexture(0, moss); }, false},
        {"the same other texture",
         [&](PhysicsObject* a, PhysicsObject* b) {
             firstMaterial(a).setTexture(0, moss);
             firstMaterial(b).setTexture(0, moss);
         },
         true},
        {"blended, a type no merge draws",
         [](PhysicsObject* a, PhysicsObject* b) {
             // Both sides get the same setting, so it is the blended type itself that prevents the
             // pair and not a difference between them.
             a->setHasTransparency(true);
             b->setHasTransparency(true);
         },
         false},
        {"alpha-tested",
         [](PhysicsObject* a, PhysicsObject* b) {
             a->setUseTransparencyRef(true);
             b->setUseTransparencyRef(true);
         },
         true},
        {"instancing not allowed on one", [](PhysicsObject*, PhysicsObject* b) { b->setAllowsInstancing(false); },
         false},
        {"the same mesh under another file name",
         [](PhysicsObject*, PhysicsObject* b) { b->setMeshFileName("Content/Pairs/RockAlias.obj"); }, false},
        {"two materials each",
         [](PhysicsObject* a, PhysicsObject* b) {
             // The mesh has two buffers and so two materials. Both objects still match, yet such
             // meshes are not merged.
             a->setMeshFileName("Content/Pairs/Double.obj");
             b->setMeshFileName("Content/Pairs/Double.obj");
         },
         false},
        {"the second already an instance",
         [this](PhysicsObject*, PhysicsObject* b) {
             PhysicsObject* other = withMesh("Content/Pairs/Double.obj");
             // With b already drawn by another owner, it can neither join a nor take a as its own
             // instance.
             other->addInstance(b);
         },
         false},
    };
    for (const Case& c : cases) {
        // Removes the objects of the case before, which could otherwise pair with the new ones.
        // The cached meshes outlast this.
        smgr()->clear();
        PhysicsObject* a = withMesh("Content/Pairs/Rock.obj", 0);
        PhysicsObject* b = withMesh("Content/Pairs/Rock.obj", -1);
        // Several changes reach into the first material, so a missing mesh node must stop the test
        // here.
        ASSERT_TRUE(a->getMeshNode() && b->getMeshNode());
        c.change(a, b);
        mergeInstancedObjects();
        EXPECT_EQ(paired(a, b), c.pairs) << c.what;
    }
}

TEST_F(InstancePairingTest, ABodyOnOnlyOneSideKeepsThemApart)
{
    cacheMesh({"Content/Pairs/Crate.obj"}, 2);
    auto withBody = [this] {
        // An empty attribute set is enough to give the object a body, as the check on solid's
        // actor confirms.
        PhysicsObject* object = load([](io::IAttributes*) {});
        object->setMeshFileName("Content/Pairs/Crate.obj");
        return object;
    };
    PhysicsObject* solid = withBody();
    PhysicsObject* ghost = withMesh("Content/Pairs/Crate.obj");
    ASSERT_NE(solid->getActor(), nullptr);
    ASSERT_EQ(ghost->getActor(), nullptr);
    mergeInstancedObjects();
    EXPECT_FALSE(paired(solid, ghost));
    // Added after a pass has already run: a second pass must still find the new match and give it
    // to solid, the earlier object.
    PhysicsObject* other = withBody();
    mergeInstancedObjects();
    EXPECT_EQ(other->getInstancingOwner(), solid);
}

TEST_F(InstancePairingTest, AFullOwnerHandsTheRestToTheNextObject)
{
    cacheMesh({"Content/Pairs/Pebble.obj"}, 1);
    // 110 x 110 squares: 24200 triangles.
    cacheMesh({"Content/Pairs/Boulder.obj"}, 110);
    std::vector<PhysicsObject*> pebbles, boulders;
    // With 72 pebbles of two triangles each, it is the number of copies that fills an owner and
    // not the triangles.
    for (int i = 0; i < 72; ++i)
        pebbles.push_back(withMesh("Content/Pairs/Pebble.obj"));
    for (int i = 0; i < 3; ++i)
        boulders.push_back(withMesh("Content/Pairs/Boulder.obj"));
    // Hidden objects own nothing, but may be drawn by a visible owner.
    pebbles[0]->setVisible(false);
    mergeInstancedObjects();
    // 69 copies fill the first visible owner; the next pebble owns the rest.
    EXPECT_EQ(pebbles[1]->getInstanceCount(), 68u);
    EXPECT_EQ(pebbles[0]->getInstancingOwner(), pebbles[1]);
    // Pebbles 0 and 2 to 68 went to pebble 1, so 69 is the first one left and takes 70 and 71.
    EXPECT_EQ(pebbles[69]->getInstanceCount(), 2u);
    EXPECT_EQ(pebbles[71]->getInstancingOwner(), pebbles[69]);
    // Two boulders of 24200 triangles fit in one merged mesh, a third does not.
    EXPECT_EQ(boulders[0]->getInstanceCount(), 1u);
    // Two boulders make 48400 triangles and a third would make 72600. The last is neither instance
    // nor owner and is drawn by itself.
    EXPECT_FALSE(boulders[2]->isInstance());
    EXPECT_EQ(boulders[2]->getInstanceCount(), 0u);
}

TEST(MaterialSignatureTest, EqualSettingsGiveEqualNumbersAndNothingUndefined)
{
    // The default material: thickness 1 (100), back-face culling (100), and the white ambient
    // and diffuse colours, which wrap round 32 bits.
    const u32 base = 100u + 100u + 0xFFFFFFFFu + 0xFFFFFFFFu;
    ASSERT_EQ(base, 198u);
    struct Case
    {
        const char* what;
        std::function<void(video::SMaterial&)> change;
        u32 expected;
    };
    const f32 nan = std::nanf("");
    // Fractions count as hundredths: 0.5 and 0.25 add 50 and 25, and -0.5 takes 50 away. The limit
    // lies in the signed 32-bit range: 2e7 * 100 = 2e9 still fits, while 3e7 * 100 = 3e9 does not
    // and adds nothing. A thickness that is not a number loses its usual 100, which leaves 98.
    const Case cases[] = {
        {"defaults", [](video::SMaterial&) {}, base},
        {"type parameters 0.5 and 0.25",
         [](video::SMaterial& m) {
             m.MaterialTypeParam = 0.5f;
             m.MaterialTypeParam2 = 0.25f;
         },
         base + 75},
        {"a negative parameter wraps", [](video::SMaterial& m) { m.MaterialTypeParam = -0.5f; }, base - 50},
        {"front-face culling", [](video::SMaterial& m) { m.FrontfaceCulling = true; }, base + 1000},
        {"no back-face culling", [](video::SMaterial& m) { m.BackfaceCulling = false; }, base - 100},
        {"a product that fits", [](video::SMaterial& m) { m.MaterialTypeParam = 2e7f; }, base + 2000000000u},
        {"a product above 32 bits counts 0", [](video::SMaterial& m) { m.MaterialTypeParam = 3e7f; }, base},
        {"a huge negative product counts 0", [](video::SMaterial& m) { m.MaterialTypeParam2 = -1e30f; }, base},
        {"infinity counts 0", [](video::SMaterial& m) { m.MaterialTypeParam = INFINITY; }, base},
        {"not a number counts 0", [nan](video::SMaterial& m) { m.Thickness = nan; }, base - 100},
        {"the emissive colour", [](video::SMaterial& m) { m.EmissiveColor = video::SColor(0, 0, 0, 7); }, base + 7},
    };
    for (const Case& c : cases) {
        video::SMaterial material;
        c.change(material);
        EXPECT_EQ(materialSignature(material), c.expected) << c.what;
        // A second material built the same way must give the same number, so nothing left over in
        // memory may enter the sum.
        video::SMaterial same;
        c.change(same);
        EXPECT_EQ(materialSignature(same), materialSignature(material)) << c.what;
    }
    video::SMaterial textured;
    // The address points to no texture, so it may be stored and turned into a number but never
    // followed.
    auto* fake = reinterpret_cast<video::ITexture*>(std::uintptr_t{0x1234567800000010u});
    textured.setTexture(0, fake);
    // Only the low 32 bits of the address count: 0x10 is 16, which makes 198 + 16 = 214.
    EXPECT_EQ(materialSignature(textured), base + 0x10u);
}

} // namespace
