/*
 * Loads GUI trees from XML text and from packaged layout files, then checks the elements that
 * appear under the environment's root. The fixture owns a GUIElementFactory for direct name and
 * type queries, while the layouts themselves go through the environment and attach below root().
 * The tests find the result by Id or by walking the first children, so what an earlier load left
 * behind has to be cleared or removed before the next one is inspected. Numbers, nesting depth and
 * type names that lie out of bounds are checked for being held, cut off or skipped while the load
 * as a whole still succeeds.
 */
#include "gui/GUILayout.h"
#include "common/NullDeviceTest.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIImage.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IGUIStaticText.h>
#include <IGUITable.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// env() and root() both go through device(), so they are usable from the end of the base SetUp
// until the base TearDown begins.
class GUILayoutTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: the factory's constructor takes env(), which is reached
        // through the device.
        NullDeviceTest::SetUp();
        m_factory = new GUIElementFactory(env(), true);
    }
    void TearDown() override
    {
        // Elements go first, then the factory, then the device. env() is reached through the
        // device, so clearing cannot be left until after the base TearDown.
        env()->clear();
        // Gives back the reference that came with new in SetUp.
        m_factory->drop();
        NullDeviceTest::TearDown();
    }
    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    irr::gui::IGUIElement* root() const { return env()->getRootGUIElement(); }

    GUIElementFactory* m_factory = nullptr;
};

TEST_F(GUILayoutTest, TheFactoryMakesOnlyExactNames)
{
    // This asks the environment, not m_factory, so it also proves that a factory for the own type
    // names is registered there. Passing no parent puts the element under the root.
    irr::gui::IGUIElement* image = env()->addGUIElement("GUIImage");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(hasGUIType(image, GUI_TYPE_IMAGE));
    EXPECT_EQ(image->getParent(), root());
    EXPECT_EQ(image->getReferenceCount(), 1); // the parent's only
    EXPECT_EQ(image->getRelativePosition(), irr::core::recti(0, 0, 100, 100));
    EXPECT_TRUE(hasGUIType(env()->addGUIElement("GUIScreen", image), GUI_TYPE_SCREEN));

    // A difference in case, a trailing space or a mere prefix has to miss, so the comparison
    // covers the whole name.
    for (const char* name : {"guiimage", "GUIImage ", "GUIIm", ""})
        EXPECT_EQ(m_factory->addGUIElement(name, nullptr), nullptr) << name;
    // The valid indices run from 0 to 13, which makes 14 the first one past the end. It and the
    // other indices out of range give null.
    EXPECT_EQ(m_factory->getCreatableGUIElementTypeCount(), 14);
    EXPECT_EQ(m_factory->getCreateableGUIElementTypeName(14), nullptr);
    EXPECT_EQ(m_factory->getCreateableGUIElementTypeName(-1), nullptr);
    EXPECT_EQ(m_factory->getCreateableGUIElementTypeName(1023), nullptr);
    // These calls pass an element type where the ones above pass an index. A type also finds its
    // name when it is one of the engine's own, such as staticText.
    EXPECT_STREQ(m_factory->getCreateableGUIElementTypeName(guiElementType(GUI_TYPE_BUTTON)), "GUIButton");
    EXPECT_STREQ(m_factory->getCreateableGUIElementTypeName(irr::gui::EGUIET_STATIC_TEXT), "staticText");
    EXPECT_STREQ(m_factory->getCreateableGUIElementTypeName(guiElementType(GUI_TYPE_OPTION_CYCLE)), "GUIOptionCycle");
    // The name and the type constant differ here: GUIMenuOptionCycle makes an option row, while
    // the option cycle type goes by GUIOptionCycle.
    EXPECT_TRUE(hasGUIType(m_factory->addGUIElement("GUIMenuOptionCycle", nullptr), GUI_TYPE_OPTION_ROW));
    // Pins the position of GUIImage in the factory's list, so reordering that list breaks this
    // line.
    EXPECT_EQ(m_factory->getCreateableGUIElementType(2), guiElementType(GUI_TYPE_IMAGE));

    // Without developer mode (no screens here to say otherwise) the editor's elements are
    // refused and logged.
    for (const char* name : {"GUIEditor", "GUIEditWindow"})
        EXPECT_EQ(m_factory->addGUIElement(name, nullptr), nullptr) << name;
}

