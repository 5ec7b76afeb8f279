// The running game's languages: made at both start-up steps, switched at run time by the
// Game_Language setting, with their TrueType fonts on the real OpenGL device.

#include "StartedConfig.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/language/LanguageManager.h"
#include "core/language/LanguageShortcuts.h"
#include "gui/font/CGUITTFont.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GameLanguageGlTest, LanguagesAndFontsSwitchWhileTheGameRuns)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);

    struct Probe
    {
        int ticks = 0;
        int reloads = 0;
        bool managerShared = false;
        std::wstring inputKey, englishText, russianText, afterBadValue;
        CGUITTFont* englishFont = nullptr;
        CGUITTFont* russianFont = nullptr;
        irr::u32 russianSize = 0;
        std::wstring emojiKey;
        void onReloaded() { ++reloads; }
        void onTick()
        {
            if (++ticks != 2)
                return;
            LanguageManager* languages = game.getLanguageManager();
            managerShared = languages && LanguageManager::getInstance() == languages;
            if (!managerShared)
                return;
            languages->languageReloaded.addHandler(this, &Probe::onReloaded);
            inputKey = getLocalizedText(L"$InputPauseGame");
            emojiKey = getLocalizedText(L"$EmojiAngry");
            englishText = getStringLiteral(3);
            englishFont = static_cast<CGUITTFont*>(languages->getFont("MenuSmall"));
            game.getSettings()->setString("Game_Language", L"russian"); // any letter case
            russianText = getStringLiteral(3);
            russianFont = static_cast<CGUITTFont*>(languages->getFont("MenuSmall"));
            russianSize = russianFont ? russianFont->getPixelSize() : 0;
            if (russianFont)
                russianFont->draw(getStringLiteral(8), irr::core::recti(0, 0, 800, 100),
                                  irr::video::SColor(255, 255, 255, 255));
            game.getSettings()->setString("Game_Language", L"../English");
            afterBadValue = getStringLiteral(3);

            // Escape pauses now; the run ends by a quit request.
            game.requestQuit();
        }
    } probe;
    runState().tick.addHandler(&probe, &Probe::onTick);

    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    runState().tick.clear();
    setSettingsFolderOverride("");

    ASSERT_TRUE(probe.managerShared);
    EXPECT_EQ(probe.inputKey, L"/i[Pause Game]/i"); // the second manager has the action keys
    EXPECT_EQ(probe.emojiKey, L"/e[Angry]/e");      // from the shipped sticker definitions
    EXPECT_EQ(probe.englishText, L"User levels");
    EXPECT_EQ(probe.russianText, L"Уровни игроков");
    EXPECT_EQ(probe.afterBadValue, L"User levels"); // an unlisted folder falls back to the first
    EXPECT_EQ(probe.reloads, 2);
    ASSERT_NE(probe.englishFont, nullptr);
    EXPECT_NE(probe.russianFont, nullptr);
    EXPECT_NE(probe.russianSize, 0u);
    EXPECT_EQ(LanguageManager::getInstance(), nullptr); // gone with the shutdown
    EXPECT_FALSE(CGUITTFont::isLibraryInitialised());
}

} // namespace
