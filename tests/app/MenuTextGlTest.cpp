// Menu texts as a new player sees them at 1280 x 720, looked at in the drawn frame: the title
// screen's build notes stand clear of the version line, an option value stays one clean word
// with its outline after the menus around it changed (the display page after the resolution
// list, the device on the key-remap page), the pause menu's "Are you sure?" box keeps its
// title off the message, an option page's Back prompt stands above its tooltip bar, a save
// slot's card shows its play time whole, and the pause menu stands clear of the level's title
// card. MENUTEXT_FRAME names a picture file for a look at the last frame taken.
#include "CoveredView.h"
#include "GlGame.h"
#include "MenuDrive.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIPalette.h"
#include "gui/GUIRemapRow.h"
#include "gui/GUITextButton.h"
#include "gui/PauseScreen.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/GUIHud.h"
#include "levels/LevelList.h"
#include "levels/SaveManager.h"
#include "menus/ControlsScreen.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/GameOptionsScreen.h"
#include "menus/KeyRemapScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionPage.h"
#include "menus/OptionsScreen.h"
#include "menus/SaveSlotScreen.h"
#include "render/EffectHandler.h"
#include "scene/SceneSearch.h"

#include <IGUIButton.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using irr::core::recti;
using irr::video::SColor;
using test::activeAs;
using test::choose;
using test::settledIn;
using test::updateUntil;
using test::wait;

template <class T>
bool becomesActive(double seconds = 30.0)
{
    return updateUntil([] { return activeAs<T>() != nullptr && activeAs<T>()->isShown(); }, seconds);
}

// The whole next frame, the screens over the view, as the game's own screenshot takes it. The
// caller drops it.
irr::video::IImage* frameShot(const std::string& folder)
{
    wait(0.3);
    game.getEffectHandler()->requestScreenshot(folder, "MenuTextFrame", ".png");
    for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
        test::frame();
    irr::video::IImage* shot = game.getVideoDriver()->createImageFromFile((folder + "MenuTextFrame.png").c_str());
    if (shot)
        if (const char* path = std::getenv("MENUTEXT_FRAME"))
            game.getVideoDriver()->writeImageToFile(shot, path);
    return shot;
}

// Where a text is drawn on the screen: its text rectangle inside its element.
recti drawnRect(GUIFreeTypeText* text) { return text->getTextRect() + text->getAbsolutePosition().UpperLeftCorner; }

bool white(SColor c) { return std::min({c.getRed(), c.getGreen(), c.getBlue()}) >= 200; }

struct Columns
{
    int first = INT_MAX;
    int last = INT_MIN;
    void add(int x) { first = std::min(first, x), last = std::max(last, x); }
    bool any() const { return last >= first; }
};

