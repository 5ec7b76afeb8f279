/*
 * Loads small one-node levels as XML and as binary and checks that both forms bring attribute
 * values into range before the engine's nodes work with them. The fixture's load turns one
 * attribute text into an XML scene or a hand-written binary record, and valueOf or hasHeightMap
 * then asks the resulting node what it took. Each load empties the scene first, so a node pointer
 * lasts only until the next one. The float test writes its own binary record, with numbers set
 * directly as floats, and the last test reads an attribute block straight into a set, without a
 * scene.
 */
#include "LevelSceneSupport.h"

#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelAttributeRules.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneFileLoader.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ITerrainSceneNode.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

// Selects the path that load takes. Tests that loop over both values hold the two loaders to one
// table of expected results.
enum class Form
{
    Xml,
    Binary
};
const char* nameOf(Form form) { return form == Form::Xml ? "XML" : "binary"; }

class LevelAttributeRulesTest : public test::LevelSceneTest
{
protected:
    // The base class goes first because the driver and the file system used here belong to the
    // device it sets up.
    void SetUp() override
    {
        LevelSceneTest::SetUp();
        // A height map the content-path rule lets through: "Content/Terrain/Ramp.bmp" is served
        // from the test's folder, mounted where the game finds its content.
        std::filesystem::create_directories(tmp().path() / "Content" / "Terrain");
        // The edge is 33 = 2^5 + 1 pixels, the kind of size an Irrlicht terrain is built from. The
        // steepest colour value is 32 * 7 = 224, so the ramp stays within a channel's 255.
        video::IImage* image = driver()->createImage(video::ECF_R8G8B8, core::dimension2du(33, 33));
        for (u32 x = 0; x < 33; ++x)
            for (u32 y = 0; y < 33; ++y)
                image->setPixel(x, y, video::SColor(255, x * 7, y * 7, 0));
        m_heightMap = tmp().file("Content/Terrain/Ramp.bmp");
        // The bitmap has to be on disk before the folder is mounted, since a folder archive lists
        // its files when it is opened. The mount keeps directory names, so the file is found under
        // its full "Content/Terrain" path.
        ASSERT_TRUE(driver()->writeImageToFile(image, m_heightMap.c_str()));
        image->drop();
        ASSERT_TRUE(fileSystem()->addFileArchive(tmp().path().string().c_str(), true, false, io::EFAT_FOLDER));
    }

    // Loads one node of the type with the attribute elements in either form; the node or null.
    scene::ISceneNode* load(Form form, const char* type, const std::string& attributeXml)
    {
        // Nodes of an earlier case would break the test for exactly one child below and would
        // leave two nodes to choose from.
        root()->removeAll();
        const std::string xml = std::string("<?xml version=\"1.0\"?><irr_scene><node type=\"") + type
                                + "\"><attributes>" + attributeXml + "</attributes></node></irr_scene>";
        bool loaded = false;
        if (form == Form::Xml) {
            SceneFileLoader loader(smgr());
            loaded = loader.loadXmlScene(xml, "level.irr", nullptr, nullptr);
        } else {
            // The same attributes as a binary record: parsed as they are, written as a block.
            AttributeSet* set = createAttributeSet();
            // The read() call moves the reader onto the attributes element, which
            // readAttributesXml expects to stand on. The chain stops at the first failure, so a
            // missing reader is not dereferenced.
            auto reader = XmlReader::fromBytes("<attributes>" + attributeXml + "</attributes>", "attributes");
            EXPECT_TRUE(reader && reader->read() && readAttributesXml(*reader, *set));
            ByteWriter out;
            // The root record: its type code, an empty attribute block (a count of 0), two more
            // empty sections and a child count of 1. The reader takes these by position, so the
            // order must match the format exactly.
            out.u32(MAKE_IRR_ID('e', 'm', 't', 'y'));
            out.u32(0);
            out.u32(0);
            out.u32(0);
            out.u32(1);
            // The child record has the same layout, this time with a filled attribute block. The
            // three zeros after it are the two empty sections and a child count of 0.
            out.u32(typeCode(type));
            binlevel::writeAttributeBlock(out, *set);
            set->drop();
            out.u32(0);
            out.u32(0);
            out.u32(0);
            // This name contains "level.irr", the name given to the XML loader, so one search of
            // the log finds the warnings of either form.
            LevelNodeOptions options;
            options.fileName = "level.irrblvl";
            LevelNodeStep step(smgr(), nullptr, nullptr, options);
            loaded = binlevel::readLevel(out.bytes().data(), out.size(), step);
        }
        // A node that was not created counts as a failure even if the level as a whole was read,
        // so callers need only test for null.
        if (!loaded || root()->getChildren().getSize() != 1)
            return nullptr;
        return *root()->getChildren().begin();
    }

