// The options as a player meets them in the running game on a real window, every choice a key
// pressed on the focused row: every page opens from the main menu and from a level's pause
// menu, the volume changes while the slider moves, a new window size applies at once from the
// main menu and during play (the menus come back made at it), a remapped key, the size and a
// fullscreen switch survive the restart the switch asks for and that brings the player back into
// the options, a fullscreen switch during play waits for the next start behind a notice, the
// grass rebuilds for a quality and not for off, and a developer with the overlay on finds the
// debug page filling the slot and firing the background level's exposed trigger. OPTIONS_FRAME
// and OPTIONS_RESIZED_FRAME name picture files for a look at a page.
#include "GlGame.h"
#include "MenuDrive.h"
#include "common/TempDir.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUIRemapRow.h"
#include "gui/PauseScreen.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/KeyboardDevice.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/AdvancedGraphicsScreen.h"
#include "menus/AudioOptionsScreen.h"
#include "menus/ControlsScreen.h"
#include "menus/DebugMenuScreen.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/GameOptionsScreen.h"
#include "menus/KeyRemapScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionsScreen.h"
#include "render/EffectHandler.h"
#include "sound/SoundManager.h"
#include "visuals/GrassObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SExposedVideoData.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using test::active;
using test::activeAs;
using test::choose;
using test::frame;
using test::promptShown;
using test::settledIn;
using test::updateUntil;
using test::wait;

void keepFrame(const std::string& folder, const char* variable) { test::keepFrame(folder, variable, "OptionsFrame"); }

constexpr const char* kMeadow = "Content/Levels/MeadowDemo.irr";

// Seconds of the wall clock: the screens' transitions run on frames, and software-drawn frames of a
// busy machine can be few.
template <class T>
bool becomesActive(double seconds = 30.0)
{
    return updateUntil([] { return activeAs<T>() != nullptr && activeAs<T>()->isShown(); }, seconds);
}

// Shift held over a Pause press: the developer overlay's switch.
void shiftPause()
{
    irr::SEvent shift{};
    shift.EventType = irr::EET_KEY_INPUT_EVENT;
    shift.KeyInput.Key = irr::KEY_LSHIFT;
    shift.KeyInput.Shift = true;
    shift.KeyInput.PressedDown = true;
    game.getDevice()->postEventFromUser(shift);
    wait(0.1);
    test::press(irr::KEY_PAUSE);
    shift.KeyInput.PressedDown = false;
    game.getDevice()->postEventFromUser(shift);
    wait(0.1);
}

// The window the tests play in: they read the game's state, not its pictures, and a small
// window draws fast.
const irr::core::dimension2du kWindow(320, 180);

// The game time of a step: a tenth of a second, a slow machine's frame rate; the pages' fades
// and the waits here run on game time.
constexpr float kStepSeconds = 1.0f / 10.0f;

// Settings for a windowed run in kWindow that keeps a stored size above the desktop's.
std::string entries(bool developer)
{
    return test::glWindowEntries(static_cast<int>(kWindow.Width), static_cast<int>(kWindow.Height))
           + "<bool name=\"Graphics_IgnoreDesktopResolution\" value=\"true\" />\n"
           + (developer ? "<bool name=\"Debug_DeveloperTools\" value=\"true\" />\n" : "");
}

void startAtMainMenu(const std::filesystem::path& settings, bool developer)
{
    ASSERT_EQ(test::startGlGame(settings.string(), entries(developer), kStepSeconds), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0))
        << game.getLevelManager()->getLevelPath().c_str();
    ASSERT_TRUE(updateUntil(promptShown, 10.0)) << "the start prompt shows once no fade runs";
    test::press(irr::KEY_RETURN);
    ASSERT_TRUE(becomesActive<MainMenuScreen>()) << "confirm opens the main menu";
}

OptionsScreen* openOptionsFromMainMenu()
{
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    choose(menu, menu->getOptionsEntry());
    EXPECT_TRUE(becomesActive<OptionsScreen>());
    return activeAs<OptionsScreen>();
}

// Leaves the page on top with the back key and waits for the options menu to be in front.
void backToOptions()
{
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<OptionsScreen>()) << (active() ? active()->getName() : "no screen");
}

// Opens the page of the entry and answers it, in front and shown.
template <class T>
T* openPage(irr::s32 entryId)
{
    OptionsScreen* options = activeAs<OptionsScreen>();
    EXPECT_NE(options, nullptr);
    if (!options)
        return nullptr;
    choose(options, options->findEntry(entryId));
    EXPECT_TRUE(becomesActive<T>()) << entryId;
    return activeAs<T>();
}

