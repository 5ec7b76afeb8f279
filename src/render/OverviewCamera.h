#pragma once

// A plain camera that looks at everything a level shows, for levels that bring no camera of
// their own. It is a debug object, so level files never store it.

namespace irr::scene {
class ICameraSceneNode;
class ISceneManager;
} // namespace irr::scene

// Makes the camera active and returns it; keeps an active camera that exists (and returns it).
irr::scene::ICameraSceneNode* ensureOverviewCamera(irr::scene::ISceneManager* smgr);
