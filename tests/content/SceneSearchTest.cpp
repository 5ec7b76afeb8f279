/*
 * Checks the scene searches on one small tree of typed objects: lookup by type, walks up the
 * ancestors, collecting, nearest object, visiting, and the matching walks over GUI elements. The
 * fixture builds the tree anew before each test on a null device, so a test may move, name or
 * animate nodes freely. Expected lists are compared as joined names, which ties them to creation
 * order: siblings are visited in the order SetUp() makes them, and a parent comes before its
 * children.
 */
#include "LevelSceneSupport.h"

#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IGUIStaticText.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace irr;

namespace {

// A scene object that answers a chosen type id, so the tree can hold the class family.
class TypedObject : public SceneObject
{
public:
    TypedObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type, const char* name)
        : SceneObject(parent, manager, -1, type), m_type(type)
    {
        setName(name);
        // With a parent, the parent's reference keeps the object alive. Without one the creating
        // reference stays, and the caller has to drop the object itself, as the detached chain
        // below does.
        if (parent)
            drop(); // the parent holds it
    }
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(m_type); }

private:
    s32 m_type;
};

// root
//   Level (2003 sub-level)
//     Trigger (2015)
//     Class (2037)
//       Inner (2011 checkpoint, a trigger)
//       Nested (2037)
//         Deep (2015)
//   Loose (emty)
class SceneSearchTest : public test::NullDeviceTest
{
protected:
    // The base goes first because device() and smgr() come from it. The hooks are reset as they
    // outlive a single test. Level is made before Loose and Trigger before Class; the index and
    // order checks depend on that.
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        sceneServices() = SceneServices();
        setGameDevice(device());
        m_root = smgr()->getRootSceneNode();
        m_level = new TypedObject(m_root, smgr(), SOT_SUB_LEVEL, "Level");
        m_trigger = new TypedObject(m_level, smgr(), SOT_TRIGGER, "Trigger");
        m_classObject = new TypedObject(m_level, smgr(), SOT_CLASS, "Class");
        m_inner = new TypedObject(m_classObject, smgr(), SOT_CHECKPOINT, "Inner");
        m_nested = new TypedObject(m_classObject, smgr(), SOT_CLASS, "Nested");
        m_deep = new TypedObject(m_nested, smgr(), SOT_TRIGGER, "Deep");
        m_loose = new TypedObject(m_root, smgr(), SOT_SCENE_OBJECT, "Loose");
    }
    void TearDown() override
    {
        setGameDevice(nullptr);
        test::NullDeviceTest::TearDown();
    }

    // Joins the names with single spaces. An empty name is printed as "root", which is unambiguous
    // here because the other nodes are all given names.
    static std::string names(const SceneNodeArray& nodes)
    {
        std::string out;
        for (u32 i = 0; i < nodes.size(); ++i)
            out += std::string(i ? " " : "") + (nodes[i]->getName()[0] ? nodes[i]->getName() : "root");
        return out;
    }

    scene::ISceneNode* m_root = nullptr;
    // Plain pointers without a reference of their own: the tree holds the nodes, so each is good
    // only while its node stays attached.
    scene::ISceneNode *m_level, *m_trigger, *m_classObject, *m_inner, *m_nested, *m_deep, *m_loose;
};

