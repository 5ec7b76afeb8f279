// Subtitle files and the list forms of their attributes, both outside input: any bytes read as a
// subtitle file (full and text-only) give lines whose numbers are finite and whose next ids are
// ids or the quest and chat marks; the look-ups and the editor's enumeration run over them.
#include "FuzzSupport.h"

#include "sound/SubtitleTable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char* const kCollection = "Content/Language/English/Subtitles/Fuzz.xml";

void checkSettings(const DialogueCueList& settings)
{
    for (const DialogueSetting& setting : settings)
        if (!std::isfinite(setting.time) || !std::isfinite(setting.parameter) || setting.applied != 0)
            std::abort();
}

void checkNextIds(const std::vector<irr::s32>& ids)
{
    for (irr::s32 id : ids)
        if (id < 0 && id != kNextIdQuest && id != kNextIdChat)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzz::nullDevice();
    static const bool questsSet = [] {
        // Two quests for the quest and chat look-up to walk.
        subtitleServices().getQuestCount = [] { return 2; };
        subtitleServices().getQuest = [](irr::s32 index, irr::core::stringc& name, irr::s32& state, irr::s32& stage) {
            name = index == 0 ? "Clay" : "Kiln";
            state = index == 0 ? 3 : 2;
            stage = index == 0 ? 1 : 12;
            return index >= 0 && index < 2;
        };
        return true;
    }();
    (void)questsSet;
    const std::string path = fuzz::writeScratchFile("subtitles.xml", data, size);

    SubtitleEntryList& table = subtitleTable().getEntries();
    table.clear();
    if (!readSubtitleFile(path.c_str(), kCollection, table, false))
        std::abort(); // the file exists
    for (const auto& entry : table) {
        if (entry->collection != kCollection || !std::isfinite(entry->duration)
            || !std::isfinite(entry->nextDialogueDelay) || entry->hidden != entry->hiddenByDefault)
            std::abort();
        checkNextIds(entry->nextIds);
        for (const DialogueCueList& settings : entry->settings)
            checkSettings(settings);
        findSubtitle(kCollection, entry->id);
        findPlayableSubtitle(entry->id, nullptr);
        hasSubtitleWithOptions(entry->id);
        findQuestOrChatLine(entry->character.c_str(), true, false);
        findQuestOrChatLine(entry->character.c_str(), false, true);
    }
    SubtitleIdList list;
    irr::s32 index = 0;
    list.buildSubtitleIdList(kCollection, table.empty() ? 0 : table.back()->id, index);
    if (index < 0 || static_cast<irr::u32>(index) + 1 >= list.size())
        std::abort();

    SubtitleEntryList textOnly;
    readSubtitleFile(path.c_str(), kCollection, textOnly, true);
    if (textOnly.size() != table.size())
        std::abort();
    table.clear();

    // The bytes as one attribute value (the reader hands values on up to a NUL).
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string value(bytes.substr(0, bytes.find('\0')));
    std::vector<irr::s32> ids;
    parseNextIdList(value.c_str(), ids);
    checkNextIds(ids);
    parseIdList(value.c_str(), ids);
    for (irr::u32 kind = 0; kind < DCK_COUNT; ++kind) {
        DialogueCueList settings;
        parseSettingList(value.c_str(), static_cast<DialogueCueKind>(kind), "Fuzz", settings);
        checkSettings(settings);
    }
    return 0;
}
