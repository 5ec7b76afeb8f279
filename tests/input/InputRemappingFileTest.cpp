/*
 * Checks how the action map is built from the shipped controls and the player's
 * InputRemapping.xml, and how it is written back. Most tests write a user file, call restart() so
 * that a fresh manager loads it, then look at the bindings, the captured warnings or the saved
 * text. The shipped file supplies the actions, while a readable user file supplies the bindings
 * for them. A file that can't be read must leave the defaults in force and the player's file
 * untouched.
 */
#include "InputFixture.h"

#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The written file as UTF-8 (the game writes UTF-16LE with a byte-order mark).
std::string decodeUtf16(const std::string& bytes)
{
    // Starts at 2 to step over the byte-order mark, then joins two bytes at a time, low byte
    // first: 4A 00 gives 0x4A, 'J'. Units from 0x80 up become '?', so only ASCII text can be
    // searched for in the result. Input of fewer than four bytes gives an empty string, and an odd
    // last byte is dropped.
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class RemappingTest : public test::InputTest
{
protected:
    std::string userFile() const { return tmp().file("Settings/InputRemapping.xml"); }
    // Changes the file only; the running map keeps its bindings until restart() loads them.
    void writeUserFile(const std::string& text) const { tmp().write("Settings/InputRemapping.xml", text); }
    std::string readUserFile() const { return decodeUtf16(test::TempDir::read(userFile())); }
    irr::s32 action(const char* name) { return map().findAction(name); }
};

TEST_F(RemappingTest, RemappedKeySurvivesARestart)
{
    EXPECT_FALSE(std::filesystem::exists(userFile())); // nothing written until a remap
    const irr::s32 jump = InputActionMap::JUMP;
    // An invalid binding is left out of the saved file. Jump starts with three bindings, loses
    // Space and gains J, which is why three are counted after the restart.
    map().getBinding(jump, 0)->valid = false; // the key-remap screen drops the old key
    map().addBinding(jump, InputBinding(&keyboard(), 0, irr::KEY_KEY_J));
    ASSERT_TRUE(map().save());

    const std::string bytes = test::TempDir::read(userFile());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    for (const auto& entry : std::filesystem::directory_iterator(tmp().file("Settings")))
        EXPECT_EQ(entry.path().extension(), ".xml") << entry.path(); // no temporary file left

    restart();
    // Both keys go down, so the press alone does not tell them apart; the buttonIndex check below
    // ties Jump to J.
    key(irr::KEY_KEY_J, true);
    key(irr::KEY_SPACE, true);
    beginTick();
    EXPECT_TRUE(map().wasActionPressed(jump));
    ASSERT_NE(map().findBinding(jump, &keyboard()), nullptr);
    EXPECT_EQ(map().findBinding(jump, &keyboard())->buttonIndex, irr::KEY_KEY_J);
    EXPECT_EQ(map().getBindingCount(jump), 3u); // the pad's and the joystick's stay
    endTick();
    // Other actions kept their defaults.
    EXPECT_EQ(map().getBindingCount(InputActionMap::WALK_FORWARD), 3u);
}

TEST_F(RemappingTest, UserFileGivesBindingsAndDefaultsGiveActions)
{
    // Five lines name Jump and three of them become bindings: the gamepad's Y, the keyboard's Q
    // and KEY_NOPE, which is kept with index -1. The line without a device and the one with an
    // unknown device are dropped, as is the line without an action. The second line also shows
    // that attribute, action and device names match in either case.
    writeUserFile(
        "<?xml version=\"1.0\"?>\n<InputMapping version=\"1\">\n"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"GAMEPAD\" buttonName=\"GAMEPAD_Y\" />\n"
        "<ButtonMapping ACTIONNAME=\"jump\" deviceName=\"keyboard\" buttonName=\"KEY_KEY_Q\" multiplier=\"-1\" />\n"
        "<ButtonMapping actionName=\"Jump\" buttonName=\"KEY_KEY_W\" />\n"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"Trackball\" buttonName=\"KEY_KEY_W\" />\n"
        "<ButtonMapping deviceName=\"Keyboard\" buttonName=\"KEY_KEY_W\" />\n"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonName=\"KEY_NOPE\" />\n"
        "<ButtonMapping actionName=\"Dodge\" deviceName=\"Keyboard\" buttonIndex=\"71\" />\n"
        "</InputMapping>\n");
    restart();
    EXPECT_GE(action("Scope UI"), 0);
    EXPECT_STREQ(map().getActionCategories(InputActionMap::WALK_FORWARD), "Movement");
    // The user's file replaces the default bindings as a whole, not action by action. Walk Forward
    // isn't mentioned in it and so ends with none, though the action and its category are still
    // there.
    EXPECT_EQ(map().getBindingCount(InputActionMap::WALK_FORWARD), 0u);
    ASSERT_EQ(map().getBindingCount(InputActionMap::JUMP), 3u);
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 0)->device, static_cast<InputDevice*>(m_input->getGamepad()));
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 0)->buttonIndex, 13);
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 1)->multiplier, -1.0f);
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 2)->buttonIndex, -1); // a name the keyboard does not know
    // A name only the user's file knows becomes an action after the defaults' ones.
    ASSERT_GT(action("Dodge"), action("Cycle Trap Down"));
    EXPECT_EQ(map().getBinding(action("Dodge"), 0)->buttonIndex, 71);
    EXPECT_TRUE(map().getBinding(action("Dodge"), 0)->indexGiven);
}

