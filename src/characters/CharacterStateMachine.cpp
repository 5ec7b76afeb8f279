#include "characters/CharacterStateMachine.h"
