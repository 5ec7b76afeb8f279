// Instanced objects in a loaded level (real level manager, real Bullet, null driver): the clone
// made after the load, its id, pose, respawn pose and children, an ObjectID that names nothing,
// checkpoints that keep the clone's pose, copies, and refused numbers.
#include "objects/InstancedObject.h"

#include "levels/LevelTestSupport.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/LogManager.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "render/EffectHandler.h"
#include "scene/AnchorSceneNode.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

using namespace irr;

namespace {

// Builds one vector3d element in the scene file's form. The value goes in as text, for instance
// "0, 5, 0", and nothing is escaped, so a caller must not pass quotes or markup.
std::string vec(const char* name, const char* value)
{
    return std::string("<vector3d name=\"") + name + "\" value=\"" + value + "\" />";
}

// An instanced object of the level: its id, ObjectID, position and extra attributes, and the
// nodes inside it.
std::string instanced(int id, const char* objectId, const char* position, const std::string& extra = "",
                      const std::string& children = "")
{
    // The name is made from the id, so id 20 becomes "Copy20". The tests need that name because
    // the id moves to the clone once it is built. The extra text goes inside the attributes
    // element and the children after it, as siblings of the attributes.
    return "<node type=\"InstancedObject\"><attributes><string name=\"Name\" value=\"Copy" + std::to_string(id)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><string name=\"ObjectID\" value=\""
           + objectId + "\" />" + vec("Position", position) + extra + "</attributes>" + children + "</node>\n";
}

// A crate (id 7) up in the air with a child of its own, a plain group (id 9) holding two
// cubes of different scales, and what the test adds.
std::string level(const std::string& rest)
{
    // The crate and the group come before the added text, so both sources stand ahead of the
    // instanced objects that name them. The crate is a kinematic box, which gives its clones a
    // physics side to test, while the group is a plain SceneObject without one.
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n<attributes><string name=\"Name\" value=\"root\" /></attributes>\n"
           "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" /><int name=\"Id\" "
           "value=\"7\" />"
           + vec("Position", "0, 5, 0") + "<enum name=\"BoundType\" value=\"Box\" />" + vec("BoxExtents", "1, 1, 1")
           + "<enum name=\"PhysicsState\" value=\"Kinematic\" /></attributes><node type=\"SceneObject\">"
             "<attributes><string name=\"Name\" value=\"CrateTag\" /></attributes></node></node>\n"
             "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Group\" /><int name=\"Id\" "
             "value=\"9\" />"
           + vec("Position", "-3, 0, 0")
           + "</attributes><node type=\"cube\"><attributes><string name=\"Name\" value=\"Small\" />"
             "<float name=\"Size\" value=\"1\" /></attributes></node>"
             "<node type=\"cube\"><attributes><string name=\"Name\" value=\"Large\" />"
             "<float name=\"Size\" value=\"1\" />"
           + vec("Scale", "4, 4, 4") + "</attributes></node></node>\n" + rest + "</irr_scene>\n";
}

// Adds real physics, the instanced type and a log file to the level fixture. Tests call load()
// once to get a running level, then look at the holder by name and at the clone by id.
class InstancedObjectTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the file system used for the log manager below belongs to
        // it. The services are set back to defaults so that nothing from an earlier test shows
        // through.
        LevelFixture::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        // The thread count has to be given before init().
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        // Both registrations must be done before a level is loaded, since the loader meets the
        // type names PhysicsObject and InstancedObject in the file and needs makers for them.
        registerPhysicsTypes(m_physics.get());
        registerInstancedType();
        m_logManager = std::make_unique<LogManager>(fileSystem(), "InstancedTest");
    }
    void TearDown() override
    {
        // Taken down from the users to what they use: the level and save managers, then the scene
        // nodes, then the physics manager whose bodies those nodes have. The global pointer to the
        // manager is cleared right after it is destroyed so that it does not dangle.
        m_levels.reset();
        m_saves.reset();
        smgr()->clear();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        m_logManager.reset();
        LevelFixture::TearDown();
    }

    // Writes the level text to a temporary file and loads it through the real level manager. Pass
    // withSaves when the test queues a checkpoint. The returned manager belongs to the fixture.
    LevelManager& load(const std::string& rest, bool withSaves = false)
    {
        // The process id in the file name keeps test processes that run side by side from writing
        // the same file.
        const std::string path = tmp().write("Instanced" + std::to_string(getpid()) + ".irr", level(rest));
        LevelManager& levels = makeLevels(withSaves);
        levels.loadLevel(path.c_str(), false, false, true);
        return levels;
    }
    // Looks an id up in the registry of the loaded level, as level logic does. The result is null
    // both when no registry is set and when the id is unknown.
    SceneObject* byId(s32 id)
    {
        ObjectRegistry* registry = sceneServices().getLevelRegistry();
        return registry ? registry->findObjectById(id, 0) : nullptr;
    }
    // Finds an instanced object by name, because its own id reads 0 while a clone carries the
    // level's id. A missing name and a node of another type both give null.
    InstancedObject* holder(const char* name)
    {
        return dynamic_cast<InstancedObject*>(smgr()->getSceneNodeFromName(name));
    }
    // The caller owns the returned set and must drop() it.
    static AttributeSet* set() { return createAttributeSet(); }
    // Whether a line the log manager wrote holds the text.
    bool logged(const std::string& part) const
    {
        // A line may be in what the fixture caught or in the log file on disk, so both are
        // searched. The file is read anew on each call and therefore includes lines written since
        // the last one.
        return logHas(part) || test::TempDir::read(tmp().file("Settings/Log.txt")).find(part) != std::string::npos;
    }

    // Must outlive the scene nodes, which is why TearDown resets it by hand after clearing the
    // scene.
    std::unique_ptr<PhysicsManager> m_physics;
    std::unique_ptr<LogManager> m_logManager;
};

