/*
 * A caller fills a capsule or box description, passes it to the manager's createController, and
 * gets a controller that move then shifts by a displacement, returning which sides were touched.
 * The base class holds position, up direction, settings and last state, and leaves the shape to
 * the derived classes through a few pure virtuals. Two optional callbacks cover hit reports and
 * riding, while query filters are passed afresh with each move. The manager lists its controllers
 * and handles overlaps between them in a separate call, and each controller keeps a reference back
 * to it.
 */
#pragma once
// Character controllers: kinematic capsules and boxes moved by sweeps (collide and slide in an
// up, a side and a down pass) rather than by the simulation.
#include "platform/physics/PxQuery.h"
#include "platform/physics/PxRigidActor.h"

#include <memory>
#include <vector>

namespace px {

class PxScene;
class PxController;
class PxControllerManager;
struct PxObstacle
{};

// Marker the controllers put in their shapes' user data.
constexpr std::uintptr_t kControllerShapeMarker = 0x53544343;

struct PxControllerShapeType
{
    enum Enum
    {
        eBOX,
        eCAPSULE
    };
};
struct PxControllerNonWalkableMode
{
    enum Enum
    {
        ePREVENT_CLIMBING,
        ePREVENT_CLIMBING_AND_FORCE_SLIDING
    };
};
struct PxCapsuleClimbingMode
{
    enum Enum
    {
        eEASY,
        eCONSTRAINED
    };
};
struct PxControllerCollisionFlag
{
    // Separate bits, so one result can hold several contacts: a side and a ground touch give 1 | 4
    // = 5.
    enum Enum : PxU8
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4
    };
};
using PxControllerCollisionFlags = PxFlags<PxControllerCollisionFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxControllerCollisionFlag::Enum, PxU8)
struct PxControllerBehaviorFlag
{
    enum Enum : PxU8
    {
        eCCT_CAN_RIDE_ON_OBJECT = 1,
        eCCT_SLIDE = 2,
        eCCT_USER_DEFINED_RIDE = 4
    };
};
using PxControllerBehaviorFlags = PxFlags<PxControllerBehaviorFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxControllerBehaviorFlag::Enum, PxU8)

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0;
};
struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    // The default lies far above the index range of a cooked mesh (at most 2^21 triangles), so an
    // unset index can't be mistaken for triangle 0.
    PxU32 triangleIndex = 0xffffffffu;
};
struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// One pure virtual for each hit struct above, so an implementation has to define all three, even
// if some bodies stay empty.
class PxUserControllerHitReport
{
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

// The overload is picked by the kind of object asked about. The result is a bit set, so riding and
// sliding can be combined as 1 | 2 = 3.
class PxControllerBehaviorCallback
{
public:
    virtual ~PxControllerBehaviorCallback() = default;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxShape& shape, const PxActor& actor) = 0;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxController& controller) = 0;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxObstacle& obstacle) = 0;
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    // False: the two controllers pass through each other.
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

// Holds bare pointers and frees none of them, so the filter data and both callbacks must outlive
// the calls that use this struct.
struct PxControllerFilters
{
    // With all arguments defaulted this is also the default constructor. Being explicit, it stops
    // a lone PxFilterData pointer from turning into filters unasked.
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* cb = nullptr,
                                 PxControllerFilterCallback* cctFilterCb = nullptr)
        : mFilterData(filterData), mFilterCallback(cb), mCCTFilterCallback(cctFilterCb)
    {}
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    // Not a constructor parameter: a caller that wants, say, static shapes only changes the field
    // afterwards.
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

// Settings common to both shapes. The protected constructor means that only a derived description
// can be made, and its tag tells code holding a base reference which one it has before casting
// down.
struct PxControllerDesc
{
    virtual ~PxControllerDesc() = default;
    // Virtual so that a check through a base reference also reaches the shape's own sizes.
    virtual bool isValid() const;
    PxControllerShapeType::Enum getType() const { return m_type; }
    PxExtendedVec3 position;
    PxVec3 upDirection{0, 1, 0};
    // The default is about cos 45 degrees. A larger cosine is stricter: 0.866 stops at about 30
    // degrees.
    PxReal slopeLimit = 0.707f; // cosine of the steepest walkable slope; 0 for none
    PxReal invisibleWallHeight = 0;
    PxReal maxJumpHeight = 0;
    PxReal contactOffset = 0.1f;
    PxReal stepOffset = 0.5f;
    PxReal density = 10;
    PxReal scaleCoeff = 0.8f;
    PxReal volumeGrowth = 1.5f;
    // Both callbacks may stay null, and the controller's getters return them as stored, so code
    // using those getters has to test for null.
    PxUserControllerHitReport* reportCallback = nullptr;
    PxControllerBehaviorCallback* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    void* userData = nullptr;

protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum t) : m_type(t) {}
    PxControllerShapeType::Enum m_type;
};

