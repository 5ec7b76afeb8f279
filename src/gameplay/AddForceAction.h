#pragma once

// "Add Force": pushes physics objects when its trigger fires - once, for a while after, or every
// frame while the condition holds. The push is a fixed vector, a random one inside a cone, or a
// launch velocity solved so that the object lands on a target object. The same action can show
// the path its push would send an object along (the throw preview), as a laser line that ends
// where the path meets geometry or the target, with an end marker placed there.

#include "core/Event.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"

#include <SMaterial.h>
#include <aabbox3d.h>
#include <irrArray.h>
#include <vector2d.h>
#include <vector3d.h>

#include <functional>
#include <memory>
#include <vector>

class LaserLine;
class PhysicsObject;

extern const irr::c8* const forceModeLiterals[];
extern const irr::c8* const forceSourceLiterals[];

enum ForceSource : irr::s32
{
    FS_DEFAULT = 0,
    FS_RANGE,
    FS_TARGET,
};

// The physics layer's force modes.
enum ForceMode : irr::s32
{
    FM_FORCE = 0,
    FM_IMPULSE,
    FM_VELOCITY_CHANGE,
    FM_ACCELERATION,
};

class AddForceAction : public Action
{
public:
    // The marker a target may carry as its child: the solver aims at it instead.
    static constexpr irr::s32 kAimMarkerId = 64000;
    static constexpr irr::u32 kPreviewSamples = 100;

    // A push that goes on every frame until its time runs out; a negative time frees it.
    struct DurationRecord
    {
        SceneObjectHandle object;
        irr::f32 remaining = -1.f;
        irr::f32 duration = 0.f;
    };

    ACTION_TYPE(AddForceAction);
    ~AddForceAction() override;

    void update() override;
    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;

    // The preview, as its holder (the player's sling) asks it.
    bool isPreviewShown() const override;
    irr::f32 getPreviewEndDistance() const override;
    void setShowTrajectoryLine(bool show) override { m_showTrajectoryLine = show; }

    // The preview line's part in its holder's scene-node queries.
    irr::u32 getMaterialCount() const override;
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    const irr::core::aabbox3df& getBoundingBox() const override;

    // ---- operations
    void collectTargets(const TriggerEventInfo& event);
    void applyToObject(SceneObject* object, const TriggerEventInfo& event);
    // The launch velocity that lands on the target from the origin (see the definition); the
    // linear force mode becomes Velocity Change.
    void solveTargetVelocity(irr::core::vector3df& velocity, const irr::core::vector3df& origin, bool lead);
    // The per-step quantity the preview samples with, and the body's damping through k.
    irr::core::vector3df predictLaunchVelocity(irr::f32& damping);
    // The running-tick handler: a pending Target application, then the preview sampling.
    void updatePreview();
    // The render-pass handler that draws the preview line.
    void onRenderPass(int pass);
    void setRenderHookRegistered(bool registered);
    bool isRenderHookRegistered() const { return m_renderHookRegistered; }

    // ---- settings
    void setAddContinuously(bool on) { m_addContinuously = on; }
    bool getAddContinuously() const { return m_addContinuously; }
    bool getApplyLocally() const { return m_applyLocally; }
    void setLinearForce(const irr::core::vector3df& force);
    void setAngularForce(const irr::core::vector3df& force);
    void setGlobalLinearForce(const irr::core::vector3df& force);
    void setMaxTargetDistance(irr::f32 distance);
    void setMinMassToScaleForce(irr::f32 mass);
    const irr::core::vector3df& getLinearForce() const { return m_linearForce; }
    const irr::core::vector3df& getAngularForce() const { return m_angularForce; }
    irr::s32 getLinearForceMode() const { return m_linearForceMode; }
    irr::s32 getAngularForceMode() const { return m_angularForceMode; }
    irr::s32 getForceSource() const { return m_forceSource; }
    irr::f32 getForceDuration() const { return m_forceDuration; }
    irr::f32 getObjectDensity() const { return m_objectDensity; }
    irr::f32 getMaxTargetDistance() const { return m_maxTargetDistance; }
    const irr::core::vector2df& getLinearMagnitudeRange() const { return m_linearMagnitudeRange; }
    const irr::core::vector3df& getLinearConeDegrees() const { return m_linearConeDegrees; }
    const irr::core::vector3df& getAimPoint() const { return m_aimPoint; }
    SceneObject* getTarget() const { return m_target.get(); }
    bool isPendingApply() const { return m_pendingApply; }
    const std::vector<DurationRecord>& getDurations() const { return m_activeDurations; }
    irr::f32 getContinuousTimer() const { return m_continuousTimer; }