TEST_F(GUILayoutTest, ALayoutMixesOwnAndEngineElementsByTypeName)
{
    // One document mixes an own type, an engine type, an unknown type with a child, and an
    // alignment word that names no alignment. None of these may make the load fail.
    const std::string layout = R"(<?xml version="1.0"?>
<irr_gui>
  <attributes><int name="Skin" value="1" /></attributes>
  <element type="GUIImage">
    <attributes>
      <string name="Name" value="Panel" /><int name="Id" value="5" />
      <rect name="Rect" value="10, 20, 110, 70" />
      <color name="Color" value="80ff0000" />
    </attributes>
    <element type="staticText">
      <attributes><string name="Caption" value="Hello" /><rect name="Rect" value="1, 2, 3, 4" />
        <enum name="HTextAlign" value="sideways" /></attributes>
    </element>
    <element type="NoSuchType"><element type="GUIImage" /></element>
    <element type="GUIImage" />
  </element>
</irr_gui>)";
    ASSERT_TRUE(loadGUILayoutFromBytes(env(), layout, "layout.xml"));
    // The search starts at the root and descends, and the cast also proves that the own class was
    // made.
    auto* panel = dynamic_cast<GUIImage*>(root()->getElementFromId(5, true));
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->getName(), "Panel");
    EXPECT_EQ(panel->getRelativePosition(), irr::core::recti(10, 20, 110, 70));
    // The eight hex digits are read as alpha, red, green, blue: 80ff0000 is half-transparent red.
    EXPECT_EQ(panel->getColor(), irr::video::SColor(0x80, 0xff, 0, 0));
    EXPECT_TRUE(panel->isVisible());            // a flag the layout leaves out counts as set
    ASSERT_EQ(panel->getChildren().size(), 2u); // the unknown type and what it held are skipped
    // Children keep the order of the document, so the first one is the staticText. Its Caption and
    // Rect are checked below despite the bad HTextAlign beside them.
    irr::gui::IGUIElement* text = *panel->getChildren().begin();
    EXPECT_EQ(text->getType(), irr::gui::EGUIET_STATIC_TEXT);
    EXPECT_STREQ(irr::core::stringc(text->getText()).c_str(), "Hello");
    EXPECT_EQ(text->getRelativePosition(), irr::core::recti(1, 2, 3, 4));
}

