/*
 * Drives the settings store through its XML file: defaults, damaged files, typed values, events,
 * direct and queued saves, and first-run changes. Most tests write a config file, load it through
 * a helper that captures standard output, then check the values, the captured text or the bytes
 * written back. The defaults table, driver override and settings folder are shared by the whole
 * process, so the fixture resets them around each test. Whether a save becomes a job depends on a
 * live WorkerPool, so the scopes around the pools matter.
 */
#include "core/Settings.h"

#include "common/QuietDevice.h"
#include "core/DeviceAccess.h"
#include "core/SaveBuffers.h"
#include "core/SettingsFolder.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "core/platform/Platform.h"

#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ASCII view of a UTF-16LE file (BOM dropped), enough to look for keys and values.
std::string asciiOfUtf16(const std::string& bytes)
{
    // Keeps the low byte of each two-byte unit: FF FE 3C 00 47 00 gives "<G". A character above
    // U+00FF loses its high byte, so only ASCII text can be searched for in the result. Input of
    // fewer than four bytes gives an empty string, and an odd last byte is ignored.
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        out += bytes[i];
    return out;
}

using test::quietDevice;

// Records the file kinds each event reported, in order.
struct EventLog
{
    std::vector<std::string> entries;
    void beforeLoad(int kind) { entries.push_back("beforeLoad " + std::to_string(kind)); }
    void afterLoadOrSave(int kind) { entries.push_back("afterLoadOrSave " + std::to_string(kind)); }
    void beforeSave(int kind) { entries.push_back("beforeSave " + std::to_string(kind)); }

    // The key is copied into a std::string, so tests can compare it after the setter has returned,
    // whatever became of the pointer.
    std::vector<std::pair<std::string, SettingValue>> changes;
    void valueChanged(const char* key, const SettingValue& value) { changes.emplace_back(key, value); }
};

class SettingsTest : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture object. The folder is only named here, not created:
    // writeConfig creates it when a test needs a file, and otherwise the load itself has to.
    void SetUp() override
    {
        // With no game device, log lines go to standard output, where the tests capture them, and
        // load has to open a temporary device of its own.
        setGameDevice(nullptr);
        setSettingsFolderOverride(m_tmp.file("Settings"));
        m_configPath = m_tmp.file("Settings/Config.xml");
        // An earlier test may have lowered entries in this static table, and every Settings object
        // made later would start from them.
        Settings::restoreDefaultsTable();
        Settings::setVideoDriverOverride(0);
    }
    void TearDown() override
    {
        // The override is dropped while the temporary folder still exists, since m_tmp is
        // destroyed only after TearDown.
        setSettingsFolderOverride("");
        Settings::restoreDefaultsTable();
        Settings::setVideoDriverOverride(0);
    }

    // Returns an object that has not loaded yet, for tests that add handlers or check the result
    // of load. The creator has to be in place before load, which gives up and asks to quit when it
    // cannot get a device.
    std::unique_ptr<Settings> makeSettings(const char* buildDate = "Jan  1 2026")
    {
        auto settings = std::make_unique<Settings>(buildDate);
        settings->setTemporaryDeviceCreator(quietDevice);
        return settings;
    }
    // Drops the result of load and keeps what it printed in m_lastOutput. Each call replaces that
    // text, so check it before loading again. GoogleTest allows one standard output capture at a
    // time, so do not call this while another is open.
    std::unique_ptr<Settings> loaded(const char* buildDate = "Jan  1 2026")
    {
        auto settings = makeSettings(buildDate);
        testing::internal::CaptureStdout();
        settings->load(false);
        m_lastOutput = testing::internal::GetCapturedStdout();
        return settings;
    }
    // Binary mode keeps the bytes exactly as given, including zero bytes and byte-order marks. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before a load reads it.
    void writeConfig(const std::string& bytes)
    {
        std::filesystem::create_directories(m_tmp.path() / "Settings");
        std::ofstream(m_configPath, std::ios::binary) << bytes;
    }
    std::string configText() const { return asciiOfUtf16(test::TempDir::read(m_configPath)); }

    test::TempDir m_tmp;
    std::string m_configPath;
    // The desktop size comes from the tests, not from whatever display is around.
    test::ScopedVariable m_noDisplay{"DISPLAY", nullptr};
    std::string m_lastOutput;
};

