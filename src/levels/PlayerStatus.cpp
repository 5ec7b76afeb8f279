/*
 * Keeps two player levels within 0 to 100 and holds a process-wide table of suspicion rules read
 * from XML. The levels are public members that other code writes; update pulls them back into
 * range. The rules sit in a file-local map of maps whose keys are positions in the two name arrays
 * below. loadSuspicionTable fills it, findRule looks up a pair, and freeSuspicionTable empties it.
 */
#include "levels/PlayerStatus.h"

#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// The outer key is the character type, the inner one the suspicion type. findRule hands out
// pointers into these nodes: later insertions leave them valid, clearing the table does not.
std::map<int, std::map<int, CharacterSuspicionRule>> suspicionTable;
bool suspicionTableLoaded = false;

// A name's position is the number stored in the rules, so "Chef" is 5. Reordering the list changes
// what callers of findRule must pass.
const char* const kCharacterTypes[] = {"Family",           "Stranger", "Scientist",     "Exposed",
                                       "ExposedLogManiac", "Chef",     "ZeroSuspicion", "None"};
const char* const kSuspicionTypes[] = {"Default", "Touch",        "Grab",        "HitGround", "Velocity",
                                       "AtRest",  "Reset",        "HitByThrown", "HitByDad",  "HitByGrabbed",
                                       "DadSeen", "IgnoreRadius", "Debug"};

template <size_t N>
int indexOf(const char* const (&names)[N], const char* text)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], text) == 0)
            return static_cast<int>(i);
    return -1;
}

// A missing attribute counts as 0, and so does text that does not begin with a number.
float readFloat(XmlReader& reader, const char* name)
{
    const char* text = reader.getAttributeValue(name);
    return text ? std::strtof(text, nullptr) : 0.0f;
}

} // namespace

void PlayerStatus::reset()
{
    primaryLevel = 0.0f;
    secondaryLevel = 0.0f;
}

void PlayerStatus::update()
{
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v); };
    primaryLevel = clamp(primaryLevel);
    secondaryLevel = clamp(secondaryLevel);
}

int PlayerStatus::loadSuspicionTable(const char* path)
{
    // Set before the file is looked at, so the flag means that a load was tried: it stays true
    // when this returns -1.
    suspicionTableLoaded = true;
    // A game without the file plays with an empty table.
    std::error_code error;
    if (!path || !std::filesystem::exists(path, error))
        return -1;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader)
        return -1;
    while (reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT
            || std::strcmp(reader->getNodeName(), "CharacterSuspicion") != 0)
            continue;
        CharacterSuspicionRule rule;
        const char* character = reader->getAttributeValueSafe("characterType");
        const char* suspicion = reader->getAttributeValueSafe("suspicionType");
        rule.characterType = indexOf(kCharacterTypes, character);
        if (rule.characterType < 0)
            logFormat("Warning: Character type: %s is not a valid type.", character);
        rule.suspicionType = indexOf(kSuspicionTypes, suspicion);
        if (rule.suspicionType < 0)
            logFormat("Warning: damage type: %s is not a valid type.", suspicion);
        rule.amount = readFloat(*reader, "amount");
        rule.speedThreshold = readFloat(*reader, "speedThreshold");
        rule.repeatInterval = readFloat(*reader, "repeatInterval");
        // A pair that occurs again replaces the earlier rule. Nothing is cleared before reading,
        // so rules of a previous load stay until overwritten or freed.
        suspicionTable[rule.characterType][rule.suspicionType] = rule;
    }
    return 0;
}

void PlayerStatus::freeSuspicionTable()
{
    suspicionTable.clear();
    suspicionTableLoaded = false;
}

bool PlayerStatus::isSuspicionTableLoaded() { return suspicionTableLoaded; }

const CharacterSuspicionRule* PlayerStatus::findRule(int characterType, int suspicionType)
{
    auto outer = suspicionTable.find(characterType);
    if (outer == suspicionTable.end())
        return nullptr;
    auto inner = outer->second.find(suspicionType);
    return inner == outer->second.end() ? nullptr : &inner->second;
}

const std::map<int, std::map<int, CharacterSuspicionRule>>& PlayerStatus::getSuspicionTable() { return suspicionTable; }
