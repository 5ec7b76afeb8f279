/*
 * Checks the animator factory by type name and id, then takes a whole level through load, run,
 * save, load and save again. The fixture registers Pusher under the first type, so the factory has
 * a type it can make. loadNodes builds nodes and animators from XML through the scene manager,
 * while writeNode and saveLevel turn the tree back into XML with the names the factories give. The
 * two directions depend on each other: each type name written has to be one the loader can create
 * from.
 */
#include "animators/AnimatorFactory.h"
#include "animators/Animator.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "scene/SceneObjectFactory.h"
#include "scene/VariableObject.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace irr;

namespace {

// An animator type for these tests, standing in under the first type name: it moves its
// node along X by its rate times the scaled step.
class Pusher : public Animator
{
public:
    // Turns the speed variable on for this class; without the flag "SpeedVariableID" is left out
    // of what the animator writes.
    Pusher() { m_speedReferenceSupported = true; }
    void animateNode(scene::ISceneNode* node, u32 timeMs) override
    {
        // A disabled animator or a null node moves nothing, but the base step below still runs.
        if (m_enabled && node) {
            core::vector3df p = node->getPosition();
            // With a frame of 0.1 s, a speed variable of 2 and a rate of 1.5, one step moves the
            // node by 0.1 * 2 * 1.5 = 0.3.
            p.X += rate * getScaledDelta(node);
            node->setPosition(p);
        }
        Animator::animateNode(node, timeMs);
    }
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
    {
        // The copy is made by writing this animator's attributes and reading them into a new one,
        // so a new field is cloned only once the two attribute methods below carry it. The node
        // argument is ignored; the caller gets the one reference and attaches the copy itself.
        auto* copy = new Pusher();
        AttributeSet* set = createAttributeSet();
        serializeAttributes(set);
        copy->deserializeAttributes(set);
        set->drop();
        return copy;
    }
    scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
    {
        // Has to match the type the fixture registers, because writeNode looks up the "Type" name
        // from this value and the loader creates from that name.
        return static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(ANIMATOR_MOVE_STRAIGHT);
    }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = 0) const override
    {
        Animator::serializeAttributes(out, options);
        out->addFloat("Rate", rate);
    }
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = 0) override
    {
        Animator::deserializeAttributes(in, options);
        rate = in->getAttributeAsFloat("Rate");
    }
    f32 rate = 1.f;
};

// Ignores the node and does not attach the pusher. The factory does that, which is why the tests
// find the animator on the node after a create call.
scene::ISceneNodeAnimator* createPusher(scene::ISceneNode*, scene::ISceneManager*) { return new Pusher(); }

class AnimatorFactoryTest : public test::TestLevel
{
protected:
    void SetUp() override
    {
        TestLevel::SetUp();
        registerAnimatorType(ANIMATOR_MOVE_STRAIGHT, &createPusher);
        m_factory = new AnimatorFactory(smgr(), true);
        m_factory->drop(); // the scene manager holds it
        m_nodeFactory = new SceneObjectFactory(smgr());
        m_nodeFactory->drop();
    }
    void TearDown() override
    {
        // The registration is made through a free function, not on the factory, so it would
        // outlast this fixture and let later tests create pushers.
        registerAnimatorType(ANIMATOR_MOVE_STRAIGHT, nullptr);
        TestLevel::TearDown();
    }

    // Both pointers are borrowed: SetUp gives its own references back, so they are good only while
    // the level's scene manager lives.
    AnimatorFactory* m_factory = nullptr;
    SceneObjectFactory* m_nodeFactory = nullptr;
};

