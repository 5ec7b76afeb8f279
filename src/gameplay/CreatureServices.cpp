#include "gameplay/CreatureServices.h"

CreatureServices& creatureServices()
{
    static CreatureServices services;
    return services;
}

SceneObject* findCreatureAtOrBelow(SceneObject*) { return nullptr; }