TEST_F(GUILayoutTest, AlignmentsALayoutLeavesOutKeepTheirValues)
{
    // Writes the element's attributes out and reads the four sides back as one digit each, in the
    // order left, right, top, bottom. The digits are upperLeft 0, lowerRight 1, center 2 and scale
    // 3.
    auto alignments = [this](irr::gui::IGUIElement* element) {
        irr::io::IAttributes* out = env()->getFileSystem()->createEmptyAttributes();
        element->serializeAttributes(out);
        std::string sides;
        for (const char* side : {"LeftAlign", "RightAlign", "TopAlign", "BottomAlign"})
            sides += std::to_string(out->getAttributeAsEnumeration(side, irr::gui::GUIAlignmentNames));
        // createEmptyAttributes hands its reference to the caller, so it is dropped once the
        // digits are read.
        out->drop();
        return sides;
    };
    // The types run one after another in the same environment, each with its own load and the same
    // Id 7.
    for (const char* type : {"GUIImage", "GUIStaticText", "GUIFreeTypeText", "GUISubElement", "GUIButton"}) {
        SCOPED_TRACE(type);
        // From a layout: the missing sides keep the new element's upper-left; the given one reads.
        const std::string layout = std::string(R"(<?xml version="1.0"?>
<irr_gui><element type=")") + type + R"("><attributes><int name="Id" value="7" />
  <enum name="RightAlign" value="lowerRight" /></attributes></element></irr_gui>)";
        ASSERT_TRUE(loadGUILayoutFromBytes(env(), layout, "layout.xml"));
        irr::gui::IGUIElement* loaded = root()->getElementFromId(7, true);
        ASSERT_NE(loaded, nullptr);
        // Right is the one side given: lowerRight is 1, and the other three stay at upperLeft, 0.
        EXPECT_EQ(alignments(loaded), "0100");

        // Read again from a set without any alignment: what it had stays.
        loaded->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER,
                             irr::gui::EGUIA_SCALE);
        irr::io::IAttributes* in = env()->getFileSystem()->createEmptyAttributes();
        // The set holds a Rect and no side, so a reader that took a missing side for 0 would turn
        // the result below into 0000.
        in->addRect("Rect", irr::core::recti(0, 0, 10, 10));
        loaded->deserializeAttributes(in);
        in->drop();
        // Scale, lowerRight, center, scale, in the order they were passed to setAlignment.
        EXPECT_EQ(alignments(loaded), "3123");
        // The next type is loaded with Id 7 as well. If this element stayed, the search by Id
        // could find it in place of the new one.
        loaded->remove();
    }
}

TEST_F(GUILayoutTest, BrokenOrHugeLayoutsFailOrStopCleanly)
{
    EXPECT_FALSE(loadGUILayoutFromBytes(env(), "<other/>", "other.xml"));
    EXPECT_FALSE(loadGUILayoutFromBytes(env(), "", "empty.xml"));
    EXPECT_FALSE(loadGUILayout(env(), "Content/GUI/Missing.xml"));
    // Text that breaks off inside open elements still counts as loaded, unlike a document with the
    // wrong root or a missing file.
    EXPECT_TRUE(loadGUILayoutFromBytes(env(), "<irr_gui><element type=\"GUIImage\">", "cut.xml"));

    // A hundred images are opened inside one another and none is closed, so the limit is what ends
    // the nesting. This shows the limit as long as kMaxGUILayoutDepth is below 100.
    std::string deep = "<irr_gui>";
    for (int i = 0; i < 100; ++i)
        deep += "<element type=\"GUIImage\">";
    deep += "</irr_gui>";
    // The cut-off layout above may have left an element under the root, and the walk below follows
    // the first child.
    env()->clear();
    ASSERT_TRUE(loadGUILayoutFromBytes(env(), deep, "deep.xml"));
    int depth = 0;
    // Goes down by first children until an element has none, counting the levels below the root.
    for (irr::gui::IGUIElement* e = root(); !e->getChildren().empty(); e = *e->getChildren().begin())
        ++depth;
    EXPECT_EQ(depth, kMaxGUILayoutDepth);
}

TEST_F(GUILayoutTest, TheEnginesDialogsCannotComeFromALayout)
{
    // Three dialog types of the engine stand before an ordinary button. Refusing them must neither
    // fail the load nor stop it before the button.
    const std::string layout = R"(<irr_gui><element type="messageBox" /><element type="fileOpenDialog" />
        <element type="modalScreen" /><element type="button" /></irr_gui>)";
    ASSERT_TRUE(loadGUILayoutFromBytes(env(), layout, "dialogs.xml"));
    ASSERT_EQ(root()->getChildren().size(), 1u);
    EXPECT_EQ((*root()->getChildren().begin())->getType(), irr::gui::EGUIET_BUTTON);
}