TEST_F(RemappingTest, WrittenFileKeepsIndicesNamesAndMultipliers)
{
    // The three bindings cover the forms a line can take: a bare index, a name with a multiplier,
    // and a name with a scheme index. What was given as an index is written as an index, and a
    // multiplier of 1 is left out on writing.
    writeUserFile(
        "<InputMapping version=\"1\">"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonIndex=\"71\" />"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonName=\"KEY_KEY_H\" multiplier=\"-1.0\" />"
        "<ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonName=\"KEY_KEY_I\" multiplier=\"1.0\" "
        "schemeIndex=\"2\" />"
        "</InputMapping>");
    restart();
    ASSERT_TRUE(map().save());
    const std::string text = readUserFile();
    EXPECT_NE(text.find("<InputMapping version=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonIndex=\"71\" />"),
              std::string::npos);
    EXPECT_NE(text.find("buttonName=\"KEY_KEY_H\" multiplier=\"-1.000000\" />"), std::string::npos);
    EXPECT_NE(text.find("schemeIndex=\"2\" buttonName=\"KEY_KEY_I\" />"), std::string::npos);
    EXPECT_EQ(text.find("KEY_KEY_G"), std::string::npos); // index 71 stays an index
    // One comment for every slot, also past the last action.
    EXPECT_EQ(countOf(text, "<!--"), 100u);
    EXPECT_NE(text.find("<!-- Pause Game -->"), std::string::npos);
    // Slots from the action count up to 100 are written as invalid, so with 60 actions there would
    // be 40 such comments. The unnamed entry counts as an action and gets a blank comment instead.
    EXPECT_EQ(countOf(text, "<!-- INVALID ACTION -->"), 100u - map().getActionCount());
    EXPECT_EQ(countOf(text, "<!--  -->"), 1u); // the unnamed entry
}

TEST_F(RemappingTest, OldUserFileGainsTheMenuStickBindingsOnce)
{
    // This file has no version attribute, which marks it as older than the menu stick bindings.
    // Loading it adds one gamepad and one joystick binding to each menu direction checked: Menu Up
    // goes from one to three, Menu Right from none to two.
    writeUserFile("<InputMapping>"
                  "<ButtonMapping actionName=\"Menu Up\" deviceName=\"Keyboard\" buttonName=\"KEY_UP\" />"
                  "</InputMapping>");
    restart();
    EXPECT_EQ(map().getVersion(), 1);
    ASSERT_EQ(map().getBindingCount(InputActionMap::MENU_UP), 3u);
    EXPECT_EQ(map().getBinding(InputActionMap::MENU_UP, 1)->device, static_cast<InputDevice*>(m_input->getGamepad()));
    EXPECT_EQ(map().getBinding(InputActionMap::MENU_UP, 1)->buttonIndex, 18);
    EXPECT_EQ(map().getBinding(InputActionMap::MENU_UP, 2)->device, static_cast<InputDevice*>(m_input->getJoystick()));
    EXPECT_EQ(map().getBinding(InputActionMap::MENU_UP, 2)->buttonIndex, 35);
    EXPECT_EQ(map().getBindingCount(InputActionMap::MENU_RIGHT), 2u);
    // Nothing here calls save(), so the load itself has written the upgraded file. The version now
    // in it stops the second restart from adding the bindings again, which would make five.
    EXPECT_NE(readUserFile().find("<InputMapping version=\"1\">"), std::string::npos);

    restart();
    EXPECT_EQ(map().getBindingCount(InputActionMap::MENU_UP), 3u);
}

