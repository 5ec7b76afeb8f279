#pragma once

// A level object with a collision body. Outside run mode (the editor, baking) it has no
// body; in run mode the body is built while its attributes are read, from its bound type,
// sizes, mass and physics state, and a dynamic body moves the node after every step.
// The body belongs to the physics manager set with setObjectPhysicsManager; its release is
// always left to the manager's deferred list, so an object may die during a running step.

#include "physics/PhysicsUserData.h"
#include "scene/SceneObject.h"

#include <vector3d.h>

#include <functional>
#include <memory>

class PhysicsManager;
struct CollisionInfo;

namespace px {
class PxRigidActor;
class PxRigidDynamic;
struct PxQuat;
} // namespace px

enum PhysicsState : irr::s32
{
    PS_STATIC = 0,
    PS_KINEMATIC = 1,
    PS_DYNAMIC = 2,
};

enum BoundType : irr::s32
{
    BT_BOX = 0,
    BT_SPHERE = 1,
    BT_CYLINDER = 2,
    BT_CAPSULE = 3,
    BT_CONVEX = 4,
    BT_MESH = 5,
    BT_CLOTH = 6,
    BT_NONE = 7,
};

extern const irr::c8* const physicsStateLiterals[];
extern const irr::c8* const boundTypeLiterals[];

class PhysicsObject : public SceneObject
{
public:
    // Sizes the bound falls back to when Radius or Height is 0 (a 5 x 10 x 5 box).
    static constexpr float DefaultRadius = 2.5f;
    static constexpr float DefaultHeight = 10.0f;
    // Bodies thinner than this are small (a sphere or capsule below half of it).
    static constexpr float SmallExtent = 0.3f;

    PhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                  irr::s32 typeId = SOT_PHYSICS);
    ~PhysicsObject() override;

    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_PHYSICS);
    }
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    void OnAnimate(irr::u32 timeMs) override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties();

    // ---- the body ----
    // Run mode and a bound other than None only: releases the old body and builds a new one
    // at the object's absolute pose. Otherwise the old body stays.
    void rebuildPhysicsBody();
    // Hands the body to the manager's deferred list; its user data is cleared at once.
    void releaseActor();
    px::PxRigidActor* getActor() const { return m_actor; }
    px::PxRigidDynamic* getRigidDynamic() const;
    PhysicsUserData* getPhysicsUserData() const { return m_userData.get(); }
    // The radius and height the body uses: 0 means the default; negative sizes become 0.
    void getShapeSize(float& radius, float& height) const;
    bool isSmallBody() const { return m_smallBody; }
    // Moves the node to a dynamic body's pose and remembers where the node was.
    void syncNodeFromBody();

    // ---- motion ----
    // Kinematic or dynamic for a body that is not static (a static object is left alone).
    // The state is written at once; the body switches at once when asked, else on the next
    // physics tick (OnAnimate).
    void setKinematic(bool kinematic, bool atOnce);
    // Switches a dynamic body between kinematic and dynamic now. Turning dynamic gives it the
    // velocity of its last kinematic move (none for a frame delta of 0).
    void setDynamicState(bool kinematic);
    bool isStateSwitchPending() const { return m_pendingStateSwitch > 0; }
    // The once-a-tick work of a body: the waiting switch, the node following a dynamic body,
    // a kinematic body following the node, the speed limit.
    void physicsTick(float frameDelta);
    // Bodies faster than this are slowed to it (a small body to SmallBodySpeedLimit); the
    // limit itself is kept a little below, so that the body is under it afterwards.
    static constexpr float SpeedLimit = 150.0f;
    static constexpr float SmallBodySpeedLimit = 17.9f;
    static constexpr float SpeedLimitMargin = 0.99f;
    void liftSpeedLimit(float seconds) { m_speedLimitTimer = seconds; }
    void setZeroVelocityOnDynamic(bool zero) { m_zeroVelocityOnDynamic = zero; }

    // ---- settings (attributes) ----
    BoundType getBoundType() const { return m_boundType; }
    void setBoundType(BoundType type);
    PhysicsState getPhysicsState() const;
    // Writes the current and the requested state; the body follows at its next rebuild.
    void setPhysicsState(PhysicsState state);
    irr::f32 getRadius() const { return m_radius; }
    void setRadius(irr::f32 radius);
    irr::f32 getHeight() const { return m_height; }
    void setHeight(irr::f32 height);
    const irr::core::vector3df& getBoxExtents() const { return m_boxExtents; }
    void setBoxExtents(const irr::core::vector3df& extents);
    irr::f32 getMass() const { return m_mass; }
    void setMass(irr::f32 mass);
    irr::f32 getFriction() const { return m_friction; }
    void setFriction(irr::f32 friction);
    irr::f32 getRestitution() const { return m_restitution; }
    void setRestitution(irr::f32 restitution);
    void setLinearDamping(irr::f32 damping);
    void setAngularDamping(irr::f32 damping);
    void setMaxAngularVelocity(irr::f32 velocity);
    const irr::core::vector3df& getLocalOffset() const { return m_localOffset; }
    void setLocalOffset(const irr::core::vector3df& offset);
    // The collide switches: a change re-applies the collision filter to the body.
    void setCollideOnlyPlayer(bool on);
    void setCollideOnlyTriggers(bool on);
    void setIgnorePlayerCollision(bool on);
    void setRaycastOnlyCollision(bool on);
    bool getIgnoreRaycastCollision() const { return m_ignoreRaycastCollision; }

    // ---- contacts ----
    // Told of every contact delivered to the object, before the object handles it.
    using ContactCallback = std::function<void(PhysicsObject* object, SceneObject* other, const CollisionInfo& info)>;
    void setContactCallback(ContactCallback callback) { m_contactCallback = std::move(callback); }
    // A contact the physics manager delivers: the callback first, then the touch is handled.
    void dispatchContactEvent(SceneObject* other, const CollisionInfo& info);
    // A touch hard enough turns a kinematic object that turns dynamic on touch (this one, else
    // the other) dynamic on the next physics tick, pushed away from the touch.
    void onCollision(SceneObject* other, const CollisionInfo& info);

    // ---- collision filtering ----
    // Writes the filter words of the body's shapes from the collide switches and the state,
    // and the dynamic body's damping, speed and gravity settings.
    void applyCollisionFilter();

