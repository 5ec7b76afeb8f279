#include "sound/SubtitleTable.h"

#include "core/attributes/TextCodec.h"
#include "sound/SoundObject.h"

using namespace irr;

// Placeholder bodies: the reader, the merge and the quest look-up are filled in next.

core::stringc SubtitleEntry::characterName() const { return text::toStringC(character.c_str()); }

SubtitleServices& subtitleServices()
{
    static SubtitleServices services;
    return services;
}

SubtitleTable& subtitleTable()
{
    static SubtitleTable table;
    return table;
}

bool SubtitleTable::loadSubtitleCollection(const c8*)
{
    clear();
    return true;
}

bool SubtitleTable::loadSubtitleFile(const c8*) { return true; }

void SubtitleTable::clear()
{
    m_entries.clear();
    m_localized.clear();
    m_fileNames.clear();
}

bool readSubtitleFile(const c8*, const c8*, SubtitleEntryList&, bool) { return false; }

SubtitleEntry* findSubtitle(const c8* collection, s32 id)
{
    if (id == 0 || !collection)
        return nullptr;
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && entry->collection == collection)
            return entry.get();
    return nullptr;
}

const core::stringw* findSubtitleCharacter(const c8* collection, s32 id)
{
    if (!collection)
        return nullptr;
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && entry->collection == collection)
            return &entry->character;
    return nullptr;
}

bool hasSubtitleWithOptions(s32 id)
{
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && !entry->option1.empty())
            return true;
    return false;
}

const core::stringw& getSubtitleText(const SubtitleEntry* entry)
{
    static const core::stringw empty;
    return entry ? entry->text : empty;
}

bool isSubtitleForSpeaker(const SubtitleEntry& entry, const SoundObject*) { return entry.freeLine; }

SubtitleEntry* findPlayableSubtitle(s32 id, const SoundObject* sound)
{
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && !entry->character.empty() && isSubtitleForSpeaker(*entry, sound))
            return entry.get();
    return nullptr;
}

bool isBlockingLineForObject(const SoundObject* sound)
{
    const SubtitleEntry* entry = sound ? findPlayableSubtitle(sound->getSubtitleId(), sound) : nullptr;
    return entry && (!entry->option1.empty() || !entry->enableControls);
}

SubtitleEntry* findQuestOrChatLine(const wchar_t*, bool, bool) { return nullptr; }

core::stringc makeSubtitlePath(const c8* name)
{
    core::stringc path = kSubtitleFolder;
    path += name ? name : "";
    path += ".xml";
    return path;
}

const c8* const* SubtitleIdList::buildSubtitleIdList(const c8*, s32, s32& index)
{
    clearSubtitleIdList();
    index = 0;
    m_texts.emplace_back("0");
    m_pointers.push_back(m_texts.back().c_str());
    m_pointers.push_back(nullptr);
    return m_pointers.data();
}

const c8* const* SubtitleIdList::buildPlayableSubtitleIdList(const SoundObject* sound, s32& index)
{
    return buildSubtitleIdList("", sound ? sound->getSubtitleId() : 0, index);
}

void SubtitleIdList::clearSubtitleIdList()
{
    m_texts.clear();
    m_pointers.clear();
}