struct PxCapsuleControllerDesc : PxControllerDesc
{
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    // Positive sizes (the height may be 0); the shape, grown by the contact offset, a valid capsule.
    bool isValid() const override;
    // Starts at a size the check above refuses, so a capsule description needs its radius set
    // before use.
    PxReal radius = 0;
    PxReal height = 0; // of the cylinder between the two caps
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

struct PxBoxControllerDesc : PxControllerDesc
{
    PxBoxControllerDesc() : PxControllerDesc(PxControllerShapeType::eBOX) {}
    // Positive sizes; the shape, grown by the contact offset, a valid box.
    bool isValid() const override;
    // Half sizes: the defaults describe a box 2 high with a 1 by 1 base.
    PxReal halfHeight = 1;
    PxReal halfSideExtent = 0.5f;
    PxReal halfForwardExtent = 0.5f;
};

// getState copies this struct, so a caller holds a snapshot that later moves don't update. The
// touched pointers in it are bare and don't keep the shape or actor alive.
struct PxControllerState
{
    PxVec3 deltaXP;
    PxShape* touchedShape = nullptr;
    PxRigidActor* touchedActor = nullptr;
    PxU32 collisionFlags = 0;
    bool standOnAnotherCCT = false;
    bool standOnObstacle = false;
    bool isMovingUp = false;
};

class PxController
{
public:
    // The pure virtuals below can't be called from here, as the derived part doesn't exist yet;
    // work that needs the shape must wait for the derived constructor.
    PxController(PxControllerManager& manager, const PxControllerDesc& desc);
    virtual ~PxController();
    void release();
    PxControllerShapeType::Enum getType() const { return m_type; }
    PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime,
                                    const PxControllerFilters& filters, const void* obstacles = nullptr);
    // Centre of the shape.
    bool setPosition(const PxExtendedVec3& position);
    // Refers to the live member, so copy the value before a move if the old position is still
    // needed. The foot getter returns a copy.
    const PxExtendedVec3& getPosition() const { return m_position; }
    // Bottom of the shape, lowered by the contact offset.
    bool setFootPosition(const PxExtendedVec3& position);
    // A capsule of radius 0.5 and height 1 with contact offset 0.1 has its foot 0.5 + 0.5 + 0.1 =
    // 1.1 below the centre.
    PxExtendedVec3 getFootPosition() const;
    PxRigidDynamic* getActor() const { return m_actor; }
    // Stored as given, without the checks isValid makes on a description, so the caller keeps the
    // value in range. The same holds for the other inline setters of m_desc.
    void setStepOffset(PxReal offset) { m_desc.stepOffset = offset; }
    PxReal getStepOffset() const { return m_desc.stepOffset; }
    void setNonWalkableMode(PxControllerNonWalkableMode::Enum m) { m_desc.nonWalkableMode = m; }
    PxControllerNonWalkableMode::Enum getNonWalkableMode() const { return m_desc.nonWalkableMode; }
    PxReal getContactOffset() const { return m_desc.contactOffset; }
    // The foot is measured from this offset as well, so a new value shifts the foot position while
    // the centre stays put.
    void setContactOffset(PxReal o) { m_desc.contactOffset = o; }
    PxVec3 getUpDirection() const { return m_up; }
    void setUpDirection(const PxVec3& up);
    PxReal getSlopeLimit() const { return m_desc.slopeLimit; }
    void setSlopeLimit(PxReal cosine) { m_desc.slopeLimit = cosine; }
    void invalidateCache() {}
    PxScene* getScene() const;
    void* getUserData() const { return m_userData; }
    // Writes m_userData only; the userData field inside m_desc is a separate value.
    void setUserData(void* d) { m_userData = d; }
    void getState(PxControllerState& state) const { state = m_state; }
    // Half the extent along the up direction, caps included.
    virtual PxReal getHalfHeightAlongUp() const = 0;
    virtual void resize(PxReal height) = 0;
    // The shape for queries, in the controller's frame (X along up).
    virtual PxGeometryHolder queryGeometry(PxReal inflation) const = 0;
    PxTransform shapePose() const;
    PxControllerManager& getManager() const { return m_manager; }
    PxUserControllerHitReport* reportCallback() const { return m_desc.reportCallback; }
    PxControllerBehaviorCallback* behaviorCallback() const { return m_desc.behaviorCallback; }

protected:
    void updateActorShape();
    // A reference, so the manager must outlive its controllers.
    PxControllerManager& m_manager;
    // The base description can't be constructed directly, so this small derived type makes it
    // usable as a member. The capsule tag is just a starting value: the controller's getType
    // answers from m_type.
    struct StoredDesc : PxControllerDesc
    {
        StoredDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    } m_desc;
    PxControllerShapeType::Enum m_type;
    PxExtendedVec3 m_position;
    PxVec3 m_up{0, 1, 0};
    PxRigidDynamic* m_actor = nullptr;
    void* m_userData = nullptr;
    PxControllerState m_state;
    // Riding: the ground actor and the foot in its frame after the last move.
    PxRigidActor* m_rideActor = nullptr;
    // Has meaning only while m_rideActor is set. Being local, it can be transformed by the actor's
    // current pose to find where the ground has carried the foot, turns included.
    PxVec3 m_rideLocal;

private:
    struct Move;
    friend struct Move;
};

