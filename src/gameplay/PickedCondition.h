#pragma once

// The condition on what the player picks, aims at or sees.
void registerPickedCondition();
