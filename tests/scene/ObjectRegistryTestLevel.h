#pragma once

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/log/EventRouter.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// A class instance as far as references and registries see it: its own type and its own,
// quiet registry.
class TestClassObject : public SceneObject
{
public:
    TestClassObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id)
        : SceneObject(parent, manager, id, SOT_CLASS)
    {
        registry.setQuietMissingIds(true);
    }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CLASS);
    }

    ObjectRegistry registry;
};

// A level on the null device: the level-wide registry and the class registries answer through
// the scene hooks, the run flag and the frame clock are the test's, and the game's log route
// writes Log.txt in the test's folder.
class TestLevel : public NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        SceneServices& s = sceneServices();
        s = SceneServices();
        s.getLevelRegistry = [this] { return &m_level; };
        s.getClassRegistry = [](SceneObject* cls) -> ObjectRegistry* {
            auto* c = dynamic_cast<TestClassObject*>(cls);
            return c ? &c->registry : nullptr;
        };
        m_runtime = true;
        setSettingsFolderOverride(tmp().file("Settings"));
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(&m_router);
        setGameDevice(device());
        takeEarlyProblemLines(); // what earlier tests of this process reported without a log
        m_logManager = std::make_unique<LogManager>(fileSystem(), "TestLevel");
    }
    void TearDown() override
    {
        // Objects go with the device; the hooks must not outlive this fixture.
        smgr()->getRootSceneNode()->removeAll();
        sceneServices() = SceneServices();
        m_level.clear();
        m_runtime = false;
        m_logManager.reset();
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        setSettingsFolderOverride("");
        NullDeviceTest::TearDown();
    }

    // The lines written to the log so far, without their time stamps.
    std::vector<std::string> log() const
    {
        std::istringstream text(TempDir::read(tmp().file("Settings/Log.txt")));
        std::vector<std::string> lines;
        std::string line;
        bool pastBanner = false;
        while (std::getline(text, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!pastBanner) {
                pastBanner = line == "TestLevel";
                continue;
            }
            // "[hh:mm:ss] " in front of every line.
            if (line.size() > 11 && line[0] == '[' && line[9] == ']')
                lines.push_back(line.substr(11));
        }
        return lines;
    }
    void setFrameDelta(float seconds) { m_clock.setFrameDelta(seconds); }

    irr::scene::ISceneNode* root() const { return smgr()->getRootSceneNode(); }

    SceneObject* addObject(irr::scene::ISceneNode* parent, irr::s32 id)
    {
        auto* o = new SceneObject(parent ? parent : root(), smgr(), id);
        o->drop();
        return o;
    }
    TestClassObject* addClass(irr::scene::ISceneNode* parent, irr::s32 id)
    {
        auto* c = new TestClassObject(parent ? parent : root(), smgr(), id);
        c->drop();
        return c;
    }
    // Fills the level's id map and every class instance's, as the level manager does after a load.
    void registerAll()
    {
        m_level.rebuildIds(nullptr, root());
        registerClasses(root());
    }
    void registerClasses(irr::scene::ISceneNode* node)
    {
        for (irr::scene::ISceneNode* child : node->getChildren()) {
            if (auto* c = dynamic_cast<TestClassObject*>(child))
                c->registry.rebuildIds(c);
            registerClasses(child);
        }
    }

    ObjectRegistry m_level;
    bool& m_runtime = runState().runtimeActive;
    FrameClock m_clock;
    EventRouter m_router;
    std::unique_ptr<LogManager> m_logManager;
};

} // namespace test
