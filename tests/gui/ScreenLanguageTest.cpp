// The screens' fonts come from the LanguageManager and follow its reloads; the list of
// screens and the safe-area queries of the ScreenManager.
#include "GUIFixture.h"

#include "common/QuietDevice.h"
#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/language/LanguageManager.h"
#include "core/platform/Platform.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIMenuScreen.h"
#include "gui/GUIOptionCycle.h"
#include "gui/PauseScreen.h"
#include "gui/font/CGUITTFont.h"

#include <IGUIButton.h>
#include <IGUIFont.h>
#include <IGUISkin.h>
#include <IGUIStaticText.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <memory>

using irr::core::recti;

namespace {

using test::quietDevice;

// Runs the tests on a loaded Settings and LanguageManager, so the fonts compared here are the ones
// the languages made. Settings, languages and screens are built in that order because the later
// ones draw on the earlier, and TearDown takes them down in reverse.
class ScreenLanguageTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // Points the settings at this test's temporary folder. It has to come before load, or the
        // file in the usual folder would be used.
        setSettingsFolderOverride(m_tmp.file("Settings"));
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        m_settings->setTemporaryDeviceCreator(quietDevice);
        testing::internal::CaptureStdout();
        m_settings->load(false);
        testing::internal::GetCapturedStdout();
        Settings::setInstance(m_settings.get());
        // Set before the LanguageManager is made, so the first fonts are the English ones; the
        // reload test changes this same setting.
        m_settings->setString("Game_Language", L"English");
        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
        // Made again now that the languages exist, as the Game's start-up order has it.
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        m_screens->createLevelScreens();
    }
    void TearDown() override
    {
        // The screens go first because they still use the languages' fonts. Below, the instance
        // pointer is cleared before the object it points to is destroyed.
        m_screens.reset();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        languageServices() = LanguageServices();
        // The caches are emptied only once the screens and languages that used their fonts are
        // gone, and before the base fixture's own teardown.
        CGUITTFont::destroyFontCaches();
        Settings::setInstance(nullptr);
        m_settings.reset();
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // Asks the manager at each call, so after a reload it gives the new font, which can be
    // compared with a pointer kept from before.
    irr::gui::IGUIFont* font(const char* key) { return m_languages->getFont(key); }

    test::TempDir m_tmp;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<LanguageManager> m_languages;
};

// A tiny screen under the root that counts the language changes it is told of. The tests drop the
// creation reference right away and go on using the pointer, which is valid as long as the root
// holds the screen.
class LanguageProbeScreen : public GUIScreen
{
public:
    explicit LanguageProbeScreen(irr::gui::IGUIEnvironment* env)
        : GUIScreen(env, env->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1))
    {}
    void onLanguageChanged() override { ++changes; }
    int changes = 0;
};

irr::s32 lineHeight(irr::gui::IGUIFont* font) { return static_cast<irr::s32>(font->getDimension(L"A").Height); }

TEST_F(ScreenLanguageTest, SkinPromptsAndPauseTextsUseTheLanguagesFonts)
{
    irr::gui::IGUISkin* skin = env()->getSkin();
    // Without this check, missing fonts could let the pointer comparisons below pass as null
    // against null.
    ASSERT_NE(font("MenuSmall"), nullptr);
    EXPECT_EQ(skin->getFont(), font(ScreenManager::kSkinFontKey));
    EXPECT_EQ(skin->getFont()->getType(), irr::gui::EGFT_CUSTOM);
    EXPECT_EQ(skin->getSize(irr::gui::EGDS_BUTTON_HEIGHT), 30);
    EXPECT_EQ(skin->getSize(irr::gui::EGDS_MESSAGE_BOX_WIDTH), 500);

    auto* screen = new LanguageProbeScreen(env());
    screen->drop();
    EXPECT_EQ(screen->getNamedFont("MenuMedium"), font("MenuMedium"));
    // An unknown name and a null name both give null, not a fallback font.
    EXPECT_EQ(screen->getNamedFont("NoSuchFont"), nullptr);
    EXPECT_EQ(screen->getNamedFont(nullptr), nullptr);
    screen->createBackButton();
    GUIMenuButton* back = screen->getBackButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLabelText()->getMainFont(), font("MenuMedium"));
    // The button is exactly one line of text high, so its height follows the font.
    EXPECT_EQ(back->getRelativePosition().getHeight(), lineHeight(font("MenuMedium")));

    auto* pause = dynamic_cast<PauseScreen*>(m_screens->getPauseScreen());
    ASSERT_NE(pause, nullptr);
    GUIFreeTypeText* title = pause->getTitleText();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getMainFont(), font("CharacterLarge"));
    EXPECT_STREQ(title->getText(), L"Paused");

    // Above 1080 lines the skin's sizes double.
    runState().screenHeight = 1440;
    // Sets the skin's sizes again from the changed height: at 1440 lines the button height of 30
    // becomes 60.
    m_screens->applySkinFont();
    EXPECT_EQ(skin->getSize(irr::gui::EGDS_BUTTON_HEIGHT), 60);
    EXPECT_EQ(skin->getSize(irr::gui::EGDS_SCROLLBAR_SIZE), 28);
    runState().screenHeight = 720;
}