TEST_F(RemappingTest, DamagedUserFileKeepsTheDefaults)
{
    // The third and fourth entries hold a well-formed binding of Jump to Q, one in an unclosed
    // root and one under the wrong root. If any part of such a file were applied, Jump's first
    // binding would not be Space. The last entry needs its length of 9 spelled out because it
    // contains zero bytes, at which a plain string literal would end.
    const std::string damaged[] = {
        "",
        "\x01\x02\x03 not xml at all",
        "<InputMapping version=\"1\"><ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" "
        "buttonName=\"KEY_KEY_Q\" />",
        "<Settings><ButtonMapping actionName=\"Jump\" deviceName=\"Keyboard\" buttonName=\"KEY_KEY_Q\" /></Settings>",
        // Inputs that once made the XML parser read past its buffer.
        "<a b",
        "<!--",
        "<",
        "<?",
        "</a",
        std::string("\xEF\xBB\xBF\xFF\xFE<\0a\0", 9),
    };
    for (const std::string& text : damaged) {
        writeUserFile(text);
        // The warning is printed while the manager loads the file, so the capture has to surround
        // restart().
        testing::internal::CaptureStdout();
        restart();
        const std::string log = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(text);
        EXPECT_NE(log.find("Warning: Input remapping file"), std::string::npos);
        EXPECT_EQ(map().getBindingCount(InputActionMap::WALK_FORWARD), 3u);
        ASSERT_GT(map().getBindingCount(InputActionMap::JUMP), 0u);
        EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 0)->buttonIndex, irr::KEY_SPACE);
        // The player's file stays for them to mend.
        EXPECT_EQ(test::TempDir::read(userFile()), text);
    }
}

// A folder where the player's file should be is no file: the shipped controls serve.
TEST_F(RemappingTest, AFolderInPlaceOfTheUserFileGivesTheDefaults)
{
    // Creates a directory under the very name of the file, so the path exists but can't be read as
    // one.
    std::filesystem::create_directories(userFile());
    testing::internal::CaptureStdout();
    restart();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("it is a folder, not a file"), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: Input remapping file"), std::string::npos) << log;
    ASSERT_GT(map().getBindingCount(InputActionMap::JUMP), 0u);
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 0)->buttonIndex, irr::KEY_SPACE);
}

// Damaged shipped controls are reported, not passed over in silence.
TEST_F(RemappingTest, DamagedDefaultsAreReported)
{
    // The shipped controls are found relative to the working directory, so moving to a folder with
    // a damaged copy swaps them for this test. The old directory is restored before the first
    // check, so that a failure can't leave later tests in the temporary folder.
    const std::filesystem::path home = std::filesystem::current_path();
    tmp().write("Game/Content/Input/Default.xml", "<InputMapping version=\"1\"><ButtonMapping actionName=\"Jump\" "
                                                  "deviceName=\"Keyboard\" buttonName=\"KEY_SPACE\"");
    std::filesystem::current_path(tmp().file("Game"));
    testing::internal::CaptureStdout();
    restart();
    const std::string log = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(home);
    EXPECT_NE(log.find("Warning: The default controls file Content/Input/Default.xml is damaged"), std::string::npos)
        << log;
    // Loads the controls once more from the original directory, so the fixture ends with a manager
    // built from them.
    restart();
}

