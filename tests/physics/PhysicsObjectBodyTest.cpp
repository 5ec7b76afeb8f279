// The collision bodies of physics objects made from meshes (cylinder, convex, triangle mesh,
// cloth), their alignment with the mesh node, the editor's placeholder, and the lifecycle
// of body and worker job. Real Bullet, null driver, the demo's own mesh files.
#include "PhysicsBodyFixture.h"

#include "core/RunState.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxShape.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>

using namespace irr;

namespace {

class PhysicsObjectBodyTest : public phystest::PhysicsBodyFixture
{
protected:
    struct Hanging
    {
        SceneObject* group;
        PhysicsObject* bar;
        PhysicsObject* sheet;
    };
    // The 2 x 2 sheet (81 particles) with its top edge at y 4 along a bar of the state,
    // both under one group.
    Hanging hangSheet(const char* barState)
    {
        auto* group = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        group->drop();
        PhysicsObject* bar = load(
            [barState](io::IAttributes* a) {
                a->addEnum("PhysicsState", barState, physicsStateLiterals);
                a->addVector3d("BoxExtents", core::vector3df(3, 0.2f, 0.2f));
                a->addVector3d("Position", core::vector3df(0, 4, 0));
            },
            {}, group);
        PhysicsObject* sheet = load(
            [](io::IAttributes* a) {
                a->addEnum("BoundType", "Cloth", boundTypeLiterals);
                a->addString("ColMeshFileName", "Content/Meshes/ClothSheet.obj");
                a->addVector3d("Position", core::vector3df(0, 4, 0));
            },
            {}, group);
        return {group, bar, sheet};
    }
};

TEST_F(PhysicsObjectBodyTest, MeshBoundsGetTheirShapesAndSizes)
{
    struct Case
    {
        const char* bound;
        const char* state;
        const char* file; // ColMeshFileName, or null for the mesh node (a 1 x 1 x 1 box)
        core::vector3df scale;
        float radius, height;
        px::PxGeometryType::Enum geometry;
        px::PxVec3 size; // the body's world size, without the collision margin
        bool small;
    };
    using G = px::PxGeometryType;
    const char* rock = "Content/Meshes/Rock.obj";
    const char* terrace = "Content/Meshes/Terrace.obj";
    const Case cases[] = {
        // The unit cylinder stretched to the radius and height.
        {"Cylinder", "Dynamic", nullptr, {1, 1, 1}, 0.5f, 2.0f, G::eCONVEXMESH, {1, 2, 1}, false},
        {"Cylinder", "Static", nullptr, {1, 1, 1}, 0, 0, G::eCONVEXMESH, {5, 10, 5}, false},
        // The rock at twice its size; a flattened one is a small body.
        {"Convex", "Dynamic", rock, {2, 2, 2}, 1, 2, G::eCONVEXMESH, {3.683f, 2.413f, 2.978f}, false},
        {"Convex", "Dynamic", rock, {1, 0.1f, 1}, 1, 2, G::eCONVEXMESH, {1.842f, 0.121f, 1.489f}, true},
        // Without a file the mesh node's mesh is the source; a box-shaped mesh stays a box.
        {"Convex", "Kinematic", nullptr, {1, 1, 1}, 1, 2, G::eBOX, {1, 1, 1}, false},
        {"Mesh", "Static", terrace, {1, 1, 1}, 1, 2, G::eTRIANGLEMESH, {12, 0.25f, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + (c.file ? c.file : "mesh node") + " " + c.state);
        PhysicsObject* object = load(
            [&](io::IAttributes* a) {
                a->addEnum("BoundType", c.bound, boundTypeLiterals);
                a->addEnum("PhysicsState", c.state, physicsStateLiterals);
                a->addFloat("Radius", c.radius);
                a->addFloat("Height", c.height);
                if (c.file)
                    a->addString("ColMeshFileName", c.file);
                a->addVector3d("Scale", c.scale);
                a->addVector3d("Position", core::vector3df(0, 5, 0));
            },
            [&](PhysicsObject* o) {
                if (!c.file)
                    addMeshNode(o, core::vector3df(0.5f, 0.5f, 0.5f));
            });
        ASSERT_NE(object->getActor(), nullptr);
        EXPECT_EQ(object->getRigidDynamic() == nullptr, std::string(c.state) == "Static");
        px::PxShape* shape = firstShape(object);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getGeometryType(), c.geometry);
        EXPECT_EQ(shape->userData, object->getPhysicsUserData());
        // The margin Bullet keeps round a convex shape adds a little.
        const px::PxVec3 size = worldSize(object);
        for (const auto& [got, want] :
             {std::pair{size.x, c.size.x}, std::pair{size.y, c.size.y}, std::pair{size.z, c.size.z}}) {
            EXPECT_GE(got, want - 0.01f);
            EXPECT_LE(got, want + 0.11f);
        }
        EXPECT_EQ(object->isSmallBody(), c.small);
        object->remove();
    }
}

TEST_F(PhysicsObjectBodyTest, BodiesThatNeedTheMeshNodeTakeItWhenItComes)
{
    PhysicsObject* crate = load([](io::IAttributes* a) { a->addVector3d("Scale", core::vector3df(2, 1, 1)); },
                                [&](PhysicsObject* o) { addMeshNode(o, core::vector3df(1, 2, 3)); });
    px::PxBoxGeometry box;
    ASSERT_TRUE(firstShape(crate)->getBoxGeometry(box));
    EXPECT_TRUE(box.halfExtents == px::PxVec3(2, 2, 3));

    // In a level file the mesh node comes after the object's attributes: the box is sized
    // by the scale until the first animated frame, and a convex bound waits for it quietly.
    PhysicsObject* late = load([](io::IAttributes*) {});
    testing::internal::CaptureStdout();
    PhysicsObject* rock = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Convex", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("ERROR"), std::string::npos);
    EXPECT_EQ(rock->getActor(), nullptr);
    for (PhysicsObject* o : {late, rock})
        addMeshNode(o, core::vector3df(1, 1, 1));
    ASSERT_TRUE(firstShape(late)->getBoxGeometry(box));
    EXPECT_TRUE(box.halfExtents == px::PxVec3(0.5f, 0.5f, 0.5f));
    late->OnAnimate(0);
    rock->OnAnimate(0);
    ASSERT_TRUE(firstShape(late)->getBoxGeometry(box));
    EXPECT_TRUE(box.halfExtents == px::PxVec3(1, 1, 1));
    ASSERT_NE(rock->getRigidDynamic(), nullptr);
    EXPECT_EQ(firstShape(rock)->userData, rock->getPhysicsUserData());
}

TEST_F(PhysicsObjectBodyTest, AMeshThatCannotLoadGivesNoBodyAndOneLineNamingObjectAndFile)
{
    struct Case
    {
        const char* bound;
        const char* file;
        const char* expected; // in the one line
    };
    const Case cases[] = {
        {"Convex", "Content/Meshes/NoSuchRock.obj", "Content/Meshes/NoSuchRock.obj"},
        {"Mesh", "Content/Meshes/NoSuchFloor.obj", "Content/Meshes/NoSuchFloor.obj"},
        {"Cloth", "Content/Meshes/NoSuchSheet.obj", "Content/Meshes/NoSuchSheet.obj"},
        {"Convex", "", "\"MeshNode\""}, // neither a file nor a mesh node
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStdout();
        PhysicsObject* object = load([&](io::IAttributes* a) {
            a->addString("Name", "Boulder9");
            a->addEnum("BoundType", c.bound, boundTypeLiterals);
            a->addString("ColMeshFileName", c.file);
        });
        object->OnAnimate(0); // a mesh node might still have come
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(object->getActor(), nullptr);
        EXPECT_EQ(object->getCloth(), nullptr);
        const auto line = out.find("ERROR: PhysicsObject");
        ASSERT_NE(line, std::string::npos) << out;
        EXPECT_EQ(out.find("ERROR", line + 1), std::string::npos) << out; // one line only
        EXPECT_NE(out.find("Boulder9"), std::string::npos) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        object->remove();
    }
}

TEST_F(PhysicsObjectBodyTest, CollisionMeshPathsStayInsideContent)
{
    for (const char* path : {"/etc/passwd", "Content/../../secret.obj", "..\\Content\\Rock.obj", "C:/Rock.obj"}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        PhysicsObject* object = load([&](io::IAttributes* a) {
            a->addString("Name", "Pebble");
            a->addEnum("BoundType", "Convex", boundTypeLiterals);
            a->addString("ColMeshFileName", path);
        });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(object->getColMeshFileName(), "");
        EXPECT_EQ(object->getActor(), nullptr);
        EXPECT_NE(out.find("ColMeshFileName"), std::string::npos) << out;
        EXPECT_NE(out.find("Pebble"), std::string::npos) << out;
        object->remove();
    }
}

TEST_F(PhysicsObjectBodyTest, ANewCollisionMeshRebuildsTheBodyOnlyOutsideAttributeReading)
{
    PhysicsObject* rock = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Convex", boundTypeLiterals);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addString("ColMeshFileName", "Content/Meshes/Rock.obj");
    });
    px::PxRigidActor* first = rock->getActor();
    ASSERT_NE(first, nullptr);
    // While reading, the one body comes at the end of the read.
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    rock->setColMeshFileName("Content/Models/Editor/Cylinder.obj");
    ASSERT_NE(rock->getActor(), nullptr);
    EXPECT_NE(rock->getActor(), first);
    EXPECT_NEAR(worldSize(rock).y, 1.05f, 0.06f); // the unit cylinder, at scale 1
    // The body given up leads nowhere, shapes included, before the manager frees it.
    EXPECT_EQ(first->userData, nullptr);
    for (px::PxShape* shape : first->shapes())
        EXPECT_EQ(shape->userData, nullptr);
    EXPECT_EQ(m_physics->getDeferredCount(), 1u);
}