// Nodes by their type names and animators by their "Type", as the content loader does.
void loadNodes(XmlReader& reader, scene::ISceneManager* smgr, scene::ISceneNode* parent)
{
    while (reader.read()) {
        // Ends the call that was opened for this node. Each nested call consumes its own end tag,
        // so the caller carries on with the next sibling.
        if (reader.getNodeType() == io::EXN_ELEMENT_END && std::strcmp(reader.getNodeName(), "node") == 0)
            return;
        // The irr_scene element is passed over rather than skipped with its content, so its nodes
        // are read by this same loop and land under the parent first given.
        if (reader.getNodeType() != io::EXN_ELEMENT || std::strcmp(reader.getNodeName(), "irr_scene") == 0)
            continue;
        if (std::strcmp(reader.getNodeName(), "node") == 0) {
            scene::ISceneNode* node = smgr->addSceneNode(reader.getAttributeValueSafe("type"), parent);
            // A failed ASSERT returns from the current function only, and works only in one that
            // returns void.
            ASSERT_NE(node, nullptr);
            // An empty element has no end tag. Going down for one would read its following
            // siblings as children and stop at the end tag of the parent.
            if (!reader.isEmptyElement())
                loadNodes(reader, smgr, node);
        } else if (std::strcmp(reader.getNodeName(), "attributes") == 0) {
            AttributeSet* set = createAttributeSet();
            readAttributesXml(reader, *set);
            parent->deserializeAttributes(set);
            set->drop();
        } else if (std::strcmp(reader.getNodeName(), "animators") == 0) {
            s32 index = 0;
            while (reader.read()
                   && !(reader.getNodeType() == io::EXN_ELEMENT_END
                        && std::strcmp(reader.getNodeName(), "animators") == 0)) {
                if (reader.getNodeType() != io::EXN_ELEMENT)
                    continue;
                AttributeSet* set = createAttributeSet();
                readAttributesXml(reader, *set);
                // The type has to be known before the animator exists, so the whole set is read
                // first and then used twice: for "Type" here and for the attributes below.
                scene::ISceneNodeAnimator* a =
                    smgr->createSceneNodeAnimator(set->getAttributeAsString("Type").c_str(), parent);
                ASSERT_NE(a, nullptr);
                a->deserializeAttributes(set);
                // Only animators that pass the cast take a number, so the index counts those and
                // not the elements in the list.
                if (AnimatorRoot* root = animatorRootCast(a))
                    root->setListIndex(index++);
                // The create call has already attached the animator to the parent, which keeps its
                // own reference.
                a->drop();
                set->drop();
            }
        } else {
            // Steps over an unknown element with its content, so that a node inside it is not
            // taken for a child of this one.
            reader.skipElement();
        }
    }
}

// Writes one node and, through recursion, all below it: attributes, then animators, then children.
// loadNodes opens the element before it knows the content, so the type goes on the tag itself.
void writeNode(XmlWriter& writer, scene::ISceneNode* node, SceneObjectFactory& nodes, AnimatorFactory& animators)
{
    writer.writeElement("node", {{"type", nodes.getCreateableSceneNodeTypeName(node->getType())}});
    writer.writeLineBreak();
    io::SAttributeReadWriteOptions options;
    options.Flags = io::EARWF_FOR_FILE;
    AttributeSet* set = createAttributeSet();
    node->serializeAttributes(set, &options);
    writeAttributesXml(writer, *set);
    set->drop();
    if (!node->getAnimators().empty()) {
        writer.writeElement("animators");
        writer.writeLineBreak();
        for (scene::ISceneNodeAnimator* a : node->getAnimators()) {
            AttributeSet* as = createAttributeSet();
            // "Type" is added by hand because loadNodes needs it to create the animator.
            as->addString("Type", animators.getCreateableSceneNodeAnimatorTypeName(a->getType()));
            a->serializeAttributes(as, &options);
            writeAttributesXml(writer, *as);
            as->drop();
        }
        writer.writeClosingTag("animators");
        writer.writeLineBreak();
    }
    for (scene::ISceneNode* child : node->getChildren())
        writeNode(writer, child, nodes, animators);
    writer.writeClosingTag("node");
    writer.writeLineBreak();
}

bool saveLevel(const std::string& path, scene::ISceneManager* smgr, SceneObjectFactory& nodes,
               AnimatorFactory& animators)
{
    XmlWriter writer;
    writer.writeHeader();
    writer.writeElement("irr_scene");
    writer.writeLineBreak();
    // Starts at the root's children; the root's own attributes are not written, and loading puts
    // the children under whatever root it is given.
    for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren())
        writeNode(writer, child, nodes, animators);
    writer.writeClosingTag("irr_scene");
    writer.writeLineBreak();
    return writer.saveToFile(path);
}

} // namespace

TEST_F(AnimatorFactoryTest, TypesByNameAndId)
{
    // The game's own types run from 1000 to 1014, and the position in the list is the id less
    // 1000: position 14 gives 1014, and 1015 has no name.
    EXPECT_EQ(m_factory->getCreatableSceneNodeAnimatorTypeCount(), 15u);
    EXPECT_EQ(m_factory->getCreateableSceneNodeAnimatorType(14), static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1014));
    EXPECT_STREQ(m_factory->getCreateableSceneNodeAnimatorTypeName(13), "moveRotation");
    EXPECT_STREQ(m_factory->getCreateableSceneNodeAnimatorTypeName(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1007)),
                 "animateAttribute");
    EXPECT_EQ(m_factory->getCreateableSceneNodeAnimatorTypeName(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1015)),
              nullptr);
    EXPECT_STREQ(m_factory->getCreateableSceneNodeAnimatorTypeName(scene::ESNAT_FLY_CIRCLE), "flyCircle")
        << "lower types are the engine's";

    SceneObject* node = addObject(nullptr, 1);
    scene::ISceneNodeAnimator* byName = m_factory->createSceneNodeAnimator("moveStraight", node);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(node->getAnimators().getSize(), 1u) << "added to the node";
    byName->drop();
    // Id 1000 is the type the fixture registers. With a null node the animator is attached to
    // nothing, so the caller's reference is the one to give back.
    scene::ISceneNodeAnimator* byId =
        m_factory->createSceneNodeAnimator(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1000), nullptr);
    ASSERT_NE(byId, nullptr);
    byId->drop();
    EXPECT_EQ(m_factory->createSceneNodeAnimator("MoveStraight", node), nullptr) << "names are case-sensitive";
    EXPECT_EQ(m_factory->createSceneNodeAnimator("moveSpline", node), nullptr) << "a type not yet registered";
    EXPECT_EQ(m_factory->createSceneNodeAnimator(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(999), node), nullptr);
    // The three failed calls above left the node's list as it was.
    EXPECT_EQ(node->getAnimators().getSize(), 1u);
    // This animator did not come through loadNodes, so setListIndex was not called and its load
    // index reads -1.
    EXPECT_EQ(sceneServices().getAnimatorLoadIndex(*node->getAnimators().begin()), -1);
}

