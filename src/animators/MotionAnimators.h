#pragma once

// Animators that move a node: a straight move between two points, a circle (or ellipse)
// around a centre, a constant turn, and a constant force on a physics object.

#include "animators/Animator.h"

#include <vector3d.h>

// The progress rule of the timed movers: a signed step, then loop and ping-pong at the ends,
// then clamped to 0..1.
void wrapProgress(irr::f32& progress, irr::f32& direction, bool loop, bool pingPong);

class MoveStraightAnimator : public Animator
{
public:
    MoveStraightAnimator(const irr::core::vector3df& start, const irr::core::vector3df& end);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1000);
    OWN_PROPERTY_TABLE;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    irr::core::vector3df start, end;
    irr::f32 timeToComplete = 3.f;
    bool loop = false;
    bool pingPong = false;
    bool easeInOut = false;
    bool resetOnDisable = false;

private:
    irr::f32 m_direction = 1.f;
};

class FlyCircleAnimator : public Animator
{
public:
    FlyCircleAnimator(irr::u32 startTimeMs, const irr::core::vector3df& center, irr::f32 radius, irr::f32 speed,
                      const irr::core::vector3df& direction, irr::f32 radiusEllipsoid);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1012);
    OWN_PROPERTY_TABLE;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    irr::core::vector3df center;
    irr::f32 radius;
    irr::f32 speed; // radians per millisecond
    irr::core::vector3df direction;
    irr::f32 radiusEllipsoid;
    bool resetOnDisable = false;

private:
    void computeAxes();

    irr::core::vector3df m_axisU, m_axisV;
    irr::u32 m_startTime;
    irr::u32 m_lastTime;
    irr::f32 m_reverseOffset = 0.f;
};

class RotationAnimator : public Animator
{
public:
    explicit RotationAnimator(const irr::core::vector3df& rotation);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1013);
    OWN_PROPERTY_TABLE;

    // Degrees per 10 milliseconds, per axis.
    irr::core::vector3df rotation;
};

class PhysicsForceAnimator : public Animator
{
public:
    static const irr::c8* const forceModeLiterals[];

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1011);
    OWN_PROPERTY_TABLE;

    irr::core::vector3df force;
    irr::s32 forceMode = 0;
};

// Copies an animator's configuration through an attribute set, as clones do.
void copyAnimatorAttributes(const irr::scene::ISceneNodeAnimator& source, irr::scene::ISceneNodeAnimator& target);
