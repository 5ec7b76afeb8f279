/*
 * Reads subtitle XML files into one flat table of lines, lays translated text over them by id, and
 * answers searches on that table. A load clears the table, takes the file list from the definition
 * cache and, file by file, appends the original lines before merging the localized file's texts
 * into them. Searches by speaker, by id or by quest state then scan the table in load order, so
 * among equal matches the earlier line wins. The subtitle services have to be filled before the
 * load, because without the definition cache the table stays empty. Lines found are handed out as
 * raw pointers that the table owns, and the next clear ends them.
 */
#include "sound/SubtitleTable.h"

#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "sound/SoundObject.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>
#include <fast_atof.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace irr;

namespace {

constexpr const c8* kColorsPath = "Content/Definitions/Colors.xml";
// Subtitle files are small; this only bounds what a damaged or hostile file can make us hold.
constexpr std::size_t kMaxSubtitleFileBytes = 64u << 20;

constexpr f32 kDefaultDuration = 1.0f;
constexpr f32 kDefaultNextDelay = 0.3f;

// A missing file is no error here: untranslated files are the rule. Through the engine's file
// system (which sees archives) while there is a device.
std::unique_ptr<XmlReader> openIfPresent(const c8* path)
{
    // Without a device there is no engine file system, so the path is then tried directly on disk
    // and archives are not searched.
    IrrlichtDevice* device = getGameDevice();
    io::IFileSystem* files = device ? device->getFileSystem() : nullptr;
    if (!files) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return nullptr;
        return XmlReader::open(path);
    }
    if (!files->existFile(path))
        return nullptr;
    io::IReadFile* file = files->createAndOpenFile(path);
    if (!file)
        return nullptr;
    std::string bytes;
    // The bytes are copied out in full before the drop, so the reader built from them does not
    // depend on the file object.
    const bool read = readWholeFile(file, bytes, kMaxSubtitleFileBytes, "subtitle file");
    file->drop();
    return read ? XmlReader::fromBytes(bytes, path) : nullptr;
}

bool isDigit(c8 c) { return c >= '0' && c <= '9'; }

// The text with every blank removed, into `to` (whose buffer is reused).
void assignWithoutBlanks(core::stringc& to, const c8* text)
{
    to = "";
    if (!text || !*text)
        return;
    // The full length is an upper bound for the stripped text, so the appends below do not have to
    // grow the buffer.
    to.reserve(static_cast<u32>(std::strlen(text)) + 1);
    for (const c8* p = text; *p; ++p)
        if (*p != ' ')
            to.append(*p);
}

// Buffers kept for a whole file, so that a line's lists allocate only what they keep.
struct ListScratch
{
    // Settings are split in two nested passes: item holds the outer piece while part holds the
    // inner one. They must stay separate buffers, since the inner pass reads the item's characters
    // as it fills its own.
    std::string item;
    std::string part;
    // Reused from item to item without clearing, so a slot holds a current value only when its
    // index is below the part count of the item being read.
    std::string parts[4];
};

// Calls use(piece) for every run of the text between separators that is not empty once its
// blanks are removed (the pieces splitString gives). `piece` is the caller's buffer: however
// many separators a value holds, this keeps only one piece at a time.
template <typename Use>
void forEachPiece(const c8* text, c8 separator, std::string& piece, Use&& use)
{
    piece.clear();
    // The closing zero counts as a separator, so the last piece is delivered too. For example "12,
    // ,old man" split at "," gives "12" and "oldman": the blank piece vanishes, and blanks inside
    // a piece go as well. The text must not be null.
    for (const c8* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (!piece.empty())
                use(piece);
            piece.clear();
            if (*p == '\0')
                return;
        } else if (*p != ' ') {
            piece += *p;
        }
    }
}

void parseIdList(const c8* value, std::vector<s32>& out, ListScratch& scratch)
{
    out.clear();
    if (!value)
        return;
    // An item that does not start with a number still takes a place, as 0: "4,x" gives 4 and 0.
    // The next-id parser drops such items instead.
    forEachPiece(value, ',', scratch.item,
                 [&out](const std::string& item) { out.push_back(core::strtol10(item.c_str())); });
}

void parseNextIdList(const c8* value, std::vector<s32>& out, ListScratch& scratch)
{
    out.clear();
    if (!value)
        return;
    forEachPiece(value, ',', scratch.item, [&out](const std::string& item) {
        if (isDigit(item[0]))
            out.push_back(core::strtol10(item.c_str()));
        else if (item == "Quest")
            out.push_back(kNextIdQuest);
        else if (item == "Chat")
            out.push_back(kNextIdChat);
    });
}

// Declared ahead because readFullLine calls it before its definition. False means that some number
// was not finite; the list is filled all the same, with the fallback in that place.
bool parseSettingList(const c8* value, DialogueCueKind kind, const core::stringc& character, DialogueCueList& out,
                      ListScratch& scratch);

// A float of a list; false (and `fallback`) when it is not a finite number.
bool readListFloat(const c8* text, f32 fallback, f32& out)
{
    const f32 value = core::fast_atof(text);
    // Digits with a huge exponent can overflow to infinity. The output is set on both paths, so a
    // caller may ignore the result and still hold a usable number.
    if (!std::isfinite(value)) {
        out = fallback;
        return false;
    }
    out = value;
    return true;
}

u32 colourChannel(f32 c)
{
    // Out-of-range or broken channels clamp rather than spill into their neighbours.
    const f32 scaled = std::floor(c * 255.0f + 0.5f);
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // ends as 0. The cast below then sees only values between 0 and 255; 0.5, for instance, scales
    // to 127.5, is rounded by the added half and becomes 128.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<u32>(scaled);
}

// One "Subtitle" element's attributes, with the once-per-file note of non-finite numbers.
class LineReader
{
public:
    // Keeps references only: the reader must still stand on the same element while this object is
    // used, and the flag belongs to the caller so that it outlasts the single line.
    LineReader(const XmlReader& xml, bool& warned) : m_xml(xml), m_warned(warned) {}

    const c8* raw(const c8* name) const { return m_xml.getAttributeValue(name); }
    // Absent: empty. Assigned in place, so an absent attribute costs no allocation.
    void narrow(core::stringc& to, const c8* name) const
    {
        const c8* value = raw(name);
        to = value ? value : "";
    }
    void wide(core::stringw& to, const c8* name) const
    {
        const c8* value = raw(name);
        if (value && *value)
            to = text::toStringW(value);
        else
            to = L"";
    }
    // strtol10 answers 0 for a null pointer, so an absent attribute reads as 0.
    s32 integer(const c8* name) const { return core::strtol10(raw(name)); }
    // Only a positive number switches a flag on. The word "true" reads as 0 and therefore counts
    // as off.
    bool flag(const c8* name) const { return integer(name) > 0; }
    // Absent or empty: the default; not a finite number: the default, noted once per file.
    f32 real(const c8* name, f32 fallback) const
    {
        const c8* value = raw(name);
        if (!value || !*value)
            return fallback;
        const f32 read = core::fast_atof(value);
        if (std::isfinite(read))
            return read;
        warn(name);
        return fallback;
    }
    void warn(const c8* name) const
    {
        if (m_warned)
            return;
        m_warned = true;
        logFormat("Warning: \"%s\": attribute \"%s\" is not a finite number; its default is used.",
                  m_xml.name().c_str(), name);
    }

private:
    const XmlReader& m_xml;
    bool& m_warned;
};

// Fills in what a translation does not carry. The text, the id and the options must already be in
// the entry, because the choice and jump tests below look at them.
void readFullLine(const LineReader& in, SubtitleEntry& entry, bool freeLine, Definition* colours, ListScratch& scratch)
{
    in.wide(entry.character, "character");
    in.wide(entry.speakerText, "speakerText");
    entry.duration = in.real("duration", kDefaultDuration);
    in.narrow(entry.nextTriggerID, "nextTriggerID");
    in.narrow(entry.quest, "quest");
    // State and stage mean nothing without a quest name: findQuestOrChatLine passes over lines
    // whose name is empty. The same holds for the chat fields below.
    if (!entry.quest.empty()) {
        in.narrow(entry.questState, "questState");
        in.narrow(entry.questStage, "questStage");
    }
    in.narrow(entry.chat, "chat");
    if (!entry.chat.empty()) {
        in.narrow(entry.chatState, "chatState");
        in.narrow(entry.chatStage, "chatStage");
    }
    parseNextIdList(in.raw("nextDialogueID"), entry.nextIds, scratch);
    entry.nextDialogueDelay = in.real("nextDialogueDelay", kDefaultNextDelay);
    in.narrow(entry.eventName, "eventName");
    in.narrow(entry.stoppedAnimation, "stoppedAnimation");
    // The flag tells an attribute that is present but empty from one that is absent; the text
    // alone is empty in both cases.
    entry.hasEmotionStart = in.raw("emotionStart") != nullptr;
    in.narrow(entry.emotionStart, "emotionStart");
    entry.hasEmotionEnd = in.raw("emotionEnd") != nullptr;
    in.narrow(entry.emotionEnd, "emotionEnd");
    entry.enableControls = in.flag("enableControls");
    entry.freeLine = freeLine;
    entry.allowBack = in.flag("allowBack");
    entry.isBack = in.flag("isBack");
    entry.useTriggerForPosition = in.flag("useTriggerForPosition");
    entry.focusTarget = true;
    entry.hiddenByDefault = in.flag("hiddenByDefault");
    entry.hidden = entry.hiddenByDefault;
    // On a line that is not hidden by default these conditions stay empty, even when the file
    // gives them.
    if (entry.hiddenByDefault) {
        in.narrow(entry.unHideOnQuestConditionMet, "unHideOnQuestConditionMet");
        in.narrow(entry.hideOnQuestConditionMet, "hideOnQuestConditionMet");
        in.narrow(entry.allowUnHideOnQuestConditionMet, "allowUnHideOnQuestConditionMet");
    }
    parseIdList(in.raw("hideBeforeShow"), entry.hideBeforeShow, scratch);
    parseIdList(in.raw("afterSelectionHide"), entry.afterSelectionHide, scratch);
    parseIdList(in.raw("afterSelectionUnhide"), entry.afterSelectionUnhide, scratch);
    parseIdList(in.raw("hideIfRead"), entry.hideIfRead, scratch);
    parseIdList(in.raw("clearRead"), entry.clearRead, scratch);
    entry.unskippable = in.flag("unskippable");
    // The last word wins: focusTarget starts true, a line that enables the controls turns it off,
    // and an explicit focusTarget attribute overrides both. So enableControls="1" with
    // focusTarget="1" ends true.
    if (entry.enableControls)
        entry.focusTarget = false;
    if (const c8* focus = in.raw("focusTarget"); focus && *focus)
        entry.focusTarget = core::strtol10(focus) > 0;
    assignWithoutBlanks(entry.focusTargets, in.raw("focusTargets"));
    assignWithoutBlanks(entry.faceSpeaker, in.raw("faceSpeaker"));
    in.narrow(entry.turnToCharacter, "turnToCharacter");
    in.narrow(entry.lookAtCharacter, "lookAtCharacter");
    in.narrow(entry.setQuestRequirement, "setQuestRequirement");

    // A choice line's text becomes a summary of its prompt and options. Every separator is written
    // even for an empty option: the text "Go?" with the options "Yes" and "No" becomes "Go?Yes;
    // No; ; ; ".
    if (entry.isChoiceLine()) {
        const core::stringw* options[] = {&entry.option1, &entry.option2, &entry.option3, &entry.option4};
        core::stringw joined = entry.text;
        joined += entry.option0;
        for (const core::stringw* option : options) {
            joined += L"; ";
            joined += *option;
        }
        entry.text = joined;
    } else if (entry.text.empty() && entry.eventName.empty() && !entry.nextIds.empty()) {
        // A line with no text and no event but with next ids only leads on to other lines. It
        // takes the raw id list as its text, so that it still shows something in the id lists
        // built below; this must come after the test for an empty text.
        entry.isJump = true;
        in.wide(entry.text, "nextDialogueID");
        in.narrow(entry.style, "style");
    }

    entry.colour = SubtitleEntry::kGrey;
    const core::stringc name = entry.characterName();
    // The colour is looked up by the character's name as an attribute of the colour definitions. A
    // line without a character, or with one not listed there, keeps the grey set above.
    if (colours && !name.empty() && colours->attributes->findAttribute(name.c_str()) >= 0) {
        const video::SColorf c = colours->attributes->getAttributeAsColorf(name.c_str());
        // Packed as alpha, red, green, blue from the top byte down. Opaque orange (1, 1, 0.5, 0 in
        // that order) gives 0xffff8000.
        entry.colour =
            colourChannel(c.a) << 24 | colourChannel(c.r) << 16 | colourChannel(c.g) << 8 | colourChannel(c.b);
    }

    // The character's name goes along because short items leave out their target and then mean the
    // line's own character. One bad number does not stop the remaining lists from being read.
    for (u32 kind = 0; kind < DCK_COUNT; ++kind)
        if (!parseSettingList(in.raw(dialogueCueNames[kind]), static_cast<DialogueCueKind>(kind), name,
                              entry.settings[kind], scratch))
            in.warn(dialogueCueNames[kind]);
}

// Speaker tests prepared once per sound object, so a scan of the table builds no text per line.
struct SpeakerTest
{
    explicit SpeakerTest(const SoundObject* sound)
    {
        if (!sound)
            return;
        // Type 0 takes lines from the level's subtitle file and type 1 from the file named after
        // the voice-over track. Any other type, like a null sound, stays in Free mode.
        if (sound->getSubtitleType() == 0) {
            mode = Level;
            const SubtitleServices& services = subtitleServices();
            if (services.getLevelSubtitlePath)
                collection = services.getLevelSubtitlePath();
        } else if (sound->getSubtitleType() == 1) {
            mode = Character;
            collection = makeSubtitlePath(sound->getVoiceoverTrack());
        }
    }
    bool accepts(const SubtitleEntry& entry) const
    {
        // Free mode ignores the collection and goes by the flag the file reader took from the
        // collection's type.
        if (mode == Free)
            return entry.freeLine;
        // No level path or no plain track name: no collection matches.
        return !collection.empty() && entry.collection == collection;
    }

    enum
    {
        Free,
        Level,
        Character
    } mode = Free;
    core::stringc collection;
};

bool contains(const core::stringc& text, const c8* piece) { return std::strstr(text.c_str(), piece) != nullptr; }

} // namespace

// The place of a name is the state number that getQuest reports, so the order must not change.
const c8* const subtitleQuestStateNames[5] = {"Inactive", "Available", "Active", "ConditionMet", "Completed"};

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

bool SubtitleTable::loadSubtitleCollection(const c8* listPath)
{
    logMessage("Loading subtitle collection.", ELL_INFORMATION);
    // Destroys the lines of the previous load, so pointers obtained from the find functions must
    // not be kept across this call.
    clear();
    const c8* list = listPath ? listPath : kSubtitleFileList;
    DefinitionCache* definitions = subtitleServices().definitions;
    if (!definitions)
        return true;
    core::array<core::stringc> paths;
    definitions->getStringList(list, paths);
    m_fileNames.reserve(paths.size());
    for (u32 i = 0; i < paths.size(); ++i) {
        // Names that are empty or refused below are kept as well, so the positions here match
        // those in the file list.
        m_fileNames.push_back(paths[i]);
        if (paths[i].empty())
            continue;
        c8 attribute[32];
        std::snprintf(attribute, sizeof attribute, "entry %u", i + 1);
        // The check runs before any attempt to open the file. The list's name and the entry
        // number, counted from 1, are passed along with the path.
        if (!isAllowedContentPath(paths[i].c_str(), list, attribute))
            continue;
        loadSubtitleFile(paths[i].c_str());
    }
    return true;
}

bool SubtitleTable::loadSubtitleFile(const c8* path)
{
    if (!path || !*path)
        return true;
    // Marks where this file's lines begin, so that the translation is merged into them and not
    // into a file loaded earlier that uses the same ids.
    const size_t first = m_entries.size();
    // On failure nothing has been appended, because the reader gives up before its first line. The
    // load goes on with the next file.
    if (!readSubtitleFile(path, path, m_entries, false)) {
        logFormat("Warning: subtitle file \"%s\" could not be read; it adds no lines.", path);
        return true;
    }
    LanguageManager* languages = LanguageManager::getInstance();
    if (!languages)
        return true;
    // The same path back means there is no separate localized file to read. The translation is
    // read under the original path as its collection, so lookups by collection do not depend on
    // the language.
    const io::path translated = languages->localizePath(io::path(path));
    if (translated == path)
        return true;
    m_localized.clear();
    if (readSubtitleFile(translated.c_str(), path, m_localized, true))
        mergeTranslation(first);
    m_localized.clear();
    return true;
}

void SubtitleTable::mergeTranslation(size_t first)
{
    // The file's lines by id, the earlier first among equal ids: one sort per file, then a
    // binary search per translated line.
    m_byId.clear();
    for (size_t i = first; i < m_entries.size(); ++i)
        if (m_entries[i]->id != 0)
            m_byId.emplace_back(m_entries[i]->id, i);
    // Pairs sort by id and then by table position. Searching for (7, 0) among (7, 40) and (7, 43)
    // therefore lands on 40, the same line findSubtitle would return for id 7.
    std::sort(m_byId.begin(), m_byId.end());
    for (const auto& line : m_localized) {
        if (line->id == 0)
            continue;
        const auto found = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(line->id, size_t(0)));
        if (found == m_byId.end() || found->first != line->id)
            continue;
        SubtitleEntry& entry = *m_entries[found->second];
        // The two arrays run in parallel and must list the fields in the same order. An empty
        // translated field leaves the original text in place, and the character is not touched, so
        // speaker matching works the same in every language.
        core::stringw* const to[] = {&entry.text,    &entry.option0, &entry.option1,
                                     &entry.option2, &entry.option3, &entry.option4};
        const core::stringw* const from[] = {&line->text,    &line->option0, &line->option1,
                                             &line->option2, &line->option3, &line->option4};
        for (size_t k = 0; k < 6; ++k)
            if (!from[k]->empty())
                *to[k] = *from[k];
    }
}

void SubtitleTable::clear()
{
    m_entries.clear();
    m_localized.clear();
    m_fileNames.clear();
}

bool readSubtitleFile(const c8* path, const c8* collection, SubtitleEntryList& table, bool textOnly)
{
    std::unique_ptr<XmlReader> xml = openIfPresent(path ? path : "");
    if (!xml)
        return false;
    DefinitionCache* definitions = subtitleServices().definitions;
    // Translations carry no colours, so the definition is fetched only for a full read. A null
    // result leaves the lines grey.
    Definition* colours = definitions && !textOnly ? definitions->get(kColorsPath) : nullptr;
    bool warned = false;
    // Holds for the lines that follow until a SubtitleCollection element changes it; a collection
    // without a type counts as free.
    bool freeLine = true;
    ListScratch scratch;
    while (xml->read()) {
        if (xml->getNodeType() != io::EXN_ELEMENT)
            continue;
        const c8* name = xml->getNodeName();
        if (std::strcmp(name, "SubtitleCollection") == 0) {
            const c8* type = xml->getAttributeValue("type");
            freeLine = !type || std::strcmp(type, "Character") != 0;
            continue;
        }
        if (std::strcmp(name, "Subtitle") != 0)
            continue;
        const LineReader in(*xml, warned);
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = collection ? collection : "";
        in.wide(entry->text, "text");
        entry->id = in.integer("id");
        in.wide(entry->option0, "option0");
        // The further options are read only when the first is there. A translated file must
        // therefore repeat option0 for its other options to take effect.
        if (entry->isChoiceLine()) {
            in.wide(entry->option1, "option1");
            in.wide(entry->option2, "option2");
            in.wide(entry->option3, "option3");
            in.wide(entry->option4, "option4");
            entry->indent = in.integer("indent");
            entry->isEat = in.integer("isEat") != 0;
        }
        if (!textOnly)
            readFullLine(in, *entry, freeLine, colours, scratch);
        table.push_back(std::move(entry));
    }
    return true;
}

void parseIdList(const c8* value, std::vector<s32>& out)
{
    ListScratch scratch;
    parseIdList(value, out, scratch);
}

void parseNextIdList(const c8* value, std::vector<s32>& out)
{
    ListScratch scratch;
    parseNextIdList(value, out, scratch);
}

// Appends to the list, whereas the id list parsers empty theirs first.
bool parseSettingList(const c8* value, DialogueCueKind kind, const core::stringc& character, DialogueCueList& out)
{
    ListScratch scratch;
    return parseSettingList(value, kind, character, out, scratch);
}