class PxCapsuleController : public PxController
{
public:
    PxCapsuleController(PxControllerManager& m, const PxCapsuleControllerDesc& d);
    PxReal getRadius() const { return m_radius; }
    bool setRadius(PxReal r);
    PxReal getHeight() const { return m_height; }
    bool setHeight(PxReal h);
    PxCapsuleClimbingMode::Enum getClimbingMode() const { return m_climbing; }
    bool setClimbingMode(PxCapsuleClimbingMode::Enum m)
    {
        m_climbing = m;
        return true;
    }
    // The height leaves out the caps, so the radius is added once: radius 0.3 and height 1.2 give
    // 0.3 + 0.6 = 0.9.
    PxReal getHalfHeightAlongUp() const override { return m_radius + m_height * 0.5f; }
    void resize(PxReal height) override;
    PxGeometryHolder queryGeometry(PxReal inflation) const override;

private:
    PxReal m_radius, m_height;
    PxCapsuleClimbingMode::Enum m_climbing;
};

class PxBoxController : public PxController
{
public:
    PxBoxController(PxControllerManager& m, const PxBoxControllerDesc& d);
    PxReal getHalfHeight() const { return m_halfHeight; }
    PxReal getHalfSideExtent() const { return m_halfSide; }
    PxReal getHalfForwardExtent() const { return m_halfForward; }
    bool setHalfHeight(PxReal v);
    bool setHalfSideExtent(PxReal v);
    bool setHalfForwardExtent(PxReal v);
    PxReal getHalfHeightAlongUp() const override { return m_halfHeight; }
    void resize(PxReal height) override;
    PxGeometryHolder queryGeometry(PxReal inflation) const override;

private:
    PxReal m_halfHeight, m_halfSide, m_halfForward;
};

class PxControllerManager
{
public:
    explicit PxControllerManager(PxScene& scene);
    ~PxControllerManager();
    void release();
    PxScene& getScene() const { return m_scene; }
    // Null (with a report) for an invalid description.
    PxController* createController(const PxControllerDesc& desc);
    PxU32 getNbControllers() const { return PxU32(m_controllers.size()); }
    // An index is a position in the list, not a lasting id. With three controllers, index 3 gives
    // null.
    PxController* getController(PxU32 index) const
    {
        return index < m_controllers.size() ? m_controllers[index] : nullptr;
    }
    // Separates overlapping controllers and reports their hits to each other.
    void computeInteractions(PxReal elapsedTime, PxControllerFilterCallback* cctFilterCb = nullptr);
    void purgeControllers();

    // Internal.
    void forget(PxController* c);
    PxController* controllerOfActor(const PxActor* a) const;

private:
    PxScene& m_scene;
    // Bare pointers: clearing the vector destroys no controller, and a destroyed one has to be
    // taken out or getController would return a dangling pointer.
    std::vector<PxController*> m_controllers;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene, bool lockingEnabled = false);

} // namespace px
