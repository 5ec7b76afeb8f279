// The render pass after a level load: which subtrees keep their children registered for
// drawing, and what happens when something that draws comes later.
#include "scene/RenderSubtrees.h"
#include "scene/SceneObject.h"

#include "common/NullDeviceTest.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

// Only the type id matters to the pass; the classes themselves live in higher libraries.
template <s32 Type>
class Typed : public SceneObject
{
public:
    Typed(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, Type) {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(Type); }
};
using TextObject = Typed<SOT_TEXT>;
using PlayerObject = Typed<SOT_PLAYER>; // derived from the physics object
using MarkerObject = Typed<SOT_MARKER>;

template <typename T = SceneObject>
T* makeUnder(scene::ISceneNode* parent)
{
    T* node = new T(parent, parent->getSceneManager());
    node->drop();
    return node;
}

class RenderSubtreesTest : public test::NullDeviceTest
{
protected:
    template <typename T = SceneObject>
    T* make(scene::ISceneNode* parent = nullptr)
    {
        return makeUnder<T>(parent ? parent : smgr()->getRootSceneNode());
    }
    void mark() { markRenderSubtrees(smgr()->getRootSceneNode()); }
};

TEST_F(RenderSubtreesTest, ASubtreeKeepsItsChildrenOnlyWhenSomethingBelowDraws)
{
    struct Case
    {
        const char* what;
        bool (*build)(SceneObject* top); // false: nothing below draws
    };
    const Case cases[] = {
        {"a text object two levels down",
         [](SceneObject* top) {
             makeUnder<TextObject>(makeUnder(top));
             return true;
         }},
        {"a type derived from the physics object",
         [](SceneObject* top) {
             makeUnder<PlayerObject>(top);
             return true;
         }},
        {"an engine cube (the demo courtyard's plinth)",
         [](SceneObject* top) {
             top->getSceneManager()->addCubeSceneNode(1.0f, makeUnder(top));
             return true;
         }},
        {"only plain objects and markers",
         [](SceneObject* top) {
             makeUnder<MarkerObject>(makeUnder(top));
             makeUnder(top);
             return false;
         }},
        {"nothing", [](SceneObject*) { return false; }},
    };
    for (const Case& c : cases) {
        smgr()->clear();
        SceneObject* top = make();
        const bool draws = c.build(top);
        mark();
        EXPECT_EQ(top->isRenderEnabled(), draws) << c.what;
    }
}

TEST_F(RenderSubtreesTest, DebugObjectsKeepTheFlagTheyWereGiven)
{
    SceneObject* holder = make();
    holder->setIsDebugObject(true);
    holder->setRenderEnabled(false);
    make<TextObject>(holder);
    SceneObject* tool = make();
    tool->setIsDebugObject(true);
    mark();
    EXPECT_FALSE(holder->isRenderEnabled());
    EXPECT_TRUE(tool->isRenderEnabled());
}

TEST_F(RenderSubtreesTest, SomethingThatDrawsAddedLaterIsNotHidden)
{
    SceneObject* top = make();
    SceneObject* middle = make(top);
    SceneObject* spare = make();
    mark();
    ASSERT_FALSE(top->isRenderEnabled());
    ASSERT_FALSE(middle->isRenderEnabled());

    // An empty subtree moved in brings nothing to draw.
    spare->setParent(middle);
    EXPECT_FALSE(top->isRenderEnabled());
    // An engine node made below sets every ancestor the pass cleared.
    scene::ISceneNode* cube = smgr()->addCubeSceneNode(1.0f, middle);
    EXPECT_TRUE(middle->isRenderEnabled());
    EXPECT_TRUE(top->isRenderEnabled());

    // So does a new scene object, and one moved in from elsewhere.
    cube->remove();
    mark();
    ASSERT_FALSE(top->isRenderEnabled());
    make<TextObject>(middle);
    EXPECT_TRUE(top->isRenderEnabled());
    mark();
    TextObject* text = make<TextObject>();
    SceneObject* other = make();
    mark();
    ASSERT_FALSE(other->isRenderEnabled());
    text->setParent(other);
    EXPECT_TRUE(other->isRenderEnabled());
}

TEST_F(RenderSubtreesTest, AFlagClearedOnPurposeStaysClearedWhenChildrenCome)
{
    SceneObject* hidden = make();
    hidden->setRenderEnabled(false);
    smgr()->addCubeSceneNode(1.0f, hidden);
    EXPECT_FALSE(hidden->isRenderEnabled());
}

} // namespace
