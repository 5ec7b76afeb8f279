/*
 * Reads the quest catalogue from XML, carries quest progress to and from the save, and builds the
 * objective lines for the HUD. Loading goes through readCatalogue and readPart and ends in
 * importFromSave, so a fresh catalogue at once takes on the active save's progress. Save events
 * drive the same import and export later on. A quest's id is its index in m_quests, which the name
 * lookups depend on, and pointers they return last only until the catalogue is read again.
 */
#include "gameplay/QuestManager.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/MathUtils.h"
#include "core/util/TextUtils.h"
#include "levels/CreatureList.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using namespace irr;

namespace {

// Characters, not bytes, of a UTF-8 text.
u32 countCharacters(const core::stringc& text)
{
    u32 count = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte letter counts
    // once.
    for (u32 i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

core::stringc readText(const XmlReader& reader, const char* name) { return reader.getAttributeValueSafe(name); }
core::stringw readWide(const XmlReader& reader, const char* name)
{
    return text::toStringW(reader.getAttributeValueSafe(name));
}
int readNumber(const XmlReader& reader, const char* name) { return parseIntSaturated(reader.getAttributeValue(name)); }

std::wstring toStd(const core::stringw& text) { return std::wstring(text.c_str(), text.size()); }

void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the placeholder
    // is not replaced again. The placeholder must not be empty, or the loop would keep inserting.
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::wstring numbered(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? toStd(language->getStringLiteral(id)) : std::wstring();
}

// The language's number word for n (169 + n); empty where no text can exist.
std::wstring numberWord(int n)
{
    // The sum is made in 64 bits because a count from the file can be near the int limit. For n =
    // 3 the id is 172.
    const std::int64_t id = static_cast<std::int64_t>(n) + 169;
    return id >= 0 && id <= INT32_MAX ? numbered(static_cast<s32>(id)) : std::wstring();
}

std::wstring countText(std::int64_t value, int count)
{
    return L" (" + std::to_wstring(value) + L"/" + std::to_wstring(count) + L")";
}

} // namespace

// ---- life cycle ---------------------------------------------------------------------------------

QuestManager::QuestManager(SaveManager* saves, DefinitionCache* definitions)
    : m_saves(saves), m_definitions(definitions)
{
    // The handlers are bound to this object and the destructor uses m_saves to remove them, so the
    // save manager must outlive the quest manager.
    if (m_saves) {
        m_saves->beforeSave.addHandler(this, &QuestManager::onBeforeSave);
        m_saves->slotLoaded.addHandler(this, &QuestManager::onSlotLoaded);
        m_saves->progressCleared.addHandler(this, &QuestManager::onProgressCleared);
    }
}

QuestManager::~QuestManager()
{
    if (m_saves) {
        m_saves->beforeSave.removeHandler(this, &QuestManager::onBeforeSave);
        m_saves->slotLoaded.removeHandler(this, &QuestManager::onSlotLoaded);
        m_saves->progressCleared.removeHandler(this, &QuestManager::onProgressCleared);
    }
}

void QuestManager::onBeforeSave()
{
    // Exporting replaces the whole quest category, so it waits until progress has been imported at
    // least once.
    if (m_loaded)
        exportToSave();
}

void QuestManager::onSlotLoaded()
{
    // The import comes before the flag, so an export cannot take place on the strength of a slot
    // that has not been read yet.
    importFromSave();
    m_loaded = true;
}

void QuestManager::onProgressCleared()
{
    // Quests with no saved text fall back to Inactive in the import; the widgets are refreshed
    // afterwards so that they show the reset states.
    importFromSave();
    if (m_services.hud)
        m_services.hud->refreshQuestWidgets();
}

// ---- the catalogue ------------------------------------------------------------------------------

void QuestManager::load(const char* path)
{
    // A missing file is logged by the reader once; the game then runs without quests.
    std::unique_ptr<XmlReader> reader = XmlReader::open(path ? path : "");
    // A null reader is allowed here: the read loop is skipped and the catalogue ends up empty.
    readCatalogue(reader.get());
}

void QuestManager::loadFromBytes(std::string_view bytes, const char* name)
{
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, name ? name : "");
    readCatalogue(reader.get());
}

void QuestManager::readCatalogue(XmlReader* reader)
{
    // Destroys the old quests, so Quest pointers taken before a reload must not be kept.
    m_quests.clear();
    core::array<core::stringc> creatures;
    if (m_definitions)
        listCreatureDefinitions(*m_definitions, creatures);

    // A quest is collected here while its requirement elements follow, and is stored only when the
    // next Quest element or the end of the file shows that it is whole.
    Quest current;
    auto appendCurrent = [this, &current] {
        // A quest without a name is dropped together with its parts. The id is taken before
        // push_back, so it equals the index the quest is about to get.
        if (!current.name.empty()) {
            current.id = static_cast<int>(m_quests.size());
            m_quests.push_back(std::move(current));
        }
        // Starts from defaults again, so that no part or attribute of the finished quest leaks
        // into the next one.
        current = Quest();
    };
    while (reader && reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const char* element = reader->getNodeName();
        if (std::strcmp(element, "Quest") == 0) {
            appendCurrent();
            current.name = readText(*reader, "name");
            current.character = readText(*reader, "character");
            current.title = readWide(*reader, "title");
            current.description = readWide(*reader, "description");
            current.text = readWide(*reader, "text");
            current.location = readWide(*reader, "location");
            current.group = readText(*reader, "group");
            current.typeText = readText(*reader, "type");
            current.returnTo = readText(*reader, "returnTo");
            current.picture = readText(*reader, "picture");
            current.noMarker = readNumber(*reader, "noMarker") != 0;
            current.isSpoiler = readNumber(*reader, "isSpoiler") != 0;
            // Any other type text leaves QT_None, which keeps the quest from sending activity
            // events.
            if (current.typeText == "Main")
                current.questType = QT_Main;
            else if (current.typeText == "Side")
                current.questType = QT_Side;
            else if (current.typeText == "Interview")
                current.questType = QT_Interview;
        } else if (std::strcmp(element, "QuestRequirement") == 0) {
            // A requirement ahead of the first Quest element lands in the nameless starting quest
            // and is dropped with it.
            current.parts.emplace_back();
            readPart(*reader, current.parts.back(), creatures);
        }
    }
    // No further Quest element follows the last quest, so it is stored here. This must precede the
    // import, which only reaches quests already in m_quests.
    appendCurrent();
    importFromSave();
    m_loaded = true;
}

void QuestManager::readPart(XmlReader& reader, QuestPart& part, const core::array<core::stringc>& creatures)
{
    // The kind is settled by a chain of tests in which a later match overrides an earlier one:
    // held items, save variable, creatures, quest list, limbs, scans. Reordering the blocks
    // changes the kind of parts that match several of them.
    part.name = readText(reader, "name");
    part.stage = readNumber(reader, "stage");
    const core::stringc requiredText = removeBlanks(reader.getAttributeValue("requires"));
    part.requiresList = splitNonEmpty(requiredText, ',');
    const char* limbs = reader.getAttributeValue("parts");

    // A requirement that names no definition file names a creature group: every creature of
    // that group counts.
    if (!limbs && !requiredText.empty() && requiredText.find(".xml") < 0) {
        // The group name gives way to the definition paths of its creatures. Without a definition
        // cache the list stays empty.
        part.requiresList.clear();
        for (u32 i = 0; m_definitions && i < creatures.size(); ++i) {
            Definition* definition = m_definitions->get(creatures[i]);
            if (!definition)
                continue;
            // A creature can belong to several groups. Each is compared with the whole requires
            // text, so a requirement can name one group, not a comma list of them.
            const std::vector<core::stringc> groups =
                splitCommaList(definition->attributes->getAttributeAsString("Groups").c_str());
            for (const core::stringc& group : groups)
                if (group == requiredText)
                    part.requiresList.push_back(creatures[i]);
            if (!groups.empty())
                part.fromGroup = true;
        }
    }

    part.count = readNumber(reader, "count");
    if (countCharacters(requiredText) >= 2)
        part.kind = QPK_HeldItems;
    // The kind is still HeldItems or Counter at this point, even for a part that becomes a
    // creature part below. A requirement for one "/Bugs" file with no count therefore asks for 1
    // creature, not 0.
    if (part.count == 0 && (part.kind == QPK_HeldItems || part.kind == QPK_Counter))
        part.count = 1;
    part.saveAttribute = readText(reader, "saveAttribute");
    if (countCharacters(part.saveAttribute) >= 2)
        part.kind = QPK_SaveVariable;
    part.text = readWide(reader, "text");
    part.deliveryText = readWide(reader, "deliveryText");
    part.marker = readText(reader, "marker");
    part.subBugPhrase = readText(reader, "subBugPhrase");
    // Tests the list and not the attribute text, so a group requirement is recognised through the
    // creature paths it was expanded to.
    if (std::any_of(part.requiresList.begin(), part.requiresList.end(),
                    [](const core::stringc& entry) { return entry.find("/Bugs") >= 0; }))
        part.kind = QPK_Creatures;
    // The attribute has to be present as well as zero, since a missing one would also read as 0.
    // Such creatures are counted as held items instead of being fed to the resident.
    if (reader.getAttributeValue("isFood") && readNumber(reader, "isFood") == 0 && part.kind == QPK_Creatures)
        part.kind = QPK_HeldItems;
    if (const char* quests = reader.getAttributeValue("quests")) {
        // Quest names are added behind any entries of the requires attribute, and the count below
        // covers both. It replaces the count given in the file.
        for (const core::stringc& name : splitCommaList(quests))
            part.requiresList.push_back(name);
        part.kind = QPK_QuestList;
        part.count = static_cast<int>(part.requiresList.size());
    }
    if (limbs) {
        const core::stringc blankFree = removeBlanks(limbs);
        part.limbs = splitNonEmpty(blankFree, ',');
        part.kind = QPK_Limbs;
        // Blanks are gone and case is ignored, so " All " matches too. The count is then 100
        // whatever the file says, and allParts makes formatPartText leave the numbers out.
        if (equalsIgnoringAsciiCase(blankFree.c_str(), "all")) {
            part.allParts = true;
            part.count = 100;
        }
        // Also true when requires is empty, since an empty text contains no ".xml".
        part.groupNames = requiredText.find(".xml") < 0;
    }
    if (const char* bugs = reader.getAttributeValue("requiredBugs"))
        part.requiredBugs = splitCommaList(bugs);
    // Gaps are allowed: scan1 and scan3 alone give two scans and a count of 2. Each value is kept
    // whole, without splitting at commas.
    for (int n = 1; n <= 20; ++n) {
        const std::string name = "scan" + std::to_string(n);
        if (const char* scan = reader.getAttributeValue(name.c_str())) {
            part.scans.emplace_back(scan);
            part.kind = QPK_Scans;
            part.count = static_cast<int>(part.scans.size());
        }
    }
}

void QuestManager::listQuestNames(core::array<core::stringc>& out) const
{
    for (const Quest& quest : m_quests)
        out.push_back(quest.name);
}

int QuestManager::findQuestIndex(const char* name) const
{
    if (!name)
        return -1;
    // With duplicate names the first quest in file order is the one found.
    for (size_t i = 0; i < m_quests.size(); ++i)
        if (m_quests[i].name == name)
            return static_cast<int>(i);
    return -1;
}

Quest* QuestManager::findQuestById(int id)
{
    for (size_t i = m_quests.size(); i-- > 0;)
        if (m_quests[i].id == id)
            return &m_quests[i];
    return nullptr;
}

Quest* QuestManager::findQuestByName(const char* name)
{
    // The index can be passed on as an id because readCatalogue numbers the quests by position.
    const int index = findQuestIndex(name);
    return index < 0 ? nullptr : findQuestById(index);
}

Quest* QuestManager::getQuestAt(int index)
{
    return index >= 0 && index < getQuestCount() ? &m_quests[static_cast<size_t>(index)] : nullptr;
}

int QuestManager::getQuestState(const char* name) const { return getQuestStateAt(findQuestIndex(name)); }

int QuestManager::getQuestStateAt(int index) const
{
    return index >= 0 && index < getQuestCount() ? m_quests[static_cast<size_t>(index)].state : QS_Inactive;
}

int QuestManager::getQuestStageByName(const char* name) const { return getQuestStageAt(findQuestIndex(name)); }

int QuestManager::getQuestStageAt(int index) const
{
    return index >= 0 && index < getQuestCount() ? m_quests[static_cast<size_t>(index)].getCurrentStage() : 0;
}

int QuestManager::getPartStateByKey(const Quest* quest, int stage) const
{
    if (!quest)
        return QS_Inactive;
    // Parts can share a stage; the first one in file order answers for it, and the others are not
    // looked at.
    for (const QuestPart& part : quest->parts)
        if (part.stage == stage)
            return part.state;
    return QS_Inactive;
}

int QuestManager::getPartStateAt(int index, int stage) const
{
    return index >= 0 && index < getQuestCount() ? getPartStateByKey(&m_quests[static_cast<size_t>(index)], stage)
                                                 : QS_Inactive;
}

int QuestManager::getPartStateByName(const char* name, int stage) const
{
    return getPartStateAt(findQuestIndex(name), stage);
}

bool QuestManager::isQuestCompleted(const char* name) const
{
    const int index = findQuestIndex(name);
    // A name that is not in the catalogue counts as completed, whereas getQuestState reports
    // Inactive for it. A condition that names an absent quest is thus not held up.
    return index < 0 || m_quests[static_cast<size_t>(index)].state == QS_Completed;
}

bool QuestManager::isQuestConditionMet(const char* name) const
{
    const int index = findQuestIndex(name);
    // Relies on the order of the state values: Completed lies above ConditionMet and passes as
    // well. Unknown names pass here too.
    return index < 0 || m_quests[static_cast<size_t>(index)].state >= QS_ConditionMet;
}

int QuestManager::countCompletedQuestsNamed(const char* namePart) const
{
    return static_cast<int>(std::count_if(m_quests.begin(), m_quests.end(), [namePart](const Quest& quest) {
        // Matches a piece of the name, so one call can count a family of quests.
        return quest.state == QS_Completed && quest.name.find(namePart ? namePart : "") >= 0;
    }));
}

Quest* QuestManager::getPinnedQuest()
{
    if (!m_saves)
        return nullptr;
    // Asked every second by the player's held-item check: read in place.
    const int index = findQuestIndex(m_saves->getPinnedQuestText());
    return index < 0 ? nullptr : findQuestById(index);
}

// ---- the save -----------------------------------------------------------------------------------

core::stringc QuestManager::buildSaveString(const Quest& quest)
{
    // The quest state is written as a word and part states as numbers. An Active quest with order
    // 5 and two parts gives "Active;5;2;1;3;0;": the first part is Active with 1 delivered, the
    // second ConditionMet with 0. Progress is not saved.
    std::string text = std::string(getQuestStateName(quest.state)) + ";" + std::to_string(quest.activationOrder) + ";";
    for (const QuestPart& part : quest.parts)
        text += std::to_string(part.state) + ";" + std::to_string(part.delivered) + ";";
    return text.c_str();
}

void QuestManager::applySaveString(Quest& quest, const char* text)
{
    // Values are matched by position alone. Adding or moving a part in the quest file therefore
    // gives old save values to the wrong part.
    const std::vector<core::stringc> pieces = splitNonEmpty(text ? text : "", ';');
    size_t next = 0;
    if (!pieces.empty()) {
        const int state = findStringIndex(pieces[0].c_str(), kQuestStateNames);
        quest.state = state < 0 ? QS_Inactive : state;
        next = 1;
    }
    if (next < pieces.size()) {
        quest.activationOrder = parseIntSaturated(pieces[next++].c_str());
        // The counter never falls below an order that was read, so restored orders do not overtake
        // it.
        m_activationCounter = std::max(m_activationCounter, quest.activationOrder);
    }
    for (QuestPart& part : quest.parts) {
        // A text that ends early leaves the remaining parts as they are, which is why
        // importFromSave resets them first.
        if (next >= pieces.size())
            break;
        const int state = parseIntSaturated(pieces[next++].c_str());
        // Save strings are outside input: a state the game never writes resets the part.
        part.state = state >= QS_Inactive && state <= QS_Completed ? state : QS_Active;
        if (next < pieces.size())
            part.delivered = parseIntSaturated(pieces[next++].c_str());
    }
}

void QuestManager::exportToSave()
{
    // Leaving before the clear below matters: with no catalogue loaded, the stored progress would
    // otherwise be wiped.
    if (m_quests.empty() || !m_saves)
        return;
    AttributeSet* category = m_saves->getCategory(SC_Quests);
    if (!category)
        return;
    // Removes entries of quests that are no longer in the catalogue; each quest present is then
    // written anew, whatever its state.
    category->clear();
    int completed = 0;
    for (const Quest& quest : m_quests) {
        category->addString(quest.name.c_str(), buildSaveString(quest).c_str());
        completed += quest.state == QS_Completed ? 1 : 0;
    }
    logFormat("Quests: Exporting %d completed quests to save slot %d.", completed, m_saves->getActiveSlot());
}

void QuestManager::importFromSave()
{
    if (m_quests.empty())
        return;
    // applySaveString overwrites only what its text carries, so everything is reset first or
    // progress from the previous slot would survive.
    for (Quest& quest : m_quests) {
        quest.state = QS_Inactive;
        quest.activationOrder = 0;
        for (QuestPart& part : quest.parts) {
            part.state = QS_Active;
            part.progress = 0;
            part.delivered = 0;
        }
    }
    AttributeSet* category = m_saves ? m_saves->getCategory(SC_Quests) : nullptr;
    int completed = 0;
    for (size_t i = m_quests.size(); i-- > 0;) {
        Quest& quest = m_quests[i];
        // Without a category the text is empty and the quest keeps the reset values.
        const core::stringc text = category ? category->getAttributeAsString(quest.name.c_str()) : core::stringc();
        applySaveString(quest, text.c_str());
        completed += quest.state == QS_Completed ? 1 : 0;
    }
    logFormat("Quests: Restoring %d completed quests from save slot %d.", completed,
              m_saves ? m_saves->getActiveSlot() : 0);
}

// ---- the objective list -------------------------------------------------------------------------

void QuestManager::updateObjectiveDisplay()
{
    QuestHud* hud = m_services.hud;
    if (!hud)
        return;
    hud->buildQuestRequirements(nullptr, 0);

    Quest* pinned = getPinnedQuest();
    // When the pin is absent or its quest is not running, the running quest activated last takes
    // its place: of orders 4, 7 and 6 it is 7. Quests with noMarker or order 0 are passed over,
    // and if none qualifies the pin stays as it is.
    if ((!pinned || !pinned->isRunning()) && m_saves) {
        const Quest* latest = nullptr;
        for (const Quest& quest : m_quests)
            if (quest.isRunning() && !quest.noMarker && quest.activationOrder > 0
                && (!latest || quest.activationOrder > latest->activationOrder))
                latest = &quest;
        if (latest)
            m_saves->setPinnedQuest(latest->name.c_str());
    }
    // Looked up again because the pin may just have changed.
    pinned = getPinnedQuest();
    auto matchesFilter = [this](const Quest& quest) {
        return m_characterFilter.empty() || m_characterFilter == quest.character;
    };
    int slot = 0;
    // The pinned quest takes the first slot, even with noMarker set, which keeps other quests out
    // of the list.
    if (pinned && pinned->isRunning() && matchesFilter(*pinned))
        hud->buildQuestRequirements(pinned, slot++);
    // The rest follow from the end of the catalogue to its start. Comparing addresses is enough to
    // avoid listing the pinned quest twice, as it points into the same vector.
    for (size_t i = m_quests.size(); i-- > 0;) {
        const Quest& quest = m_quests[i];
        if (quest.isRunning() && &quest != pinned && matchesFilter(quest) && !quest.noMarker)
            hud->buildQuestRequirements(&quest, slot++);
    }
    hud->layoutQuestWidgets();
}

void QuestManager::formatPartText(bool plain, Quest& quest, int partIndex, core::stringw& out, bool& partDone,
                                  bool& questReady, bool& deliveryReady)
{
    // Both early returns leave every output untouched, so the caller must initialise them.
    // questReady and deliveryReady are only ever raised, never cleared, and can gather results
    // over several parts.
    if (partIndex < 0 || partIndex >= static_cast<int>(quest.parts.size()))
        return;
    QuestPart& part = quest.parts[static_cast<size_t>(partIndex)];
    const int stage = quest.getCurrentStage();
    if (stage < part.stage)
        return;
    // This writes to the quest, not just to the text: a counter part catches up with its quest,
    // for example from Active to ConditionMet. It has to happen before partDone and isConditionMet
    // read the state.
    if (part.kind == QPK_Counter && part.state < quest.state)
        part.state = quest.state;

    // Delivered comes from the save and can be any int, even negative, so the difference is taken
    // in 64 bits.
    const std::int64_t remaining = static_cast<std::int64_t>(part.count) - part.delivered;
    const std::int64_t held = part.progress;
    const int count = part.count;
    // std::clamp needs its upper bound no lower than its lower one, hence the max for a negative
    // count.
    auto clampToCount = [count](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, std::max(count, 0)); };
    std::wstring text = toStd(part.text);
    // A creature part is not done before its full count is delivered, whatever state it carries;
    // only a completed quest overrides that.
    partDone = part.kind == QPK_Creatures && part.delivered < part.count
                   ? false
                   : part.state == QS_ConditionMet || part.state == QS_Completed;
    if (quest.state == QS_Completed)
        partDone = true;
    if (quest.isConditionMet())
        questReady = true;

