/*
 * Writes log files into a temporary settings folder and reads them back to check the banner, the
 * filtering of lines, the size limit, the system description and what happens when the file cannot
 * be opened. In many tests the log manager lives in an inner scope, so it is destroyed before the
 * file is read. Two tests add a worker pool, which moves the writing to a queue, and have to wait
 * for that queue first. One of them logs from several threads through the engine's logger and an
 * event router, comparing the file with the echo on standard output.
 */
#include "core/log/LogManager.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/EventRouter.h"
#include "core/log/Log.h"

#include "common/NullDeviceTest.h"

#include <IFileSystem.h>
#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Splits at CR LF and leaves a lone line feed inside the line, which the banner's date needs. A
// final CR LF adds no empty line: "a\r\nb\r\n" gives two entries, and a tail without an ending is
// kept as the last one.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// What follows the banner of the first run in a log file.
std::string afterBanner(const std::string& all)
{
    // Works for tests that pass "VERSION" as the version text. With other text the mark is not
    // found and the result is empty.
    const std::string end = "VERSION\r\n\r\n";
    const std::size_t at = all.find(end);
    return at == std::string::npos ? std::string() : all.substr(at + end.size());
}

class LogManagerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // Has to be set before a test creates its log manager, so that the log goes to the
        // temporary folder.
        setSettingsFolderOverride(tmp().file("Settings"));
        m_logPath = tmp().file("Settings/Log.txt");
        takeEarlyProblemLines(); // what earlier tests of this process reported without a log
    }
    void TearDown() override
    {
        // Also covers a test that set the global device and then left early on a failed assertion.
        setGameDevice(nullptr);
        setSettingsFolderOverride("");
        NullDeviceTest::TearDown();
    }

    std::string m_logPath;
};

TEST_F(LogManagerTest, NewFileStartsWithTheBannerInAMissingFolder)
{
    {
        // The Settings folder does not exist yet, so opening the log has to create it.
        LogManager log(fileSystem(), "Munchkits 1.0 (test)");
        EXPECT_TRUE(log.isOpen());
    }
    const std::vector<std::string> lines = splitLines(test::TempDir::read(m_logPath));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], std::string(80, '*'));
    // 35 spaces, 9 letters and 36 spaces fill the same 80 columns as the star lines.
    EXPECT_EQ(lines[3], std::string(35, ' ') + "Log Entry" + std::string(36, ' '));
    EXPECT_EQ(lines[4], std::string(80, '*'));
    // asctime form, ended by its own line feed before the CR LF.
    EXPECT_TRUE(
        std::regex_match(lines[5], std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)")))
        << lines[5];
    EXPECT_EQ(lines[6], "Munchkits 1.0 (test)");
    EXPECT_EQ(lines[7], "");
}

