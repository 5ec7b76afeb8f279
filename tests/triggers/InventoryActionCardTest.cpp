// Change Inventory's capture card: each permanent addition asks the HUD once, with the item,
// the number added and the count after it.
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "triggers/InventoryAction.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The defaulted comparison lets a test compare whole vectors, which checks the number and order of
// the cards as well as their contents.
struct Card
{
    std::string item;
    s32 change, count;
    bool operator==(const Card&) const = default;
};

class InventoryCardTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        TriggerServices& t = triggerServices();
        // Asking for an item the map lacks adds it with 0, so an unknown item counts as none.
        t.getInventoryCount = [this](const c8* item) { return inventory[item]; };
        // Taking away more than there is stops at 0: 2 with a change of -5 gives 0, not -3.
        t.addInventoryCount = [this](const c8* item, s32 d) { inventory[item] = std::max(inventory[item] + d, 0); };
        t.setInventoryCount = [this](const c8* item, s32 c) { inventory[item] = c; };
        t.showCaptureCard = [this](const c8* item, s32 change, s32 count) { cards.push_back({item, change, count}); };
        sceneServices().findOwningClassObject = [](SceneObject* object) -> SceneObject* {
            // The walk begins at the parent, so an object is never its own owner; with no class
            // object above it the result is null.
            for (scene::ISceneNode* p = object->getParent(); p; p = p->getParent())
                if (auto* c = dynamic_cast<ClassObject*>(p))
                    return c;
            return nullptr;
        };
    }
    void TearDown() override
    {
        triggerServices().showCaptureCard = nullptr;
        sceneServices().findOwningClassObject = nullptr;
        TriggerTestLevel::TearDown();
    }
    // Builds a new action for every call, so nothing carries over between calls except the
    // inventory and the cards.
    void fire(SceneObject* owner, test::TextAttributes attributes)
    {
        auto action = test::actionFromText(AT_CHANGE_INVENTORY, owner, attributes);
        TriggerEventInfo event(nullptr);
        action->execute(event);
    }

    std::map<std::string, s32> inventory;
    std::vector<Card> cards;
};

TEST_F(InventoryCardTest, PermanentAdditionsShowOneCardEachOtherModesNone)
{
    SceneObject* owner = addObject(nullptr, 1);
    registerAll();
    // Starting from 2 tells the two numbers on the card apart: 3 are added and 5 are there
    // afterwards.
    inventory["Content/Bugs/Snail.xml"] = 2;
    fire(owner, {{"DefinitionPath", "Content/Bugs/Snail.xml"}, {"Quantity", "3"}});
    EXPECT_EQ(cards, (std::vector<Card>{{"Content/Bugs/Snail.xml", 3, 5}}));

    // Setting a count or filling a temporary inventory shows nothing.
    cards.clear();
    fire(owner, {{"InventoryAction", "Set Quantity"}, {"DefinitionPath", "Content/Bugs/Snail.xml"}, {"Quantity", "9"}});
    EXPECT_TRUE(cards.empty());

    // Moving a class's gathered creatures into the pack shows a card per creature.
    auto* trap = new ClassObject(root(), smgr(), 10);
    trap->drop();
    // Placed under the trap, so that the lookup from this object reaches the trap after one step
    // up.
    SceneObject* inside = addObject(trap, 11);
    registerAll();
    trap->addToTempInventory("Content/Bugs/Moth.xml", 2);
    // Two moths of one kind make a single card. The pack held none before, so both the change and
    // the count are 2.
    fire(inside, {{"InventoryAction", "Move Temp to Permanent"}});
    EXPECT_EQ(cards, (std::vector<Card>{{"Content/Bugs/Moth.xml", 2, 2}}));
}

} // namespace