TEST_F(PhysicsObjectBodyTest, SplatMaterialsFollowTheSplatMapQuarters)
{
    PhysicsObject* terrace = load([](io::IAttributes* a) {
        a->addEnum("BoundType", "Mesh", boundTypeLiterals);
        a->addString("ColMeshFileName", "Content/Meshes/Terrace.obj");
        a->addEnum("MaterialOverride", "Terrain", materialOverrideLiterals);
        a->addString("SplatMapPath", "Content/Meshes/TerraceSplat.png");
    });
    ASSERT_NE(terrace->getActor(), nullptr);
    EXPECT_EQ(firstShape(terrace)->getNbMaterials(), 4u);
    // One ray down into each quarter of the terrace: the four channels, each once.
    std::vector<int> keys;
    for (const auto& at : {px::PxVec3(-3, 2, -3), px::PxVec3(3, 2, -3), px::PxVec3(-3, 2, 3), px::PxVec3(3, 2, 3)}) {
        px::PxRaycastHit hit;
        ASSERT_TRUE(m_physics->raycast(at, px::PxVec3(0, -1, 0), 10.0f, px::PxHitFlag::eDEFAULT, hit));
        keys.push_back(PhysicsManager::getHitMaterialKey(hit));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PhysicsObjectBodyTest, AlignmentPlacesMeshNodeAndShapes)
{
    struct Case
    {
        const char* alignment;
        const char* bound;
        core::vector3df meshNodeAt;
        px::PxVec3 shapeAt;
    };
    const core::vector3df centre(0, 1, 0);
    const Case cases[] = {
        {"Default", "Box", -centre, {0, 0, 0}},      // a box is centred on its mesh
        {"Default", "Sphere", {0, 0, 0}, {0, 0, 0}}, // other bounds are not
        {"AlignMeshToCenter", "Sphere", -centre, {0, 0, 0}},
        {"AlignCollisionToMesh", "Sphere", {0, 0, 0}, {0, 2, 0}}, // the centre at the node's scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alignment) + " " + c.bound);
        scene::IMeshSceneNode* meshNode = nullptr;
        PhysicsObject* object = load(
            [&](io::IAttributes* a) {
                a->addEnum("BoundType", c.bound, boundTypeLiterals);
                a->addEnum("CollisionAlignment", c.alignment, collisionAlignmentLiterals);
                a->addVector3d("Scale", core::vector3df(1, 2, 1));
            },
            [&](PhysicsObject* o) { meshNode = addMeshNode(o, core::vector3df(0.5f, 0.5f, 0.5f), centre); });
        ASSERT_NE(object->getActor(), nullptr);
        EXPECT_EQ(object->getCollisionAlignment() != CA_DEFAULT || std::string(c.alignment) == "Default", true);
        EXPECT_TRUE(meshNode->getPosition().equals(c.meshNodeAt)) << meshNode->getPosition().Y;
        const px::PxVec3 shapeAt = firstShape(object)->getLocalPose().p;
        EXPECT_NEAR(shapeAt.y, c.shapeAt.y, 1e-4f);
        object->remove();
    }
}

TEST_F(PhysicsObjectBodyTest, AClothHangsFromItsNeighbourFollowsItAndTearsOffAJerk)
{
    // A kinematic bar through the sheet's top edge (y 4, x -1 to 1).
    const auto [group, bar, sheet] = hangSheet("Kinematic");
    px::PxCloth* cloth = sheet->getCloth();
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(sheet->getActor(), nullptr);
    EXPECT_EQ(cloth->getNbParticles(), 81u);
    // The cloth is in world space; the node stands at the origin.
    EXPECT_EQ(sheet->getPosition(), core::vector3df(0, 0, 0));
    ASSERT_NE(sheet->getMeshNode(), nullptr);
    EXPECT_TRUE(sheet->getMeshNode()->isDebugObject()); // its own display is not saved

    // The first animated frame comes before the first step.
    EXPECT_TRUE(sheet->isSetupPending());
    sheet->OnAnimate(0);
    EXPECT_FALSE(sheet->isSetupPending());
    EXPECT_EQ(sheet->getClothPinCount(), 9u); // the top row
    warmUp();
    for (int i = 0; i < 30; ++i) {
        tick(1);
        sheet->OnAnimate(0);
    }
    std::vector<core::vector3df> at;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, at));
    float top = -100, bottom = 100;
    for (const core::vector3df& p : at) {
        top = std::max(top, p.Y);
        bottom = std::min(bottom, p.Y);
    }
    EXPECT_NEAR(top, 4.0f, 1e-3f);   // held
    EXPECT_LT(bottom, 2.0f - 0.01f); // the rest hangs and stretches
    // The shown mesh is the cloth.
    auto* shown = static_cast<scene::IMeshSceneNode*>(sheet->getMeshNode());
    EXPECT_TRUE(shown->getMesh()->getMeshBuffer(0)->getPosition(80).equals(at[80], 1e-4f));

    // A small move of the bar takes the held row along; a jerk tears it off.
    bar->getRigidDynamic()->setGlobalPose(px::PxTransform(px::PxVec3(0.5f, 4, 0)));
    sheet->OnAnimate(0);
    EXPECT_EQ(sheet->getClothPinCount(), 9u);
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, at));
    float sumX = 0.0f;
    int held = 0;
    for (const core::vector3df& p : at)
        if (std::fabs(p.Y - 4.0f) < 1e-3f) {
            sumX += p.X;
            ++held;
        }
    EXPECT_EQ(held, 9);
    EXPECT_NEAR(sumX / 9.0f, 0.5f, 1e-3f); // the top row, centred on x 0 before
    bar->getRigidDynamic()->setGlobalPose(px::PxTransform(px::PxVec3(3, 4, 0)));
    sheet->OnAnimate(0);
    EXPECT_EQ(sheet->getClothPinCount(), 0u);
}

