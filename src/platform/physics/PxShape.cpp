/*
 * Keeps a shape's geometry, materials, pose, flags and filter data in step with its Bullet form
 * and with the actor that holds it. Changing the geometry rebuilds the Bullet shape, and edits to
 * geometry, pose or materials then tell the actor through shapesChanged, while filter edits go to
 * the scene through refilter. The shape holds one reference on its mesh, if it has one, and one on
 * each listed material, and gives them back in the destructor. Actor and scene may both be absent,
 * so code that reaches for them checks first.
 */
#include "platform/physics/PxShape.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxSceneInternals.h"

namespace px {

namespace {
// Gives the one reference-counted object a geometry can carry, or null for kinds that have none,
// so callers can acquire and release without knowing the geometry type.
PxRefCounted* meshOf(const PxGeometryHolder& g)
{
    switch (g.getType()) {
    case PxGeometryType::eCONVEXMESH: return g.convexMesh().convexMesh;
    case PxGeometryType::eTRIANGLEMESH: return g.triangleMesh().triangleMesh;
    case PxGeometryType::eHEIGHTFIELD: return g.heightField().heightField;
    default: return nullptr;
    }
}
} // namespace

PxShape::PxShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, PxShapeFlags flags,
                 PxReal contactOffset)
    : PxBase(PxConcreteType::eSHAPE), m_geometry(geometry), m_flags(flags), m_contactOffset(contactOffset)
{
    if (PxRefCounted* mesh = meshOf(m_geometry))
        mesh->acquireReference();
    // No actor or Bullet object exists yet, so this call just takes references and fills the list.
    setMaterials(materials, materialCount);
    rebuildBtShape();
}

PxShape::~PxShape()
{
    // The collision object goes before the shape it points at, and both go before the mesh
    // reference is dropped.
    m_btObject.reset();
    m_bt.reset();
    if (PxRefCounted* mesh = meshOf(m_geometry))
        mesh->release();
    for (PxMaterial* m : m_materials)
        m->release();
}

void PxShape::release()
{
    // An attached shape is handed to its actor, which has to drop its own record of it; a loose
    // shape has no other holder here and deletes itself.
    if (m_actor)
        m_actor->detachShape(*this);
    else
        delete this;
}

void PxShape::rebuildBtShape()
{
    // makeShape fills m_btOffset and m_heightData along with the returned shape, so the three
    // belong together and are replaced in one go. The user pointer leads from a Bullet shape back
    // to this object and must be set again on each rebuild.
    m_heightData.clear();
    m_bt = bt::makeShape(m_geometry.any(), m_btOffset, m_heightData);
    m_bt->setUserPointer(this);
}

void PxShape::setGeometry(const PxGeometry& geometry)
{
    // Both checks come before any member changes, so a rejected geometry leaves the shape as it
    // was.
    if (geometry.getType() != m_geometry.getType()) {
        PX_REPORT(eINVALID_PARAMETER, "setGeometry: the new geometry must be of the same type");
        return;
    }
    char why[256];
    if (!detail::checkGeometry(geometry, why, sizeof(why))) {
        PX_REPORT(eINVALID_PARAMETER, "setGeometry: invalid geometry: %s", why);
        return;
    }
    // The new mesh is acquired before the old one is released. If both are the same mesh with a
    // count of 1, it goes to 2 and back to 1 instead of touching zero.
    PxRefCounted* old = meshOf(m_geometry);
    m_geometry.storeAny(geometry);
    if (PxRefCounted* mesh = meshOf(m_geometry))
        mesh->acquireReference();
    if (old)
        old->release();
    // The Bullet objects point at the old shape until the actor rebuilds them.
    std::unique_ptr<btCollisionShape> keep = std::move(m_bt);
    rebuildBtShape();
    // The collision object is redirected while the old shape is still alive in keep, which is
    // destroyed when the function returns.
    if (m_btObject)
        m_btObject->setCollisionShape(m_bt.get());
    // Comes last, so the actor sees the finished Bullet shape and offset.
    if (m_actor)
        m_actor->shapesChanged();
}

// Each generated getter copies the geometry out and returns true when the type matches; otherwise
// it returns false and leaves g untouched, so callers must test the result.
#define PX_GET_GEOMETRY(Name, Type, Enum, Accessor)                                                                    \
    bool PxShape::Name(Type& g) const                                                                                  \
    {                                                                                                                  \
        if (m_geometry.getType() != PxGeometryType::Enum)                                                              \
            return false;                                                                                              \
        g = m_geometry.Accessor();                                                                                     \
        return true;                                                                                                   \
    }
PX_GET_GEOMETRY(getSphereGeometry, PxSphereGeometry, eSPHERE, sphere)
PX_GET_GEOMETRY(getBoxGeometry, PxBoxGeometry, eBOX, box)
PX_GET_GEOMETRY(getCapsuleGeometry, PxCapsuleGeometry, eCAPSULE, capsule)
PX_GET_GEOMETRY(getPlaneGeometry, PxPlaneGeometry, ePLANE, plane)
PX_GET_GEOMETRY(getConvexMeshGeometry, PxConvexMeshGeometry, eCONVEXMESH, convexMesh)
PX_GET_GEOMETRY(getTriangleMeshGeometry, PxTriangleMeshGeometry, eTRIANGLEMESH, triangleMesh)
PX_GET_GEOMETRY(getHeightFieldGeometry, PxHeightFieldGeometry, eHEIGHTFIELD, heightField)
#undef PX_GET_GEOMETRY

void PxShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setLocalPose: invalid pose");
        return;
    }
    // Stored normalized, so small drift in the caller's quaternion is not carried into later
    // transforms.
    m_localPose = pose.getNormalized();
    if (m_actor)
        m_actor->shapesChanged();
}

void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    m_simFilter = data;
    // New words take effect when the pair is filtered again.
    refilter();
}

void PxShape::refilter()
{
    // Without an actor in a scene there are no pairs to filter again; the stored words and flags
    // are simply there when the shape is added.
    if (!m_actor || !m_actor->getScene())
        return;
    PxShape* self = this;
    m_actor->getScene()->resetFiltering(*m_actor, &self, 1);
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    // New references are taken before old ones are dropped, so a material present in both lists
    // cannot reach zero in between. Null entries are skipped here and in the loop below, which
    // keeps references and list entries matched and may leave fewer materials than count.
    for (PxU16 i = 0; i < count; ++i)
        if (materials[i])
            materials[i]->acquireReference();
    for (PxMaterial* m : m_materials)
        m->release();
    m_materials.clear();
    for (PxU16 i = 0; i < count; ++i)
        if (materials[i])
            m_materials.push_back(materials[i]);
    // The collision object takes one friction value, so the first material's two are averaged:
    // static 0.6 and dynamic 0.4 give 0.5. Further materials do not affect it.
    if (m_btObject && !m_materials.empty()) {
        m_btObject->setFriction((m_materials[0]->getStaticFriction() + m_materials[0]->getDynamicFriction()) * 0.5f);
        m_btObject->setRestitution(m_materials[0]->getRestitution());
    }
    if (m_actor)
        m_actor->shapesChanged();
}

// Copies from index start until the list or the buffer ends and returns the number written. With 5
// materials, start 3 and size 4, it writes 2. The pointers are handed out without an added
// reference.
PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    for (PxU32 i = start; i < m_materials.size() && n < size; ++i)
        buffer[n++] = m_materials[i];
    return n;
}

PxMaterial* PxShape::getMaterialFromInternalFaceIndex(PxU32 faceIndex) const
{
    // This early return is what makes the fallback to m_materials[0] at the end valid.
    if (m_materials.empty())
        return nullptr;
    PxU32 index = 0;
    if (m_geometry.getType() == PxGeometryType::eTRIANGLEMESH) {
        const PxU16 m = m_geometry.triangleMesh().triangleMesh->getTriangleMaterialIndex(faceIndex);
        // The value 0xffff is not used as an index but mapped to the first material.
        index = m == 0xffff ? 0 : m;
    } else if (m_geometry.getType() == PxGeometryType::eHEIGHTFIELD) {
        const PxHeightField& hf = *m_geometry.heightField().heightField;
        // Two triangles per cell, cells numbered row by row.
        const PxU32 cell = faceIndex / 2, cols = hf.getNbColumns() - 1;
        // With 4 columns there are 3 cells per row, so face 11 is cell 5, which is row 1, column
        // 2, and being odd it reads materialIndex1. A single column leaves no cells, and the test
        // on cols avoids dividing by zero.
        const PxU32 row = cols ? cell / cols : 0, col = cols ? cell % cols : 0;
        if (row < hf.getNbRows() && col < hf.getNbColumns()) {
            const PxHeightFieldSample& s = hf.getSample(row, col);
            // The mask keeps the low seven bits, so the top bit never reaches the material index.
            index = (faceIndex & 1 ? s.materialIndex1 : s.materialIndex0) & 0x7f;
        }
    }
    // An index beyond the list falls back to the first material: index 3 with 2 materials gives
    // material 0.
    return index < m_materials.size() ? m_materials[index] : m_materials[0];
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    // Works on a copy so that setFlags can refuse the result. Turning a simulation shape into a
    // trigger needs eSIMULATION_SHAPE cleared first, since 1 with 4 added gives 5, which is
    // refused.
    PxShapeFlags f = m_flags;
    if (value)
        f.set(flag);
    else
        f.clear(flag);
    setFlags(f);
}

void PxShape::setFlags(PxShapeFlags flags)
{
    if (flags.isSet(PxShapeFlag::eTRIGGER_SHAPE) && flags.isSet(PxShapeFlag::eSIMULATION_SHAPE)) {
        PX_REPORT(eINVALID_PARAMETER, "setFlag: a shape cannot be both a trigger and a simulation shape");
        return;
    }
    // Compared before m_flags is overwritten. Just these two bits decide on refiltering, so
    // switching eVISUALIZATION, for example, leaves the pairs alone.
    const bool filteringChanged = (flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE))
                                  != (m_flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE));
    {
        // The step reads the flags and the Bullet object's response flags.
        StepLock lock;
        // Outside a scene no step can be reading the shape, so the lock stays empty.
        if (m_actor && m_actor->getScene())
            lock = m_actor->getScene()->internals().lockAgainstStep();
        m_flags = flags;
        if (m_actor)
            m_actor->refreshContactResponse();
    }
    // Runs after the block above has let go of the step lock, with the new flags already in place.
    if (filteringChanged)
        refilter();
}

} // namespace px
