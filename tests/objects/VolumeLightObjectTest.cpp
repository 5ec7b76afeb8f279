/*
 * Checks a light shaft node without drawing real pixels: its defaults, the limits on values read
 * or set, when its mesh is rebuilt, and how it is hidden, loaded, saved and copied. The shafts are
 * mostly made through the scene manager by type name, so the fixture installs the factory and
 * registers the type first. Warnings are checked by capturing standard output around the call that
 * should print them. Mesh pointers serve as the sign of a rebuild, and the material has to survive
 * each one.
 */
#include "common/NullDeviceTest.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "objects/VolumeLightObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneObjectTypes.h"

#include <ICameraSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace irr;

namespace {

// What the game prints while it lives (warnings go to the console).
class PrintedLog
{
public:
    // Capturing starts with construction, so the object must be made just before the call whose
    // output matters.
    PrintedLog() { testing::internal::CaptureStdout(); }
    // Ends the capture even if the test never looked at the text; GoogleTest allows one capture of
    // standard output at a time, so an open one would break the next.
    ~PrintedLog() { text(); }
    bool contains(const std::string& piece) { return text().find(piece) != std::string::npos; }
    // The first call ends the capture and keeps the text; later calls return the same text.
    // Anything printed after that first look is not included.
    const std::string& text()
    {
        if (m_capturing) {
            m_text = testing::internal::GetCapturedStdout();
            m_capturing = false;
        }
        return m_text;
    }

private:
    bool m_capturing = true;
    std::string m_text;
};

class VolumeLightObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        registerVolumeLightType();
        runState().runtimeActive = false;
    }
    void TearDown() override
    {
        // The scene is emptied before the base class tears down, while the device the nodes were
        // made with is still there.
        smgr()->clear();
        NullDeviceTest::TearDown();
    }
    // Without a parent the shaft goes under the root. The scene owns it, and the result is null if
    // the type is unknown or the node is of another class.
    VolumeLightObject* makeShaft(scene::ISceneNode* parent = nullptr)
    {
        scene::ISceneNode* node =
            smgr()->addSceneNode("VolumeLightObject", parent ? parent : smgr()->getRootSceneNode());
        return dynamic_cast<VolumeLightObject*>(node);
    }
    static u32 vertexCount(const VolumeLightObject& shaft)
    {
        // A shaft without a mesh counts as zero vertices, so callers need no null check of their
        // own.
        return shaft.getMesh() ? shaft.getMesh()->getMeshBuffer(0)->getVertexCount() : 0;
    }
};

