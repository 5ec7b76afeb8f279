#pragma once

namespace irr::scene {
class ISceneManager;
class ISceneNode;
} // namespace irr::scene

// Whether a node is a grouping object that groups nothing anyone can name: a plain, visible
// scene object (not a debug object) whose own transformation moves nothing (position within
// 0.000001 of the origin on each axis, no rotation, unit scale), with id -1 or 0, no
// animators, no tags, no spline or waypoint child, and a parent that is not a trigger,
// behaviour or waypoint object (those read their children).
bool isCollapsibleGroup(irr::scene::ISceneNode* node);

// After a level load: every collapsible group below the scene's root hands its children to
// its parent, in order, at its own place among the parent's children, and goes to the scene
// manager's deletion queue unless someone else holds it. Returns how many groups were emptied.
int collapseEmptyGroups(irr::scene::ISceneManager* smgr);