TEST_F(GUILayoutTest, NumbersAreHeldWhereTheEngineCannotOverflow)
{
    // Two sides of the rect lie far outside 32 bits, and the tab order is the largest s32, which
    // fits its type but is still too large here.
    const std::string layout = R"(<irr_gui><element type="listBox"><attributes>
        <rect name="Rect" value="5, -99999999999, 100, 12999999990" /><int name="TabOrder" value="2147483647" />
        </attributes></element></irr_gui>)";
    ASSERT_TRUE(loadGUILayoutFromBytes(env(), layout, "huge.xml"));
    irr::gui::IGUIElement* list = *root()->getChildren().begin();
    // The sides 5 and 100 pass unchanged. The other two end at the limit of their own sign, so no
    // wrapped value gets through.
    EXPECT_EQ(list->getRelativePosition(), irr::core::recti(5, -kMaxGUILayoutValue, 100, kMaxGUILayoutValue));
    EXPECT_EQ(list->getTabOrder(), kMaxGUILayoutValue);

    // Counts make one engine entry each: held to a layout's size.
    const std::string table = R"(<irr_gui><element type="table"><attributes>
        <int name="ColumnCount" value="1048576" /><int name="RowCount" value="-4" /></attributes></element></irr_gui>)";
    // Removes the list box, so that the first child below is the table and the static_cast holds.
    env()->clear();
    ASSERT_TRUE(loadGUILayoutFromBytes(env(), table, "table.xml"));
    auto* made = static_cast<irr::gui::IGUITable*>(*root()->getChildren().begin());
    // 1048576 columns come down to the cap, and -4 rows come up to 0.
    EXPECT_EQ(made->getColumnCount(), kMaxGUILayoutCount);
    EXPECT_EQ(made->getRowCount(), 0);

    // The engine reads a count as an int whatever kind it was given: a string or a float too.
    const struct
    {
        const char* attributes;
        // The expected counts after clamping, columns first, though the attributes may name them
        // in other kinds than int.
        irr::s32 columns, rows;
    } kinds[] = {
        {R"(<string name="ColumnCount" value="1000000" /><float name="RowCount" value="1e30" />)",
         kMaxGUILayoutCount, kMaxGUILayoutCount},
        {R"(<float name="ColumnCount" value="nan" /><string name="RowCount" value="-7" />)", 0, 0},
    };
    // The string 1000000 and the float 1e30 both end at the cap, while nan and the string -7 end
    // at 0. NaN fails ordered comparisons, so a clamp has to deal with it on purpose.
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.attributes);
        // Destroys the table of the round before, so made points at nothing valid until it is
        // assigned again below.
        env()->clear();
        ASSERT_TRUE(loadGUILayoutFromBytes(
            env(), std::string(R"(<irr_gui><element type="table"><attributes>)") + k.attributes + "</attributes></element></irr_gui>",
            "kinds.xml"));
        made = static_cast<irr::gui::IGUITable*>(*root()->getChildren().begin());
        EXPECT_EQ(made->getColumnCount(), k.columns);
        EXPECT_EQ(made->getRowCount(), k.rows);
    }
}

TEST_F(GUILayoutTest, TheOptionsLayoutLoads)
{
    // A framed panel with a title, a hint, a back entry, a cycle and a slider.
    ASSERT_TRUE(loadGUILayout(env(), "Content/GUI/OptionsDemo.xml", root()));
    // The Ids 10, 12, 20, 21 and 22 belong to the layout file. Changing them there, or the number
    // of the panel's children, has to be matched here.
    auto* panel = dynamic_cast<GUIImage*>(root()->getElementFromId(10, true));
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->getImage(), nullptr);
    EXPECT_EQ(panel->getChildren().size(), 6u);
    EXPECT_TRUE(hasGUIType(root()->getElementFromId(12, true), GUI_TYPE_FREETYPE_TEXT));
    EXPECT_TRUE(hasGUIType(root()->getElementFromId(20, true), GUI_TYPE_HIGHLIGHT_BUTTON));
    EXPECT_TRUE(hasGUIType(root()->getElementFromId(21, true), GUI_TYPE_OPTION_CYCLE));
    EXPECT_TRUE(hasGUIType(root()->getElementFromId(22, true), GUI_TYPE_OPTION_SLIDER));
}

} // namespace
