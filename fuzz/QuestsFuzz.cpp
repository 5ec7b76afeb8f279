// Quest files and quest save strings, both outside input: any bytes read as a quest file give
// a catalogue whose parts are whole, and any save string imports into states the game knows,
// which export and import back to the same string.
#include "gameplay/QuestManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char* const kCatalogue = "<Quests><Quest name=\"A\"><QuestRequirement /><QuestRequirement count=\"3\" />"
                               "</Quest><Quest name=\"B\" /><Quest name=\"C\"><QuestRequirement stage=\"2\" />"
                               "</Quest></Quests>";

bool inRange(int state) { return state >= QS_Inactive && state <= QS_Completed; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    QuestManager fromFile(nullptr, nullptr);
    fromFile.loadFromBytes(bytes, "fuzz");
    for (int i = 0; i < fromFile.getQuestCount(); ++i) {
        Quest* quest = fromFile.getQuestAt(i);
        if (!quest || quest->name.empty() || quest->id != i)
            std::abort();
        quest->getCurrentStage();
        quest->isConditionMet();
    }
    fromFile.update();

    QuestManager quests(nullptr, nullptr);
    quests.loadFromBytes(kCatalogue, "catalogue");
    const std::string text(bytes);
    for (int i = 0; i < quests.getQuestCount(); ++i) {
        Quest& quest = *quests.getQuestAt(i);
        quests.applySaveString(quest, text.c_str());
        if (!inRange(quest.state))
            std::abort();
        for (const QuestPart& part : quest.parts)
            if (!inRange(part.state))
                std::abort();
        const irr::core::stringc saved = QuestManager::buildSaveString(quest);
        quests.applySaveString(quest, saved.c_str());
        if (QuestManager::buildSaveString(quest) != saved)
            std::abort();
    }
    return 0;
}