TEST_F(SettingsTest, MissingFileGivesEveryDefaultAndIsWritten)
{
    auto settings = makeSettings();
    testing::internal::CaptureStdout();
    // load returns false because there was no file to read, yet the object is usable afterwards
    // and holds the full set of defaults.
    EXPECT_FALSE(settings->load(false));
    testing::internal::GetCapturedStdout();

    struct IntCase
    {
        const char* key;
        int value;
    };
    const IntCase ints[] = {
        {"Game_Difficulty", 1},         {"Game_DialogueText", 0},         {"Game_CameraShake", 1},
        {"Mouse_ControlInvert", 0},     {"Gamepad_VibrationLevel", 5},    {"Gamepad_Sensitivity", 50},
        {"Joystick_Sensitivity", 50},   {"Graphics_ScreenWidth", 1280},   {"Graphics_ScreenHeight", 720},
        {"Graphics_FullscreenMode", 1}, {"Graphics_MaxFPS", 60},          {"Graphics_ShaderLevel", 3},
        {"Graphics_Antialiasing", 4},   {"Graphics_ShadowQuality", 2048}, {"Graphics_ShadowDistance", 1},
        {"Graphics_GrassQuality", 3},   {"Graphics_AOQuality", 2},        {"Graphics_vFOV", 60},
        {"Graphics_Particles", 3},      {"Audio_VolumeMaster", 100},      {"Audio_VolumeSFX", 100},
        {"Audio_VolumeVoiceover", 100}, {"Audio_VolumeMusic", 100},       {"System_VideoDriver", 6},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(settings->getInt(c.key), c.value) << c.key;
    struct BoolCase
    {
        const char* key;
        bool value;
    };
    const BoolCase bools[] = {
        {"Game_RecordGIF", false},
        {"Keyboard_PauseClosesMenus", true},
        {"Keyboard_CtrlClickRightClick", false},
        {"Joystick_IgnoreInput", false},
        {"Graphics_Overscan", false},
        {"Graphics_Vsync", true},
        {"Graphics_Shadows", true},
        {"Graphics_Reflection", true},
        {"Graphics_MotionBlur", true},
        {"Graphics_BloomVignette", true},
        {"Graphics_DOF", true},
        {"Graphics_IgnoreDesktopResolution", false},
        {"Audio_Subtitles", true},
        {"Audio_MuteOnFocusLost", true},
        {"Mod_EnablePopups", true},
        {"Mod_ShowLevelTimer", false},
        {"Debug_UpdateGameOnFocusLost", false},
        {"System_FPSTest", true},
        {"System_LogTriggers", false},
    };
    for (const BoolCase& c : bools) {
        // Checking the key first makes the false rows mean a stored false rather than an absent
        // key.
        EXPECT_TRUE(settings->hasKey(c.key)) << c.key;
        EXPECT_EQ(settings->getBool(c.key), c.value) << c.key;
    }
    EXPECT_FLOAT_EQ(settings->getFloat("Mouse_Sensitivity"), 50.0f);
    EXPECT_FLOAT_EQ(settings->getFloat("Mouse_ScrollSensitivity"), 0.0f);
    EXPECT_EQ(settings->getString("Game_Language"), "English");
    EXPECT_EQ(settings->getString("System_BuildDate"), "Jan  1 2026");
    // System_Initialized has to be absent here: it is the mark that keeps first-run changes from
    // being applied again, so a plain load must not set it.
    for (const char* absent : {"System_Initialized", "System_MultiDad", "Game_Client_Language"})
        EXPECT_FALSE(settings->hasKey(absent)) << absent;
    // The checks above cover 24 integers, 19 switches, 2 floats and 2 strings, 47 keys in all, so
    // the store holds one more than is checked by name. A default added or removed changes this
    // number.
    EXPECT_EQ(settings->getAttributes()->getAttributeCount(), 48u);

    // Written at the end of the load: UTF-16LE with a byte-order mark, one "Game" element.
    const std::string bytes = test::TempDir::read(m_configPath);
    // An assertion that stops the test, because the next lines index the first two bytes.
    ASSERT_GE(bytes.size(), 2u);
    // Without the cast, a signed char holding this byte would compare as -1 instead of 255.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const std::string text = configText();
    // rfind with position 0 can match only at the start of the text, so this tests a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    EXPECT_NE(text.find("<Game>"), std::string::npos);
    EXPECT_NE(text.find("<int name=\"Graphics_MaxFPS\" value=\"60\" />"), std::string::npos);
    EXPECT_NE(text.find("</Game>"), std::string::npos);
    // The reported size counts bytes, not characters, and includes the byte-order mark.
    EXPECT_EQ(settings->getSerializedSize(), bytes.size());
}

TEST_F(SettingsTest, ValuesSurviveASaveAndALoad)
{
    {
        // The inner scope destroys the first object, so the second can get these values only from
        // the disk.
        auto settings = loaded();
        settings->setInt("Graphics_MaxFPS", 144);
        settings->setBool("Audio_Subtitles", false);
        // The text mixes a Latin letter with characters above U+00FF, so a save that kept only one
        // byte per character would fail here.
        settings->setString("Game_Client_Language", L"Fran\u00e7ais \u65e5\u672c");
        // A key with no default has to survive as well, and so does a negative value.
        settings->setInt("Custom_Key", -7);
        EXPECT_TRUE(settings->save());
    }
    auto settings = makeSettings();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(settings->load(false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 144);
    EXPECT_FALSE(settings->getBool("Audio_Subtitles"));
    EXPECT_EQ(settings->getStringW("Game_Client_Language"), irr::core::stringw(L"Fran\u00e7ais \u65e5\u672c"));
    EXPECT_EQ(settings->getInt("Custom_Key"), -7);
}

TEST_F(SettingsTest, FileWithOneKeyGetsTheRestAddedAndWrittenBack)
{
    // The input is plain single-byte text without a byte-order mark, which load accepts. The file
    // written back is UTF-16LE: configText drops every second byte, so the searches below would
    // fail on single-byte text.
    writeConfig("<?xml version=\"1.0\"?>\n<Game>\n<int name=\"Graphics_MaxFPS\" value=\"30\" />\n</Game>\n");
    auto settings = makeSettings();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(settings->load(false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 30);
    EXPECT_EQ(settings->getInt("Graphics_ShadowQuality"), 2048);
    const std::string text = configText();
    EXPECT_NE(text.find("value=\"30\""), std::string::npos);
    EXPECT_NE(text.find("Graphics_ShadowQuality"), std::string::npos);
}

TEST_F(SettingsTest, DamagedFilesGiveDefaultsAWarningAndAGoodFile)
{
    std::string random;
    // A fixed sequence, so a failure can be repeated. It starts 0x0D, 0xFC, and because 7919 is
    // odd, each run of 256 steps contains every byte value once.
    for (int i = 0; i < 4096; ++i)
        random += static_cast<char>((i * 7919 + 13) & 0xFF);
    struct Case
    {
        // The contents are a std::string because the UTF-16 rows contain zero bytes. Those rows
        // pass an explicit length, as a plain literal would end at the first zero.
        const char* name;
        std::string bytes;
    };
    // Where a row has a frame rate it is 30 while the default is 60, so reading 60 shows that
    // nothing was taken from the damaged file, even when the value stood before the damage. The
    // "too large" row is well formed and holds 2 << 20 = 2,097,152 spaces, so its size alone has
    // to cause the warning.
    const Case cases[] = {
        {"empty", ""},
        {"random bytes", random},
        {"cut off", "<?xml version=\"1.0\"?>\n<Game>\n<int name=\"Graphics_MaxFPS\" value=\"30\" />\n<int na"},
        {"foreign root", "<?xml version=\"1.0\"?>\n<Other><int name=\"Graphics_MaxFPS\" value=\"30\" /></Other>"},
        {"two roots", "<Game></Game><Game><int name=\"Graphics_MaxFPS\" value=\"30\" /></Game>"},
        {"too large", "<Game>" + std::string(2 << 20, ' ') + "</Game>"},
        {"value without quotes", "<Game><int name=Graphics_MaxFPS value=30 /></Game>"},
        {"comment never closed", "<Game><!-- <int name=\"Graphics_MaxFPS\" value=\"30\" /></Game>"},
        {"wrong closing tag", "<Game><int name=\"Graphics_MaxFPS\" value=\"30\"></Game>"},
        {"UTF-16 cut inside a character", std::string("\xFF\xFE<\0G\0a\0m\0e\0>\0<", 14)},
        {"UTF-16 cut inside a tag", std::string("\xFF\xFE<\0G\0a\0m\0e\0>\0<\0i\0n\0", 18)},
    };
    for (const Case& c : cases) {
        writeConfig(c.bytes);
        auto settings = loaded();
        // Both output checks come before the second load, which replaces m_lastOutput.
        EXPECT_NE(m_lastOutput.find("Warning: "), std::string::npos) << c.name;
        EXPECT_NE(m_lastOutput.find(m_configPath), std::string::npos) << c.name << ": " << m_lastOutput;
        EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 60) << c.name;
        // The file written anew reads back cleanly.
        auto again = loaded();
        EXPECT_EQ(m_lastOutput.find("Warning: "), std::string::npos) << c.name << ": " << m_lastOutput;
        EXPECT_EQ(again->getInt("Graphics_ShadowQuality"), 2048) << c.name;
    }
}

// The player's damaged file is kept beside the new one, and the warning (given before the log
// file opens) reaches Log.txt once it does.
TEST_F(SettingsTest, DamagedFileIsKeptAndItsWarningReachesTheLog)
{
    takeEarlyProblemLines();
    const std::string damaged = "<Game><int name=\"Graphics_MaxFPS\" value=\"30\" /><int na";
    writeConfig(damaged);
    auto settings = loaded();
    // The kept copy must match byte for byte, so nothing the player had in the file is lost.
    EXPECT_EQ(test::TempDir::read(m_configPath + ".damaged"), damaged);
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 60);
    EXPECT_NE(configText().find("Graphics_MaxFPS"), std::string::npos) << "the defaults are written anew";
    irr::IrrlichtDevice* device = test::createNullDevice();
    {
        testing::internal::CaptureStdout();
        // The manager uses the device's file system, so its scope ends before the device is
        // dropped. Opening the log here, after the load, is what makes the waiting warning move
        // into the file.
        LogManager log(device->getFileSystem(), "VERSION");
        testing::internal::GetCapturedStdout();
    }
    device->drop();
    const std::string logged = test::TempDir::read(m_tmp.file("Settings/Log.txt"));
    EXPECT_NE(
        logged.find("] Warning: Settings file " + m_configPath + " is damaged; kept as " + m_configPath + ".damaged"),
        std::string::npos)
        << logged;
}

// A folder where the settings file should be is no settings file: the defaults serve, and
// nothing crashes or renames the folder.
TEST_F(SettingsTest, AFolderInPlaceOfTheFileGivesTheDefaults)
{
    // This creates a directory with the name of the config file itself, not just its parent.
    std::filesystem::create_directories(m_configPath);
    auto settings = loaded();
    EXPECT_NE(m_lastOutput.find("it is a folder, not a file"), std::string::npos) << m_lastOutput;
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 60);
    EXPECT_TRUE(std::filesystem::is_directory(m_configPath));
}

