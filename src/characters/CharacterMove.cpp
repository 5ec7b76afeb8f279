#include "characters/CharacterObject.h"
