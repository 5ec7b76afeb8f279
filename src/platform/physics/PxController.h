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
struct PxObstacle {};

// Marker the controllers put in their shapes' user data.
constexpr std::uintptr_t kControllerShapeMarker = 0x53544343;

struct PxControllerShapeType {
    enum Enum { eBOX, eCAPSULE };
};
struct PxControllerNonWalkableMode {
    enum Enum { ePREVENT_CLIMBING, ePREVENT_CLIMBING_AND_FORCE_SLIDING };
};
struct PxCapsuleClimbingMode {
    enum Enum { eEASY, eCONSTRAINED };
};
struct PxControllerCollisionFlag {
    enum Enum : PxU8 { eCOLLISION_SIDES = 1, eCOLLISION_UP = 2, eCOLLISION_DOWN = 4 };
};
using PxControllerCollisionFlags = PxFlags<PxControllerCollisionFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxControllerCollisionFlag::Enum, PxU8)
struct PxControllerBehaviorFlag {
    enum Enum : PxU8 { eCCT_CAN_RIDE_ON_OBJECT = 1, eCCT_SLIDE = 2, eCCT_USER_DEFINED_RIDE = 4 };
};
using PxControllerBehaviorFlags = PxFlags<PxControllerBehaviorFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxControllerBehaviorFlag::Enum, PxU8)

struct PxControllerHit {
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0;
};
struct PxControllerShapeHit : PxControllerHit {
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xffffffffu;
};
struct PxControllersHit : PxControllerHit {
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit {
    const void* userData = nullptr;
};

class PxUserControllerHitReport {
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

class PxControllerBehaviorCallback {
public:
    virtual ~PxControllerBehaviorCallback() = default;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxShape& shape, const PxActor& actor) = 0;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxController& controller) = 0;
    virtual PxControllerBehaviorFlags getBehaviorFlags(const PxObstacle& obstacle) = 0;
};

class PxControllerFilterCallback {
public:
    virtual ~PxControllerFilterCallback() = default;
    // False: the two controllers pass through each other.
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerFilters {
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* cb = nullptr,
                                 PxControllerFilterCallback* cctFilterCb = nullptr)
        : mFilterData(filterData), mFilterCallback(cb), mCCTFilterCallback(cctFilterCb) {}
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

struct PxControllerDesc {
    virtual ~PxControllerDesc() = default;
    virtual bool isValid() const;
    PxControllerShapeType::Enum getType() const { return type; }
    PxExtendedVec3 position;
    PxVec3 upDirection{0, 1, 0};
    PxReal slopeLimit = 0.707f; // cosine of the steepest walkable slope; 0 for none
    PxReal invisibleWallHeight = 0;
    PxReal maxJumpHeight = 0;
    PxReal contactOffset = 0.1f;
    PxReal stepOffset = 0.5f;
    PxReal density = 10;
    PxReal scaleCoeff = 0.8f;
    PxReal volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    PxControllerBehaviorCallback* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    void* userData = nullptr;

protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum t) : type(t) {}
    PxControllerShapeType::Enum type;
};

struct PxCapsuleControllerDesc : PxControllerDesc {
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    // Positive sizes (the height may be 0); the shape, grown by the contact offset, a valid capsule.
    bool isValid() const override;
    PxReal radius = 0;
    PxReal height = 0; // of the cylinder between the two caps
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

struct PxBoxControllerDesc : PxControllerDesc {
    PxBoxControllerDesc() : PxControllerDesc(PxControllerShapeType::eBOX) {}
    // Positive sizes; the shape, grown by the contact offset, a valid box.
    bool isValid() const override;
    PxReal halfHeight = 1;
    PxReal halfSideExtent = 0.5f;
    PxReal halfForwardExtent = 0.5f;
};

struct PxControllerState {
    PxVec3 deltaXP;
    PxShape* touchedShape = nullptr;
    PxRigidActor* touchedActor = nullptr;
    PxU32 collisionFlags = 0;
    bool standOnAnotherCCT = false;
    bool standOnObstacle = false;
    bool isMovingUp = false;
};

class PxController {
public:
    PxController(PxControllerManager& manager, const PxControllerDesc& desc);
    virtual ~PxController();
    void release();
    PxControllerShapeType::Enum getType() const { return type_; }
    PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime, const PxControllerFilters& filters,
                                    const void* obstacles = nullptr);
    // Centre of the shape.
    bool setPosition(const PxExtendedVec3& position);
    const PxExtendedVec3& getPosition() const { return position_; }
    // Bottom of the shape, lowered by the contact offset.
    bool setFootPosition(const PxExtendedVec3& position);
    PxExtendedVec3 getFootPosition() const;
    PxRigidDynamic* getActor() const { return actor_; }
    void setStepOffset(PxReal offset) { desc_.stepOffset = offset; }
    PxReal getStepOffset() const { return desc_.stepOffset; }
    void setNonWalkableMode(PxControllerNonWalkableMode::Enum m) { desc_.nonWalkableMode = m; }
    PxControllerNonWalkableMode::Enum getNonWalkableMode() const { return desc_.nonWalkableMode; }
    PxReal getContactOffset() const { return desc_.contactOffset; }
    void setContactOffset(PxReal o) { desc_.contactOffset = o; }
    PxVec3 getUpDirection() const { return up_; }
    void setUpDirection(const PxVec3& up);
    PxReal getSlopeLimit() const { return desc_.slopeLimit; }
    void setSlopeLimit(PxReal cosine) { desc_.slopeLimit = cosine; }
    void invalidateCache() {}
    PxScene* getScene() const;
    void* getUserData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }
    void getState(PxControllerState& state) const { state = state_; }
    // Half the extent along the up direction, caps included.
    virtual PxReal getHalfHeightAlongUp() const = 0;
    virtual void resize(PxReal height) = 0;
    // The shape for queries, in the controller's frame (X along up).
    virtual PxGeometryHolder queryGeometry(PxReal inflation) const = 0;
    PxTransform shapePose() const;
    PxControllerManager& getManager() const { return manager_; }
    PxUserControllerHitReport* reportCallback() const { return desc_.reportCallback; }
    PxControllerBehaviorCallback* behaviorCallback() const { return desc_.behaviorCallback; }

