#pragma once

#include <irrTypes.h>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
class ISceneNodeAnimator;
} // namespace irr::scene

// Registers the animator types this library builds (1000 to 1014) with the
// animator factory, each making the defaults the factory gives it.
void registerStandardAnimatorTypes();

// The create functions of those types, for the table and for code that makes one directly.
irr::scene::ISceneNodeAnimator* createMoveStraightAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createMoveSplineAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createFrameAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createTextureAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createUVAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createColorAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createSplineAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createAttributeAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createPhysicsForceAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createFlyCircleAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
irr::scene::ISceneNodeAnimator* createRotationAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