namespace {

bool parseSettingList(const c8* value, DialogueCueKind kind, const core::stringc& character, DialogueCueList& out,
                      ListScratch& scratch)
{
    if (!value || !*value)
        return true;
    bool finite = true;
    // Blanks go first, then items at ";" and parts at ",": the same pieces either way.
    forEachPiece(value, ';', scratch.item, [&](const std::string& item) {
        u32 partCount = 0;
        forEachPiece(item.c_str(), ',', scratch.part, [&](const std::string& part) {
            // Parts beyond the fourth are counted but not kept, which keeps the write inside the
            // array.
            if (partCount < 4)
                scratch.parts[partCount] = part;
            ++partCount;
        });
        // An item made of separators alone, such as ",,", yields no parts. Leaving here keeps the
        // previous item's leftovers in the scratch slots from being read.
        if (partCount == 0)
            return;
        const std::string* parts = scratch.parts;
        DialogueSetting setting;
        if (kind == DCK_TRIGGER) {
            if (partCount >= 2) {
                // The read stands left of the && on purpose: the other way round, an earlier bad
                // number would skip the call and leave this time unset. "2.5,Door" gives the value
                // Door at 2.5 seconds.
                finite = readListFloat(parts[0].c_str(), 0.f, setting.time) && finite;
                setting.value = parts[1].c_str();
            }
        } else if (partCount <= 2) {
            // The short form names no target and no time, so the value goes to the line's own
            // character at time 0.
            setting.target = character;
            setting.value = parts[0].c_str();
        } else {
            // The long form is target, time, value and an optional rate: "Anna,1.5,wave,0.8" gives
            // Anna the value wave at 1.5 seconds with the rate 0.8. Without a fourth part the rate
            // stays -1.
            setting.target = parts[0].c_str();
            finite = readListFloat(parts[1].c_str(), 0.f, setting.time) && finite;
            setting.value = parts[2].c_str();
            if (partCount >= 4)
                finite = readListFloat(parts[3].c_str(), -1.f, setting.parameter) && finite;
        }
        out.push_back(setting);
    });
    return finite;
}

} // namespace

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
    // Unlike findSubtitle this does not refuse id 0, so it can return the character of an
    // unnumbered line.
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && entry->collection == collection)
            return &entry->character;
    return nullptr;
}

bool hasSubtitleWithOptions(s32 id)
{
    // Looks through every collection, and tests the second option, so a line with a single option
    // does not count.
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && !entry->option1.empty())
            return true;
    return false;
}

const core::stringw& getSubtitleText(const SubtitleEntry* entry)
{
    // A static empty string, so that the returned reference stays valid for a null entry too.
    static const core::stringw empty;
    return entry ? entry->text : empty;
}

bool isSubtitleForSpeaker(const SubtitleEntry& entry, const SoundObject* sound)
{
    // Builds the speaker's collection path on each call; a loop over the table should prepare one
    // SpeakerTest instead, as findPlayableSubtitle does.
    return SpeakerTest(sound).accepts(entry);
}

SubtitleEntry* findPlayableSubtitle(s32 id, const SoundObject* sound)
{
    // Id 0 is "no line": lines with id 0 are never found by id.
    if (id == 0)
        return nullptr;
    const SpeakerTest speaker(sound);
    // A line without a character is passed over, even when its id and collection match.
    for (const auto& entry : subtitleTable().getEntries())
        if (entry->id == id && !entry->character.empty() && speaker.accepts(*entry))
            return entry.get();
    return nullptr;
}

bool isBlockingLineForObject(const SoundObject* sound)
{
    const SubtitleEntry* entry = sound ? findPlayableSubtitle(sound->getSubtitleId(), sound) : nullptr;
    // A line blocks when it offers at least two options or does not enable the controls. No
    // playable line means no block.
    return entry && (!entry->option1.empty() || !entry->enableControls);
}