TEST_F(RemappingTest, RepeatedResetsKeepTheActionList)
{
    // 150 resets are more than the 100 slots, so a reset that appended even one action each time
    // would fill the table. The binding count of 3 shows that bindings don't pile up either.
    const irr::s32 count = map().getActionCount();
    for (int i = 0; i < 150; ++i)
        map().resetToDefaults();
    EXPECT_EQ(map().getActionCount(), count);
    EXPECT_EQ(map().getActionName(count - 1), "");
    EXPECT_EQ(map().getBindingCount(InputActionMap::JUMP), 3u);
    restart();
    EXPECT_EQ(map().getActionCount(), count);
}

TEST_F(RemappingTest, TooManyActionsAreIgnoredNotStoredPastTheSlots)
{
    std::string text = "<InputMapping version=\"1\">";
    // Each name is different and so asks for a slot of its own; 120 of them can't fit in 100 slots
    // even without the default actions.
    for (int i = 0; i < 120; ++i)
        text += "<ButtonMapping actionName=\"Extra " + std::to_string(i)
                + "\" deviceName=\"Keyboard\" buttonName=\"KEY_KEY_Q\" />";
    text += "</InputMapping>";
    writeUserFile(text);
    testing::internal::CaptureStdout();
    restart();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Warning: Too many input actions"), std::string::npos);
    EXPECT_EQ(map().getActionCount(), InputActionMap::kMaxActions);
    // The last slot still holds the unnamed entry, so the extra actions have not pushed it out of
    // its place at the end of the list.
    EXPECT_EQ(map().getActionName(InputActionMap::kMaxActions - 1), "");
    EXPECT_TRUE(map().save());
}

TEST_F(RemappingTest, HyphensInActionNamesCannotBreakTheFile)
{
    // XML does not allow two hyphens in a row inside a comment, and the action name is written
    // into one. The comment gets a space between them, while the attribute keeps the exact name,
    // so the reload still finds "Dash--Attack-". The second name does the same for quotes,
    // ampersands and angle brackets, which must be escaped in an attribute.
    writeUserFile("<InputMapping version=\"1\">"
                  "<ButtonMapping actionName=\"Dash--Attack-\" deviceName=\"Keyboard\" buttonName=\"KEY_KEY_Z\" />"
                  "<ButtonMapping actionName=\"Say &quot;Hi&quot; &amp; &lt;wave&gt;\" deviceName=\"Keyboard\" "
                  "buttonName=\"KEY_KEY_X\" />"
                  "</InputMapping>");
    restart();
    ASSERT_TRUE(map().save());
    const std::string text = readUserFile();
    EXPECT_NE(text.find("<!-- Dash- -Attack- -->"), std::string::npos);
    // Takes the body of each comment, from four characters after its start up to the first "-->",
    // and looks for a double hyphen left in it.
    for (std::size_t open = text.find("<!--"); open != std::string::npos; open = text.find("<!--", open + 4)) {
        const std::size_t close = text.find("-->", open + 4);
        ASSERT_NE(close, std::string::npos);
        EXPECT_EQ(text.substr(open + 4, close - open - 4).find("--"), std::string::npos);
    }

    testing::internal::CaptureStdout();
    restart();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
    ASSERT_GE(action("Dash--Attack-"), 0);
    EXPECT_EQ(map().getBinding(action("Dash--Attack-"), 0)->buttonIndex, irr::KEY_KEY_Z);
    ASSERT_GE(action("Say \"Hi\" & <wave>"), 0);
    EXPECT_EQ(map().getBinding(action("Say \"Hi\" & <wave>"), 0)->buttonIndex, irr::KEY_KEY_X);
}

TEST_F(RemappingTest, FailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(map().save());
    const std::string before = test::TempDir::read(userFile());
    // A folder where the temporary file would go makes the write fail.
    std::filesystem::create_directory(userFile() + "." + std::to_string(getpid()) + ".tmp");
    // Makes the map differ from the file on disk, so a write that went through would show in the
    // comparison with the earlier bytes.
    map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, irr::KEY_KEY_M));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map().save());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Could not write input remapping file"),
              std::string::npos);
    EXPECT_EQ(test::TempDir::read(userFile()), before);
}

} // namespace
