#include "core/log/EventRouter.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"

#include "common/NullDeviceTest.h"

#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Stands in for the InputManager: keeps the kinds of event it is handed and consumes key events.
struct InputRecorder : irr::IEventReceiver
{
    std::vector<irr::EEVENT_TYPE> events;
    bool OnEvent(const irr::SEvent& event) override
    {
        events.push_back(event.EventType);
        return event.EventType == irr::EET_KEY_INPUT_EVENT;
    }
};

class EventRouterTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        takeEarlyProblemLines(); // what earlier tests of this process reported without a log
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(&m_router);
        setGameDevice(device());
    }
    void TearDown() override
    {
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        setSettingsFolderOverride("");
        NullDeviceTest::TearDown();
    }
    std::string logFile() const { return test::TempDir::read(tmp().file("Settings/Log.txt")); }

    EventRouter m_router;
    InputRecorder m_input;
};

// Start-up lines come before any input exists and belong in the log file; the engine prints
// them too, since the router leaves them unconsumed.
TEST_F(EventRouterTest, MainThreadLinesReachTheLogBeforeAnyInput)
{
    testing::internal::CaptureStdout();
    {
        LogManager log(fileSystem(), "VERSION");
        logMessage("Creating Irrlicht Device.");
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Creating Irrlicht Device.\n"), std::string::npos);
    EXPECT_NE(logFile().find("] Creating Irrlicht Device.\r\n"), std::string::npos);
}

// A line written on a job thread reaches Log.txt on its own: no main-thread event follows it,
// and the input never sees it.
TEST_F(EventRouterTest, AJobThreadLineReachesTheFileWithNoLaterMainThreadEvent)
{
    m_router.setInputReceiver(&m_input);
    {
        WorkerPool pool;
        LogManager log(fileSystem(), "VERSION");
        testing::internal::CaptureStdout();
        std::thread job([] { logMessage("Worker Job: from a job"); });
        job.join();
        pool.getQueue(JobQueueId::Log)->waitUntilIdle();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Worker Job: from a job\n");
        EXPECT_NE(logFile().find("] Worker Job: from a job\r\n"), std::string::npos);
    }
    EXPECT_TRUE(m_input.events.empty());
}

// Everything but a log line goes to the input receiver, whose answer the device gets.
TEST_F(EventRouterTest, InputEventsGoToTheInputAndLogLinesNever)
{
    irr::SEvent key{};
    key.EventType = irr::EET_KEY_INPUT_EVENT;
    irr::SEvent user{};
    user.EventType = irr::EET_USER_EVENT;

    EXPECT_FALSE(m_router.OnEvent(key)) << "no input yet: nothing consumes";
    m_router.setInputReceiver(&m_input);
    EXPECT_TRUE(m_router.OnEvent(key));
    EXPECT_FALSE(m_router.OnEvent(user));
    testing::internal::CaptureStdout();
    logMessage("a line, not input");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_input.events, (std::vector<irr::EEVENT_TYPE>{irr::EET_KEY_INPUT_EVENT, irr::EET_USER_EVENT}));
}

} // namespace