TEST_F(VolumeLightObjectTest, TheFactoryMakesAShaftThatIsNoSceneObject)
{
    VolumeLightObject* shaft = makeShaft();
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(static_cast<s32>(shaft->getType()), SOT_VOLUME_LIGHT);
    EXPECT_EQ(shaft->getReferenceCount(), 1) << "the parent holds the only reference";
    EXPECT_TRUE(hasSceneObjectTypeId(shaft));
    // The node has a type id in the scene object range, yet both casts must refuse it: code that
    // finds such an id may not treat the node as a SceneObject.
    EXPECT_EQ(isSceneObjectType(shaft), nullptr);
    EXPECT_EQ(sceneObjectCast(shaft, SOT_SCENE_OBJECT), nullptr);
    EXPECT_EQ(shaft->getSubDivideU(), 32u);
    EXPECT_EQ(shaft->getSubDivideV(), 32u);
    EXPECT_EQ(shaft->getFootColor(), video::SColor(51, 0, 230, 180));
    EXPECT_EQ(shaft->getTailColor(), video::SColor(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(shaft->getLightPointDistance(), 8.0f);
    EXPECT_EQ(shaft->getLightDimension(), core::vector3df(1.0f, 1.2f, 1.0f));
    ASSERT_NE(shaft->getMesh(), nullptr);
    EXPECT_EQ(shaft->getMaterialCount(), 1u);
    // Compared by address: the node's material is the mesh buffer's own, not a copy. A rebuilt
    // mesh therefore brings a new material, and the old settings must be carried over.
    EXPECT_EQ(&shaft->getMaterial(0), &shaft->getMesh()->getMeshBuffer(0)->getMaterial());
    EXPECT_EQ(shaft->getBoundingBox(), shaft->getMesh()->getBoundingBox());
}

TEST_F(VolumeLightObjectTest, ReadRulesBoundEachValueAndRefuseUnsoundOnes)
{
    // One attribute read over known starting values, with the value that should result and whether
    // a warning is due.
    struct Case
    {
        const char* attribute;
        f32 value; // written as an int for the counts
        f32 expected;
        bool logged;
    };
    // Starting from lpDistance 12 and 16 x 16 subdivisions.
    const Case cases[] = {
        {"lpDistance", 3.0f, 8.0f, false},       {"lpDistance", 20.0f, 20.0f, false},
        {"lpDistance", -1.0f, 12.0f, true},      {"lpDistance", NAN, 12.0f, true},
        {"lpDistance", INFINITY, 12.0f, true},   {"subDivideU", 0.0f, 1.0f, false},
        {"subDivideU", 3.0f, 3.0f, false},       {"subDivideU", 5000.0f, 1024.0f, true},
        {"subDivideU", -3.0f, 16.0f, true},      {"subDivideV", 0.0f, 1.0f, false},
        {"subDivideV", 2000000.0f, 1024.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.value));
        VolumeLightObject* shaft = makeShaft();
        ASSERT_NE(shaft, nullptr);
        // The starting values differ from the defaults of 8 and 32, so a refused value that keeps
        // 12 or 16 can be told from a reset to the default.
        AttributeSet start;
        // The name is needed because the warning is expected to begin with it.
        start.addString("Name", "Shaft");
        start.addFloat("lpDistance", 12.0f);
        start.addInt("subDivideU", 16);
        start.addInt("subDivideV", 16);
        shaft->deserializeAttributes(&start);

        // Opened after the starting values are read, so only output from the second read is
        // captured.
        PrintedLog log;
        AttributeSet in;
        if (std::string(c.attribute) == "lpDistance")
            in.addFloat(c.attribute, c.value);
        else
            in.addInt(c.attribute, static_cast<s32>(c.value));
        shaft->deserializeAttributes(&in);
        const f32 got = std::string(c.attribute) == "lpDistance"   ? shaft->getLightPointDistance()
                        : std::string(c.attribute) == "subDivideU" ? static_cast<f32>(shaft->getSubDivideU())
                                                                   : static_cast<f32>(shaft->getSubDivideV());
        EXPECT_FLOAT_EQ(got, c.expected);
        const std::string named = std::string("attribute \"") + c.attribute + "\"";
        // Compared with the flag in both directions: a missing warning fails, and so does a
        // needless one.
        EXPECT_EQ(log.contains("Warning: Shaft") && log.contains(named), c.logged) << log.text();
        EXPECT_EQ(shaft->getScale(), core::vector3df(1.0f, 1.0f, 1.0f)) << "a file without a scale keeps it";
        shaft->remove();
    }

    VolumeLightObject* shaft = makeShaft();
    ASSERT_NE(shaft, nullptr);
    // One bad component is enough to refuse the whole vector: (-1, 2, 2) leaves (1, 1.2, 1) and
    // does not take over the two good values.
    for (const core::vector3df& bad : {core::vector3df(-1, 2, 2), core::vector3df(1, NAN, 1)}) {
        PrintedLog log;
        AttributeSet in;
        in.addVector3d("lightDimension", bad);
        shaft->deserializeAttributes(&in);
        EXPECT_EQ(shaft->getLightDimension(), core::vector3df(1.0f, 1.2f, 1.0f));
        EXPECT_TRUE(log.contains("lightDimension")) << log.text();
    }
}

TEST_F(VolumeLightObjectTest, TheLargestShaftStaysInsideSixteenBitIndices)
{
    VolumeLightObject* shaft = makeShaft();
    ASSERT_NE(shaft, nullptr);
    PrintedLog log;
    // The largest u32 value; any arithmetic done on it before it is limited could wrap round to a
    // small number.
    shaft->setSubDivideU(0xFFFFFFFFu);
    shaft->setSubDivideV(70000);
    EXPECT_EQ(shaft->getSubDivideU(), VolumeLightObject::kMaxSubdivisions);
    EXPECT_EQ(shaft->getSubDivideV(), VolumeLightObject::kMaxSubdivisions);
    EXPECT_TRUE(log.contains("subDivideU")) << log.text();
    EXPECT_TRUE(log.contains("subDivideV")) << log.text();
    EXPECT_GT(vertexCount(*shaft), 0u);
    // A 16-bit index reaches 65535 at most, so more vertices could not be addressed. The limit has
    // to hold with both directions at their maximum at once.
    EXPECT_LT(vertexCount(*shaft), 65536u);
    EXPECT_EQ(shaft->getMesh()->getMeshBuffer(0)->getIndexType(), video::EIT_16BIT);

    shaft->setSubDivideU(0);
    EXPECT_EQ(shaft->getSubDivideU(), 1u);
}

TEST_F(VolumeLightObjectTest, SettersRebuildOnlyOnChangeAndKeepTheMaterial)
{
    VolumeLightObject* shaft = makeShaft();
    ASSERT_NE(shaft, nullptr);
    video::ITexture* texture = driver()->addTexture(core::dimension2du(4, 4), "shaft-glow");
    // The texture, blend type and depth writing are set by hand, so that a rebuild which falls
    // back to a fresh material shows up below.
    shaft->getMaterial(0).setTexture(0, texture);
    shaft->getMaterial(0).MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
    shaft->getMaterial(0).ZWriteEnable = false;

    // A rebuild replaces the mesh object, so the pointer tells whether one took place.
    scene::IMesh* before = shaft->getMesh();
    shaft->setSubDivideU(shaft->getSubDivideU());
    shaft->setSubDivideV(shaft->getSubDivideV());
    shaft->setFootColor(shaft->getFootColor());
    shaft->setTailColor(shaft->getTailColor());
    EXPECT_EQ(shaft->getMesh(), before) << "equal values do not rebuild";

    const u32 vertices = vertexCount(*shaft);
    shaft->setSubDivideU(8);
    EXPECT_NE(shaft->getMesh(), before);
    // Going from 32 to 8 in one direction must really shrink the mesh, not just store the new
    // number.
    EXPECT_LT(vertexCount(*shaft), vertices);
    EXPECT_EQ(shaft->getMaterial(0).getTexture(0), texture);
    EXPECT_EQ(shaft->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    EXPECT_FALSE(shaft->getMaterial(0).ZWriteEnable);

    // The lambdas below capture nothing, so they convert to this plain function pointer.
    struct Setter
    {
        const char* what;
        void (*set)(VolumeLightObject&);
    };
    // Each value differs from the one the shaft holds, such as 5 against 32 for V; an equal value
    // would be ignored and the mesh would stay.
    const Setter setters[] = {
        {"V", [](VolumeLightObject& s) { s.setSubDivideV(5); }},
        {"foot", [](VolumeLightObject& s) { s.setFootColor(video::SColor(255, 255, 0, 0)); }},
        {"tail", [](VolumeLightObject& s) { s.setTailColor(video::SColor(10, 0, 0, 255)); }},
    };
    for (const Setter& setter : setters) {
        SCOPED_TRACE(setter.what);
        // Taken anew for each setter, so every step is compared with the mesh the previous one
        // left.
        scene::IMesh* old = shaft->getMesh();
        setter.set(*shaft);
        EXPECT_NE(shaft->getMesh(), old);
        EXPECT_EQ(shaft->getMaterial(0).getTexture(0), texture);
    }
}

// Counts its draws, so a test sees whether the scene manager registered it.
class CountingShaft : public VolumeLightObject
{
public:
    using VolumeLightObject::VolumeLightObject;
    // Counts first and then draws as usual, so the class behaves like a normal shaft apart from
    // the counter.
    void render() override
    {
        ++renders;
        VolumeLightObject::render();
    }
    int renders = 0;
};

TEST_F(VolumeLightObjectTest, AHiddenShaftAndItsChildrenAreNotDrawn)
{
    smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 2, -10), core::vector3df(0, 0, 0));
    auto* shaft = new CountingShaft(smgr()->getRootSceneNode(), smgr(), -1, 8, 8, video::SColor(255, 255, 255, 255),
                                    video::SColor(0, 0, 0, 0));
    // The parent node holds the remaining reference, so the pointer stays usable for as long as
    // the node is in the scene.
    shaft->drop();
    // With culling off, whether the shaft is drawn depends on its visibility and not on where the
    // camera looks.
    shaft->setAutomaticCulling(scene::EAC_OFF);
    auto* child = new CountingShaft(shaft, smgr(), -1, 4, 4, video::SColor(255, 255, 255, 255),
                                    video::SColor(0, 0, 0, 0));
    child->drop();
    child->setAutomaticCulling(scene::EAC_OFF);

    smgr()->drawAll();
    EXPECT_EQ(shaft->renders, 1);
    // The child must be drawn once while its parent is visible; otherwise an unchanged count after
    // hiding would prove nothing.
    EXPECT_EQ(child->renders, 1);

    shaft->setVisible(false);
    smgr()->drawAll();
    EXPECT_EQ(shaft->renders, 1);
    // The child's own visible flag was never touched: hiding the parent alone keeps the whole
    // branch out of the draw.
    EXPECT_EQ(child->renders, 1);
}

