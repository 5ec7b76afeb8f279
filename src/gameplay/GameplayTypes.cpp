/*
 * Runs the gameplay library's separate registration functions from a single entry point; the End
 * Level action and the input and voice conditions, for example, reach their factories through it.
 */
#include "gameplay/GameplayTypes.h"
#include "gameplay/AddForceAction.h"
#include "gameplay/ChangeUIAction.h"
#include "gameplay/CustomLogicAction.h"
#include "gameplay/EndLevelAction.h"
#include "gameplay/InputVoiceConditions.h"
#include "gameplay/PickedCondition.h"
#include "gameplay/SoundActions.h"

void registerGameplayTypes()
{
    registerPlayerType();
    registerMunchkitsType();
    registerBlorvinType();
    registerPickedCondition();
    registerEndLevelAction();
    registerSoundActions();
    registerInputVoiceConditions();
    registerChangeUIAction();
    registerCustomLogicAction();
    registerAddForceAction();
}
