#pragma once

// One control point of a path through the level. The point whose "Time" is 0 is the path's
// head: it collects the points of its group, rebuilds their Kochanek-Bartels tangents, draws
// the path in the editor, and answers positions and rotations along it for the animators,
// characters and cameras. Between points the path is a cubic Hermite curve (or straight),
// optionally with its time remapped through speed tangents.

#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <vector3d.h>

#include <vector>

enum EndpointEval : irr::s32
{
    ENDPOINT_STOP = 0,
    ENDPOINT_USE_PREVIOUS,
    ENDPOINT_USE_NEXT,
    ENDPOINT_USE_BEFORE_PREVIOUS,
    ENDPOINT_USE_AFTER_NEXT,
};
extern const irr::c8* const endpointEvalLiterals[];

class SplineObject : public SceneObject
{
public:
    static constexpr irr::s32 kMinDivisions = 2;
    static constexpr irr::s32 kMaxDivisions = 10000;

    SplineObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                 irr::s32 typeId = SOT_SPLINE);

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    SCENE_OBJECT_TYPE(SOT_SPLINE);
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    OWN_PROPERTY_TABLE;

    virtual void initialise();
    virtual void drawPath();

    // ---- asked of the head
    irr::core::vector3df getPositionAtTime(irr::f32 t);
    // Euler angles in degrees.
    irr::core::vector3df getRotationAtTime(irr::f32 t);
    // The last point's time, or 1 without points or when that time is 0.
    irr::f32 getDuration();
    bool isValid() const { return m_valid; }
    void rebuild();
    void rebalanceTimestep();
    // A rebuild (and rebalance) on the head's schedule: every update in the editor, the first
    // two after a read while the game runs.
    void refresh();
    irr::u32 getPointCount() const { return static_cast<irr::u32>(m_points.size()); }
    SplineObject* getPoint(irr::u32 index) const;

    // ---- every point
    irr::f32 getTime() const { return m_time; }
    void setTime(irr::f32 time);
    const irr::core::vector3df& getTangentIn() const { return m_tangentIn; }
    const irr::core::vector3df& getTangentOut() const { return m_tangentOut; }
    void setTension(irr::f32 v);
    void setContinuity(irr::f32 v);
    void setBias(irr::f32 v);
    void setDivisionCount(irr::s32 count);
    irr::s32 getDivisionCount() const { return m_divisionCount; }
    void setEndpointEval(irr::s32 eval) { m_endpointEval = eval; }
    void setUseTCBControls(bool use) { m_useTCBControls = use; }
    void setUseLinearInterpolation(bool use) { m_useLinearInterpolation = use; }
    void setUseSpeedControls(bool use) { m_useSpeedControls = use; }
    void setRebalance(bool rebalance) { m_rebalanceTimestep = rebalance; }
    irr::f32 getLength() const { return m_length; }

protected:
    void collectPoints();
    void updateValidity();
    // The points, collected again when one of them has gone.
    bool ensurePoints();
    irr::core::vector3df pointPosition(irr::u32 index) const;
    irr::core::vector3df pointRotation(irr::u32 index) const;
    // The segment that holds t and the parameter within it; false past the last point.
    bool findSegment(irr::f32 t, irr::u32& segment, irr::f32& u) const;
    // findSegment over the current points. Where nothing is left to interpolate, false with
    // `settled` the point whose value stands: -1 without points, the only point, or the last
    // one past the end.
    bool segmentAt(irr::f32 t, irr::u32& segment, irr::f32& u, irr::s32& settled);
    irr::core::vector3df getPointAt(irr::f32 t);
    void tcbStep(SplineObject& point, const irr::core::vector3df& previous, const irr::core::vector3df& next) const;

    irr::core::vector3df m_tangentIn;
    irr::core::vector3df m_tangentOut;
    irr::f32 m_time = 0.f;
    irr::f32 m_distance = 0.f;
    irr::f32 m_speedIn = 0.f;
    irr::f32 m_speedOut = 0.f;
    irr::f32 m_tension = 0.f;
    irr::f32 m_continuity = 0.f;
    irr::f32 m_bias = 0.f;
    bool m_useSpeedControls = false;
    bool m_initialised = false;
    bool m_rebalanceTimestep = false;
    std::vector<SceneObjectHandle> m_points;
    std::vector<irr::core::vector3df> m_samples;
    irr::s32 m_divisionCount = 100;
    irr::f32 m_length = 0.f;
    irr::f32 m_averageStep = 1.f;
    irr::s32 m_rebuildCount = 0;
    irr::s32 m_endpointEval = ENDPOINT_STOP;
    bool m_valid = false;
    bool m_useTCBControls = false;
    bool m_useLinearInterpolation = false;
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

irr::scene::ISceneNode* createSplineObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
