// Text objects on the null driver: both ways of drawing (a bitmap font laid out here, TrueType
// glyph nodes under the carriers), the attributes as level files hold them, and bad input.
#include "objects/TextObject.h"
#include "CountingNew.h"
#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "gui/font/CGUITTFont.h"
#include "objects/ObjectTypes.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Builds text objects in a null driver scene and checks their state instead of pixels: glyph
// nodes, meshes, rebuild counts, font pointers and log lines. SetUp puts the shared services in
// place (game device, font callback, language manager, run state) and TearDown takes them away
// again, so no test inherits another's. make() gives a text the scene owns, read() one the caller
// owns. Several tests run the same steps with both fonts, because a bitmap text shows its result
// in one glyph mesh and a TrueType text in a list of glyph nodes.
const char* const kBitmapFont = "Content/Fonts/SignFont.xml";
const char* const kTrueTypeFont = "Content/Fonts/DejaVuSans.ttf";

class TextObjectTest : public test::NullDeviceTest
{
protected:
    // The base class goes first because device(), driver() and smgr() come from it. The font
    // callback is set before the language manager is made, so the manager has it from the start.
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(driver());
        languageServices().trueTypeFont = [](const io::path& file, u32 size) -> gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        // Only the plain pointer is handed over; m_languages stays the owner, which is why
        // TearDown clears the instance before it resets the pointer.
        LanguageManager::setInstance(m_languages.get());
        (new SceneObjectFactory(smgr()))->drop();
        registerTextType();
        runState().runtimeActive = true;
        // Looking along +Z from in front of the texts.
        m_camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -50), core::vector3df(0, 0, 0));
    }
    // The scene is cleared while fonts, languages and device still exist, because texts hold on to
    // fonts and are told of language reloads. Assigning a fresh LanguageServices throws the font
    // callback away, and the base class ends last.
    void TearDown() override
    {
        smgr()->clear();
        CGUITTFont::destroyFontCaches();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        languageServices() = LanguageServices();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }
    // After drop() the root node's reference is the only one left, so remove() destroys the text
    // and the pointer is dead from then on. No size is set here; a test that depends on one sets
    // it itself.
    TextObject* make(const char* font, const wchar_t* text, s32 alignment = TextObject::AlignCenter)
    {
        auto* object = new TextObject(smgr()->getRootSceneNode(), smgr(), 7);
        object->drop();
        object->setFontPath(font);
        object->setHorizontalAlign(alignment);
        object->setText(text);
        return object;
    }
    // With no parent and no scene manager the text is never drawn, which is enough to see what
    // values the attributes leave in it.
    static TextObject* read(AttributeSet& set)
    {
        auto* object = new TextObject(nullptr, nullptr, -1);
        object->deserializeAttributes(&set);
        return object; // the caller drops it
    }
    // The world span along X of what the text draws this frame.
    void drawnSpan(TextObject* text, f32& minX, f32& maxX)
    {
        // A new position reaches the absolute transform only with this update, so it comes before
        // the draw and the reading of the boxes.
        text->updateAbsolutePosition();
        smgr()->drawAll();
        // The span starts inside out, so the first glyph replaces both ends. With no glyph at all
        // it stays that way and its width is negative, which the callers' checks turn into a
        // failure.
        minX = 1e9f;
        maxX = -1e9f;
        if (text->usesBitmapFont()) {
            // The mesh box is taken without a transform: a bitmap text's vertices are already in
            // world units, while each TrueType glyph's box below has to be transformed by its
            // node.
            minX = text->getGlyphMesh()->getBoundingBox().MinEdge.X;
            maxX = text->getGlyphMesh()->getBoundingBox().MaxEdge.X;
            return;
        }
        for (scene::ISceneNode* node : text->getGlyphNodes()) {
            const core::aabbox3df box = node->getTransformedBoundingBox();
            minX = std::min(minX, box.MinEdge.X);
            maxX = std::max(maxX, box.MaxEdge.X);
        }
    }
    // Gives each vertex of a bitmap text but only the first vertex of each TrueType glyph. A text
    // with neither mesh nor nodes gives an empty list, so a caller that loops over the colours
    // should first check that there are some.
    static std::vector<video::SColor> vertexColours(TextObject* text)
    {
        std::vector<video::SColor> colours;
        if (scene::SMesh* mesh = text->getGlyphMesh()) {
            auto* buffer = static_cast<scene::SMeshBuffer*>(mesh->getMeshBuffer(0));
            for (u32 v = 0; v < buffer->Vertices.size(); ++v)
                colours.push_back(buffer->Vertices[v].Color);
        }
        for (scene::ISceneNode* node : text->getGlyphNodes()) {
            scene::IMeshBuffer* buffer = static_cast<scene::IMeshSceneNode*>(node)->getMesh()->getMeshBuffer(0);
            colours.push_back(static_cast<video::S3DVertex*>(buffer->getVertices())[0].Color);
        }
        return colours;
    }

    std::unique_ptr<LanguageManager> m_languages;
    scene::ICameraSceneNode* m_camera = nullptr;
};

