/*
 * Exercises attribute sets through their XML form, their conversions between kinds and the reader
 * beneath them. A helper builds a set holding many kinds of value, which is written and read back
 * by the project's own functions and through the engine's XML interfaces; names, kinds and value
 * text must match index by index. The remaining tests feed hand-made bytes to the reader and
 * out-of-range or mismatched values to the getters. Sets are reference counted, so a test drops
 * each one it creates or loads.
 */
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"

#include "common/NullDeviceTest.h"

#include <IFileSystem.h>
#include <IXMLWriter.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The null entry ends the list. Enumeration results are positions in it: "low" is 0, "mid" is 1
// and "high" is 2.
const c8* const kLiterals[] = {"low", "mid", "high", nullptr};

// One attribute of every kind, with values that survive the text form exactly.
AttributeSet* makeEveryKind()
{
    // The caller receives the reference from createAttributeSet() and has to drop the set.
    AttributeSet* set = createAttributeSet();
    set->addInt("Int", -123456789);
    set->addFloat("Float", 2.5f);
    // The quotes, ampersand and angle brackets need escaping in XML, and the tree lies outside the
    // 16-bit range, so it takes a surrogate pair in a UTF-16 file.
    set->addString("Text", "Grüße, \"Freunde\" & <Nachbarn> 🌲");
    set->addString("Wide", L"Ωmega");
    set->addBool("Flag", true);
    set->addEnum("Level", 2, kLiterals);
    // Alpha is the top byte, here 0x80, so a form that lost it or assumed full opacity would show
    // up.
    set->addColor("Color", video::SColor(0x80102030));
    set->addColorf("Colorf", video::SColorf(0.25f, 0.5f, 0.75f, 1.f));
    set->addVector3d("Vector", core::vector3df(1.5f, -2.f, 3.25f));
    set->addPosition2d("Position2", core::position2di(-4, 7));
    set->addVector2d("Vector2", core::vector2df(0.5f, -0.25f));
    set->addRect("Rect", core::rect<s32>(1, 2, 30, 40));
    core::matrix4 m;
    m.setTranslation(core::vector3df(4, 5, 6));
    m.setScale(core::vector3df(2, 2, 2));
    set->addMatrix("Matrix", m);
    set->addQuaternion("Quat", core::quaternion(0.f, 0.5f, 0.f, 0.75f));
    set->addBox3d("Box", core::aabbox3df(-1, -2, -3, 4, 5, 6));
    set->addPlane3d("Plane", core::plane3df(core::vector3df(0, 1, 0), -2.f));
    set->addTriangle3d("Tri",
                       core::triangle3df(core::vector3df(0, 0, 0), core::vector3df(1, 0, 0), core::vector3df(0, 1, 0)));
    set->addLine2d("Line2", core::line2df(0, 1, 2, 3));
    set->addLine3d("Line3", core::line3df(0, 1, 2, 3, 4, 5));
    core::array<core::stringw> items;
    items.push_back(L"eins");
    // The comma inside this item would split it in two if the list were stored as one
    // comma-separated text.
    items.push_back(L"zwei, drei");
    set->addArray("Items", items);
    set->addFloatList("Floats", {1.5f, -2.25f});
    set->addIntList("Ints", {7, -8, 9});
    // The leading zero byte would end the data at once if it were handled as a C string.
    unsigned char blob[] = {0x00, 0xAB, 0x7F, 0xFF};
    set->addBinary("Blob", blob, 4);
    // There is no texture object here, so the path alone has to carry the value.
    set->addTexture("Tex", nullptr, "Content/Textures/bark.dds");
    set->addDimension2d("Size", core::dimension2d<u32>(1920, 1080));
    set->addExpression("Expr", "door & !locked");
    set->addPath("File", "Content/Levels/Höhle.irr");
    set->addIds("Target", "@Camp/Fire");
    return set;
}

} // namespace

