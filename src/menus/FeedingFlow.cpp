#include "menus/FeedingScreen.h"

#include "camera/CameraObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/FeedingAccess.h"
#include "menus/MenuScreens.h"
#include "scene/NamedEvent.h"

#include <algorithm>
#include <array>
#include <string>

// The feeding flow: what happens from the choice of a creature until the resident has eaten
// it, the hand-overs to the limb selection and the experiment, and the availability tests of
// the features that quests unlock.

namespace {

// A quest name read from the player's definition; read again while that does not load.
struct FeedingQuestName
{
    const char* key;
    irr::core::stringc name;
    bool loaded = false;
};

std::array<FeedingQuestName, 4> s_questNames{{
    {"RandomizerQuest", {}, false},
    {"SelectLimbQuest", {}, false},
    {"ZorbsperimentQuest", {}, false},
    {"TransformLegQuest", {}, false},
}};
enum FeedingQuest
{
    FQ_Randomizer,
    FQ_SelectLimb,
    FQ_Experiment,
    FQ_TransformLeg
};

DefinitionCache* feedingDefinitions()
{
    LevelManager* levels = feedingLevels();
    return levels ? levels->getDefinitionCache() : nullptr;
}

// A user-made level earns no progress: nothing leaves the inventory and no quest moves.
bool isUserLevelPlayed()
{
    LevelManager* levels = feedingLevels();
    return levels && levels->isUserLevel();
}

bool hasInventory()
{
    SaveManager* saves = feedingSaves();
    return saves && saves->getCategory(SC_Inventory);
}

const irr::core::stringc& questNameOf(FeedingQuest which)
{
    FeedingQuestName& entry = s_questNames[which];
    if (!entry.loaded) {
        DefinitionCache* definitions = feedingDefinitions();
        Definition* player = definitions ? definitions->get(FeedingScreen::kPlayerDefinition) : nullptr;
        if (player && player->attributes) {
            entry.name = player->attributes->existsAttribute(entry.key)
                             ? player->attributes->getAttributeAsString(entry.key)
                             : irr::core::stringc();
            entry.loaded = true;
        }
    }
    static const irr::core::stringc none;
    return entry.loaded ? entry.name : none;
}

int questStateOf(FeedingQuest which)
{
    const irr::core::stringc& name = questNameOf(which);
    QuestManager* quests = feedingQuests();
    return name.empty() || !quests ? 0 : quests->getQuestState(name.c_str());
}

bool holdsManyCreatures()
{
    SaveManager* saves = feedingSaves();
    return saves && saves->getCreatureCount() > FeedingScreen::kCreatureCountUnlock;
}

// Quest states: 2 is Active, 3 ConditionMet, 4 Completed.
bool isQuestUnderway(FeedingQuest which) { return questStateOf(which) >= 2; }

int heldCount(const char* creaturePath)
{
    SaveManager* saves = feedingSaves();
    return saves ? std::max(saves->getInventoryCount(creaturePath), 0) : 0;
}

// An inventory key names a creature definition: inside the content folder, never elsewhere.
bool isAcceptedCreatureKey(const char* creaturePath)
{
    return creaturePath && *creaturePath && isAllowedContentPath(creaturePath, "the inventory", "creature key");
}

} // namespace

bool FeedingScreen::takeCreatureFromInventory(const char* creaturePath)
{
    SaveManager* saves = feedingSaves();
    if (!saves || isUserLevelPlayed() || !isAcceptedCreatureKey(creaturePath))
        return false;
    saves->addInventoryCount(creaturePath, -1);
    return true;
}

