// A walking agent's next move over the mesh: towards a goal, or along a probed direction.
#include "navigation/NavMeshObject.h"

using namespace irr;
using core::vector3df;

void NavMeshObject::steerCharacter(NavSteerRequest& /*request*/, vector3df& move) { move = vector3df(0, 0, 0); }
