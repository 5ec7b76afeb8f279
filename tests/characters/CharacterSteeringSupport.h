#pragma once
// Characters that plan, steer and walk: the controller tests' ground or the navigation demo
// level (its committed mesh, real Bullet boxes), targets handed to them directly, a fake clock
// and seeded random numbers.
#include "CharacterMoveSupport.h"

#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "characters/CharacterServices.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/Random.h"
#include "navigation/NavMeshObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <map>

namespace chartest {

// The character's planning insides, opened to the tests.
class PlanningCharacter : public TestCharacter
{
public:
    using TestCharacter::TestCharacter;
    using CharacterObject::m_acceleration;
    using CharacterObject::m_acceptingSelectors;
    using CharacterObject::m_blockedTime;
    using CharacterObject::m_currentTargets;
    using CharacterObject::m_pathBehavior;
    using CharacterObject::m_plannedOffset;
    using CharacterObject::m_sideHitRecord;
    using CharacterObject::m_steeringVelocity;
    using CharacterObject::m_stoppingDistance;
    using CharacterObject::m_uprightWhileFlying;
    using CharacterObject::m_timeInState;

    // Makes the object the only target: one selector names it, as a behaviour locked onto
    // it would, and the targets are gathered from it at once.
    void target(SceneObject* object, float stoppingDistance = -1.0f)
    {
        std::vector<TargetSelector> list;
        if (object) {
            list.emplace_back();
            list.back().explicitObject = SceneObjectHandle(object);
            list.back().StoppingDistance = stoppingDistance;
        }
        targetSelectors() = list;
        setTargets(&targetSelectors());
    }
};

class SteeringFixture : public CharacterMoveFixture
{
protected:
    void SetUp() override
    {
        CharacterMoveFixture::SetUp();
        seedRandom(7);
        setGameDevice(device());
        (new SceneObjectFactory(smgr()))->drop();
        registerNavigationTypes();
        // The player walks by what camera 0 looks at and the keys held.
        characterServices().playerCamera = [this](irr::core::vector3df& forward, bool& firstPerson) {
            forward = m_cameraForward;
            firstPerson = m_firstPerson;
            return m_hasCamera;
        };
        characterServices().playerActionValue = [this](irr::s32 action) {
            auto found = m_actions.find(action);
            return found == m_actions.end() ? 0.0f : found->second;
        };
    }
    void TearDown() override
    {
        characterServices() = CharacterServices();
        sceneServices().getLevelFileName = nullptr;
        CharacterMoveFixture::TearDown();
        setGameDevice(nullptr);
    }

    // The navigation demo level, in play: ground, wall, step, ramps, gap and island, with the
    // baked mesh loaded.
    NavMeshObject* loadNavDemo()
    {
        static const char* const kLevel = "Content/Levels/NavDemo.irr";
        sceneServices().getLevelFileName = [] { return irr::core::stringc(kLevel); };
        if (!loadScene(kLevel))
            return nullptr;
        registerIds();
        auto* nav = dynamic_cast<NavMeshObject*>(smgr()->getSceneNodeFromName("NavMesh"));
        return nav && nav->getNavMesh() ? nav : nullptr;
    }

    PlanningCharacter* planner(const irr::core::vector3df& at, irr::s32 pathBehavior, NavMeshObject* nav = nullptr)
    {
        auto* c = new PlanningCharacter(smgr()->getRootSceneNode(), smgr(), CCS_CAPSULE, {1, 2, 1}, true);
        c->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addVector3d("Position", at);
        c->deserializeAttributes(a);
        c->updateAbsolutePosition();
        c->m_pathBehavior = pathBehavior;
        if (nav)
            c->m_navMesh = SceneObjectHandle(nav);
        return c;
    }

    // A marker object to aim at or run from (no body).
    SceneObject* marker(const irr::core::vector3df& at, const char* tags = "")
    {
        PhysicsObject* o = load([&](irr::io::IAttributes* a) {
            a->addVector3d("Position", at);
            a->addString("Tags", tags);
        });
        o->updateAbsolutePosition();
        return o;
    }

    // One tick as the game runs it: the pre-tick, the character's update, the physics world.
    void run(CharacterObject* c, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            m_clock->setFrameDelta(kDt);
            // The pre-tick puts the node where the last step queued it, turned as queued.
            runState().preTick.fire();
            c->updateCharacter();
            tick(1);
            c->updateAbsolutePosition();
        }
    }

    // Lets a new character come down onto the ground, standing.
    void settle(CharacterObject* c)
    {
        c->changeState(CS_STOPPED);
        run(c, 20);
    }

    irr::core::vector3df m_cameraForward{0, 0, 1};
    bool m_firstPerson = false;
    bool m_hasCamera = true;
    std::map<irr::s32, float> m_actions;
};

} // namespace chartest
