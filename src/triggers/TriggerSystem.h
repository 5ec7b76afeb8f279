#pragma once

#include <irrTypes.h>

// The level-wide state of scripting: the running-update counter, the firing depth guard and
// the registration of the trigger types.

// Triggers evaluate once the level has run this many updates since it loaded.
constexpr irr::u32 kTriggerStartUpdate = 3;
// Deepest chain of triggers, events and actions that fire each other within one call.
constexpr irr::s32 kMaxTriggerDepth = 32;
// Most firings one chain may make in all: two triggers that each answer the event they react to
// with that event double the firings at every level, far past anything a level means to do.
constexpr irr::s32 kMaxTriggerChainFirings = 4096;

// Level loading resets the counter; each running update raises it, up to 100.
void resetTriggerUpdateCounter();
void countTriggerRunningUpdate();
irr::u32 getTriggerUpdateCounter();

// Held around each firing. When the chain is already at its deepest, or has made its most
// firings, the guard refuses: the firing is skipped and an error naming the object is logged
// once per chain.
namespace irr::scene {
class ISceneNode;
}
class TriggerDepthGuard
{
public:
    explicit TriggerDepthGuard(irr::scene::ISceneNode* firing);
    ~TriggerDepthGuard();
    TriggerDepthGuard(const TriggerDepthGuard&) = delete;
    TriggerDepthGuard& operator=(const TriggerDepthGuard&) = delete;

    bool refused() const { return m_refused; }
    static irr::s32 currentDepth();

private:
    bool m_refused;
};

// Enters the trigger types into the scene-object factory's table.
void registerTriggerTypes();
