#include "triggers/MotionConditions.h"

void registerMotionConditions() {}