TEST_F(SettingsTest, UnwritableFolderMakesSaveReportFailure)
{
    // A regular file in the place of a parent folder makes creating the settings folder fail for
    // every user, whereas permission bits would not stop root.
    m_tmp.write("blocker", "a file where the settings folder should go");
    setSettingsFolderOverride(m_tmp.file("blocker/Settings"));
    auto settings = loaded();
    // The load already tries to write the defaults at its end, so the error appears before save is
    // called. The values in memory stay usable all the same.
    EXPECT_NE(m_lastOutput.find("ERROR: Could not write settings file"), std::string::npos) << m_lastOutput;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings->save());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 60);
}

TEST_F(SettingsTest, VideoDriverIsValidated)
{
    struct Case
    {
        int stored;
        int expected;
        int forced;
    };
    // Each row is the stored number, the driver expected after the load and the override expected
    // afterwards. 3, 9 and -1 are refused and become 6, while 0, 5 and 6 stay as they are. 4
    // becomes 5 and also sets the process-wide override to 5.
    const Case cases[] = {{3, 6, 0}, {9, 6, 0}, {-1, 6, 0}, {5, 5, 0}, {0, 0, 0}, {6, 6, 0}, {4, 5, 5}};
    for (const Case& c : cases) {
        // Keeps the rows independent of their order, since a stored 4 leaves an override behind.
        Settings::setVideoDriverOverride(0);
        writeConfig("<Game><int name=\"System_VideoDriver\" value=\"" + std::to_string(c.stored) + "\" /></Game>");
        auto settings = loaded();
        EXPECT_EQ(settings->getVideoDriverType(), c.expected) << c.stored;
        EXPECT_EQ(Settings::getVideoDriverOverride(), c.forced) << c.stored;
    }
    // The three numbers 4, 5 and 6 all open the same OpenGL driver, and 0 opens the null driver.
    EXPECT_EQ(mapConfiguredDriver(6), irr::video::EDT_OPENGL);
    EXPECT_EQ(mapConfiguredDriver(4), irr::video::EDT_OPENGL);
    EXPECT_EQ(mapConfiguredDriver(5), irr::video::EDT_OPENGL);
    EXPECT_EQ(mapConfiguredDriver(0), irr::video::EDT_NULL);
}