void FeedingScreen::chooseCreature(GUIButton* option)
{
    enum
    {
        Accepted,
        RefusedHard,
        RefusedSoft
    } refusal = Accepted;
    if (m_questCompleteLock) {
        logMessage("Trying to feed while quest complete lock is occuring.");
        refusal = RefusedHard;
    } else if (m_queuedFeedCount > 0 && isSelectLimbAvailable()) {
        logMessage("Trying to feed again while bug is in queue to be fed.");
        refusal = RefusedHard;
    } else if (ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance(); limbs && limbs->isSelectMode()) {
        logMessage("Trying to feed again while in 'select' a limb");
        refusal = RefusedSoft;
    }
    // Asked whatever the others said. Without a resident nobody talks (and the choice is
    // ignored below).
    BlorvinObject* resident = getResident();
    if (resident && resident->isTalking()) {
        logMessage("Trying to feed blorvin while they are talking.");
        refusal = RefusedSoft;
    }

    if (refusal == Accepted) {
        if (!hasInventory() || !resident || !option || !option->isEnabled())
            return;
        m_lastChosenOption.reset(option);
        option->setEnabled(false);
        const std::string creature = option->getName() ? option->getName() : "";
        queueFeed(creature.c_str(), option);
        return;
    }
    if (option) {
        const int index = getOptionIndex(option);
        if (index >= 0 && static_cast<size_t>(index) < getFoodCount())
            putFoodItemBack(index);
    }
    if (refusal == RefusedSoft) {
        if (resident)
            resident->cancelFeedingAnimators();
        playIdleAnimation();
    }
}

void FeedingScreen::queueFeed(const char* creaturePath, GUIButton* option)
{
    if (!isAcceptedCreatureKey(creaturePath))
        return;
    const std::string creature = creaturePath;
    if (option && heldCount(creature.c_str()) == 0)
        return;

    float duration = kFlightSeconds;
    if (ChangeLimbsScreen::getInstance()) {
        BlorvinObject* resident = getResident();
        if (m_selectedPart != kNoPart && resident && resident->isPartTransformedTo(m_selectedPart, creature.c_str())) {
            // That limb already is this creature's: the choice only lets the limb go.
            clearSelectedPart();
            return;
        }
        duration = 0.0f; // applied at once, without a flight
    }

    // What leaves the inventory is the option's key; read it before the flight may change
    // the option.
    std::string consumed = creature;
    if (option && hasInventory())
        consumed = option->getData();

    m_saveNeeded = true;
    auto item = std::make_unique<FeedItem>();
    item->creature = creature;
    item->option.reset(option);
    item->duration = duration;
    item->animated = duration > 0.0f;
    item->eating = true;
    if (DefinitionCache* definitions = feedingDefinitions()) {
        Definition* definition = definitions->get(creature);
        if (definition && definition->attributes && definition->attributes->existsAttribute("CrySoundEvent"))
            item->crySoundEvent = definition->attributes->getAttributeAsString("CrySoundEvent").c_str();
    }
    startFeedItem(std::move(item));
    ++m_queuedFeedCount;
    consumeCreature(consumed.c_str());
}

void FeedingScreen::consumeCreature(const char* creaturePath)
{
    if (!isAcceptedCreatureKey(creaturePath))
        return;
    const std::string creature = creaturePath;
    if (!ExperimentScreen::getInstance()) {
        if (isSelectLimbAvailable()) {
            // The creature waits for its limb: it leaves the inventory only when one is confirmed.
            openLimbSelection(creature.c_str());
            return;
        }
        takeCreatureFromInventory(creature.c_str());
    }
    applyFeeding(creature.c_str());
}

void FeedingScreen::applyFeeding(const char* creaturePath)
{
    const std::string creature = creaturePath ? creaturePath : "";
    BlorvinObject* resident = getResident();
    if (m_selectedPart != kNoPart) {
        if (resident)
            resident->setNextFeedPart(m_selectedPart);
        clearSelectedPart();
    }
    const ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    const bool experiment = ExperimentScreen::getInstance() != nullptr;
    const bool counted = !(limbs && limbs->isSelectMode()) && !experiment;
    if (!experiment && resident && !isUserLevelPlayed())
        if (QuestManager* quests = feedingQuests())
            quests->updateCharacterQuests(resident->getName(), creature.c_str());
    // The quests may have run handlers: ask for the resident again.
    if ((resident = getResident())) {
        const irr::core::stringc name = resident->getName();
        resident->feed(creature.c_str(), counted, !experiment);
        resident->setLookAtTarget(nullptr);
        // The experiment moves no quest itself; level scripts hear that a creature he ate
        // before was tried on him again ("Experiment_" + his name).
        if (experiment)
            sendNamedEvent((irr::core::stringc(kExperimentEventPrefix) + name).c_str());
    }
    if (m_queuedFeedCount > 0)
        --m_queuedFeedCount;
}

