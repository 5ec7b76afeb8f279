#pragma once

// The request that a camera switch hands to the camera manager and on to the cameras, and
// the camera trigger volume as the cameras see it.

#include "scene/SceneObjectHandle.h"

class CameraObject;
class SceneObject;

// A camera trigger volume as the camera manager asks it: the volume itself lives with the
// triggers, above the cameras, and answers through this interface.
class CameraTrigger
{
public:
    virtual ~CameraTrigger() = default;
    // The volume's scene object; the manager holds it by handle and stops asking once it goes.
    virtual SceneObject* getTriggerObject() = 0;
    // The speed paired with the previous volume, else the volume's own, else -1.
    virtual float getTransitionSpeed(CameraTrigger* previous) = 0;
    virtual bool getUseCrossfade(CameraTrigger* previous) = 0;
    // "AllowManualCamera": the camera actions may hand the view back to the manual camera.
    virtual bool allowsManualCamera() = 0;
};

// A trigger kept across frames: answers null once the volume's object has gone.
class CameraTriggerRef
{
public:
    CameraTriggerRef() = default;
    explicit CameraTriggerRef(CameraTrigger* trigger) { set(trigger); }
    void set(CameraTrigger* trigger)
    {
        m_trigger = trigger;
        m_object.set(trigger ? trigger->getTriggerObject() : nullptr);
        m_hadObject = m_object.get() != nullptr;
    }
    CameraTrigger* get() const { return (!m_hadObject || m_object.get()) ? m_trigger : nullptr; }

private:
    CameraTrigger* m_trigger = nullptr;
    SceneObjectHandle m_object;
    bool m_hadObject = false;
};

struct CameraTransition
{
    CameraObject* camera = nullptr;
    CameraTrigger* sourceTrigger = nullptr;
    // Scales the blend durations.
    float speed = 1.0f;
    // Seconds used for both durations when 0 or more.
    float overrideDuration = -1.0f;
    // Keep the current look direction (First Person target).
    bool crossfade = false;
    // Take the look direction from the camera object's own rotation (First Person target).
    bool skipHandover = false;
    // Filled in by the manager: the switch is a cut.
    bool instant = false;
    // The manager leaves the cursor-capture requests alone (cutscenes).
    bool keepCursor = false;
};