private:
    void createCollisionShapes(const px::PxQuat& rotation);
    void applyBodySettings();
    // False (and one log line naming the object and the attribute) for a value that is not
    // finite; the old value then stands.
    bool acceptFinite(const irr::c8* attribute, float value) const;
    bool acceptFinite(const irr::c8* attribute, const irr::core::vector3df& value) const;

    std::unique_ptr<PhysicsUserData> m_userData;
    px::PxRigidActor* m_actor = nullptr;
    BoundType m_boundType = BT_BOX;
    irr::f32 m_mass = 10.0f;
    irr::f32 m_friction = 0.5f;
    irr::f32 m_restitution = 0.0f;
    irr::f32 m_radius = 1.0f;
    irr::f32 m_height = 2.0f;
    irr::f32 m_linearDamping = 0.0f;
    irr::f32 m_angularDamping = 0.0f;
    irr::f32 m_maxAngularVelocity = 7.0f;
    irr::core::vector3df m_boxExtents;
    irr::core::vector3df m_localOffset;
    bool m_disableGravity = false;
    bool m_collideOnlyPlayer = false;
    bool m_collideOnlyTriggers = false;
    bool m_ignorePlayerCollision = false;
    bool m_ignoreRaycastCollision = false;
    bool m_raycastOnlyCollision = false;
    bool m_charactersCantPush = false;
    bool m_turnDynamicOnTouch = false;
    bool m_touchByPlayerOnly = false;
    irr::f32 m_touchForceRequired = 0.0f;
    irr::core::vector3df m_pendingForce;
    ContactCallback m_contactCallback;
    bool m_smallBody = false;
    bool m_readingAttributes = false;
    bool m_zeroVelocityOnDynamic = false;
    int m_pendingStateSwitch = 0;
    float m_speedLimitTimer = 0.0f;
    irr::core::vector3df m_lastPosition;
};

// The manager whose scene the physics objects build their bodies in (null: no bodies).
// The Game sets it at start-up; a manager clears it when it dies.
void setObjectPhysicsManager(PhysicsManager* manager);
PhysicsManager* objectPhysicsManager();

irr::scene::ISceneNode* createPhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the class with the scene-object factory and hands it the manager.
void registerPhysicsTypes(PhysicsManager* manager);
