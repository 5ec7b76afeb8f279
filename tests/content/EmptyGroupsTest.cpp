// The after-load pass that removes grouping objects nobody can name: which groups go, and
// where their children end up.
#include "content/scene/EmptyGroups.h"

#include "common/NullDeviceTest.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Only the type id matters to the pass; the classes themselves live in higher libraries.
class TypedObject : public SceneObject
{
public:
    // The type is also passed to the base class, because a virtual getType call made while the
    // base is being constructed would not reach the override below.
    TypedObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type)
        : SceneObject(parent, manager, -1, type), m_type(type)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(m_type); }

private:
    s32 m_type;
};

// Builds small trees of groups and named objects. The two makers are public because the lambdas in
// the case table call them through a reference to this class, which protected access from a
// derived test class would not allow.
class EmptyGroupsTest : public test::NullDeviceTest
{
public:
    // An object with an id, which no pass may remove.
    SceneObject* make(scene::ISceneNode* parent, const char* name, s32 type = SOT_SCENE_OBJECT)
    {
        // Starts as a group and gains an id, the first being 11. The ids are above 0 because an
        // object with id 0 still counts as one nobody can name.
        SceneObject* node = group(parent, name, type);
        node->setID(++m_lastId);
        return node;
    }
    // A plain object at the origin without id or tags: a group nobody can name.
    SceneObject* group(scene::ISceneNode* parent, const char* name, s32 type = SOT_SCENE_OBJECT)
    {
        // The parent must not be null, since its scene manager is used. The parent also holds the
        // node from construction on, so the creator's reference is dropped and the returned
        // pointer stays valid only while the node is in the tree.
        SceneObject* node = type == SOT_SCENE_OBJECT ? new SceneObject(parent, parent->getSceneManager(), -1)
                                                     : new TypedObject(parent, parent->getSceneManager(), type);
        node->setName(name);
        node->drop();
        return node;
    }

protected:
    // Joins the names with spaces in child order, so one string comparison checks both which
    // children are there and their sequence.
    static std::string childNames(scene::ISceneNode* parent)
    {
        std::string names;
        for (scene::ISceneNode* child : parent->getChildren())
            names += std::string(names.empty() ? "" : " ") + child->getName();
        return names;
    }
    // Runs the deletion queue, as the end of a drawn frame does.
    void endFrame() { smgr()->drawAll(); }

private:
    s32 m_lastId = 10;
};

TEST_F(EmptyGroupsTest, OnlyGroupsThatNothingNamesOrReadsAreCollapsed)
{
    struct Case
    {
        const char* what;
        std::function<void(SceneObject* group, EmptyGroupsTest& t)> change;
        bool collapsed;
    };
    // Each entry changes one thing about a plain group and says whether it must still go. An
    // offset of 0.0000005 lies within the tolerance of 0.000001 and the group goes, while 0.001 is
    // outside it and the group stays.
    const Case cases[] = {
        {"a plain group at the origin", [](SceneObject*, EmptyGroupsTest&) {}, true},
        {"within 0.000001 of the origin",
         [](SceneObject* g, EmptyGroupsTest&) { g->setPosition(core::vector3df(0.0000005f, 0, 0)); }, true},
        {"id 0", [](SceneObject* g, EmptyGroupsTest&) { g->setID(0); }, true},
        {"0.001 from the origin",
         [](SceneObject* g, EmptyGroupsTest&) { g->setPosition(core::vector3df(0.001f, 0, 0)); }, false},
        {"rotated", [](SceneObject* g, EmptyGroupsTest&) { g->setRotation(core::vector3df(0, 90, 0)); }, false},
        {"scaled", [](SceneObject* g, EmptyGroupsTest&) { g->setScale(core::vector3df(2, 2, 2)); }, false},
        {"id 2", [](SceneObject* g, EmptyGroupsTest&) { g->setID(2); }, false},
        {"tagged", [](SceneObject* g, EmptyGroupsTest&) { g->setTags("start"); }, false},
        {"hidden", [](SceneObject* g, EmptyGroupsTest&) { g->setVisible(false); }, false},
        {"a debug object", [](SceneObject* g, EmptyGroupsTest&) { g->setIsDebugObject(true); }, false},
        {"animated",
         [](SceneObject* g, EmptyGroupsTest& t) {
             scene::ISceneNodeAnimator* spin = g->getSceneManager()->createRotationAnimator(core::vector3df(0, 1, 0));
             // The group takes its own reference to the animator, so the one from creation is
             // released right after.
             g->addAnimator(spin);
             spin->drop();
         },
         false},
        {"holding a spline", [](SceneObject* g, EmptyGroupsTest& t) { t.make(g, "Path", SOT_SPLINE); }, false},
        {"holding a waypoint", [](SceneObject* g, EmptyGroupsTest& t) { t.make(g, "Stop", SOT_WAYPOINT); }, false},
        {"inside a trigger",
         [](SceneObject* g, EmptyGroupsTest& t) {
             // Moves the group below a trigger that has an id of its own; here the parent, not the
             // group itself, is the reason to keep it.
             g->setParent(t.make(g->getSceneManager()->getRootSceneNode(), "Trigger", SOT_TRIGGER));
         },
         false},
    };
    for (const Case& c : cases) {
        // Empties the scene first, so the lookup of "Group" cannot find one kept by an earlier
        // case.
        smgr()->clear();
        // The local variable hides the method of the same name even inside its own initializer, so
        // the call needs this->.
        SceneObject* group = this->group(smgr()->getRootSceneNode(), "Group");
        make(group, "Child");
        c.change(group, *this);
        collapseEmptyGroups(smgr());
        // The removal takes effect when the deletion queue runs, so the lookup by name has to wait
        // for the end of the frame.
        endFrame();
        EXPECT_EQ(smgr()->getSceneNodeFromName("Group") == nullptr, c.collapsed) << c.what;
    }
}