// Every page of the menu opens with rows and gives way to the menu again.
void visitEveryPage()
{
    ASSERT_NE(openPage<GameOptionsScreen>(OptionsScreen::kGameId), nullptr);
    EXPECT_GT(activeAs<GameOptionsScreen>()->getRowCount(), 3);
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    ASSERT_NE(openPage<DisplayOptionsScreen>(OptionsScreen::kDisplayId), nullptr);
    EXPECT_EQ(activeAs<DisplayOptionsScreen>()->getRowCount(), 6);
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    ASSERT_NE(openPage<AdvancedGraphicsScreen>(OptionsScreen::kAdvancedId), nullptr);
    EXPECT_EQ(activeAs<AdvancedGraphicsScreen>()->getRowCount(), 6);
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    ASSERT_NE(openPage<ControlsScreen>(OptionsScreen::kControlsId), nullptr);
    EXPECT_EQ(activeAs<ControlsScreen>()->getRowCount(), 12);
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    ASSERT_NE(openPage<AudioOptionsScreen>(OptionsScreen::kAudioId), nullptr);
    EXPECT_EQ(activeAs<AudioOptionsScreen>()->getRowCount(), 5);
    ASSERT_NO_FATAL_FAILURE(backToOptions());
}

// The game's window as the X server has it: the size the player sees.
irr::core::dimension2du windowSize()
{
    const irr::video::SExposedVideoData data = game.getVideoDriver()->getExposedVideoData();
    XWindowAttributes attributes{};
    if (!data.OpenGLLinux.X11Display
        || !XGetWindowAttributes(static_cast<Display*>(data.OpenGLLinux.X11Display),
                                 static_cast<Window>(data.OpenGLLinux.X11Window), &attributes))
        return {0, 0};
    return {static_cast<irr::u32>(attributes.width), static_cast<irr::u32>(attributes.height)};
}

// On the display page: the resolution row opens the list, whose first entry (1024 x 768) is
// chosen. Live: the window takes it at once and the menus come back made again; otherwise the
// same page comes back. page answers the page in front once it is shown.
void chooseFirstResolution(DisplayOptionsScreen*& page, bool live)
{
    DisplayOptionsScreen* display = activeAs<DisplayOptionsScreen>();
    ASSERT_NE(display, nullptr);
    display->setFocusedElement(display->getResolutionRow());
    wait(0.1);
    test::press(irr::KEY_RIGHT);
    ASSERT_TRUE(becomesActive<ResolutionListScreen>());
    ResolutionListScreen* list = activeAs<ResolutionListScreen>();
    ASSERT_GT(list->getOptionCount(), 1);
    ASSERT_EQ(display->getResolutionList().front(), (irr::u64(768) << 32) | 1024u);
    // Held, so that the page made again cannot take the old one's address.
    display->grab();
    choose(list, list->getOption(0));
    const bool back = updateUntil(
        [display, live] {
            auto* shown = activeAs<DisplayOptionsScreen>();
            return shown && (shown != display) == live && shown->isShown();
        },
        30.0);
    display->drop();
    ASSERT_TRUE(back) << (live ? "a new display page comes to the front" : "the page comes back");
    page = activeAs<DisplayOptionsScreen>();
    EXPECT_EQ(page->getResolutionRow()->getIndex(), 0);
}

// After a live switch to the size, a tick later: the window, the driver, the run state, the
// render targets and the camera have it; the new page covers the window with its resolution row
// focused on the size, over an options menu of the same mode, and needs no restart.
void expectLiveSize(DisplayOptionsScreen* page, irr::core::dimension2du size, bool frontEnd)
{
    frame();
    EXPECT_EQ(windowSize(), size);
    EXPECT_EQ(game.getVideoDriver()->getScreenSize(), size);
    EXPECT_EQ(game.getScreenSize(), size);
    irr::video::ITexture* scene = game.getEffectHandler()->getTarget("screenRTT");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSize(), size);
    EXPECT_FLOAT_EQ(game.getSceneManager()->getActiveCamera()->getAspectRatio(),
                    static_cast<float>(size.Width) / static_cast<float>(size.Height));
    EXPECT_EQ(page->getAbsolutePosition(), irr::core::recti(0, 0, static_cast<irr::s32>(size.Width),
                                                            static_cast<irr::s32>(size.Height)));
    EXPECT_EQ(page->getFocusedElement(), page->getResolutionRow());
    EXPECT_EQ(page->getResolutionRow()->getIndex(), 0);
    EXPECT_EQ(page->isFrontEnd(), frontEnd);
    EXPECT_FALSE(page->needsRestart());
    const std::vector<GUIScreen*>& stack = game.getScreenManager()->getStack(0);
    ASSERT_GE(stack.size(), 3u);
    auto* options = dynamic_cast<OptionsScreen*>(stack[1]);
    ASSERT_NE(options, nullptr) << "the options menu waits under the page";
    EXPECT_EQ(options->isFrontEnd(), frontEnd);
    if (frontEnd)
        EXPECT_NE(dynamic_cast<MainMenuScreen*>(stack[2]), nullptr);
    else
        EXPECT_NE(dynamic_cast<PauseScreen*>(stack[2]), nullptr);
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_ScreenWidth"), static_cast<int>(size.Width));
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_ScreenHeight"), static_cast<int>(size.Height));
    EXPECT_FALSE(game.isRestartRequested());
}

