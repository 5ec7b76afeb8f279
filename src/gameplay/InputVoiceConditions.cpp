#include "gameplay/InputVoiceConditions.h"

void registerInputVoiceConditions() {}
