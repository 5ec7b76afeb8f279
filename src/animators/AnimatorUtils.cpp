/*
 * Finds, adds, stops and switches the animators of a node, and builds attribute tweens, timers and
 * billboards. The single lookups return the first match in the node's list, while the setters by
 * object id change every match, since nothing here forces ids to be unique. Ids also carry state:
 * -1 marks a stopped animator or an unnamed timer, and kScriptTweenId marks the tweens that
 * removeAttributeAnimators() may take away. Tweens and timers are handed over with addAnimator()
 * and then drop(), which leaves the node holding the reference.
 */
#include "animators/AnimatorUtils.h"

#include "animators/AnimatorRoot.h"
#include "animators/AttributeAnimator.h"
#include "animators/Easing.h"
#include "animators/TimedAnimator.h"
#include "core/util/FileUtils.h"
#include "scene/AttributeValue.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeFactory.h>
#include <IVideoDriver.h>

#include <cstring>

using namespace irr;

bool isAnimatorEnabledById(scene::ISceneNode* node, s32 animatorId)
{
    // Only the first animator with the id is asked: an enabled one behind a disabled one is not
    // seen.
    AnimatorRoot* root = findNodeAnimatorById(node, animatorId);
    return root && root->isEnabled();
}

AnimatorRoot* findNodeAnimatorById(scene::ISceneNode* node, s32 animatorId)
{
    if (!node)
        return nullptr;
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        // Engine animators carry no id.
        AnimatorRoot* root = animatorRootCast(animator);
        if (root && root->getID() == animatorId)
            return root;
    }
    return nullptr;
}

// Compares type numbers only, so engine animators are found too, and so are disabled ones.
scene::ISceneNodeAnimator* findNodeAnimatorByType(scene::ISceneNode* node, s32 type)
{
    if (!node)
        return nullptr;
    for (scene::ISceneNodeAnimator* animator : node->getAnimators())
        if (static_cast<s32>(animator->getType()) == type)
            return animator;
    return nullptr;
}

// Unlike addOrEnableAnimator(), this leaves the caller's reference alone: the caller still has to
// drop it, whether or not the node took the animator.
void addAnimatorIfIdAbsent(scene::ISceneNode* node, AnimatorRoot* animator)
{
    if (node && animator && !findNodeAnimatorById(node, animator->getID()))
        node->addAnimator(animator);
}

// Takes over the caller's reference, so only the returned pointer may be used afterwards. If the
// node already has an animator with id 7 and another with id 7 is passed in, the old one is
// enabled and returned, and the new one is dropped unused. With a null node the animator is
// dropped as well and the result is null.
AnimatorRoot* addOrEnableAnimator(scene::ISceneNode* node, AnimatorRoot* animator)
{
    if (!animator)
        return nullptr;
    AnimatorRoot* used = nullptr;
    if (node) {
        used = findNodeAnimatorById(node, animator->getID());
        if (!used) {
            node->addAnimator(animator);
            used = animator;
        }
        used->setEnabled(true);
    }
    animator->drop(); // the node holds its own reference when it kept this one
    return used;
}

namespace {

// Does not take the animator off the list itself: classes derived from Animator are marked for
// removal, and the id -1 hides it from lookups by its old id, which a new animator can then use.
void stop(scene::ISceneNode* node, AnimatorRoot* root)
{
    if (auto* timed = dynamic_cast<TimedAnimator*>(root))
        timed->stop();
    if (auto* animator = dynamic_cast<Animator*>(root))
        animator->markForRemoval();
    root->setEnabled(false);
    root->setID(-1); // no longer found by its id
    (void)node;
}

SceneObject* resolveObject(SceneObject* context, s32 objectId)
{
    if (!context)
        return nullptr;
    ObjectReference reference;
    reference.setSingleId(objectId);
    return reference.resolve(context, 0);
}

} // namespace

void stopAnimatorById(scene::ISceneNode* node, s32 animatorId)
{
    if (AnimatorRoot* root = findNodeAnimatorById(node, animatorId))
        stop(node, root);
}

// The pointer is only compared with the list entries until one matches, so an animator the node no
// longer lists is never called.
void stopMatchingAnimator(scene::ISceneNode* node, AnimatorRoot* animator)
{
    if (!node || !animator)
        return;
    for (scene::ISceneNodeAnimator* a : node->getAnimators())
        if (a == animator) {
            stop(node, animator);
            return;
        }
}

void setAnimatorsEnabledById(SceneObject* context, s32 objectId, s32 animatorId, bool enabled)
{
    if (SceneObject* object = resolveObject(context, objectId))
        for (scene::ISceneNodeAnimator* a : object->getAnimators())
            if (AnimatorRoot* root = animatorRootCast(a); root && root->getID() == animatorId)
                root->setEnabled(enabled);
}