// Fullscreen on or off, chosen with the keys on the page's row.
void switchFullscreen(DisplayOptionsScreen* page, bool on)
{
    page->setFocusedElement(page->getFullscreenRow());
    wait(0.1);
    test::press(on ? irr::KEY_RIGHT : irr::KEY_LEFT);
    EXPECT_EQ(page->getFullscreenRow()->getValue(), on ? 1 : 0);
}

GUIRemapButton* headingOf(KeyRemapScreen* page, irr::s32 action)
{
    for (irr::s32 i = 0; i < page->getOptionCount(); ++i)
        if (auto* heading = dynamic_cast<GUIRemapButton*>(page->getOption(i));
            heading && heading->getActionIndex() == action)
            return heading;
    return nullptr;
}

bool jumpsOn(irr::EKEY_CODE key)
{
    InputManager* input = InputManager::getInstance();
    InputActionMap* map = input ? input->getActionMap(0, 0) : nullptr;
    if (!map)
        return false;
    for (irr::u32 i = 0; i < map->getBindingCount(InputActionMap::JUMP); ++i) {
        const InputBinding* binding = map->getBinding(InputActionMap::JUMP, i);
        if (binding && binding->valid && binding->device == static_cast<InputDevice*>(input->getKeyboard())
            && binding->buttonIndex == static_cast<irr::s32>(key))
            return true;
    }
    return false;
}

class OptionsGlTest : public test::MenuGlTest
{
protected:
    void TearDown() override
    {
        MainMenuScreen::setReopenOptionsAfterRestart(false);
        test::MenuGlTest::TearDown();
    }
};