// A "FontSize" alone turns the alignment to the left, its absence leaves the text centred, and a
// written alignment wins over both.
TEST_F(TextObjectTest, OlderLevelsWithASizeButNoAlignmentBeginAtThePosition)
{
    struct Case
    {
        bool fontSize;
        const char* alignment;
        s32 expected;
    };
    const Case cases[] = {
        {true, nullptr, TextObject::AlignLeft},
        {false, nullptr, TextObject::AlignCenter},
        {true, "Right", TextObject::AlignRight},
        {false, "Left", TextObject::AlignLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontSize << " " << (c.alignment ? c.alignment : "-"));
        AttributeSet set;
        if (c.fontSize)
            set.addInt("FontSize", 40);
        if (c.alignment)
            set.addString("HorizontalAlign", c.alignment);
        TextObject* text = read(set);
        EXPECT_EQ(text->getHorizontalAlign(), c.expected);
        text->drop();
    }
    EXPECT_EQ(make(kTrueTypeFont, L"new")->getHorizontalAlign(), TextObject::AlignCenter);
}

TEST_F(TextObjectTest, AnXmlPathInAnyCaseTakesTheBitmapPathAndIsWrittenWithoutASize)
{
    // The capitals name the font the first case registered: the environment keeps fonts by
    // their path in any letter case.
    struct Case
    {
        const char* path;
        bool bitmap;
    };
    const Case cases[] = {{kBitmapFont, true}, {"Content/Fonts/SignFont.XML", true}, {kTrueTypeFont, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TextObject* text = make(c.path, L"Hi");
        EXPECT_EQ(text->usesBitmapFont(), c.bitmap);
        // Both fonts get a size, so when "FontSize" is missing from the written attributes the
        // bitmap path left it out and it was not merely unset.
        text->setFontSize(40);
        AttributeSet out;
        text->serializeAttributes(&out);
        EXPECT_EQ(out.existsAttribute("FontSize"), !c.bitmap);
        // The path is written back letter for letter; the capitals of ".XML" are not folded.
        EXPECT_STREQ(out.getAttributeAsString("FontPath").c_str(), c.path);
        if (c.bitmap) {
            EXPECT_EQ(text->getTrueTypeFont(), nullptr);
            EXPECT_TRUE(text->getGlyphNodes().empty());
        } else {
            EXPECT_NE(text->getTrueTypeFont(), nullptr);
            EXPECT_EQ(text->getGlyphMesh(), nullptr);
        }
        text->remove();
    }
}

TEST_F(TextObjectTest, DollarKeysExpandOnlyWithTrueType)
{
    // "$PlayerName" is "Pip" in the demo's language texts.
    TextObject* trueType = make(kTrueTypeFont, L"$PlayerName");
    // One node each for "P", "i" and "p".
    EXPECT_EQ(trueType->getGlyphNodes().size(), 3u);
    TextObject* bitmap = make(kBitmapFont, L"$PlayerName");
    ASSERT_NE(bitmap->getBitmapFont(), nullptr);
    // The dollar sign and the ten letters of the key, drawn as they stand.
    EXPECT_EQ(bitmap->getGlyphCount(), 11u);
    // A reload of the languages shows keys again in the current language; plain texts stay.
    TextObject* plain = make(kTrueTypeFont, L"Plain");
    // The counts are taken just before the reload, so a difference of exactly one shows a single
    // rebuild. The bitmap text has a dollar sign too, but to it that is plain text, so it stays
    // with the unkeyed ones.
    const u32 keyed = trueType->getRebuildCount();
    const u32 unkeyed = plain->getRebuildCount();
    const u32 literal = bitmap->getRebuildCount();
    m_languages->reload();
    EXPECT_EQ(trueType->getRebuildCount(), keyed + 1);
    EXPECT_EQ(trueType->getGlyphNodes().size(), 3u);
    EXPECT_EQ(plain->getRebuildCount(), unkeyed);
    EXPECT_EQ(bitmap->getRebuildCount(), literal);
    // An unknown key shows the language system's empty text.
    trueType->setText(L"$NoSuchKey");
    EXPECT_TRUE(trueType->getGlyphNodes().empty());
}

TEST_F(TextObjectTest, ALanguageFontNameScalesToTheSizeAsked)
{
    TextObject* text = make("MenuSmall", L"Menu");
    // The size at which the language defines the font, and the divisor of the scale: asking for
    // twice as much gives 2.0.
    const s32 named = m_languages->getScaledFontSize("MenuSmall");
    ASSERT_GT(named, 0);
    text->setFontSize(named * 2);
    // The same font object as the language manager's: the size comes from scaling, not from a
    // second font loaded larger.
    EXPECT_EQ(text->getTrueTypeFont(), m_languages->getFont("MenuSmall"));
    EXPECT_FLOAT_EQ(text->getFontScale(), 2.0f);
    EXPECT_EQ(text->getGlyphNodes().size(), 4u);
    smgr()->drawAll();
    // Read after a draw, the carrier's scale is the font scale times 0.1 unit a pixel: 2.0 * 0.1 =
    // 0.2.
    EXPECT_FLOAT_EQ(text->getOuterNode()->getScale().X, 0.2f);
    // A bare name the language lacks is no file to read.
    text->setFontPath("NoSuchFont");
    EXPECT_EQ(text->getTrueTypeFont(), nullptr);
    EXPECT_TRUE(text->getGlyphNodes().empty());
}

TEST_F(TextObjectTest, TheSameTextAgainDoesNotRebuild)
{
    for (const char* font : {kBitmapFont, kTrueTypeFont}) {
        SCOPED_TRACE(font);
        TextObject* text = make(font, L"12");
        const u32 rebuilds = text->getRebuildCount();
        // A copy of the list, so the later comparison is with the old node pointers and not with
        // the text's own list.
        const auto nodes = text->getGlyphNodes();
        text->setText(L"12");
        EXPECT_EQ(text->getRebuildCount(), rebuilds);
        EXPECT_EQ(text->getGlyphNodes(), nodes);
        text->setText(L"13");
        // "13" has as many glyphs as "12" and still counts as a rebuild: the counter follows
        // changes of the text, not the making of nodes.
        EXPECT_EQ(text->getRebuildCount(), rebuilds + 1);
    }
}

TEST_F(TextObjectTest, AlignmentPlacesBitmapAndTrueTypeTextsAsEachDraws)
{
    // A bitmap text set "Left" ends at its position; a TrueType one begins there.
    const f32 x = 5.0f;
    struct Case
    {
        const char* font;
        s32 alignment;
        f32 expectedMin; // NAN: not checked
        f32 expectedMax;
    };
    // NaN is unequal even to itself, so the checks below ask std::isnan instead of comparing with
    // this value.
    const f32 none = NAN;
    const Case cases[] = {
        {kBitmapFont, TextObject::AlignLeft, none, x},
        {kBitmapFont, TextObject::AlignRight, x, none},
        {kTrueTypeFont, TextObject::AlignLeft, x, none},
        {kTrueTypeFont, TextObject::AlignRight, none, x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.alignment);
        TextObject* text = make(c.font, L"AB", c.alignment);
        text->setPosition(core::vector3df(x, 0, 0));
        f32 minX = 0;
        f32 maxX = 0;
        drawnSpan(text, minX, maxX);
        // Also stops a text that drew nothing, whose span is still inside out.
        ASSERT_GT(maxX - minX, 1.0f);
        // The TrueType glyphs' side bearings and the carrier's unit box allow a little.
        if (!std::isnan(c.expectedMin))
            EXPECT_NEAR(minX, c.expectedMin, 0.5f);
        if (!std::isnan(c.expectedMax))
            EXPECT_NEAR(maxX, c.expectedMax, 0.5f);
        text->remove();
    }
    // Centred, both straddle the position; the bitmap text is 0.1 unit a pixel wide.
    for (const char* font : {kBitmapFont, kTrueTypeFont}) {
        TextObject* text = make(font, L"AB");
        text->setPosition(core::vector3df(x, 0, 0));
        f32 minX = 0;
        f32 maxX = 0;
        drawnSpan(text, minX, maxX);
        EXPECT_NEAR((minX + maxX) / 2, x, 0.5f) << font;
        if (text->usesBitmapFont()) {
            // 36 pixels, less the 3 after the last character.
            EXPECT_NEAR(maxX - minX, 3.3f, 0.01f);
            EXPECT_NEAR(text->getWorldSize().Y, 2.1f, 0.01f);
        }
        text->remove();
    }
}

// A text that only remembered its font's address would lose glyph pages here. The test needs two
// fonts: one held by the text, which has to survive, and one held by nobody, which proves that the
// release did something.
TEST_F(TextObjectTest, TheTextHoldsItsTrueTypeFontThroughAReleaseOfUnusedFonts)
{
    TextObject* text = make(kTrueTypeFont, L"Kept");
    ASSERT_FALSE(text->getGlyphNodes().empty());
    // The texture the first glyph node draws with, standing for the font's glyph page.
    video::ITexture* page = text->getGlyphNodes()[0]->getMaterial(0).getTexture(0);
    ASSERT_NE(page, nullptr);
    // A font nobody holds, once it has drawn its glyphs, shows the release really frees pages.
    CGUITTFont* unused = CGUITTFont::getFont(kTrueTypeFont, 33, 0);
    ASSERT_NE(unused, nullptr);
    unused->draw(L"Kept", core::recti(0, 0, 200, 60), video::SColor(255, 255, 255, 255));
    const u32 before = driver()->getTextureCount();
    CGUITTFont::releaseUnusedFonts();
    EXPECT_LT(driver()->getTextureCount(), before);
    bool present = false;
    // Compares addresses and never follows the page pointer, so the search stays valid even if the
    // release has destroyed the texture.
    for (u32 i = 0; i < driver()->getTextureCount(); ++i)
        present = present || driver()->getTextureByIndex(i) == page;
    EXPECT_TRUE(present) << "the glyph nodes' page went with the release";
    // The font object itself still has to work, not just its texture: it is asked to measure the
    // text.
    EXPECT_GT(text->getTrueTypeFont()->getDimension(L"Kept").Width, 0u);
}

TEST_F(TextObjectTest, BadSizesAndPathsKeepTheOldValueAndSayWhy)
{
    TextObject* text = make(kTrueTypeFont, L"Sign");
    text->setFontSize(40);
    // Zero, a negative number and the first size past the upper end, each of which has to leave
    // the 40 set above.
    for (s32 size : {0, -5, TextObject::MaxFontSize + 1}) {
        // The size message is looked for on standard output, the font path messages below in the
        // device's log. Each size has its own capture, so each has to bring its own message.
        testing::internal::CaptureStdout();
        text->setFontSize(size);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text->getFontSize(), 40) << size;
        EXPECT_NE(log.find("attribute \"FontSize\" is not from 1 to 1024; the old value stands."), std::string::npos)
            << log;
    }
    // One path climbs out through "..", the others are absolute. All are refused before they
    // replace the old path, so every round begins with the same valid font.
    for (const char* path : {"../../etc/fonts/x.ttf", "/usr/share/fonts/x.ttf", "/etc/passwd"}) {
        test::CaughtLog log(device());
        text->setFontPath(path);
        EXPECT_STREQ(text->getFontPath(), kTrueTypeFont) << path;
        EXPECT_TRUE(log.contains("FontPath")) << log.text();
    }
    // A font that is not there draws nothing on either path.
    for (const char* missing : {"Content/Fonts/Missing.xml", "Content/Fonts/Missing.ttf"}) {
        test::CaughtLog log(device());
        // Unlike the refused paths, a well-formed path to a missing file does take effect: the
        // glyphs of the former font go and none replace them.
        text->setFontPath(missing);
        smgr()->drawAll();
        EXPECT_EQ(text->getGlyphCount(), 0u) << missing;
        EXPECT_TRUE(text->getGlyphNodes().empty()) << missing;
        EXPECT_TRUE(log.contains("Missing")) << log.text();
    }
}