void setAnimatorsReversedById(SceneObject* context, s32 objectId, s32 animatorId, bool reversed)
{
    if (SceneObject* object = resolveObject(context, objectId))
        for (scene::ISceneNodeAnimator* a : object->getAnimators())
            if (AnimatorRoot* root = animatorRootCast(a); root && root->getID() == animatorId)
                root->setReversed(reversed);
}

// The bare numbers are ids of the game's own types; 1002, for example, gives false. A new type
// that should count must be added here, or hasTransformAnimator() passes over it.
bool isTransformAnimatorType(s32 type)
{
    switch (type) {
    case scene::ESNAT_FLY_CIRCLE:
    case scene::ESNAT_ROTATION:
    case 1000:
    case 1001:
    case 1006:
    case 1008:
    case 1009:
    case 1010:
    case 1012:
    case 1013: return true;
    default: return false;
    }
}

bool hasTransformAnimator(scene::ISceneNode* node, bool onlyEnabled)
{
    if (!node)
        return false;
    for (scene::ISceneNodeAnimator* a : node->getAnimators()) {
        if (!isTransformAnimatorType(static_cast<s32>(a->getType())))
            continue;
        AnimatorRoot* root = animatorRootCast(a);
        // An engine animator has no enabled switch and so counts as enabled.
        if (!onlyEnabled || !root || root->isEnabled())
            return true;
    }
    return false;
}

// ---- attribute tweens ------------------------------------------------------------------------

void removeAttributeAnimators(scene::ISceneNode* node, const c8* attributeName, bool all)
{
    if (!node)
        return;
    const core::list<scene::ISceneNodeAnimator*>& list = node->getAnimators();
    for (auto it = list.begin(); it != list.end();) {
        scene::ISceneNodeAnimator* a = *it;
        ++it; // the next link is read before a removal
        auto* tween = dynamic_cast<AttributeAnimator*>(a);
        // Only tweens made by animateAttributeTo() and others with its id are candidates; an
        // attribute animator with another id stays, even on the same attribute.
        if (!tween || tween->getID() != AttributeAnimator::kScriptTweenId)
            continue;
        if (all || (attributeName && std::strcmp(tween->getAttributeName(), attributeName) == 0))
            node->removeAnimator(a);
    }
}

AttributeAnimator* animateAttributeTo(scene::ISceneNode* node, f32 seconds, const c8* attributeName, s32 category,
                                      const AttributeValue* value)
{
    if (!node || !value)
        return nullptr;
    // An earlier script tween of the same attribute goes first, so that two do not write it at
    // once.
    removeAttributeAnimators(node, attributeName, false);
    auto* tween = new AttributeAnimator(node);
    tween->setAttributeCategory(category);
    tween->setTimeToComplete(seconds);
    tween->setAttributeName(attributeName);
    tween->endValue() = *value;
    tween->setRemoveWhenFinished(true);
    tween->setResetOnDisable(false);
    tween->setEnabled(true);
    tween->setEasing(EASE_CUBIC, EASE_IN_OUT);
    tween->bindProperty(node);
    // The start is the attribute's value now, kept even when the tween starts later.
    tween->captureCurrentValue();
    // Set again after the binding and the capture, so that the target holds whatever those calls
    // did to it.
    tween->endValue() = *value;
    tween->setID(AttributeAnimator::kScriptTweenId);
    if (seconds != 0.f) {
        node->addAnimator(tween);
        tween->drop();
        return tween;
    }
    // With 0 seconds the tween never joins the node: it is run once by hand and released. The
    // caller then gets null, as it does for a null node, so null does not mean that nothing was
    // done.
    tween->animateNode(node, 0);
    tween->drop();
    return nullptr;
}

AttributeAnimator* animateAttributeFloat(scene::ISceneNode* node, f32 seconds, const c8* name, f32 value)
{
    AttributeValue v;
    v.number = value;
    // The cast cuts towards zero: 2.7 gives 2, and -2.7 gives -2.
    v.integer = static_cast<s32>(value);
    return animateAttributeTo(node, seconds, name, AttributeAnimator::CATEGORY_SCENE_NODE, &v);
}

AttributeAnimator* animateAttributeVector(scene::ISceneNode* node, f32 seconds, const c8* name,
                                          const core::vector3df& value)
{
    AttributeValue v;
    v.vector3 = value;
    return animateAttributeTo(node, seconds, name, AttributeAnimator::CATEGORY_SCENE_NODE, &v);
}

AttributeAnimator* animateAttributeColor(scene::ISceneNode* node, f32 seconds, const c8* name,
                                         const video::SColorf& value)
{
    AttributeValue v;
    v.colour = value;
    v.packedColour = value.toSColor();
    return animateAttributeTo(node, seconds, name, AttributeAnimator::CATEGORY_SCENE_NODE, &v);
}