protected:
    void updateActorShape();
    PxControllerManager& manager_;
    struct StoredDesc : PxControllerDesc {
        StoredDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    } desc_;
    PxControllerShapeType::Enum type_;
    PxExtendedVec3 position_;
    PxVec3 up_{0, 1, 0};
    PxRigidDynamic* actor_ = nullptr;
    void* userData_ = nullptr;
    PxControllerState state_;
    // Riding: the ground actor and the foot in its frame after the last move.
    PxRigidActor* rideActor_ = nullptr;
    PxVec3 rideLocal_;

private:
    struct Move;
    friend struct Move;
};

class PxCapsuleController : public PxController {
public:
    PxCapsuleController(PxControllerManager& m, const PxCapsuleControllerDesc& d);
    PxReal getRadius() const { return radius_; }
    bool setRadius(PxReal r);
    PxReal getHeight() const { return height_; }
    bool setHeight(PxReal h);
    PxCapsuleClimbingMode::Enum getClimbingMode() const { return climbing_; }
    bool setClimbingMode(PxCapsuleClimbingMode::Enum m) { climbing_ = m; return true; }
    PxReal getHalfHeightAlongUp() const override { return radius_ + height_ * 0.5f; }
    void resize(PxReal height) override;
    PxGeometryHolder queryGeometry(PxReal inflation) const override;

private:
    PxReal radius_, height_;
    PxCapsuleClimbingMode::Enum climbing_;
};

class PxBoxController : public PxController {
public:
    PxBoxController(PxControllerManager& m, const PxBoxControllerDesc& d);
    PxReal getHalfHeight() const { return halfHeight_; }
    PxReal getHalfSideExtent() const { return halfSide_; }
    PxReal getHalfForwardExtent() const { return halfForward_; }
    bool setHalfHeight(PxReal v);
    bool setHalfSideExtent(PxReal v);
    bool setHalfForwardExtent(PxReal v);
    PxReal getHalfHeightAlongUp() const override { return halfHeight_; }
    void resize(PxReal height) override;
    PxGeometryHolder queryGeometry(PxReal inflation) const override;

private:
    PxReal halfHeight_, halfSide_, halfForward_;
};

class PxControllerManager {
public:
    explicit PxControllerManager(PxScene& scene);
    ~PxControllerManager();
    void release();
    PxScene& getScene() const { return scene_; }
    // Null (with a report) for an invalid description.
    PxController* createController(const PxControllerDesc& desc);
    PxU32 getNbControllers() const { return PxU32(controllers_.size()); }
    PxController* getController(PxU32 index) const { return index < controllers_.size() ? controllers_[index] : nullptr; }
    // Separates overlapping controllers and reports their hits to each other.
    void computeInteractions(PxReal elapsedTime, PxControllerFilterCallback* cctFilterCb = nullptr);
    void purgeControllers();

    // Internal.
    void forget(PxController* c);
    PxController* controllerOfActor(const PxActor* a) const;

private:
    PxScene& scene_;
    std::vector<PxController*> controllers_;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene, bool lockingEnabled = false);

} // namespace px
