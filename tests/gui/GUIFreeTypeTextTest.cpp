#include "GUIFreeTypeTextFixture.h"
#include "common/LogLines.h"
#include "gui/text/TextMarkup.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using irr::core::recti;
using irr::video::SColor;

irr::video::ITexture* const kPicture = reinterpret_cast<irr::video::ITexture*>(0x10);

TextMarkupHooks fakeHooks(bool colours = true)
{
    TextMarkupHooks hooks;
    static const std::map<std::wstring, std::wstring> texts = {
        {L"$Title", L"T"}, {L"$TitleLong", L"Long title"}, {L"$Outer", L"<$Title>"}};
    hooks.localize = [](const std::wstring& key) {
        const auto it = texts.find(key);
        return it != texts.end() ? it->second : std::wstring();
    };
    hooks.glyphImage = [](const std::string& action) { return action == "Jump" ? nullptr : kPicture; };
    hooks.emojiImage = [](const std::string& name) { return name == "Smile" ? kPicture : nullptr; };
    if (colours)
        hooks.colour = [](const std::string& name) -> std::optional<SColor> {
            return name == "Warning" ? SColor(0xFFFFA000) : SColor(0);
        };
    else
        hooks.colour = [](const std::string&) -> std::optional<SColor> { return std::nullopt; };
    hooks.placeholderSpaces = 4;
    return hooks;
}

TEST(TextMarkupTest, KeysGlyphsEmojiAndColours)
{
    const struct
    {
        const wchar_t* source;
        const wchar_t* shown;
        int images;
        int colours;
    } cases[] = {
        {L"$TitleLong / $Title", L"Long title / T", 0, 0},
        {L"$Outer", L"<T>", 0, 0},  // the second pass resolves what the first produced
        {L"$Missing!", L"!", 0, 0}, // a key without text vanishes
        {L"$Title$TitleLong.$Title", L"TLong title.T", 0, 0},
        {L"a $$Title $", L"a T ", 0, 0}, // a "$" without key characters is a key of its own
        {L"/c[Warning]Hot/c food", L"Hot food", 0, 1},
        {L"/c[Warning]Hot", L"Hot", 0, 0}, // no closing tag: no run
        {L"/e[Smile]/e", L"    ", 1, 0},   // padded to the placeholder
        {L"/e[Ok]/e", L"    ", 1, 0},
        {L"Press /i[Jump]/i to jump", L"Press to jump", 1, 0},
        {L"Press /i[Use]/i now", L"Press      now", 1, 0}, // "Use]" gives 4 blanks
        {L"Open /c[ without end", L"Open /c[ without end", 0, 0},
        {L"a/c b /c[Warning]c", L"a/c b c", 0, 0}, // a closing tag before the opening one ends nothing
    };
    for (const auto& c : cases) {
        const TextMarkupResult r = processTextMarkup(c.source, fakeHooks());
        EXPECT_EQ(r.text, c.shown) << std::string(c.source, c.source + wcslen(c.source));
        EXPECT_EQ(static_cast<int>(r.images.size()), c.images);
        EXPECT_EQ(static_cast<int>(r.colours.size()), c.colours);
    }

    TextMarkupResult hot = processTextMarkup(L"/c[Warning]Hot/c food", fakeHooks());
    ASSERT_EQ(hot.colours.size(), 1u);
    EXPECT_EQ(hot.colours[0].first, 0);
    EXPECT_EQ(hot.colours[0].end, 3);
    EXPECT_EQ(hot.colours[0].colour, SColor(0xFFFFA000));
    // Without the colour definitions the run is red.
    hot = processTextMarkup(L"/c[Warning]Hot/c food", fakeHooks(false));
    EXPECT_EQ(hot.colours[0].colour, SColor(0xFFFF0000));

    const TextMarkupResult smile = processTextMarkup(L"a /e[Smile]/e b", fakeHooks());
    ASSERT_EQ(smile.images.size(), 1u);
    EXPECT_EQ(smile.images[0].texture, kPicture);
    EXPECT_EQ(smile.images[0].first, 2);
    EXPECT_EQ(smile.images[0].end, 6);
    // The colour tags go after the pictures were placed: a picture keeps its blanks whether
    // the colour tags stand before it, around it or after it.
    const struct
    {
        const wchar_t* source;
        const wchar_t* shown;
        int first;
    } placed[] = {
        {L"/c[Warning]Hot/c /e[Smile]/e", L"Hot     ", 4},
        {L"/c[Warning]a/e[Smile]/eb/c", L"a    b", 1},
        {L"/e[Smile]/e /c[Warning]x/c", L"     x", 0},
        {L"/c[Warning]a/c/c[Warning]b/c/e[Smile]/e", L"ab    ", 2},
    };
    for (const auto& c : placed) {
        const TextMarkupResult r = processTextMarkup(c.source, fakeHooks());
        EXPECT_EQ(r.text, c.shown);
        ASSERT_EQ(r.images.size(), 1u);
        EXPECT_EQ(r.images[0].first, c.first) << std::string(c.source, c.source + wcslen(c.source));
        EXPECT_EQ(r.images[0].end, c.first + 4);
    }
    // Removing a closing tag joins "/" and "c[" into a new opening inside the first run: the
    // runs still lie inside the shown text.
    const TextMarkupResult joined = processTextMarkup(L"/c[x]ab//cc[Warning]/c", fakeHooks());
    EXPECT_EQ(joined.text, L"ab");
    ASSERT_EQ(joined.colours.size(), 2u);
    for (const MarkupColourRun& run : joined.colours)
        EXPECT_LE(run.end, static_cast<int>(joined.text.size()));
    const TextMarkupResult jump = processTextMarkup(L"Press /i[Jump]/i to jump", fakeHooks());
    EXPECT_EQ(jump.images[0].first, jump.images[0].end); // nothing drawn

    // A character of the picture table reads as its emoji's tag, wherever keys put it.
    TextMarkupHooks pictures = fakeHooks();
    pictures.pictureCharacters = {{L'\x03FC', "Smile"}};
    pictures.localize = [](const std::wstring& key) { return key == L"$End" ? L"Bye \x03FC" : L""; };
    for (const wchar_t* source : {L"Bye \x03FC", L"$End"}) {
        const TextMarkupResult r = processTextMarkup(source, pictures);
        EXPECT_EQ(r.text, L"Bye     ");
        ASSERT_EQ(r.images.size(), 1u);
        EXPECT_EQ(r.images[0].texture, kPicture);
        EXPECT_EQ(r.images[0].first, 4);
    }
    EXPECT_EQ(processTextMarkup(L"\x03FC\x03FC", pictures).images.size(), 2u);
}

