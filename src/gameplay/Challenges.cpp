/*
 * Loads the achievement and statistic declarations from XML, measures progress from the save, the
 * quests and the creature definitions, and passes unlocks and numbers to the platform.
 * checkCategory picks one of four checks; each counts afresh from the current state, sends counts
 * as statistics and unlocks by position in the loaded file. So load has to run before the checks
 * can earn anything, and the order of achievements in the file must match AchievementIndex.
 * Unlocks go through unlockAchievement, which sets the in-memory flag only when the platform
 * accepts, so a refused one is tried again by a later check. A running user-made level stops
 * checks, statistics and unlocks alike through refusesUserLevel.
 */
#include "gameplay/Challenges.h"

#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/platform/AchievementSync.h"
#include "core/platform/Platform.h"
#include "core/util/TextUtils.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "levels/CreatureList.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// The position of a word is the number kept in ChallengeStat::type, so "FLOAT" gives 1; reordering
// the words would change the meaning of every loaded type.
const char* const kStatTypes[] = {"INT", "FLOAT", "AVGRATE", nullptr};

// Passed to isCaptured exactly as written. checkCreatures compares the captured number with a
// literal 4, so a change in length here needs the same change there.
const char* const kBossCreatures[] = {"Content/Definitions/Bugs/Watermelon.xml", "Content/Definitions/Bugs/Pizza.xml",
                                      "Content/Definitions/Bugs/BentoCrown.xml", "Content/Definitions/Bugs/Cake.xml"};

// The residents in the order the checks visit them; the first eleven leave out the last.
const char* const kResidents[] = {"Tavro",   "Quendle", "Marnetta", "Pimsey", "Hodrick", "Bastock",
                                  "Lorabel", "Durvan",  "Kelpin",   "Virna",  "Oswy",    "Perrinet"};
constexpr int kElevenResidents = 11;
// Also the array size that countDone in checkQuests accepts: a quest table with another number of
// names does not compile.
constexpr int kTwelveResidents = 12;

const char* const kCampQuests[] = {"TavroReturnToCamp", "QuendleGoToCamp", "MarnettaGoToCamp", "PimseyGoToCamp",
                                   "HodrickGoToCamp",   "BastockGoToCamp", "LorabelGoToCamp",  "DurvanGoToCamp",
                                   "KelpinGoToCamp",    "VirnaGoToCamp",   "OswyGoToCamp",     "PerrinetGoToCamp"};
// The first quest stands in both tables, so completing "TavroReturnToCamp" counts towards the camp
// total and the interview total.
const char* const kInterviewQuests[] = {"TavroReturnToCamp", "QuendleInterview", "MarnettaInterview",
                                        "PimseyInterview",   "HodrickInterview", "BastockInterview",
                                        "LorabelInterview",  "DurvanInterview",  "KelpinInterview",
                                        "VirnaInterview",    "OswyInterview",    "PerrinetInterview"};

// Achievement positions in the challenge file that the checks unlock.
enum AchievementIndex
{
    // Positions start at 0 and count Achievement elements only, so 2 is the third of them; Stat
    // elements in between shift nothing.
    kAllCreatures = 2,
    kAllSideQuests = 3,
    kAllResidentsTransformed = 4,
    kAllBosses = 5,
    kAllTapes = 7,
    kAllInterviews = 8,
    kGenerousDonor = 9,
    kAllReturned = 10,
    kHalfCreatures = 11,
    kOneResidentTransformed = 12,
    kFruitSalad = 14,
    kZorbBag = 16,
    kFastFood = 18,
    kHodrickAtCamp = 20,
    kQuarterCreatures = 25
};

// The entries of a resident's limb text: split at ";", empty entries dropped.
std::vector<core::stringc> limbEntries(SaveManager& saves, const char* resident)
{
    core::stringc text;
    saves.getBlorvinString(resident, text);
    return splitNonEmpty(text, ';');
}

// A limb that carries a creature names something else than the resident itself.
bool isTransformed(const core::stringc& entry, const char* resident)
{
    // find gives -1 when the name is absent. For "Hodrick", an entry "HodrickArm" is unchanged and
    // "Banana" is transformed; an entry of one character never counts.
    return entry.size() >= 2 && entry.find(resident) < 0;
}