    // Maps the XML type name to the code a binary record carries. A type missing from this table
    // gets code 0, so a new node type in the cases below needs an entry here, or its binary half
    // cannot build the node.
    static u32 typeCode(const char* type)
    {
        const std::pair<const char*, scene::ESCENE_NODE_TYPE> codes[] = {
            {"skyDome", scene::ESNT_SKY_DOME}, {"volumeLight", scene::ESNT_VOLUME_LIGHT},
            {"sphere", scene::ESNT_SPHERE},    {"terrain", scene::ESNT_TERRAIN},
            {"mesh", scene::ESNT_MESH},
        };
        for (const auto& code : codes)
            if (std::string(type) == code.first)
                return static_cast<u32>(code.second);
        return 0;
    }

    // What the node holds once it read its attributes.
    s32 valueOf(scene::ISceneNode* node, const char* attribute)
    {
        // Serialising the node shows the value it really works with, after the rules and its own
        // reading of the attributes, and not what the level asked for.
        AttributeSet* set = createAttributeSet(driver());
        node->serializeAttributes(set);
        const s32 value = set->getAttributeAsInt(attribute);
        set->drop();
        return value;
    }

    // Tells whether the height map was opened: a terrain whose file was refused still exists as a
    // node but has no mesh buffers. The cast is unchecked, so pass only terrain nodes.
    static bool hasHeightMap(scene::ISceneNode* node)
    {
        auto* terrain = static_cast<scene::ITerrainSceneNode*>(node);
        return terrain->getMesh() && terrain->getMesh()->getMeshBufferCount() > 0;
    }

    // The bitmap's path on disk. It leads to the same file as the mounted
    // "Content/Terrain/Ramp.bmp" but breaks the content path rule.
    std::string m_heightMap;
};