class GUIFreeTypeTextTest : public test::FreeTypeTextTest
{};

TEST_F(GUIFreeTypeTextTest, TheSourceDecidesWhetherATextChanged)
{
    GUIFreeTypeText* text = makeText(recti(0, 0, 400, 100));
    text->setText(L"/c[Warning]Hot/c");
    ASSERT_EQ(text->getColourRuns().size(), 1u);
    const irr::u32 builds = text->getLineCacheBuilds();
    text->setText(L"/c[Warning]Hot/c");
    EXPECT_EQ(text->getLineCacheBuilds(), builds);
    // The shown text is the same, the source is not: the old run must go.
    text->setText(L"Hot");
    EXPECT_STREQ(text->getText(), L"Hot");
    EXPECT_TRUE(text->getColourRuns().empty());
}

TEST_F(GUIFreeTypeTextTest, AnEmojiOrActionThatNamesNothingDrawsNothingAndIsReportedOnce)
{
    test::CaughtLog log(device());
    for (int i = 0; i < 3; ++i) {
        GUIFreeTypeText* text = makeText(recti(0, 0, 400, 100));
        text->setText(L"Go /e[NoSuchFace]/e /i[NoSuchAction]/i now");
        ASSERT_EQ(text->getImageRuns().size(), 2u);
        for (const MarkupImageRun& run : text->getImageRuns())
            EXPECT_EQ(run.texture, nullptr) << "no picture";
        text->remove();
    }
    int emoji = 0, actions = 0;
    for (const std::string& line : log.lines()) {
        emoji += line.find("\"NoSuchFace\"") != std::string::npos;
        actions += line.find("\"NoSuchAction\"") != std::string::npos;
    }
    EXPECT_EQ(emoji, 1) << log.text();
    EXPECT_EQ(actions, 1) << log.text();
}

TEST_F(GUIFreeTypeTextTest, ADeviceRefreshKeepsTheMarkup)
{
    auto* screen = new GUIScreen(env(), root(), nullptr, -1, recti(0, 0, 100, 100));
    screen->drop();
    GUIFreeTypeText* text = makeText(recti(0, 0, 400, 100), screen);
    text->setText(L"Press /e[Angry]/e or /c[Warning]this/c");
    const std::wstring shown = text->getText();
    ASSERT_EQ(text->getImageRuns().size(), 1u);
    ASSERT_EQ(text->getColourRuns().size(), 1u);
    // The active input device changes: every screen lays its texts out again.
    map().setCurrentDevice(&keyboard());
    m_input->deviceChanged.fire();
    EXPECT_EQ(text->getText(), shown);
    EXPECT_EQ(text->getImageRuns().size(), 1u);
    EXPECT_EQ(text->getColourRuns().size(), 1u);
}