TEST_F(SettingsTest, GrassQualityStoredAsASwitchBecomesTheNumberThree)
{
    writeConfig("<Game><bool name=\"Graphics_GrassQuality\" value=\"true\" /><int name=\"Graphics_MaxFPS\" "
                "value=\"30\" /></Game>");
    auto settings = loaded();
    const irr::s32 index = settings->getAttributes()->findAttribute("Graphics_GrassQuality");
    // findAttribute returns -1 for an unknown name, so the test stops here before the index is
    // used.
    ASSERT_GE(index, 0);
    // The attribute has to change its type, not only its value, because the file stored it as a
    // bool. The frame rate of 30 beside it must come through unchanged.
    EXPECT_EQ(settings->getAttributes()->getAttributeType(index), irr::io::EAT_INT);
    EXPECT_EQ(settings->getInt("Graphics_GrassQuality"), 3);
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 30);
}

TEST_F(SettingsTest, ReloadKeepsOnlyTheInitialisedMark)
{
    writeConfig("<Game><bool name=\"System_Initialized\" value=\"true\" /><int name=\"Graphics_MaxFPS\" value=\"30\" />"
                "<string name=\"Custom\" value=\"x\" /></Game>");
    auto settings = loaded();
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 30);
    testing::internal::CaptureStdout();
    // reload goes back to the defaults table: the frame rate becomes 60 although the file gave 30,
    // and a key without a default disappears. The mark has to stay, or the first-run changes would
    // be made again.
    settings->reload();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settings->getBool("System_Initialized"));
    EXPECT_EQ(settings->getInt("Graphics_MaxFPS"), 60);
    EXPECT_FALSE(settings->hasKey("Custom"));
}

