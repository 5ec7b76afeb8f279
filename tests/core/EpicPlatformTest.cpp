/*
 * Runs EpicPlatform against a store in a temporary folder, from the sign-in arguments to the saved
 * unlocks. Sign-in, reading the achievements and storing an unlock advance as tick() is called, so
 * the cases pump the platform before they look at results. Being signed in comes before the
 * achievements are ready, and unlocks made between the two are held back. Results are read from
 * the records in memory, the LocalStore.txt file and the captured standard output, whose capture
 * has to start before the lines of interest are printed.
 */
#include "core/platform/EpicPlatform.h"
#include "core/platform/AchievementSync.h"
#include "platform/online/OnlineServices.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// Two of these ids can be stored. "bad id" contains a space, which also separates the fields of a
// store line beginning "unlock FirstSteps ", and the Stat is no achievement.
const char* kChallenges = R"(<?xml version="1.0" encoding="UTF-8"?>
<Challenges>
	<Achievement id="FirstSteps" name="First Steps" description="Finish the courtyard." />
	<Achievement id="Secret" name="Secret" description="Find it." hidden="true" />
	<Achievement id="bad id" name="Bad" description="Cannot be stored." />
	<Stat id="TiesCollected" name="Ties collected" characterType="INT" scalar="1" />
</Challenges>
)";

class EpicPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override { m_challenges = m_tmp.write("Challenges.xml", kChallenges); }

    // Each call builds a new platform on the same challenges file and store folder, so a second
    // call within a test acts as a restart. The keys play the part of command line arguments; an
    // absent key reads as an empty string.
    std::unique_ptr<EpicPlatform> make(std::map<std::string, std::string> keys)
    {
        EpicPlatformOptions options;
        // Captures the map by value because the function is stored in the options and may be
        // called after make() has returned.
        options.commandLineValue = [keys](const char* key) {
            auto found = keys.find(key);
            return irr::core::stringc(found == keys.end() ? "" : found->second.c_str());
        };
        options.challengesPath = m_challenges;
        options.storeFolder = m_tmp.file("OnlineCache");
        return std::make_unique<EpicPlatform>(options);
    }
    // Ten ticks are enough for the pending work of these cases. One would not be, since sign-in
    // and readiness fall on different ticks.
    static void pump(EpicPlatform& platform)
    {
        for (int i = 0; i < 10; ++i)
            platform.tick();
    }
    std::string storePath() const { return m_tmp.file("OnlineCache/LocalStore.txt"); }

    test::TempDir m_tmp;
    std::string m_challenges;
};

