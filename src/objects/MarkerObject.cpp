#include "objects/MarkerObject.h"

#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsConversions.h"
#include "scene/AnchorSceneNode.h"
#include "scene/SceneObjectClone.h"

#include <IAnimatedMesh.h>
#include <IAttributes.h>
#include <IMeshCache.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>

using namespace irr;

namespace {

scene::ISceneNode* createMarkerObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new MarkerObject(parent, manager, -1);
}

// The arrow shared by every marker: made once, later markers find it in the mesh cache.
scene::IMesh* arrowMesh(scene::ISceneManager& manager)
{
    scene::IAnimatedMesh* mesh = manager.getMeshCache()->getMeshByName(MarkerObject::NodeName);
    if (!mesh) {
        const video::SColor yellow(255, 255, 255, 0);
        mesh = manager.addArrowMesh(MarkerObject::NodeName, yellow, yellow, 4, 8, 0.5f, 0.4f, 0.06f, 0.1f);
    }
    return mesh ? mesh->getMesh(0) : nullptr;
}

} // namespace

void registerMarkerType() { registerSceneObjectClass(SOT_MARKER, &createMarkerObject); }

MarkerObject::MarkerObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    setName(NodeName);
    if (!runState().runtimeActive && manager)
        buildEditorVisual();
}

MarkerObject::~MarkerObject() = default;

void MarkerObject::buildEditorVisual()
{
    scene::IMesh* mesh = arrowMesh(*SceneManager);

    // The anchor keeps the marker's transformation (its parent's scale above all) off the
    // arrow; OnAnimate places the visual root at the marker's world pose instead.
    m_anchorNode = new AnchorSceneNode(this, SceneManager, -1);
    m_anchorNode->setAnchored(true);
    m_anchorNode->setIsDebugObject(true);
    m_anchorNode->drop();

    m_visualRoot = new SceneObject(m_anchorNode, SceneManager, -1);
    m_visualRoot->setIsDebugObject(true);
    m_visualRoot->drop();

    if (!mesh)
        return;
    // The arrow's foot at the origin puts its tip 0.5 up: lower it so the tip is the marker.
    m_arrowNode = SceneManager->addMeshSceneNode(mesh, m_visualRoot, -1, core::vector3df(0.0f, -0.5f, 0.0f));
    if (m_arrowNode) {
        m_arrowNode->setIsDebugObject(true);
        m_arrowNode->setMaterialFlag(video::EMF_LIGHTING, false);
        m_arrowNode->setMaterialFlag(video::EMF_WIREFRAME, true);
    }
}

void MarkerObject::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    // In play the arrow is drawn only while editor geometry is on, which an offscreen camera
    // view turns off for its pass.
    const bool arrowShown = !runState().runtimeActive || editorGeometryVisible;
    for (scene::ISceneNode* child : Children)
        if (arrowShown || child != m_anchorNode)
            child->OnRegisterSceneNode();
}

void MarkerObject::OnAnimate(u32 timeMs)
{
    SceneObject::OnAnimate(timeMs);
    const bool play = runState().runtimeActive;
    // A developer who turns editor geometry on in play sees the markers' arrows too.
    if (play && editorGeometryVisible && !m_visualRoot && SceneManager)
        buildEditorVisual();
    if (!m_visualRoot)
        return;
    const bool shown = isVisible() && (!play || editorGeometryVisible);
    m_visualRoot->setVisible(shown);
    if (!shown)
        return;
    m_visualRoot->setPosition(getAbsolutePosition());
    m_visualRoot->setRotation(getAbsoluteRotation());
    m_visualRoot->updateAbsolutePosition();
    if (m_arrowNode)
        m_arrowNode->updateAbsolutePosition();
}

scene::ISceneNode* MarkerObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](MarkerObject& copy) {
        copy.dropClonedVisuals();
        copyAttributesThroughSet(*this, copy);
    });
}

void MarkerObject::dropClonedVisuals()
{
    // The source's editor visual came along with its children; the copy has its own.
    for (auto it = Children.begin(); it != Children.end();) {
        scene::ISceneNode* child = *it;
        ++it;
        if (child->isDebugObject() && child != m_anchorNode)
            child->remove();
    }
}

void MarkerObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
}

void MarkerObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    setScale(core::vector3df(1.0f, 1.0f, 1.0f));
}

px::PxTransform MarkerObject::getLocalFrame() const
{
    scene::ISceneNode* parent = getParent();
    if (!parent || !sceneObjectCast(parent, SOT_PHYSICS))
        return getWorldFrame();
    // The body carries the object's pose but not its scale: scale the offset into body space.
    const core::vector3df position = getPosition() * parent->getScale();
    return px::PxTransform(convertVec3(position), rotationToPxQuat(getRotation()));
}

px::PxTransform MarkerObject::getWorldFrame() const
{
    return px::PxTransform(convertVec3(getAbsolutePosition()), rotationToPxQuat(getAbsoluteRotation()));
}
