/*
 * Tests how the settings folder is found: an override first, then XDG_DATA_HOME, then HOME, then
 * the home folder in the password database. Environment variables are set for each case, and the
 * user id can be replaced to imitate an account without an entry. Looking the folder up creates
 * nothing; asking for a file path in it does create the folder. When no source gives a folder, the
 * answer is empty and a reason is reported.
 */
#include "core/SettingsFolder.h"

#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using test::ScopedVariable;

// A user id the password database has no entry for.
long userWithoutEntry()
{
    // Searches downwards from a very high id, where accounts are rare, so the first try usually
    // succeeds. If every id in the range is taken the answer is -1, which the caller has to check.
    for (long id = 0x7ffffff0; id > 0x7fff0000; --id)
        if (!getpwuid(static_cast<uid_t>(id)))
            return id;
    return -1;
}

std::string ownHomeFromDatabase()
{
    // Looks up the effective user and answers an empty string when there is no entry or no home
    // folder.
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

class SettingsFolderTest : public ::testing::Test
{
protected:
    // The override and the user id outlive a single test, so one is cleared before each test and
    // the other reset after it.
    void SetUp() override { setSettingsFolderOverride(""); }
    void TearDown() override { setSettingsFolderUser(-1); }
    test::TempDir m_tmp;
};

TEST_F(SettingsFolderTest, DataHomeThenHomeThenThePasswordDatabase)
{
    const std::string own = ownHomeFromDatabase();
    ASSERT_FALSE(own.empty()) << "the test user needs a password entry";
    const std::string data = m_tmp.file("data");
    const std::string dataWithSlash = data + "/";
    const std::string home = m_tmp.file("home");
    struct Case
    {
        const char* name;
        const char* dataHome;
        const char* home;
        std::string expected;
    };
    // A trailing slash is not doubled. A relative path counts as not set, so "rel/data" falls
    // through to HOME, and a relative HOME falls through to the password database.
    const Case cases[] = {
        {"data home", data.c_str(), home.c_str(), data + "/Munchkits/Settings/"},
        {"data home with a slash", dataWithSlash.c_str(), nullptr, data + "/Munchkits/Settings/"},
        {"relative data home is ignored", "rel/data", home.c_str(), home + "/.local/share/Munchkits/Settings/"},
        {"home", nullptr, home.c_str(), home + "/.local/share/Munchkits/Settings/"},
        {"no HOME: the password database", nullptr, nullptr, own + "/.local/share/Munchkits/Settings/"},
        {"empty HOME", nullptr, "", own + "/.local/share/Munchkits/Settings/"},
        {"relative HOME", "", "somewhere", own + "/.local/share/Munchkits/Settings/"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the variables of one case go out of scope before those of
        // the next are set.
        ScopedVariable dataVariable("XDG_DATA_HOME", c.dataHome);
        ScopedVariable homeVariable("HOME", c.home);
        std::string reason;
        EXPECT_EQ(findSettingsFolder(&reason), c.expected) << c.name;
        EXPECT_EQ(reason, "") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(data)) << "finding the folder creates nothing";
    EXPECT_FALSE(std::filesystem::exists(home));
}

TEST_F(SettingsFolderTest, WithoutAnyHomeFolderNothingIsWrittenAndTheReasonIsGiven)
{
    const long nobody = userWithoutEntry();
    ASSERT_GE(nobody, 0);
    ScopedVariable dataVariable("XDG_DATA_HOME", nullptr);
    ScopedVariable homeVariable("HOME", nullptr);
    // Makes the lookup use an id without an entry, so the test does not have to run as such a
    // user.
    setSettingsFolderUser(nobody);
    EXPECT_EQ(findHomeFolder(static_cast<unsigned int>(nobody)), "");

    std::string reason;
    EXPECT_EQ(findSettingsFolder(&reason), "");
    // The reason has to name both failed sources: the HOME variable and the user id that was
    // looked up.
    EXPECT_NE(reason.find("HOME"), std::string::npos) << reason;
    EXPECT_NE(reason.find(std::to_string(nobody)), std::string::npos) << reason;

    // Asked for a file, it answers no path at all, never one relative to the working directory.
    irr::io::path path = "Config.xml";
    testing::internal::CaptureStdout();
    // The path goes in as a file name and comes back as the full path, or empty on failure.
    EXPECT_FALSE(getSettingsFolder(path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(path.c_str()), "");
    // rfind with position 0 can match only at the start, so this checks the beginning of the line.
    EXPECT_EQ(out.rfind("ERROR: No settings folder for Config.xml: ", 0), 0u) << out;

    // A HOME of the process's own still wins over the database.
    ScopedVariable homeAgain("HOME", m_tmp.path().c_str());
    // HOME is used even though the id passed in has no entry in the database.
    EXPECT_EQ(findHomeFolder(static_cast<unsigned int>(nobody)), m_tmp.path().string());
}

TEST_F(SettingsFolderTest, TheOverrideWinsAndIsNotCreatedUntilAFileIsAsked)
{
    setSettingsFolderOverride(m_tmp.file("over"));
    // The override is used as it is, with a slash added but without the subfolders that the other
    // sources get.
    EXPECT_EQ(findSettingsFolder(), m_tmp.file("over") + "/");
    EXPECT_FALSE(std::filesystem::exists(m_tmp.file("over")));
    EXPECT_EQ(getSettingsFilePath("Log.txt"), m_tmp.file("over") + "/Log.txt");
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp.file("over")));
    setSettingsFolderOverride("");
}

} // namespace
