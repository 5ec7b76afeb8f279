#pragma once
// The windowless game with its whole log: the game's own device logs at information level, as
// it does on a desktop, so that every line (its "ERROR" and "Warning" lines among them) reaches
// Log.txt beside the settings; the plain windowless device keeps only the engine's errors.
#include "GameRun.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"

#include <ILogger.h>

#include <sstream>
#include <string>

namespace test {

class LoggedWindowlessFactory : public WindowlessFactory
{
public:
    int createDevice(DeviceCreationContext& context) override
    {
        const int made = WindowlessFactory::createDevice(context);
        if (made == 0)
            context.device->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        return made;
    }
};

// Starts the windowless game as startWindowlessGame does, logging every line.
inline int startLoggedWindowlessGame(TempDir& settings)
{
    const int started = startWindowlessGame(settings, "", std::make_unique<LoggedWindowlessFactory>());
    testing::internal::GetCapturedStdout();
    return started;
}

// The game's log file in the settings folder, once the lines queued for it are written.
inline std::string gameLogFile(const TempDir& settings)
{
    if (WorkerPool* pool = WorkerPool::getInstance())
        if (JobQueue* queue = pool->getQueue(JobQueueId::Log))
            queue->waitUntilIdle();
    return TempDir::read(settings.file("Log.txt"));
}

// The lines of the log text that name a fault ("ERROR" or "Warning"), one a line.
inline std::string faultLines(const std::string& log)
{
    std::istringstream lines(log);
    std::string faults;
    for (std::string line; std::getline(lines, line);)
        if (line.find("ERROR") != std::string::npos || line.find("Warning") != std::string::npos)
            faults += line + "\n";
    return faults;
}

} // namespace test
