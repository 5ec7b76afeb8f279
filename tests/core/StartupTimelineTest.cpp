/*
 * Runs the start-up phase timer and reads back the lines it prints. One test parses each phase
 * line into its name, its length and the time since the start; the other checks that an abandoned
 * run prints nothing. The timer is shared state, so each test ends or abandons its run.
 */
#include "core/log/StartupTimeline.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

namespace {

// Without a device the log lines go to standard output.
std::string captured(void (*steps)())
{
    // Takes a plain function pointer, so the lambdas passed in cannot capture anything.
    testing::internal::CaptureStdout();
    steps();
    return testing::internal::GetCapturedStdout();
}

TEST(StartupTimelineTest, EachPhaseEndsWithItsLengthAndTheTimeSinceTheStart)
{
    const std::string out = captured([] {
        beginStartupTimeline("Opening");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Entering a phase closes the one before it, so "Opening" gets the whole sleep as its
        // length.
        enterStartupPhase("Compiling");
        EXPECT_TRUE(isStartupTimelineRunning());
        EXPECT_GE(startupSeconds(), 0.02);
        endStartupTimeline();
        // After the end nothing more is written.
        enterStartupPhase("Late");
        endStartupTimeline();
    });
    const std::regex line(
        "Start-up phase: (\\w+): ([0-9.]+) s \\(([0-9.]+) s CPU\\), done ([0-9.]+) s after the start\\.");
    std::smatch match;
    std::string rest = out;
    std::vector<std::string> names;
    std::vector<double> lengths, doneAt;
    while (std::regex_search(rest, match, line)) {
        names.push_back(match[1]);
        lengths.push_back(std::stod(match[2]));
        // A sleep takes no processor time.
        EXPECT_LE(std::stod(match[3]), std::stod(match[2]) + 0.005);
        doneAt.push_back(std::stod(match[4]));
        rest = match.suffix();
    }
    ASSERT_EQ(names, (std::vector<std::string>{"Opening", "Compiling"})) << out;
    EXPECT_GE(lengths[0], 0.02);
    // The second phase ends at the sum of both lengths; the tolerance covers rounding in the
    // printed numbers.
    EXPECT_NEAR(doneAt[1], lengths[0] + lengths[1], 0.002);
    EXPECT_FALSE(isStartupTimelineRunning());
    EXPECT_EQ(startupSeconds(), 0.0);
}

TEST(StartupTimelineTest, AnAbandonedRunWritesNothingMore)
{
    const std::string out = captured([] {
        beginStartupTimeline("Opening");
        abandonStartupTimeline();
        enterStartupPhase("Late");
        endStartupTimeline();
    });
    EXPECT_EQ(out, "");
}

} // namespace
