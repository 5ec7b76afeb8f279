/*
 * Checks the registry that finds objects by id, for the level and for each class instance, and the
 * object, variable and tag lists it keeps. The fixture is TestLevel under another name. The id
 * tests add objects, call registerAll() and then look ids up through m_level or a class's own
 * registry, watching the log for reported misses. The list tests fill a local ObjectRegistry by
 * hand, so the level's own registry plays no part in their results.
 */
#include "scene/ObjectRegistry.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

using namespace irr;
using test::TestClassObject;

namespace {

using ObjectRegistryTest = test::TestLevel;

} // namespace

TEST_F(ObjectRegistryTest, ChildWinsOverParentAndEarlierChildOverLater)
{
    SceneObject* parent = addObject(nullptr, 7);
    SceneObject* child = addObject(parent, 7);
    SceneObject* first = addObject(nullptr, 8);
    SceneObject* second = addObject(nullptr, 8);
    registerAll();
    // An id leads to one object only. The parent with the same id stays in the tree but cannot be
    // reached through this lookup.
    EXPECT_EQ(m_level.findObjectById(7, 0), child);
    EXPECT_EQ(m_level.findObjectById(8, 0), first);
    (void)second;
}

TEST_F(ObjectRegistryTest, NestedClassIsEnteredButNotItsContents)
{
    TestClassObject* cls = addClass(nullptr, 3);
    SceneObject* inside = addObject(cls, 21);
    registerAll();
    EXPECT_EQ(m_level.findObjectById(3, 0), cls);
    // The class instance is a boundary: what lies inside it is found only through its own
    // registry, so the same id can be used again in another class.
    EXPECT_EQ(m_level.findObjectById(21, 0), nullptr);
    EXPECT_EQ(cls->registry.findObjectById(21, 0), inside);
    EXPECT_EQ(cls->registry.findObjectById(3, 0), cls) << "a class answers to its own id in its registry";
}

TEST_F(ObjectRegistryTest, MissesAreReportedOncePerIdUntilRebuilt)
{
    addObject(nullptr, 1);
    registerAll();
    EXPECT_EQ(m_level.findObjectById(0, 0), nullptr);
    EXPECT_EQ(m_level.findObjectById(-1, 0), nullptr);
    EXPECT_TRUE(log().empty()) << "ids 0 and -1 are never looked up";

    m_level.findObjectById(55, 0);
    m_level.findObjectById(55, 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0], "ERROR: Could not find SceneNode ID: 55");
    // Registering again forgets which ids were reported, so the next miss on 55 is logged a second
    // time.
    registerAll();
    m_level.findObjectById(55, 0);
    EXPECT_EQ(log().size(), 2u);

    {
        // Lookups are quiet for as long as this object lives, so the braces mark where reporting
        // starts again.
        QuietLookup quiet;
        m_level.findObjectById(56, 0);
    }
    EXPECT_EQ(log().size(), 2u);
    m_level.findObjectById(56, 0);
    EXPECT_EQ(log().size(), 3u) << "a quiet miss is not remembered";

    m_runtime = false;
    m_level.findObjectById(57, 0);
    EXPECT_EQ(log().size(), 3u) << "outside run mode nothing is reported";

    m_runtime = true;
    TestClassObject* cls = addClass(nullptr, 4);
    registerAll();
    cls->registry.findObjectById(58, 0);
    EXPECT_EQ(log().size(), 3u) << "class registries are quiet";
}

TEST_F(ObjectRegistryTest, UnregisteredIdStaysTakenUntilRebuild)
{
    SceneObject* a = addObject(nullptr, 9);
    registerAll();
    // The id keeps its entry but without an object. A lookup then gives null and, unlike an
    // unknown id, reports nothing.
    m_level.unregisterId(a);
    EXPECT_EQ(m_level.findObjectById(9, 0), nullptr);
    EXPECT_TRUE(log().empty());
    SceneObject* b = addObject(nullptr, 9);
    // Registering b does not fill the emptied entry. Only the full rebuild below clears it, and a,
    // which never left the tree, comes first again.
    m_level.registerIds(root(), b);
    EXPECT_EQ(m_level.findObjectById(9, 0), nullptr) << "the key stays taken";
    registerAll();
    EXPECT_EQ(m_level.findObjectById(9, 0), a) << "after a rebuild the first in the tree wins again";
}