TEST(AttributeSetXml, EveryKindRoundTripsThroughAFileOnDisk)
{
    test::TempDir tmp;
    AttributeSet* written = makeEveryKind();
    const std::string path = tmp.file("every.xml");
    ASSERT_TRUE(saveAttributeFile(path, *written));

    // The raw bytes are checked before loading, since a round trip alone would also pass with
    // another encoding that both sides agree on. FF FE is the little-endian UTF-16 mark.
    const std::string bytes = test::TempDir::read(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    EXPECT_EQ(bytes[3], '\0') << "UTF-16LE: the high byte of '<' is zero";

    AttributeSet* read = loadAttributeFile(path);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getAttributeCount(), written->getAttributeCount());
    // Comparing by index instead of by name also proves that the order survived. The typed getters
    // below then check that the text still converts to the right values.
    for (s32 i = 0; i < static_cast<s32>(written->getAttributeCount()); ++i) {
        SCOPED_TRACE(written->getAttributeName(i));
        EXPECT_STREQ(read->getAttributeName(i), written->getAttributeName(i));
        EXPECT_STREQ(read->getKindName(i), written->getKindName(i));
        EXPECT_EQ(read->getAttributeType(i), written->getAttributeType(i));
        EXPECT_EQ(read->getValueText(i), written->getValueText(i));
    }
    EXPECT_EQ(read->getAttributeAsInt("Int"), -123456789);
    EXPECT_STREQ(read->getAttributeAsString("Text").c_str(), "Grüße, \"Freunde\" & <Nachbarn> 🌲");
    EXPECT_EQ(read->getAttributeAsStringW("Wide"), core::stringw(L"Ωmega"));
    EXPECT_EQ(read->getAttributeAsColor("Color").color, 0x80102030u);
    EXPECT_EQ(read->getAttributeAsVector3d("Vector"), core::vector3df(1.5f, -2.f, 3.25f));
    EXPECT_EQ(read->getAttributeAsRect("Rect"), core::rect<s32>(1, 2, 30, 40));
    EXPECT_EQ(read->getAttributeAsDimension2d("Size"), core::dimension2d<u32>(1920, 1080));
    EXPECT_EQ(read->getAttributeAsEnumeration("Level", kLiterals), 2);
    const core::array<core::stringw> items = read->getAttributeAsArray("Items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1], core::stringw(L"zwei, drei"));
    // The buffer starts as zeros, so the 0xAB and 0xFF found below can only come from the stored
    // data.
    unsigned char blob[4] = {};
    read->getAttributeAsBinaryData("Blob", blob, 4);
    EXPECT_EQ(blob[1], 0xAB);
    EXPECT_EQ(blob[3], 0xFF);
    // The system's text kinds keep their kind and read back as strings.
    for (const char* name : {"Expr", "File", "Target"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read->getAttributeType(name), io::EAT_STRING);
    }
    // The type is EAT_STRING for all three text kinds, so only getTextKind() can tell a path from
    // an expression.
    EXPECT_EQ(read->getTextKind(read->findAttribute("File")), TextKind::Path);
    EXPECT_STREQ(read->getAttributeAsString("File").c_str(), "Content/Levels/Höhle.irr");
    EXPECT_STREQ(read->getStoredText(read->findAttribute("Target")), "@Camp/Fire");
    read->drop();
    written->drop();
}

// Supplies the null device whose file system creates the engine's own attributes, XML writers and
// XML readers.
class EngineWrittenAttributes : public test::NullDeviceTest
{};

TEST_F(EngineWrittenAttributes, FilesOfTheEnginesOwnWriterStillRead)
{
    io::IAttributes* engine = fileSystem()->createEmptyAttributes();
    engine->addInt("Id", 42);
    engine->addString("Name", L"Brücke");
    engine->addVector3d("Position", core::vector3df(1, 2, 3));
    engine->addBool("Visible", false);
    engine->addColor("Tint", video::SColor(0xff336699));
    engine->addEnum("Mode", "mid", kLiterals);
    const std::string path = tmp().file("engine.xml");
    io::IXMLWriter* writer = fileSystem()->createXMLWriter(path.c_str());
    ASSERT_NE(writer, nullptr);
    engine->write(writer, true);
    // Dropping the writer releases the file, which must be complete before it is loaded below.
    writer->drop();
    engine->drop();

    AttributeSet* read = loadAttributeFile(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getAttributeAsInt("Id"), 42);
    EXPECT_EQ(read->getAttributeAsStringW("Name"), core::stringw(L"Brücke"));
    EXPECT_EQ(read->getAttributeAsVector3d("Position"), core::vector3df(1, 2, 3));
    EXPECT_FALSE(read->getAttributeAsBool("Visible"));
    // Shows that the false above was read from the file and does not stand for an absent
    // attribute.
    EXPECT_TRUE(read->existsAttribute("Visible"));
    EXPECT_EQ(read->getAttributeAsColor("Tint").color, 0xff336699u);
    // The engine wrote the literal "mid", which is found at position 1 of kLiterals.
    EXPECT_EQ(read->getAttributeAsEnumeration("Mode", kLiterals), 1);
    read->drop();
}

TEST_F(EngineWrittenAttributes, TheEnginesReaderReadsOurSetThroughItsInterface)
{
    // Code that hands our set to the engine's XML interfaces gets the same values back.
    AttributeSet* set = makeEveryKind();
    const std::string path = tmp().file("through-engine.xml");
    io::IXMLWriter* writer = fileSystem()->createXMLWriter(path.c_str());
    ASSERT_NE(writer, nullptr);
    set->write(writer, true);
    writer->drop();
    io::IXMLReader* reader = fileSystem()->createXMLReader(path.c_str());
    ASSERT_NE(reader, nullptr);
    AttributeSet* back = createAttributeSet();
    // Moves past the declaration and any other leading nodes to the root element. The read below
    // is told to use the current element, so the reader must already stand on it.
    while (reader->read() && reader->getNodeType() != io::EXN_ELEMENT) {
    }
    EXPECT_TRUE(back->read(reader, true));
    reader->drop();
    ASSERT_EQ(back->getAttributeCount(), set->getAttributeCount());
    for (s32 i = 0; i < static_cast<s32>(set->getAttributeCount()); ++i) {
        SCOPED_TRACE(set->getAttributeName(i));
        EXPECT_STREQ(back->getKindName(i), set->getKindName(i));
        EXPECT_EQ(back->getValueText(i), set->getValueText(i));
    }
    back->drop();
    set->drop();
}

// A "stringwarray" reads its values by position whichever reader reads it: in the order of
// their numbers, not of the file; up to the first number missing; the first of a repeated name.
TEST_F(EngineWrittenAttributes, StringArraysReadByPositionThroughEitherReader)
{
    // Each row gives the attributes of one element and the list both readers must produce. In the
    // gap row the count is 4 but value2 is absent, so reading stops after "a" and "b" and value3
    // is not reached. A name must match exactly: "value00" and "value+0" do not stand for value0.
    // A negative or absent count gives an empty list.
    const struct
    {
        const char* name;
        std::string attributes;
        std::vector<std::wstring> values;
    } cases[] = {
        {"in order", "count=\"3\" value0=\"a\" value1=\"b\" value2=\"c\"", {L"a", L"b", L"c"}},
        {"shuffled", "value2=\"c\" count=\"3\" value0=\"a\" value1=\"b\"", {L"a", L"b", L"c"}},
        {"a gap ends the list", "count=\"4\" value0=\"a\" value1=\"b\" value3=\"d\"", {L"a", L"b"}},
        {"beyond the count", "count=\"1\" value0=\"a\" value1=\"b\"", {L"a"}},
        {"repeated name, first wins", "count=\"1\" value0=\"a\" value0=\"z\"", {L"a"}},
        {"padded numbers are other names",
         "count=\"2\" value00=\"x\" value0=\"a\" value01=\"y\" value1=\"b\"",
         {L"a", L"b"}},
        {"signed numbers are other names",
         "count=\"2\" value+0=\"x\" value0=\"a\" value-1=\"y\" value1=\"b\"",
         {L"a", L"b"}},
        {"negative count", "count=\"-5\" value0=\"a\"", {}},
        {"no count", "value0=\"a\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same file name, so the engine's reader is dropped before the next
        // round writes it again.
        const std::string path = tmp().write("array.xml", "<attributes>\n<stringwarray name=\"List\" " + c.attributes
                                                              + "/>\n</attributes>\n");
        AttributeSet* ours = loadAttributeFile(path);
        ASSERT_NE(ours, nullptr);
        io::IXMLReader* reader = fileSystem()->createXMLReader(path.c_str());
        ASSERT_NE(reader, nullptr);
        while (reader->read() && reader->getNodeType() != io::EXN_ELEMENT) {
        }
        AttributeSet* engines = createAttributeSet();
        engines->read(reader, true);
        reader->drop();
        // Both sets go through the same checks; the failure message names the reader at fault by
        // comparing the pointer with ours.
        for (AttributeSet* set : {ours, engines}) {
            const core::array<core::stringw> values = set->getAttributeAsArray("List");
            ASSERT_EQ(values.size(), c.values.size()) << (set == ours ? "our reader" : "the engine's reader");
            for (u32 i = 0; i < values.size(); ++i)
                EXPECT_EQ(std::wstring(values[i].c_str()), c.values[i]);
        }
        engines->drop();
        ours->drop();
    }
}

TEST(AttributeSetConversions, KindsConvertAsTheEnginesDo)
{
    AttributeSet* set = createAttributeSet();
    set->addVector3d("V", core::vector3df(1, 2.5f, -3));
    set->addColor("C", video::SColor(255, 16, 32, 48));
    set->addEnum("E", "HIGH", kLiterals);
    set->addString("S", "true");
    // This is 2^24 + 1, the smallest positive integer a 32-bit float cannot hold. A detour through
    // float would return 16777216.
    set->addInt("Big", 16777217);

    EXPECT_STREQ(set->getAttributeAsString("V").c_str(), "1.000000, 2.500000, -3.000000");
    // The text is hexadecimal with alpha first: 255, 16, 32, 48 become ff, 10, 20, 30.
    EXPECT_STREQ(set->getAttributeAsString("C").c_str(), "ff102030");
    EXPECT_EQ(set->getAttributeAsInt("E"), 2) << "enum text matches a literal regardless of case";
    EXPECT_EQ(set->getAttributeAsEnumeration("E", kLiterals), -1) << "enumeration look-up is exact";
    EXPECT_TRUE(set->getAttributeAsBool("S"));
    EXPECT_EQ(set->getAttributeAsInt("Big"), 16777217) << "integers stay exact beyond float precision";

    // Assigning text to an existing attribute parses it into that attribute's kind, so the vector
    // can still be read as a vector.
    set->setAttribute("V", "4, 5, 6");
    EXPECT_EQ(set->getAttributeAsVector3d("V"), core::vector3df(4, 5, 6));
    set->setAttribute("C", "10, 20, 30, 40");
    // The text lists red, green, blue, alpha, while the SColor constructor takes alpha first, so
    // the trailing 40 moves to the front.
    EXPECT_EQ(set->getAttributeAsColor("C"), video::SColor(40, 10, 20, 30));
    set->setAttribute("V", core::vector2df(7, 8));
    // A two-dimensional value fills x and y, and z becomes 0 instead of keeping the earlier 6.
    EXPECT_EQ(set->getAttributeAsVector3d("V"), core::vector3df(7, 8, 0));
    // Setting an unknown name adds an attribute whose type follows from the value passed.
    set->setAttribute("Missing", 3);
    EXPECT_EQ(set->getAttributeType("Missing"), io::EAT_INT);
    // A null string removes the attribute. The cast selects the narrow text overload, as a bare
    // nullptr would not say which pointer type is meant.
    set->setAttribute("S", static_cast<const c8*>(nullptr));
    EXPECT_FALSE(set->existsAttribute("S"));
    // An unknown name and an index past the end both give the zero value of the requested type.
    EXPECT_EQ(set->getAttributeAsInt("Nothing"), 0);
    EXPECT_EQ(set->getAttributeAsVector3d(99), core::vector3df());
    set->drop();
}

TEST(XmlReaderInput, DecodesEveryEncodingAndRejectsMissingFiles)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::string xml = "<attributes><string name=\"N\" value=\"Ä\"/></attributes>";
    std::string utf16 = "\xFF\xFE";
    // The length is given because the mark contains zero bytes, which would otherwise end the
    // literal. Its first two bytes equal the UTF-16 mark, so only the two zeros after them tell
    // the encodings apart.
    std::string utf32 = std::string("\xFF\xFE\0\0", 4);
    // For ASCII the code unit is the character followed by zero bytes: '<' is 3C 00 in UTF-16 and
    // 3C 00 00 00 in UTF-32.
    for (unsigned char c : std::string("<attributes><string name=\"N\" value=\"")) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
        utf32 += static_cast<char>(c);
        utf32 += std::string(3, '\0');
    }
    // The letter is U+00C4, so its low byte is C4 in both wide forms, whereas the UTF-8 text holds
    // it as two bytes.
    utf16 += "\xC4";
    utf16 += '\0';
    utf32 += "\xC4";
    utf32 += std::string(3, '\0');
    for (unsigned char c : std::string("\"/></attributes>")) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
        utf32 += static_cast<char>(c);
        utf32 += std::string(3, '\0');
    }
    const Case cases[] = {
        {"utf8", xml},
        {"utf8 with mark", "\xEF\xBB\xBF" + xml},
        {"utf16le", utf16},
        {"utf32le", utf32},
    };
    test::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.write(std::string(c.name) + ".xml", c.bytes);
        AttributeSet* set = loadAttributeFile(path);
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->getAttributeAsString("N").c_str(), "Ä");
        set->drop();
    }
    // A file that does not exist and a file with another root element both give null, so callers
    // cannot tell the two apart from the result.
    EXPECT_EQ(loadAttributeFile(tmp.file("missing.xml")), nullptr);
    EXPECT_EQ(loadAttributeFile(tmp.write("other.xml", "<settings/>")), nullptr);
}

