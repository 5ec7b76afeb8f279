/*
 * Checks where log lines end up and in what form: on standard output while no game device is set,
 * through the engine's logger once one is. The fixture can put an in-memory event receiver behind
 * that logger, so a test first calls catchLines, then logs, then compares what was caught.
 * Joining, conversion to UTF-8 and the length limit of formatted lines are all observed along this
 * path. The finite check on vectors is a plain table test that needs no device.
 */
#include "core/log/Log.h"
#include "core/DeviceAccess.h"
#include "core/util/MathUtils.h"

#include "common/NullDeviceTest.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Stands in for the device's event router: keeps every log line the engine logger hands over.
struct LineCatcher : irr::IEventReceiver
{
    std::vector<std::string> lines;
    bool OnEvent(const irr::SEvent& event) override
    {
        // Returning true tells the engine that the event is handled, so the logger does not print
        // the line as well. The check for empty standard output relies on this.
        if (event.EventType != irr::EET_LOG_TEXT_EVENT)
            return false;
        // The event carries only a pointer to the text, so the characters are copied into an owned
        // string here.
        lines.emplace_back(event.LogEvent.Text);
        return true;
    }
};

class LogCallsTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // The logger drops lines below its set level. At this level information, warning and error
        // lines pass.
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    }
    void TearDown() override
    {
        // The receiver points at a member of this fixture, so it has to be detached before the
        // fixture is destroyed. This comes before the base teardown because device() is still
        // needed.
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        NullDeviceTest::TearDown();
    }
    void catchLines()
    {
        device()->setEventReceiver(&m_catcher);
        setGameDevice(device());
    }

    LineCatcher m_catcher;
};

TEST_F(LogCallsTest, WithoutADeviceLinesGoToStandardOutputUnchanged)
{
    setGameDevice(nullptr);
    testing::internal::CaptureStdout();
    // The per cent signs show that logMessage does not read its text as a format: "%s" without an
    // argument comes out as written.
    logMessage("ERROR: disk 100% full %s");
    logFormat("value %d", 42);
    logFormatWide(L"wide %ls \u00e9", L"text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: disk 100% full %s\nvalue 42\nwide text \xC3\xA9\n");
}

TEST_F(LogCallsTest, WithADeviceLinesGoThroughTheEngineLogger)
{
    catchLines();
    testing::internal::CaptureStdout();
    logMessage("plain");
    logFormat("formatted %s %d", "x", 7);
    logFormatWide(L"wide %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m_catcher.lines, (std::vector<std::string>{"plain", "formatted x 7", "wide 3"}));
}

TEST_F(LogCallsTest, ConcatJoinsBothPartsWhateverTheirLength)
{
    catchLines();
    const std::string oneChar = "a";
    // The joined texts are 1 + 300 = 301 and 100 + 150 = 250 characters long. Null parts count as
    // empty.
    const std::string long300(300, 'b');
    const std::string part100(100, 'c');
    const std::string part150(150, 'd');
    struct Case
    {
        const char* first;
        const char* second;
        std::string expected;
    };
    const Case cases[] = {
        {oneChar.c_str(), long300.c_str(), oneChar + long300},
        {part100.c_str(), part150.c_str(), part100 + part150},
        {nullptr, "second only", "second only"},
        {"first only", nullptr, "first only"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a size of one proves that every call gives exactly one line,
        // even an empty one for two nulls.
        m_catcher.lines.clear();
        logConcat(c.first, c.second);
        ASSERT_EQ(m_catcher.lines.size(), 1u);
        EXPECT_EQ(m_catcher.lines[0], c.expected);
    }
    m_catcher.lines.clear();
    logConcatWide("prefix ", L"ascii wide");
    logConcat("prefix ", "ascii wide");
    std::wstring longWide(400, L'w');
    logConcatWide(nullptr, longWide.c_str());
    ASSERT_EQ(m_catcher.lines.size(), 3u);
    EXPECT_EQ(m_catcher.lines[0], m_catcher.lines[1]);
    EXPECT_EQ(m_catcher.lines[2], std::string(400, 'w'));
}

// Wide text reaches the logger as UTF-8, whatever its characters.
TEST_F(LogCallsTest, WideTextArrivesAsUtf8)
{
    catchLines();
    logConcatWide("Language: ", L"Fran\u00e7ais \u65e5\u672c");
    logFormatWide(L"%ls!", L"\u00e9t\u00e9");
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" is one.
    EXPECT_EQ(m_catcher.lines, (std::vector<std::string>{"Language: Fran\xC3\xA7"
                                                         "ais \xE6\x97\xA5\xE6\x9C\xAC",
                                                         "\xC3\xA9t\xC3\xA9!"}));
}

TEST_F(LogCallsTest, FormattedLinesStopAtTheirBuffer)
{
    catchLines();
    const std::string huge(5000, 'z');
    logFormat("%s", huge.c_str());
    ASSERT_EQ(m_catcher.lines.size(), 1u);
    // Of 5000 characters 1023 arrive, as many as a buffer of 1024 holds beside its terminating
    // zero. The cut text is still delivered as one line.
    EXPECT_EQ(m_catcher.lines[0], std::string(1023, 'z'));
}

TEST(FiniteVectorTest, NanAndInfinityAreNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float snan = std::numeric_limits<float>::signaling_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        irr::core::vector3df v;
        bool finite;
    };
    // A bad value appears in X, in Y and in Z, so a check that skips one component fails. Large
    // values such as 1e30 still count as finite.
    const Case cases[] = {
        {{1.0f, -2.5f, 1e30f}, true}, {{nan, 0, 0}, false}, {{0, snan, 0}, false},
        {{0, 0, -inf}, false},        {{inf, 0, 0}, false}, {{0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFiniteVector(c.v), c.finite) << c.v.X << " " << c.v.Y << " " << c.v.Z;
}

} // namespace
