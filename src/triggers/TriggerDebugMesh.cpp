// A trigger's editor geometry: the see-through mesh of its bound shape, green while met and red
// while not (the volumes tint their own), shown while the editor-geometry switch is on.
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "scene/AnchorSceneNode.h"
#include "scene/SceneLog.h"
#include "triggers/TriggerObject.h"
#include "visuals/BoundShapeMesh.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>
#include <IVideoDriver.h>
#include <SMesh.h>

using namespace irr;

namespace {

const c8* const kBoxMesh = "Content/Models/Editor/Box.obj";
const c8* const kSphereMesh = "Content/Models/Editor/Sphere.obj";
const c8* const kCylinderMesh = "Content/Models/Editor/Cylinder.obj";
constexpr u32 kCapsuleSegments = 8;
constexpr u32 kCapsuleRings = 16;

bool runMode() { return runState().runtimeActive; }

scene::IMesh* loadedMesh(scene::ISceneManager* scenes, const c8* path)
{
    scene::IAnimatedMesh* mesh = scenes->getMesh(path);
    return mesh ? mesh->getMesh(0) : nullptr;
}

} // namespace

void TriggerObject::releaseDebugMesh(bool remove)
{
    if (m_debugMeshNode) {
        m_debugMeshNode->drop();
        m_debugMeshNode = nullptr;
    }
    if (m_debugAnchor) {
        if (remove && m_debugAnchor->getParent() == this)
            m_debugAnchor->remove();
        m_debugAnchor->drop();
        m_debugAnchor = nullptr;
    }
    m_shownTexture = nullptr;
}

void TriggerObject::buildDebugMesh()
{
    if (!editorGeometryVisible || !SceneManager)
        return;
    // Nodes that others took out of the tree (a copy's debug children, say) are not ours to use.
    if (m_debugAnchor && m_debugAnchor->getParent() != this)
        releaseDebugMesh(false);

    scene::IMesh* mesh = nullptr;
    scene::SMesh* made = nullptr; // ours until the node holds it
    const c8* path = nullptr;
    switch (m_boundType) {
    case TBT_BOX: path = kBoxMesh; break;
    case TBT_SPHERE: path = kSphereMesh; break;
    case TBT_CYLINDER: path = kCylinderMesh; break;
    case TBT_CAPSULE: mesh = made = createBoundShapeMesh(m_radius, m_height, kCapsuleSegments, kCapsuleRings); break;
    case TBT_CONVEX:
        if (!m_colMeshFileName.empty() && isAllowedContentPath(m_colMeshFileName.c_str(), getName(), "ColMeshFileName"))
            path = m_colMeshFileName.c_str();
        break;
    default: break;
    }
    if (path)
        mesh = loadedMesh(SceneManager, path);
    if (!mesh) {
        if (path || m_boundType != TBT_CONVEX)
            logWithObject(
                (core::stringc("Warning: no debug mesh \"") + (path ? path : "") + "\" for a trigger's "
                 + triggerBoundTypeLiterals[m_boundType >= TBT_BOX && m_boundType <= TBT_CONVEX ? m_boundType : TBT_BOX]
                 + " shape")
                    .c_str(),
                this);
        // The mesh of the shape before would show a shape the trigger no longer has.
        releaseDebugMesh(true);
        return;
    }

    if (!m_debugMeshNode) {
        // The anchor keeps the trigger's transformation (its parent's scale above all) off the
        // mesh; the mesh is placed at the trigger's world pose instead.
        m_debugAnchor = new AnchorSceneNode(this, SceneManager, -1); // our creation reference kept
        m_debugAnchor->setAnchored(true);
        m_debugAnchor->setName("IgnoreTransform");
        m_debugAnchor->setIsDebugObject(true);
        m_debugMeshNode = SceneManager->addMeshSceneNode(mesh, m_debugAnchor);
        if (!m_debugMeshNode) {
            releaseDebugMesh(true);
            if (made)
                made->drop();
            return;
        }
        m_debugMeshNode->grab(); // dropped in releaseDebugMesh
        m_debugMeshNode->setName("DebugMeshNode");
        m_debugMeshNode->setIsDebugObject(true);
    } else {
        m_debugMeshNode->setMesh(mesh);
    }
    if (made)
        made->drop();
    if (!runMode()) {
        // The editor picks triggers by their mesh.
        if (scene::ITriangleSelector* selector = SceneManager->createTriangleSelector(mesh, m_debugMeshNode)) {
            setTriangleSelector(selector);
            selector->drop();
        }
        m_debugMeshNode->setVisible(false);
    }
    refreshDebugMesh();
}