// The test for an empty list is needed because all_of is true for an empty range: a resident
// without limb text would otherwise count as fully transformed.
bool isFullyTransformed(const std::vector<core::stringc>& entries, const char* resident)
{
    return !entries.empty() && std::all_of(entries.begin(), entries.end(), [resident](const core::stringc& e) {
        return isTransformed(e, resident);
    });
}

// Matches part of an entry, so "BananaLeft" satisfies "Banana".
bool anyContains(const std::vector<core::stringc>& entries, const char* part)
{
    return std::any_of(entries.begin(), entries.end(), [part](const core::stringc& e) { return e.find(part) >= 0; });
}

// Matches the whole entry, so "CherryPie" does not satisfy "Cherry".
bool anyEquals(const std::vector<core::stringc>& entries, const char* text)
{
    return std::any_of(entries.begin(), entries.end(), [text](const core::stringc& e) { return e == text; });
}

} // namespace

// The three pointers are kept but not owned; whoever passes them in must keep them alive as long
// as the checks may run.
Challenges::Challenges(SaveManager* saves, QuestManager* quests, DefinitionCache* definitions)
    : m_saves(saves), m_quests(quests), m_definitions(definitions)
{
    // One null pointer makes getAchievementIds return a properly ended, empty list even before the
    // first load.
    m_idLiterals.push_back(nullptr);
    setAchievementStateApplier([](Challenges* challenges, const char* id, bool unlocked, bool hidden) {
        Achievement* achievement = challenges->findAchievement(id);
        if (!achievement)
            return false;
        // An unlock goes one way: an incoming false does not take back what was unlocked in this
        // run. The hidden flag simply follows the incoming value.
        achievement->unlocked = achievement->unlocked || unlocked;
        achievement->hidden = hidden;
        return true;
    });
}

Challenges::~Challenges() = default;

void Challenges::load(const char* path)
{
    m_achievements.clear();
    m_ids.clear();
    // The old pointers aimed into the strings just cleared, so the list shrinks to its closing
    // null straight away.
    m_idLiterals.assign(1, nullptr);
    m_stats.clear();
    std::unique_ptr<XmlReader> reader = XmlReader::open(path ? path : "");
    while (reader && reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const char* element = reader->getNodeName();
        if (std::strcmp(element, "Achievement") == 0) {
            auto achievement = std::make_unique<Achievement>();
            achievement->id = reader->getAttributeValueSafe("id");
            achievement->name = text::toStringW(reader->getAttributeValueSafe("name"));
            achievement->description = text::toStringW(reader->getAttributeValueSafe("description"));
            const std::string key = achievement->id.c_str();
            // Both positions then answer the later entry; the earlier one is gone.
            if (m_achievements.count(key))
                logFormat("Warning: the achievement id \"%s\" appears twice in %s; the later entry counts.",
                          key.c_str(), reader->name().c_str());
            // Added for a repeated id too, so later positions stay in step with the file: ids A,
            // B, A give a count of 3, and positions 0 and 2 both find the second A.
            m_ids.push_back(achievement->id);
            m_achievements[key] = std::move(achievement);
        } else if (std::strcmp(element, "Stat") == 0) {
            auto stat = std::make_unique<ChallengeStat>();
            stat->id = reader->getAttributeValueSafe("id");
            stat->name = reader->getAttributeValueSafe("name");
            const char* type = reader->getAttributeValueSafe("characterType");
            // A missing type keeps the default 3, while an unrecognised one becomes negative and
            // is logged. The statistic is stored in both cases.
            if (*type) {
                stat->type = findStringIndex(type, kStatTypes);
                if (stat->type < 0)
                    logFormat("Warning: Stat Type: %s is not a valid type.", type);
            }
            stat->scalar = toFloat(reader->getAttributeValueSafe("scalar"));
            const std::string key = stat->id.c_str();
            // A repeated statistic id replaces the earlier entry without a warning.
            m_stats[key] = std::move(stat);
        }
    }
    // Built only once m_ids has stopped growing: a vector that grows moves its strings, and
    // pointers taken inside the loop could be left dangling.
    m_idLiterals.clear();
    for (const core::stringc& id : m_ids)
        m_idLiterals.push_back(id.c_str());
    m_idLiterals.push_back(nullptr);
}

