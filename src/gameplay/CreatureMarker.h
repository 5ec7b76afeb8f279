#pragma once

// The status marker over a creature: a small tree of debug nodes (never saved, never copied
// with the creature) that shows an emoji in a thought bubble or exclamation points, follows
// the creature and glides onto its shelter when it hides. The tree exists only when the
// creature was made in run mode.
//
//   anchor (absolute) > root (turns towards the viewer about the vertical axis)
//     > scaler (camera distance) > visual (pops in, shrinks away)
//       > marker billboard 11 x 11 at (0, 4.5, 0), with the texture animator
//         > emoji billboard 4 x 4
//
// The nodes are held by handle: one that goes (removed with the creature's debug children,
// or deleted by anyone) reads as missing, and every use tests for it.

#include "objects/BillboardObject.h"
#include "scene/SceneObjectHandle.h"

#include <irrArray.h>
#include <irrString.h>

#include <vector>

class CharacterObject;
class TextureAnimator;
namespace irr::scene {
class ISceneNode;
}

// A status picture for a creature or resident: a hidden, unlit billboard without a texture, a
// debug object (never saved), drawn at its size times its absolute scale.
BillboardObject* addStatusBillboard(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
                                    const irr::core::dimension2df& size);

class CreatureMarker
{
public:
    static constexpr const char* kRotateTarget = "999.1000";
    static constexpr float kMarkerSize = 11.0f;
    static constexpr float kEmojiSize = 4.0f;

    CreatureMarker() = default;
    ~CreatureMarker();
    CreatureMarker(const CreatureMarker&) = delete;
    CreatureMarker& operator=(const CreatureMarker&) = delete;

    // Builds the node tree under the creature (run mode only; a second call does nothing
    // while a tree exists).
    void build(CharacterObject& creature);
    // Lets go of the nodes (the scene graph owns them) and of the texture animator.
    void forgetNodes();
    bool exists() const { return m_root.get() != nullptr; }

    // Each is null once its node has gone.
    irr::scene::ISceneNode* anchor() const;
    SceneObject* root() const { return m_root.get(); }
    SceneObject* scaler() const { return m_scaler.get(); }
    SceneObject* visual() const { return m_visual.get(); }
    BillboardObject* markerBillboard() const { return static_cast<BillboardObject*>(m_markerBillboard.get()); }
    BillboardObject* emojiBillboard() const { return static_cast<BillboardObject*>(m_emojiBillboard.get()); }
    // The marker billboard's texture animator (null without the billboard).
    TextureAnimator* textureAnimator() const;

    // The content-path rule for emoji paths (owner and attribute name the source in the log):
    // a refused path answers false and is logged the first time only.
    bool acceptEmojiPath(const irr::c8* path, const irr::c8* owner, const irr::c8* attribute);

    // The marker path cleared when the creature hid, shown again when it comes straight out.
    irr::core::stringc pathBeforeHiding;
    // The shelter search's matches (kept to reuse their storage).
    irr::core::array<irr::scene::ISceneNode*> shelterMatches;

private:
    SceneObjectHandle m_root;
    SceneObjectHandle m_scaler;
    SceneObjectHandle m_visual;
    SceneObjectHandle m_markerBillboard;
    SceneObjectHandle m_emojiBillboard;
    TextureAnimator* m_textureAnimator = nullptr; // one reference of our own
    irr::core::stringc m_refusedPath;
};

// Fleeing creatures spread over the shelters: when the creature carries "Fleeing", appends
// the closest unoccupied shelter of every other creature listed before it (in the level's
// list of creatures) that carries "Fleeing" and holds one, one entry per holder.
void collectEarlierFleeingShelters(const std::vector<SceneObject*>& creatures, SceneObject* creature,
                                   std::vector<SceneObject*>& shelters);