// Copy20 gives no reset pose and so respawns where it stands, while Copy22 gives one and respawns
// there. Both name the crate, which shows that one source can serve several clones.
TEST_F(InstancedObjectTest, TheCloneTakesTheIdThePoseTheChildrenAndRespawnsAtTheResetPoseOrItsPlace)
{
    load(instanced(20, "7", "10, 0, 0", vec("Rotation", "0, 90, 0"),
                   "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Inside\" />"
                   "<int name=\"Id\" value=\"21\" /></attributes></node>")
         + instanced(22, "7", "20, 0, 0", vec("ResetPosition", "1, 2, 3") + vec("ResetRotation", "0, 45, 0")));

    struct Case
    {
        const char* name;
        s32 id;
        core::vector3df place, respawn, respawnRotation;
    };
    // Copy20 stands at 10, 0, 0 turned by 90 degrees, and its respawn pose repeats those values.
    // Copy22 stands at 20, 0, 0, but its respawn pose is the 1, 2, 3 and 45 degrees of its reset
    // attributes.
    const Case cases[] = {{"Copy20", 20, {10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {0.f, 90.f, 0.f}},
                          {"Copy22", 22, {20.f, 0.f, 0.f}, {1.f, 2.f, 3.f}, {0.f, 45.f, 0.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstancedObject* object = holder(c.name);
        ASSERT_NE(object, nullptr);
        // No OnAnimate has run yet, so the load alone must have built the clone.
        EXPECT_FALSE(object->needsRebuild());
        auto* clone = object->getPhysicsObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(object->getSource(), byId(7));
        ASSERT_NE(object->getCarrierNode(), nullptr);
        EXPECT_STREQ(object->getCarrierNode()->getName(), InstancedObject::CarrierName);
        // The clone hangs under a separate carrier node, not directly under the instanced object.
        EXPECT_EQ(clone->getParent(), object->getCarrierNode());
        EXPECT_TRUE(clone->isDebugObject()) << "never written with the level";
        // The id is handed over: the clone has 20 or 22 and the object has 0. Two nodes with the
        // same id would make the registry lookup below ambiguous.
        EXPECT_EQ(clone->getID(), c.id);
        EXPECT_EQ(object->getID(), 0);
        EXPECT_EQ(byId(c.id), clone) << "level logic finds the clone";
        EXPECT_TRUE(clone->getAbsolutePosition().equals(c.place, 0.001f));
        EXPECT_TRUE(clone->getRespawnCheckpointPosition().equals(c.respawn, 0.001f));
        EXPECT_TRUE(clone->getRespawnCheckpointRotation().equals(c.respawnRotation, 0.01f));
    }
    // The child written inside Copy20 in the level must end up on the clone, next to the CrateTag
    // copied from the source, without being mixed up with it.
    SceneObject* inside = byId(21);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getParent(), holder("Copy20")->getPhysicsObject()) << "children live on the clone";
    EXPECT_STREQ(inside->getName(), "Inside") << "it took no values of the source's child";
    // The search starts at the clone, so the CrateTag of the original crate cannot satisfy it.
    EXPECT_NE(smgr()->getSceneNodeFromName("CrateTag", holder("Copy20")->getPhysicsObject()), nullptr);
    // Cloning must not move the source, which stays directly under the root.
    EXPECT_EQ(smgr()->getSceneNodeFromName("Crate")->getParent(), smgr()->getRootSceneNode());
}

// A refused ObjectID leaves two texts behind: the working id becomes "0", which stops further
// attempts, and the level's own text is kept for writing back. A later, different ObjectID starts
// the object again.
TEST_F(InstancedObjectTest, AnObjectIdThatNamesNothingOrItsHolderBecomesZeroAndWaitsForANewOne)
{
    // Nothing of that id, the object itself, and the group it sits in (a copy of which would
    // hold one more copy each build).
    load(instanced(30, "555", "0, 0, 0") + instanced(31, "31", "0, 0, 0")
         + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Holder\" /><int name=\"Id\" "
           "value=\"35\" /></attributes>"
         + instanced(32, "35", "0, 0, 0") + "</node>\n");
    struct Case
    {
        const char* name;
        s32 id;
        const char* objectId;
        const char* logLine;
    };
    // Id 555 exists nowhere, 31 is the object's own id, and 35 is the group that Copy32 sits in.
    // The last two share one message because either would make a copy contain itself.
    const Case cases[] = {
        {"Copy30", 30, "555", "\"555\" names no object"},
        {"Copy31", 31, "31", "\"31\" names the object itself, one that holds it or one that copies it"},
        {"Copy32", 32, "35", "\"35\" names the object itself, one that holds it or one that copies it"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstancedObject* object = holder(c.name);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getWorkingId().getText(), "0");
        EXPECT_STREQ(object->getObjectId().getText(), c.objectId) << "what the level said is kept";
        EXPECT_TRUE(logged(c.logLine));
        // Several frames are run because a retry on each tick would only show over time, as a
        // growing carrier count or leftover children.
        for (u32 tick = 0; tick < 5; ++tick) {
            object->OnAnimate(tick * 16);
            smgr()->drawAll(); // runs the deletion queue as a frame does
        }
        EXPECT_EQ(object->getInstance(), nullptr);
        EXPECT_EQ(object->getCarriersMade(), 0u) << "no carrier made and thrown away each tick";
        EXPECT_TRUE(object->getChildren().empty());
        EXPECT_EQ(object->getID(), c.id) << "keeps its id while there is no clone";
    }

    // Copy30 has been refused, so giving it the crate's id shows that the refusal is not final.
    InstancedObject* object = holder("Copy30");
    AttributeSet* in = set();
    in->addString("ObjectID", "7");
    object->deserializeAttributes(in);
    in->drop();
    // Reading the attributes only marks the object. The clone is made by the next OnAnimate, so
    // nothing may be expected of it between the two calls.
    EXPECT_TRUE(object->needsRebuild());
    object->OnAnimate(100);
    ASSERT_NE(object->getPhysicsObject(), nullptr);
    // The object kept id 30 while it waited and now hands it to the clone.
    EXPECT_EQ(object->getPhysicsObject()->getID(), 30);
}

// Guards against growth without end: a copied instanced object would build its own source, and
// that copy would hold another instanced object, and so on. The count must settle and the
// innermost copy must give up.
TEST_F(InstancedObjectTest, CopiesThatWouldCopyThemselvesAgainStopAtOnce)
{
    // A pair naming each other, and a copy of a group that holds an instanced object naming
    // that group: the copy's copy of it would copy the group again, and so on each build.
    load(instanced(45, "46", "0, 0, 0") + instanced(46, "45", "5, 0, 0")
         + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Shelf\" /><int name=\"Id\" "
           "value=\"51\" /></attributes>"
         + instanced(52, "51", "0, 1, 0") + "</node>\n" + instanced(50, "51", "9, 0, 0"));
    // Walks the whole scene from the root, so copies nested at any depth are counted. The inner
    // lambda receives itself as its first argument, since a lambda has no name by which it could
    // recurse.
    auto countInstanced = [this] {
        int count = 0;
        auto visit = [&count](auto&& self, scene::ISceneNode* node) -> void {
            count += dynamic_cast<InstancedObject*>(node) != nullptr;
            for (scene::ISceneNode* child : node->getChildren())
                self(self, child);
        };
        visit(visit, smgr()->getRootSceneNode());
        return count;
    };
    // Animating the root reaches nested copies too, which animating a single holder found by name
    // would not do. Drawing then runs the deletion queue, so thrown-away nodes are not counted.
    auto ticks = [this](u32 count) {
        for (u32 tick = 0; tick < count; ++tick) {
            smgr()->getRootSceneNode()->OnAnimate(tick * 16);
            smgr()->drawAll();
        }
    };
    // The first ticks give nested copies the chance to build before the count is taken as settled.
    ticks(3);
    const int settled = countInstanced();
    // The level itself holds four instanced objects (45, 46, 50 and 52), so at most four more may
    // come from copying.
    EXPECT_LE(settled, 8);
    ticks(10);
    EXPECT_EQ(countInstanced(), settled) << "no copy made inside a copy of the same source";

    InstancedObject* shelfCopy = holder("Copy50");
    ASSERT_NE(shelfCopy, nullptr);
    // Copy50 stands outside the shelf, so its copy of the shelf is allowed. Only the instanced
    // object within that copy has to be stopped.
    SceneObject* copiedShelf = shelfCopy->getInstance();
    ASSERT_NE(copiedShelf, nullptr);
    // The search is limited to the copied shelf, because the original shelf holds a node named
    // Copy52 as well.
    auto* inner = dynamic_cast<InstancedObject*>(smgr()->getSceneNodeFromName("Copy52", copiedShelf));
    ASSERT_NE(inner, nullptr) << "the copied shelf holds its instanced object";
    EXPECT_EQ(inner->getInstance(), nullptr);
    EXPECT_STREQ(inner->getWorkingId().getText(), "0");
}

// Setting the same ObjectID again, or the same one in other letter case, must leave things as they
// are. A needless rebuild would replace the clone and break pointers that others hold to it.
TEST_F(InstancedObjectTest, OnlyAnObjectIdThatChangesBeyondLetterCaseRebuilds)
{
    load(instanced(41, "7", "0, 0, 0") + instanced(42, "Pick", "0, 0, 0"));
    InstancedObject* built = holder("Copy41");
    InstancedObject* waiting = holder("Copy42");
    ASSERT_TRUE(built && waiting);
    SceneObject* first = built->getInstance();
    ASSERT_NE(first, nullptr);
    const u32 carriers = built->getCarriersMade();

    struct Case
    {
        InstancedObject* object;
        const char* objectId;
        bool rebuilds;
    };
    // The cases run in order on the same objects. Copy42 starts with "Pick", so "PICK" and "pick"
    // count as no change, and only "Picked" asks for a rebuild.
    const Case cases[] = {
        {built, "7", false}, {waiting, "PICK", false}, {waiting, "pick", false}, {waiting, "Picked", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectId);
        AttributeSet* in = set();
        in->addString("ObjectID", c.objectId);
        c.object->deserializeAttributes(in);
        in->drop();
        EXPECT_EQ(c.object->needsRebuild(), c.rebuilds);
    }
    // A tick is where a pending rebuild would happen. The same clone pointer and the same carrier
    // count together show that none did, even if a new clone were to land at the old address.
    built->OnAnimate(16);
    EXPECT_EQ(built->getInstance(), first);
    EXPECT_EQ(built->getCarriersMade(), carriers);
}

// While a level runs, the clone moves and the instanced object does not. A save therefore has to
// take its values from the clone, and a reload has to hand them to the new clone.
TEST_F(InstancedObjectTest, ACheckpointWritesTheClonesPoseAndTheReloadPutsItBack)
{
    LevelManager& levels =
        load(instanced(20, "7", "10, 0, 0", "",
                       "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Inside\" />"
                       "<int name=\"Id\" value=\"21\" /></attributes></node>"),
             true);
    InstancedObject* object = holder("Copy20");
    ASSERT_NE(object, nullptr);
    PhysicsObject* clone = object->getPhysicsObject();
    ASSERT_NE(clone, nullptr);
    // Only the clone is changed here. Any of these numbers found in the object's attributes must
    // have been read from the clone.
    clone->teleport({12.f, 1.f, 3.f});
    clone->setWorldPosition({12.f, 1.f, 3.f});
    clone->setWorldRotation({0.f, 30.f, 0.f});
    clone->setVisible(false);
    clone->setRespawnPosition({5.f, 6.f, 7.f});

    AttributeSet* out = set();
    object->serializeAttributes(out);
    // The object's own id is 0 at this point, yet 20 is written. Otherwise the reloaded level
    // would have no object 20.
    EXPECT_EQ(out->getAttributeAsInt("Id"), 20);
    EXPECT_TRUE(out->getAttributeAsVector3d("Position").equals({12.f, 1.f, 3.f}, 0.001f));
    EXPECT_TRUE(out->getAttributeAsVector3d("Rotation").equals({0.f, 30.f, 0.f}, 0.01f));
    EXPECT_FALSE(out->getAttributeAsBool("Visible"));
    EXPECT_TRUE(out->getAttributeAsVector3d("ResetPosition").equals({5.f, 6.f, 7.f}, 0.001f));
    EXPECT_TRUE(out->existsAttribute("ResetRotation"));
    EXPECT_STREQ(out->getAttributeAsString("ObjectID").c_str(), "7");
    out->drop();
    // Shown again so that the checkpoint below is made with a visible clone; the hidden state was
    // only needed for the Visible attribute above.
    clone->setVisible(true);

    // The group with id 9 serves as the checkpoint object. Queueing does not save by itself; the
    // save runs in processLevelEvents().
    ASSERT_TRUE(levels.queueSaveCheckpoint(byId(9)));
    levels.processLevelEvents();
    EXPECT_EQ(byId(21)->getParent(), clone) << "the children go back to the clone after the save";
    EXPECT_TRUE(object->getSavedPosition().equals({12.f, 1.f, 3.f}, 0.001f));

    // The restart is queued in the same way and builds the level anew. The object and clone
    // pointers from before it must not be used afterwards, so both are looked up again.
    levels.queueRestartFromCheckpoint();
    levels.processLevelEvents();
    ASSERT_TRUE(levels.isLoadedFromCheckpoint());
    object = holder("Copy20");
    ASSERT_NE(object, nullptr);
    clone = object->getPhysicsObject();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(byId(20), clone);
    EXPECT_TRUE(clone->getAbsolutePosition().equals({12.f, 1.f, 3.f}, 0.001f));
    EXPECT_TRUE(clone->getAbsoluteRotation().equals({0.f, 30.f, 0.f}, 0.01f));
    EXPECT_TRUE(clone->getRespawnCheckpointPosition().equals({5.f, 6.f, 7.f}, 0.001f));
    ASSERT_NE(byId(21), nullptr);
    EXPECT_EQ(byId(21)->getParent(), clone) << "saved once, under the instanced object";
}

// A source without physics still gives a posed clone, but the object then has no physics object,
// and it writes neither respawn values nor a texture pan, even though the level gave it a pan.
TEST_F(InstancedObjectTest, APlainSourceIsClonedAndPosedWithoutRespawnOrPanAndItsMeshBoxesScaledAlike)
{
    load(instanced(50, "9", "0, 0, 8", "<vector2d name=\"TexturePan\" value=\"0.5, 0.25\" />"));
    InstancedObject* object = holder("Copy50");
    ASSERT_NE(object, nullptr);
    SceneObject* clone = object->getInstance();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(object->getPhysicsObject(), nullptr);
    EXPECT_EQ(clone->getID(), 50);
    EXPECT_TRUE(clone->getAbsolutePosition().equals({0.f, 0.f, 8.f}, 0.001f));
    EXPECT_EQ(clone->getChildren().size(), 2u) << "both cubes came along";

    AttributeSet* out = set();
    object->serializeAttributes(out);
    EXPECT_FALSE(out->existsAttribute("TexturePan"));
    EXPECT_FALSE(out->existsAttribute("ResetPosition"));
    EXPECT_FALSE(out->existsAttribute("ResetRotation"));
    out->drop();

    // The unit cube and the one at scale 4: the box holds the larger one at its scale.
    const core::aabbox3df& box = object->getBoundingBox();
    // A cube of size 1 reaches 0.5 from its centre, and at scale 4 it reaches 2. The small cube
    // lies within that, so the box runs from -2 to 2 on each axis.
    EXPECT_TRUE(box.MinEdge.equals({-2.f, -2.f, -2.f}, 0.001f)) << box.MinEdge.X;
    EXPECT_TRUE(box.MaxEdge.equals({2.f, 2.f, 2.f}, 0.001f)) << box.MaxEdge.X;
}

// Copying an instanced object copies its settings but not what it has built. Two objects sharing
// one clone would both pose it and both remove it.
TEST_F(InstancedObjectTest, ACopyKeepsTheResetPoseWithItsFlagAndMakesItsOwnClone)
{
    load(instanced(60, "7", "4, 0, 0", vec("ResetPosition", "1, 1, 1")));
    InstancedObject* object = holder("Copy60");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->getInstance(), nullptr);
    auto* copy = dynamic_cast<InstancedObject*>(object->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->hasResetTransform());
    EXPECT_EQ(copy->getResetPosition(), core::vector3df(1.f, 1.f, 1.f));
    EXPECT_STREQ(copy->getObjectId().getText(), "7");
    EXPECT_EQ(copy->getInstance(), nullptr) << "not the original's clone";
    EXPECT_TRUE(copy->getChildren().empty()) << "no copy of the original's carrier";
    // Builds at once instead of waiting for a tick. The copy then gets a physics object of its
    // own, with the copied reset position as its respawn position.
    copy->buildInstance();
    ASSERT_NE(copy->getPhysicsObject(), nullptr);
    EXPECT_NE(copy->getPhysicsObject(), object->getPhysicsObject());
    EXPECT_TRUE(object->getPhysicsObject()->isVisible()) << "the original's clone stays shown";
    EXPECT_TRUE(copy->getPhysicsObject()->getRespawnCheckpointPosition().equals({1.f, 1.f, 1.f}, 0.001f));
}

TEST_F(InstancedObjectTest, PhysicsClonesJoinTheirSourcesMergedMeshOnlyWhileInstancingIsOn)
{
    // The handler has to be in place before load(), because the clones are built during the load
    // and the instancing switch is read from it.
    EffectHandler effects(device(), core::dimension2du(320, 240));
    setObjectEffectHandler(&effects);
    load(instanced(20, "7", "4, 0, 0", "<vector2d name=\"TexturePan\" value=\"0.5, 0\" />")
         + instanced(21, "7", "8, 0, 0") + instanced(22, "7", "12, 0, 0"));
    auto* crate = dynamic_cast<PhysicsObject*>(byId(7));
    ASSERT_NE(crate, nullptr);
    // All three clones count, including the one whose level entry gives a texture pan.
    EXPECT_EQ(crate->getInstanceUserCount(), 3);
    ASSERT_EQ(crate->getInstanceCount(), 3u);
    for (const char* name : {"Copy20", "Copy21", "Copy22"}) {
        SCOPED_TRACE(name);
        PhysicsObject* clone = holder(name)->getPhysicsObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->isInstance());
        EXPECT_EQ(clone->getInstancingOwner(), crate);
    }

    // With the switch off a new instanced object is a clone that draws itself.
    effects.setHardwareInstancingEnabled(false);
    // The parent node holds its own reference, so the object lives on after this drop().
    auto* late = new InstancedObject(smgr()->getRootSceneNode(), smgr(), 23);
    late->drop();
    AttributeSet* in = set();
    in->addString("ObjectID", "7");
    late->deserializeAttributes(in);
    in->drop();
    late->buildInstance();
    ASSERT_NE(late->getPhysicsObject(), nullptr);
    EXPECT_FALSE(late->getPhysicsObject()->isInstance());
    // The count of 3 is unchanged: the late clone did not join, and turning the switch off did not
    // remove the clones that had joined before.
    EXPECT_EQ(crate->getInstanceCount(), 3u);
    // The effect handler is a local of this test. The level and scene are taken down while it
    // still exists, and the global pointer is cleared before it goes out of scope; TearDown would
    // come too late for that.
    m_levels.reset();
    smgr()->clear();
    setObjectEffectHandler(nullptr);
}