// An unfocused option value is white letters on a blue outline, with a blue shadow straight
// below, right-aligned in its box. Drawn as one word, the outline starts just before the
// letters and ends after them; a layer laid out with other glyph spacing than the rest stands
// apart from them on one side.
void expectOneCleanValue(irr::video::IImage* picture, GUIOptionCycle* row, const char* what)
{
    ASSERT_NE(row, nullptr) << what;
    GUIFreeTypeText* value = row->getValueText();
    const recti box = value->getAbsolutePosition();
    const int right = box.LowerRightCorner.X;
    // Wide enough for a layer that strays, narrow enough to leave the row's arrows out.
    const recti area(right - value->getScaledTextWidth() - 4, box.UpperLeftCorner.Y, right + 6, box.LowerRightCorner.Y);
    Columns letters, outline;
    for (int y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
        for (int x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x) {
            const SColor c = picture->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
            if (white(c))
                letters.add(x);
            else if (c.getBlue() > c.getRed() + 50)
                outline.add(x);
        }
    ASSERT_TRUE(letters.any() && outline.any()) << what << " is not drawn";
    EXPECT_LE(letters.first - outline.first, 3) << what << ": the outline starts apart from the letters";
    EXPECT_LE(letters.last, outline.last) << what << ": the letters run out of their outline";
}

// The extra settings entries join the window's.
void startAtMainMenu(const std::filesystem::path& settings, const std::string& extra = std::string())
{
    ASSERT_EQ(test::startGlGame(settings.string(), test::glWindowEntries(1280, 720) + extra), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    ASSERT_TRUE(updateUntil(test::promptShown, 10.0));
    test::press(irr::KEY_RETURN);
    ASSERT_TRUE(becomesActive<MainMenuScreen>());
}

template <class T>
T* openOptionPage(irr::s32 entryId)
{
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    choose(menu, menu->getOptionsEntry());
    EXPECT_TRUE(becomesActive<OptionsScreen>());
    OptionsScreen* options = activeAs<OptionsScreen>();
    if (!options)
        return nullptr;
    choose(options, options->findEntry(entryId));
    EXPECT_TRUE(becomesActive<T>()) << entryId;
    return activeAs<T>();
}

class MenuTextGlTest : public test::MenuGlTest
{
protected:
    // From the main menu, the Controls page's first row: the key remapping page, in front.
    void openKeyRemapPage(KeyRemapScreen*& remap)
    {
        ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
        auto* controls = openOptionPage<ControlsScreen>(OptionsScreen::kControlsId);
        ASSERT_NE(controls, nullptr);
        choose(controls, controls->getRow(0));
        ASSERT_TRUE(becomesActive<KeyRemapScreen>());
        remap = activeAs<KeyRemapScreen>();
    }
};

TEST_F(MenuTextGlTest, TheTitleScreensBuildNotesStandAboveTheVersionLine)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    GUIMainScreen* title = nullptr;
    for (GUIScreen* screen : game.getScreenManager()->getStack(0))
        title = title ? title : dynamic_cast<GUIMainScreen*>(screen);
    ASSERT_NE(title, nullptr);
    GUIFreeTypeText* notes = title->getBuildNotesText();
    GUIFreeTypeText* version = title->getVersionText();
    ASSERT_STREQ(notes->getText(), L"Demo build in two languages.");
    ASSERT_STRNE(version->getText(), L"");

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    // The notes are near-white, the version line a faint grey: in the version line's band no
    // letter of the notes may show, and the notes show in their own.
    const double notesInVersion = test::partIn(shot, drawnRect(version), white);
    const double notesInOwn = test::partIn(shot, drawnRect(notes), white);
    shot->drop();
    EXPECT_EQ(notesInVersion, 0.0) << "the notes lie on the version line";
    EXPECT_GT(notesInOwn, 0.02) << "the notes are drawn";
}

TEST_F(MenuTextGlTest, DisplayValuesStayCleanAfterTheResolutionList)
{
    // The test's screen is the window's size: the whole list, so that there is a size to change to.
    ASSERT_NO_FATAL_FAILURE(
        startAtMainMenu(m_settings, "<bool name=\"Graphics_IgnoreDesktopResolution\" value=\"true\" />\n"));
    auto* display = openOptionPage<DisplayOptionsScreen>(OptionsScreen::kDisplayId);
    ASSERT_NE(display, nullptr);
    // The resolution row opens the list; its first entry comes back to the page.
    display->setFocusedElement(display->getResolutionRow());
    wait(0.1);
    test::press(irr::KEY_RIGHT);
    ASSERT_TRUE(becomesActive<ResolutionListScreen>());
    ResolutionListScreen* list = activeAs<ResolutionListScreen>();
    // The first size the list offers other than the present one (the list holds only sizes
    // the screen holds, so which it is follows the test's screen).
    const std::wstring present = display->getResolutionRow()->getValueText()->getText();
    irr::s32 pick = 0;
    while (list->getOption(pick) && present == list->getOption(pick)->getText())
        ++pick;
    ASSERT_NE(list->getOption(pick), nullptr) << "the list offers a size other than the present one";
    const std::wstring chosen = list->getOption(pick)->getText();
    choose(list, list->getOption(pick));
    ASSERT_TRUE(becomesActive<DisplayOptionsScreen>());
    // The new size applies at once and the menus are made again at it, the tick after: a new
    // display page.
    wait(0.2);
    display = activeAs<DisplayOptionsScreen>();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(std::wstring(display->getResolutionRow()->getValueText()->getText()), chosen);
    // Down to the fullscreen row, so that the two rows above show their plain colours.
    test::press(irr::KEY_DOWN);
    ASSERT_EQ(display->getFocusedElement(), display->getFullscreenRow());

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    ASSERT_STREQ(display->getDriverRow()->getValueText()->getText(), L"OpenGL");
    expectOneCleanValue(shot, display->getDriverRow(), "OpenGL");
    expectOneCleanValue(shot, display->getResolutionRow(), std::string(chosen.begin(), chosen.end()).c_str());
    shot->drop();
}

TEST_F(MenuTextGlTest, TheKeyRemapPagesDeviceIsOneCleanName)
{
    KeyRemapScreen* remap = nullptr;
    ASSERT_NO_FATAL_FAILURE(openKeyRemapPage(remap));
    GUIOptionCycle* device = remap->getDeviceSelector();
    ASSERT_NE(device, nullptr);
    ASSERT_STREQ(device->getValueText()->getText(), L"Keyboard and Mouse");
    // Down to the first binding, so that the device row shows its plain colours.
    test::press(irr::KEY_DOWN);
    ASSERT_NE(remap->getFocusedElement(), device);

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    expectOneCleanValue(shot, device, "Keyboard and Mouse");
    shot->drop();
}

TEST_F(MenuTextGlTest, TheKeyRemapPageNamesButtonsAsThePlayerReadsThem)
{
    KeyRemapScreen* remap = nullptr;
    ASSERT_NO_FATAL_FAILURE(openKeyRemapPage(remap));
    std::vector<std::wstring> names;
    for (irr::s32 i = 0; i < remap->getOptionCount(); ++i)
        if (auto* row = dynamic_cast<GUIRemapRow*>(remap->getOption(i)); row && row->getLabel())
            names.emplace_back(row->getLabel()->getText());
    ASSERT_FALSE(names.empty());
    for (const std::wstring& name : names) {
        EXPECT_FALSE(name.rfind(L"KEY_", 0) == 0 || name.rfind(L"MOUSE_", 0) == 0)
            << "a binding shows its code: " << std::string(name.begin(), name.end());
        EXPECT_FALSE(name.empty());
    }
    for (const wchar_t* shown : {L"W", L"Middle mouse button", L"Space", L"Left Shift"})
        EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end())
            << std::string(shown, shown + std::wcslen(shown));
}

