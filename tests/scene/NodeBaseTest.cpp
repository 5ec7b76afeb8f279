/*
 * Tests the behaviour that the game's nodes share: extension look-up, transforms and their dirty
 * flags, visibility, child order, attributes and cloning, and also the anchor node that stays put
 * below a moving parent. TestNode is the smallest concrete node for this. Apart from the few
 * created bare, nodes are made below a parent that owns them. No scene pass runs here, so a test
 * updates absolute transforms itself, with parents before their children.
 */
#include "scene/NodeBase.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AnchorSceneNode.h"

#include "common/NullDeviceTest.h"

#include <IBillboardSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

using namespace irr;

namespace {

class TestNode : public SceneNodeBase
{
public:
    TestNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id = -1) : SceneNodeBase(parent, manager, id)
    {}
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    scene::ISceneNode* clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager) override
    {
        // The fixed id 777 makes it visible whether cloneMembers would overwrite the id with that
        // of the source.
        auto* copy = new TestNode(newParent ? newParent : Parent, newManager ? newManager : SceneManager, 777);
        copy->cloneMembers(this, newManager);
        // A parent holds its own reference, so the creation reference can go. Without a parent it
        // is the only one, and the caller has to drop the copy.
        if (copy->getParent())
            copy->drop();
        return copy;
    }

private:
    core::aabbox3df m_box;
};

class NodeBaseTest : public test::NullDeviceTest
{
protected:
    TestNode* make(scene::ISceneNode* parent = nullptr, s32 id = -1)
    {
        auto* node = new TestNode(parent ? parent : smgr()->getRootSceneNode(), smgr(), id);
        node->drop(); // the parent holds it
        return node;
    }
};

// Node classes enough to outnumber what the extensions look-up keeps.
template <int N>
class NumberedNode : public TestNode
{
public:
    using TestNode::TestNode;
};

// Reads the ids in list order, so that one comparison covers both which children there are and
// where they stand.
std::vector<s32> childIds(scene::ISceneNode* node)
{
    std::vector<s32> ids;
    for (scene::ISceneNode* c : node->getChildren())
        ids.push_back(c->getID());
    return ids;
}

} // namespace

TEST_F(NodeBaseTest, ExtensionsAreFoundForGameNodesOnlyAndAlwaysTheSame)
{
    scene::ISceneNode* root = smgr()->getRootSceneNode();
    auto add = [&](scene::ISceneNode* node) {
        node->drop(); // the root holds it
        return node;
    };
    // The first four are engine nodes, for which the look-up must give null. The rest are nine
    // different game classes, so answers kept per class have to make room for one another.
    std::vector<scene::ISceneNode*> nodes = {
        root,
        smgr()->addEmptySceneNode(),
        static_cast<scene::ISceneNode*>(smgr()->addCameraSceneNode()),
        static_cast<scene::ISceneNode*>(smgr()->addBillboardSceneNode()),
        add(new TestNode(root, smgr())),
        add(new NumberedNode<8>(root, smgr())),
        add(new NumberedNode<1>(root, smgr())),
        add(new NumberedNode<2>(root, smgr())),
        add(new NumberedNode<3>(root, smgr())),
        add(new NumberedNode<4>(root, smgr())),
        add(new NumberedNode<5>(root, smgr())),
        add(new NumberedNode<6>(root, smgr())),
        add(new NumberedNode<7>(root, smgr())),
    };
    // Later rounds come back to classes whose answer may have been kept or pushed out in between,
    // and both ways must give the same result.
    for (int round = 0; round < 3; ++round)
        for (scene::ISceneNode* node : nodes) {
            SCOPED_TRACE(node->getDebugName() ? node->getDebugName() : typeid(*node).name());
            // The cast is the slow but certain answer that the look-up has to agree with.
            EXPECT_EQ(nodeExtensions(node), dynamic_cast<NodeExtensions*>(node));
            EXPECT_EQ(nodeExtensions(static_cast<const scene::ISceneNode*>(node)),
                      dynamic_cast<const NodeExtensions*>(node));
        }
    EXPECT_EQ(nodeExtensions(root), nullptr);
    EXPECT_NE(nodeExtensions(nodes[5]), nullptr);
    EXPECT_EQ(nodeExtensions(nodes[5])->asSceneNode(), nodes[5]);
    EXPECT_EQ(nodeExtensions(static_cast<scene::ISceneNode*>(nullptr)), nullptr);
}

