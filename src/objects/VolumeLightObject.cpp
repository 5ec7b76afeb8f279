/*
 * Draws a shaft of light with a mesh that the engine's geometry creator builds from two
 * subdivision counts, two colours, a distance and a size. The node keeps these values and the mesh
 * is derived from them: a setter rebuilds it when its value changes, while reading attributes
 * updates the fields first and rebuilds once. The material lives in the mesh itself, so each
 * rebuild carries it over from the old mesh. Without a mesh the node draws nothing, reports an
 * empty box and hands out a spare material.
 */
#include "objects/VolumeLightObject.h"

#include "core/log/Log.h"
#include "objects/ObjectTypes.h"
#include "scene/NodeBaseImpl.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"

#include <IAttributes.h>
#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>

using namespace irr;

// The explicit instantiation emits the template's member code, included above, in this translation
// unit.
template class NodeBase<scene::IVolumeLightSceneNode>;

namespace {

// The look a new shaft has until a level's attributes replace it: a cyan foot fading to nothing.
constexpr u32 kDefaultSubdivisions = 32;
// SColor takes alpha first: 51 of 255 makes the foot one fifth opaque, with red 0, green 230 and
// blue 180.
const video::SColor kDefaultFoot(51, 0, 230, 180);
const video::SColor kDefaultTail(0, 0, 0, 0);

scene::ISceneNode* createVolumeLightObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new VolumeLightObject(parent, manager, -1, kDefaultSubdivisions, kDefaultSubdivisions, kDefaultFoot,
                                 kDefaultTail);
}

// Shown while a node has no mesh (a scene manager without a geometry creator).
const core::aabbox3df kEmptyBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

void registerVolumeLightType() { registerSceneObjectClass(SOT_VOLUME_LIGHT, &createVolumeLightObject); }

VolumeLightObject::VolumeLightObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id,
                                     u32 subDivideU, u32 subDivideV, video::SColor footColor,
                                     video::SColor tailColor, const core::vector3df& position,
                                     const core::vector3df& rotation, const core::vector3df& scale)
    : NodeBase(parent, manager, id, position, rotation, scale), m_footColor(footColor), m_tailColor(tailColor)
{
    // Both counts must be bounded before buildMesh, which hands them to the creator unchecked.
    m_subDivideU = boundedSubdivisions(subDivideU, "subDivideU");
    m_subDivideV = boundedSubdivisions(subDivideV, "subDivideV");
    buildMesh();
}

VolumeLightObject::~VolumeLightObject()
{
    if (!m_mesh)
        return;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // The driver may keep hardware copies tied to these buffers, so they are removed while the
    // buffers still exist, before the mesh is dropped.
    if (driver)
        for (u32 i = 0; i < m_mesh->getMeshBufferCount(); ++i)
            driver->removeHardwareBuffer(m_mesh->getMeshBuffer(i));
    m_mesh->drop();
}

// Gives a count the mesh may be built with: 0 becomes 1 without a word, values up to
// kMaxSubdivisions pass unchanged, and larger ones are cut to it with a warning that names the
// node and the attribute.
u32 VolumeLightObject::boundedSubdivisions(u32 value, const char* attribute)
{
    if (value == 0)
        return 1;
    if (value <= kMaxSubdivisions)
        return value;
    core::stringc text("Warning: ");
    text += getSceneNodeLabel(this, true);
    text += ": attribute \"";
    text += attribute;
    text += "\" ";
    text += value;
    text += " is more than the shaft can hold; ";
    text += kMaxSubdivisions;
    text += " used.";
    logWithObject(text.c_str(), this, false, ELL_WARNING);
    return kMaxSubdivisions;
}

// Replaces the mesh with one made from the current fields. Both early returns come before m_mesh
// is touched, so if no new mesh can be made the old one stays in use.
void VolumeLightObject::buildMesh()
{
    const scene::IGeometryCreator* creator = SceneManager ? SceneManager->getGeometryCreator() : nullptr;
    if (!creator)
        return;
    scene::IMesh* mesh = creator->createVolumeLightMesh(m_subDivideU, m_subDivideV, m_footColor, m_tailColor,
                                                        m_lpDistance, m_lightDimension);
    if (!mesh)
        return;
    if (m_mesh) {
        // Copied before the old mesh is dropped. Otherwise settings made through getMaterial would
        // be lost at each change of a colour or count.
        if (m_mesh->getMeshBufferCount() > 0 && mesh->getMeshBufferCount() > 0)
            mesh->getMeshBuffer(0)->getMaterial() = m_mesh->getMeshBuffer(0)->getMaterial();
        if (video::IVideoDriver* driver = SceneManager->getVideoDriver())
            for (u32 i = 0; i < m_mesh->getMeshBufferCount(); ++i)
                driver->removeHardwareBuffer(m_mesh->getMeshBuffer(i));
        m_mesh->drop();
    }
    m_mesh = mesh; // the creator's reference is ours
}

void VolumeLightObject::OnRegisterSceneNode()
{
    // Irrlicht draws the transparent effect pass after the solid and the ordinary transparent
    // nodes, so the shaft blends over what is already there.
    if (IsVisible)
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    NodeBase::OnRegisterSceneNode();
}

void VolumeLightObject::render()
{
    if (!m_mesh || m_mesh->getMeshBufferCount() == 0)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    // Only the first buffer is drawn, the same one whose material buildMesh and clone carry over.
    scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(0);
    driver->setMaterial(buffer->getMaterial());
    driver->drawMeshBuffer(buffer);
}

