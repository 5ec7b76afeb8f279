#pragma once

#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneObjectFactory.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A null device set up as the Game sets it up for levels (the game's scene objects, the device
// current for logging), a save folder in the test's temporary folder, and the log lines caught.
class LevelFixture : public NullDeviceTest, public irr::IEventReceiver
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(this);
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        m_levels.reset();
        m_saves.reset();
        smgr()->clear();
        runState().runtimeActive = false;
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        NullDeviceTest::TearDown();
    }
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT)
            m_log.push_back(event.LogEvent.Text);
        return event.EventType == irr::EET_LOG_TEXT_EVENT;
    }

    // A level manager initialised on the device, with a save manager over the test's folder
    // when withSaves is set.
    LevelManager& makeLevels(bool withSaves)
    {
        if (withSaves) {
            m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
            m_saves->init();
        }
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        if (m_saves) {
            m_levels->setSaveManager(m_saves.get());
            m_saves->setLevelManager(m_levels.get());
        }
        return *m_levels;
    }

    int countLog(const std::string& line) const
    {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), line));
    }
    bool logHas(const std::string& part) const
    {
        return std::any_of(m_log.begin(), m_log.end(),
                           [&part](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    std::vector<std::string> m_log;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
};

// A small level: one SceneObject with the given id holding a cube, and a second object.
inline std::string smallLevel(const char* name, int id)
{
    const std::string n = name;
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n"
           "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\""
           + n + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><vector3d name=\"Position\" value=\"1.0, 2.0, 3.0\" /></attributes>"
             "<node type=\"cube\"><attributes><string name=\"Name\" value=\""
           + n + "Cube\" /><int name=\"Id\" value=\"" + std::to_string(id + 1)
           + "\" /></attributes></node></node>\n"
             "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\""
           + n + "Other\" /><int name=\"Id\" value=\"" + std::to_string(id + 2)
           + "\" /></attributes></node>\n</irr_scene>\n";
}

} // namespace test