TEST_F(TextObjectTest, TheOlderTopColourColoursBothPaths)
{
    const video::SColor red(255, 255, 0, 0);
    for (const char* font : {kBitmapFont, kTrueTypeFont}) {
        SCOPED_TRACE(font);
        AttributeSet set;
        set.addString("FontPath", font);
        set.addString("Text", L"Hot");
        // No newer colour attribute is set beside it, so the red found in the vertices and in
        // getColor() can come only from "ColorTop".
        set.addColor("ColorTop", red);
        // The creating reference is kept this time, so the end needs both calls: remove() takes
        // the text out of the scene and drop() gives up the last reference.
        auto* text = new TextObject(smgr()->getRootSceneNode(), smgr(), -1);
        text->deserializeAttributes(&set);
        const std::vector<video::SColor> colours = vertexColours(text);
        ASSERT_FALSE(colours.empty());
        for (const video::SColor& colour : colours)
            EXPECT_EQ(colour, red);
        EXPECT_EQ(text->getColor(), red);
        text->remove();
        text->drop();
    }
}

TEST_F(TextObjectTest, ACopyBuildsItsOwnCarriersAndGlyphs)
{
    for (const char* font : {kBitmapFont, kTrueTypeFont}) {
        SCOPED_TRACE(font);
        TextObject* source = make(font, L"Copy", TextObject::AlignRight);
        source->setFaceCamera(true);
        source->setScaleToCamera(true);
        source->setColor(video::SColor(255, 0, 200, 0));
        auto* copy = static_cast<TextObject*>(source->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_TEXT));
        EXPECT_EQ(copy->getText(), source->getText());
        EXPECT_EQ(copy->getHorizontalAlign(), TextObject::AlignRight);
        EXPECT_TRUE(copy->getFaceCamera());
        EXPECT_TRUE(copy->getScaleToCamera());
        for (const video::SColor& colour : vertexColours(copy))
            EXPECT_EQ(colour, video::SColor(255, 0, 200, 0));
        EXPECT_STREQ(copy->getFontPath(), font);
        // The carrier is a debug child. Finding exactly one shows that the copy made its own and
        // did not also receive a duplicate of the source's.
        u32 carriers = 0;
        for (scene::ISceneNode* child : copy->getChildren())
            carriers += child->isDebugObject() ? 1 : 0;
        EXPECT_EQ(carriers, 1u);
        EXPECT_EQ(copy->getOuterNode()->getParent(), copy);
        EXPECT_EQ(copy->getGlyphNodes().size(), source->getGlyphNodes().size());
        EXPECT_EQ(copy->getGlyphCount(), source->getGlyphCount());
        // Completes the chain from copy to outer node to inner node to glyph. A glyph still
        // hanging from the source would move and vanish with the source.
        for (scene::ISceneNode* node : copy->getGlyphNodes())
            EXPECT_EQ(node->getParent(), copy->getInnerNode());
        // Facing the camera, the carrier turns to it.
        copy->setPosition(core::vector3df(50, 0, 0));
        copy->updateAbsolutePosition();
        // The carrier is turned while the scene is drawn, so its rotation is read only afterwards.
        // From the camera at Z -50 the text at X 50 lies 45 degrees to the side, far more than the
        // one degree asked for.
        smgr()->drawAll();
        if (!copy->usesBitmapFont())
            EXPECT_GT(std::fabs(copy->getOuterNode()->getRotation().Y), 1.0f);
    }
}

