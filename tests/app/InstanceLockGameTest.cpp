#include "GameRun.h"

#include "common/ProcessScope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

// Two copies of the real program on one data folder: while the game runs there, a second copy
// started as a user starts it (its tool mode: no window, ends after start-up) says on standard
// error that a copy is running and ends with status 1 before it writes a line of the log; once
// the first has gone, the same start runs.
TEST(InstanceLockGameTest, ASecondCopyOnTheDataFolderSaysSoAndEnds)
{
    test::TempDir data;
    const std::filesystem::path settings = data.path() / "Munchkits" / "Settings";
    std::filesystem::create_directories(settings);
    test::TempDir scratch;
    setSettingsFolderOverride(settings.string());
    test::TempDir configFolder;
    test::writeStartedConfig(configFolder, "");
    std::filesystem::copy_file(configFolder.file("Config.xml"), settings / "Config.xml");
    game.setManagerFactory(std::make_unique<test::WindowlessFactory>());
    noVrFlag = true;
    testing::internal::CaptureStdout();
    const int started = game.init();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    game.update();

    const std::map<std::string, std::string> environment = {
        {"HOME", data.path().string()}, {"XDG_DATA_HOME", data.path().string()}, {"DISPLAY", ""}};
    auto second = [&] {
        return test::runProgram({GAME_EXECUTABLE, "console-check"}, scratch.path().string(), environment,
                                scratch.file("output.txt"), scratch.file("error.txt"));
    };
    const std::string logBefore = test::TempDir::read((settings / "Log.txt").string());
    const int refused = second();
    const std::string out = test::TempDir::read(scratch.file("output.txt"));
    const std::string err = test::TempDir::read(scratch.file("error.txt"));
    EXPECT_EQ(refused, 1) << out << err;
    EXPECT_NE(err.find("ERROR: Cannot start: another copy of the game is already running on the data folder"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find((settings / "Running.lock").string()), std::string::npos) << err;
    EXPECT_EQ(out.find("Creating Irrlicht Device"), std::string::npos) << "the second copy stops first";
    EXPECT_EQ(test::TempDir::read((settings / "Log.txt").string()), logBefore) << "the log is the first copy's";

    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");
    const int ran = second();
    EXPECT_EQ(ran, 0) << test::TempDir::read(scratch.file("output.txt"))
                      << test::TempDir::read(scratch.file("error.txt"));
}

} // namespace