TEST_F(SettingsTest, SettersFireValueChangedWithTheirType)
{
    auto settings = loaded();
    EventLog events;
    // Added after the load, so the count of three below covers these setters only.
    settings->valueChanged.addHandler(&events, &EventLog::valueChanged);
    settings->setInt("New_Key", 12);
    settings->setBool("Audio_Subtitles", false);
    settings->setString("Game_Client_Language", L"Deutsch");
    ASSERT_EQ(events.changes.size(), 3u);
    EXPECT_EQ(events.changes[0].first, "New_Key");
    EXPECT_EQ(events.changes[0].second.intValue, 12);
    // The members for other types stay empty: an integer change carries no narrow text, and a
    // false switch has an integer value of 0.
    EXPECT_EQ(events.changes[0].second.narrowText, nullptr);
    EXPECT_FALSE(events.changes[1].second.boolValue);
    EXPECT_EQ(events.changes[1].second.intValue, 0);
    EXPECT_EQ(events.changes[2].second.wideText, std::wstring(L"Deutsch"));
    EXPECT_TRUE(settings->hasKey("New_Key"));
}

TEST_F(SettingsTest, WithoutAStoreGettersAreEmptyAndSettersDoNothing)
{
    // Without a load there is no store, so a setter has nowhere to write and must not report a
    // change that did not happen.
    Settings settings;
    EventLog events;
    settings.valueChanged.addHandler(&events, &EventLog::valueChanged);
    settings.setInt("Graphics_MaxFPS", 5);
    EXPECT_EQ(settings.getInt("Graphics_MaxFPS"), 0);
    EXPECT_FALSE(settings.hasKey("Graphics_MaxFPS"));
    EXPECT_EQ(settings.getString("Game_Language"), "");
    EXPECT_TRUE(events.changes.empty());
}

TEST_F(SettingsTest, LoadAndJobSavesReportTheSettingsFileKind)
{
    auto settings = makeSettings();
    EventLog events;
    // The handlers have to be added before load, which is why this test starts from makeSettings
    // instead of loaded.
    settings->beforeLoad.addHandler(&events, &EventLog::beforeLoad);
    settings->afterLoadOrSave.addHandler(&events, &EventLog::afterLoadOrSave);
    settings->beforeSave.addHandler(&events, &EventLog::beforeSave);
    testing::internal::CaptureStdout();
    settings->load(false);
    testing::internal::GetCapturedStdout();
    // The save at the end of a load is written at once and tells nobody.
    EXPECT_EQ(events.entries, (std::vector<std::string>{"beforeLoad 0", "afterLoadOrSave 0"}));

    events.entries.clear();
    {
        // A live pool turns save into a job. The pool ends before the settings and the event log
        // do, so a finished job can still report to them.
        WorkerPool pool;
        settings->setInt("Graphics_MaxFPS", 75);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(settings->save());
        // Waiting lets the worker finish its job but does not report the end of the save. Only
        // beforeSave has been recorded until update runs on this thread and delivers
        // afterLoadOrSave.
        pool.getQueue(JobQueueId::Content)->waitUntilIdle();
        EXPECT_EQ(events.entries, std::vector<std::string>{"beforeSave 0"});
        pool.update();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Worker Job: Config File\n"), std::string::npos);
        EXPECT_NE(output.find("Worker Job: Config File Complete\n"), std::string::npos);
    }
    EXPECT_EQ(events.entries, (std::vector<std::string>{"beforeSave 0", "afterLoadOrSave 0"}));
    EXPECT_NE(configText().find("value=\"75\""), std::string::npos);
}