TEST_F(AnimatorFactoryTest, LevelWithVariablesAndAnimatorsRunsAndWritesBackEqual)
{
    auto reader = XmlReader::open("tests/animators/data/garden.irr");
    ASSERT_NE(reader, nullptr);
    loadNodes(*reader, smgr(), root());
    registerAll();

    auto* speed = dynamic_cast<VariableObject*>(smgr()->getSceneNodeFromId(300));
    auto* gate = dynamic_cast<VariableObject*>(smgr()->getSceneNodeFromId(301));
    SceneObject* mill = sceneObjectCast(smgr()->getSceneNodeFromId(310), SOT_SCENE_OBJECT);
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(mill, nullptr);
    ASSERT_EQ(mill->getAnimators().getSize(), 2u);
    auto* turn = dynamic_cast<Pusher*>(*mill->getAnimators().begin());
    ASSERT_NE(turn, nullptr);
    EXPECT_STREQ(turn->getName(), "Turn");
    EXPECT_EQ(turn->getListIndex(), 0);
    EXPECT_EQ(sceneServices().getAnimatorLoadIndex(*mill->getAnimators().getLast()), 1);

    // The test clock: three frames of 0.1 s at speed 2 and rate 1.5; the second animator is off.
    setFrameDelta(0.1f);
    for (int i = 0; i < 3; ++i)
        root()->OnAnimate(static_cast<u32>(i * 100));
    EXPECT_NEAR(mill->getPosition().X, 0.9f, 1e-5f);

    EXPECT_EQ(gate->getValueReference().resolve(gate, 0), mill);
    EXPECT_TRUE(gate->isTrue());
    speed->setValue(9.f);
    EXPECT_EQ(speed->getValue(), 4.f) << "clamped by its range";
    EXPECT_TRUE(speed->isChanged());
    root()->OnAnimate(300);
    EXPECT_FALSE(speed->isChanged());
    EXPECT_TRUE(speed->wasChangedLastUpdate());
    // The value 9 was held at 4, so this one frame adds 0.1 * 4 * 1.5 = 0.6 to the 0.9 already
    // covered.
    EXPECT_NEAR(mill->getPosition().X, 0.9f + 0.6f, 1e-5f);
    // Puts the speed and the mill's position to plain values, so the save below does not carry the
    // distance travelled.
    speed->setValue(2.f);
    mill->setPosition(core::vector3df(0, 0, 0));

    const std::string first = tmp().file("first.irr");
    ASSERT_TRUE(saveLevel(first, smgr(), *m_nodeFactory, *m_factory));

    // A second device has a scene manager of its own, so the saved level is loaded into an empty
    // tree. The pusher registration is not tied to a factory and serves this one too.
    IrrlichtDevice* other = test::createNullDevice();
    ASSERT_NE(other, nullptr);
    auto* otherNodes = new SceneObjectFactory(other->getSceneManager());
    auto* otherAnimators = new AnimatorFactory(other->getSceneManager(), true);
    auto secondReader = XmlReader::open(first);
    ASSERT_NE(secondReader, nullptr);
    loadNodes(*secondReader, other->getSceneManager(), other->getSceneManager()->getRootSceneNode());
    const std::string second = tmp().file("second.irr");
    ASSERT_TRUE(saveLevel(second, other->getSceneManager(), *otherNodes, *otherAnimators));
    // Both files come from saveLevel, so a difference means that loading or saving changed
    // something on the way.
    EXPECT_EQ(test::TempDir::read(second), test::TempDir::read(first));
    // Set DUMP_LEVEL in the environment to print the first saved level.
    if (std::getenv("DUMP_LEVEL"))
        std::printf("%s", ::text::decodeToUtf8(test::TempDir::read(first)).c_str());
    otherAnimators->drop();
    otherNodes->drop();
    // The nodes go while their device and scene manager still exist.
    other->getSceneManager()->getRootSceneNode()->removeAll();
    other->drop();
    sceneServices().getAnimatorLoadIndex = nullptr;
}