TEST_F(GUIFreeTypeTextTest, WrapBreaksAtBlanksLineBreaksAndCjkParticles)
{
    GUIFreeTypeText* text = makeText(recti(0, 0, 2000, 100));
    text->setText(L"one\r\ntwo");
    text->setWordWrap(true);
    EXPECT_EQ(text->getLineCount(), 2);
    EXPECT_STREQ(text->getText(), L"one\rtwo"); // the pair counts once

    text->setText(L"我在这里");
    // A particle ends a word: at a narrow width the text breaks after it.
    const irr::s32 one = static_cast<irr::s32>(text->getMainFont()->getDimension(L"我").Width);
    const std::vector<std::wstring> lines = text->breakTextAtWidth(one * 2);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"我在");

    // Balanced: two lines of similar width instead of a full line and a short one.
    GUIFreeTypeText* balanced = makeText(recti(0, 0, 500, 200));
    balanced->setWordWrap(true);
    balanced->setText(L"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mm");
    const irr::s32 lineCount = balanced->getLineCount();
    ASSERT_EQ(lineCount, 2);
    balanced->setBalancedWrap(true);
    EXPECT_EQ(balanced->getLineCount(), lineCount);
    EXPECT_LT(balanced->getScaledTextWidth(), 500 * 3 / 4);
}

TEST_F(GUIFreeTypeTextTest, FitShrinksInHundredthsAndStopsAboveZero)
{
    GUIFreeTypeText* text = makeText(recti(0, 0, 1000, 100));
    text->setText(L"WWWWWWWWWWWWWWWWWWWW");
    const irr::s32 width = text->getTextWidth();
    ASSERT_GT(width, 0);
    // The element is 30 % narrower than the text.
    GUIFreeTypeText* fitted = makeText(recti(0, 0, static_cast<irr::s32>(width * 0.7f), 100));
    fitted->setFitWidth(1.0f, 0);
    fitted->setWordWrap(true);
    fitted->setText(L"WWWWWWWWWWWWWWWWWWWW");
    EXPECT_NEAR(fitted->getTextScale(), 0.7f, 0.02f);
    EXPECT_LE(fitted->getScaledTextWidth(), static_cast<irr::s32>(width * 0.7f));

    // The fit's own value turns it on without a scale: it starts from 1 and nothing caps it
    // at 0; the scale alone caps the result.
    const struct
    {
        float fit, scale, expected;
    } fits[] = {{0.1f, 0.0f, 0.7f}, {0.1f, 1.0f, 0.7f}, {0.0f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f}};
    for (const auto& f : fits) {
        GUIFreeTypeText* own = makeText(recti(0, 0, static_cast<irr::s32>(width * 0.7f), 100));
        own->setFitWidth(f.scale, 0, f.fit);
        own->setWordWrap(true);
        own->setText(L"WWWWWWWWWWWWWWWWWWWW");
        EXPECT_NEAR(own->getTextScale(), f.expected, 0.02f) << "fit " << f.fit << ", scale " << f.scale;
    }

    GUIFreeTypeText* tiny = makeText(recti(0, 0, 2, 100));
    tiny->setFitWidth(1.0f, 0);
    tiny->setWordWrap(true);
    tiny->setText(L"WWWWWWWWWWWWWWWWWWWW");
    EXPECT_GE(tiny->getTextScale(), GUIFreeTypeText::kMinimumFitScale - 0.001f);
}

TEST_F(GUIFreeTypeTextTest, ALineSpacingHeightSpacesUnwrappedLines)
{
    GUIFreeTypeText* one = makeText(recti(0, 0, 400, 200));
    one->setText(L"HHHH");
    const irr::s32 line = one->getTextHeight();
    const irr::s32 wide = one->getTextWidth();
    ASSERT_GT(line, 0);

    for (const wchar_t* source : {L"HHHH\nH", L"HHHH\r\nH", L"HHHH\rH"}) {
        GUIFreeTypeText* text = makeText(recti(0, 0, 400, 200));
        text->setText(source);
        text->setLineSpacingFromHeight(50);
        EXPECT_EQ(text->getLineCount(), 2);
        EXPECT_EQ(text->getTextHeight(), 50 + line);
        // Measured line by line: the widest line, not the whole text run together.
        EXPECT_EQ(text->getTextWidth(), wide);
    }

    // Set before the text, kept through a change of font; 0 goes back to the font's lines.
    GUIFreeTypeText* text = makeText(recti(0, 0, 400, 200));
    text->setLineSpacingFromHeight(50);
    text->setText(L"HHHH\nH");
    text->setFont(kFontPath, 30);
    const irr::s32 bigLine = static_cast<irr::s32>(text->getMainFont()->getDimension(L"H").Height);
    EXPECT_EQ(text->getTextHeight(), 50 + bigLine);
    text->setLineSpacingFromHeight(0);
    EXPECT_EQ(text->getTextHeight(), 2 * bigLine);
    text->setLineSpacingFromHeight(-5);
    EXPECT_EQ(text->getLineSpacingHeight(), 0);
}

TEST_F(GUIFreeTypeTextTest, AnUnchangedTextIsNotLaidOutAgain)
{
    GUIFreeTypeText* text = makeText(recti(0, 0, 300, 100));
    text->setWordWrap(true);
    text->setText(L"A few words that wrap onto more than one line here");
    const irr::u32 builds = text->getLineCacheBuilds();
    for (int i = 0; i < 5; ++i)
        text->draw();
    text->updateAbsolutePosition();
    EXPECT_EQ(text->getLineCacheBuilds(), builds);
}

} // namespace