// What reaches the engine's parser is well-formed UTF-8 without a cut-off piece of markup: a
// UTF-8 mark followed by a UTF-16 one no longer makes the parser read the text as UTF-16, and
// the inputs that once made it read past its buffer read as what they are.
TEST(XmlReaderInput, TheParserNeverSeesAnotherEncodingOrACutOffTag)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* firstElement; // null: none
    };
    // Inputs with embedded zero bytes pass their length explicitly, or the string would stop at
    // the first zero. In the invalid name, the bytes C0 80 are replaced by one U+FFFD, written EF
    // BF BD in UTF-8, so the element is still found under the repaired name.
    const Case cases[] = {
        {"UTF-8 mark then UTF-16 mark", std::string("\xEF\xBB\xBF\xFF\xFE<\0a\0", 9), nullptr},
        {"UTF-8 mark then UTF-32 mark", std::string("\xEF\xBB\xBF\xFF\xFE\0\0<a/>", 11), nullptr},
        {"open tag with attribute", "<a b", nullptr},
        {"unclosed comment", "<!--", nullptr},
        {"lone bracket", "<", nullptr},
        {"unclosed declaration", "<?", nullptr},
        {"unclosed end tag", "</a", nullptr},
        {"invalid UTF-8 in a name", "<r\xC0\x80x/>", "r\xEF\xBF\xBDx"},
        {"complete element after noise", "\x80\xFD\xFF<b c=\"1\"/>", "b"},
        {"NUL inside a tag", std::string("<\0\0a b=\"1\"/>", 11), nullptr},
        {"comment too short for its marks", "<r/><!-->", "r"},
        {"declaration too short for its marks", "<!><r/>", nullptr},
        {"character section ending inside its mark", "<![abcd]]><r/>", nullptr},
        {"character section of its own", "<![CDATA[x]]><r/>", "r"},
        {"NUL after a whole element", std::string("<c/>\0<d", 8), "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever is printed while the reader is built is captured and discarded to keep the test
        // log readable. The capture has to be ended in each round, because GoogleTest permits only
        // one at a time.
        testing::internal::CaptureStdout();
        std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(c.bytes, c.name);
        testing::internal::GetCapturedStdout();
        // Broken input still yields a reader; the damage shows only when no root element is found.
        ASSERT_NE(reader, nullptr);
        const bool found = reader->readToRoot();
        EXPECT_EQ(found, c.firstElement != nullptr);
        // The expected name is null in the rows without an element, so it must be tested before it
        // is compared as a string.
        if (found && c.firstElement)
            EXPECT_STREQ(reader->getNodeName(), c.firstElement);
        // Reading on to the end also runs the parser over whatever follows the first element, such
        // as the cut-off tag in the last row.
        while (reader->read()) {
        }
    }
}