TEST_F(MenuTextGlTest, ThePauseMenusConfirmationKeepsItsTitleOffTheMessage)
{
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(1280, 720)), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    game.getScreenManager()->clearAllStacks();
    ASSERT_TRUE(test::enterLevel("Content/Levels/PlayerDemo.irr", 120.0));
    wait(0.5);
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<PauseScreen>());
    PauseScreen* pause = activeAs<PauseScreen>();
    choose(pause, pause->getEntry(PauseScreen::kMainMenuText));
    ASSERT_TRUE(becomesActive<NoticeDialogBox>());
    auto* box = activeAs<NoticeDialogBox>();
    ASSERT_NE(box->getTitleBacking(), nullptr) << "the box has its title";
    GUIFreeTypeText* body = box->getBodyText();
    ASSERT_EQ(std::wstring(body->getText()).rfind(L"Progress since the last save will be lost.", 0), 0u);

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    // The title's backing is the box's blue; the message is dark blue on the light panel.
    const SColor blue(palette::kBlue);
    auto titleBlue = [&blue](SColor c) {
        auto off = [](irr::u32 p, irr::u32 q) { return p > q ? p - q : q - p; };
        return off(c.getRed(), blue.getRed()) < 20 && off(c.getGreen(), blue.getGreen()) < 20
               && off(c.getBlue(), blue.getBlue()) < 20;
    };
    const double titleOverMessage = test::partIn(shot, drawnRect(body), titleBlue);
    shot->drop();
    EXPECT_EQ(titleOverMessage, 0.0) << "the title's backing lies on the message";
}

