/*
 * Draws a box as a scene node that owns its mesh, and lets the engine create such nodes by type or
 * by name. The size is built into the mesh, so a new size means a new mesh, with the material
 * carried over from the old one. The scene manager first registers a visible node and later calls
 * its render method, which draws the box and then the debug views asked for. A factory, registered
 * once per manager, creates the nodes and leaves them to their parent.
 */
#include "scene/CubeSceneNode.h"

#include <IAttributes.h>
#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneManager.h>
#include <ISceneNodeFactory.h>
#include <IVideoDriver.h>
#include <SceneParameters.h>

#include <cstring>

using namespace irr;

namespace {

constexpr const c8* kTypeName = "cube";
// The size of a cube the level file gives none for, as the engine's factory makes it.
constexpr f32 kDefaultSize = 10.0f;
// The lower limit for a size read from attributes, so that a zero or negative number still gives a
// box with some extent.
constexpr f32 kSmallestSize = 0.0001f;

} // namespace

// addChild takes a reference of its own, so the creator still has to drop the one that new gave
// it. The absolute position is updated right away, since it depends on the parent.
CubeSceneNode::CubeSceneNode(f32 size, scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id,
                             const core::vector3df& position, const core::vector3df& rotation,
                             const core::vector3df& scale)
    : IMeshSceneNode(nullptr, manager, id, position, rotation, scale), m_size(size)
{
    // Built without a parent and then added, so that the parent sees a complete node.
    makeMesh();
    if (parent) {
        parent->addChild(this);
        updateAbsolutePosition();
    }
}

CubeSceneNode::~CubeSceneNode()
{
    if (m_mesh)
        m_mesh->drop();
}

void CubeSceneNode::makeMesh()
{
    // A new size keeps the material the box had.
    video::SMaterial material;
    const bool hadMesh = m_mesh != nullptr;
    if (m_mesh) {
        // Copied by value before the drop, which may free the buffer that holds the material.
        material = m_mesh->getMeshBuffer(0)->getMaterial();
        m_mesh->drop();
    }
    m_mesh = SceneManager->getGeometryCreator()->createCubeMesh(core::vector3df(m_size));
    if (hadMesh && m_mesh)
        m_mesh->getMeshBuffer(0)->getMaterial() = material;
}

// The base call passes the registration on to the children, so it must stay even though this node
// registers itself.
void CubeSceneNode::OnRegisterSceneNode()
{
    if (IsVisible)
        SceneManager->registerNodeForRendering(this);
    ISceneNode::OnRegisterSceneNode();
}

void CubeSceneNode::render()
{
    if (!m_mesh)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(0);
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if (DebugDataVisible & scene::EDS_HALF_TRANSPARENCY) {
        // Works on a copy, so the transparent look does not stick to the box's own material.
        m_debugMaterial = buffer->getMaterial();
        m_debugMaterial.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
        driver->setMaterial(m_debugMaterial);
    } else {
        driver->setMaterial(buffer->getMaterial());
    }
    driver->drawMeshBuffer(buffer);
    if (!DebugDataVisible)
        return;

    video::SMaterial& plain = m_debugMaterial;
    // From here on the debug material is reset to plain and unlit for the lines. The wire overlay
    // comes last because it switches the same material to wireframe.
    plain = video::SMaterial();
    plain.Lighting = false;
    plain.AntiAliasing = 0;
    driver->setMaterial(plain);
    if (DebugDataVisible & (scene::EDS_BBOX | scene::EDS_BBOX_BUFFERS))
        driver->draw3DBox(buffer->getBoundingBox(), video::SColor(255, 255, 255, 255));
    if (DebugDataVisible & scene::EDS_NORMALS) {
        io::IAttributes* parameters = SceneManager->getParameters();
        driver->drawMeshBufferNormals(buffer, parameters->getAttributeAsFloat(scene::DEBUG_NORMAL_LENGTH),
                                      parameters->getAttributeAsColor(scene::DEBUG_NORMAL_COLOR));
    }
    if (DebugDataVisible & scene::EDS_MESH_WIRE_OVERLAY) {
        plain.Wireframe = true;
        driver->setMaterial(plain);
        driver->drawMeshBuffer(buffer);
    }
}

