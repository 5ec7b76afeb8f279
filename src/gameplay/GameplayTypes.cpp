#include "gameplay/GameplayTypes.h"

void registerGameplayTypes()
{
    registerPlayerType();
    registerMunchkitsType();
    registerBlorvinType();
}
