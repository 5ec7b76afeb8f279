#include "platform/physics/PxShape.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxSceneInternals.h"

namespace px {

namespace {
PxRefCounted* meshOf(const PxGeometryHolder& g) {
    switch (g.getType()) {
    case PxGeometryType::eCONVEXMESH: return g.convexMesh().convexMesh;
    case PxGeometryType::eTRIANGLEMESH: return g.triangleMesh().triangleMesh;
    case PxGeometryType::eHEIGHTFIELD: return g.heightField().heightField;
    default: return nullptr;
    }
}
} // namespace

PxShape::PxShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, PxShapeFlags flags, PxReal contactOffset)
    : PxBase(PxConcreteType::eSHAPE), geometry_(geometry), flags_(flags), contactOffset_(contactOffset) {
    if (PxRefCounted* mesh = meshOf(geometry_)) mesh->acquireReference();
    setMaterials(materials, materialCount);
    rebuildBtShape();
}

PxShape::~PxShape() {
    btObject_.reset();
    bt_.reset();
    if (PxRefCounted* mesh = meshOf(geometry_)) mesh->release();
    for (PxMaterial* m : materials_) m->release();
}

void PxShape::release() {
    if (actor_) actor_->detachShape(*this);
    else delete this;
}

void PxShape::rebuildBtShape() {
    heightData_.clear();
    bt_ = bt::makeShape(geometry_.any(), btOffset_, heightData_);
    bt_->setUserPointer(this);
}

void PxShape::setGeometry(const PxGeometry& geometry) {
    if (geometry.getType() != geometry_.getType()) {
        PX_REPORT(eINVALID_PARAMETER, "setGeometry: the new geometry must be of the same type");
        return;
    }
    char why[256];
    if (!detail::checkGeometry(geometry, why, sizeof(why))) {
        PX_REPORT(eINVALID_PARAMETER, "setGeometry: invalid geometry: %s", why);
        return;
    }
    PxRefCounted* old = meshOf(geometry_);
    geometry_.storeAny(geometry);
    if (PxRefCounted* mesh = meshOf(geometry_)) mesh->acquireReference();
    if (old) old->release();
    // The Bullet objects point at the old shape until the actor rebuilds them.
    std::unique_ptr<btCollisionShape> keep = std::move(bt_);
    rebuildBtShape();
    if (btObject_) btObject_->setCollisionShape(bt_.get());
    if (actor_) actor_->shapesChanged();
}

#define PX_GET_GEOMETRY(Name, Type, Enum, Accessor) \
    bool PxShape::Name(Type& g) const {             \
        if (geometry_.getType() != PxGeometryType::Enum) return false; \
        g = geometry_.Accessor();                   \
        return true;                                \
    }
PX_GET_GEOMETRY(getSphereGeometry, PxSphereGeometry, eSPHERE, sphere)
PX_GET_GEOMETRY(getBoxGeometry, PxBoxGeometry, eBOX, box)
PX_GET_GEOMETRY(getCapsuleGeometry, PxCapsuleGeometry, eCAPSULE, capsule)
PX_GET_GEOMETRY(getPlaneGeometry, PxPlaneGeometry, ePLANE, plane)
PX_GET_GEOMETRY(getConvexMeshGeometry, PxConvexMeshGeometry, eCONVEXMESH, convexMesh)
PX_GET_GEOMETRY(getTriangleMeshGeometry, PxTriangleMeshGeometry, eTRIANGLEMESH, triangleMesh)
PX_GET_GEOMETRY(getHeightFieldGeometry, PxHeightFieldGeometry, eHEIGHTFIELD, heightField)
#undef PX_GET_GEOMETRY

void PxShape::setLocalPose(const PxTransform& pose) {
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setLocalPose: invalid pose");
        return;
    }
    localPose_ = pose.getNormalized();
    if (actor_) actor_->shapesChanged();
}

void PxShape::setSimulationFilterData(const PxFilterData& data) {
    simFilter_ = data;
    // New words take effect when the pair is filtered again.
    refilter();
}

void PxShape::refilter() {
    if (!actor_ || !actor_->getScene()) return;
    PxShape* self = this;
    actor_->getScene()->resetFiltering(*actor_, &self, 1);
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count) {
    for (PxU16 i = 0; i < count; ++i)
        if (materials[i]) materials[i]->acquireReference();
    for (PxMaterial* m : materials_) m->release();
    materials_.clear();
    for (PxU16 i = 0; i < count; ++i)
        if (materials[i]) materials_.push_back(materials[i]);
    if (btObject_ && !materials_.empty()) {
        btObject_->setFriction((materials_[0]->getStaticFriction() + materials_[0]->getDynamicFriction()) * 0.5f);
        btObject_->setRestitution(materials_[0]->getRestitution());
    }
    if (actor_) actor_->shapesChanged();
}

PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const {
    PxU32 n = 0;
    for (PxU32 i = start; i < materials_.size() && n < size; ++i) buffer[n++] = materials_[i];
    return n;
}

PxMaterial* PxShape::getMaterialFromInternalFaceIndex(PxU32 faceIndex) const {
    if (materials_.empty()) return nullptr;
    PxU32 index = 0;
    if (geometry_.getType() == PxGeometryType::eTRIANGLEMESH) {
        const PxU16 m = geometry_.triangleMesh().triangleMesh->getTriangleMaterialIndex(faceIndex);
        index = m == 0xffff ? 0 : m;
    } else if (geometry_.getType() == PxGeometryType::eHEIGHTFIELD) {
        const PxHeightField& hf = *geometry_.heightField().heightField;
        // Two triangles per cell, cells numbered row by row.
        const PxU32 cell = faceIndex / 2, cols = hf.getNbColumns() - 1;
        const PxU32 row = cols ? cell / cols : 0, col = cols ? cell % cols : 0;
        if (row < hf.getNbRows() && col < hf.getNbColumns()) {
            const PxHeightFieldSample& s = hf.getSample(row, col);
            index = (faceIndex & 1 ? s.materialIndex1 : s.materialIndex0) & 0x7f;
        }
    }
    return index < materials_.size() ? materials_[index] : materials_[0];
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value) {
    PxShapeFlags f = flags_;
    if (value) f.set(flag);
    else f.clear(flag);
    setFlags(f);
}

void PxShape::setFlags(PxShapeFlags flags) {
    if (flags.isSet(PxShapeFlag::eTRIGGER_SHAPE) && flags.isSet(PxShapeFlag::eSIMULATION_SHAPE)) {
        PX_REPORT(eINVALID_PARAMETER, "setFlag: a shape cannot be both a trigger and a simulation shape");
        return;
    }
    const bool filteringChanged = (flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) !=
                                  (flags_ & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE));
    flags_ = flags;
    if (actor_) actor_->refreshContactResponse();
    if (filteringChanged) refilter();
}

} // namespace px
