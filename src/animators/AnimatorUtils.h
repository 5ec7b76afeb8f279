#pragma once

// Finding, adding, stopping and switching the animators of a node; attribute tweens that move
// one attribute to a value over time; timed callbacks on nodes. Engine animators carry no
// id and are passed over wherever an id is asked for.

#include "core/Callback.h"

#include <SColor.h>
#include <irrTypes.h>
#include <vector3d.h>

namespace irr::scene {
class ISceneNode;
class ISceneNodeAnimator;
} // namespace irr::scene
class AnimatorRoot;
class AttributeAnimator;
class AttributeValue;
class SceneObject;
class TimedAnimator;

// The enabled switch of the node's first animator with that id; false for a null node or
// when no animator of the game's own has it.
bool isAnimatorEnabledById(irr::scene::ISceneNode* node, irr::s32 animatorId);
AnimatorRoot* findNodeAnimatorById(irr::scene::ISceneNode* node, irr::s32 animatorId);
irr::scene::ISceneNodeAnimator* findNodeAnimatorByType(irr::scene::ISceneNode* node, irr::s32 type);
// Adds the animator unless the node has one with its id.
void addAnimatorIfIdAbsent(irr::scene::ISceneNode* node, AnimatorRoot* animator);
// Enables the node's animator with the given one's id, or adds and enables the given one;
// consumes one reference of the given animator. The animator in use, or null for a null node.
AnimatorRoot* addOrEnableAnimator(irr::scene::ISceneNode* node, AnimatorRoot* animator);
// Stops the first animator with that id: its end notifications, removal, and id -1.
void stopAnimatorById(irr::scene::ISceneNode* node, irr::s32 animatorId);
// Stops that very animator (timed animators all share the id -1).
void stopMatchingAnimator(irr::scene::ISceneNode* node, AnimatorRoot* animator);
// On every animator with the id of the object the id names, seen from the context.
void setAnimatorsEnabledById(SceneObject* context, irr::s32 objectId, irr::s32 animatorId, bool enabled);
void setAnimatorsReversedById(SceneObject* context, irr::s32 objectId, irr::s32 animatorId, bool reversed);
// Animators that move or turn the node: the engine's fly-circle and rotation, and the game's
// moveStraight, moveSpline, animateSpline, the attaching ones, moveFlyCircle, moveRotation.
bool isTransformAnimatorType(irr::s32 type);
bool hasTransformAnimator(irr::scene::ISceneNode* node, bool onlyEnabled);

// ---- attribute tweens
// Removes the tweens code made (id -1400): all of them, or those of the attribute.
void removeAttributeAnimators(irr::scene::ISceneNode* node, const irr::c8* attributeName, bool all);
// Moves the attribute to the value over the duration (cubic ease). A duration of 0 sets it at
// once and leaves no animator (null); an earlier tween of the same attribute stops.
AttributeAnimator* animateAttributeTo(irr::scene::ISceneNode* node, irr::f32 seconds, const irr::c8* attributeName,
                                      irr::s32 category, const AttributeValue* value);
AttributeAnimator* animateAttributeFloat(irr::scene::ISceneNode* node, irr::f32 seconds, const irr::c8* name,
                                         irr::f32 value);
AttributeAnimator* animateAttributeVector(irr::scene::ISceneNode* node, irr::f32 seconds, const irr::c8* name,
                                          const irr::core::vector3df& value);
AttributeAnimator* animateAttributeColor(irr::scene::ISceneNode* node, irr::f32 seconds, const irr::c8* name,
                                         const irr::video::SColorf& value);
AttributeAnimator* animateAttributeInt(irr::scene::ISceneNode* node, irr::f32 seconds, const irr::c8* name,
                                       irr::s32 value);

// ---- timed animators (enabled, removed when finished; the node owns them)
TimedAnimator* addTimedAnimator(irr::scene::ISceneNode* node, irr::f32 seconds, irr::s32 id);
TimedAnimator* addTimedAnimatorWithCallbacks(irr::scene::ISceneNode* node, irr::f32 seconds, Callback<> onFinished,
                                             Callback<irr::f32> onProgress);
TimedAnimator* addTimedAnimatorWithHandler(irr::scene::ISceneNode* node, irr::f32 seconds,
                                           Callback<TimedAnimator*, irr::f32> handler);
// Finishes the node's running timed animator with that id before a new one of the id starts:
// its completion runs as if its time were up (not cancelled), then it leaves the node and is
// no longer found by the id. Other animators with the id are left alone. True when one ran.
bool finishTimedAnimatorById(irr::scene::ISceneNode* node, irr::s32 animatorId);

// An unlit marker billboard (type 2018, made by the scene-object factory) under the parent,
// showing the texture (content paths only); null when no factory makes billboards.
SceneObject* createBillboard(irr::scene::ISceneNode* parent, const irr::c8* texturePath);