TEST_F(ObjectRegistryTest, ObjectListsCollectOneClassAndKeepVariablesApart)
{
    TestClassObject* outer = addClass(nullptr, 1);
    SceneObject* sibling = addObject(outer, 2);
    TestClassObject* inner = addClass(outer, 3);
    addObject(inner, 4);
    auto* variable = new VariableObject(outer, smgr(), 5);
    variable->drop();

    ObjectRegistry registry;
    registry.collectObjects(outer);
    // The nested class and its contents are left out altogether, while the variable is in this
    // list as well as in the variable list.
    const std::vector<SceneObject*> expected = {outer, sibling, variable};
    EXPECT_EQ(registry.getObjects(), expected);
    ASSERT_EQ(registry.getVariables().size(), 1u);
    registry.addObject(variable);
    EXPECT_EQ(registry.getVariables().size(), 1u);
    registry.removeObject(sibling);
    // Removing an object that is no longer listed has no effect.
    registry.removeObject(sibling);
    const std::vector<SceneObject*> rest = {outer, variable};
    EXPECT_EQ(registry.getObjects(), rest);
}

TEST_F(ObjectRegistryTest, TagListsAndTheElementsTag)
{
    int dirty = 0;
    sceneServices().setElementsDirty = [&dirty] { ++dirty; };
    SceneObject* a = addObject(nullptr, 1);
    SceneObject* b = addObject(nullptr, 2);
    const s32 fire = getTagId("Fire");
    const s32 elements = getTagId("Elements");

    ObjectRegistry registry;
    // The return value is the object's index in that tag's list, whether it was just added or was
    // there before.
    EXPECT_EQ(registry.addToTagList(a, fire), 0);
    EXPECT_EQ(registry.addToTagList(b, fire), 1);
    EXPECT_EQ(registry.addToTagList(a, fire), 0) << "no duplicate";
    // Lists are indexed by tag id, so reaching tag 5, for example, takes at least 6 lists.
    EXPECT_GE(registry.getTagListCount(), static_cast<u32>(fire + 1));
    registry.removeFromTagList(a, fire);
    EXPECT_EQ(dirty, 0);
    registry.addToTagList(a, elements);
    registry.removeFromTagList(a, elements);
    // The callback ran once for the add and removal under "Elements" together, and not at all for
    // "Fire" above.
    EXPECT_EQ(dirty, 1);
    registry.removeFromTagList(a, 100000); // no list: nothing
    EXPECT_EQ(registry.getTagList(fire), std::vector<SceneObject*>{b});

    b->setTags("Fire, Water");
    registry.clear();
    // The tags are read from the object itself, so this one call enters b under both "Fire" and
    // "Water".
    registry.addToTagLists(b);
    EXPECT_EQ(registry.getTagList(getTagId("Water")), std::vector<SceneObject*>{b});
    registry.removeFromTagLists(b);
    EXPECT_TRUE(registry.getTagList(fire).empty());
}

// A departing object leaves every tag list with the order of the rest kept; one tag taken off
// moves the list's last object into the gap; re-entering an object already listed keeps it once.
TEST_F(ObjectRegistryTest, TagListOrderAfterEachKindOfRemoval)
{
    std::vector<SceneObject*> objects;
    for (s32 id = 1; id <= 5; ++id) {
        objects.push_back(addObject(nullptr, id));
        objects.back()->setTags("Fire, Water");
    }
    SceneObject *a = objects[0], *b = objects[1], *c = objects[2], *d = objects[3], *e = objects[4];
    const s32 fire = getTagId("Fire");
    const s32 water = getTagId("Water");
    ObjectRegistry registry;
    for (SceneObject* object : objects)
        registry.addToTagLists(object);
    registry.addToTagLists(c);
    EXPECT_EQ(registry.getTagList(fire), (std::vector<SceneObject*>{a, b, c, d, e}));

    registry.removeFromTagLists(b);
    EXPECT_EQ(registry.getTagList(fire), (std::vector<SceneObject*>{a, c, d, e}));
    EXPECT_EQ(registry.getTagList(water), (std::vector<SceneObject*>{a, c, d, e}));
    // With b gone, e has moved from index 4 to 3, so an index remembered from before the removal
    // would be wrong.
    EXPECT_EQ(registry.addToTagList(e, fire), 3) << "the index as the list reads now";

    registry.removeFromTagList(a, fire);
    // Taking a out of slot 0 moves the last entry, e, there. The "Water" list is untouched,
    // because only one tag was removed.
    EXPECT_EQ(registry.getTagList(fire), (std::vector<SceneObject*>{e, c, d}));
    EXPECT_EQ(registry.getTagList(water), (std::vector<SceneObject*>{a, c, d, e}));
    // Three objects are left under "Fire", so b is appended at index 3.
    EXPECT_EQ(registry.addToTagList(b, fire), 3);
}