// An option page's first row shows its tooltip in the bar along the bottom; the Back prompt
// stands above the bar, off its blue, in light words.
TEST_F(MenuTextGlTest, TheOptionPagesBackPromptStandsAboveTheTooltipBar)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    auto* page = openOptionPage<GameOptionsScreen>(OptionsScreen::kGameId);
    ASSERT_NE(page, nullptr);
    GUIImage* bar = page->getTooltipBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(page->getBackButton(), nullptr);
    wait(0.2);
    ASSERT_TRUE(bar->isVisible()) << "the focused row's tooltip shows";
    EXPECT_STRNE(page->getTooltipText()->getText(), L"");

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    const recti back = page->getBackButton()->getAbsolutePosition();
    auto barBlue = [](SColor c) {
        auto near = [](irr::u32 p, irr::u32 q) { return (p > q ? p - q : q - p) < 30; };
        return near(c.getRed(), 0x29) && near(c.getGreen(), 0x86) && near(c.getBlue(), 0xBC);
    };
    const double barBehindBack = test::partIn(shot, back, barBlue);
    const double barOwn = test::partIn(shot, bar->getAbsolutePosition(), barBlue);
    const double lightWords = test::partIn(shot, back, [](SColor c) { return c.getLuminance() > 200; });
    shot->drop();
    EXPECT_GT(lightWords, 0.05) << "Back reads light on the dark page";

    EXPECT_FALSE(back.isRectCollided(bar->getAbsolutePosition()))
        << "Back " << back.UpperLeftCorner.Y << ".." << back.LowerRightCorner.Y << ", bar from "
        << bar->getAbsolutePosition().UpperLeftCorner.Y;
    // The prompt's own outline and shadow are blue too, at its letters' edges.
    EXPECT_LT(barBehindBack, 0.05) << "the tooltip bar lies behind Back";
    EXPECT_GT(barOwn, 0.5) << "the bar is drawn";
}

// The pages with pressable rows among their settings (the erase button, remapping, the headings):
// each row's words fit the row, so no line lies on its neighbour's.
TEST_F(MenuTextGlTest, EveryOptionRowsWordsFitTheRow)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    for (irr::s32 id : {OptionsScreen::kGameId, OptionsScreen::kControlsId}) {
        SCOPED_TRACE(id);
        auto* page = openOptionPage<OptionPage>(id);
        ASSERT_NE(page, nullptr);
        wait(0.3);
        int buttons = 0;
        for (irr::s32 i = 0; i < page->getRowCount(); ++i) {
            auto* row = dynamic_cast<GUIMenuButton*>(page->getRow(i));
            if (!row)
                continue;
            ++buttons;
            CGUITTFont* font = row->getLabelText()->getMainFont();
            ASSERT_NE(font, nullptr);
            EXPECT_LE(static_cast<irr::s32>(font->getDimension(L"Ag").Height), row->getAbsolutePosition().getHeight())
                << "row " << i;
        }
        EXPECT_GT(buttons, 0);
        // Back to the main menu for the next page.
        test::press(irr::KEY_ESCAPE);
        ASSERT_TRUE(becomesActive<OptionsScreen>());
        test::press(irr::KEY_ESCAPE);
        ASSERT_TRUE(becomesActive<MainMenuScreen>());
    }
}

