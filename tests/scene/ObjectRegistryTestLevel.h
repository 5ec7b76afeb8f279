#pragma once

#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>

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
    irr::scene::ESCENE_NODE_TYPE getType() const override { return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CLASS); }

    ObjectRegistry registry;
};

// A level on the null device: the level-wide registry and the class registries answer through
// the scene hooks, the run flag and the frame step are the test's, and log lines are kept.
class TestLevel : public NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        SceneServices& s = sceneServices();
        s = SceneServices();
        s.getLevelRegistry = [this] { return &level; };
        s.getClassRegistry = [](SceneObject* cls) -> ObjectRegistry* {
            auto* c = dynamic_cast<TestClassObject*>(cls);
            return c ? &c->registry : nullptr;
        };
        s.isRuntimeActive = [this] { return runtime; };
        s.getFrameDelta = [this] { return frameDelta; };
        s.logLine = [this](const irr::c8* text, irr::scene::ISceneNode*) { log.push_back(text); };
    }
    void TearDown() override
    {
        // Objects go with the device; the hooks must not outlive this fixture.
        smgr()->getRootSceneNode()->removeAll();
        sceneServices() = SceneServices();
        level.clear();
        NullDeviceTest::TearDown();
    }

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
        level.rebuildIds(nullptr, root());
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

    ObjectRegistry level;
    bool runtime = true;
    float frameDelta = 0.f;
    std::vector<std::string> log;
};

} // namespace test