TEST_F(PhysicsObjectBodyTest, AClothLetsGoWhenItsHolderIsGoneOrItsPinsAreReleased)
{
    for (const bool removeHolder : {true, false}) {
        SCOPED_TRACE(removeHolder);
        const auto [group, bar, sheet] = hangSheet("Static");
        sheet->OnAnimate(0);
        ASSERT_EQ(sheet->getClothPinCount(), 9u);
        if (removeHolder)
            bar->remove();
        else
            sheet->releaseClothPins();
        sheet->OnAnimate(0);
        EXPECT_EQ(sheet->getClothPinCount(), 0u);
        warmUp();
        for (int i = 0; i < 20; ++i) {
            tick(1);
            sheet->OnAnimate(0);
        }
        std::vector<core::vector3df> at;
        ASSERT_TRUE(PhysicsManager::getClothParticlePositions(sheet->getCloth(), at));
        EXPECT_LT(at[0].Y, 3.9f); // the top row falls too
        group->remove();
        tick(1);
    }
}

TEST_F(PhysicsObjectBodyTest, OutsideRunModeAPlaceholderShowsTheBound)
{
    runState().runtimeActive = false;
    struct Case
    {
        const char* bound;
        core::vector3df extents, offset, rotation;
        bool withMesh;
        core::vector3df at, size; // the placeholder's world position and size
        bool shown;
    };
    const Case cases[] = {
        {"Box", {2, 4, 6}, {}, {}, false, {1, 2, 3}, {2.02f, 4.04f, 6.06f}, true},
        // A turned object carries its offset round with it.
        {"Box", {2, 4, 6}, {0, 1, 0}, {0, 0, 90}, false, {0, 2, 3}, {2.02f, 4.04f, 6.06f}, true},
        // Without extents: the mesh node's size; hidden, since the mesh shows the bound.
        {"Box", {}, {}, {}, true, {1, 2, 3}, {1.01f, 1.01f, 1.01f}, false},
        {"None", {}, {}, {}, false, {1, 2, 3}, {1.01f, 1.01f, 1.01f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + (c.withMesh ? " with mesh" : ""));
        PhysicsObject* object = load(
            [&](io::IAttributes* a) {
                a->addEnum("BoundType", c.bound, boundTypeLiterals);
                a->addVector3d("BoxExtents", c.extents);
                a->addVector3d("LocalOffset", c.offset);
                a->addVector3d("Position", core::vector3df(1, 2, 3));
                a->addVector3d("Rotation", c.rotation);
            },
            [&](PhysicsObject* o) {
                if (c.withMesh)
                    addMeshNode(o, core::vector3df(0.5f, 0.5f, 0.5f));
            });
        EXPECT_EQ(object->getActor(), nullptr);
        scene::ISceneNode* placeholder = object->getPlaceholderNode();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_TRUE(placeholder->isDebugObject());
        EXPECT_EQ(placeholder->getParent(), object);
        const core::vector3df at = placeholder->getAbsolutePosition();
        EXPECT_TRUE(at.equals(c.at, 1e-3f)) << at.X << " " << at.Y << " " << at.Z;
        core::vector3df size = placeholder->getAbsoluteTransformation().getScale();
        EXPECT_TRUE(size.equals(c.size, 1e-3f)) << size.X << " " << size.Y << " " << size.Z;
        EXPECT_EQ(placeholder->isVisible(), c.shown);
        // The level does not keep it.
        io::IAttributes* out = fileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(out);
        object->serializeAttributes(out);
        EXPECT_FALSE(out->existsAttribute("PlaceholderNode"));
        object->remove();
    }

    // An editor copy gets a placeholder of its own; in run mode there is none.
    PhysicsObject* source = load([](io::IAttributes* a) { a->addEnum("BoundType", "Sphere", boundTypeLiterals); });
    auto* copy = static_cast<PhysicsObject*>(source->clone());
    ASSERT_NE(copy->getPlaceholderNode(), nullptr);
    EXPECT_NE(copy->getPlaceholderNode(), source->getPlaceholderNode());
    runState().runtimeActive = true;
    source->OnAnimate(0);
    EXPECT_EQ(source->getPlaceholderNode(), nullptr);
    PhysicsObject* running = load([](io::IAttributes*) {});
    EXPECT_EQ(running->getPlaceholderNode(), nullptr);
}

// A copy that no parent holds is the caller's: it keeps its creation reference. A parent that
// holds one keeps it alive alone.
TEST_F(PhysicsObjectBodyTest, ACopyWithoutAParentIsTheCallersToDrop)
{
    auto* loose = new PhysicsObject(nullptr, smgr(), -1);
    scene::ISceneNode* copy = loose->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getParent(), nullptr);
    copy->drop();
    loose->drop();

    PhysicsObject* held = load([](io::IAttributes*) {});
    scene::ISceneNode* heldCopy = held->clone();
    ASSERT_NE(heldCopy, nullptr);
    EXPECT_EQ(heldCopy->getParent(), held->getParent());
    EXPECT_EQ(heldCopy->getReferenceCount(), 1) << "the parent's reference only";
    heldCopy->remove();
}

