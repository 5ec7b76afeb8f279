#pragma once
// A walking ground made in code for the controller tests: flat "Ground", a 30 degree
// "Ground" ramp, a 60 degree ramp, a wall, a 0.5 step, a "CanRide" platform and a crate,
// with characters whose controller shape and extents are given before their body is built.
#include "CharacterTestSupport.h"

#include "characters/CharacterMotor.h"
#include "common/FrameClock.h"
#include "core/RunState.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsSoundHooks.h"

#include <cmath>
#include <memory>

namespace chartest {

// Opens the character's insides to the tests.
class TestCharacter : public CharacterObject
{
public:
    TestCharacter(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 shape,
                  const irr::core::vector3df& extents, bool useWaypoints)
        : CharacterObject(parent, manager, -1)
    {
        m_controllerShape = shape;
        m_controllerExtents = extents;
        m_useWaypoints = useWaypoints;
    }
    using CharacterObject::m_climbLimitCosine;
    using CharacterObject::m_controllerExtents;
    using CharacterObject::m_controllerShape;
    using CharacterObject::m_heading;
    using CharacterObject::m_lastGroundNormal;
    using CharacterObject::m_navMesh;
    using CharacterObject::m_noCollideExpression;
    using CharacterObject::m_playerControlled;
    using CharacterObject::m_queuedPushes;
    using CharacterObject::m_rotateToFloorNormal;
    using CharacterObject::m_standingOnObject;
    using CharacterObject::m_stoppedTime;
    using CharacterObject::m_slowProgressTime;
};

class CharacterMoveFixture : public CharacterFixture
{
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override
    {
        CharacterFixture::SetUp();
        m_clock = std::make_unique<test::FrameClock>();
        m_clock->setFrameDelta(kDt);
        // The hit report reaches the characters as the game wires it.
        physicsServices().characterHitMode = [](SceneObject* o) {
            auto* c = dynamic_cast<CharacterObject*>(o);
            return c ? c->getHitMode() : 0u;
        };
        physicsServices().controllerShapeHit = [](SceneObject* o, SceneObject* other, bool ground, bool pushed,
                                                  const irr::core::vector3df& normal,
                                                  const irr::core::vector3df& point, px::PxShape*, unsigned) {
            if (auto* c = dynamic_cast<CharacterObject*>(o))
                c->onControllerShapeHit(other, ground, pushed, normal, point);
        };
        physicsServices().characterReady = [](SceneObject* o) {
            auto* c = dynamic_cast<CharacterObject*>(o);
            return !c || c->isReadyForControllerHits();
        };
    }

    void TearDown() override
    {
        CharacterFixture::TearDown();
        m_clock.reset();
    }

    TestCharacter* character(const irr::core::vector3df& at, irr::s32 shape = CCS_CAPSULE,
                             const irr::core::vector3df& extents = {1, 2, 1}, bool useWaypoints = true,
                             const irr::core::vector3df& scale = {1, 1, 1})
    {
        auto* c = new TestCharacter(smgr()->getRootSceneNode(), smgr(), shape, extents, useWaypoints);
        c->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addVector3d("Position", at);
        a->addVector3d("Scale", scale);
        c->deserializeAttributes(a);
        c->updateAbsolutePosition();
        return c;
    }

    // A static (or other state) box of the full size given, turned about Z by degrees.
    PhysicsObject* block(const irr::core::vector3df& at, const irr::core::vector3df& size, float degreesZ = 0.0f,
                         const char* tags = "", const char* state = "Static")
    {
        return load([&](irr::io::IAttributes* a) {
            a->addEnum("PhysicsState", state, physicsStateLiterals);
            a->addVector3d("BoxExtents", size);
            a->addVector3d("Position", at);
            a->addVector3d("Rotation", irr::core::vector3df(0, 0, degreesZ));
            a->addString("Tags", tags);
            a->addBool("DisableGravity", true);
        });
    }
    PhysicsObject* flatGround() { return block({0, -0.5f, 0}, {200, 1, 200}, 0.0f, "Ground"); }

    // Runs the movement states' step n times (no walking, the start flag set as the states
    // set it), stepping the world between.
    irr::u32 steps(CharacterObject* c, int n, bool start = true)
    {
        irr::u32 flags = 0;
        for (int i = 0; i < n; ++i) {
            irr::core::vector3df up = c->getUpDirection();
            flags = c->motorStep(up, start);
            tick(1);
        }
        return flags;
    }

    std::unique_ptr<test::FrameClock> m_clock;
};

} // namespace chartest