TEST_F(TextObjectTest, RemovingDebugChildrenKeepsTheCarrierTheGlyphsHangFrom)
{
    // Copies of classes drop their debug children; the text makes its glyphs again anyway.
    TextObject* text = make(kTrueTypeFont, L"Kept");
    // A debug child that is not the text's own. It has to go while the carrier, marked the same
    // way, stays.
    scene::ISceneNode* helper = smgr()->addEmptySceneNode(text);
    helper->setIsDebugObject(true);
    text->removeDebugChildren();
    smgr()->drawAll(); // empties the deletion queue
    ASSERT_EQ(text->getChildren().size(), 1u);
    EXPECT_EQ(*text->getChildren().begin(), text->getOuterNode());
    // Five letters after the four of "Kept", so new glyph nodes have to be made under the carrier
    // that was spared.
    text->setText(L"Again");
    ASSERT_EQ(text->getGlyphNodes().size(), 5u);
    EXPECT_EQ(text->getInnerNode()->getParent(), text->getOuterNode());
}

// A clock's digits: a new text of as many glyphs keeps the glyph nodes, placed and textured as
// the nodes of a text made with it, and allocates nothing once a text of its length was shown.
TEST_F(TextObjectTest, ANewTextOfAsManyGlyphsKeepsItsNodesAndAllocatesNothing)
{
    TextObject* clock = make(kTrueTypeFont, L"00:03");
    // A copy of the pointers, to tell kept nodes from new ones later.
    const std::vector<scene::ISceneNode*> nodes = clock->getGlyphNodes();
    ASSERT_EQ(nodes.size(), 5u);
    // The strings are built before the counting starts, because making them may allocate and would
    // be charged to setText().
    const core::stringw texts[] = {L"00:02", L"00:01", L"01:10"};
    const std::size_t before = countedAllocations();
    for (const core::stringw& seconds : texts)
        clock->setText(seconds);
    // Taken before the next checks run, so nothing they allocate gets into the figure.
    const std::size_t allocated = countedAllocations() - before;
    EXPECT_EQ(clock->getGlyphNodes(), nodes);
    if (allocationCountingAvailable())
        EXPECT_EQ(allocated, 0u);

    // Made directly with the last text the clock showed, as the measure for it: whatever the clock
    // still carried over from "00:03" or "00:01" would differ from this one.
    TextObject* fresh = make(kTrueTypeFont, L"01:10");
    ASSERT_EQ(fresh->getGlyphNodes().size(), nodes.size());
    EXPECT_EQ(clock->getBoundingBox(), fresh->getBoundingBox());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        auto* kept = static_cast<scene::IMeshSceneNode*>(nodes[i]);
        auto* made = static_cast<scene::IMeshSceneNode*>(fresh->getGlyphNodes()[i]);
        EXPECT_EQ(kept->getAbsolutePosition(), made->getAbsolutePosition());
        EXPECT_EQ(kept->getBoundingBox(), made->getBoundingBox());
        // Both texts have the same font and size, so matching glyphs share one page and the
        // pointers themselves can be compared.
        EXPECT_EQ(kept->getMaterial(0).getTexture(0), made->getMaterial(0).getTexture(0));
        const auto* a = static_cast<const video::S3DVertex*>(kept->getMesh()->getMeshBuffer(0)->getVertices());
        const auto* b = static_cast<const video::S3DVertex*>(made->getMesh()->getMeshBuffer(0)->getVertices());
        // The four corners of a glyph's quad. Positions and texture coordinates are both checked,
        // since a kept node could have the right place and still show the old digit.
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(a[v].Pos, b[v].Pos);
            EXPECT_EQ(a[v].TCoords, b[v].TCoords);
        }
    }

    // Another number of glyphs makes them again.
    clock->setText(L"1:10");
    EXPECT_EQ(clock->getGlyphNodes().size(), 4u);
}

TEST_F(TextObjectTest, ASteadyFrameAllocatesNothing)
{
    // Turned to the camera and scaled by its distance every frame, on both paths.
    for (const char* font : {kBitmapFont, kTrueTypeFont}) {
        TextObject* text = make(font, L"Steady 01:05");
        text->setFaceCamera(true);
        text->setScaleToCamera(true);
        text->setPosition(core::vector3df(3, 1, 4));
    }
    // Three frames to warm up, so what is set up on the first draws is done before the counting
    // starts.
    for (int frame = 0; frame < 3; ++frame) {
        smgr()->getRootSceneNode()->OnAnimate(frame * 16);
        smgr()->drawAll();
    }
    // Placed after the warm-up, so a build that can't count still draws both texts before it
    // skips.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int frame = 3; frame < 6; ++frame) {
        // The camera moves to X 3, 4 and 5, so in each counted frame facing and distance really
        // change. With a still camera a text could pass by keeping last frame's result.
        m_camera->setPosition(core::vector3df(static_cast<f32>(frame), 0, -50));
        smgr()->getRootSceneNode()->OnAnimate(frame * 16);
        smgr()->drawAll();
    }
    // One figure for three frames and both texts together: a single allocation in any of them
    // fails the test.
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace
