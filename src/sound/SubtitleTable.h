#pragma once

// The one process-wide table of loaded subtitle lines: every line of every file the subtitle
// file list names (files in list order, lines in file order), with the current language's
// texts merged in. Every look-up scans the table from the first entry and takes the first
// match, so table order is the tie-break between equal ids.
//
// A rebuild deletes every entry: SubtitleEntry pointers die with it. Callers that keep a line
// across frames keep its (collection, id) or a copy.

#include "sound/SubtitleEntry.h"

#include <irrString.h>
#include <irrTypes.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DefinitionCache;
class SoundObject;

using SubtitleEntryList = std::vector<std::unique_ptr<SubtitleEntry>>;

// What the subtitle table asks of the libraries above it. The Game fills these at start-up;
// each empty member answers the quiet default written beside it.
struct SubtitleServices
{
    // The shared definitions: the file list and "Content/Definitions/Colors.xml" are read
    // through them. Null: no file list (an empty table) and grey speakers.
    DefinitionCache* definitions = nullptr;
    // The quest manager's list, in its own order: the count (0 while empty) and one quest's
    // name, state (0 Inactive ... 4 Completed) and current stage (false past the end).
    std::function<irr::s32()> getQuestCount;
    std::function<bool(irr::s32 index, irr::core::stringc& name, irr::s32& state, irr::s32& stage)> getQuest;
    // The current level's "SubtitlePath" ("" while empty or without a level).
    std::function<irr::core::stringc()> getLevelSubtitlePath;
};

SubtitleServices& subtitleServices();

// The subtitle folder and its file list.
constexpr const irr::c8* kSubtitleFolder = "Content/Language/English/Subtitles/";
constexpr const irr::c8* kSubtitleFileList = "Content/Language/English/Subtitles/_FileList.xml";

class SubtitleTable
{
public:
    // Logs "Loading subtitle collection.", deletes every entry, reads the file list and loads
    // each listed file in order (a listed path outside the content-path policy is refused with
    // a log line and adds no lines). The hidden flags start again from hiddenByDefault.
    bool loadSubtitleCollection(const irr::c8* listPath = kSubtitleFileList);
    // Reads the English file (full mode), then merges the current language's texts and options.
    bool loadSubtitleFile(const irr::c8* path);
    // Deletes every entry and the scratch table.
    void clear();

    SubtitleEntryList& getEntries() { return m_entries; }
    const SubtitleEntryList& getEntries() const { return m_entries; }
    const std::vector<irr::core::stringc>& getFileNames() const { return m_fileNames; }

private:
    friend SubtitleEntry* findQuestOrChatLine(const wchar_t* character, bool quest, bool withOptions);

    // Puts the translated texts and options of m_localized into the entries from `first` on.
    void mergeTranslation(size_t first);

    SubtitleEntryList m_entries;
    SubtitleEntryList m_localized; // scratch, refilled per file during the merge
    std::vector<irr::core::stringc> m_fileNames;
    // Scratch kept between calls: one file's lines by id for the merge, the quest look-up's
    // candidates.
    std::vector<std::pair<irr::s32, size_t>> m_byId;
    std::vector<SubtitleEntry*> m_candidates;
};

// The running game's table.
SubtitleTable& subtitleTable();

// Appends one entry per "Subtitle" element of the file to the table, each with the collection
// name; textOnly reads text, id and the options only. False when the file cannot be opened.
// Non-finite durations, delays and setting times read their defaults (logged once per file).
bool readSubtitleFile(const irr::c8* path, const irr::c8* collection, SubtitleEntryList& table, bool textOnly);

// The list forms of a subtitle line's attributes.
// Id list: the comma-separated items (blanks removed, empty items skipped) as integers.
void parseIdList(const irr::c8* value, std::vector<irr::s32>& out);
// Next-id list: as the id list, but only items that start with a digit are numbers; "Quest"
// gives kNextIdQuest, "Chat" kNextIdChat, anything else is dropped.
void parseNextIdList(const irr::c8* value, std::vector<irr::s32>& out);
// Setting list: blanks removed, items split at ";", parts at ",". An emotion, animation,
// target or look-at item of one or two parts acts on `character` with part 1; three or more
// parts give target, time, value and (fourth) parameter. A trigger item gives time and value
// (one part: an empty setting). Appends to out; false when a time or parameter was not a
// finite number (it then keeps its default).
bool parseSettingList(const irr::c8* value, DialogueCueKind kind, const irr::core::stringc& character,
                      DialogueCueList& out);

// The quest states by the names subtitle files use: 0 "Inactive" ... 4 "Completed".
extern const irr::c8* const subtitleQuestStateNames[5];

// ---- look-ups (first match in table order) ----
// Null for id 0 or no match.
SubtitleEntry* findSubtitle(const irr::c8* collection, irr::s32 id);
// The character of the first entry with that collection and id; null when none.
const irr::core::stringw* findSubtitleCharacter(const irr::c8* collection, irr::s32 id);
// Some entry with that id (any collection) has a non-empty option1.
bool hasSubtitleWithOptions(irr::s32 id);
const irr::core::stringw& getSubtitleText(const SubtitleEntry* entry);
// Without a sound object: the entry's freeLine. SubtitleType "Level": the entry's collection is
// the level's SubtitlePath; "Character": it is the voice's own collection
// (makeSubtitlePath of its voice track name); any other type: freeLine.
bool isSubtitleForSpeaker(const SubtitleEntry& entry, const SoundObject* sound);
// The first entry with the id (never 0), a non-empty character and isSubtitleForSpeaker; else null.
SubtitleEntry* findPlayableSubtitle(irr::s32 id, const SoundObject* sound);
// findPlayableSubtitle for the voice's SubtitleID exists and offers options or blocks controls.
bool isBlockingLineForObject(const SoundObject* sound);
// The speaker's quest (quest true) or chat line by quest state: ConditionMet, Active,
// Available, Completed; stages by containment for Active and ConditionMet. Null when none.
SubtitleEntry* findQuestOrChatLine(const wchar_t* character, bool quest, bool withOptions);
// kSubtitleFolder + name + ".xml"; empty for a name that is empty or holds "/", "\", ".." or ":".
irr::core::stringc makeSubtitlePath(const irr::c8* name);

// ---- the level editor's enumeration of lines for a "SubtitleID" attribute ----
// "0", then "<id>- <text>" for every line of the collection; index is set to the position of
// the line with currentId in the list ("0" is position 0; lines of other collections never set
// it). The list ends with a null pointer; its texts stay valid until clearSubtitleIdList.
class SubtitleIdList
{
public:
    const irr::c8* const* buildSubtitleIdList(const irr::c8* collection, irr::s32 currentId, irr::s32& index);
    const irr::c8* const* buildPlayableSubtitleIdList(const SoundObject* sound, irr::s32& index);
    void clearSubtitleIdList();
    // Pointers handed out, the null end included.
    irr::u32 size() const { return static_cast<irr::u32>(m_pointers.size()); }

private:
    const irr::c8* const* build(const std::function<bool(const SubtitleEntry&)>& test, irr::s32 currentId,
                                irr::s32& index);

    std::vector<irr::core::stringc> m_texts;
    std::vector<const irr::c8*> m_pointers;
};
