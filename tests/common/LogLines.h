#pragma once

// Catches the game's log lines while it lives: makes the device current for logging, raises
// the engine logger to information level and takes its log events; puts both back on leaving.

#include "core/DeviceAccess.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <string>
#include <vector>

namespace test {

class CaughtLog : public irr::IEventReceiver
{
public:
    explicit CaughtLog(irr::IrrlichtDevice* device) : m_device(device), m_oldDevice(getGameDevice())
    {
        setGameDevice(device);
        m_oldReceiver = device->getEventReceiver();
        device->setEventReceiver(this);
        m_oldLevel = device->getLogger()->getLogLevel();
        device->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    }
    ~CaughtLog() override
    {
        m_device->getLogger()->setLogLevel(m_oldLevel);
        m_device->setEventReceiver(m_oldReceiver);
        setGameDevice(m_oldDevice);
    }
    CaughtLog(const CaughtLog&) = delete;
    CaughtLog& operator=(const CaughtLog&) = delete;

    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType != irr::EET_LOG_TEXT_EVENT)
            return false;
        m_lines.emplace_back(event.LogEvent.Text);
        return true;
    }
    bool contains(const std::string& piece) const
    {
        for (const std::string& line : m_lines)
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }
    // Every line, one a line, for a failure message.
    std::string text() const
    {
        std::string all;
        for (const std::string& line : m_lines)
            all += line + "\n";
        return all;
    }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    irr::IrrlichtDevice* m_device;
    irr::IrrlichtDevice* m_oldDevice;
    irr::IEventReceiver* m_oldReceiver = nullptr;
    irr::ELOG_LEVEL m_oldLevel = irr::ELL_ERROR;
    std::vector<std::string> m_lines;
};

} // namespace test
