#include "gameplay/SoundActions.h"

void registerSoundActions() {}
