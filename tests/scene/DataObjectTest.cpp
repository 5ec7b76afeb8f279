/*
 * Checks that a data object copies the attributes of its definition without changing their kinds
 * or values. The test fills a definition set, offers it through the getDefinitionAttributes hook,
 * gives the object a path and then compares the copy with the original.
 */
#include "common/NullDeviceTest.h"
#include "core/attributes/AttributeSet.h"
#include "scene/DataObject.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

class DataObjectTest : public test::NullDeviceTest
{
protected:
    void TearDown() override
    {
        // The hook's lambda holds this fixture's pointer, so it is taken out before the definition
        // is released and the fixture goes away.
        sceneServices().getDefinitionAttributes = nullptr;
        if (m_definition)
            m_definition->drop();
        NullDeviceTest::TearDown();
    }
    // The fixture owns this reference and gives it up in TearDown; the hook hands out the bare
    // pointer without grabbing it.
    AttributeSet* m_definition = createAttributeSet();
};

// A definition's values reach the class's copy with their own kind and exact value: a
// two-float vector is not rounded to a whole-number position, and a position stays one.
TEST_F(DataObjectTest, TheDefinitionCopyKeepsEachKindAndValue)
{
    m_definition->addVector2d("Offset", core::vector2df(1.5f, -2.25f));
    m_definition->addPosition2d("Cell", core::position2di(3, -4));
    m_definition->addVector3d("Spin", core::vector3df(0.5f, 1.f, -7.75f));
    m_definition->addFloat("Weight", 0.125f);
    // Another path gets a null set, so the copy can only be filled if the object asks with exactly
    // the path it was given.
    sceneServices().getDefinitionAttributes = [this](const c8* path) -> io::IAttributes* {
        return std::string(path) == "Content/Definitions/Crate.xml" ? m_definition : nullptr;
    };

    auto* data = new DataObject(smgr()->getRootSceneNode(), smgr());
    data->drop();
    data->setDefinitionPath("Content/Definitions/Crate.xml");
    AttributeSet* copy = data->getDefinitionCopy();
    ASSERT_TRUE(data->hasDefinition());
    ASSERT_EQ(copy->getAttributeCount(), m_definition->getAttributeCount());

    // The kind is checked apart from the values because a converting read can hide a wrong one: a
    // position read as a float vector still gives 3 and -4.
    const struct
    {
        const char* name;
        const char* kind;
    } kinds[] = {{"Offset", "vector2d"}, {"Cell", "position"}, {"Spin", "vector3d"}, {"Weight", "float"}};
    for (const auto& k : kinds) {
        const s32 index = copy->findAttribute(k.name);
        ASSERT_GE(index, 0) << k.name;
        EXPECT_EQ(core::stringc(copy->getAttributeTypeString(index)), k.kind) << k.name;
    }
    // These fractions are exact in binary, so a difference would come from the copying and not
    // from rounding in the literals.
    const core::vector2df offset = copy->getAttributeAsVector2d("Offset");
    EXPECT_FLOAT_EQ(offset.X, 1.5f);
    EXPECT_FLOAT_EQ(offset.Y, -2.25f);
    EXPECT_EQ(copy->getAttributeAsPosition2d("Cell"), core::position2di(3, -4));
    EXPECT_FLOAT_EQ(copy->getAttributeAsVector3d("Spin").Z, -7.75f);
    EXPECT_FLOAT_EQ(copy->getAttributeAsFloat("Weight"), 0.125f);
}

} // namespace