TEST_F(OptionsGlTest, FromTheMainMenuASizeAppliesAtOnceAndTheChoicesSurviveTheRestart)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings, false));
    // Without developer mode the overlay's keys do nothing and no debug entry shows.
    shiftPause();
    OptionsScreen* options = openOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isFrontEnd());
    EXPECT_EQ(options->getOptionCount(), 6) << "five pages and the reset";
    EXPECT_EQ(options->findEntry(OptionsScreen::kDebugId), nullptr);
    ASSERT_NO_FATAL_FAILURE(visitEveryPage());

    // The master volume follows the slider at once, and the file holds it once the page goes.
    AudioOptionsScreen* audio = openPage<AudioOptionsScreen>(OptionsScreen::kAudioId);
    ASSERT_NE(audio, nullptr);
    auto* master = dynamic_cast<GUIOptionSlider*>(audio->getRow(0));
    ASSERT_NE(master, nullptr);
    audio->setFocusedElement(master);
    wait(0.1);
    test::press(irr::KEY_LEFT);
    test::press(irr::KEY_LEFT);
    EXPECT_EQ(master->getValue(), 98);
    EXPECT_FLOAT_EQ(SoundManager::getInstance()->getMasterVolume(), 0.98f) << "heard while the page is open";
    keepFrame(m_shots, "OPTIONS_FRAME");
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    EXPECT_EQ(Settings::getInstance()->getInt("Audio_VolumeMaster"), 98);

    // Jump gets K on the key-remap page, opened from the controls page.
    ControlsScreen* controls = openPage<ControlsScreen>(OptionsScreen::kControlsId);
    ASSERT_NE(controls, nullptr);
    choose(controls, controls->getRow(0));
    ASSERT_TRUE(becomesActive<KeyRemapScreen>());
    KeyRemapScreen* remap = activeAs<KeyRemapScreen>();
    EXPECT_FALSE(jumpsOn(irr::KEY_KEY_K));
    choose(remap, headingOf(remap, InputActionMap::JUMP));
    ASSERT_TRUE(remap->isCapturing()) << "the heading's new row waits for a key";
    // The row settles for a few frames before it listens, and again after it has its key.
    test::frames(10);
    test::press(irr::KEY_KEY_K);
    test::frames(10);
    EXPECT_FALSE(remap->isCapturing());
    EXPECT_TRUE(jumpsOn(irr::KEY_KEY_K));
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<ControlsScreen>());
    ASSERT_NO_FATAL_FAILURE(backToOptions());

    // Another window size applies at once; the page comes back made at it.
    ASSERT_NE(openPage<DisplayOptionsScreen>(OptionsScreen::kDisplayId), nullptr);
    DisplayOptionsScreen* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseFirstResolution(display, true));
    ASSERT_NO_FATAL_FAILURE(expectLiveSize(display, {1024, 768}, true));
    keepFrame(m_shots, "OPTIONS_RESIZED_FRAME");

    // Fullscreen needs a new device: leaving the page restarts the game.
    ASSERT_NO_FATAL_FAILURE(switchFullscreen(display, true));
    EXPECT_TRUE(display->needsRestart());
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(updateUntil([] { return game.isRestartRequested(); }, 30.0));
    EXPECT_TRUE(MainMenuScreen::getReopenOptionsAfterRestart());

    // The program's loop: the run ends and the game starts again in the same process.
    game.shutdown();
    ASSERT_EQ(game.init(), 0);
    game.getGameTimer()->setInterval(0.0f);
    ASSERT_TRUE(becomesActive<OptionsScreen>(30.0)) << "the restart comes back into the options";
    EXPECT_FALSE(MainMenuScreen::getReopenOptionsAfterRestart());
    EXPECT_TRUE(activeAs<OptionsScreen>()->isFrontEnd());
    EXPECT_EQ(game.getFullscreenMode(), 1);
    // Fullscreen covers the desktop (the test display's 1280 x 720) and draws the scene at the
    // chosen size.
    EXPECT_EQ(game.getVideoDriver()->getScreenSize(), irr::core::dimension2du(1280, 720));
    EXPECT_EQ(game.getEffectHandler()->getRenderSize(), irr::core::dimension2du(1024, 768));
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_ScreenWidth"), 1024);
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_ScreenHeight"), 768);
    EXPECT_EQ(Settings::getInstance()->getInt("Audio_VolumeMaster"), 98);
    EXPECT_FLOAT_EQ(SoundManager::getInstance()->getMasterVolume(), 0.98f);
    EXPECT_TRUE(jumpsOn(irr::KEY_KEY_K)) << "the remapped key came back from the player's file";
}