TEST_F(SceneSearchTest, FindingByTypeAndAncestry)
{
    // A null start means the whole tree. Trigger, Inner and Deep would all match; Trigger comes
    // first in the walk.
    EXPECT_EQ(findSceneNodeByType(nullptr, SOT_TRIGGER), m_trigger);
    EXPECT_EQ(findSceneNodeByType(m_classObject, SOT_TRIGGER), m_inner) << "a checkpoint is a trigger";
    EXPECT_EQ(findSceneNodeByType(nullptr, SOT_MARKER), nullptr);

    // The search begins at the parent, so Deep itself is not considered.
    EXPECT_EQ(findParentOfType(m_deep, SOT_CLASS), m_nested);
    EXPECT_EQ(findParentOfType(m_deep, SOT_SUB_LEVEL), m_nested) << "a class object is a sub-level";
    EXPECT_EQ(findParentOfType(m_root, SOT_SCENE_OBJECT), nullptr);
    EXPECT_EQ(findParentOfType(nullptr, SOT_CLASS), nullptr);

    EXPECT_EQ(findAncestorOrSelfOfType(m_nested, SOT_CLASS), m_nested);
    // An exact match passes over Nested and Class, which the looser test above accepts as
    // sub-levels, and ends at Level.
    EXPECT_EQ(findAncestorOrSelfOfExactType(m_deep, SOT_SUB_LEVEL), m_level);
    EXPECT_EQ(findEnclosingSubLevel(m_inner), m_classObject);
    EXPECT_EQ(findAncestorOrSelfOfType(m_root, SOT_SCENE_OBJECT), nullptr) << "the root is never tested";
    EXPECT_EQ(findAncestorOrSelfOfType(m_loose, SOT_CLASS), nullptr) << "a child of the root tests only itself";

    // A detached chain ends without reaching any root.
    TypedObject* detached = new TypedObject(nullptr, smgr(), SOT_SCENE_OBJECT, "Detached");
    TypedObject* child = new TypedObject(detached, smgr(), SOT_TRIGGER, "Child");
    EXPECT_EQ(findParentOfType(child, SOT_CLASS), nullptr);
    EXPECT_EQ(getChildIndex(detached), -1);
    EXPECT_EQ(getChildIndex(child), 0);
    // Child was given up to its parent on construction, so this one drop frees both.
    detached->drop();

    EXPECT_EQ(getChildIndex(m_nested), 1);
    EXPECT_EQ(getChildIndex(m_loose), 1);
    EXPECT_EQ(getChildIndex(nullptr), -1);
}

TEST_F(SceneSearchTest, Collecting)
{
    const s32 any = static_cast<s32>(scene::ESNT_ANY);
    SceneNodeArray all;
    // The wildcard type takes in the root too, and the result shows the depth-first order that the
    // later lists rely on.
    collectSceneNodesOfType(any, all);
    EXPECT_EQ(names(all), "root Level Trigger Class Inner Nested Deep Loose");

    SceneNodeArray triggers;
    collectSceneNodesOfType(SOT_TRIGGER, triggers);
    EXPECT_EQ(names(triggers), "Trigger Inner Deep");

    SceneNodeArray inClass;
    // The start object is entered although it is a class itself; the walk stops at Nested, so Deep
    // is left out.
    collectSceneNodesOfTypeInOwnClass(SOT_TRIGGER, inClass, m_classObject);
    EXPECT_EQ(names(inClass), "Inner") << "the nested class is not entered";
    SceneNodeArray other;
    collectSceneNodesOfTypeInClass(any, other, m_nested, m_classObject);
    EXPECT_EQ(other.size(), 0u) << "started at a class other than the permitted one";

    SceneNodeArray children;
    collectChildrenOfType(any, children, m_level);
    EXPECT_EQ(names(children), "Trigger Class");

    SceneNodeArray tree;
    collectSceneNodeTree(tree, m_classObject);
    // A second pass over the same nodes must add nothing: the array ends with four entries, not
    // eight.
    collectSceneNodeTree(tree, m_classObject);
    EXPECT_EQ(names(tree), "Class Inner Nested Deep");

    m_inner->setPosition(core::vector3df(10, 0, 0));
    m_deep->setPosition(core::vector3df(10, 0, 0)); // equal distance: the earlier one stays
    // setPosition() changes only the relative position. The distances below use absolute ones, so
    // the tree has to be updated first.
    updateAbsolutePositionTree(m_root);
    EXPECT_EQ(m_deep->getAbsolutePosition(), core::vector3df(10, 0, 0));
    SceneNodeArray candidates;
    candidates.push_back(nullptr);
    candidates.push_back(m_inner);
    candidates.push_back(m_deep);
    candidates.push_back(m_loose);
    // From x = 9, Inner and Deep are both 1 away and Loose is 9 away. The null entry has to be
    // skipped. Type 0 in the next calls accepts any type, so from the origin Loose wins at
    // distance 0.
    EXPECT_EQ(findNearestObjectOfType(candidates, core::vector3df(9, 0, 0), SOT_TRIGGER), m_inner);
    EXPECT_EQ(findNearestObjectOfType(candidates, core::vector3df(9, 0, 0), 0), m_inner);
    EXPECT_EQ(findNearestObjectOfType(candidates, core::vector3df(0, 0, 0), 0), m_loose);
    EXPECT_EQ(findNearestObjectOfType(SceneNodeArray(), core::vector3df(), 0), nullptr);
}