AttributeAnimator* animateAttributeInt(scene::ISceneNode* node, f32 seconds, const c8* name, s32 value)
{
    AttributeValue v;
    v.integer = value;
    // A float holds every whole number only up to 16777216, so beyond that the two fields may
    // differ slightly.
    v.number = static_cast<f32>(value);
    return animateAttributeTo(node, seconds, name, AttributeAnimator::CATEGORY_SCENE_NODE, &v);
}

// ---- timed animators -------------------------------------------------------------------------

namespace {

// Needs a non-null node, which its callers check. The timer goes away once finished, so the
// returned pointer must not be used after that unless the caller grabs a reference.
TimedAnimator* attach(scene::ISceneNode* node, TimedAnimator* timed)
{
    timed->setRemoveWhenFinished(true);
    timed->setEnabled(true);
    node->addAnimator(timed);
    timed->drop();
    return timed;
}

} // namespace

TimedAnimator* addTimedAnimator(scene::ISceneNode* node, f32 seconds, s32 id)
{
    if (!node)
        return nullptr;
    // A timer found running under the same id is cancelled before its successor is added. The id
    // -1 skips this, so unnamed timers can run side by side.
    if (id != -1)
        if (auto* running = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(node, id));
            running && running->isEnabled())
            running->cancel();
    return attach(node, new TimedAnimator(node, seconds, id));
}

TimedAnimator* addTimedAnimatorWithCallbacks(scene::ISceneNode* node, f32 seconds, Callback<> onFinished,
                                             Callback<f32> onProgress)
{
    if (!node)
        return nullptr;
    // With id -1 the timer is out of reach of finishTimedAnimatorById().
    return attach(node, new TimedAnimator(node, seconds, -1, onFinished, onProgress));
}

TimedAnimator* addTimedAnimatorWithHandler(scene::ISceneNode* node, f32 seconds, Callback<TimedAnimator*, f32> handler)
{
    if (!node)
        return nullptr;
    auto* timed = new TimedAnimator(node, seconds, -1);
    // Added before the node gets the timer, so no progress step can pass without the handler.
    timed->progressedWithSender.addHandler(handler);
    return attach(node, timed);
}

bool finishTimedAnimatorById(scene::ISceneNode* node, s32 animatorId)
{
    if (!node || animatorId == -1)
        return false;
    TimedAnimator* running = nullptr;
    // Walks the list itself because findNodeAnimatorById() would stop at the first animator with
    // the id, even if that one is disabled or no timer.
    for (scene::ISceneNodeAnimator* a : node->getAnimators()) {
        auto* timed = dynamic_cast<TimedAnimator*>(animatorRootCast(a));
        if (timed && timed->getID() == animatorId && timed->isEnabled()) {
            running = timed;
            break;
        }
    }
    if (!running)
        return false;
    // Its completion may start the next timer of the same id: the id is taken first so that
    // one is not mistaken for this one, and the node keeps a reference until removal.
    running->setID(-1);
    running->markForRemoval();
    running->stop();
    return true;
}

// Asks the registered factories in turn until one makes the node under the parent. The result is
// null without a parent or manager, or when no factory makes a billboard; a missing or refused
// texture still gives one, only without that texture.
SceneObject* createBillboard(scene::ISceneNode* parent, const c8* texturePath)
{
    scene::ISceneManager* manager = parent ? parent->getSceneManager() : nullptr;
    if (!manager)
        return nullptr;
    // The billboard class lives above the animators: the scene-object factory makes it by id.
    const auto type = static_cast<scene::ESCENE_NODE_TYPE>(SOT_BILLBOARD);
    SceneObject* billboard = nullptr;
    for (u32 i = 0; i < manager->getRegisteredSceneNodeFactoryCount() && !billboard; ++i)
        if (scene::ISceneNodeFactory* factory = manager->getSceneNodeFactory(i))
            if (scene::ISceneNode* node = factory->addSceneNode(type, parent)) {
                // If the cast fails, the node is something else: it is removed from the parent
                // again and the next factory is tried.
                billboard = sceneObjectCast(node, SOT_BILLBOARD);
                if (!billboard)
                    node->remove();
            }
    if (!billboard)
        return nullptr;
    video::SMaterial& material = billboard->getMaterial(0);
    material.Lighting = false;
    const c8* path = texturePath ? texturePath : "";
    video::IVideoDriver* driver = manager->getVideoDriver();
    // The path is checked before the driver sees it, so a refused one is never loaded.
    if (*path && driver && isAllowedContentPath(path, "createBillboard", "texture"))
        if (video::ITexture* texture = driver->getTexture(path))
            material.setTexture(0, texture);
    return billboard;
}
