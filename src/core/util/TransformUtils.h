#pragma once

#include <aabbox3d.h>
#include <irrArray.h>
#include <irrTypes.h>
#include <line3d.h>
#include <matrix4.h>
#include <quaternion.h>
#include <vector3d.h>

#include <functional>

namespace irr::scene {
class IMesh;
class ISceneManager;
class ISceneNode;
} // namespace irr::scene

// The engine keeps a node's position, rotation and scale relative to its parent; these place
// nodes in world space, express one pose in another's frame and turn directions into Euler
// rotations (degrees). The rotation of a matrix is taken with its own scale divided out.

void setWorldPosition(irr::scene::ISceneNode* node, const irr::core::vector3df& worldPosition);
void setWorldRotation(irr::scene::ISceneNode* node, const irr::core::vector3df& worldRotation);
void setWorldScale(irr::scene::ISceneNode* node, const irr::core::vector3df& worldScale);
void setWorldTransform(irr::scene::ISceneNode* node, const irr::core::matrix4& transform);

irr::core::vector3df worldToLocalPoint(const irr::core::matrix4& frame, const irr::core::vector3df& point);
irr::core::vector3df worldToLocalPosition(irr::scene::ISceneNode* node, const irr::core::vector3df& worldPosition);
irr::core::vector3df worldToLocalRotationMatrix(const irr::core::matrix4& frame, const irr::core::vector3df& rotation);
irr::core::vector3df worldToLocalRotation(irr::scene::ISceneNode* node, const irr::core::vector3df& worldRotation);

// B's pose in A's frame (A's scale left out); the identity for a null node or A = B.
irr::core::matrix4 getRelativeTransform(irr::scene::ISceneNode* a, irr::scene::ISceneNode* b);
irr::core::matrix4 getTransformRelativeToMatrix(const irr::core::matrix4& frame, irr::scene::ISceneNode* b);

// The rotation that turns +Z onto the direction (normalised in place). An up vector parallel
// to the direction, vertical directions above all, would give NaN angles: another up axis is
// taken then. A zero direction gives no rotation.
irr::core::vector3df directionToRotation(irr::core::vector3df& direction, const irr::core::vector3df& up);
irr::core::vector3df directionToRotationUpright(irr::core::vector3df& direction);
irr::core::vector3df slerpDirection(const irr::core::vector3df& a, const irr::core::vector3df& b, irr::f32 t);
void faceAwayFromPoint(irr::scene::ISceneNode* node, const irr::core::vector3df& point);

irr::core::quaternion rotationToQuaternion(const irr::core::vector3df& rotationDegrees);
irr::core::vector3df quaternionToRotation(const irr::core::quaternion& q);
// The rotation matrix of a quaternion in transposed element order; an element 2 within 1e-6 of
// -1 is snapped to -1 so that callers taking its arc sine stay in range.
void quaternionToMatrixTransposed(const irr::core::quaternion& q, irr::core::matrix4& out);

// Pixel position of a world point for the active camera of the manager. False (and x at the
// mirrored side, y at the bottom edge) for a point behind the camera; false and (-1000, -1000)
// without a driver or camera, or for a point below y = -1000.
bool worldToScreen(irr::scene::ISceneManager* manager, const irr::core::vector3df& point, irr::s32& x, irr::s32& y);

// The main camera's position: the source set by the game (its managed camera) when that
// answers, else the manager's active camera, else the origin.
using CameraPositionSource = std::function<bool(irr::core::vector3df&)>;
void setMainCameraPositionSource(CameraPositionSource source);
irr::core::vector3df getMainCameraPosition(irr::scene::ISceneManager* manager);

irr::core::vector3df closestPointOnNearestSegment(const irr::core::vector3df& position,
                                                  const irr::core::array<irr::scene::ISceneNode*>& nodes);
irr::core::vector3df closestPointOnBoxSurface(const irr::core::vector3df& position, const irr::core::aabbox3df& box,
                                              const irr::core::matrix4* transform);
bool findBoxAxes(const irr::core::array<irr::core::vector3df>& points, irr::core::vector3df& axisA,
                 irr::core::vector3df& axisB);
void copyMatchingNormals(irr::scene::IMesh* source, irr::scene::IMesh* destination);