TEST_F(SceneSearchTest, Visiting)
{
    std::string visited;
    forEachSceneNode(
        [&](scene::ISceneNode* n, int arg) { visited += std::string(n->getName()) + std::to_string(arg) + " "; }, 7,
        m_classObject);
    EXPECT_EQ(visited, "Class7 Inner7 Nested7 Deep7 ");
    int calls = 0;
    forEachSceneNodeCopy([&](scene::ISceneNode*, int arg) { calls += 1 + arg; }, m_level);
    // Level and the five nodes below it add 1 each, which gives 6 only if the argument left out is
    // passed as 0.
    EXPECT_EQ(calls, 6);
    calls = 0;
    applyToSceneNode([&](scene::ISceneNode*, int) { ++calls; }, 0, m_level);
    applyToSceneNode([&](scene::ISceneNode*, int) { ++calls; }, 0, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(forEachSceneNode(SceneNodeVisitor(), 0, m_level), std::bad_function_call);
    EXPECT_TRUE(walkToRoot(m_deep));
    EXPECT_TRUE(walkToRoot(nullptr));

    // An animator that removes itself while the tree is animated.
    struct OneShot : scene::ISceneNodeAnimator
    {
        int* count;
        explicit OneShot(int* c) : count(c) {}
        void animateNode(scene::ISceneNode* node, u32) override
        {
            ++*count;
            // Once the test has dropped its own reference, removal can destroy this animator, so
            // the count is raised first and nothing is touched afterwards.
            node->removeAnimator(this);
        }
        scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    };
    int shots = 0;
    // Two animators, because removing the first during the walk could make a careless loop step
    // over the second.
    for (int i = 0; i < 2; ++i) {
        auto* a = new OneShot(&shots);
        m_inner->addAnimator(a);
        a->drop();
    }
    m_inner->setPosition(core::vector3df(0, 4, 0));
    animateSceneNodeTree(m_level, 1000);
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(m_inner->getAnimators().getSize(), 0u);
    // Nothing else updates the positions here, so the animation pass itself must refresh the
    // absolute ones.
    EXPECT_EQ(m_inner->getAbsolutePosition(), core::vector3df(0, 4, 0));
}

TEST_F(SceneSearchTest, GuiElementsByName)
{
    gui::IGUIEnvironment* env = device()->getGUIEnvironment();
    gui::IGUIElement* panel = env->addStaticText(L"", core::recti(0, 0, 10, 10));
    panel->setName("Panel");
    gui::IGUIElement* hidden = env->addStaticText(L"", core::recti(0, 0, 5, 5), false, true, panel);
    hidden->setName("Hidden");
    hidden->setVisible(false);
    gui::IGUIElement* below = env->addStaticText(L"", core::recti(0, 0, 5, 5), false, true, hidden);
    below->setName("Below");

    EXPECT_EQ(findGUIElementByName(nullptr, "Below"), below) << "invisible elements are searched too";
    EXPECT_EQ(findVisibleGUIElementByName(nullptr, "Below"), nullptr);
    EXPECT_EQ(findVisibleGUIElementByName(hidden, "Below"), below) << "the start element counts even when hidden";
    EXPECT_EQ(findGUIElementByName(nullptr, "None"), nullptr);

    int count = 0;
    forEachGUIElement([&](gui::IGUIElement*, float f) { count += static_cast<int>(f); }, 2.0f, panel);
    // Panel, Hidden and Below each add 2: the start element is visited along with everything under
    // it.
    EXPECT_EQ(count, 6);
    removeGUIChildren(panel);
    EXPECT_TRUE(panel->getChildren().empty());
    removeGUIChildren(nullptr);
}

} // namespace
