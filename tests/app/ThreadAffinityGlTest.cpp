#include "StartedConfig.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

bool onlyFirstProcessor(const cpu_set_t& set) { return CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set); }

// The threads of this process, other than the calling one, that may run on the first
// processor only.
std::vector<std::string> threadsPinnedToTheFirstProcessor()
{
    std::vector<std::string> pinned;
    const pid_t self = static_cast<pid_t>(gettid());
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return pinned;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        cpu_set_t set;
        CPU_ZERO(&set);
        if (tid == self || sched_getaffinity(tid, sizeof(set), &set) != 0)
            continue;
        if (onlyFirstProcessor(set))
            pinned.push_back(entry->d_name);
    }
    closedir(tasks);
    return pinned;
}

bool callingThreadPinned()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return pthread_getaffinity_np(pthread_self(), sizeof(set), &set) == 0 && onlyFirstProcessor(set);
}

struct AffinityCheck
{
    bool mainPinned = false;
    std::vector<std::string> othersPinned;
};

// The real game on an OpenGL window, started, restarted once and quit, with pinning on (or
// off): what the game thread and every other thread were allowed at the first tick of each run.
std::vector<AffinityCheck> runAndCheckAffinity(const char* pinning)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
    if (pinning)
        setenv("GAME_THREAD_AFFINITY", pinning, 1);
    else
        unsetenv("GAME_THREAD_AFFINITY");

    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);
    struct Driver
    {
        int ticks = 0;
        std::vector<AffinityCheck> checks;
        void onTick()
        {
            ++ticks;
            if (ticks == 1 || ticks == 3)
                checks.push_back({callingThreadPinned(), threadsPinnedToTheFirstProcessor()});
            if (ticks == 2)
                game.requestRestart();
            if (ticks == 3)
                game.requestQuit();
        }
    } driver;
    runState().tick.addHandler(&driver, &Driver::onTick);
    testing::internal::CaptureStdout();
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    testing::internal::GetCapturedStdout();
    runState().tick.clear();
    setSettingsFolderOverride("");
    setenv("GAME_THREAD_AFFINITY", "off", 1);
    pthread_setaffinity_np(pthread_self(), sizeof(before), &before);
    return driver.checks;
}

// Only the game thread keeps to the first processor: the driver's, the audio and the job
// threads made during start-up, and again by a restart, run anywhere.
TEST(ThreadAffinityGlTest, OnlyTheGameThreadIsPinnedThroughARestart)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing to pin";
    const std::vector<AffinityCheck> checks = runAndCheckAffinity(nullptr);
    ASSERT_EQ(checks.size(), 2u);
    for (size_t run = 0; run < checks.size(); ++run) {
        EXPECT_TRUE(checks[run].mainPinned) << "run " << run;
        EXPECT_TRUE(checks[run].othersPinned.empty())
            << "run " << run << ": thread " << checks[run].othersPinned.front() << " kept to processor 0";
    }
}

TEST(ThreadAffinityGlTest, PinningOffLeavesEveryThreadFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing to pin";
    const std::vector<AffinityCheck> checks = runAndCheckAffinity("off");
    ASSERT_EQ(checks.size(), 2u);
    for (const AffinityCheck& check : checks) {
        EXPECT_FALSE(check.mainPinned);
        EXPECT_TRUE(check.othersPinned.empty());
    }
}

} // namespace
