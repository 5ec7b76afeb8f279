/*
 * Gives path points and spline points their behaviour in the scene. Outside a running level a path
 * point gets a marker mesh and a spline point a preview camera that looks along the point's own
 * forward axis. Both classes force their scale to 1 in OnAnimate() before handing on to
 * SceneObject. Saving and loading also go through SceneObject first and then add Time.
 */
#include "camera/CameraPoints.h"

#include "core/RunState.h"
#include "scene/SceneObjectClone.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>

using namespace irr;

// ---- path points

CameraPathObject::CameraPathObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_CAMERA_PATH)
{}

const core::aabbox3d<f32>& CameraPathObject::getBoundingBox() const
{
    // Without a marker, as in a level that was running from the start, the box is the fixed cube
    // from -1 to 1 on each axis.
    return m_editorModel ? m_editorModel->getBoundingBox() : m_boundingBox;
}

void CameraPathObject::OnAnimate(u32 timeMs)
{
    // The flag is cleared before the attempt, so a missing mesh is not requested again on every
    // frame.
    if (m_modelPending) {
        m_modelPending = false;
        // Only editing shows the marker; a running level never loads it.
        if (!runState().runtimeActive && SceneManager) {
            if (scene::IMesh* mesh = SceneManager->getMesh(EditorModelPath)) {
                m_editorModel = SceneManager->addMeshSceneNode(mesh, this, -1);
                if (m_editorModel) {
                    // Irrlicht's scene saving leaves out debug objects, so the marker does not end
                    // up in the level as a node of its own.
                    m_editorModel->setIsDebugObject(true);
                    m_editorModel->setMaterialFlag(video::EMF_LIGHTING, false);
                    scene::ITriangleSelector* selector = SceneManager->createTriangleSelector(mesh, m_editorModel);
                    setTriangleSelector(selector);
                    // The create call returns a reference that belongs to this code. The node
                    // holds its own, so dropping this one leaves the node as the owner.
                    if (selector)
                        selector->drop();
                }
            }
        }
    }
    setScale(core::vector3df(1, 1, 1));
    if (m_editorModel)
        m_editorModel->setVisible(!runState().runtimeActive);
    SceneObject::OnAnimate(timeMs);
}

scene::ISceneNode* CameraPathObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](CameraPathObject& copy) {
        copy.m_boundingBox = m_boundingBox;
        // The Spline mode's retiming gives a path point its time.
        copy.m_time = 0.0f;
    });
}

void CameraPathObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    out->addFloat("Time", m_time);
}

void CameraPathObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // Irrlicht's attribute lists answer 0 for a missing name, so a level without Time resets the
    // value.
    m_time = in->getAttributeAsFloat("Time");
}

// ---- spline points

CameraSplineObject::CameraSplineObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_CAMERA_SPLINE)
{
    if (!runState().runtimeActive && manager) {
        // The final false keeps the new camera from becoming the scene's active one.
        m_previewCamera =
            manager->addCameraSceneNode(this, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), -1, false);
        if (m_previewCamera) {
            m_previewCamera->setIsDebugObject(true);
            m_previewCamera->setAspectRatio(16.0f / 9.0f);
        }
    }
}

void CameraSplineObject::OnAnimate(u32 timeMs)
{
    m_firstFrame = false;
    setScale(core::vector3df(1, 1, 1));
    if (!runState().runtimeActive && m_previewCamera) {
        core::vector3df forward(0, 0, 1);
        // The parents' scale can be part of this matrix, hence the normalise. A point at (10, 0,
        // 0) turned 90 degrees about Y looks at (15, 0, 0).
        AbsoluteTransformation.rotateVect(forward);
        forward.normalize();
        m_previewCamera->setTarget(m_previewCamera->getAbsolutePosition() + forward * 5.0f);
    }
    SceneObject::OnAnimate(timeMs);
}

scene::ISceneNode* CameraSplineObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](CameraSplineObject& copy) {
        copy.m_boundingBox = m_boundingBox;
        // Unlike a path point, the copy keeps its time.
        copy.m_time = m_time;
    });
}

void CameraSplineObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    out->addFloat("Time", m_time);
}

void CameraSplineObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    m_time = in->getAttributeAsFloat("Time");
}