TEST(XmlReaderInput, WellFormedMeansOneClosedRootWithQuotedValues)
{
    struct Case
    {
        std::string text;
        // A null root accepts any element name; otherwise the document's root has to carry this
        // one.
        const char* root;
        bool wellFormed;
    };
    // The rejected rows each break one rule: a wrong root name, a second root, an unquoted value,
    // an unclosed element or comment, a cut-off tag after the root, text before the root, or no
    // content. The "<" inside the character section is plain data and does no harm. The last row
    // shows that the rules apply to UTF-16 input as well.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<Game>\n<int name=\"a\" value=\"1\" />\n</Game>\n", "Game", true},
        {"<Game><!-- note --><![CDATA[x<y]]></Game>", "Game", true},
        {"<Game/>", nullptr, true},
        {"<Other/>", "Game", false},
        {"<Game></Game><Game/>", "Game", false},
        {"<Game><int name=a /></Game>", "Game", false},
        {"<Game><int></Game>", "Game", false},
        {"<Game><!-- never closed</Game>", "Game", false},
        {"<Game></Game><Ga", "Game", false},
        {"text <Game/>", "Game", false},
        {"", "Game", false},
        {std::string("\xFF\xFE<\0G\0/\0>\0", 10), "G", true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(c.text, "case");
        testing::internal::GetCapturedStdout();
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->isWellFormed(c.root), c.wellFormed) << c.text;
    }
}