TEST_F(PhysicsObjectBodyTest, RunModeObjectsAreListedAndMaterialsComeFromTheMeshNode)
{
    const std::size_t before = PhysicsObject::runModeObjects().size();
    PhysicsObject* plain = load([](io::IAttributes* a) { a->addBool("Visible", false); });
    PhysicsObject* meshed = load([](io::IAttributes*) {}, [&](PhysicsObject* o) { addMeshNode(o, {1, 1, 1}); });
    ASSERT_EQ(PhysicsObject::runModeObjects().size(), before + 2);
    EXPECT_EQ(PhysicsObject::runModeObjects()[before], plain);
    EXPECT_EQ(plain->getMaterialCount(), 0u);
    EXPECT_EQ(&plain->getMaterial(0), &video::IdentityMaterial);
    EXPECT_EQ(plain->getEditorState(), 1);
    EXPECT_EQ(meshed->getMaterialCount(), 1u);
    EXPECT_EQ(&meshed->getMaterial(0), &meshed->getMeshNode()->getMaterial(0));
    EXPECT_EQ(meshed->getEditorState(), 0);
    plain->remove();
    ASSERT_EQ(PhysicsObject::runModeObjects().size(), before + 1);
    EXPECT_EQ(PhysicsObject::runModeObjects()[before], meshed);
    // The editor's objects are not the game's.
    runState().runtimeActive = false;
    load([](io::IAttributes*) {});
    EXPECT_EQ(PhysicsObject::runModeObjects().size(), before + 1);
}