TEST_F(NodeBaseTest, ChildOfAnIdentityParentTakesItsRelativeTransformExactly)
{
    TestNode* parent = make();
    TestNode* child = make(parent);
    child->setPosition(core::vector3df(1, 2, 3));
    child->setRotation(core::vector3df(0, 90, 0));
    child->setScale(core::vector3df(2, 2, 2));
    child->updateAbsolutePosition();
    EXPECT_FALSE(parent->isTransformed());
    // Compared exactly and not within a tolerance: below an identity parent the relative matrix is
    // taken over, with no rounding from a multiplication.
    EXPECT_EQ(child->getAbsoluteTransformation(), child->getRelativeTransformation());

    parent->setPosition(core::vector3df(10, 0, 0));
    // The parent goes first, or the child would combine with its old transform. The child then
    // lands at 10 + 1 = 11 on X.
    parent->updateAbsolutePosition();
    child->updateAbsolutePosition();
    EXPECT_TRUE(parent->isTransformed());
    const core::vector3df world = child->getAbsolutePosition();
    EXPECT_NEAR(world.X, 11, 1e-5);
    EXPECT_NEAR(world.Y, 2, 1e-5);
    EXPECT_NEAR(world.Z, 3, 1e-5);
    // Scale applies first: a point on the local X axis ends up scaled, then rotated.
    core::vector3df p(1, 0, 0);
    // (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees about Y to (0, 0, -2) and moved by
    // (1, 2, 3), which gives (1, 2, 1).
    child->getRelativeTransformation().transformVect(p);
    EXPECT_NEAR(p.X, 1, 1e-5);
    EXPECT_NEAR(p.Z, 1, 1e-5);
}

TEST_F(NodeBaseTest, DirtyFlagsFollowEffectiveChangesOnly)
{
    TestNode* parent = make();
    TestNode* child = make(parent);
    parent->updateAbsolutePosition();
    child->updateAbsolutePosition();
    // Reading the relative matrix rebuilds it and clears its flag, so the checks below start from
    // a clean state.
    parent->getRelativeTransformation();
    ASSERT_FALSE(parent->isAbsoluteTransformDirty());
    ASSERT_FALSE(parent->isRelativeTransformDirty());

    // A move this small counts as none: the flags stay down and the old position is kept, so
    // nothing is recomputed below the node.
    parent->setPosition(core::vector3df(0.0000005f, 0, 0));
    EXPECT_FALSE(parent->isRelativeTransformDirty());
    EXPECT_FALSE(parent->isAbsoluteTransformDirty());
    EXPECT_EQ(parent->getPosition(), core::vector3df(0, 0, 0));

    parent->setRotation(core::vector3df(0, 45, 0));
    EXPECT_TRUE(parent->isRelativeTransformDirty());
    EXPECT_TRUE(parent->isAbsoluteTransformDirty());
    EXPECT_TRUE(child->isAbsoluteTransformDirty()) << "the whole subtree is marked";
    // The child's own position, rotation and scale are unchanged, so only its absolute transform
    // is out of date.
    EXPECT_FALSE(child->isRelativeTransformDirty());
    parent->getRelativeTransformation();
    EXPECT_FALSE(parent->isRelativeTransformDirty());
}