TEST_F(OptionsGlTest, DuringPlayTheGrassRebuildsASizeAppliesAtOnceAndFullscreenWaitsBehindANotice)
{
    ASSERT_EQ(test::startGlGame(m_settings.string(), entries(false), kStepSeconds), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    game.getScreenManager()->clearAllStacks();
    ASSERT_TRUE(test::enterLevel(kMeadow, 120.0));
    ASSERT_TRUE(updateUntil(
        [] {
            if (!settledIn(kMeadow) || GrassObject::registry().empty())
                return false;
            for (GrassObject* grass : GrassObject::registry())
                if (!grass->isBuilt() || grass->isBuildPending())
                    return false;
            return true;
        },
        120.0));
    wait(0.5);

    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<PauseScreen>());
    PauseScreen* pause = activeAs<PauseScreen>();
    choose(pause, pause->getEntry(PauseScreen::kOptionsText));
    ASSERT_TRUE(becomesActive<OptionsScreen>());
    OptionsScreen* options = activeAs<OptionsScreen>();
    EXPECT_FALSE(options->isFrontEnd());
    EXPECT_EQ(options->getOptionCount(), 5) << "no reset during play";
    ASSERT_NO_FATAL_FAILURE(visitEveryPage());

    // The grass row from quality 3: 4 rebuilds, off rebuilds nothing, 4 and 3 again rebuild once
    // each.
    AdvancedGraphicsScreen* advanced = openPage<AdvancedGraphicsScreen>(OptionsScreen::kAdvancedId);
    ASSERT_NE(advanced, nullptr);
    GUIOptionCycle* grassRow = advanced->getGrassRow();
    ASSERT_EQ(grassRow->getValue(), 3);
    const std::vector<GrassObject*> grass = GrassObject::registry();
    auto builds = [&grass] {
        irr::u32 sum = 0;
        for (GrassObject* object : grass)
            sum += object->getBuildCount();
        return sum;
    };
    advanced->setFocusedElement(grassRow);
    wait(0.1);
    struct Step
    {
        irr::EKEY_CODE key;
        irr::s32 quality;
        irr::u32 rebuilds; // per grass object
    };
    for (const Step& step : {Step{irr::KEY_RIGHT, 4, 1}, Step{irr::KEY_RIGHT, 0, 0}, Step{irr::KEY_LEFT, 4, 1},
                             Step{irr::KEY_LEFT, 3, 1}}) {
        const irr::u32 before = builds();
        test::press(step.key);
        EXPECT_EQ(grassRow->getValue(), step.quality);
        EXPECT_EQ(GrassObject::grassQuality, step.quality);
        EXPECT_EQ(builds() - before, step.rebuilds * static_cast<irr::u32>(grass.size())) << "quality " << step.quality;
    }
    ASSERT_NO_FATAL_FAILURE(backToOptions());
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_GrassQuality"), 3);

    // Fullscreen during play needs a new device, and a size chosen with it waits for it: the
    // notice says they wait for the next start.
    DisplayOptionsScreen* display = openPage<DisplayOptionsScreen>(OptionsScreen::kDisplayId);
    ASSERT_NE(display, nullptr);
    ASSERT_NO_FATAL_FAILURE(switchFullscreen(display, true));
    ASSERT_NO_FATAL_FAILURE(chooseFirstResolution(display, false));
    EXPECT_TRUE(display->needsRestart());
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(updateUntil(
        [] {
            auto* notice = activeAs<NoticeDialogBox>();
            return notice && notice->getID() == DisplayOptionsScreen::kRestartNoticeText && notice->isShown();
        },
        30.0));
    test::press(irr::KEY_RETURN);
    ASSERT_TRUE(becomesActive<OptionsScreen>()) << "the notice's one option takes the page away";
    EXPECT_EQ(Settings::getInstance()->getInt("Graphics_ScreenWidth"), 1024);
    EXPECT_EQ(windowSize(), kWindow);
    EXPECT_FALSE(game.isRestartRequested());

    // Fullscreen off again, the size applies at once, over the pause menu.
    display = openPage<DisplayOptionsScreen>(OptionsScreen::kDisplayId);
    ASSERT_NE(display, nullptr);
    ASSERT_NO_FATAL_FAILURE(switchFullscreen(display, false));
    ASSERT_NO_FATAL_FAILURE(chooseFirstResolution(display, true));
    ASSERT_NO_FATAL_FAILURE(expectLiveSize(display, {1024, 768}, false));
    keepFrame(m_shots, "OPTIONS_PLAY_RESIZED_FRAME");
    EXPECT_TRUE(settledIn(kMeadow));
}

TEST_F(OptionsGlTest, ADeveloperWithTheOverlayFillsTheSlotAndFiresTheExposedTrigger)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(m_settings, true));
    OptionsScreen* options = openOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->findEntry(OptionsScreen::kDebugId), nullptr) << "the overlay is off";
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<MainMenuScreen>());

    shiftPause();
    ASSERT_TRUE(runState().developerOverlay);
    options = openOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getOptionCount(), 7);
    DebugMenuScreen* debug = openPage<DebugMenuScreen>(OptionsScreen::kDebugId);
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(debug->getRowCount(), DebugMenuScreen::kFixedRowCount + 1) << "the background level's bell";
    auto* bell = dynamic_cast<GUIMenuButton*>(debug->getRow(DebugMenuScreen::kFixedRowCount));
    ASSERT_NE(bell, nullptr);
    EXPECT_STREQ(bell->getText(), L"Ring The Moon Bell");

    SaveManager* saves = game.getLevelManager()->getSaveManager();
    const char* strawberry = "Content/Definitions/Bugs/Strawberry.xml";
    EXPECT_EQ(saves->getInventoryCount(strawberry), 0);
    choose(debug, debug->getRow(1));
    EXPECT_EQ(saves->getInventoryCount(strawberry), 99) << "Max Out Inventory";
    EXPECT_EQ(saves->getInventoryCount("Content/Definitions/Tools/ZorbsScope.xml"), 1);

    AttributeSet* save = saves->getCategory(SC_Save);
    ASSERT_NE(save, nullptr);
    choose(debug, bell);
    EXPECT_EQ(save->getAttributeAsInt("MoonBellRings"), 1) << "the trigger's row fires it";
    keepFrame(m_shots, "OPTIONS_DEBUG_FRAME");
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(becomesActive<OptionsScreen>());
}

} // namespace