TEST_F(PhysicsObjectBodyTest, ObjectsDeletedWhileAThreadedStepRunsLeaveNothingBehind)
{
    // The production dispatcher: the steps run on worker threads while the objects die.
    m_physics.reset();
    start(PhysicsManager::DispatcherThreads);
    setObjectPhysicsManager(m_physics.get());
    auto* group = new SceneObject(smgr()->getRootSceneNode(), smgr(), 50);
    group->drop();
    load([](io::IAttributes* a) { a->addVector3d("BoxExtents", core::vector3df(40, 1, 40)); }, {}, group);
    for (int i = 0; i < 40; ++i)
        load(
            [i](io::IAttributes* a) {
                static const char* const bounds[] = {"Box", "Sphere", "Cylinder", "Convex"};
                a->addEnum("BoundType", bounds[i % 4], boundTypeLiterals);
                a->addString("ColMeshFileName", "Content/Meshes/Rock.obj");
                a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
                a->addVector3d("Position", core::vector3df(float(i % 8) * 2.5f - 10, 2.0f + float(i / 8), 0));
            },
            {}, group);
    PhysicsObject* sheet = load(
        [](io::IAttributes* a) {
            a->addEnum("BoundType", "Cloth", boundTypeLiterals);
            a->addString("ColMeshFileName", "Content/Meshes/ClothSheet.obj");
            a->addVector3d("Position", core::vector3df(0, 6, 3));
        },
        {}, group);
    ASSERT_NE(sheet->getCloth(), nullptr);
    warmUp();
    for (int i = 0; i < 5; ++i) {
        tick(1);
        group->OnAnimate(0);
    }
    m_physics->accumulateStep(4 * step());
    m_physics->beginSimulation();
    group->remove();
    m_physics->fetchSimulation(true);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_STATIC
                                                 | px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC
                                                 | px::PxActorTypeSelectionFlag::eCLOTH),
              0u);
    tick(1);
}

TEST_F(PhysicsObjectBodyTest, DestroyingAnObjectWaitsForItsWorkerJobFirst)
{
    WorkerPool pool;
    PhysicsObject* object =
        load([](io::IAttributes* a) { a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals); });
    PhysicsUserData* record = object->getPhysicsUserData();
    std::atomic<bool> started{false};
    SceneObject* seen = nullptr;
    bool completed = false;
    auto* job = new WorkerJob();
    job->work = [&](WorkerJob*) {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = record->owner; // the object's record, still alive
    };
    job->completed = [&](WorkerJob*) { completed = true; };
    object->postWorkerJob(job);
    EXPECT_TRUE(object->isJobPending());
    while (!started)
        std::this_thread::yield();
    object->remove();
    EXPECT_TRUE(completed);
    EXPECT_EQ(seen, static_cast<SceneObject*>(object));
}

} // namespace