void TriggerObject::refreshDebugMesh()
{
    if (!m_debugMeshNode)
        return;
    for (u32 i = 0; i < m_debugMeshNode->getMaterialCount(); ++i) {
        video::SMaterial& material = m_debugMeshNode->getMaterial(i);
        material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
        material.Lighting = false;
    }
    m_shownTexture = nullptr;
    // In the editor the round shapes take their size as the node's scale, so that the editor's
    // handles show it. In the running game the node keeps its scale: its children (events,
    // branches) are placed by it.
    if (!runMode()) {
        switch (m_boundType) {
        case TBT_SPHERE: setScale(core::vector3df(m_radius, m_radius, m_radius)); break;
        case TBT_CYLINDER: setScale(core::vector3df(m_radius, m_height, m_radius)); break;
        case TBT_CAPSULE: setScale(core::vector3df(1.f, 1.f, 1.f)); break;
        default: break;
        }
    }
    updateBoundShapeNode();
    // The pose is taken again at the next frame.
    m_lastTransform.makeIdentity();
    m_lastTransform[0] = 0.f;
    if (!runMode())
        m_debugMeshNode->setDebugDataVisible(DebugDataVisible);
}

scene::IMeshSceneNode* TriggerObject::updateBoundShapeNode()
{
    if (m_debugAnchor && m_debugAnchor->getParent() != this)
        releaseDebugMesh(false);
    if (!m_debugMeshNode)
        return nullptr;
    updateAbsolutePosition();
    const core::matrix4& transform = getAbsoluteTransformation();
    core::vector3df scale(1.f, 1.f, 1.f);
    switch (m_boundType) {
    case TBT_BOX:
    case TBT_CONVEX: scale = transform.getScale(); break;
    case TBT_SPHERE: scale.set(m_radius, m_radius, m_radius); break;
    case TBT_CYLINDER: scale.set(m_radius, m_height, m_radius); break;
    default: break;
    }
    m_debugMeshNode->setPosition(transform.getTranslation());
    m_debugMeshNode->setRotation(transform.getRotationDegrees());
    m_debugMeshNode->setScale(scale);
    const bool shown = isTrulyVisible() && !m_debugMeshHidden && (!runMode() || editorGeometryVisible);
    m_debugMeshNode->setVisible(shown);
    m_debugAnchor->updateAbsolutePosition();
    m_debugMeshNode->updateAbsolutePosition();
    return m_debugMeshNode;
}

void TriggerObject::setDebugTexture(video::ITexture* texture)
{
    if (!m_debugMeshNode || texture == m_shownTexture)
        return;
    m_shownTexture = texture;
    m_debugMeshNode->setMaterialTexture(0, texture);
}

void TriggerObject::updateDebugMesh()
{
    if (m_debugAnchor && m_debugAnchor->getParent() != this)
        releaseDebugMesh(false);
    if (runMode()) {
        // The switch can change at any frame in the running game: the mesh follows it.
        const bool wanted = editorGeometryVisible && !m_debugMeshHidden;
        if (!wanted) {
            if (m_debugMeshNode)
                releaseDebugMesh(true);
            return;
        }
        if (!m_debugMeshNode)
            buildDebugMesh();
    }
    if (!m_debugMeshNode || !SceneManager)
        return;
    if (!m_debugTexturesLoaded) {
        m_debugTexturesLoaded = true;
        if (video::IVideoDriver* driver = SceneManager->getVideoDriver()) {
            m_metTexture = driver->getTexture(getMetTexturePath());
            m_unmetTexture = driver->getTexture(getUnmetTexturePath());
        }
    }
    if (!m_debugMeshNode->isVisible()) {
        setDebugTexture(m_unmetTexture);
        return;
    }
    const core::matrix4& transform = getAbsoluteTransformation();
    if (!(transform == m_lastTransform)) {
        m_lastTransform = transform;
        updateBoundShapeNode();
    }
    setDebugTexture(m_conditionMet ? m_metTexture : m_unmetTexture);
}

void TriggerObject::renewDebugMesh()
{
    removeDebugChildren();
    releaseDebugMesh(false);
    buildDebugMesh();
}
