/*
 * Tests the platform layer: mounting content archives, local time text, thread affinity, battery
 * detection, fixed desktop answers and the loading ticker. The archive tests build tiny zip files
 * in memory, write them to a temporary folder and make that the working directory while mounting
 * runs. Time text and affinity masks go through free functions with table cases, so their results
 * don't depend on the clock or the machine. The battery test reads a made-up folder tree in place
 * of the system's own.
 */
#include "core/platform/Platform.h"
#include "core/DeviceAccess.h"

#include "common/NullDeviceTest.h"

#include <IFileArchive.h>
#include <IFileSystem.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Appends the low byte first, the byte order of all numbers in a zip file: 0x0102 becomes 02 01.
void put16(std::string& out, unsigned int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long v)
{
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

// A zip archive holding one stored (uncompressed) file.
std::string makeZip(const std::string& name, const std::string& data)
{
    // The checksum covers the uncompressed data and has to be the same in the local header and in
    // the central directory.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    std::string zip;
    // The local header: signature, version, flags, method 0 for stored data, then time and date.
    put32(zip, 0x04034b50);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, crc);
    // The compressed and the uncompressed size are equal because the data is stored as it is.
    put32(zip, data.size());
    put32(zip, data.size());
    put16(zip, name.size());
    put16(zip, 0);
    zip += name;
    zip += data;
    // Taken before the directory is appended, since the end record needs its offset. It equals 30
    // header bytes plus the lengths of name and data.
    const unsigned long central = zip.size();
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, crc);
    put32(zip, data.size());
    put32(zip, data.size());
    put16(zip, name.size());
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    // The offset of the local header is 0 because the only file starts the archive.
    put32(zip, 0);
    zip += name;
    // Measured once the name is in: 46 fixed bytes plus the length of the name.
    const unsigned long centralSize = zip.size() - central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // One entry on this disk and one in total.
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, centralSize);
    put32(zip, central);
    put16(zip, 0);
    return zip;
}

class PlatformTest : public test::NullDeviceTest
{};

TEST_F(PlatformTest, NumberedArchivesMountUntilTheFirstGap)
{
    // Each archive holds one file named after itself, so looking up that name later tells whether
    // the archive was mounted. Number 3 is left out on purpose, which puts Content4.zip behind a
    // gap.
    for (const char* name : {"Content.zip", "Content1.zip", "Content2.zip", "Content4.zip", "ContentPatch001.zip"})
        tmp().write(name, makeZip(std::string(name) + ".txt", "x"));
    irr::io::IFileSystem* fs = fileSystem();
    const irr::io::path previous = fs->getWorkingDirectory();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(tmp().path().string().c_str()));
    Platform platform;
    irr::core::array<irr::io::IFileArchive*> mounted;
    testing::internal::CaptureStdout();
    platform.mountContentArchives(device(), mounted);
    const std::string output = testing::internal::GetCapturedStdout();
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // changed directory to later tests.
    fs->changeWorkingDirectoryTo(previous);

    ASSERT_EQ(mounted.size(), 3u);
    EXPECT_TRUE(fs->existFile("Content2.zip.txt"));
    EXPECT_FALSE(fs->existFile("Content4.zip.txt"));
    EXPECT_NE(output.find("Adding Content.zip archive...\n"), std::string::npos);
    EXPECT_NE(output.find("Added Content.zip archive.\n"), std::string::npos);
    EXPECT_NE(output.find("Added Content2.zip archive.\n"), std::string::npos);
    // A ContentPatch001.zip without a ContentPatch.zip is neither mounted nor mentioned in the
    // output.
    EXPECT_EQ(output.find("ContentPatch"), std::string::npos);
}