TEST_F(LevelAttributeRulesTest, EngineNodeValuesThatSizeAllocationsOrLoopsAreBounded)
{
    // One node to load and the values it must report afterwards. The text in what only labels
    // failures.
    struct Case
    {
        const char* what;
        const char* type;
        std::string attributes;
        std::vector<std::pair<const char*, s32>> expected;
    };
    // The bounds differ by type: 1 to 255 for a sky dome, 1 to 128 for a volume light, 0 to 1024
    // for a sphere, and at most 16 for terrain smoothing. Missing or non-numeric resolutions end
    // at the lower bound, and PolyCount alone sets both sphere counts. The last case guards
    // against a rule that changes values already in range.
    const Case cases[] = {
        {"a sky dome of 50 GB",
         "skyDome",
         R"(<int name="HorizontalResolution" value="2000000000" /><int name="VerticalResolution" value="900000" />)",
         {{"HorizontalResolution", 255}, {"VerticalResolution", 255}}},
        {"a sky dome of no rows, whose index count wraps",
         "skyDome",
         R"(<int name="HorizontalResolution" value="8" /><int name="VerticalResolution" value="0" />)",
         {{"HorizontalResolution", 8}, {"VerticalResolution", 1}}},
        {"a sky dome without resolutions",
         "skyDome",
         R"(<float name="Radius" value="10" />)",
         {{"HorizontalResolution", 1}, {"VerticalResolution", 1}}},
        {"a sky dome resolution as text",
         "skyDome",
         R"(<string name="HorizontalResolution" value="-7" /><enum name="VerticalResolution" value="x" />)",
         {{"HorizontalResolution", 1}, {"VerticalResolution", 1}}},
        {"a volume light of huge and negative subdivisions",
         "volumeLight",
         R"(<int name="subDivideU" value="2000000000" /><int name="subDivideV" value="-1" />)",
         {{"subDivideU", 128}, {"subDivideV", 1}}},
        {"a sphere of huge polygon counts",
         "sphere",
         R"(<int name="PolyCountX" value="5000" /><int name="PolyCountY" value="-3" />)",
         {{"PolyCountX", 1024}, {"PolyCountY", 0}}},
        {"a sphere sized by the older attribute",
         "sphere",
         R"(<int name="PolyCount" value="100000000" />)",
         {{"PolyCountX", 1024}, {"PolyCountY", 1024}}},
        {"a terrain smoothed for ever",
         "terrain",
         R"(<string name="Heightmap" value="Content/Terrain/Ramp.bmp" /><int name="SmoothFactor" value="2000000000" />)",
         {{"SmoothFactor", 16}}},
        {"a sky dome in range stays as written",
         "skyDome",
         R"(<int name="HorizontalResolution" value="16" /><int name="VerticalResolution" value="8" />)",
         {{"HorizontalResolution", 16}, {"VerticalResolution", 8}}},
    };
    for (Form form : {Form::Xml, Form::Binary}) {
        for (const Case& c : cases) {
            // In the binary form the raw values are already inside the record, so the bounds must
            // be applied while it is read.
            scene::ISceneNode* node = load(form, c.type, c.attributes);
            ASSERT_NE(node, nullptr) << nameOf(form) << ": " << c.what;
            for (const auto& [attribute, value] : c.expected)
                EXPECT_EQ(valueOf(node, attribute), value) << nameOf(form) << ": " << c.what << ": " << attribute;
        }
    }
}

TEST_F(LevelAttributeRulesTest, FilesThatEngineNodesOpenFollowTheContentPathRule)
{
    struct Case
    {
        const char* what;
        std::string path;
        bool allowed;
    };
    // All but the last entry must be refused, even where they would lead to the existing bitmap.
    // "Content/../Content/Terrain/Ramp.bmp" resolves to the allowed file, which shows that the
    // rule judges the path as written and not where it ends.
    const Case cases[] = {
        {"the absolute path of the same file", m_heightMap, false},
        {"a path that climbs out", "../../etc/Ramp.bmp", false},
        {"a climb hidden inside the content folder", "Content/../Content/Terrain/Ramp.bmp", false},
        {"a drive letter", "C:/Content/Terrain/Ramp.bmp", false},
        {"a path outside the content folder", "Terrain/Ramp.bmp", false},
        {"control characters, which never reach the log", "Content/\x1b[2J\x07Terrain/Ramp.bmp", false},
        {"the content path", "Content/Terrain/Ramp.bmp", true},
    };
    for (Form form : {Form::Xml, Form::Binary}) {
        for (const Case& c : cases) {
            // Created before the load so that it catches the load's warnings, and once per case so
            // that a line from an earlier path cannot satisfy the search below.
            test::LogLines log(device());
            scene::ISceneNode* node = load(form, "terrain", "<string name=\"Heightmap\" value=\"" + c.path + "\" />");
            ASSERT_NE(node, nullptr) << nameOf(form) << ": " << c.what;
            // A refused path costs the terrain its height map but not its place in the scene,
            // hence the separate null test above.
            EXPECT_EQ(hasHeightMap(node), c.allowed) << nameOf(form) << ": " << c.what;
            if (c.allowed)
                continue;
            bool named = false;
            for (const std::string& line : log.lines())
                named = named
                        || (line.find("level.irr") != std::string::npos && line.find("Heightmap") != std::string::npos);
            EXPECT_TRUE(named) << nameOf(form) << ": " << c.what << ": a warning names the file and the attribute";
            // Escape and bell characters from the path must not be passed on, in the warning or in
            // any other line of this load.
            for (const std::string& line : log.lines())
                EXPECT_EQ(line.find_first_of("\x1b\x07"), std::string::npos) << line;
        }
    }
}

