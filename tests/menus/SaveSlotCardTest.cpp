// The slot cards: their colours, what an empty and a full slot show, the level picture and its
// fallback, the play time text, the focus highlight and the easing of the picture values.
#include "menus/SaveSlotScreen.h"

#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageShortcuts.h"
#include "gameplay/PlayerColors.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIButton.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "scene/SceneSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

using namespace irr;

namespace {

// The mid tone takes 60 off red, green and blue and the dark tone 120, but neither takes more than
// the smallest channel holds. For 100, 150, 200 the mid tone is 40, 90, 140, while the dark drop
// stops at 100 and gives 0, 50, 100. One amount for all three channels keeps their differences.
TEST(SaveSlotCardColorsTest, MidAndDarkAreLoweredByTheSmallestChannel)
{
    const struct
    {
        video::SColor base, mid, dark;
    } cases[] = {
        {{255, 255, 255, 255}, {255, 195, 195, 195}, {255, 135, 135, 135}},
        {{255, 0, 128, 200}, {255, 0, 128, 200}, {255, 0, 128, 200}},  // a channel at 0: all equal
        {{128, 100, 150, 200}, {128, 40, 90, 140}, {128, 0, 50, 100}}, // alpha kept, dark stops at 0
        {{255, 90, 200, 255}, {255, 30, 140, 195}, {255, 0, 110, 165}},
    };
    for (const auto& c : cases) {
        const SaveSlotScreen::CardColors colors = SaveSlotScreen::cardColors(c.base);
        SCOPED_TRACE(c.base.color);
        EXPECT_EQ(colors.base.color, c.base.color);
        EXPECT_EQ(colors.mid.color, c.mid.color);
        EXPECT_EQ(colors.dark.color, c.dark.color);
    }
}

// 3725.4 seconds is one hour, two minutes and 5.4 seconds; the fraction is dropped and minutes and
// seconds get two digits. Zero counts as no play time, like a negative or non-finite value.
TEST(SaveSlotCardTimeTest, OnlyARealPlayTimeIsShown)
{
    const struct
    {
        float seconds;
        const wchar_t* text;
    } cases[] = {
        {0.0f, L"N/A"},
        {std::numeric_limits<float>::quiet_NaN(), L"N/A"},
        {std::numeric_limits<float>::infinity(), L"N/A"},
        {-5.0f, L"N/A"},
        {3725.4f, L"1:02:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveSlotScreen::cardPlayTimeText(c.seconds), core::stringw(c.text)) << c.seconds;
}

// The values move by 0.2 in opposite directions over 15000 ms, so a and b sum to 1 throughout.
// Linear progress is scaled down within 2500 ms of either end. At 1250 ms it is halved, because
// 1250 / 2500 is 0.5; at 14000 ms the 1000 ms left shrink to 1000 * 1000 / 2500 = 400, hence 14600
// / 15000.
TEST(SaveSlotCardAnimationTest, AFocusedCardEasesToItsValuesAndHoldsThem)
{
    const struct
    {
        u32 ms;
        float a, b;
    } cases[] = {
        {0, 1.0f, 0.0f},
        {1250, 1.0f - 0.2f * (1250.0f / 15000.0f) * 0.5f, 0.2f * (1250.0f / 15000.0f) * 0.5f},
        {2500, 1.0f - 0.2f / 6.0f, 0.2f / 6.0f},
        {14000, 1.0f - 0.2f * (14600.0f / 15000.0f), 0.2f * (14600.0f / 15000.0f)},
        {15000, 0.8f, 0.2f},
        {60000, 0.8f, 0.2f},
    };
    for (const auto& c : cases) {
        float a = -1.0f, b = -1.0f;
        SaveSlotScreen::focusedCardValues(c.ms, a, b);
        EXPECT_NEAR(a, c.a, 1e-5f) << c.ms;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.ms;
    }
}

// A 2 x 1 picture in the simplest format the engine reads (it goes by the bytes when the
// name's extension names another format).
std::string bitmap()
{
    auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out = "BM";
    // The total size: a 14-byte file header and a 40-byte info header make 54, and the single
    // pixel row takes 8. The 54 is written again below as the offset of the pixels.
    put(out, 54 + 8, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, 2, 4);
    put(out, 1, 4);
    put(out, 1, 2);
    put(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        put(out, 0, 4);
    // Two pixels of three bytes each. A row has to end on a multiple of four bytes, so two padding
    // bytes follow, making the 8 counted in the size above.
    out.append(6, '\x80');
    out.append(2, '\0');
    return out;
}

// Builds cards on buttons of its own and calls buildCard, highlightCard and animateCard directly,
// so the screen is never opened or ticked. A save has to be written before card() is called, since
// the card's elements are made there and then.
class SaveSlotCardTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // The content a card may show: four player colours, a level's picture and the
        // transparent one.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_folder.path());
        std::string player = "<?xml version=\"1.0\"?>\n<Definition>\n";
        // The digit also ends up in the last channel: Color1 is ff204010 and Color3 is ff204030.
        // The table is indexed from 0, so getPlayerColor(2) is Color3.
        for (const char* n : {"1", "2", "3", "4"})
            player += std::string("<Attribute type=\"color\" name=\"Color") + n + "\" value=\"ff2040" + n + "0\" />\n";
        m_folder.write(PlayerObject::kDefinitionPath, player + "</Definition>\n");
        clearPlayerColors();
        loadPlayerColors(&m_definitions);
        m_folder.write("Content/Screens/Journal/Levels/Meadow.dds", bitmap());
        m_folder.write(SaveSlotScreen::kEmptyCardPicture, bitmap());
        m_saves = std::make_unique<SaveManager>(m_folder.file("saves") + "/");
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        m_levels->setSaveManager(m_saves.get());
        menuServices().levels = m_levels.get();
        m_screen = new SaveSlotScreen(SaveSlotScreen::NewGame, nullptr, env(), true);
    }
    void TearDown() override
    {
        // The screen goes first, while the managers are still alive: remove detaches it and drop
        // releases the reference the fixture got from new. The services let go of the level
        // manager before it is destroyed, and the level manager goes before the save manager it
        // was given. The working directory is restored before the scratch folder disappears.
        m_screen->remove();
        m_screen->drop();
        menuServices() = MenuServices();
        m_levels.reset();
        m_saves.reset();
        clearPlayerColors();
        m_cwd.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A save in the slot, as the game writes its summary attributes.
    void writeSave(int slot, const wchar_t* date, const char* level, int colorIndex, float playTime)
    {
        m_saves->activateSlot(slot);
        AttributeSet* save = m_saves->getCategory(SC_Save);
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_NE(save, nullptr);
        save->setAttribute("GameLastSaveDate", date);
        save->setAttribute("GameCurrentArea", L"Sunny Meadow");
        save->setAttribute("AutoSavePath", level);
        save->setAttribute("PlayerColorIndex", colorIndex);
        save->setAttribute("TotalGameTimeInSeconds", playTime);
        save->setAttribute("BlorvinsReturned", 7);
        save->setAttribute("MunchkitPediaCount", 23);
    }
    // A slot button of its own, as the screen makes them, with its card built.
    GUIButton* card(int slot)
    {
        // buildCard is handed nothing but the button, so the slot travels in it as its number. The
        // parent screen holds its own reference, so the drop leaves the button alive until it is
        // removed.
        auto* button = new GUIButton(m_screen, env(), m_screen, slot, core::recti(0, 0, 500, 280));
        button->drop();
        button->setName("SlotButton");
        button->useScreenCopyTexture(1.0f);
        button->setNoiseValues(0.0f, 0.05f, 0.015f);
        m_screen->buildCard(button);
        return button;
    }
    // Null both when no element has the name and when the one found is not a T, so texts have to
    // be asked for as GUIFreeTypeText.
    template <class T = GUIImage>
    static T* find(gui::IGUIElement* button, const char* name)
    {
        return dynamic_cast<T*>(findGUIElementByName(button, name));
    }

    test::TempDir m_folder;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    DefinitionCache m_definitions;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    SaveSlotScreen* m_screen = nullptr;
};

TEST_F(SaveSlotCardTest, AnEmptySlotShowsOnlyItsNoteOutlineAndNumber)
{
    GUIButton* button = card(1);
    // Built twice: the second build replaces the first card rather than adding to it.
    m_screen->buildCard(button);
    EXPECT_EQ(button->getTexturePath(), SaveSlotScreen::kEmptyCardPicture);
    EXPECT_EQ(find(button, "timeBackground"), nullptr);
    EXPECT_EQ(find(button, "blorvinNumber"), nullptr);
    EXPECT_EQ(find(button, "zorbNumber"), nullptr);
    ASSERT_NE(find(button, "Outline"), nullptr);
    ASSERT_NE(find(button, "SlotNumberBackground"), nullptr);
    auto* number = find<GUIFreeTypeText>(button, "SlotNumber");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getSourceText(), L"2");
    EXPECT_EQ(number->getColor().color, getPlayerColor(1).color) << "an empty card takes its slot's colour";
    auto* heading = find<GUIFreeTypeText>(button, "CardHeading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getSourceText(), std::wstring(getStringLiteral(426)));
    EXPECT_TRUE(find<GUIFreeTypeText>(button, "CardDate")->getSourceText().empty());
    // A second set of parts would make this 8. The slot number is not counted because it is no
    // direct child; the name search also looks deeper.
    EXPECT_EQ(button->getChildren().size(), 4u) << "outline, plate, heading and date";
}

TEST_F(SaveSlotCardTest, ASaveShowsItsLevelTimeAndCountsInItsPlayerColour)
{
    // Fatal, since the later colour checks call getPlayerColor as well and would agree with
    // themselves even if the table had not loaded.
    ASSERT_EQ(getPlayerColor(2).color, 0xFF204030u) << "the colour table is read";
    writeSave(0, L"2026-12-16 04:50", "Content/Levels/Meadow.irr", 2, 3725.0f);
    GUIButton* button = card(0);
    EXPECT_EQ(button->getTexturePath(), "Content/Screens/Journal/Levels/Meadow.dds");
    auto* plate = find(button, "timeBackground");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->getColor().color, getPlayerColor(2).color);
    EXPECT_EQ(find<GUIFreeTypeText>(button, "timeNumber")->getSourceText(), L"1:02:05");
    EXPECT_EQ(find<GUIFreeTypeText>(button, "blorvinNumber")->getSourceText(), L"7");
    EXPECT_EQ(find<GUIFreeTypeText>(button, "zorbNumber")->getSourceText(), L"23");
    EXPECT_EQ(find<GUIFreeTypeText>(button, "CardHeading")->getSourceText(), L"Sunny Meadow");
    EXPECT_EQ(find<GUIFreeTypeText>(button, "CardDate")->getSourceText(), L"2026-12-16 04:50");
    // For ff204030 the smallest channel is 32, less than 60, so the mid and dark tones both come
    // out as ff002010.
    const SaveSlotScreen::CardColors colors = SaveSlotScreen::cardColors(getPlayerColor(2));
    auto* outline = find(button, "Outline");
    EXPECT_EQ(outline->getStateStyle(2).color.color, colors.base.color);
    EXPECT_FALSE(outline->usesScreenCopyTexture());
    auto* number = find<GUIFreeTypeText>(button, "SlotNumber");
    EXPECT_EQ(number->getStateStyle(2).shadowColor.color, colors.mid.color);
    EXPECT_EQ(number->getStateStyle(0).shadowColor.getAlpha(), 0u);
}

TEST_F(SaveSlotCardTest, ALevelWithoutPictureAndABrokenTimeFallBack)
{
    const struct
    {
        const char* level;
        float playTime;
    } cases[] = {
        {"Content/Levels/NoPicture.irr", std::numeric_limits<float>::quiet_NaN()},
        {"Content/Levels/Broken.irr", -5.0f},
        {"", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        writeSave(3, L"Yesterday", c.level, 0, c.playTime);
        SaveSlotSummary summary;
        m_saves->getSlotSummary(3, summary);
        EXPECT_TRUE(summary.saveTime.empty()) << "a one-word date has no time";
        GUIButton* button = card(3);
        EXPECT_EQ(button->getTexturePath(), SaveSlotScreen::kEmptyCardPicture);
        EXPECT_EQ(find<GUIFreeTypeText>(button, "timeNumber")->getSourceText(), L"N/A");
        // The parent's reference is the last one, so this destroys the button with its card and
        // the next round builds a new one.
        button->remove();
    }
}

TEST_F(SaveSlotCardTest, TheFocusLightsTheNoiseAndItsLossPutsItOut)
{
    GUIButton* button = card(0);
    auto* outline = find(button, "Outline");
    auto* plate = find(button, "SlotNumberBackground");
    const struct
    {
        GUIButtonState state;
        bool outlineOn;
        float buttonMode;
    } cases[] = {
        {GUIButtonState::Selected, true, 3.0f}, {GUIButtonState::Normal, false, 0.0f},
        {GUIButtonState::Hovered, true, 3.0f},  {GUIButtonState::Disabled, false, 0.0f},
        {GUIButtonState::Pressed, true, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Both plate values are put back each round, so a change can only come from this round's
        // call. In the lit states the colour 1, 2, 3 has to survive; in Normal and Disabled the
        // plate turns white and loses its noise.
        plate->setColor(video::SColor(255, 1, 2, 3));
        plate->setNoiseEffect(true);
        button->setState(c.state);
        m_screen->highlightCard(button);
        EXPECT_TRUE(button->usesScreenCopyTexture());
        EXPECT_FLOAT_EQ(button->getShaderMode(), c.buttonMode);
        EXPECT_EQ(outline->usesScreenCopyTexture(), c.outlineOn);
        // The outline keeps mode 2 whether lit or not and has its screen copy switched. The button
        // works the other way round: its screen copy stays on and its mode changes between 3 and
        // 0.
        EXPECT_FLOAT_EQ(outline->getShaderMode(), 2.0f);
        EXPECT_EQ(plate->usesScreenCopyTexture(), c.outlineOn) << "only the highlight's loss touches the plate";
        EXPECT_EQ(plate->getColor().color == 0xFFFFFFFFu, !c.outlineOn);
    }
    // Without its outline a card is left alone.
    outline->remove();
    button->setState(GUIButtonState::Selected);
    // 1 is neither the lit mode 3 nor the unlit mode 0, so finding it unchanged shows that
    // highlightCard set no mode.
    button->setNoiseMode(1.0f);
    m_screen->highlightCard(button);
    EXPECT_FLOAT_EQ(button->getShaderMode(), 1.0f);
}

TEST_F(SaveSlotCardTest, ACardThatLosesTheFocusReturnsWithinAFifthOfASecond)
{
    GUIButton* button = card(0);
    button->select();
    const u32 focused = button->getSelectTime();
    // The time is passed in, counted from the button's own select time, so no waiting is needed.
    // 20000 ms lies past the 15000 ms of the focus curve.
    m_screen->animateCard(button, focused + 20000);
    EXPECT_FLOAT_EQ(button->getNoiseBlendA(), 0.8f);
    EXPECT_FLOAT_EQ(button->getNoiseBlendB(), 0.2f);

    button->deselect();
    const u32 lost = button->getDeselectTime();
    m_screen->animateCard(button, lost + 100);
    // Halfway through the 200 ms return only the bounds are checked, which leaves the shape of the
    // curve open; the pair still has to sum to 1.
    const float halfwayA = button->getNoiseBlendA();
    EXPECT_GT(halfwayA, 0.8f);
    EXPECT_LT(halfwayA, 1.0f);
    EXPECT_NEAR(button->getNoiseBlendB(), 1.0f - halfwayA, 1e-5f);
    m_screen->animateCard(button, lost + 200);
    EXPECT_FLOAT_EQ(button->getNoiseBlendA(), 1.0f);
    EXPECT_FLOAT_EQ(button->getNoiseBlendB(), 0.0f);
}

} // namespace
