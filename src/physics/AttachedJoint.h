#pragma once

// What a physics object asks of a joint fastened to it. The joint objects implement it: a
// joint tells both of its objects with addJoint when it is made and calls removeJoint on
// both when it is taken down or goes away, so that an object never keeps a joint that is gone.

class PhysicsObject;

class AttachedJoint
{
public:
    virtual ~AttachedJoint() = default;
    // The object at either end (0 or 1); null for the world.
    virtual PhysicsObject* getJointObject(int index) const = 0;
    // Neither broken nor switched off: only active joints hold a joint group together.
    virtual bool isJointActive() const = 0;
    // Switched off, or broken by a force beyond its limits; false when on without a joint.
    virtual bool isBrokenOrDisabled() const = 0;
    // Makes the joint between the objects' current bodies; false when it cannot or may not.
    virtual bool createJoint() = 0;
    // Switches the joint on again and makes it.
    virtual void enableJoint() = 0;
    // Takes the joint down and switches it off; enableJoint or createJoint makes it again.
    virtual void disableJoint() = 0;
};