    // ---- preview state
    bool isPreviewActive() const { return m_previewActive; }
    bool getVisualizeTrajectory() const { return m_visualizeTrajectory; }
    bool getShowTrajectoryLine() const { return m_showTrajectoryLine; }
    bool isTrajectoryInvalid() const { return m_trajectoryInvalid; }
    const irr::core::array<irr::core::vector3df>& getPreviewPoints() const { return m_previewPoints; }
    const irr::core::vector3df& getPreviewEnd() const { return m_previewEnd; }
    bool getPreviewHit() const { return m_previewHit; }
    SceneObject* getEndObject() const { return m_endObject.get(); }
    LaserLine* getPreviewLine() const { return m_previewLine.get(); }

private:
    PhysicsObject* passingTarget(SceneObject* object);
    void refreshOwnerRotation();
    void rotateToOwner(irr::core::vector3df& v) const;
    void sampleLinearCone(irr::core::vector3df& v, bool previewOrder);
    void sampleAngular(irr::core::vector3df& v);
    void reflect(const TriggerEventInfo& event);
    void applyBuoyancy(SceneObject* object);
    void appendTarget(std::vector<SceneObjectHandle>& list, SceneObject* object);
    irr::core::vector3df targetPoint(SceneObject* target);
    bool isCarried(SceneObject* target) const;
    bool previewVisible() const;
    void ensurePreviewLine();
    bool castChord(const irr::core::vector3df& from, const irr::core::vector3df& to, irr::core::vector3df& end,
                   bool& invalid);
    void sampleTrajectory(const irr::core::vector3df& velocity, irr::f32 damping, bool& invalid);
    void placeEndObject();

    std::vector<DurationRecord> m_activeDurations;
    Expression m_objectIds;
    std::vector<SceneObjectHandle> m_targets;
    std::vector<SceneObjectHandle> m_pendingTargets;
    std::vector<SceneObject*> m_inside; // kept for its capacity
    irr::core::vector3df m_linearForce;
    irr::core::vector3df m_angularForce;
    irr::core::vector3df m_globalLinearForce;
    irr::core::vector3df m_ownerRotation;
    SceneObjectHandle m_multiplierVariable;
    ObjectReference m_multiplierReference;
    irr::s32 m_linearForceMode = FM_FORCE;
    irr::s32 m_angularForceMode = FM_FORCE;
    irr::f32 m_continuousTimer = -1.f;
    irr::f32 m_forceDuration = 0.f;
    irr::s32 m_forceSource = FS_DEFAULT;
    irr::core::vector3df m_linearConeDegrees;
    irr::core::vector3df m_angularConeDegrees;
    irr::core::vector2df m_linearMagnitudeRange{30.f, 50.f};
    irr::core::vector2df m_angularMagnitudeRange{0.f, 0.f};
    bool m_addContinuously = false;
    bool m_applyLocally = false;
    bool m_repelObjects = false;
    bool m_reflectObject = false;
    bool m_applyBuoyancy = false;
    irr::f32 m_objectDensity = 500.f;
    bool m_pendingApply = false;
    bool m_zeroOutPreviousVelocity = false;
    bool m_setDynamic = false;
    PrecompiledExpression m_eventRequiredTags;
    ObjectReference m_targetReference;
    SceneObjectHandle m_target;
    bool m_targetMissLogged = false;
    irr::f32 m_maxTargetDistance = 0.f;
    irr::f32 m_minMassToScaleForce = 0.f;
    bool m_scaleYForceWithRotation = false;
    ObjectReference m_aimMarkerReference;
    TriggerEventInfo m_frameEvent;
    irr::core::vector3df m_aimPoint;
    irr::core::vector3df m_lastTargetPosition;
    irr::core::stringc m_perObjectTransform;
    bool m_perObjectVisibleOnly = false;

    // ---- the preview
    irr::core::aabbox3df m_previewBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    irr::core::aabbox3df m_lineWorldBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    std::unique_ptr<LaserLine> m_previewLine;
    bool m_visualizeTrajectory = false;
    bool m_showTrajectoryLine = true;
    bool m_previewActive = false;
    PrecompiledExpression m_ignoreTags;
    PrecompiledExpression m_invalidTags;
    // The casts pass through the objects the ignore expression holds for.
    std::function<bool(SceneObject*)> m_ignoreTest;
    irr::core::array<irr::core::vector3df> m_previewPoints;
    irr::core::vector3df m_previewEnd;
    bool m_previewHit = false;
    ObjectReference m_endObjectReference;
    SceneObjectHandle m_endObject;
    bool m_endObjectSought = false;
    bool m_trajectoryInvalid = false;
    irr::video::SMaterial m_previewMaterial;
    bool m_previewMaterialMade = false;
    bool m_renderHookRegistered = false;
    class EffectHandler* m_hookedHandler = nullptr;
    std::unique_ptr<OwnerLinkList> m_renderLinks;
};

// "LinearForce" and the other vectors, the ranges and the duration take finite values only.
void registerAddForceAction();

// Whether the line through a and b meets the sphere; distance: from a along the line to the
// first meeting point.
bool intersectLineSphere(const irr::core::vector3df& a, const irr::core::vector3df& b,
                         const irr::core::vector3df& centre, irr::f32 radius, irr::f32& distance);
