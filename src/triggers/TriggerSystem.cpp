/*
 * Holds the state that all triggers share: a count of running updates, the depth and size of the
 * firing chain now in progress, and the one TriggerServices object. Each firing puts a
 * TriggerDepthGuard on the stack. Its constructor either counts the firing or refuses it, and its
 * destructor gives the depth back, so the chain's totals are cleared when the outermost guard
 * goes. Registration enters the scene object factories, the conditions and the actions, then
 * installs the contact hooks.
 */
#include "triggers/TriggerSystem.h"
#include "triggers/ValueActions.h"

#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/AttributeCondition.h"
#include "triggers/ChangeAttributeAction.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/ForceVolume.h"
#include "triggers/EventCondition.h"
#include "triggers/GameEventActions.h"
#include "triggers/GameStateConditions.h"
#include "triggers/InventoryAction.h"
#include "triggers/MotionConditions.h"
#include "triggers/NotificationAction.h"
#include "triggers/PresenceConditions.h"
#include "triggers/QuestAction.h"
#include "triggers/TriggerBody.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <cstdio>

using namespace irr;

namespace {

u32 runningUpdates = 0;
s32 firingDepth = 0;
s32 chainFirings = 0;
bool chainReported = false;

} // namespace

TriggerServices& triggerServices()
{
    static TriggerServices services;
    return services;
}

void resetTriggerUpdateCounter() { runningUpdates = 0; }

void countTriggerRunningUpdate()
{
    if (runningUpdates < 100)
        ++runningUpdates;
}

u32 getTriggerUpdateCounter() { return runningUpdates; }

// Both limits are tested before this firing is counted, so 32 nested guards are granted and the
// 33rd is refused. Unlike the depth, chainFirings does not drop when a nested guard ends, which
// lets it stop a chain that stays shallow but keeps branching.
TriggerDepthGuard::TriggerDepthGuard(scene::ISceneNode* firing)
    : m_refused(firingDepth >= kMaxTriggerDepth || chainFirings >= kMaxTriggerChainFirings)
{
    if (!m_refused) {
        ++firingDepth;
        ++chainFirings;
        return;
    }
    if (!chainReported) {
        chainReported = true;
        char line[160];
        if (firingDepth >= kMaxTriggerDepth)
            std::snprintf(line, sizeof line,
                          "ERROR: Triggers fired each other more than %d deep; the chain stops here.",
                          kMaxTriggerDepth);
        else
            std::snprintf(line, sizeof line,
                          "ERROR: Triggers fired each other more than %d times in one chain; the chain stops here.",
                          kMaxTriggerChainFirings);
        logWithObject(line, firing);
    }
}

TriggerDepthGuard::~TriggerDepthGuard()
{
    // A refused guard never raised the depth, so it must not lower it. Reaching 0 means the chain
    // is over, and the next one may report an error again.
    if (!m_refused && --firingDepth == 0) {
        chainReported = false;
        chainFirings = 0;
    }
}

s32 TriggerDepthGuard::currentDepth() { return firingDepth; }

void registerTriggerTypes()
{
    registerSceneObjectClass(SOT_TRIGGER, &createTriggerObject);
    registerSceneObjectClass(SOT_TRIGGER_EVENT, &createTriggerEventObject);
    registerSceneObjectClass(SOT_CONDITIONAL_TRIGGER, &createConditionalTrigger);
    registerSceneObjectClass(SOT_FORCE_VOLUME, &createForceVolume);
    registerPresenceConditions();
    registerGameStateConditions();
    registerValueActions();
    registerChangeAttributeAction();
    registerInventoryAction();
    registerQuestAction();
    registerNotificationAction();
    registerMotionConditions();
    registerAttributeCondition();
    registerEventCondition();
    registerGameEventActions();
    installTriggerContactHooks();
}