TEST_F(LevelAttributeRulesTest, FloatsAreFiniteAndWithinTheRangeTheEngineConverts)
{
    // A colour of 1e30 read as a packed colour, a NaN read as an integer: the conversions
    // overflow. Both forms keep every float finite and within the bound.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    AttributeSet* set = createAttributeSet();
    set->addString("Name", "Board");
    // The three components take three routes: NaN has no nearest bound and becomes 0, 1e30 drops
    // to kMaxLevelNumber, and negative infinity rises to -kMaxLevelNumber.
    set->addVector3d("Position", core::vector3df(nan, 1e30f, -inf));
    // The colour's result is not compared. It is here so that the load has to get through a colour
    // with an oversized and a NaN channel.
    set->addColorf("Shade_Top", video::SColorf(1e30f, nan, 0.5f, 1));
    ByteWriter out;
    out.u32(MAKE_IRR_ID('e', 'm', 't', 'y'));
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(1);
    out.u32(scene::ESNT_BILLBOARD);
    binlevel::writeAttributeBlock(out, *set);
    set->drop();
    out.u32(0);
    out.u32(0);
    out.u32(0);
    LevelNodeOptions options;
    options.fileName = "numbers.irrblvl";
    {
        LevelNodeStep step(smgr(), nullptr, nullptr, options);
        ASSERT_TRUE(binlevel::readLevel(out.bytes().data(), out.size(), step));
    }
    scene::ISceneNode* binary = smgr()->getSceneNodeFromName("Board");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getPosition(), core::vector3df(0, kMaxLevelNumber, -kMaxLevelNumber));

    // This load empties the scene, so the pointer in binary must not be used from here on. 1e39 is
    // beyond the largest f32, about 3.4e38, while 99999999999 fits a float and is merely above the
    // bound; both end at kMaxLevelNumber.
    scene::ISceneNode* xml =
        load(Form::Xml, "billBoard",
             R"(<string name="Name" value="Board" /><vector3d name="Position" value="1e39, 99999999999, -1e39" />
                                     <colorf name="Shade_Top" value="1e38, 1e38, 1e38, 1e38" /><float name="Width" value="-1e39" />)");
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getPosition(), core::vector3df(kMaxLevelNumber, kMaxLevelNumber, -kMaxLevelNumber));
}

TEST_F(LevelAttributeRulesTest, SizesBeyondWhatTheAttributeSetHoldsAreBounded)
{
    // A binary size is unsigned; the set holds sizes as signed integers.
    ByteWriter out;
    // The block by hand: one attribute, a name length of 5 that includes the terminator of "Size",
    // the name, the type, then width and height.
    out.s32(1);
    out.u32(5);
    out.raw("Size", 5);
    out.u32(io::EAT_DIMENSION2D);
    out.u32(3000000000u);
    out.u32(7);
    AttributeSet* set = createAttributeSet();
    ByteReader in(out.bytes().data(), out.size());
    ASSERT_TRUE(binlevel::readAttributeBlock(in, set));
    // The width 3000000000 exceeds 2147483647 (0x7fffffff), the largest signed 32-bit value, and
    // stops there instead of turning negative. The height 7 passes unchanged.
    EXPECT_EQ(set->getAttributeAsDimension2d("Size"), core::dimension2du(0x7fffffffu, 7));
    set->drop();
}

} // namespace