// A played slot's card shows its play time whole on its plate.
TEST_F(MenuTextGlTest, TheSlotCardsPlayTimeFitsItsPlate)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings));
    LevelManager* levels = game.getLevelManager();
    SaveManager* saves = levels->getSaveManager();
    const std::string first = getFirstLevelPath().c_str();
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(becomesActive<SaveSlotScreen>());
    ASSERT_NO_FATAL_FAILURE(choose(activeAs<SaveSlotScreen>(), activeAs<SaveSlotScreen>()->getSlotButton(0)));
    ASSERT_TRUE(updateUntil([&] { return settledIn(first); }, 60.0)) << levels->getLevelPath().c_str();
    wait(1.0);
    ASSERT_TRUE(saves->save());
    levels->queueReturnToMainMenu();
    ASSERT_TRUE(
        updateUntil([] { return settledIn(LevelManager::kInitialLevelPath) && MainMenuScreen::getInstance(); }, 60.0));
    menu = MainMenuScreen::getInstance();
    ASSERT_TRUE(updateUntil([&] { return test::active() == menu; }, 5.0));
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getLoadEntry()));
    ASSERT_TRUE(becomesActive<SaveSlotScreen>());
    GUIButton* card = activeAs<SaveSlotScreen>()->getSlotButton(0);
    auto* time = dynamic_cast<GUIFreeTypeText*>(findGUIElementByName(card, "timeNumber"));
    ASSERT_NE(time, nullptr);

    ASSERT_EQ(std::wstring(time->getText()).rfind(L"0:0", 0), 0u) << "a first hour and minute";

    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    // The columns that hold white letters, in runs: one run a glyph. The first glyph is a zero
    // like the third, and as wide, unless something lies over part of it.
    const recti text = drawnRect(time);
    const recti plate = time->getParent()->getAbsolutePosition();
    std::vector<int> runs;
    bool inRun = false;
    for (irr::s32 x = plate.UpperLeftCorner.X - 20; x < plate.LowerRightCorner.X + 20; ++x) {
        bool any = false;
        for (irr::s32 y = text.UpperLeftCorner.Y; y < text.LowerRightCorner.Y && !any; ++y)
            any = white(shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)));
        if (any && !inRun)
            runs.push_back(0);
        if (any)
            ++runs.back();
        inRun = any;
    }
    shot->drop();
    ASSERT_GE(runs.size(), 7u) << "the time's glyphs are drawn";
    EXPECT_GE(runs[0] * 10, runs[2] * 8) << "the play time's first digit is cut: " << runs[0] << " columns against "
                                         << runs[2];
}

// The level's title card shows for its first seconds; a pause then is the menu alone, and the
// card comes back with the game.
TEST_F(MenuTextGlTest, ThePauseMenuStandsClearOfTheLevelsTitleCard)
{
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(1280, 720)), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    game.getScreenManager()->clearAllStacks();
    ASSERT_TRUE(test::enterLevel("Content/Levels/ToolDemo.irr", 120.0));
    ASSERT_NE(GUIHud::instance, nullptr);
    GUIImage* card = GUIHud::instance->getTitleCard();
    ASSERT_NE(card, nullptr);
    wait(2.5); // faded in, not yet out
    // The card's plate is a mid blue; the sky around the menu is near black. Its left end lies
    // beside the pause menu's title and entries, where nothing else of the menu is drawn.
    auto plateBlue = [](SColor c) { return c.getBlue() > 90 && c.getBlue() > c.getRed() + 40; };
    auto leftEnd = [&card]() {
        const recti r = card->getAbsolutePosition();
        return recti(r.UpperLeftCorner.X + 30, r.UpperLeftCorner.Y + 80, r.UpperLeftCorner.X + 130,
                     r.UpperLeftCorner.Y + 180);
    };
    irr::video::IImage* shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    const double cardDrawn = test::partIn(shot, leftEnd(), plateBlue);
    shot->drop();
    ASSERT_GT(cardDrawn, 0.3) << "the title card shows at the level's start";

    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<PauseScreen>());
    PauseScreen* pause = activeAs<PauseScreen>();
    shot = frameShot(m_shots);
    ASSERT_NE(shot, nullptr);
    const recti resume = pause->getEntry(PauseScreen::kResumeText)->getAbsolutePosition();
    const recti title = drawnRect(pause->getTitleText());
    const double cardUnderMenu = test::partIn(shot, leftEnd(), plateBlue);
    shot->drop();
    EXPECT_LT(cardUnderMenu, 0.02) << "the title card lies under the pause menu";
    EXPECT_FALSE(
        card->isVisible()
        && (card->getAbsolutePosition().isRectCollided(resume) || card->getAbsolutePosition().isRectCollided(title)));

    choose(pause, pause->getEntry(PauseScreen::kResumeText));
    ASSERT_TRUE(updateUntil([] { return !game.getScreenManager()->isPauseScreenVisible(); }, 10.0));
    test::frames(2);
    EXPECT_TRUE(card->isVisible()) << "the card comes back with the game";
}

} // namespace