TEST_F(PlatformTest, PatchArchivesFollowTheNumberedOnes)
{
    // Content10.zip is not reached, as the numbered series already ends at the missing
    // Content1.zip. That leaves the two patch archives.
    for (const char* name : {"ContentPatch.zip", "ContentPatch001.zip", "Content10.zip"})
        tmp().write(name, makeZip(std::string(name) + ".txt", "x"));
    irr::io::IFileSystem* fs = fileSystem();
    const irr::io::path previous = fs->getWorkingDirectory();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(tmp().path().string().c_str()));
    Platform platform;
    irr::core::array<irr::io::IFileArchive*> mounted;
    testing::internal::CaptureStdout();
    platform.mountContentArchives(device(), mounted);
    testing::internal::GetCapturedStdout();
    fs->changeWorkingDirectoryTo(previous);
    // Content.zip is missing, which is no gap for the numbered series; Content1.zip is.
    ASSERT_EQ(mounted.size(), 2u);
    EXPECT_TRUE(fs->existFile("ContentPatch001.zip.txt"));
}

TEST(PlatformTimeTest, LocalTimeTextForms)
{
    struct Case
    {
        int hour, minute, second;
        bool date, time, twelve;
        const wchar_t* expected;
    };
    // In the twelve-hour form hour 0 is 12 AM, hour 12 is 12 PM and 23 becomes 11 PM, with seconds
    // left out. The other form has dashes in the date, seconds in the time and an underscore
    // between the two.
    const Case cases[] = {
        {0, 30, 5, true, true, true, L"2026/03/07 12:30 AM"}, {11, 59, 0, false, true, true, L"11:59 AM"},
        {12, 0, 0, false, true, true, L"12:00 PM"},           {23, 5, 0, true, true, true, L"2026/03/07 11:05 PM"},
        {23, 5, 0, true, false, true, L"2026/03/07"},         {9, 8, 7, true, true, false, L"2026-03-07_090807"},
        {9, 8, 7, true, false, false, L"2026-03-07"},         {9, 8, 7, false, true, false, L"090807"},
    };
    for (const Case& c : cases) {
        std::tm when{};
        // tm_year counts from 1900 and tm_mon from zero, so 126 and 2 stand for March 2026.
        when.tm_year = 126;
        when.tm_mon = 2;
        when.tm_mday = 7;
        when.tm_hour = c.hour;
        when.tm_min = c.minute;
        when.tm_sec = c.second;
        EXPECT_EQ(formatLocalTimeText(when, c.date, c.time, c.twelve), irr::core::stringw(c.expected)) << c.hour;
    }
    // Save jobs call it from their threads: each call has its own text.
    Platform platform;
    testing::internal::CaptureStdout();
    const irr::core::stringw a = platform.getLocalTimeText(true, false, false);
    const irr::core::stringw b = platform.getLocalTimeText(false, true, true);
    testing::internal::GetCapturedStdout();
    // A date such as 2026-03-07 has 10 characters. It is checked after the second call, so a
    // buffer shared by both calls would show here.
    EXPECT_EQ(a.size(), 10u);
    EXPECT_NE(a, b);
}

TEST(PlatformAffinityTest, MasksKeepOnlyExistingProcessors)
{
    struct Case
    {
        unsigned int mask, threads, expected;
    };
    // With 4 processors only the low four bits can stay: 0xFFFFFFFE & 0xF = 0xE. From 32 on the
    // whole mask is kept, a case of its own since shifting a 32-bit value by 32 is undefined. With
    // no processors the result is 0.
    const Case cases[] = {
        {0xFFFFFFFEu, 4, 0xEu},         {1u, 4, 1u},
        {0xFFFFFFFEu, 1, 0u},           {0xFFFFFFFFu, 0, 0u},
        {0xFFFFFFFFu, 64, 0xFFFFFFFFu}, {0xFFFFFFFEu, 32, 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threadAffinityMask(c.mask, c.threads), c.expected) << c.mask << " " << c.threads;
}

TEST(PlatformAffinityTest, JobThreadsLeaveTheFirstProcessor)
{
    // The test runner switches pinning off for every other test.
    unsetenv("GAME_THREAD_AFFINITY");
    Platform platform;
    bool firstProcessorUsed = true;
    bool checked = false;
    // Affinity belongs to a thread, so a separate worker is pinned and the thread that runs the
    // tests keeps its processors.
    std::thread worker([&] {
        platform.setThreadAffinity("JobThread", 0xFFFFFFFEu);
        cpu_set_t set;
        CPU_ZERO(&set);
        if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) == 0) {
            checked = true;
            firstProcessorUsed = CPU_ISSET(0, &set);
        }
    });
    worker.join();
    // Set again only after the join, since changing the environment is not safe while another
    // thread may be reading it.
    setenv("GAME_THREAD_AFFINITY", "off", 1);
    // With a single processor the mask 0xFFFFFFFE has no bit left, so there is nothing to judge.
    // The same goes for a failed affinity query.
    if (std::thread::hardware_concurrency() >= 2 && checked)
        EXPECT_FALSE(firstProcessorUsed);
}

