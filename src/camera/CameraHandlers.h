#pragma once

// The two strategies of a camera object: the mode places the camera node, the target decides
// where it looks. Each keeps a pointer to its camera, which owns and deletes it.

#include "scene/ObjectReference.h"

#include <vector3d.h>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
class CameraObject;
struct CameraTransition;
class SceneObject;

class CameraModeHandler
{
public:
    explicit CameraModeHandler(CameraObject* camera) : m_camera(camera) {}
    virtual ~CameraModeHandler() = default;
    CameraModeHandler(const CameraModeHandler&) = delete;
    CameraModeHandler& operator=(const CameraModeHandler&) = delete;

    // Every frame, before either update.
    virtual void beginFrame() {}
    virtual void update(CameraObject* camera) = 0;
    virtual void renderDebug() {}
    // From snap.
    virtual void reset() {}
    // From the first update, once the clip planes are settled.
    virtual void rebuild() {}
    virtual void onActivated(const CameraTransition&) {}
    virtual void onDeactivated(const CameraTransition&) {}
    virtual void serializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) const {}
    virtual void deserializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) {}
    // The target updates before the mode.
    virtual bool updatesTargetFirst() const { return true; }

protected:
    CameraObject* m_camera; // owns this handler
};

class CameraTargetHandler
{
public:
    explicit CameraTargetHandler(CameraObject* camera) : m_camera(camera) {}
    virtual ~CameraTargetHandler() = default;
    CameraTargetHandler(const CameraTargetHandler&) = delete;
    CameraTargetHandler& operator=(const CameraTargetHandler&) = delete;

    // Every frame, before either update.
    virtual void reset() {}
    virtual void update(CameraObject* camera) = 0;
    virtual void onActivated(const CameraTransition&) {}
    virtual void onDeactivated(const CameraTransition&) {}
    // Once, right after the handler is made.
    virtual void attach() {}
    virtual void serializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) const {}
    // Reads "ObjectID" when present.
    virtual void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options);
    // The view must follow the player object (after a teleport, or an override turn).
    virtual void syncToPlayer(SceneObject* /*player*/, float /*value*/) {}

    const irr::core::vector3df& getLookPoint() const { return m_lookPoint; }
    const irr::core::vector3df& getGoal() const { return m_goal; }
    void setLookPoint(const irr::core::vector3df& point) { m_lookPoint = point; }
    void setGoal(const irr::core::vector3df& goal) { m_goal = goal; }
    void setGoalAndLook(const irr::core::vector3df& point) { m_goal = m_lookPoint = point; }
    float getTargetRatio() const { return m_targetRatio; }
    void setTargetRatio(float ratio) { m_targetRatio = ratio; }
    ObjectReference& getObjectReference() { return m_objectRef; }
    const ObjectReference& getObjectReference() const { return m_objectRef; }
    SceneObject* getTrackedObject() const { return m_trackedObject.get(); }

protected:
    CameraObject* m_camera; // owns this handler
    irr::core::vector3df m_lookPoint;
    irr::core::vector3df m_goal;
    ObjectReference m_objectRef;
    SceneObjectHandle m_trackedObject;
    float m_targetRatio = 1.0f;
};