void FeedingScreen::applyFeedingToSelectedLimb(const char* creaturePath)
{
    BlorvinObject* resident = getResident();
    const int slot = m_selectedPart;
    std::string previous;
    if (resident && slot != kNoPart && !resident->isFullyTransformed() && resident->isPartTransformed(slot))
        previous = resident->getPartDefinition(slot).c_str();

    applyFeeding(creaturePath);

    // The creature part that was there moves to a free neighbour, at once.
    resident = getResident();
    if (!previous.empty() && resident) {
        const irr::s32 relocated = resident->getSubstitutePart(slot);
        if (relocated != -1) {
            resident->setNextFeedPart(relocated);
            resident->feed(previous.c_str(), false, false);
        }
    }
    clearSelectedPart();
    parkMarkerCursor();
}

void FeedingScreen::returnLastCreature()
{
    if (m_queuedFeedCount > 0)
        --m_queuedFeedCount;
    GUIButton* option = m_lastChosenOption.get();
    if (!option)
        return;
    // Nothing goes back into the inventory: a creature waiting for its limb never left it.
    auto item = std::make_unique<FeedItem>();
    item->creature = option->getName() ? option->getName() : "";
    item->option.reset(option);
    item->duration = kFlightSeconds;
    item->animated = true;
    item->eating = false;
    startFeedItem(std::move(item));
}

void FeedingScreen::openLimbSelection(const char* creaturePath)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens)
        return;
    GUIElementHandle<FeedingScreen> self(this);
    auto* limbs = new ChangeLimbsScreen(this, Environment, getResident(), creaturePath, true);
    limbs->setSelectMode(true);
    limbs->setIntroDuration(1.0f);
    screens->pushScreen(limbs, this);
    limbs->drop(); // the stack and the GUI hold it
    if (!self.get())
        return;
    enterLimbView();
    moveCameraToFeeding();
}

void FeedingScreen::openExperiment()
{
    BlorvinObject* resident = getResident();
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens || !resident || !isShown() || ExperimentScreen::getInstance() || isFoodAnimating()
        || !resident->hasAnyTransformedPart() || !isExperimentAvailable())
        return;
    resident->setLookAtTarget(getFeedingCamera());
    playIdleAnimation();
    enterLimbView();
    if (!(resident = getResident()))
        return;
    auto* experiment = new ExperimentScreen(this, Environment, resident, true);
    screens->pushScreen(experiment, this);
    experiment->drop(); // the stack and the GUI hold it
}

void FeedingScreen::toggleRandomize()
{
    if (!isShown() || m_questCompleteLock)
        return;
    m_randomizeToggle = !m_randomizeToggle;
    // Switched on, every transformed part is drawn again from the creatures the resident has
    // eaten, and level scripts hear of it ("Randomize_" + his name); switched off, the parts
    // stay as they are.
    if (BlorvinObject* resident = getResident(); resident && m_randomizeToggle) {
        const irr::core::stringc name = resident->getName();
        resident->randomiseFromHistory(false);
        sendNamedEvent((irr::core::stringc(kRandomizeEventPrefix) + name).c_str());
    }
    m_saveNeeded = true;
}

bool isRandomizerAvailable() { return holdsManyCreatures() || isQuestUnderway(FQ_Randomizer); }
bool isSelectLimbAvailable() { return isQuestUnderway(FQ_SelectLimb); }
bool isExperimentAvailable() { return holdsManyCreatures() || isQuestUnderway(FQ_Experiment); }
bool isLegTransformAvailable() { return holdsManyCreatures() || isQuestUnderway(FQ_TransformLeg); }

void resetFeedingQuestNames()
{
    for (FeedingQuestName& entry : s_questNames) {
        entry.name = "";
        entry.loaded = false;
    }
}