TEST_F(SettingsTest, EachJobSaveWritesItsOwnSnapshot)
{
    auto settings = loaded();
    {
        WorkerPool pool;
        testing::internal::CaptureStdout();
        // The first job may still be waiting while the next value is set and saved.
        settings->setInt("Graphics_MaxFPS", 31);
        // save has to copy the values when it is called, because the store changes again before
        // this job is sure to have run.
        settings->save();
        settings->setInt("Graphics_MaxFPS", 32);
        settings->save();
        pool.flushAll();
        testing::internal::GetCapturedStdout();
    }
    // The jobs must also finish in the order they were queued: were the first to write last, the
    // file would end with 31.
    EXPECT_NE(configText().find("<int name=\"Graphics_MaxFPS\" value=\"32\" />"), std::string::npos);
}

TEST_F(SettingsTest, LargeStoresAreWrittenWhole)
{
    auto settings = loaded();
    // 40 values of 2000 characters make 80,000 characters, or 160,000 bytes in UTF-16, which is
    // above the 51200 * 3 = 153,600 bytes checked below even without the markup.
    const std::wstring longText(2000, L'q');
    for (int i = 0; i < 40; ++i)
        settings->setString(("Long_" + std::to_string(i)).c_str(), longText.c_str());
    EXPECT_TRUE(settings->save());
    EXPECT_GT(test::TempDir::read(m_configPath).size(), 51200u * 3);
    auto again = loaded();
    EXPECT_EQ(m_lastOutput.find("Warning"), std::string::npos);
    // The value added last is the one checked, as text cut off at the end would show there first.
    EXPECT_EQ(again->getStringW("Long_39"), irr::core::stringw(longText.c_str()));
}

TEST_F(SettingsTest, FinalSaveAfterThePoolIsGoneIsWrittenAtOnce)
{
    auto settings = loaded();
    {
        WorkerPool pool;
        settings->setInt("Graphics_MaxFPS", 90);
        pool.flushAll();
    }
    // The test means nothing while a pool is still registered, so it stops here if one is. The new
    // value was set while the pool lived, but its first save comes after the pool has gone.
    ASSERT_EQ(WorkerPool::getInstance(), nullptr);
    EXPECT_TRUE(settings->save());
    settings.reset();
    EXPECT_NE(configText().find("value=\"90\""), std::string::npos);
}

TEST_F(SettingsTest, PlatformWithoutAsyncSavingGetsSynchronousWrites)
{
    struct NoAsync : Platform
    {
        bool allowsAsyncSaving() override { return false; }
    };
    // The object is handed to nobody. Merely existing has to make it the platform that save asks,
    // so it must be created before the save and outlive it.
    NoAsync platform;
    auto settings = loaded();
    WorkerPool pool;
    EventLog events;
    settings->beforeSave.addHandler(&events, &EventLog::beforeSave);
    settings->setInt("Graphics_MaxFPS", 45);
    EXPECT_TRUE(settings->save());
    // The file is read straight after save with no wait, although a pool is alive. A direct write
    // also skips beforeSave, so no event is expected.
    EXPECT_NE(configText().find("value=\"45\""), std::string::npos);
    EXPECT_TRUE(events.entries.empty());
}

TEST_F(SettingsTest, NewBuildIsNotedOnce)
{
    // This object is dropped at once; only the file it wrote matters, as it holds the build text
    // the next load compares with its own. The third load repeats the second build text and must
    // stay quiet, which shows that the new text was written back.
    loaded("Mar  3 2026");
    auto second = loaded("Apr  4 2026");
    EXPECT_NE(m_lastOutput.find("Build version changed since last run.\n"), std::string::npos);
    EXPECT_EQ(second->getString("System_BuildDate"), "Apr  4 2026");
    loaded("Apr  4 2026");
    EXPECT_EQ(m_lastOutput.find("Build version changed"), std::string::npos);
}

