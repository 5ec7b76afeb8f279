#pragma once

// Animators that carry a node along a path: moveSpline along its own points (a Hermite curve
// with a tightness, or straight lines), animateSpline along a SplineObject of the level with
// easing, a speed factor and a progress that survives checkpoint saves.

#include "animators/Animator.h"
#include "core/Event.h"
#include "scene/ObjectReference.h"

#include <quaternion.h>
#include <vector3d.h>

#include <vector>

class SplineObject;

// Fired before a checkpoint is written (the Game forwards the level manager's event), so that
// path animators store the progress the checkpoint keeps.
Event<>& checkpointSavingEvent();

class MoveSplineAnimator : public Animator
{
public:
    MoveSplineAnimator(irr::u32 startTime, const std::vector<irr::core::vector3df>& points, irr::f32 timeToComplete,
                       irr::f32 tightness, bool loop, bool pingPong);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1001);
    bool hasFinished() const override { return m_finished; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // The path at progress p into the node (the flags say which parts).
    void sampleAndApply(irr::scene::ISceneNode* node, irr::f32 p);
    // Puts the run at progress p (0 start, 1 end), moving forwards and not finished.
    void setSplinePosition(irr::f32 p)
    {
        m_progress = p;
        m_direction = 1.f;
        m_finished = false;
    }

    std::vector<irr::core::vector3df> points;
    std::vector<irr::core::quaternion> rotations;
    std::vector<irr::core::vector3df> scales;
    irr::f32 tightness;
    irr::f32 spawnTime = 0.f;
    irr::f32 timeToComplete;
    bool loop;
    bool pingPong;
    bool linearMovement = false;
    bool resetOnDisable = false;
    bool animatePosition = true;
    bool animateRotation = false;
    bool animateScale = false;
    bool saveAsDisabled = false;
    bool disableOnComplete = false;

private:
    irr::u32 m_startTime;
    irr::scene::ISceneNode* m_node = nullptr; // the node of the last step, not grabbed
    irr::f32 m_direction = 1.f;
    bool m_finished = false;
};

class SplineAnimator : public Animator
{
public:
    SplineAnimator();
    ~SplineAnimator() override;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1006);
    bool hasFinished() const override { return !loop && !pingPong && m_progress >= 1.f; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // Places the node at progress p of the spline.
    void place(irr::scene::ISceneNode* node, irr::f32 p);
    void captureCheckpointProgress() { m_checkpointProgress = m_progress; }
    irr::f32 getCheckpointProgress() const { return m_checkpointProgress; }
    SplineObject* getSpline() const { return m_spline; }

    ObjectReference splineObjectId;
    irr::s32 easeFunction = 0; // saved as "EaseCurve"
    irr::s32 easeCurve = 0;    // saved as "EaseType"
    irr::f32 timeToComplete = 1.f;
    irr::f32 spawnTime = 0.f;
    irr::f32 scrubTime = -1.f;
    irr::f32 speed = 1.f;
    bool loop = true;
    bool pingPong = false;
    bool resetOnDisable = false;
    bool affectRotation = false;
    bool capToFramerate = false;
    bool useScrubTool = false;

private:
    SplineObject* m_spline = nullptr; // resolved on every step
    irr::f32 m_checkpointProgress = 0.f;
    irr::f32 m_direction = 1.f;
    OwnerLinkList m_handlerLinks;
};
