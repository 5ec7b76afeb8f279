// What the subtitle table asks of the levels above it: the shared definitions (the file
// list, the speakers' colours), the quests' states and stages for the quest lines, and the
// current level's own subtitle collection.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "sound/SubtitleTable.h"

void connectSubtitleWiring(Game& game)
{
    SubtitleServices& subtitles = subtitleServices();
    LevelManager* levels = game.getLevelManager();
    subtitles.definitions = levels ? levels->getDefinitionCache() : nullptr;
    subtitles.getQuestCount = [&game]() -> irr::s32 {
        const QuestManager* quests = game.getQuestManager();
        return quests ? quests->getQuestCount() : 0;
    };
    subtitles.getQuest = [&game](irr::s32 index, irr::core::stringc& name, irr::s32& state, irr::s32& stage) {
        QuestManager* quests = game.getQuestManager();
        const Quest* quest = quests && index >= 0 ? quests->getQuestAt(index) : nullptr;
        if (!quest)
            return false;
        name = quest->name;
        state = quest->state;
        stage = quest->getCurrentStage();
        return true;
    };
    subtitles.getLevelSubtitlePath = []() -> irr::core::stringc {
        const LevelInfo* info = LevelInfo::getCurrent();
        return info ? info->getSubtitlePath() : irr::core::stringc();
    };
}

void disconnectSubtitleWiring() { subtitleServices() = SubtitleServices(); }