TEST_F(SettingsTest, ScreenSizeIsFittedToTheDesktop)
{
    struct Case
    {
        const char* name;
        int storedWidth, storedHeight;
        bool initialised, ignoreDesktop;
        irr::u32 desktopWidth, desktopHeight;
        int width, height;
    };
    // A stored width of 0 leaves the size out of the file, so those rows start from 1280x720: a
    // 1366x768 desktop replaces that on a first start, and a 1920x1080 one does not. A stored
    // 2560x1440 shrinks to 1920x1080 unless the desktop is ignored. A desktop of 0x0 counts as
    // unknown and must not shrink the window to nothing.
    const Case cases[] = {
        {"first start on a small desktop", 0, 0, false, false, 1366, 768, 1366, 768},
        {"first start on a large desktop", 0, 0, false, false, 1920, 1080, 1280, 720},
        {"larger than the desktop", 2560, 1440, true, false, 1920, 1080, 1920, 1080},
        {"larger, desktop ignored", 2560, 1440, true, true, 1920, 1080, 2560, 1440},
        {"fits", 1600, 900, true, false, 1920, 1080, 1600, 900},
        {"unknown desktop", 2560, 1440, true, false, 0, 0, 2560, 1440},
    };
    for (const Case& c : cases) {
        Settings::restoreDefaultsTable();
        std::string file = "<Game>";
        if (c.storedWidth)
            file += "<int name=\"Graphics_ScreenWidth\" value=\"" + std::to_string(c.storedWidth)
                    + "\" /><int name=\"Graphics_ScreenHeight\" value=\"" + std::to_string(c.storedHeight) + "\" />";
        if (c.initialised)
            file += "<bool name=\"System_Initialized\" value=\"true\" />";
        if (c.ignoreDesktop)
            file += "<bool name=\"Graphics_IgnoreDesktopResolution\" value=\"true\" />";
        writeConfig(file + "</Game>");
        auto settings = loaded();
        settings->fitScreenToDesktop(irr::core::dimension2du(c.desktopWidth, c.desktopHeight));
        EXPECT_EQ(settings->getInt("Graphics_ScreenWidth"), c.width) << c.name;
        EXPECT_EQ(settings->getInt("Graphics_ScreenHeight"), c.height) << c.name;
        // The call also records the desktop size in a global, even when it is 0x0.
        EXPECT_EQ(desktopSize, irr::core::dimension2du(c.desktopWidth, c.desktopHeight)) << c.name;
    }
}

TEST_F(SettingsTest, FirstRunLowersDefaultsForIntegratedGraphicsOrABattery)
{
    struct Case
    {
        const char* name;
        bool battery;
        // Rows with a vendor pass the name in directly, since the quiet device cannot be made to
        // report a chosen one.
        const char* vendor; // null: the vendor of the device the first run opens
        bool lowered;
    };
    const Case cases[] = {
        {"desktop, other vendor", false, nullptr, false},
        {"laptop with a battery", true, nullptr, true},
        {"Intel vendor", false, "Intel Open Source Technology Center", true},
        {"INTEL in capitals", false, "Mesa INTEL(R) UHD", true},
        {"other vendor", false, "Mesa/X.org", false},
    };
    for (const Case& c : cases) {
        Settings::restoreDefaultsTable();
        // The row before left a settings file behind, and this row has to begin as a first start.
        // remove returns false without an error when there is no file, as on the first pass.
        std::filesystem::remove(m_configPath);
        auto settings = loaded();
        EXPECT_FALSE(settings->hasKey("System_Initialized"));
        if (c.vendor) {
            settings->applyIntegratedGraphicsDefaults(c.vendor);
            // The lowered defaults reach this object only once reload takes them from the table.
            settings->reload();
        } else {
            PowerStatus power;
            power.known = true;
            power.batteryPresent = c.battery;
            testing::internal::CaptureStdout();
            settings->applyFirstRunDefaults(power, quietDevice);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(settings->isBatteryPresent(), c.battery) << c.name;
            EXPECT_TRUE(settings->getBool("System_Initialized")) << c.name;
        }
        // A lowered row halves antialiasing from 4 to 2 and ambient occlusion from 2 to 1, and
        // turns off vertical sync and motion blur. Either a battery or an Intel vendor in any
        // letter case is enough.
        EXPECT_EQ(settings->getInt("Graphics_Antialiasing"), c.lowered ? 2 : 4) << c.name;
        EXPECT_EQ(settings->getBool("Graphics_Vsync"), !c.lowered) << c.name;
        EXPECT_EQ(settings->getInt("Graphics_AOQuality"), c.lowered ? 1 : 2) << c.name;
        EXPECT_EQ(settings->getBool("Graphics_MotionBlur"), !c.lowered) << c.name;
        // Untouched keys keep their defaults.
        EXPECT_EQ(settings->getInt("Graphics_ShadowQuality"), 2048) << c.name;
    }
}