Achievement* Challenges::findAchievement(const char* id) const
{
    // A std::string cannot be made from a null pointer, so a null id is looked up as the empty
    // string.
    const auto found = m_achievements.find(id ? id : "");
    return found == m_achievements.end() ? nullptr : found->second.get();
}

Achievement* Challenges::getAchievement(int index) const
{
    if (index < 0 || index >= getAchievementCount())
        return nullptr;
    return findAchievement(m_ids[static_cast<size_t>(index)].c_str());
}

const ChallengeStat* Challenges::findStat(const char* id) const
{
    const auto found = m_stats.find(id ? id : "");
    return found == m_stats.end() ? nullptr : found->second.get();
}

// Returns true while a user-made level runs, logging the warning on the first refusal only. A call
// made outside such a level rearms the warning, so the next user-made level logs it again. Without
// the isUserLevel service nothing is refused.
bool Challenges::refusesUserLevel()
{
    if (!m_services.isUserLevel || !m_services.isUserLevel()) {
        m_userLevelWarned = false;
        return false;
    }
    if (!m_userLevelWarned)
        logMessage("Warning: a user-made level earns no achievement and reports no statistic.");
    m_userLevelWarned = true;
    return true;
}

// Returns true only when this very call unlocks the achievement; an unknown id, or one already
// unlocked, gives false.
bool Challenges::unlockAchievement(const char* id)
{
    if (demoModeEnabled || refusesUserLevel())
        return false;
    Achievement* achievement = findAchievement(id);
    if (!achievement || achievement->unlocked)
        return false;
    Platform* platform = Platform::getInstance();
    // The flag takes the platform's answer. Without a platform, or when it refuses, the
    // achievement stays locked and the local popup stands in for it.
    achievement->unlocked = platform && platform->unlockAchievement(achievement->id.c_str());
    if (achievement->unlocked)
        logFormat("%s Achievement Unlocked.", achievement->id.c_str());
    else if (!achievement->shownLocally && m_services.showLocalUnlock) {
        // Set before the callback runs, so another attempt made from inside it cannot show a
        // second popup.
        achievement->shownLocally = true;
        m_services.showLocalUnlock(*achievement);
    }
    return achievement->unlocked;
}

// A position the loaded file does not reach is ignored, so a shorter file merely leaves the later
// achievements unearned.
void Challenges::unlockByIndex(int index)
{
    if (Achievement* achievement = getAchievement(index))
        unlockAchievement(achievement->id.c_str());
}

bool Challenges::setStat(const char* id, int value)
{
    Platform* platform = Platform::getInstance();
    // The user-level test comes last, so its warning is logged only for a statistic that would
    // otherwise have been sent.
    if (!findStat(id) || !platform || refusesUserLevel())
        return false;
    return platform->setAchievementProgress(id, value);
}

bool Challenges::setStatFloat(const char* id, float value)
{
    Platform* platform = Platform::getInstance();
    if (!findStat(id) || !platform || refusesUserLevel())
        return false;
    return platform->setAchievementProgressFloat(id, value);
}

// Sends without looking the id up among the loaded statistics. It relies on checkCategory having
// already turned away user-made levels.
void Challenges::sendPlatformStat(const char* id, int value)
{
    if (Platform* platform = Platform::getInstance())
        platform->setAchievementProgress(id, value);
}

void Challenges::sendCountEvent(const char* name, const char* key, int value)
{
    const AnalyticsField field{key, 0, value, ""};
    if (Platform* platform = Platform::getInstance())
        platform->recordAnalyticsEvent(name, &field, 1);
}

void Challenges::syncSaveStats(int tiesCollected)
{
    if (demoModeEnabled || refusesUserLevel())
        return;
    setStat("TiesCollected", tiesCollected);
    pushCategoryStats(SC_Stats);
    pushCategoryStats(SC_Save);
}

// Offers every integer and float attribute under its own name; setStat and setStatFloat then drop
// the names the file does not declare. Other attribute types are passed over.
void Challenges::pushCategoryStats(int category)
{
    AttributeSet* set = m_saves ? m_saves->getCategory(category) : nullptr;
    // A missing save manager or category leaves set null, which ends the loop before its first
    // pass.
    for (u32 i = 0; set && i < set->getAttributeCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        const io::E_ATTRIBUTE_TYPE type = set->getAttributeType(index);
        if (type == io::EAT_INT)
            setStat(set->getAttributeName(index), set->getAttributeAsInt(index));
        else if (type == io::EAT_FLOAT)
            setStatFloat(set->getAttributeName(index), set->getAttributeAsFloat(index));
    }
}

void Challenges::checkCategory(int category)
{
    // Asked once here for the whole check, because sendPlatformStat and sendCountEvent do not ask
    // again.
    if (refusesUserLevel())
        return;
    switch (category) {
    case 0: checkCreatures(); break;
    case 1: checkQuests(); break;
    case 2: checkResidents(); break;
    case 3: checkSaveAttributes(); break;
    default: break;
    }
}

void Challenges::checkCreatures()
{
    core::array<core::stringc> creatures;
    bool listed = false;
    if (m_definitions) {
        // Records whether the creature list itself could be fetched; the thresholds of 100 and 50
        // require it, the one of 25 does not.
        listed = m_definitions->get(kCreatureListPath) != nullptr;
        listCreatureDefinitions(*m_definitions, creatures);
    }
    int captured = 0;
    for (u32 i = 0; m_saves && i < creatures.size(); ++i)
        captured += m_saves->isCaptured(creatures[i].c_str()) ? 1 : 0;
    // The limits are fixed numbers, not shares of the list: 60 captured creatures earn the ones
    // for 25 and 50 but not this one. Repeating an unlock on every check does no harm, since
    // unlockAchievement ignores those already unlocked.
    if (listed && captured >= 100)
        unlockByIndex(kAllCreatures);
    if (listed && captured >= 50)
        unlockByIndex(kHalfCreatures);
    sendPlatformStat("MunchkitsCaptured", captured);
    sendCountEvent("munchkitsCaptured", "MunchkitsCaptured", captured);
    if (captured >= 25)
        unlockByIndex(kQuarterCreatures);

    // Bosses are looked up by their own paths, independent of the creature list.
    int bosses = 0;
    for (const char* boss : kBossCreatures)
        bosses += m_saves && m_saves->isCaptured(boss) ? 1 : 0;
    sendPlatformStat("BossesCaptured", bosses);
    if (bosses == 4)
        unlockByIndex(kAllBosses);

    int bagged = 0;
    int baggedCaptured = 0;
    if (m_services.countTaggedCreatures)
        m_services.countTaggedCreatures("ZorbBag", bagged, baggedCaptured);
    // Both counts stay 0 without the service, and the demand for at least one creature keeps 0 ==
    // 0 from earning the achievement.
    if (bagged >= 1 && baggedCaptured == bagged)
        unlockByIndex(kZorbBag);
}

void Challenges::checkQuests()
{
    int sideQuests = 0;
    int sideDone = 0;
    for (int i = 0; m_quests && i < m_quests->getQuestCount(); ++i) {
        const Quest* quest = m_quests->getQuestAt(i);
        // A side quest without a marker is left out of both counts, so it neither helps nor
        // blocks: with five side quests, one of them unmarked, completing the other four is
        // enough.
        if (quest->questType != QT_Side || quest->noMarker)
            continue;
        ++sideQuests;
        sideDone += quest->state == QS_Completed ? 1 : 0;
    }
    if (sideQuests >= 1 && sideDone == sideQuests)
        unlockByIndex(kAllSideQuests);

    // Resets both outputs first, so the same two variables can serve both tables. A name without a
    // quest counts in neither, so if only ten of the twelve quests exist, completing those ten
    // satisfies the comparison.
    auto countDone = [this](const char* const(&names)[kTwelveResidents], int& found, int& done) {
        found = 0;
        done = 0;
        for (const char* name : names) {
            Quest* quest = m_quests ? m_quests->findQuestByName(name) : nullptr;
            if (!quest)
                continue;
            ++found;
            done += quest->state == QS_Completed ? 1 : 0;
        }
    };
    int found = 0;
    int done = 0;
    countDone(kCampQuests, found, done);
    sendPlatformStat("BlorvinsReturned", done);
    if (found >= 1 && done == found)
        unlockByIndex(kAllReturned);

    countDone(kInterviewQuests, found, done);
    sendCountEvent("interviewCompleted", "InterviewsComplete", done);
    sendPlatformStat("BlorvinsInterviewed", done);
    if (found >= 1 && done == found)
        unlockByIndex(kAllInterviews);
}

void Challenges::checkResidents()
{
    if (!m_saves)
        return;
    // Holds one list per resident in the order of kResidents, so the same index picks the name and
    // its limbs. Each resident's text is read once and shared by all the tests below.
    std::vector<std::vector<core::stringc>> limbs;
    for (const char* resident : kResidents)
        limbs.push_back(limbEntries(*m_saves, resident));

    int fullEleven = 0;
    for (int r = 0; r < kElevenResidents; ++r)
        fullEleven += isFullyTransformed(limbs[static_cast<size_t>(r)], kResidents[r]) ? 1 : 0;
    sendPlatformStat("BlorvinsFullyTranformed", fullEleven);
    if (fullEleven == kElevenResidents)
        unlockByIndex(kAllResidentsTransformed);

    // Once the celebration is over the last resident has left and no longer counts.
    AttributeSet* questSet = m_saves->getCategory(SC_Quests);
    const bool celebrated = questSet && questSet->getAttributeAsString("MajorCelebration").find("Completed") >= 0;
    int fullTwelve = 0;
    for (int r = 0; r < kTwelveResidents; ++r) {
        if (celebrated && std::strcmp(kResidents[r], "Perrinet") == 0)
            continue;
        fullTwelve += isFullyTransformed(limbs[static_cast<size_t>(r)], kResidents[r]) ? 1 : 0;
    }
    // One fully transformed resident is enough here, whereas the achievement above needs all
    // eleven.
    if (fullTwelve >= 1)
        unlockByIndex(kOneResidentTransformed);

    // Index 4 is Hodrick's place in kResidents and must follow any reordering. A single
    // transformed limb suffices here, not the whole body.
    const std::vector<core::stringc>& hodrick = limbs[4];
    const bool hodrickChanged =
        std::any_of(hodrick.begin(), hodrick.end(), [](const core::stringc& e) { return isTransformed(e, "Hodrick"); });
    const core::stringc levelPath = m_services.getLevelPath ? m_services.getLevelPath() : core::stringc();
    if (hodrickChanged && levelPath.find("Camp") >= 0)
        unlockByIndex(kHodrickAtCamp);

    // All three must sit on the same resident: a banana on one and a cherry on another do not add
    // up. "Banana" may be part of an entry, while the other two must be the entire entry.
    bool fruit = false;
    for (int r = 0; r < kElevenResidents; ++r) {
        const std::vector<core::stringc>& entries = limbs[static_cast<size_t>(r)];
        fruit =
            fruit || (anyContains(entries, "Banana") && anyEquals(entries, "IceCream") && anyEquals(entries, "Cherry"));
    }
    if (fruit)
        unlockByIndex(kFruitSalad);

    // Unlike the fruit test, this one covers all twelve residents and accepts each food as part of
    // an entry.
    bool meal = false;
    for (const std::vector<core::stringc>& entries : limbs)
        meal = meal || (anyContains(entries, "Burger") && anyContains(entries, "Soda") && anyContains(entries, "Fry"));
    if (meal)
        unlockByIndex(kFastFood);
}

void Challenges::checkSaveAttributes()
{
    if (!m_saves)
        return;
    int tapes = 0;
    // Builds the keys Tape1Played to Tape5Played; any value other than 0 counts as one tape,
    // however large it is.
    for (int n = 1; n <= 5; ++n) {
        SaveAttributeName key(("Tape" + std::to_string(n) + "Played").c_str());
        tapes += m_saves->getIntAttribute(SC_Save, key) != 0 ? 1 : 0;
    }
    sendPlatformStat("VideosWatched", tapes);
    if (tapes == 5)
        unlockByIndex(kAllTapes);

    SaveAttributeName donations("HodrickDonations");
    const int given = m_saves->getIntAttribute(SC_Variables, donations);
    sendPlatformStat("HodrickDonations", given);
    // The limit itself is not enough: 36 earns nothing, 37 does.
    if (given > 36)
        unlockByIndex(kGenerousDonor);
}
