#pragma once

// One more copy of an existing level object at its own place: the level names a source
// (ObjectID), and once the level has loaded the object clones the source under itself. While
// the game runs the clone takes over: it takes the object's id and its children, and a
// physics clone is drawn through its source's merged mesh. A checkpoint writes the object
// back as it was placed, with the clone's current pose.

#include "core/Event.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <vector2d.h>

#include <vector>

class AnchorSceneNode;
class PhysicsObject;

class InstancedObject : public SceneObject
{
public:
    // The name of the node that carries the clone.
    static constexpr const char* CarrierName = "IgnoreParentTransform";
    // Copies of copies (an instanced object that names another) go this many deep at most.
    static constexpr irr::u32 MaxNesting = 8;

    InstancedObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                    irr::s32 typeId = SOT_INSTANCED);
    ~InstancedObject() override;

    // ---- engine node operations
    void OnAnimate(irr::u32 timeMs) override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::scene::ITriangleSelector* getTriangleSelector() const override;
    SCENE_OBJECT_TYPE(SOT_INSTANCED);
    SCENE_OBJECT_FILE_FORM;

    // ---- the game's own operations
    void onLevelLoaded() override { buildInstance(); }
    // Queues the carrier and the clone for deletion and forgets them and the source.
    void removeDebugChildren() override;
    void chooseAttributesToRead(AttributeFilter& filter) const override;

    // Clones the source again when the ObjectID changed (or was never built). An ObjectID
    // that names nothing while the game runs becomes "0": nothing more is tried until the
    // level gives the object another ObjectID.
    void buildInstance();
    // Around a checkpoint save: the children go back under this object, then under the clone.
    void beforeCheckpointSave();
    void afterCheckpointSave();

    // The clone when it is a physics object, else null.
    PhysicsObject* getPhysicsObject() const;
    const irr::core::vector2df& getTexturePan() const { return m_texturePan; }
    SceneObject* getSource() const { return m_source.get(); }
    SceneObject* getInstance() const { return m_instance.get(); }
    AnchorSceneNode* getCarrierNode() const { return m_carrierNode; }
    const ObjectReference& getObjectId() const { return m_objectId; }
    const ObjectReference& getWorkingId() const { return m_workingId; }
    bool needsRebuild() const { return m_needsRebuild; }
    bool hasResetTransform() const { return m_hasResetTransform; }
    const irr::core::vector3df& getResetPosition() const { return m_resetPosition; }
    const irr::core::vector3df& getResetRotation() const { return m_resetRotation; }
    // The clone's pose in this object's parent space, as the last checkpoint save took it.
    const irr::core::vector3df& getSavedPosition() const { return m_savedPosition; }
    const irr::core::vector3df& getSavedRotation() const { return m_savedRotation; }
    // The number of carrier nodes made so far (each build makes one).
    irr::u32 getCarriersMade() const { return m_carriersMade; }

private:
    // A child moved under the clone: scene objects by handle, other nodes held by a
    // reference, so that one the level deleted meanwhile is seen as gone.
    struct MovedChild
    {
        SceneObjectHandle object;
        irr::scene::ISceneNode* node = nullptr; // grabbed; only for nodes that are not scene objects
    };

    void onBeforeCheckpoint() { beforeCheckpointSave(); }
    void onAfterCheckpoint() { afterCheckpointSave(); }
    void forgetBuild();
    void releaseCarrier();
    void clearMovedChildren();
    void moveChildren(irr::scene::ISceneNode* from, irr::scene::ISceneNode* to);
    void rebuildBox();
    void registerIds(SceneObject* instance);
    PhysicsObject* sourcePhysics() const;
    // The clone's current pose in this object's parent space.
    void clonePose(irr::core::vector3df& position, irr::core::vector3df& rotation) const;

    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    SceneObjectHandle m_source;
    SceneObjectHandle m_instance;
    AnchorSceneNode* m_carrierNode = nullptr; // grabbed while known
    ObjectReference m_objectId;
    ObjectReference m_workingId;
    bool m_needsRebuild = true;
    bool m_hasResetTransform = false;
    std::vector<MovedChild> m_movedChildren;
    irr::core::vector3df m_resetPosition;
    irr::core::vector3df m_resetRotation;
    irr::core::vector3df m_savedPosition;
    irr::core::vector3df m_savedRotation;
    irr::core::vector2df m_texturePan;
    irr::u32 m_carriersMade = 0;
    OwnerLinkList m_handlerLinks;
};

void registerInstancedType();
