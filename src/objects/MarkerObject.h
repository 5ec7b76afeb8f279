#pragma once

// A bare position and orientation placed in a level. Joints take their frames from markers: a
// marker under a physics object stands for that object and fixes where and how the joint sits
// on it; one under the level's LevelInfo stands for player 0. While it is placed (the runtime
// flag clear when it is made) it carries a small yellow wireframe arrow whose tip is its
// origin; during play it has no visual.

#include "platform/physics/PxMath.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

namespace irr::scene {
class IMeshSceneNode;
}
class AnchorSceneNode;

class MarkerObject : public SceneObject
{
public:
    // The scene-node name, also the arrow mesh's name in the mesh cache.
    static constexpr const char* NodeName = "markerObject";

    MarkerObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                 irr::s32 typeId = SOT_MARKER);
    ~MarkerObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    SCENE_OBJECT_TYPE(SOT_MARKER);
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    // Reads the scene object's attributes, then drops any scale: a marker never keeps one.
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // ---- joint frames
    // Under a physics object (type 2013 or derived): the pose in the space of the parent's
    // body (relative rotation; relative position times the parent's scale). Otherwise the
    // world frame.
    px::PxTransform getLocalFrame() const;
    // The absolute position and the rotation of the absolute transformation without its scale.
    px::PxTransform getWorldFrame() const;

    // ---- the editor visual (all null during play)
    AnchorSceneNode* getAnchorNode() const { return m_anchorNode; }
    SceneObject* getVisualRoot() const { return m_visualRoot; }
    irr::scene::IMeshSceneNode* getArrowNode() const { return m_arrowNode; }

private:
    void buildEditorVisual();
    void dropClonedVisuals();

    irr::core::aabbox3d<irr::f32> m_box{-1, -1, -1, 1, 1, 1};
    AnchorSceneNode* m_anchorNode = nullptr;
    SceneObject* m_visualRoot = nullptr;
    irr::scene::IMeshSceneNode* m_arrowNode = nullptr;
};
