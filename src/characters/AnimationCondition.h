#pragma once

// The condition on a character's animation frames.
void registerAnimationCondition();
