#pragma once

// What the world (residents, quests, the player, triggers) asks of the feeding screens above
// it. The menus library fills it when it registers its screens; an empty hook answers "no":
// no feeding screen, no limb selection, nothing available, no quest progress held.

#include <functional>

struct FeedingServices
{
    // A feeding screen exists.
    std::function<bool()> isFeedingScreenOpen;
    // The feeding screen exists and is visible.
    std::function<bool()> isFeedingScreenVisible;
    // The limb selection is open in leg-only mode (its quest's tutorial step).
    std::function<bool()> isSelectLimbsLegMode;
    std::function<bool()> isExperimentAvailable;
    std::function<bool()> isLegTransformAvailable;
    // The feeding screen's quest-progress flag (a quest finished while it was up): the quest
    // manager raises it once; the screen then refuses feeding and closes when idle.
    std::function<bool()> getQuestProgress;
    std::function<void()> setQuestProgress;
};

FeedingServices& feedingServices();
