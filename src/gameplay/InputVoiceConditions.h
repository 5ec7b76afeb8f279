#pragma once

// The conditions on the player's input, dialogue answers and voices.
void registerInputVoiceConditions();
