/*
 * Runs the inventory-changing action against callbacks that keep the permanent counts in a plain
 * map, so no save is touched. The fixture hooks triggerServices() and sceneServices() to its own
 * members; each test builds an action from text attributes, executes it, and reads back the map,
 * the reported changes and the unlocked achievements. Temporary counts live in the ClassObject
 * nodes instead, and an action that names no class object works on the one above its owner. Scene
 * objects must therefore be parented before an action fires.
 */
#include "triggers/InventoryAction.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/ObjectReference.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

std::string refText(SceneObject* object) { return test::referenceText(object); }

// The member order matches the braces in inventoryChanged and in the expected lists. The defaulted
// comparison lets a whole vector of changes be checked at once, order included.
struct Change
{
    std::string item;
    // The delta is the amount asked for, not the amount applied: taking 5 from 3 is recorded as
    // -5, 3, 0.
    s32 delta, before, after;
    bool operator==(const Change&) const = default;
};

// The save's permanent inventory as a map; counts never drop below 0.
class InventoryActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        TriggerServices& t = triggerServices();
        // Indexing the map creates a zero entry for an unknown item, so even a mere count query
        // leaves the map non-empty.
        t.getInventoryCount = [this](const c8* item) { return inventory[item]; };
        // The clamp belongs to this callback: 3 plus -5 gives -2, which is stored as 0.
        t.addInventoryCount = [this](const c8* item, s32 d) { inventory[item] = std::max(inventory[item] + d, 0); };
        t.setInventoryCount = [this](const c8* item, s32 c) { inventory[item] = c; };
        t.inventoryChanged = [this](const c8* item, s32 d, s32 b, s32 a) { changes.push_back({item, d, b, a}); };
        t.unlockAchievement = [this](const c8* id) { unlocked.emplace_back(id); };
        SceneServices& s = sceneServices();
        // The walk starts at the parent, so a class object is not its own owner, and the nearest
        // one above wins. The cast skips nodes of other types on the way up.
        s.findOwningClassObject = [](SceneObject* object) -> SceneObject* {
            for (scene::ISceneNode* p = object->getParent(); p; p = p->getParent())
                if (auto* c = dynamic_cast<ClassObject*>(p))
                    return c;
            return nullptr;
        };
        s.isUserLevel = [this] { return userLevel; };
    }
    // The user-level hook captures this fixture, so it has to go before the fixture is destroyed.
    void TearDown() override
    {
        sceneServices().findOwningClassObject = nullptr;
        sceneServices().isUserLevel = nullptr;
        TriggerTestLevel::TearDown();
    }
    // A null parent means the scene root. The parent holds its own reference, so dropping the
    // creator's one leaves the node alive for as long as it stays in the tree; the returned
    // pointer owns nothing.
    ClassObject* classObject(scene::ISceneNode* parent, s32 id)
    {
        auto* c = new ClassObject(parent ? parent : root(), smgr(), id);
        c->drop();
        return c;
    }
    std::unique_ptr<Action> inventoryAction(SceneObject* owner, test::TextAttributes attributes)
    {
        return test::actionFromText(AT_CHANGE_INVENTORY, owner, attributes);
    }
    static void fire(Action& action)
    {
        TriggerEventInfo event(nullptr);
        action.execute(event);
    }

    std::map<std::string, s32> inventory;
    std::vector<Change> changes;
    std::vector<std::string> unlocked;
    bool userLevel = false;
};

TEST_F(InventoryActionTest, PermanentCountsChangePerPathAndReportEachChange)
{
    SceneObject* owner = addObject(nullptr, 1);
    registerAll();
    // The path is a comma-separated list. The empty pieces before a.xml and before b.xml are
    // skipped, which leaves two changes of +2.
    auto twoPaths = inventoryAction(owner, {{"DefinitionPath", ",a.xml,,b.xml"}, {"Quantity", "2"}});
    fire(*twoPaths);
    EXPECT_EQ(inventory["a.xml"], 2);
    EXPECT_EQ(inventory["b.xml"], 2);
    EXPECT_EQ(changes, (std::vector<Change>{{"a.xml", 2, 0, 2}, {"b.xml", 2, 0, 2}}));

    // Without this the next comparison would still see the two changes from the first action.
    changes.clear();
    inventory["c.xml"] = 3;
    auto subtract = inventoryAction(owner, {{"DefinitionPath", "c.xml"}, {"Quantity", "-5"}});
    fire(*subtract);
    EXPECT_EQ(inventory["c.xml"], 0);
    EXPECT_EQ(changes, (std::vector<Change>{{"c.xml", -5, 3, 0}}));

    auto set =
        inventoryAction(owner, {{"InventoryAction", "Set Quantity"}, {"DefinitionPath", "c.xml"}, {"Quantity", "4"}});
    fire(*set);
    EXPECT_EQ(inventory["c.xml"], 4);

    // A level a player made keeps its hands off the save.
    userLevel = true;
    // Both actions were built before the flag changed, so the level is asked about on each
    // execution and not at creation. A second addition would have brought a.xml to 4.
    fire(*twoPaths);
    fire(*set);
    EXPECT_EQ(inventory["a.xml"], 2);
    EXPECT_EQ(inventory["c.xml"], 4);
}

