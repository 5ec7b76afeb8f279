#pragma once

// The marker points level designers place under a camera: path points make the curve along
// which the player's progress is measured (and the places where Blend Volume children
// apply), spline points the curve the camera travels. Each carries its parameter "Time" and
// a tangent that the Spline mode computes.

#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

namespace irr::scene {
class ICameraSceneNode;
class IMeshSceneNode;
} // namespace irr::scene

class CameraPathObject : public SceneObject
{
public:
    static constexpr const char* EditorModelPath = "Content/Models/Editor/Path.obj";

    CameraPathObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    SCENE_OBJECT_TYPE(SOT_CAMERA_PATH);
    SCENE_OBJECT_FILE_FORM;

    irr::f32 getTime() const { return m_time; }
    void setTime(irr::f32 time) { m_time = time; }
    const irr::core::vector3df& getTangent() const { return m_outTangent; }
    void setTangent(const irr::core::vector3df& tangent) { m_inTangent = m_outTangent = tangent; }
    irr::f32 getArcLength() const { return m_arcLength; }
    void setArcLength(irr::f32 length) { m_arcLength = length; }
    irr::scene::IMeshSceneNode* getEditorModel() const { return m_editorModel; }

private:
    irr::core::vector3df m_inTangent;
    irr::core::vector3df m_outTangent;
    irr::f32 m_time = 0.0f;
    irr::f32 m_arcLength = 0.0f;
    irr::core::aabbox3df m_boundingBox{-1, -1, -1, 1, 1, 1};
    irr::scene::IMeshSceneNode* m_editorModel = nullptr; // a child: the scene graph owns it
    bool m_modelPending = true;
};

class CameraSplineObject : public SceneObject
{
public:
    CameraSplineObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_boundingBox; }
    SCENE_OBJECT_TYPE(SOT_CAMERA_SPLINE);
    SCENE_OBJECT_FILE_FORM;

    irr::f32 getTime() const { return m_time; }
    void setTime(irr::f32 time) { m_time = time; }
    const irr::core::vector3df& getTangent() const { return m_outTangent; }
    void setTangent(const irr::core::vector3df& tangent) { m_inTangent = m_outTangent = tangent; }
    irr::scene::ICameraSceneNode* getPreviewCamera() const { return m_previewCamera; }

private:
    irr::core::vector3df m_inTangent;
    irr::core::vector3df m_outTangent;
    irr::f32 m_time = 0.0f;
    irr::scene::ICameraSceneNode* m_previewCamera = nullptr; // a child: the scene graph owns it
    irr::core::aabbox3df m_boundingBox{-1, -1, -1, 1, 1, 1};
    bool m_firstFrame = true;
};
