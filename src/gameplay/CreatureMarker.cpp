/*
 * Builds and lets go of the small node tree that shows a status picture over a creature, and works
 * out which shelters other fleeing creatures already claim. build() hangs the tree under the
 * creature, from anchor to emoji, and keeps handles to the nodes while the scene graph owns them.
 * The texture animator is held by a counted reference instead, which forgetNodes() gives back. The
 * accessors answer null once a node has gone, so callers test the result.
 */
#include "gameplay/CreatureMarker.h"

#include "animators/MaterialAnimators.h"
#include "animators/RotateTowardsAnimator.h"
#include "characters/CharacterObject.h"
#include "core/util/FileUtils.h"
#include "gameplay/MunchkitsObject.h"
#include "scene/AnchorSceneNode.h"
#include "scene/Tags.h"

#include <ISceneManager.h>

using namespace irr;

namespace {

// The marker's anchor; copies of the creature build their own marker, so it is not copied.
class MarkerAnchor : public AnchorSceneNode
{
public:
    using AnchorSceneNode::AnchorSceneNode;
    scene::ISceneNode* clone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
};

SceneObject* addPlainNode(scene::ISceneNode* parent, scene::ISceneManager* manager, bool visible)
{
    auto* node = new SceneObject(parent, manager, -1, SOT_SCENE_OBJECT);
    node->setIsDebugObject(true);
    node->setVisible(visible);
    node->drop(); // the parent holds it
    return node;
}

} // namespace

BillboardObject* addStatusBillboard(scene::ISceneNode* parent, scene::ISceneManager* manager,
                                    const core::dimension2df& size)
{
    auto* billboard = new BillboardObject(parent, manager, -1);
    billboard->setIsDebugObject(true);
    video::SMaterial& material = billboard->getMaterial(0);
    material.Lighting = false;
    material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    material.ZWriteEnable = false;
    material.setTexture(0, nullptr);
    billboard->setSize(core::vector2df(size.Width, size.Height));
    billboard->setUseAbsoluteScale(true);
    billboard->setVisible(false);
    billboard->drop(); // the parent holds it
    return billboard;
}

CreatureMarker::~CreatureMarker() { forgetNodes(); }

void CreatureMarker::build(CharacterObject& creature)
{
    scene::ISceneManager* manager = creature.getSceneManager();
    if (exists() || !manager)
        return;
    auto* anchor = new MarkerAnchor(&creature, manager, -1);
    anchor->setIsDebugObject(true);
    anchor->setAnchored(true);
    anchor->drop();

    SceneObject* root = addPlainNode(anchor, manager, true);
    auto* turn = new RotateTowardsAnimator();
    turn->targetObjectId.parse(kRotateTarget);
    turn->lockY = true;
    turn->rotateAway = true;
    root->addAnimator(turn);
    // addAnimator took a reference of its own, so the creation reference can go.
    turn->drop();
    m_root.set(root);

    SceneObject* scaler = addPlainNode(root, manager, true);
    m_scaler.set(scaler);
    // The visual starts hidden, as do both billboards under it, so a fresh marker draws nothing
    // until they are switched on.
    SceneObject* visual = addPlainNode(scaler, manager, false);
    m_visual.set(visual);

    BillboardObject* marker = addStatusBillboard(visual, manager, core::dimension2df(kMarkerSize, kMarkerSize));
    marker->setPosition(core::vector3df(0.0f, 4.5f, 0.0f));
    m_markerBillboard.set(marker);
    m_textureAnimator = new TextureAnimator(); // the creation reference is ours
    m_textureAnimator->setEnabled(false);
    marker->addAnimator(m_textureAnimator);

    BillboardObject* emoji = addStatusBillboard(marker, manager, core::dimension2df(kEmojiSize, kEmojiSize));
    emoji->setPosition(core::vector3df(-2.0f, 0.3f, -0.01f));
    m_emojiBillboard.set(emoji);
}

void CreatureMarker::forgetNodes()
{
    m_root.reset();
    m_scaler.reset();
    m_visual.reset();
    m_markerBillboard.reset();
    m_emojiBillboard.reset();
    if (m_textureAnimator) {
        m_textureAnimator->drop();
        m_textureAnimator = nullptr;
    }
}

scene::ISceneNode* CreatureMarker::anchor() const
{
    // The anchor has no handle of its own: it is read as the root's parent, so it counts as
    // missing as soon as the root does.
    SceneObject* root = m_root.get();
    return root ? root->getParent() : nullptr;
}

// Our reference keeps the animator alive after the billboard has gone, but it then has nothing to
// animate, so null is given.
TextureAnimator* CreatureMarker::textureAnimator() const { return markerBillboard() ? m_textureAnimator : nullptr; }

bool CreatureMarker::acceptEmojiPath(const c8* path, const c8* owner, const c8* attribute)
{
    if (!path || !*path)
        return true;
    // Only the latest refused path is remembered: a repeat stops here, before the check, while a
    // different path is checked afresh.
    if (!m_refusedPath.empty() && m_refusedPath == path)
        return false;
    if (isAllowedContentPath(path, owner ? owner : "", attribute))
        return true;
    m_refusedPath = path;
    return false;
}

void collectEarlierFleeingShelters(const std::vector<SceneObject*>& creatures, SceneObject* creature,
                                   std::vector<SceneObject*>& shelters)
{
    const s32 fleeing = getTagId("Fleeing");
    if (!asMunchkits(creature) || !creature->hasTag(fleeing))
        return;
    for (SceneObject* other : creatures) {
        // The list order decides who yields. With A, B and C all fleeing in that order, C gets the
        // shelters of A and B, B gets A's, and A gets none, so two creatures never wait on each
        // other.
        if (other == creature)
            return;
        MunchkitsObject* earlier = asMunchkits(other);
        if (!earlier || !earlier->hasTag(fleeing))
            continue;
        if (SceneObject* shelter = earlier->getClosestUnoccupiedShelter())
            shelters.push_back(shelter);
    }
}