TEST_F(EmptyGroupsTest, OnlyPlainSceneObjectsAreGroups)
{
    // Neither the marker nor the engine's empty node has an id, so it is their type alone that
    // keeps them; the pass reports 0 and both still hold their child.
    SceneObject* marker = group(smgr()->getRootSceneNode(), "Marker", SOT_MARKER);
    make(marker, "Child");
    scene::ISceneNode* engineEmpty = smgr()->addEmptySceneNode(nullptr, -1);
    engineEmpty->setName("Empty");
    make(engineEmpty, "Other");
    EXPECT_EQ(collapseEmptyGroups(smgr()), 0);
    endFrame();
    EXPECT_EQ(childNames(marker), "Child");
    EXPECT_EQ(childNames(engineEmpty), "Other");
}

TEST_F(EmptyGroupsTest, ChildrenTakeTheGroupsPlaceInOrder)
{
    // Nested groups: the outer one hands the inner one over, which then goes too.
    auto collapseInside = [this](scene::ISceneNode* parent) {
        make(parent, "Before");
        // The parent starts with Before, Group, After, and the group holds Inner, First, Second.
        // Replacing the group gives Before, Inner, First, Second, After; replacing Inner by its
        // child puts Deep between Before and First.
        SceneObject* outer = group(parent, "Group");
        SceneObject* inner = group(outer, "Inner");
        make(outer, "First");
        make(inner, "Deep");
        make(outer, "Second");
        make(parent, "After");
        // Both offsets are within 0.000001 of the origin but not zero, so the groups still go.
        outer->setPosition(core::vector3df(0, -0.0000005f, 0));
        inner->setPosition(core::vector3df(0, 0, 0.0000009f));
        collapseEmptyGroups(smgr());
        endFrame();
        for (scene::ISceneNode* child : parent->getChildren())
            EXPECT_EQ(child->getParent(), parent);
        return childNames(parent);
    };
    // The engine's root can only append; a scene object inserts at a place.
    EXPECT_EQ(collapseInside(smgr()->getRootSceneNode()), "Before Deep First Second After");
    smgr()->clear();
    // This parent has an id, so it stays while the groups inside it are collapsed.
    SceneObject* parent = make(smgr()->getRootSceneNode(), "Parent");
    EXPECT_EQ(collapseInside(parent), "Before Deep First Second After");
}

TEST_F(EmptyGroupsTest, AGroupSomeoneHoldsIsEmptiedButStays)
{
    SceneObject* group = this->group(smgr()->getRootSceneNode(), "Group");
    make(group, "Child");
    // The extra reference stands for other code still holding the group. The pass then moves the
    // child out and counts the group, but leaves the empty node under the root. The drop at the
    // end gives the reference back.
    group->grab();
    EXPECT_EQ(collapseEmptyGroups(smgr()), 1);
    endFrame();
    EXPECT_EQ(group->getParent(), smgr()->getRootSceneNode());
    EXPECT_TRUE(group->getChildren().empty());
    EXPECT_NE(smgr()->getSceneNodeFromName("Child"), nullptr);
    group->drop();
}

} // namespace