TEST_F(VolumeLightObjectTest, ALevelFileLoadsSavesAndClonesTheShaft)
{
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same file.
    const std::string path = tmp().file("shaft-" + std::to_string(::getpid()) + ".irr");
    {
        // The stream lives in its own block so that it is flushed and closed before loadScene
        // opens the file.
        std::ofstream file(path);
        file << R"(<?xml version="1.0"?>
<irr_scene>
  <node type="VolumeLightObject">
    <attributes>
      <string name="Name" value="Beam" />
      <vector3d name="Position" value="1, 2, 3" />
      <float name="lpDistance" value="3" />
      <int name="subDivideU" value="0" />
      <int name="subDivideV" value="12" />
      <color name="footColor" value="ff102030" />
      <color name="tailColor" value="00405060" />
      <vector3d name="lightDimension" value="2, 5, 2" />
    </attributes>
    <materials>
      <attributes>
        <enum name="Type" value="trans_add" />
        <bool name="Lighting" value="false" />
      </attributes>
    </materials>
  </node>
</irr_scene>
)";
    }
    ASSERT_TRUE(smgr()->loadScene(path.c_str()));
    auto* shaft = dynamic_cast<VolumeLightObject*>(smgr()->getSceneNodeFromName("Beam"));
    ASSERT_NE(shaft, nullptr);
    // The file says 3 and 0 for distance and U; loading applies the same lower limits as a direct
    // read, giving 8 and 1.
    EXPECT_FLOAT_EQ(shaft->getLightPointDistance(), 8.0f);
    EXPECT_EQ(shaft->getSubDivideU(), 1u);
    EXPECT_EQ(shaft->getSubDivideV(), 12u);
    // Colours are written as alpha, red, green, blue in hex, so ff102030 is opaque with red 0x10,
    // green 0x20 and blue 0x30.
    EXPECT_EQ(shaft->getFootColor(), video::SColor(0xff102030));
    EXPECT_EQ(shaft->getTailColor(), video::SColor(0x00405060));
    EXPECT_EQ(shaft->getLightDimension(), core::vector3df(2, 5, 2));
    EXPECT_EQ(shaft->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_EQ(shaft->getScale(), core::vector3df(1, 1, 1));
    EXPECT_EQ(shaft->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    // The scale is still 1, so a height above 4 can come only from the dimension's Y of 5 being
    // built into the vertices.
    EXPECT_GT(shaft->getBoundingBox().getExtent().Y, 4.0f) << "the dimension shapes the mesh";

    // Written after the node's own attributes, in a fixed order.
    AttributeSet out;
    shaft->serializeAttributes(&out);
    const char* const names[] = {"lpDistance", "subDivideU", "subDivideV", "footColor", "tailColor", "lightDimension"};
    const s32 first = out.findAttribute("lpDistance");
    // findAttribute gives -1 for a missing name, so this also fails if lpDistance was not written,
    // before the loop uses the index.
    ASSERT_GT(first, out.findAttribute("IsDebugObject"));
    // The six names must follow one another without a gap, starting at `first`.
    for (s32 i = 0; i < 6; ++i)
        EXPECT_STREQ(out.getAttributeName(first + i), names[i]);

    scene::ISceneNode* parent = smgr()->addEmptySceneNode();
    auto* copy = dynamic_cast<VolumeLightObject*>(shaft->clone(parent));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), parent);
    // The parent holds the one reference to the copy; clone() leaves none for the caller to drop.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_STREQ(copy->getName(), "Beam");
    EXPECT_EQ(copy->getPosition(), shaft->getPosition());
    EXPECT_EQ(copy->getSubDivideV(), 12u);
    EXPECT_EQ(copy->getFootColor(), shaft->getFootColor());
    EXPECT_EQ(copy->getLightDimension(), shaft->getLightDimension()) << "a copy looks like its source";
    // Equal bounds show that the copy's mesh was built with the source's dimension, not merely
    // that the value was copied.
    EXPECT_EQ(copy->getBoundingBox(), shaft->getBoundingBox());
    EXPECT_EQ(copy->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    // The copy has a mesh of its own. Since the material lives in the mesh, sharing one would let
    // a change to the copy's material show on the source.
    EXPECT_NE(copy->getMesh(), shaft->getMesh());
}

} // namespace