TEST_F(InventoryActionTest, WithoutAPathTheTriggeringObjectsClassNamesTheItem)
{
    ClassObject* plant = classObject(nullptr, 10);
    auto* data = new DataObject(plant, smgr(), 9100);
    data->drop();
    data->setDefinitionPath("Content/Items/Seed.xml");
    SceneObject* leaf = addObject(plant, 11);
    // The owner sits outside the plant, so the item can only come from the triggering object: leaf
    // leads up to plant, whose DataObject holds the definition path.
    SceneObject* owner = addObject(nullptr, 1);
    registerAll();
    plant->rebuildRegistry();
    auto action = inventoryAction(owner, {{"Quantity", "1"}});
    TriggerEventInfo event;
    event.triggeringObject = leaf; // stands in for a physics object
    action->execute(event);
    EXPECT_EQ(inventory["Content/Items/Seed.xml"], 1);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InventoryActionTest, MovingTempToPermanentCountsCreaturesAndClears)
{
    // Both passes share one level and one map. The ids differ (11 and 21, then 12 and 22) because
    // the first pass's objects stay in the scene.
    for (s32 creatures : {1, 2}) {
        unlocked.clear();
        ClassObject* trap = classObject(nullptr, 10 + creatures);
        SceneObject* owner = addObject(trap, 20 + creatures);
        registerAll();
        trap->addToTempInventory("Content/Bugs/Hopper.xml", 1);
        if (creatures == 2)
            trap->addToTempInventory("Content/Bugs/Crawler.xml", 1);
        trap->addToTempInventory("Content/Items/Berry.xml", 3);
        auto move = inventoryAction(owner, {{"InventoryAction", "Move Temp to Permanent"}});
        fire(*move);
        EXPECT_TRUE(trap->getTempInventory().empty());
        // The permanent count adds up over the passes: 3 after the first, 6 after the second.
        EXPECT_EQ(inventory["Content/Items/Berry.xml"], 3 * creatures);
        std::vector<std::string> expected;
        // One Hopper with three berries unlocks nothing, so the berries do not count; a Hopper
        // with a Crawler does unlock it.
        if (creatures == 2)
            expected.emplace_back("Pair");
        EXPECT_EQ(unlocked, expected) << creatures;
    }
}

TEST_F(InventoryActionTest, TempInventoryAddsSetsAndTransfers)
{
    ClassObject* basket = classObject(nullptr, 10);
    ClassObject* other = classObject(nullptr, 11);
    SceneObject* owner = addObject(basket, 20);
    registerAll();

    auto add = inventoryAction(
        owner, {{"InventoryAction", "Add/Subtract Temp Inventory"}, {"DefinitionPath", "x.xml"}, {"Quantity", "2"}});
    fire(*add);
    fire(*add);
    EXPECT_EQ(basket->getTempInventoryCount("x.xml"), 4);
    auto set = inventoryAction(
        owner, {{"InventoryAction", "Set Temp Inventory"}, {"DefinitionPath", "y.xml"}, {"Quantity", "-1"}});
    fire(*set);
    // A temporary count may be set below zero and is kept as given.
    EXPECT_EQ(basket->getTempInventoryCount("y.xml"), -1);

    // Onto its own source the transfer changes nothing (it would add and then clear).
    auto ontoItself = inventoryAction(
        owner, {{"InventoryAction", "Transfer Temp Inventory"}, {"SourceClassObjectID", refText(basket)}});
    // No destination is named, so it falls back to the class object above the owner, which is the
    // basket itself.
    fire(*ontoItself);
    EXPECT_EQ(basket->getTempInventoryCount("x.xml"), 4);

    auto transfer = inventoryAction(owner, {{"InventoryAction", "Transfer Temp Inventory"},
                                            {"SourceClassObjectID", refText(basket)},
                                            {"DestClassObjectID", refText(other)}});
    fire(*transfer);
    EXPECT_TRUE(basket->getTempInventory().empty());
    EXPECT_EQ(other->getTempInventoryCount("x.xml"), 4);
    // The log lists each moved item as path, colon and count with a trailing space, negative
    // counts included.
    EXPECT_STREQ(static_cast<ChangeInventoryAction&>(*transfer).getLogText(), "x.xml: 4 y.xml: -1 ");
    // An empty source moves nothing and stays empty.
    fire(*transfer);
    EXPECT_TRUE(basket->getTempInventory().empty());
    EXPECT_EQ(other->getTempInventoryCount("x.xml"), 4);

    auto clear = inventoryAction(owner, {{"InventoryAction", "Clear Temp Inventory"}});
    SceneObject* inOther = addObject(other, 21);
    registerAll();
    // The clear names no class object, so the new owner alone decides that it empties other and
    // not basket, which is empty already.
    clear->setOwner(inOther);
    fire(*clear);
    EXPECT_TRUE(other->getTempInventory().empty());
    // A count query would have left an entry, so an empty map shows that the temporary operations
    // did not even read the permanent counts.
    EXPECT_TRUE(inventory.empty());
}

} // namespace