const core::aabbox3df& VolumeLightObject::getBoundingBox() const
{
    return m_mesh ? m_mesh->getBoundingBox() : kEmptyBox;
}

// Has to return a reference in every case: an index past the end falls back to buffer 0, and a
// node without a mesh gives its own spare material, which render does not use.
video::SMaterial& VolumeLightObject::getMaterial(u32 i)
{
    if (m_mesh && m_mesh->getMeshBufferCount() > 0)
        return m_mesh->getMeshBuffer(i < m_mesh->getMeshBufferCount() ? i : 0)->getMaterial();
    return m_spareMaterial;
}

scene::ESCENE_NODE_TYPE VolumeLightObject::getType() const
{
    return static_cast<scene::ESCENE_NODE_TYPE>(SOT_VOLUME_LIGHT);
}

void VolumeLightObject::setSubDivideU(const u32 inU)
{
    // The bounded value is compared, not the requested one. Asking for too much on a node already
    // at the limit warns again but does not rebuild.
    const u32 value = boundedSubdivisions(inU, "subDivideU");
    if (value == m_subDivideU)
        return;
    m_subDivideU = value;
    buildMesh();
}

void VolumeLightObject::setSubDivideV(const u32 inV)
{
    const u32 value = boundedSubdivisions(inV, "subDivideV");
    if (value == m_subDivideV)
        return;
    m_subDivideV = value;
    buildMesh();
}

void VolumeLightObject::setFootColor(const video::SColor inColor)
{
    if (inColor == m_footColor)
        return;
    m_footColor = inColor;
    buildMesh();
}

void VolumeLightObject::setTailColor(const video::SColor inColor)
{
    if (inColor == m_tailColor)
        return;
    m_tailColor = inColor;
    buildMesh();
}

scene::ISceneNode* VolumeLightObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // A missing parent or manager is taken from this node; the parent may still be null
    // afterwards, which decides who holds the copy at the end.
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new VolumeLightObject(newParent, newManager, getID(), m_subDivideU, m_subDivideV, m_footColor,
                                       m_tailColor, getPosition());
    // The shaft's reach and size come along too, so a copy looks like its source.
    if (copy->m_lpDistance != m_lpDistance || copy->m_lightDimension != m_lightDimension) {
        // The constructor has already built a mesh with the initial distance and size, so a second
        // build is needed only when the source differs.
        copy->m_lpDistance = m_lpDistance;
        copy->m_lightDimension = m_lightDimension;
        copy->buildMesh();
    }
    copy->cloneMembers(this, newManager);
    // The copy's mesh was built without the source's material, so it is assigned here, after the
    // copy's last rebuild.
    if (m_mesh && m_mesh->getMeshBufferCount() > 0)
        copy->getMaterial(0) = m_mesh->getMeshBuffer(0)->getMaterial();
    if (newParent)
        copy->drop(); // the parent holds it; without one the caller gets the only reference
    return copy;
}

void VolumeLightObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    NodeBase::serializeAttributes(out, options);
    out->addFloat("lpDistance", m_lpDistance);
    out->addInt("subDivideU", static_cast<s32>(m_subDivideU));
    out->addInt("subDivideV", static_cast<s32>(m_subDivideV));
    out->addColor("footColor", m_footColor);
    out->addColor("tailColor", m_tailColor);
    out->addVector3d("lightDimension", m_lightDimension);
}

void VolumeLightObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The name first, so a warning below names the shaft the file describes.
    if (in->existsAttribute("Name"))
        setName(in->getAttributeAsString("Name"));
    // Each value changes only when present and sound; a refused one keeps the old value.
    if (in->existsAttribute("lpDistance")) {
        const f32 distance = in->getAttributeAsFloat("lpDistance");
        // A negative distance is refused and the old one kept, while an accepted one below the
        // minimum is raised to it.
        if (acceptNonNegativeAttribute(this, "lpDistance", distance))
            m_lpDistance = distance < kMinLightPointDistance ? kMinLightPointDistance : distance;
    }
    const char* const counts[] = {"subDivideU", "subDivideV"};
    // The fields are written directly, because the setters would rebuild the mesh for each count.
    u32* const fields[] = {&m_subDivideU, &m_subDivideV};
    for (u32 i = 0; i < 2; ++i) {
        if (!in->existsAttribute(counts[i]))
            continue;
        const s32 value = in->getAttributeAsInt(counts[i]);
        // The sign is tested before the cast: -1 would otherwise become 4294967295 and be cut to
        // the maximum instead of being refused.
        if (acceptNonNegativeAttribute(this, counts[i], static_cast<f32>(value)))
            *fields[i] = boundedSubdivisions(static_cast<u32>(value), counts[i]);
    }
    if (in->existsAttribute("footColor"))
        m_footColor = in->getAttributeAsColor("footColor");
    if (in->existsAttribute("tailColor"))
        m_tailColor = in->getAttributeAsColor("tailColor");
    if (in->existsAttribute("lightDimension")) {
        const core::vector3df size = in->getAttributeAsVector3d("lightDimension");
        // The finite check comes first because fmin passes over a NaN. After it the smallest side
        // speaks for all three: (2, 3, -1) gives -1, and the whole size is refused.
        if (acceptFiniteAttribute(this, "lightDimension", size) &&
            acceptNonNegativeAttribute(this, "lightDimension", std::fmin(size.X, std::fmin(size.Y, size.Z))))
            m_lightDimension = size;
    }
    // One rebuild serves all the values above, and it runs even when none of them was present.
    buildMesh();
    NodeBase::deserializeAttributes(in, options);
}
