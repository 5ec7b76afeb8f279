#include "characters/AnimationCondition.h"

void registerAnimationCondition() {}