// With the runtime inactive the roles differ from a running level: there is no carrier between
// object and clone, the object keeps its id, and the clone follows later changes of the source.
TEST_F(InstancedObjectTest, WhileALevelIsEditedTheCloneStaysUnderTheObjectAndFollowsTheSourcesScale)
{
    load("");
    runState().runtimeActive = false;
    auto* source = new SceneObject(smgr()->getRootSceneNode(), smgr(), 80);
    source->drop();
    // This node was made in code and not read from a level file, so its id is registered by hand
    // to let ObjectID 80 find it.
    m_levels->registerObjectId(source);
    auto* object = new InstancedObject(smgr()->getRootSceneNode(), smgr(), 81);
    object->drop();
    object->setPosition({2.f, 0.f, 0.f});
    AttributeSet* in = set();
    in->addString("ObjectID", "80");
    object->deserializeAttributes(in);
    in->drop();
    object->OnAnimate(0);
    SceneObject* clone = object->getInstance();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getParent(), object);
    // The id stays on the object here, so the clone must have 0 to keep id 81 from appearing
    // twice.
    EXPECT_EQ(clone->getID(), 0);
    EXPECT_EQ(object->getID(), 81) << "the object keeps its id while placed";
    EXPECT_TRUE(clone->isDebugObject());
    // The source is scaled after the clone was made, so only the next OnAnimate can carry the new
    // scale over.
    source->setScale({3.f, 3.f, 3.f});
    object->OnAnimate(16);
    EXPECT_EQ(clone->getScale(), core::vector3df(3.f, 3.f, 3.f));
    runState().runtimeActive = true;
}

