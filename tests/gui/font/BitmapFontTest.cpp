// Bitmap fonts read from their XML description through our reader, registered with the GUI
// environment so that its own font lookup finds them without reading the file again.
#include "gui/font/BitmapFont.h"
#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/XmlReader.h"

#include <IGUIEnvironment.h>
#include <IGUISpriteBank.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

const char* const kSignFont = "Content/Fonts/SignFont.xml";

// Gives a test its own null-driver device, published through setGameDevice, with a DDS loader
// registered because the descriptions used here name a .dds texture. Tests load through
// BitmapFont::get with a path, or through BitmapFont::load with a reader over text held in memory.
class BitmapFontTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base comes first: device() and driver() below hand out what it sets up.
        NullDeviceTest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(driver());
    }
    void TearDown() override
    {
        // Unset before the base tears down, so that the global pointer does not outlast the
        // device.
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }
    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    // A description read from memory under a per-process name in the fonts folder.
    irr::gui::IGUIFontBitmap* loadText(const std::string& xml)
    {
        // The process id keeps test processes that run side by side from sharing a name.
        const std::string name = "Content/Fonts/Probe_p" + std::to_string(getpid()) + ".xml";
        std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(xml, name);
        return BitmapFont::load(env(), *reader, name.c_str());
    }
};

TEST_F(BitmapFontTest, TheSignFontMeasuresItsCharactersAndIsTheEnvironmentsFont)
{
    irr::gui::IGUIFontBitmap* font = BitmapFont::get(env(), kSignFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getType(), irr::gui::EGFT_BITMAP);
    // 15 x 21 pixel characters with 3 pixels after each.
    EXPECT_EQ(font->getDimension(L"AB"), irr::core::dimension2du(36, 21));
    // Two lines of 21 pixels make 42.
    EXPECT_EQ(font->getDimension(L"A\nAB").Height, 42u);
    EXPECT_EQ(font->getKerningWidth(L"B", L"A"), 3);
    // The A takes 15 + 3 = 18 pixels, so 20 already falls on the second character, index 1.
    EXPECT_EQ(font->getCharacterFromPos(L"AB", 20), 1);
    // A character the font lacks takes the space's sprite.
    EXPECT_EQ(font->getSpriteNoFromChar(L"\x263A"), font->getSpriteNoFromChar(L" "));
    irr::gui::IGUISpriteBank* bank = font->getSpriteBank();
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->getTextureCount(), 1u);
    const irr::u32 sprite = font->getSpriteNoFromChar(L"B");
    // The font gives a sprite number, the sprite's first frame a rectangle number, and that
    // indexes the bank's positions.
    const irr::gui::SGUISpriteFrame& frame = bank->getSprites()[sprite].Frames[0];
    // 34 - 19 = 15 wide and 22 - 1 = 21 high, the character size measured above.
    EXPECT_EQ(bank->getPositions()[frame.rectNumber], irr::core::recti(19, 1, 34, 22));

    // Registered under its path in any letter case: asking again reads nothing.
    EXPECT_EQ(env()->getFont(kSignFont), font);
    EXPECT_EQ(BitmapFont::get(env(), "Content/Fonts/SIGNFONT.XML"), font);
}

// A fault in the description as a whole gives no font; a fault in one character costs that
// character alone. The rows that keep a font hold the good A beside the bad entry, so a count of 1
// means that the A survived and nothing else got in.
TEST_F(BitmapFontTest, DamagedDescriptionsAreRefusedOrLoseOnlyTheirBadCharacters)
{
    const std::string texture = R"(<Texture index="0" filename="SignFont.dds" />)";
    const std::string good = R"(<c c="A" r="1, 1, 16, 22" o="3" />)";
    struct Case
    {
        const char* what;
        std::string xml;
        int characters; // -1: no font
        // Part of the expected message, or nullptr when the log is not looked at.
        const char* logged;
    };
    // The bad rectangle row breaks the format in two ways: B has three numbers, C runs from 9 back
    // to 3. In the cut-off row the text ends inside the second character's tag, after the A was
    // complete.
    const Case cases[] = {
        {"another root", "<fnt>" + texture + good + "</fnt>", -1, "the root element is not \"font\""},
        {"another type", "<font type=\"vector\">" + texture + good + "</font>", -1, "is not \"bitmap\""},
        {"no characters", "<font>" + texture + "</font>", -1, "describes no usable character"},
        {"missing texture", R"(<font><Texture index="0" filename="Gone.dds" />)" + good + "</font>", -1,
         "could not be loaded"},
        {"texture outside the content folder",
         R"(<font><Texture index="0" filename="../../../etc/passwd" />)" + good + "</font>", -1, "filename"},
        {"bad rectangle", "<font>" + texture + good + R"(<c c="B" r="5, 5, 2" /><c c="C" r="9, 9, 3, 3" /></font>)", 1,
         "is not \"left, top, right, bottom\""},
        {"huge rectangle", "<font>" + texture + good + R"(<c c="B" r="0, 0, 99999999999, 4" /></font>)", 1,
         "is not \"left, top, right, bottom\""},
        {"unknown texture", "<font>" + texture + good + R"(<c c="B" r="1, 1, 4, 4" i="3" /></font>)", 1,
         "which the font does not have"},
        {"bad spacing", "<font>" + texture + good + R"(<c c="B" r="1, 1, 4, 4" o="x" /></font>)", 1,
         "bad texture index or spacing"},
        {"no character", "<font>" + texture + good + R"(<c c="" r="1, 1, 4, 4" /></font>)", 1, "without a character"},
        {"twice", "<font>" + texture + good + good + "</font>", 1, "described twice"},
        {"cut off", "<font>" + texture + good + R"(<c c="B" r="1, 1, 4, 4")", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env()->clear();
        test::CaughtLog log(device());
        // Each case under its own name: the environment keeps fonts by name.
        const std::string name = "Content/Fonts/Case_p" + std::to_string(getpid()) + "_" + c.what + ".xml";
        std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(c.xml, name);
        // Even the cut-off text gets a reader; the damage shows up later, while the font is read.
        ASSERT_NE(reader, nullptr);
        irr::gui::IGUIFontBitmap* font = BitmapFont::load(env(), *reader, name.c_str());
        if (c.characters < 0) {
            EXPECT_EQ(font, nullptr);
        } else {
            ASSERT_NE(font, nullptr);
            // The engine's interface has no character count, hence the cast to the class behind
            // it.
            EXPECT_EQ(static_cast<BitmapFont*>(font)->getCharacterCount(), static_cast<irr::u32>(c.characters));
        }
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
            // The message must name the description too, except in the row that looks for
            // "filename".
            EXPECT_TRUE(log.contains(name) || std::string(c.logged) == "filename") << log.text();
        }
    }
}

// A path without a file, a null environment and a description without characters each end in a
// null result.
TEST_F(BitmapFontTest, AFileThatCannotBeReadGivesNoFontAndNoEngineLoad)
{
    test::CaughtLog log(device());
    EXPECT_EQ(BitmapFont::get(env(), "Content/Fonts/NoSuchFont.xml"), nullptr);
    EXPECT_TRUE(log.contains("NoSuchFont.xml")) << log.text();
    // A failed font leaves nothing registered that the environment's own loader would take.
    EXPECT_EQ(env()->getSpriteBank("Content/Fonts/NoSuchFont.xml"), nullptr);
    EXPECT_EQ(BitmapFont::get(nullptr, kSignFont), nullptr);
    EXPECT_EQ(loadText("<font/>"), nullptr);
}

} // namespace