TEST_F(NodeBaseTest, VisibilityIsPassedDownAndToNewChildren)
{
    TestNode* parent = make();
    TestNode* child = make(parent);
    TestNode* grandChild = make(child);
    parent->setVisible(false);
    EXPECT_FALSE(child->isParentVisible());
    EXPECT_FALSE(grandChild->isParentVisible());
    // The node's own flag is kept apart from the parent's state. That is how the child shows again
    // later without being told to.
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(grandChild->isTrulyVisible());

    TestNode* late = make(parent);
    EXPECT_FALSE(late->isParentVisible()) << "a child added to a hidden parent starts hidden";

    parent->setVisible(true);
    EXPECT_TRUE(child->isParentVisible());
    EXPECT_TRUE(grandChild->isParentVisible());
    EXPECT_TRUE(late->isParentVisible());
}

TEST_F(NodeBaseTest, ChildrenAreInsertedAtAnIndex)
{
    TestNode* parent = make();
    make(parent, 1);
    make(parent, 2);
    TestNode* first = make(nullptr, 10);
    // The node hangs below the root at first, so inserting it must also take it out of its old
    // parent's list. The root's count of one further down confirms this.
    parent->addChildAt(first, 0);
    EXPECT_EQ(childIds(parent), (std::vector<s32>{10, 1, 2}));
    TestNode* middle = make(nullptr, 11);
    parent->addChildAt(middle, 2);
    EXPECT_EQ(childIds(parent), (std::vector<s32>{10, 1, 11, 2}));
    TestNode* past = make(nullptr, 12);
    // An index beyond the end appends the node.
    parent->addChildAt(past, 99);
    EXPECT_EQ(childIds(parent), (std::vector<s32>{10, 1, 11, 2, 12}));
    EXPECT_EQ(first->getParent(), parent);
    EXPECT_TRUE(smgr()->getRootSceneNode()->getChildren().getSize() == 1);

    // Re-parenting to a position moves the node and marks it for a transform update.
    past->updateAbsolutePosition();
    past->setParentAt(first, 0);
    EXPECT_EQ(childIds(parent), (std::vector<s32>{10, 1, 11, 2}));
    EXPECT_EQ(past->getParent(), first);
    EXPECT_TRUE(past->isAbsoluteTransformDirty());
    // Neither a null child nor the node itself may be inserted; both calls leave the four children
    // as they are.
    parent->addChildAt(nullptr, 0);
    parent->addChildAt(parent, 0);
    EXPECT_EQ(parent->getChildren().getSize(), 4u);
}

TEST_F(NodeBaseTest, AttributesReadKeepScaleWithoutOneAndKnowTheSixthCullingName)
{
    struct Case
    {
        const char* culling;
        s32 expected;
    };
    // The expected number is the position of the name in the list of culling names. An unknown
    // name gives -1 and does not fall back to a default.
    const Case cases[] = {{"false", 0}, {"box", 1}, {"frustum_sphere", 3}, {"cone_sphere", 5}, {"sphere", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culling);
        TestNode* node = make();
        AttributeSet* in = createAttributeSet();
        in->addString("Name", "Crate");
        in->addInt("Id", 5);
        in->addVector3d("Position", core::vector3df(1, 2, 3));
        in->addBool("Visible", true);
        // No "Scale" is added on purpose. A read that took the missing vector as zero would
        // collapse the node, so the unit scale has to survive.
        in->addEnum("AutomaticCulling", c.culling, nullptr);
        node->deserializeAttributes(in);
        in->drop();
        EXPECT_EQ(node->getScale(), core::vector3df(1, 1, 1));
        EXPECT_EQ(static_cast<s32>(node->getAutomaticCulling()), c.expected);
        EXPECT_STREQ(node->getName(), "Crate");
        // Holds without a separate update call, so reading the attributes also refreshes the
        // absolute transform.
        EXPECT_EQ(node->getAbsolutePosition(), core::vector3df(1, 2, 3));
    }

    TestNode* node = make();
    node->setAutomaticCulling(static_cast<scene::E_CULLING_TYPE>(5));
    AttributeSet* out = createAttributeSet();
    node->serializeAttributes(out);
    EXPECT_STREQ(out->getAttributeAsEnumeration("AutomaticCulling"), "cone_sphere");
    out->drop();
}

