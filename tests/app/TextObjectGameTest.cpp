// Texts placed in a level reach the running game: the factory makes them from the level file,
// the bitmap font comes through the game's own reader and the TrueType text shows the
// language's text of its key.
#include "ClassLevelGameTest.h"

#include "objects/TextObject.h"

#include <gtest/gtest.h>

#include <SMesh.h>

#include <string>

namespace {

class TextObjectGameTest : public test::ClassLevelGameTest
{};

std::string textNode(const char* name, int id, const char* font, const char* text, float x)
{
    return std::string("<node type=\"TextObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
           + std::to_string(x) + ", 2, 6\" /><path name=\"FontPath\" value=\"" + font
           + "\" /><string name=\"Text\" value=\"" + text
           + "\" /><bool name=\"FaceCamera\" value=\"true\" /></attributes></node>\n";
}

TEST_F(TextObjectGameTest, ALevelsSignsShowTheirTexts)
{
    const std::string level =
        write("TextSigns", textNode("BitmapSign", 31, "Content/Fonts/SignFont.xml", "Exit 3", -2)
                               + textNode("TrueTypeSign", 32, "Content/Fonts/DejaVuSans.ttf", "$PlayerName", 2));
    enter(level.c_str());
    auto* bitmap = dynamic_cast<TextObject*>(test::find("BitmapSign"));
    auto* trueType = dynamic_cast<TextObject*>(test::find("TrueTypeSign"));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(trueType, nullptr);
    EXPECT_EQ(bitmap->getTypeId(), SOT_TEXT);

    for (int frame = 0; frame < 5; ++frame)
        game.update();
    ASSERT_NE(bitmap->getBitmapFont(), nullptr);
    EXPECT_EQ(bitmap->getGlyphCount(), 6u);
    // Laid out facing the player's camera: the glyph mesh spans the text's world width.
    ASSERT_NE(bitmap->getGlyphMesh(), nullptr);
    EXPECT_GT(bitmap->getGlyphMesh()->getBoundingBox().getExtent().getLength(), 1.0f);
    EXPECT_EQ(trueType->getGlyphNodes().size(), 3u); // "Pip"
    EXPECT_NE(trueType->getTrueTypeFont(), nullptr);
}

} // namespace