// Values far outside a kind's range saturate instead of converting with undefined behaviour.
TEST(AttributeSetConversions, OutOfRangeNumbersSaturate)
{
    AttributeSet* set = createAttributeSet();
    // The width is above the largest signed 32-bit number, so it only survives if it is kept
    // unsigned throughout.
    set->addDimension2d("size", irr::core::dimension2du(0xFFFFFFFFu, 7));
    EXPECT_EQ(set->getAttributeAsDimension2d("size"), irr::core::dimension2du(0xFFFFFFFFu, 7));
    // 1e10 exceeds 2147483647, so the result is held at that limit; the negative counterpart below
    // stops at the lower one.
    set->addFloat("huge", 1e10f);
    EXPECT_EQ(set->getAttributeAsInt("huge"), INT32_MAX);
    set->addFloat("tiny", -1e10f);
    EXPECT_EQ(set->getAttributeAsInt("tiny"), INT32_MIN);
    // NaN is neither above nor below a limit, so clamping by comparison would not catch it; the
    // expected result is 0.
    set->addFloat("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(set->getAttributeAsInt("nan"), 0);
    set->addColorf("bright", irr::video::SColorf(1e30f, 0.0f, 1.0f, 1.0f));
    const irr::video::SColor bright = set->getAttributeAsColor("bright");
    EXPECT_EQ(bright.getGreen(), 0u);
    // A channel of 1.0 maps to 255, the top of the byte range.
    EXPECT_EQ(bright.getBlue(), 255u);
    set->addRect("box", irr::core::rect<irr::s32>(0, 0, 1, 1));
    // Each number is clamped separately: the first and third go to the integer limits, while 5 and
    // 6 stay as they are.
    set->setValueText(set->findAttribute("box"), "-9999999999, 5, 99999999999, 6");
    EXPECT_EQ(set->getAttributeAsRect("box"), irr::core::rect<irr::s32>(INT32_MIN, 5, INT32_MAX, 6));
    // Text takes the same limit when it is read as an integer: eleven nines are far above the
    // range.
    set->addString("big text", "99999999999");
    EXPECT_EQ(set->getAttributeAsInt("big text"), INT32_MAX);
    set->addPosition2d("spot", irr::core::position2di(0, 0));
    // The float is assigned to an attribute made for integer coordinates, and 1e20 has to come
    // back as the largest integer.
    set->setAttribute("spot", 1e20f);
    EXPECT_EQ(set->getAttributeAsInt("spot"), INT32_MAX);
    set->drop();
}

TEST(AttributeSetConversions, RemovingAnAttributeKeepsTheOthersInOrder)
{
    AttributeSet* set = createAttributeSet();
    set->addInt("a", 1);
    set->addBool("b", true);
    set->addString("c", "three");
    EXPECT_TRUE(set->removeAttribute("b"));
    // A second removal finds nothing and reports false, leaving the set unchanged.
    EXPECT_FALSE(set->removeAttribute("b"));
    ASSERT_EQ(set->getAttributeCount(), 2u);
    EXPECT_STREQ(set->getAttributeName(0), "a");
    // "c" moves from index 2 to 1, so an index remembered from before a removal may name another
    // attribute or lie past the end.
    EXPECT_STREQ(set->getAttributeName(1), "c");
    // The value has to move along with its name when the gap is closed.
    EXPECT_EQ(set->getAttributeAsString("c"), irr::core::stringc("three"));
    set->drop();
}