const std::map<std::string, std::string> kSignIn = {{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", "local"}};

TEST_F(EpicPlatformTest, AnUnlockSurvivesARestartAndNoCodeIsLogged)
{
    testing::internal::CaptureStdout();
    std::string user;
    {
        auto platform = make({{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", "s3cr3t-code"}});
        EXPECT_FALSE(platform->unlockAchievement("FirstSteps")); // nobody signed in yet
        pump(*platform);
        ASSERT_TRUE(platform->isSignedIn());
        ASSERT_TRUE(platform->areAchievementsReady());
        EXPECT_FALSE(platform->getAchievements().at("FirstSteps").unlocked);
        EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
        EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
        pump(*platform);
        // The second unlock was answered here and never sent.
        EXPECT_EQ(platform->getService()->storeData().unlocks.size(), 1u);
        user = platform->getService()->storeData().productUserId;
    }
    auto again = make({{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", "another"}});
    pump(*again);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(again->areAchievementsReady());
    EXPECT_TRUE(again->getAchievements().at("FirstSteps").unlocked);
    EXPECT_FALSE(again->getAchievements().at("Secret").unlocked);
    // The code differs from the first run yet the user id is the same, so the id comes from the
    // store and not from the code.
    EXPECT_EQ(again->getService()->storeData().productUserId, user);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_EQ(test::TempDir::read(storePath()).find("s3cr3t"), std::string::npos);
    EXPECT_NE(log.find("Login Complete - User ID: 0"), std::string::npos) << log;

    struct stat info
    {};
    ASSERT_EQ(stat(m_tmp.file("OnlineCache").c_str(), &info), 0);
    // Masks off the file type bits; 0700 leaves the folder open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EpicPlatformTest, OnlyANonEmptyExchangeCodeSignsIn)
{
    // The type must match exactly, capitals included, and the code may have 1 to 127 characters:
    // 127 signs in, 128 does not.
    const struct
    {
        std::map<std::string, std::string> keys;
        bool signsIn;
    } cases[] = {
        {{}, false},
        {{{"AUTH_TYPE", "exchangecode"}}, false},
        {{{"AUTH_TYPE", "password"}, {"AUTH_PASSWORD", "local"}}, false},
        {{{"AUTH_TYPE", "ExchangeCode"}, {"AUTH_PASSWORD", "local"}}, false},
        {{{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", std::string(128, 'x')}}, false},
        {{{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", std::string(127, 'x')}}, true},
        {{{"AUTH_TYPE", "exchangecode"}, {"AUTH_PASSWORD", "x"}}, true},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        auto platform = make(c.keys);
        pump(*platform);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(platform->isSignedIn(), c.signsIn) << log;
        EXPECT_EQ(platform->hasSignInFailed(), !c.signsIn);
        EXPECT_EQ(platform->unlockAchievement("FirstSteps"), c.signsIn);
        if (!c.signsIn) {
            EXPECT_NE(log.find("Login Complete - User ID: NULL"), std::string::npos) << log;
            EXPECT_NE(log.find("Login Failed - Error Code: InvalidCredentials"), std::string::npos) << log;
        }
    }
}

TEST_F(EpicPlatformTest, AnUnlockBeforeTheAchievementsAreReadIsSentOnceTheyAre)
{
    auto platform = make(kSignIn);
    int ticks = 0;
    // Stops on the tick that signs in, before the achievements are read, which pump() would run
    // past. The counter ends the loop after ten ticks if sign-in does not come.
    while (!platform->isSignedIn() && ticks++ < 10)
        platform->tick();
    ASSERT_TRUE(platform->isSignedIn());
    ASSERT_FALSE(platform->areAchievementsReady());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
    EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
    // Without the list the id cannot be checked, so it is accepted for now. The pump then reports
    // it as not found, and the same call answers false once the list is there.
    EXPECT_TRUE(platform->unlockAchievement("Nowhere"));
    pump(*platform);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(platform->getAchievements().at("FirstSteps").unlocked);
    EXPECT_EQ(platform->getService()->storeData().unlocks.size(), 1u);
    EXPECT_NE(test::TempDir::read(storePath()).find("unlock FirstSteps "), std::string::npos);
    EXPECT_NE(log.find("Achievement Nowhere not found on Epic."), std::string::npos) << log;
    EXPECT_FALSE(platform->unlockAchievement("Nowhere"));
}

TEST_F(EpicPlatformTest, ADamagedStoreIsKeptAsideAndTheStoreStartsEmpty)
{
    // Holds a zero byte in the middle of an id. The length has to come from sizeof, less the
    // terminator, because a C string would stop after "First".
    static const char withNul[] = "OnlineStore 1\nunlock First\0Steps 1\n";
    const std::string damaged[] = {
        "not a store at all",
        "OnlineStore 1\nuser 12\n",
        "OnlineStore 1\nunlock FirstSteps yesterday\n",
        "",
        std::string(withNul, sizeof(withNul) - 1),
    };
    for (const std::string& bytes : damaged) {
        // Each round gets a fresh folder, or the .damaged copy of the round before would still be
        // there.
        std::filesystem::remove_all(m_tmp.file("OnlineCache"));
        std::filesystem::create_directory(m_tmp.file("OnlineCache"));
        m_tmp.write("OnlineCache/LocalStore.txt", bytes);
        testing::internal::CaptureStdout();
        auto platform = make(kSignIn);
        pump(*platform);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Warning: the online store " + storePath() + " is damaged"), std::string::npos) << log;
        EXPECT_EQ(test::TempDir::read(storePath() + ".damaged"), bytes);
        ASSERT_TRUE(platform->areAchievementsReady());
        EXPECT_FALSE(platform->getAchievements().at("FirstSteps").unlocked);
        EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
        pump(*platform);
        EXPECT_NE(test::TempDir::read(storePath()).find("unlock FirstSteps "), std::string::npos);
    }
}

TEST_F(EpicPlatformTest, AStoreThatCannotBeWrittenKeepsTheUnlockForTheRun)
{
    auto platform = make(kSignIn);
    pump(*platform);
    ASSERT_TRUE(platform->areAchievementsReady());
    const std::string before = test::TempDir::read(storePath());
    // A folder in the file's place makes the rename fail.
    std::filesystem::remove(storePath());
    std::filesystem::create_directory(storePath());
    testing::internal::CaptureStdout();
    // True means the unlock was accepted. The write fails during the pump, and the record in
    // memory stays unlocked all the same.
    EXPECT_TRUE(platform->unlockAchievement("FirstSteps"));
    pump(*platform);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: Could not write online store"), std::string::npos) << log;
    EXPECT_NE(log.find("Unlock Achievements Error: StorageFailed"), std::string::npos) << log;
    EXPECT_TRUE(platform->getAchievements().at("FirstSteps").unlocked);
    // Once the file can be written again, the next change carries the earlier one too.
    std::filesystem::remove(storePath());
    EXPECT_TRUE(platform->unlockAchievement("Secret"));
    pump(*platform);
    const std::string after = test::TempDir::read(storePath());
    EXPECT_NE(after.find("unlock FirstSteps "), std::string::npos);
    EXPECT_NE(after.find("unlock Secret "), std::string::npos);
}

struct Applied
{
    std::string id;
    bool unlocked;
    bool hidden;
};
// The applier lambda captures nothing, so it reaches the vector of the running test through this
// pointer, which is set before the applier is installed and cleared after the old one is back.
std::vector<Applied>* appliedStates = nullptr;

TEST_F(EpicPlatformTest, HiddenAchievementsAndTheirStatesReachTheChallenges)
{
    auto platform = make(kSignIn);
    pump(*platform);
    ASSERT_TRUE(platform->areAchievementsReady());
    const auto& records = platform->getAchievements();
    EXPECT_EQ(records.size(), 2u); // the id the store cannot hold is left out
    EXPECT_TRUE(records.at("Secret").hidden);
    EXPECT_FALSE(records.at("FirstSteps").hidden);
    EXPECT_TRUE(records.at("Secret").displayName == L"Secret");

    platform->unlockAchievement("Secret");
    std::vector<Applied> applied;
    appliedStates = &applied;
    // The applier is set through a free function and outlives this test, so it must be put back,
    // or a later sync would write through a null appliedStates.
    const AchievementStateApplier previous = getAchievementStateApplier();
    setAchievementStateApplier([](Challenges*, const char* id, bool unlocked, bool hidden) {
        appliedStates->push_back({id, unlocked, hidden});
        return true;
    });
    platform->syncAchievementStates(nullptr);
    EXPECT_TRUE(applied.empty());
    // A non-null pointer of any origin serves here, as the applier above ignores its first
    // argument. The null one just before applies nothing.
    platform->syncAchievementStates(reinterpret_cast<Challenges*>(&applied));
    setAchievementStateApplier(previous);
    appliedStates = nullptr;
    ASSERT_EQ(applied.size(), 2u);
    // States arrive in id order, FirstSteps before Secret.
    EXPECT_EQ(applied[1].id, "Secret");
    EXPECT_TRUE(applied[1].unlocked && applied[1].hidden);
    EXPECT_FALSE(applied[0].unlocked || applied[0].hidden);
}

TEST_F(EpicPlatformTest, ThePopupWaitsForTheHudAndTheOverlayHoldsTheInput)
{
    auto platform = make(kSignIn);
    pump(*platform);
    std::vector<std::wstring> shown;
    bool hudExists = false;
    // The return value tells the platform whether the popup was shown. Without a HUD it answers
    // false and the platform asks again on a later tick, so the name appears on the first tick
    // after hudExists turns true.
    platform->setAchievementPopup([&](const irr::core::stringw& name) {
        if (hudExists)
            shown.emplace_back(name.c_str());
        return hudExists;
    });
    platform->unlockAchievement("FirstSteps");
    pump(*platform);
    EXPECT_TRUE(shown.empty());
    hudExists = true;
    platform->tick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"First Steps");

    int resets = 0;
    platform->setInputReset([&] { ++resets; });
    const struct
    {
        bool visible, exclusive, active;
        int resets;
    } steps[] = {{true, false, false, 0}, {true, true, true, 0}, {false, true, true, 0}, {false, false, false, 1}};
    // Input is held while exclusive is set, whatever visible says: the third step hides the
    // overlay but keeps the hold. The reset fires once, when the hold ends in the fourth step.
    for (const auto& step : steps) {
        platform->getService()->raiseOverlayNoticeForTest(step.visible, step.exclusive);
        platform->tick();
        EXPECT_EQ(platform->wantsMenuInput(), step.active);
        EXPECT_EQ(resets, step.resets);
    }
}

TEST(EpicPlatformLocaleTest, MapsTheLauncherLocale)
{
    // Regional forms may collapse: zh-Hant-TW goes to zh-Hans, es-MX to es-419 and en-GB to en,
    // while es-ES, fr and the empty string pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-Hans"},   {"zh-Hant-TW", "zh-Hans"},
        {"es-MX", "es-419"}, {"en-GB", "en"},
        {"en", "en"},        {"fr", "fr"},
        {"es-ES", "es-ES"},  {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_STREQ(EpicPlatform::mapLocale(in).c_str(), out) << in;
}

} // namespace