TEST_F(ScreenLanguageTest, AReloadGivesEveryLivingScreenTheNewLanguagesFonts)
{
    auto* screen = new LanguageProbeScreen(env());
    screen->drop();
    screen->createBackButton();
    auto* gone = new LanguageProbeScreen(env());
    // This gives up the root's reference and the drop below gives up the creation reference, so
    // the screen dies before the reload. A handler left behind would then be called on a destroyed
    // object.
    gone->remove();
    gone->drop(); // destroyed: its handler must have left with it
    irr::gui::IGUIFont* englishMenu = font("MenuSmall");

    m_settings->setString("Game_Language", L"Russian");
    m_languages->reload();
    // The Russian sizes differ, so these are other fonts.
    ASSERT_NE(font("MenuSmall"), englishMenu);
    // Exactly one call for one reload; a handler registered twice would make it 2.
    EXPECT_EQ(screen->changes, 1);
    EXPECT_EQ(env()->getSkin()->getFont(), font("MenuSmall"));
    EXPECT_EQ(screen->getBackButton()->getLabelText()->getMainFont(), font("MenuMedium"));
    // The texts and the entries speak the new language; the pause menu was built again.
    auto* pause = dynamic_cast<PauseScreen*>(m_screens->getPauseScreen());
    // A failed cast turns into a null entry, which the assertion below reports instead of
    // crashing.
    GUIMenuButton* resume = pause ? pause->getEntry(PauseScreen::kResumeText) : nullptr;
    ASSERT_NE(resume, nullptr);
    EXPECT_STREQ(resume->getLabelText()->getText(), L"Продолжить");
    EXPECT_TRUE(resume->isVisible());
    EXPECT_STREQ(pause->getTitleText()->getText(), L"Пауза");
}

TEST_F(ScreenLanguageTest, EveryLivingScreenIsListedOnce)
{
    // A reference to the live list, not a copy, so the checks below see screens come and go.
    const std::vector<GUIScreen*>& screens = GUIScreen::getAllScreens();
    const std::size_t before = screens.size();
    auto* first = new LanguageProbeScreen(env());
    auto* second = new LanguageProbeScreen(env());
    ASSERT_EQ(screens.size(), before + 2);
    EXPECT_EQ(screens[before], first);
    EXPECT_EQ(screens[before + 1], second);
    // Detaching takes the screen off the list at once, and a second call must change nothing. The
    // element itself lives on, so it still needs the remove and drop below.
    first->detach();
    first->detach();
    EXPECT_EQ(std::count(screens.begin(), screens.end(), first), 0);
    // The gap closes: if before is 5, the second screen moves from index 6 to 5.
    EXPECT_EQ(screens[before], second);
    first->remove();
    first->drop();
    second->remove();
    second->drop();
    EXPECT_EQ(screens.size(), before);
}