TEST_F(LogManagerTest, LinesCarryTheTimeOfDayAndShortOrBracketedOnesAreDropped)
{
    {
        LogManager log(fileSystem(), "VERSION");
        struct Case
        {
            const char* text;
            bool written;
        };
        // Three characters is the shortest text written. A bracket drops the line when it comes
        // first, not when it comes later, so two of the six texts reach the file.
        const Case cases[] = {
            {"ab", false},
            {"abc", true},
            {"[Trigger] door opened", false},
            {"[EOS SDK] signed in", false},
            {"Warning: something [bracketed] later", true},
            {"", false},
        };
        for (const Case& c : cases)
            log.submitLine(c.text, irr::ELL_INFORMATION, nullptr);
    }
    const std::string all = test::TempDir::read(m_logPath);
    const std::vector<std::string> lines = splitLines(afterBanner(all));
    ASSERT_EQ(lines.size(), 2u);
    const std::regex stamp(R"(\[\d\d:\d\d:\d\d\] (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, stamp)) << lines[0];
    EXPECT_EQ(match[1], "abc");
    ASSERT_TRUE(std::regex_match(lines[1], match, stamp)) << lines[1];
    EXPECT_EQ(match[1], "Warning: something [bracketed] later");
    EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
}

TEST_F(LogManagerTest, SizeLimitDecidesBetweenAppendingAndStartingAnew)
{
    struct Case
    {
        std::size_t size;
        bool kept;
    };
    // 11534336 is 11 * 1024 * 1024. A file one byte smaller is appended to, and one of exactly
    // that size is started anew.
    const Case cases[] = {{11534335, true}, {11534336, false}};
    for (const Case& c : cases) {
        std::filesystem::create_directories(tmp().path() / "Settings");
        {
            // Truncates, so the second case does not add to the file the first one left.
            std::ofstream out(m_logPath, std::ios::binary | std::ios::trunc);
            std::string chunk(1 << 20, 'x');
            std::size_t left = c.size;
            while (left > 0) {
                // The last chunk may be shorter: for 11534335 bytes, ten full chunks are followed
                // by one that lacks a single byte.
                const std::size_t n = std::min(left, chunk.size());
                out.write(chunk.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
        {
            LogManager log(fileSystem(), "v");
        }
        const std::uintmax_t after = std::filesystem::file_size(m_logPath);
        // An appended file must have grown past its old size, while a new one holds little more
        // than the banner.
        if (c.kept)
            EXPECT_GT(after, c.size) << c.size;
        else
            EXPECT_LT(after, 1000u) << c.size;
    }
}

TEST_F(LogManagerTest, LinesGoThroughTheLogQueueWhenThePoolExists)
{
    {
        // Declared before the log manager, so it is destroyed after it and the queue outlives the
        // object that submits to it.
        WorkerPool pool;
        LogManager log(fileSystem(), "v");
        for (int i = 0; i < 100; ++i)
            log.submitLine(("line " + std::to_string(i)).c_str(), irr::ELL_INFORMATION, nullptr);
        pool.flushAll();
    }
    const std::string all = test::TempDir::read(m_logPath);
    std::size_t last = 0;
    for (int i = 0; i < 100; ++i) {
        const std::size_t at = all.find("] line " + std::to_string(i) + "\r\n");
        ASSERT_NE(at, std::string::npos) << i;
        // Rising positions prove that the queue kept the order of submission. The banner comes
        // before the first line, so its position is above 0 too.
        EXPECT_GT(at, last);
        last = at;
    }
}

TEST_F(LogManagerTest, UnopenableFileIsSaidOnceOnStandardErrorAndTheGameGoesOn)
{
    const std::filesystem::path settings = tmp().path() / "Settings";
    struct Case
    {
        const char* name;
        std::function<void()> block;
        const char* reason;
    };
    // Three ways to make the path unusable, each with its own reason text. Opening a pipe for
    // writing can wait until a reader appears, so it has to be recognised by its type. The link
    // points into a folder that does not exist, so the system's own error text is expected.
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(settings / "Log.txt" / "inside"); },
         "a folder is in its place"},
        {"a pipe", [&] { ASSERT_EQ(mkfifo((settings / "Log.txt").c_str(), 0600), 0); }, "it is not a regular file"},
        {"a link into a missing folder",
         [&] { std::filesystem::create_symlink(tmp().path() / "gone" / "Log.txt", settings / "Log.txt"); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Removes what the previous case left in the way. The empty folder is then made again
        // because the pipe and the link need it as their parent.
        std::filesystem::remove_all(settings);
        std::filesystem::create_directories(settings);
        c.block();
        testing::internal::CaptureStderr();
        {
            LogManager log(fileSystem(), "v");
            EXPECT_FALSE(log.isOpen()) << c.name;
            // Both calls must be harmless without an open file and add nothing to standard error.
            log.submitLine("still fine", irr::ELL_INFORMATION, nullptr);
            log.writeSystemInfo(device());
        }
        {
            LogManager again(fileSystem(), "v"); // a restart finds the same: nothing more is said
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // Compared as a whole, so a second warning from the restarted manager would fail. The next
        // case expects a warning of its own, so the silence does not last for the rest of the
        // process.
        EXPECT_EQ(err, "Warning: Could not open the log file " + m_logPath + " (" + c.reason
                           + "); running without a log file.\n")
            << c.name;
        // Guards the link case: the log must not be created at the place the link points to.
        EXPECT_FALSE(std::filesystem::is_regular_file(tmp().path() / "gone" / "Log.txt")) << c.name;
    }
}

TEST_F(LogManagerTest, SystemBlockDescribesDriverModesAndEngineFeatures)
{
    {
        LogManager log(fileSystem(), "VERSION");
        log.writeSystemInfo(device());
        log.writeSystemInfo(nullptr); // nothing without a device
    }
    const std::string block = afterBanner(test::TempDir::read(m_logPath));
    const std::vector<std::string> lines = splitLines(block);
    // Stops here if the block is too short, because the checks below index lines directly.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string(80, '-'));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("OS: Linux ", 0), 0u) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(CPU Speed: \d+MHz)"))) << lines[3];
    std::smatch memory;
    ASSERT_TRUE(std::regex_match(lines[4], memory, std::regex(R"(Memory: (\d+)MB \((\d+)MB available\))"))) << lines[4];
    {
        // The figure is in megabytes, as labelled: it matches the kernel's total within a few.
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        long long totalKb = 0;
        meminfo >> key >> totalKb;
        ASSERT_EQ(key, "MemTotal:");
        // The kernel's figure is in kilobytes, hence the division by 1024. A difference of up to 4
        // MB is accepted for rounding.
        EXPECT_NEAR(std::stoll(memory[1].str()), totalKb / 1024, 4) << lines[4];
        EXPECT_LE(std::stoll(memory[2].str()), std::stoll(memory[1].str()));
    }
    EXPECT_EQ(lines[5], "Video Driver: Irrlicht NullDevice");
    EXPECT_EQ(lines[6], "Not available on this driver.");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");

    // Twelve lines of three engine features, each entry ended by a tab and a hyphen.
    const std::size_t featureStart = block.find("EVDF_RENDER_TO_TARGET: ");
    ASSERT_NE(featureStart, std::string::npos);
    const std::vector<std::string> features = splitLines(block.substr(featureStart));
    // An entry is a name, Yes or No, three spaces, a tab and a hyphen, and a line must hold
    // exactly three. Twelve such lines make 36 features.
    const std::regex threeEntries(R"((EVDF_\w+: (Yes|No)   \t-){3})");
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(std::regex_match(features[i], threeEntries)) << i << ": " << features[i];
    EXPECT_NE(features[11].find("EVDF_CG: "), std::string::npos);
    EXPECT_EQ(features[12], "");
    EXPECT_EQ(features[13], "");
    EXPECT_EQ(features[14], std::string(80, '-'));
    EXPECT_EQ(features[15], "");
    // Searches again from one character past the first hit, so a feature listed twice would be
    // found.
    EXPECT_EQ(block.find("EVDF_CG", block.find("EVDF_CG") + 1), std::string::npos);
}

TEST_F(LogManagerTest, ResolutionsAreWrittenSixToALine)
{
    // The null device lists no modes without a display; the layout rule is what matters.
    {
        LogManager log(fileSystem(), "VERSION");
        log.writeSystemInfo(device());
    }
    const std::string block = afterBanner(test::TempDir::read(m_logPath));
    const std::size_t at = block.find("Supported Resolutions: \r\n");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> lines = splitLines(block.substr(at));
    // Starts behind the heading and runs up to the dashed rule. The check after the loop fails if
    // that rule is missing and the lines simply ran out.
    std::size_t i = 1;
    for (; i < lines.size() && lines[i] != std::string(80, '-'); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"((\(\d+, \d+\) ){0,6})"))) << lines[i];
    EXPECT_LT(i, lines.size());
}

// Lines logged on job threads go straight to the log queue through the device's event router:
// each thread's lines reach the file in its order with no main-thread event at all, the
// engine echoes every one, and lines beginning "[" never reach the file.
TEST_F(LogManagerTest, LinesFromSeveralThreadsReachTheFileWithoutTheMainThread)
{
    EventRouter router;
    device()->setEventReceiver(&router);
    // The threads log at a level this setting must let through, or neither the echo nor the file
    // would get their lines.
    device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    setGameDevice(device());
    std::string echoed;
    {
        WorkerPool pool;
        LogManager log(fileSystem(), "v");
        // Starts before the threads do, so that their first lines are in the captured echo.
        testing::internal::CaptureStdout();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The number is captured by value, because the loop variable changes while the threads
            // are running.
            threads.emplace_back([t] {
                for (int i = 0; i < 20; ++i) {
                    logFormat("thread %d line %d", t, i);
                    logFormat("[Trigger] thread %d line %d", t, i);
                }
            });
        }
        // Joined before waiting on the queue: once the threads have ended no more lines can
        // arrive, so an idle queue means that all of them are handled.
        for (std::thread& thread : threads)
            thread.join();
        // The log queue's own thread writes the file: wait for it, nothing else.
        pool.getQueue(JobQueueId::Log)->waitUntilIdle();
        // The capture ends before the assertions, since a failed one leaves the test at once and
        // would keep standard output redirected.
        echoed = testing::internal::GetCapturedStdout();

        // The log is still open here, so the lines must already be in the file and not held back
        // until it is closed.
        const std::string written = test::TempDir::read(m_logPath);
        for (int t = 0; t < 4; ++t) {
            // Order is checked within one thread. Lines of different threads may mix freely.
            std::size_t last = 0;
            for (int i = 0; i < 20; ++i) {
                const std::size_t at =
                    written.find("] thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n");
                ASSERT_NE(at, std::string::npos) << t << " " << i;
                EXPECT_GT(at, last);
                last = at;
            }
        }
        EXPECT_EQ(written.find("[Trigger]"), std::string::npos);
    }
    setGameDevice(nullptr);
    // The router is a local object, so the device must let go of it before the test returns.
    device()->setEventReceiver(nullptr);
    // The echo ends its lines with a plain line feed, unlike the file, and it includes the
    // bracketed lines that the file leaves out.
    EXPECT_NE(echoed.find("thread 3 line 19\n"), std::string::npos);
    EXPECT_NE(echoed.find("[Trigger] thread 0 line 0\n"), std::string::npos);
}

} // namespace