TEST_F(InstancedObjectTest, NumbersThatAreNotFiniteKeepTheOldValueAndAreLogged)
{
    load("");
    auto* object = new InstancedObject(smgr()->getRootSceneNode(), smgr(), 70);
    object->drop();
    object->setName("Bad");
    // Gives each attribute a valid, non-default value first. A refused number that fell back to a
    // default would then differ from the kept one.
    AttributeSet* good = set();
    good->addVector3d("Position", {1.f, 2.f, 3.f});
    good->addVector3d("Rotation", {0.f, 10.f, 0.f});
    good->addVector3d("Scale", {2.f, 2.f, 2.f});
    good->addVector2d("TexturePan", {0.5f, 0.5f});
    good->addVector3d("ResetPosition", {4.f, 5.f, 6.f});
    object->deserializeAttributes(good);
    good->drop();
    EXPECT_TRUE(object->hasResetTransform());

    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // Each set holds a single bad attribute, so a refusal can be tied to that name. Both kinds of
    // number are covered: NaN in the pan and infinity in the vectors.
    for (const char* name : {"Position", "Rotation", "Scale", "TexturePan", "ResetPosition"}) {
        SCOPED_TRACE(name);
        AttributeSet* bad = set();
        if (std::string(name) == "TexturePan")
            bad->addVector2d(name, {nan, 0.f});
        else
            bad->addVector3d(name, {0.f, inf, 0.f});
        object->deserializeAttributes(bad);
        bad->drop();
        EXPECT_TRUE(logged(name));
    }
    EXPECT_EQ(object->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(object->getRotation(), core::vector3df(0.f, 10.f, 0.f));
    EXPECT_EQ(object->getScale(), core::vector3df(2.f, 2.f, 2.f));
    EXPECT_EQ(object->getTexturePan(), core::vector2df(0.5f, 0.5f));
    EXPECT_EQ(object->getResetPosition(), core::vector3df(4.f, 5.f, 6.f));
}

// The object keeps pointers to its source, its clone and the children it placed on the clone. Each
// of them can be removed by level logic at any time, and the save steps must not touch a node that
// is gone.
TEST_F(InstancedObjectTest, AChildOrSourceTheLevelDeletesIsForgottenNotFollowed)
{
    LevelManager& levels =
        load(instanced(20, "7", "10, 0, 0", "",
                       "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Inside\" />"
                       "<int name=\"Id\" value=\"21\" /></attributes></node>"),
             true);
    InstancedObject* object = holder("Copy20");
    ASSERT_NE(object, nullptr);
    // The child and the source go first while the clone stays, so the save below runs with a clone
    // but with a stale child entry.
    byId(21)->remove();
    smgr()->getSceneNodeFromName("Crate")->remove();
    EXPECT_EQ(object->getSource(), nullptr);
    ASSERT_TRUE(levels.queueSaveCheckpoint(byId(9)));
    levels.processLevelEvents();
    // The save moves children to the object and back to the clone. A count of one shows that the
    // removed child was not brought back and that no child was left behind.
    EXPECT_TRUE(object->getChildren().size() == 1u) << "only the carrier";
    object->getPhysicsObject()->remove();
    EXPECT_EQ(object->getInstance(), nullptr);
    // Now the clone is gone as well. Both save steps are called directly, in the order a save uses
    // them, and must cope with having no clone.
    object->beforeCheckpointSave();
    object->afterCheckpointSave();
}

} // namespace
