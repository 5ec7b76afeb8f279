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

struct PxShapeFlag
{
    enum Enum : PxU8
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4,
        eVISUALIZATION = 8,
        ePARTICLE_DRAIN = 16
    };
};
using PxShapeFlags = PxFlags<PxShapeFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxShapeFlag::Enum, PxU8)

class PxShape : public PxBase
{
public:
    PxShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, PxShapeFlags flags,
            PxReal contactOffset);
    ~PxShape() override;
    // Detaches from the actor (if any) and destroys the shape.
    void release() override;

    PxGeometryType::Enum getGeometryType() const { return m_geometry.getType(); }
    PxGeometryHolder getGeometry() const { return m_geometry; }
    void setGeometry(const PxGeometry& geometry);
    bool getSphereGeometry(PxSphereGeometry& g) const;
    bool getBoxGeometry(PxBoxGeometry& g) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& g) const;
    bool getPlaneGeometry(PxPlaneGeometry& g) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& g) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& g) const;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& g) const;

    PxRigidActor* getActor() const { return m_actor; }
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const { return m_localPose; }

    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const { return m_simFilter; }
    void setQueryFilterData(const PxFilterData& data) { m_queryFilter = data; }
    PxFilterData getQueryFilterData() const { return m_queryFilter; }

    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return PxU16(m_materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const;
    // The material of a triangle of a mesh or height field shape, from the face index of a hit.
    PxMaterial* getMaterialFromInternalFaceIndex(PxU32 faceIndex) const;

    void setContactOffset(PxReal v) { m_contactOffset = v; }
    PxReal getContactOffset() const { return m_contactOffset; }
    void setRestOffset(PxReal v) { m_restOffset = v; }
    PxReal getRestOffset() const { return m_restOffset; }

    void setFlag(PxShapeFlag::Enum flag, bool value);
    void setFlags(PxShapeFlags flags);
    PxShapeFlags getFlags() const { return m_flags; }
    bool isExclusive() const { return true; }

    void setName(const char* name) { m_name = name; }
    const char* getName() const { return m_name; }

    PxUserData userData;

    // Internal: the Bullet form of the geometry, the transform from the shape's frame to the
    // Bullet shape's frame (height fields are centred in Bullet), and for shapes of static
    // actors the collision object that places them in the world.
    btCollisionShape* btShape() const { return m_bt.get(); }
    const PxTransform& btOffset() const { return m_btOffset; }
    btCollisionObject* btObject() const { return m_btObject.get(); }
    std::unique_ptr<btCollisionObject>& btObjectSlot() { return m_btObject; }
    void setActorInternal(PxRigidActor* actor) { m_actor = actor; }
    bool collides() const
    {
        return m_flags.isSet(PxShapeFlag::eSIMULATION_SHAPE) || m_flags.isSet(PxShapeFlag::eTRIGGER_SHAPE);
    }

private:
    void rebuildBtShape();
    void refilter();
    PxGeometryHolder m_geometry;
    PxTransform m_localPose;
    PxFilterData m_simFilter, m_queryFilter;
    PxShapeFlags m_flags;
    std::vector<PxMaterial*> m_materials;
    PxReal m_contactOffset;
    PxReal m_restOffset = 0;
    PxRigidActor* m_actor = nullptr;
    const char* m_name = nullptr;
    std::unique_ptr<btCollisionShape> m_bt;
    std::vector<float> m_heightData;
    PxTransform m_btOffset;
    std::unique_ptr<btCollisionObject> m_btObject;
};

} // namespace px