TEST_F(SettingsTest, FirstRunHappensOncePerSettingsFile)
{
    auto settings = loaded();
    PowerStatus battery;
    battery.known = true;
    battery.batteryPresent = true;
    testing::internal::CaptureStdout();
    settings->applyFirstRunDefaults(battery, quietDevice);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settings->getBool("System_Initialized"));
    EXPECT_EQ(settings->getInt("Graphics_Antialiasing"), 2);

    // A later start with the same file keeps the player's value and lowers nothing.
    Settings::restoreDefaultsTable();
    // A new object knows of the first run only from the file, so applyFirstRunDefaults must have
    // saved the mark itself.
    auto later = loaded();
    // 8 is neither the default of 4 nor the lowered 2, so a reset and a second lowering would both
    // show.
    later->setInt("Graphics_Antialiasing", 8);
    testing::internal::CaptureStdout();
    later->applyFirstRunDefaults(battery, quietDevice);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(later->getInt("Graphics_Antialiasing"), 8);
    EXPECT_EQ(output.find("Changing initial defaults"), std::string::npos);
}

TEST_F(SettingsTest, FirstRunWithoutTheConfiguredDriverStillHonoursTheBattery)
{
    auto settings = loaded();
    PowerStatus battery;
    battery.known = true;
    battery.batteryPresent = true;
    testing::internal::CaptureStdout();
    // Only the first run gets this failing creator; the load before it used the quiet device. The
    // battery alone justifies the lower defaults, so having no vendor to look at leads to a
    // warning and not to an early return.
    settings->applyFirstRunDefaults(
        battery, [](const irr::SIrrlichtCreationParameters&) -> irr::IrrlichtDevice* { return nullptr; });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Warning: "), std::string::npos);
    EXPECT_EQ(settings->getInt("Graphics_Antialiasing"), 2);
}

TEST_F(SettingsTest, LoadCopiesFlagsIntoTheirGlobals)
{
    writeConfig(
        "<Game><bool name=\"System_LogTriggers\" value=\"true\" /><bool name=\"Joystick_IgnoreInput\" value=\"true\" />"
        "<bool name=\"System_MultiDad\" value=\"true\" /><bool name=\"System_DemoMode\" value=\"true\" /></Game>");
    // The object is dropped at once, as the flags live in globals that outlast it.
    loaded();
    EXPECT_TRUE(triggerLoggingEnabled);
    EXPECT_TRUE(joystickInputIgnored);
    EXPECT_TRUE(multiDadEnabled);
    EXPECT_TRUE(demoModeEnabled);
    std::filesystem::remove(m_configPath);
    // The second load starts without a file and has to clear all four flags. System_MultiDad has
    // no default entry, so load must write false for an absent key instead of leaving the global
    // alone.
    loaded();
    EXPECT_FALSE(triggerLoggingEnabled);
    EXPECT_FALSE(joystickInputIgnored);
    EXPECT_FALSE(multiDadEnabled);
    EXPECT_FALSE(demoModeEnabled);
}

TEST_F(SettingsTest, NoDeviceAtAllAsksToQuit)
{
    Settings settings;
    // Replaces the creator makeSettings would install, so that load can get no device from
    // anywhere.
    settings.setTemporaryDeviceCreator(
        [](const irr::SIrrlichtCreationParameters&) -> irr::IrrlichtDevice* { return nullptr; });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.load(false));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settings.isQuitRequested());
}

TEST_F(SettingsTest, SettingsFolderIsPrivateAndUnderTheDataHome)
{
    setSettingsFolderOverride("");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", m_tmp.file("data").c_str(), 1);
    irr::io::path path = "Config.xml";
    // The path is both input and output: it goes in as a bare file name and comes back with the
    // settings folder in front.
    EXPECT_TRUE(getSettingsFolder(path));
    EXPECT_EQ(std::string(path.c_str()), m_tmp.file("data") + "/Munchkits/Settings/Config.xml");
    const auto perms = std::filesystem::status(m_tmp.file("data/Munchkits/Settings")).permissions();
    // The mask drops the special mode bits and leaves the 0777 part, which must equal 0700: full
    // access for the owner and none for others.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // A variable that was not set is removed again, because an empty value is not the same as an
    // absent one.
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(SettingsTest, SaveBuffersAreMadeOnce)
{
    Settings settings;
    unsigned char* checkpoint = allocateCheckpointBuffer();
    unsigned char* save = allocateSaveBuffer();
    ASSERT_NE(checkpoint, nullptr);
    ASSERT_NE(save, nullptr);
    // A second call must return the same memory, so callers share one buffer and nothing is
    // allocated twice.
    EXPECT_EQ(allocateCheckpointBuffer(), checkpoint);
    EXPECT_EQ(allocateSaveBuffer(), save);
    // Reading the last byte checks that the buffer reaches its full size and is zeroed to the end.
    EXPECT_EQ(checkpoint[kCheckpointBufferSize - 1], 0);
    EXPECT_EQ(save[kSaveBufferSize - 1], 0);
}

} // namespace