const core::aabbox3d<f32>& CubeSceneNode::getBoundingBox() const
{
    // Static because the method returns a reference, which must outlive the call when there is no
    // mesh.
    static const core::aabbox3d<f32> none(0, 0, 0, 0, 0, 0);
    return m_mesh ? m_mesh->getMeshBuffer(0)->getBoundingBox() : none;
}

// The box has a single mesh buffer, so the index is ignored and changes go straight to the
// material used for drawing.
video::SMaterial& CubeSceneNode::getMaterial(u32 i)
{
    if (!m_mesh)
        return ISceneNode::getMaterial(i);
    return m_mesh->getMeshBuffer(0)->getMaterial();
}

scene::IShadowVolumeSceneNode* CubeSceneNode::addShadowVolumeSceneNode(const scene::IMesh*, s32, bool, f32)
{
    return nullptr; // shadows come from the render pipeline
}

void CubeSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    out->addFloat("Size", m_size);
}

void CubeSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    const f32 size = core::max_(in->getAttributeAsFloat("Size"), kSmallestSize);
    // The mesh is rebuilt only for a different size; reading the same size again costs nothing.
    if (size != m_size) {
        m_size = size;
        makeMesh();
    }
    ISceneNode::deserializeAttributes(in, options);
}

// The new node gets a mesh of its own, so the material has to be copied over separately. With a
// parent the local reference is dropped and the parent keeps the node alive; without one the
// caller owns the returned node and must drop it.
scene::ISceneNode* CubeSceneNode::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* node = new CubeSceneNode(m_size, newParent, newManager, ID, RelativeTranslation);
    node->cloneMembers(this, newManager);
    node->getMaterial(0) = getMaterial(0);
    if (newParent)
        node->drop();
    return node;
}

namespace {

class CubeNodeFactory : public scene::ISceneNodeFactory
{
public:
    explicit CubeNodeFactory(scene::ISceneManager* manager) : m_manager(manager) {}

    scene::ISceneNode* addSceneNode(scene::ESCENE_NODE_TYPE type, scene::ISceneNode* parent = 0) override
    {
        if (type != scene::ESNT_CUBE || !m_manager)
            return nullptr;
        // Falling back to the root node ensures that there is a parent to hold the node after the
        // drop below.
        auto* node = new CubeSceneNode(kDefaultSize, parent ? parent : m_manager->getRootSceneNode(), m_manager);
        node->drop(); // the parent holds it
        return node;
    }
    scene::ISceneNode* addSceneNode(const c8* typeName, scene::ISceneNode* parent = 0) override
    {
        if (!typeName || std::strcmp(typeName, kTypeName) != 0)
            return nullptr;
        // Once the name matches, creation goes through the overload above, so both ways give the
        // same node.
        return addSceneNode(scene::ESNT_CUBE, parent);
    }
    u32 getCreatableSceneNodeTypeCount() const override { return 1; }
    scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(u32 idx) const override
    {
        return idx == 0 ? scene::ESNT_CUBE : scene::ESNT_UNKNOWN;
    }
    const c8* getCreateableSceneNodeTypeName(u32 idx) const override { return idx == 0 ? kTypeName : nullptr; }
    const c8* getCreateableSceneNodeTypeName(scene::ESCENE_NODE_TYPE type) const override
    {
        return type == scene::ESNT_CUBE ? kTypeName : nullptr;
    }

private:
    scene::ISceneManager* m_manager; // not held: the manager holds this factory
};

} // namespace

void registerCubeNodeFactory(scene::ISceneManager* manager)
{
    if (!manager)
        return;
    auto* factory = new CubeNodeFactory(manager);
    manager->registerSceneNodeFactory(factory);
    // The manager holds its own reference after registration, so this releases only the one from
    // new.
    factory->drop();
}