// A console whose safe area is narrower than the desktop's.
// A centred menu with nothing but its title.
struct TitledMenu : GUIMenuScreen
{
    explicit TitledMenu(irr::gui::IGUIEnvironment* env) : GUIMenuScreen(nullptr, env, false, false, 600) {}
    void open() override { createLayout(0); }
    void back(irr::gui::IGUIElement*) override {}
};

TEST_F(ScreenLanguageTest, ATwoLineTitleKeepsItsLinesAFixedHeightApart)
{
    auto* screen = new TitledMenu(env());
    screen->drop();
    screen->open();
    screen->setTitle(L"Paused");
    GUIFreeTypeText* title = screen->getTitleText();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getMainFont(), font("CharacterLarge"));
    // Measured with one line, since this is what the last line adds to the height of a two-line
    // title.
    const irr::s32 line = title->getTextHeight();
    const irr::s32 bottom = title->getRelativePosition().LowerRightCorner.Y;

    screen->setTitle(L"Game\nPaused");
    const irr::s32 pitch = scaleToScreen(72);
    EXPECT_EQ(title->getLineSpacingHeight(), pitch);
    // The pitch counts once, from the first line to the second. With a pitch of 72 and a line of
    // 50, for example, the text is 122 high.
    EXPECT_EQ(title->getTextHeight(), pitch + line);
    // The title and its backing grow upwards to hold both lines.
    const recti r = title->getRelativePosition();
    EXPECT_EQ(r.LowerRightCorner.Y, bottom);
    EXPECT_EQ(r.getHeight(), pitch + line + screen->scaled(3));
    EXPECT_EQ(screen->getTitleBacking()->getRelativePosition().getHeight(), r.getHeight());

    // A title in a font of the caller's choosing keeps that font's own spacing.
    screen->setTitleWithFont(L"Game\nPaused", font("MenuSmall"));
    // Zero means no fixed spacing, so the pitch of the former title must not be carried over.
    EXPECT_EQ(title->getLineSpacingHeight(), 0);
}

// One margin lies below a twentieth and the other above it, so a single platform tries both sides
// of the lower limit.
class NarrowPlatform : public Platform
{
public:
    void getSafeAreaMargins(float& x, float& y) override
    {
        x = 0.025f;
        y = 0.1f;
    }
};

TEST_F(ScreenLanguageTest, OverscanAndSafeAreaFollowTheSettingAndThePlatform)
{
    // Overscan off: the whole 1280 x 720 screen.
    EXPECT_EQ(m_screens->getOverscanOffset(), irr::core::position2di(0, 0));
    EXPECT_EQ(m_screens->getSafeRect(), recti(0, 0, 1280, 720));
    // A twentieth of each side, 1280 / 20 = 64 and 720 / 20 = 36, even with overscan off.
    EXPECT_EQ(m_screens->getSafeAreaMargin(), irr::core::position2di(64, 36));
    EXPECT_EQ(m_screens->getTenthOfScreen(), irr::core::position2di(128, 72));
    EXPECT_EQ(m_screens->getNotificationContainer()->getRelativePosition(), recti(0, 0, 1280, 720));

    m_settings->setBool("Graphics_Overscan", true);
    m_screens->createScreens();
    EXPECT_EQ(m_screens->getOverscanOffset(), irr::core::position2di(64, 36));
    // The offset comes off the left, right and bottom but not the top: 1280 - 64 = 1216 and 720 -
    // 36 = 684.
    EXPECT_EQ(m_screens->getSafeRect(), recti(64, 0, 1216, 684));
    EXPECT_EQ(m_screens->getNotificationContainer()->getRelativePosition(), recti(64, 0, 1216, 684));

    // The margin never goes below a twentieth; the overscan offset takes the platform's own.
    NarrowPlatform platform;
    // Constructing the platform is enough for the manager to use it: 1280 * 0.025 = 32 and 720 *
    // 0.1 = 72.
    EXPECT_EQ(m_screens->getOverscanOffset(), irr::core::position2di(32, 72));
    // Across, 0.025 is raised to 0.05 and gives 64; down, 0.1 is above the limit and gives 72.
    EXPECT_EQ(m_screens->getSafeAreaMargin(), irr::core::position2di(64, 72));
}

} // namespace
