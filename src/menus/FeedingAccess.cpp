/*
 * Finds the managers anew on each call and stores none, so a replaced manager is seen at the next
 * call. Saves and developer tools are reached through the level manager and are absent without it.
 */
#include "menus/FeedingAccess.h"

#include "gameplay/PlayerServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "menus/MenuScreens.h"

LevelManager* feedingLevels()
{
    LevelManager* levels = menuServices().levels;
    return levels ? levels : levelInfoManager();
}

SaveManager* feedingSaves()
{
    LevelManager* levels = feedingLevels();
    return levels ? levels->getSaveManager() : nullptr;
}

QuestManager* feedingQuests()
{
    const PlayerServices& player = playerServices();
    return player.getQuestManager ? player.getQuestManager() : nullptr;
}

InputActionMap* feedingPlayerActions()
{
    InputManager* input = InputManager::getInstance();
    // The count is tested first, so map 0 is requested only when player 0 has one.
    return input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
}

bool isDeveloperPanelOpen()
{
    LevelManager* levels = feedingLevels();
    DeveloperTools* tools = levels ? levels->getDeveloperTools() : nullptr;
    return tools && tools->isPanelOpen();
}