TEST_F(NodeBaseTest, CloneMembersCopiesTheNodeButNotItsId)
{
    TestNode* source = make(nullptr, 5);
    source->setName("Lamp");
    source->setPosition(core::vector3df(1, 2, 3));
    source->setVisible(false);
    make(source, 6);
    // With both arguments null, the copy goes below the source's parent in the same scene. That
    // parent then owns it, so it is not dropped here.
    TestNode* copy = static_cast<TestNode*>(source->clone(nullptr, nullptr));
    EXPECT_EQ(copy->getID(), 777);
    EXPECT_STREQ(copy->getName(), "Lamp");
    EXPECT_EQ(copy->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_FALSE(copy->isVisible());
    // The copied members do not make the absolute transform current; the flag makes the next
    // update build it.
    EXPECT_TRUE(copy->isAbsoluteTransformDirty());
    // The source's child was cloned along with it, not moved or shared.
    ASSERT_EQ(copy->getChildren().getSize(), 1u);
    EXPECT_EQ(copy->getParent(), source->getParent());
}

TEST_F(NodeBaseTest, AnchoredNodeKeepsItsWorldTransformBelowAMovingParent)
{
    TestNode* mover = make();
    auto* anchor = new AnchorSceneNode(mover, smgr());
    anchor->drop();
    TestNode* rider = make();
    rider->setParent(anchor);
    anchor->setPosition(core::vector3df(5, 0, 0));
    anchor->updateAbsolutePosition();
    rider->updateAbsolutePosition();
    EXPECT_EQ(rider->getAbsolutePosition(), core::vector3df(5, 0, 0));

    // A normal child would now be carried to (5, 100, 0). The updates below go from the mover to
    // the anchor and then to the rider, because each one reads the transform above it.
    mover->setPosition(core::vector3df(0, 100, 0));
    mover->updateAbsolutePosition();
    anchor->updateAbsolutePosition();
    rider->updateAbsolutePosition();
    EXPECT_EQ(anchor->getAbsoluteTransformation().getTranslation(), core::vector3df(5, 0, 0));
    // The engine's non-virtual position read agrees (a body synced below it subtracts it).
    EXPECT_EQ(anchor->getAbsolutePosition(), core::vector3df(5, 0, 0));
    EXPECT_EQ(rider->getAbsolutePosition(), core::vector3df(5, 0, 0));
    // While anchored, the node works as if its parent had no transform, and this is the matrix it
    // combines with.
    EXPECT_EQ(anchor->getAnchorParentTransformation(), core::IdentityMatrix);

    // Letting go drops the anchored place: the local position becomes zero, so the node sits at
    // its parent's origin, (0, 100, 0). This holds at once, without another update.
    anchor->setAnchored(false);
    EXPECT_FALSE(anchor->isAnchored());
    EXPECT_EQ(anchor->getPosition(), core::vector3df(0, 0, 0));
    EXPECT_EQ(anchor->getAbsoluteTransformation().getTranslation(), core::vector3df(0, 100, 0));
}

TEST_F(NodeBaseTest, AnchorWithoutParentClonesIntoANodeTheCallerOwns)
{
    // Without a parent, the reference from new is the only one, so this node is not dropped until
    // the end of the test.
    auto* anchor = new AnchorSceneNode(nullptr, smgr(), 9);
    anchor->setAnchored(false);
    scene::ISceneNode* copy = anchor->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getID(), 9);
    // A count of exactly one means that nothing else holds the copy, so the drop below destroys
    // it.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    // The released state is copied as well; a fresh anchor would be anchored, as the test before
    // this one relies on.
    EXPECT_FALSE(static_cast<AnchorSceneNode*>(copy)->isAnchored());
    EXPECT_EQ(copy->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));
    copy->drop();
    anchor->drop();
}
