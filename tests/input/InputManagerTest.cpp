/*
 * Follows a log line from logMessage through the device's event receiver, an InputManager, to the
 * console and Log.txt. A line from the main thread goes straight through, even before init; a line
 * from another thread is held in the manager's queue until the main thread posts its next engine
 * event. The tests watch the queue length, the captured standard output and the file, so the
 * receiver and the game device must be set before anything is logged.
 */
#include "content/WorkerPool.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "input/InputManager.h"

#include "common/NullDeviceTest.h"

#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

class InputManagerLogTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(&input);
        setGameDevice(device());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order while device() can still be used, so the base TearDown
        // comes last.
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        setSettingsFolderOverride("");
        NullDeviceTest::TearDown();
    }
    std::string logFile() const { return test::TempDir::read(tmp().file("Settings/Log.txt")); }

    InputManager input;
};

// The log route works from the moment the manager receives events, before its input side
// is initialised: start-up lines belong in the log file.
TEST_F(InputManagerLogTest, MainThreadLinesReachTheLogBeforeInitialisation)
{
    ASSERT_FALSE(input.isInitialised());
    testing::internal::CaptureStdout();
    {
        LogManager log(fileSystem(), "VERSION");
        logMessage("Creating Irrlicht Device.");
    }
    // Not consumed, so the engine logger prints it too.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Creating Irrlicht Device."), std::string::npos);
    EXPECT_NE(logFile().find("] Creating Irrlicht Device.\r\n"), std::string::npos);
}

TEST_F(InputManagerLogTest, OtherThreadsLinesWaitForTheNextMainThreadEvent)
{
    input.init(device());
    int engineEvents = 0;
    struct Counter
    {
        int* count;
        void onEvent(const irr::SEvent&) { ++*count; }
    } counter{&engineEvents};
    input.engineEvent.addHandler(&counter, &Counter::onEvent);

    testing::internal::CaptureStdout();
    {
        LogManager log(fileSystem(), "VERSION");
        // Joining before the checks makes the result certain: the line has been logged, and no
        // engine event has been posted since.
        std::thread job([] { logMessage("Worker Job: from a job"); });
        job.join();
        // Consumed by the queue: the engine printed nothing and no handler ran.
        EXPECT_EQ(input.getPendingLogLineCount(), 1u);
        EXPECT_EQ(engineEvents, 0);

        irr::SEvent key{};
        key.EventType = irr::EET_KEY_INPUT_EVENT;
        key.KeyInput.Key = irr::KEY_KEY_A;
        key.KeyInput.PressedDown = true;
        device()->postEventFromUser(key);
        EXPECT_EQ(input.getPendingLogLineCount(), 0u);
        // The handler counts the key alone; the queued line was drained without being passed on as
        // an engine event.
        EXPECT_EQ(engineEvents, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Worker Job: from a job\n");
    EXPECT_NE(logFile().find("] Worker Job: from a job\r\n"), std::string::npos);
}

TEST_F(InputManagerLogTest, QueueIsEmptiedEvenWithoutALogManager)
{
    // No LogManager exists in this test, so the next event drains the line without anything being
    // printed. Without that the queue would keep growing.
    std::thread job([] { logMessage("nobody writes this"); });
    job.join();
    EXPECT_EQ(input.getPendingLogLineCount(), 1u);
    irr::SEvent user{};
    user.EventType = irr::EET_USER_EVENT;
    testing::internal::CaptureStdout();
    device()->postEventFromUser(user);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(input.getPendingLogLineCount(), 0u);
}

} // namespace
