#pragma once

// The conditions on objects' motion and contacts: velocity, physics state and collision.
void registerMotionConditions();