SubtitleEntry* findQuestOrChatLine(const wchar_t* character, bool quest, bool withOptions)
{
    const SubtitleServices& services = subtitleServices();
    if (!character || !services.getQuestCount || !services.getQuest)
        return nullptr;
    SubtitleTable& table = subtitleTable();
    std::vector<SubtitleEntry*>& candidates = table.m_candidates;
    // The list is kept in the table to reuse its memory. It is emptied first, so pointers left
    // from an earlier call are never followed.
    candidates.clear();
    for (const auto& entry : table.m_entries)
        if (entry->character == character && !(quest ? entry->quest : entry->chat).empty())
            candidates.push_back(entry.get());
    if (candidates.empty())
        return nullptr;

    const s32 count = services.getQuestCount();
    core::stringc name;
    // Tried in this order: ConditionMet, Active, Available, Completed; Inactive quests never
    // match. The state is the outer loop, so a quest at place 0 in ConditionMet beats one at place
    // 5 that is merely Active.
    static constexpr s32 order[] = {3, 2, 1, 4};
    for (const s32 state : order) {
        const c8* stateName = subtitleQuestStateNames[state];
        const bool byStage = state == 2 || state == 3;
        // Runs backwards, so of two quests in the same state the one later in the list is tried
        // first.
        for (s32 q = count - 1; q >= 0; --q) {
            s32 questState = 0;
            s32 stage = 0;
            if (!services.getQuest(q, name, questState, stage) || questState != state)
                continue;
            c8 stageText[16];
            std::snprintf(stageText, sizeof stageText, "%d", stage);
            for (SubtitleEntry* entry : candidates) {
                // Skips lines of the other sort: with options wanted, option0 must be filled;
                // without, it must be empty.
                if (entry->option0.empty() == withOptions)
                    continue;
                if ((quest ? entry->quest : entry->chat) != name)
                    continue;
                // The field may name several states, so the name is searched for inside it. The
                // search minds case, which keeps "Active" from matching within "Inactive".
                if (!contains(quest ? entry->questState : entry->chatState, stateName))
                    continue;
                const core::stringc& stages = quest ? entry->questStage : entry->chatStage;
                // The stage counts only for Active and ConditionMet quests, and a line that lists
                // no stages fits every stage.
                if (byStage && !stages.empty() && !contains(stages, stageText))
                    continue;
                return entry;
            }
        }
    }
    return nullptr;
}

core::stringc makeSubtitlePath(const c8* name)
{
    // Separators, colons and ".." are refused so that a name cannot lead out of the subtitle
    // folder. The empty result matches no collection in SpeakerTest.
    if (!name || !*name || std::strpbrk(name, "/\\:") || std::strstr(name, ".."))
        return core::stringc();
    core::stringc path = kSubtitleFolder;
    path += name;
    path += ".xml";
    return path;
}

const c8* const* SubtitleIdList::buildSubtitleIdList(const c8* collection, s32 currentId, s32& index)
{
    const core::stringc wanted = collection ? collection : "";
    // The test captures a local by reference, which is fine because build has finished with it
    // before returning.
    return build([&wanted](const SubtitleEntry& entry) { return entry.collection == wanted; }, currentId, index);
}

const c8* const* SubtitleIdList::buildPlayableSubtitleIdList(const SoundObject* sound, s32& index)
{
    const SpeakerTest speaker(sound);
    return build([&speaker](const SubtitleEntry& entry) { return speaker.accepts(entry); },
                 sound ? sound->getSubtitleId() : 0, index);
}

// The returned array ends with a null pointer and belongs to this object; the next build or clear
// invalidates it. The index is 0 when the current id is not in the list.
const c8* const* SubtitleIdList::build(const std::function<bool(const SubtitleEntry&)>& test, s32 currentId, s32& index)
{
    clearSubtitleIdList();
    index = 0;
    m_texts.emplace_back("0");
    for (const auto& entry : subtitleTable().getEntries()) {
        if (!test(*entry))
            continue;
        c8 number[16];
        // Gives labels such as "12- Hello". The longest 32-bit number with its suffix takes 14
        // bytes with the closing zero, so it fits.
        std::snprintf(number, sizeof number, "%d- ", entry->id);
        core::stringc label = number;
        label += text::toStringC(entry->text.c_str());
        m_texts.push_back(label);
        // The line's place in the list: "0" is place 0, the first line place 1.
        if (entry->id == currentId)
            index = static_cast<s32>(m_texts.size() - 1);
    }
    // The texts stay where they are from here on: point at them only now.
    m_pointers.reserve(m_texts.size() + 1);
    for (const core::stringc& text : m_texts)
        m_pointers.push_back(text.c_str());
    m_pointers.push_back(nullptr);
    return m_pointers.data();
}

void SubtitleIdList::clearSubtitleIdList()
{
    // The pointers refer into the texts, so both lists are emptied together.
    m_texts.clear();
    m_pointers.clear();
}
