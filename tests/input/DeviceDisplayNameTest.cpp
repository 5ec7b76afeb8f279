/*
 * Checks that a device's display name follows the current language while its plain name stays
 * fixed. A small language folder written to a temporary directory gives texts for the keyboard and
 * the gamepad only, so the joystick and touch devices show the fallback to the plain name.
 */
#include "core/language/LanguageManager.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/TouchDevice.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceDisplayNameTest, PromptsNameDevicesInThePlayersLanguage)
{
    KeyboardDevice keyboard;
    GamepadDevice gamepad;
    JoystickDevice joystick;
    TouchDevice touch;
    // Without a language every device shows its plain name.
    EXPECT_EQ(keyboard.getDisplayName(), irr::core::stringw(L"Keyboard"));
    EXPECT_EQ(gamepad.getDisplayName(), irr::core::stringw(L"Gamepad"));

    test::TempDir tmp;
    tmp.write("Language/Languages.xml", R"(<Languages><Language folderName="English" locale="English"/></Languages>)");
    tmp.write("Language/English/StringLiterals.xml", R"(<StringLiterals>
  <StringLiteral id="76" text="Keys and Mouse"/>
  <StringLiteral id="250" text="Controller"/>
</StringLiterals>)");
    LanguageManager languages(tmp.file("Language/Languages.xml").c_str());
    // The names change on devices that already exist, so the text is looked up at the call, not at
    // construction.
    LanguageManager::setInstance(&languages);
    EXPECT_EQ(keyboard.getDisplayName(), irr::core::stringw(L"Keys and Mouse"));
    EXPECT_EQ(gamepad.getDisplayName(), irr::core::stringw(L"Controller"));
    EXPECT_EQ(joystick.getDisplayName(), irr::core::stringw(L"Joystick")); // no text for it
    EXPECT_EQ(touch.getDisplayName(), irr::core::stringw(L"Touch"));
    EXPECT_EQ(keyboard.getName(), irr::core::stringw(L"Keyboard")); // files keep the plain name
    // The manager is a local, so the shared instance is cleared before it goes out of scope.
    LanguageManager::setInstance(nullptr);
}

} // namespace
