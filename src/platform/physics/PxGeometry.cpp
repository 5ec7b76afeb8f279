#include "platform/physics/PxGeometry.h"

#include <cstring>
#include <new>

namespace px {

void PxGeometryHolder::storeAny(const PxGeometry& g) {
    type_ = g.getType();
    switch (type_) {
    case PxGeometryType::eSPHERE: new (storage_) PxSphereGeometry(static_cast<const PxSphereGeometry&>(g)); break;
    case PxGeometryType::eBOX: new (storage_) PxBoxGeometry(static_cast<const PxBoxGeometry&>(g)); break;
    case PxGeometryType::eCAPSULE: new (storage_) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(g)); break;
    case PxGeometryType::ePLANE: new (storage_) PxPlaneGeometry(static_cast<const PxPlaneGeometry&>(g)); break;
    case PxGeometryType::eCONVEXMESH: new (storage_) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(g)); break;
    case PxGeometryType::eTRIANGLEMESH: new (storage_) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(g)); break;
    case PxGeometryType::eHEIGHTFIELD: new (storage_) PxHeightFieldGeometry(static_cast<const PxHeightFieldGeometry&>(g)); break;
    default: type_ = PxGeometryType::eINVALID; break;
    }
}

bool isGeometryValid(const PxGeometry& g) {
    switch (g.getType()) {
    case PxGeometryType::eSPHERE: return static_cast<const PxSphereGeometry&>(g).isValid();
    case PxGeometryType::eBOX: return static_cast<const PxBoxGeometry&>(g).isValid();
    case PxGeometryType::eCAPSULE: return static_cast<const PxCapsuleGeometry&>(g).isValid();
    case PxGeometryType::ePLANE: return true;
    case PxGeometryType::eCONVEXMESH: return static_cast<const PxConvexMeshGeometry&>(g).isValid();
    case PxGeometryType::eTRIANGLEMESH: return static_cast<const PxTriangleMeshGeometry&>(g).isValid();
    case PxGeometryType::eHEIGHTFIELD: return static_cast<const PxHeightFieldGeometry&>(g).isValid();
    default: return false;
    }
}

} // namespace px