TEST(PlatformPowerTest, OnlySystemBatteriesCount)
{
    test::TempDir sys;
    struct Supply
    {
        const char* name;
        const char* type;
        const char* scope;
    };
    // Lays out one supply the way sysfs does: a folder with a type file and perhaps a scope file,
    // each value ending in a newline that the reader has to cope with.
    auto make = [&sys](const Supply& s) {
        std::filesystem::create_directories(sys.path() / s.name);
        sys.write(std::string(s.name) + "/type", std::string(s.type) + "\n");
        if (s.scope)
            sys.write(std::string(s.name) + "/scope", std::string(s.scope) + "\n");
    };
    make({"AC", "Mains", nullptr});
    // The scope "Device" marks the battery of a peripheral, which must not make a desktop look
    // like a laptop.
    make({"hid-mouse-battery", "Battery", "Device"});
    PowerStatus desktop = queryPowerStatus(sys.path().string().c_str());
    EXPECT_TRUE(desktop.known);
    EXPECT_FALSE(desktop.batteryPresent);

    // A battery without a scope file counts as the system's own.
    make({"BAT0", "Battery", nullptr});
    EXPECT_TRUE(queryPowerStatus(sys.path().string().c_str()).batteryPresent);

    PowerStatus missing = queryPowerStatus((sys.path() / "nothing").string().c_str());
    // The flag known tells an unreadable folder apart from a machine that has no battery.
    EXPECT_FALSE(missing.known);
    EXPECT_FALSE(missing.batteryPresent);
}

TEST(PlatformDesktopTest, DesktopAnswersAndProcessMemory)
{
    Platform platform;
    EXPECT_EQ(Platform::getInstance(), &platform);
    EXPECT_GT(platform.getProcessMemoryMB(), 0u);
    EXPECT_EQ(platform.getSystemLanguage(), irr::core::stringw(L"English"));
    float x = 0, y = 0;
    platform.getSafeAreaMargins(x, y);
    EXPECT_FLOAT_EQ(x, 0.05f);
    EXPECT_FLOAT_EQ(y, 0.05f);
    EXPECT_TRUE(platform.allowsAsyncSaving());
    EXPECT_FALSE(platform.usesLoadingTicker());
    EXPECT_FLOAT_EQ(platform.getLoadingFrameInterval(), 0.033f);
}

TEST(PlatformTickerTest, TickerDrawsUntilStoppedAndStartsOnce)
{
    Platform platform;
    // Atomic because the ticker counts on a thread of its own while this one sleeps and polls. The
    // counters are declared after the platform and so are destroyed before it, which is why the
    // ticker has to be stopped before the test ends.
    std::atomic<int> frames{0};
    std::atomic<int> otherFrames{0};
    EXPECT_EQ(platform.stopLoadingTicker(), 0); // not running
    platform.startLoadingTicker([&frames] { ++frames; });
    // A second start is ignored and does not replace the first callback, so otherFrames stays 0.
    platform.startLoadingTicker([&otherFrames] { ++otherFrames; }); // already running
    while (frames.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(platform.stopLoadingTicker(), 0);
    // Read after the stop has returned; from then on no further frame may be drawn.
    const int stopped = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(frames.load(), stopped);
    EXPECT_EQ(otherFrames.load(), 0);
}

} // namespace
