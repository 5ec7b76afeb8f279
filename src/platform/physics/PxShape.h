#pragma once
// A collision shape of a rigid actor: geometry, local pose, materials, flags, filter data.
#include "platform/physics/PxBase.h"
#include "platform/physics/PxFiltering.h"
#include "platform/physics/PxGeometry.h"

#include <memory>
#include <vector>

class btCollisionShape;
class btCollisionObject;

namespace px {

class PxRigidActor;

struct PxShapeFlag {
    enum Enum : PxU8 { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eTRIGGER_SHAPE = 4, eVISUALIZATION = 8, ePARTICLE_DRAIN = 16 };
};
using PxShapeFlags = PxFlags<PxShapeFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxShapeFlag::Enum, PxU8)

class PxShape : public PxBase {
public:
    PxShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, PxShapeFlags flags, PxReal contactOffset);
    ~PxShape() override;
    // Detaches from the actor (if any) and destroys the shape.
    void release() override;

    PxGeometryType::Enum getGeometryType() const { return geometry_.getType(); }
    PxGeometryHolder getGeometry() const { return geometry_; }
    void setGeometry(const PxGeometry& geometry);
    bool getSphereGeometry(PxSphereGeometry& g) const;
    bool getBoxGeometry(PxBoxGeometry& g) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& g) const;
    bool getPlaneGeometry(PxPlaneGeometry& g) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& g) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& g) const;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& g) const;

    PxRigidActor* getActor() const { return actor_; }
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const { return localPose_; }

    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const { return simFilter_; }
    void setQueryFilterData(const PxFilterData& data) { queryFilter_ = data; }
    PxFilterData getQueryFilterData() const { return queryFilter_; }

    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return PxU16(materials_.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const;
    // The material of a triangle of a mesh or height field shape, from the face index of a hit.
    PxMaterial* getMaterialFromInternalFaceIndex(PxU32 faceIndex) const;

    void setContactOffset(PxReal v) { contactOffset_ = v; }
    PxReal getContactOffset() const { return contactOffset_; }
    void setRestOffset(PxReal v) { restOffset_ = v; }
    PxReal getRestOffset() const { return restOffset_; }

    void setFlag(PxShapeFlag::Enum flag, bool value);
    void setFlags(PxShapeFlags flags);
    PxShapeFlags getFlags() const { return flags_; }
    bool isExclusive() const { return true; }

    void setName(const char* name) { name_ = name; }
    const char* getName() const { return name_; }

    void* userData = nullptr;

    // Internal: the Bullet form of the geometry, the transform from the shape's frame to the
    // Bullet shape's frame (height fields are centred in Bullet), and for shapes of static
    // actors the collision object that places them in the world.
    btCollisionShape* btShape() const { return bt_.get(); }
    const PxTransform& btOffset() const { return btOffset_; }
    btCollisionObject* btObject() const { return btObject_.get(); }
    std::unique_ptr<btCollisionObject>& btObjectSlot() { return btObject_; }
    void setActorInternal(PxRigidActor* actor) { actor_ = actor; }
    bool collides() const { return flags_.isSet(PxShapeFlag::eSIMULATION_SHAPE) || flags_.isSet(PxShapeFlag::eTRIGGER_SHAPE); }

private:
    void rebuildBtShape();
    void refilter();
    PxGeometryHolder geometry_;
    PxTransform localPose_;
    PxFilterData simFilter_, queryFilter_;
    PxShapeFlags flags_;
    std::vector<PxMaterial*> materials_;
    PxReal contactOffset_;
    PxReal restOffset_ = 0;
    PxRigidActor* actor_ = nullptr;
    const char* name_ = nullptr;
    std::unique_ptr<btCollisionShape> bt_;
    std::vector<float> heightData_;
    PxTransform btOffset_;
    std::unique_ptr<btCollisionObject> btObject_;
};

} // namespace px