    if (part.kind != QPK_Creatures) {
        if (count < 2 || part.allParts) {
            out = text.c_str();
            return;
        }
        if (partDone && !part.deliveryText.empty()) {
            out = part.deliveryText;
            return;
        }
        // A done part shows the full count even if progress has dropped since: with count 5 and
        // progress 3 it reads (5/5). Limb parts keep their number in delivered.
        const std::int64_t value =
            partDone && part.progress < count ? count : (part.kind == QPK_Limbs ? part.delivered : part.progress);
        out = (text + countText(clampToCount(value), count)).c_str();
        return;
    }

    std::wstring creatureName;
    // The first entry lends its name to the line, also where the list holds a whole group.
    if (!part.requiresList.empty() && m_definitions)
        if (Definition* definition = m_definitions->get(part.requiresList.front()))
            creatureName =
                toStd(definition->attributes->getAttributeAsStringW(count == 1 ? "FirstName" : "PluralName"));
    const bool grey = !plain && part.state != QS_Completed;
    // What is held can cover what is still owed: count 5 with 2 delivered leaves 3, so holding 3
    // is enough. It is also true once everything is delivered.
    const bool enoughHeld = remaining <= held;
    if (part.text.empty()) {
        std::wstring line = numbered(502);
        replaceAll(line, L"$Num", numberWord(count));
        replaceAll(line, L"$Name", creatureName);
        // The colour opened here is closed only after the count has been added, so the count is
        // grey too.
        text = enoughHeld && grey ? L"/c[lightgray]" + line : line;
        if (count != 0)
            text += countText(static_cast<std::int64_t>(part.delivered) + held, count);
        if (enoughHeld && grey)
            text += L"/c";
    } else {
        if (count != 0) {
            // Held and delivered creatures are added together; for a count above 1 the sum stops
            // at the count, so 4 held and 2 delivered of 5 read (5/5).
            const std::int64_t value = held + part.delivered;
            text += countText(count > 1 ? clampToCount(value) : value, count);
        }
        if (enoughHeld && grey)
            text = L"/c[lightgray]" + text + L"/c";
    }
    if (enoughHeld) {
        text += L"\n";
        // A delivery text of fewer than two characters counts as missing, and the language's
        // standard line is used instead.
        if (part.deliveryText.size() < 2) {
            std::wstring line = numbered(503);
            replaceAll(line, L"$Num", numberWord(count));
            replaceAll(line, L"$Name",
                       part.subBugPhrase.empty() ? creatureName : text::utf8ToWide(part.subBugPhrase.c_str()));
            text += line;
        } else {
            text += toStd(part.deliveryText);
        }
        // This second line counts deliveries alone, while the first also includes creatures still
        // held.
        if (count != 0)
            text += countText(clampToCount(part.delivered), count);
        // Parts of earlier stages remain listed but must not signal a delivery. For the current
        // stage, holding enough makes the quest ready before isConditionMet agrees.
        if (stage == part.stage) {
            questReady = true;
            deliveryReady = true;
        }
    }
    out = text.c_str();
}
