// The Game's part of quests, achievements and collectible ties: making them, wiring them to
// the level flow, the saves and the services that reach them from below, and letting go.

#include "app/Game.h"
#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/platform/EpicPlatform.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/Challenges.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/QuestManager.h"
#include "gameplay/TieRegistry.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "levels/CreatureList.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerServices.h"

namespace {

// Asks for the language's version of the path at each call, so the answer follows whatever
// language manager exists at that moment. Without one the path comes back unchanged.
std::string localized(const char* path)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? std::string(language->localizePath(path).c_str()) : std::string(path);
}

} // namespace

// Builds the three objects, then hands out callbacks in both directions: what quests and
// challenges ask of the Game, and what the level flow and the triggers ask of them. The callbacks
// capture the Game and read its members when called, so a manager made later is picked up. The
// level manager is used here without a test and must exist. Whatever is registered outside the
// three objects has to be undone in releaseProgress.
void Game::createProgress()
{
    // The challenges come first, while there is no quest manager to give them; setQuestManager
    // below supplies it. Both work on the level manager's one definition cache.
    m_challenges = std::make_unique<Challenges>(m_saveManager.get(), nullptr, m_levelManager->getDefinitionCache());
    m_tieRegistry = std::make_unique<TieRegistry>();
    m_questManager = std::make_unique<QuestManager>(m_saveManager.get(), m_levelManager->getDefinitionCache());
    m_challenges->setQuestManager(m_questManager.get());

    // Shared by the quest and the challenge services, so both get the same answer; without a level
    // manager it is false.
    auto isUserLevel = [this] { return m_levelManager && m_levelManager->isUserLevel(); };
    // The feeding screen answers through the menus' FeedingServices (none before they register).
    // The HUD's quest rows and news join once the screen manager makes the HUD (the HUD wiring
    // sets services().hud).
    QuestServices& quests = m_questManager->services();
    // The services are fetched inside each call, not captured here, so a feeding screen that
    // registers later is still found. An unset function counts as not visible.
    quests.isFeedingScreenVisible = [] {
        const FeedingServices& feeding = feedingServices();
        return feeding.isFeedingScreenVisible && feeding.isFeedingScreenVisible();
    };
    quests.getFeedingQuestProgress = [] {
        const FeedingServices& feeding = feedingServices();
        return feeding.getQuestProgress && feeding.getQuestProgress();
    };
    quests.setFeedingQuestProgress = [] {
        if (const FeedingServices& feeding = feedingServices(); feeding.setQuestProgress)
            feeding.setQuestProgress();
    };
    // The level's residents, in the registry's order.
    quests.listResidents = [this](std::vector<QuestResident*>& out) {
        // Emptied before the registry is looked up, so a caller without a level gets an empty list
        // and not the last one's residents.
        out.clear();
        const LevelObjectRegistry* registry = m_levelManager ? m_levelManager->getObjectRegistry() : nullptr;
        if (!registry)
            return;
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Residents))
            if (BlorvinObject* resident = asBlorvin(object))
                out.push_back(resident);
    };
    quests.isUIVisible = [this] { return m_screenManager && m_screenManager->isUIVisible(); };
    quests.playSound = [this](int soundId) {
        if (m_soundManager)
            m_soundManager->playSound(soundId);
    };
    quests.queueSave = [this] {
        if (m_levelManager)
            m_levelManager->queueSave();
    };
    // Only a resident answers a quest: another character of that name is no quest-giver.
    quests.findCharacterByName = [this](const char* name) -> QuestResident* {
        LevelObjectRegistry* registry = m_levelManager ? m_levelManager->getObjectRegistry() : nullptr;
        SceneObject* character = registry ? registry->findCharacterByName(name) : nullptr;
        // The type id test accepts SOT_BLORVIN and the types derived from it; a character of
        // another type gives null, just as an unknown name does.
        if (!character || !isTypeDerived(character->getTypeId(), SOT_BLORVIN))
            return nullptr;
        // SceneObject and QuestResident are separate bases of the resident, so the pointer has to
        // be converted at run time; a plain reinterpretation could point at the wrong part of the
        // object.
        return dynamic_cast<QuestResident*>(character);
    };
    quests.isRuntimeActive = [] { return runState().runtimeActive; };
    quests.isMainMenuLevel = [this] { return m_levelManager && m_levelManager->isMainMenuLevel(); };
    quests.isTestLevel = [this] { return m_levelManager && m_levelManager->isTestLevel(); };
    quests.isUserLevel = isUserLevel;
    // The way back from quests to challenges, which themselves hold the quest manager.
    quests.checkChallenges = [this](int category) {
        if (m_challenges)
            m_challenges->checkCategory(category);
    };
    ChallengeServices& challenges = m_challenges->services();
    challenges.getLevelPath = [this] { return m_levelManager ? m_levelManager->getLevelPath() : irr::core::stringc(); };
    challenges.isUserLevel = isUserLevel;
    // Signed in, the online platform shows its own popup; otherwise the HUD shows the name of
    // an achievement earned here.
    challenges.showLocalUnlock = [this](const Achievement& achievement) {
        // The cast gives null both for no platform and for a platform of another kind, so these
        // cases fall through to the HUD popup, as does an online platform that is not signed in.
        const auto* online = dynamic_cast<const EpicPlatform*>(m_platform.get());
        if (online && online->isSignedIn())
            return;
        if (GUIHud::instance)
            GUIHud::instance->showAchievementPopup(achievement.name.c_str());
    };
    // The loaded level's creatures with the tag, and how many of them are caught.
    challenges.countTaggedCreatures = [this](const char* tag, int& total, int& captured) {
        // Set before any early return, so no level, a null tag or an empty tag reads as 0 of 0.
        total = 0;
        captured = 0;
        const LevelObjectRegistry* registry = m_levelManager ? m_levelManager->getObjectRegistry() : nullptr;
        if (!registry || !tag || !*tag)
            return;
        const irr::s32 tagId = getTagId(tag);
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Creatures)) {
            const MunchkitsObject* creature = asMunchkits(object);
            if (!creature || !creature->hasTag(tagId))
                continue;
            // The total includes the caught ones: three creatures with the tag, one of them
            // caught, give total 3 and captured 1.
            ++total;
            captured += creature->isCaptured() ? 1 : 0;
        }
    };

    LevelHooks& hooks = m_levelManager->hooks();
    // The order matters: loading the challenges clears their flags, so the platform's states are
    // put back straight after, and the objective display is refreshed only once the quests are
    // loaded.
    hooks.loadProgressConfig = [this] {
        m_challenges->load(localized(Challenges::kChallengesPath).c_str());
        syncAchievementStates();
        m_tieRegistry->load(localized(TieRegistry::kCollectPath).c_str());
        m_questManager->load(localized(QuestManager::kQuestFilePath).c_str());
        m_questManager->updateObjectiveDisplay();
    };
    hooks.updateProgress = [this] { m_questManager->update(); };
    // The saved states come back before the level's objects ask for them.
    m_levelManager->beforeLoad.addHandler(m_questManager.get(), &QuestManager::importFromSave);
    // Handlers are registered as a pair of object and method; releaseProgress must name the same
    // pairs to remove them.
    m_levelManager->afterLoad.addHandler(m_questManager.get(), &QuestManager::onLevelLoaded);
    // The platform may learn the player's achievements only after start-up.
    m_levelManager->afterLoad.addHandler(this, &Game::syncAchievementStates);

    TriggerServices& triggers = triggerServices();
    // The quest and achievement callbacks from here on use their managers without a null test.
    // They rely on releaseProgress emptying them before those managers are destroyed.
    triggers.findQuestIndex = [this](const irr::c8* name) { return m_questManager->findQuestIndex(name); };
    triggers.getQuestState = [this](irr::s32 index) {
        // An index outside the list answers -1: with five quests, 0 to 4 reach the quest manager,
        // while -1 and 5 do not.
        return index >= 0 && index < m_questManager->getQuestCount() ? m_questManager->getQuestStateAt(index) : -1;
    };
    triggers.getQuestPartState = [this](irr::s32 index, irr::s32 stage) {
        return m_questManager->getPartStateAt(index, stage);
    };
    // Level scripting's request has the same fields; it lives below the quests, so it is copied.
    auto toRequest = [](const QuestChange& change) {
        QuestChangeRequest request;
        request.state = change.state;
        request.questName = change.questName;
        request.questIndex = change.questIndex;
        request.partName = change.partName;
        request.partIndex = change.partIndex;
        request.changeSilently = change.changeSilently;
        request.redisplayUI = change.redisplayUI;
        request.forcePin = change.forcePin;
        return request;
    };
    triggers.setQuestState = [this, toRequest](const QuestChange& change) {
        // The second argument tells the two callbacks apart: false changes the quest itself, true
        // one of its parts.
        m_questManager->changeQuest(toRequest(change), false);
    };
    triggers.setQuestPartState = [this, toRequest](const QuestChange& change) {
        m_questManager->changeQuest(toRequest(change), true);
    };
    triggers.listQuestNames = [this](std::vector<irr::core::stringc>& names) {
        // The quest manager fills an engine array while the triggers take a standard vector, so
        // the names are copied over, replacing whatever the caller's list held.
        irr::core::array<irr::core::stringc> listed;
        m_questManager->listQuestNames(listed);
        names.clear();
        for (irr::u32 i = 0; i < listed.size(); ++i)
            names.push_back(listed[i]);
    };
    triggers.unlockAchievement = [this](const irr::c8* id) { m_challenges->unlockAchievement(id ? id : ""); };
    triggers.getAchievementIds = [this] { return m_challenges->getAchievementIds(); };
    triggers.describeAchievement = [this](const irr::c8* id, irr::core::stringw& name,
                                          irr::core::stringw& description) {
        // A null id is looked up as the empty string. When nothing is found, name and description
        // keep what the caller had in them.
        const Achievement* achievement = m_challenges->findAchievement(id ? id : "");
        if (!achievement)
            return false;
        name = achievement->name;
        description = achievement->description;
        return true;
    };
    levelInfoServices().countCompletedQuests = [this](const irr::c8* namePart) {
        return m_questManager->countCompletedQuestsNamed(namePart);
    };
}

// Loading the challenges forgets their unlocked and hidden flags; the platform knows them.
void Game::syncAchievementStates()
{
    // Runs after each progress load and again after each level load; with either side absent it
    // does nothing.
    if (m_platform && m_challenges)
        m_platform->syncAchievementStates(m_challenges.get());
}

// The callback tests for the challenges at each call, and releaseProgress puts a hook that does
// nothing back in its place.
void Game::connectProgressToSaves()
{
    // The save manager's start-up leaves a hook that does nothing; the checks take its place.
    sceneServices().rerunChallengeChecks = [this](irr::s32 category) {
        if (m_challenges)
            m_challenges->checkCategory(category);
    };
}

// The ties are counted anew at each call, so the challenges get the current number.
void Game::pushChallengeStats()
{
    if (m_challenges && m_tieRegistry)
        m_challenges->syncSaveStats(m_tieRegistry->countCollected());
}

// Goes through the creature definitions in their listed order and skips those not caught, without
// attributes, or without a permitted sticker path. The result can therefore be shorter than the
// number caught, and is empty without a definition cache or a save manager.
std::vector<std::string> Game::caughtStickerPaths() const
{
    std::vector<std::string> paths;
    DefinitionCache* definitions = m_levelManager ? m_levelManager->getDefinitionCache() : nullptr;
    if (!definitions || !m_saveManager)
        return paths;
    irr::core::array<irr::core::stringc> creatures;
    listCreatureDefinitions(*definitions, creatures);
    for (irr::u32 i = 0; i < creatures.size(); ++i) {
        if (!m_saveManager->isCaptured(creatures[i].c_str()))
            continue;
        const Definition* definition = definitions->get(creatures[i]);
        if (!definition || !definition->attributes)
            continue;
        irr::core::stringc sticker = definition->attributes->getAttributeAsString("StickerPath");
        // The path comes from content data, so it has to pass the content path check before it is
        // used; the creature and attribute names go along with it.
        if (sticker.empty() || !isAllowedContentPath(sticker.c_str(), creatures[i].c_str(), "StickerPath"))
            continue;
        if (const irr::s32 dot = sticker.findLast('.'); dot >= 0) {
            // The suffix goes in front of the last dot: "stickers/a.png" has it at 10, so
            // "stickers/a" + "_256x256" + ".png" is tried. A path with no dot is kept as it is.
            const irr::core::stringc small =
                sticker.subString(0, dot) + "_256x256" + sticker.subString(dot, sticker.size() - dot);
            if (fileExists(small))
                sticker = small;
        }
        paths.emplace_back(sticker.c_str());
    }
    return paths;
}

// Takes back what createProgress and connectProgressToSaves registered, and only then destroys the
// objects. The service tables are reached through global functions and outlive these objects, so a
// callback left behind would use a manager that is gone.
void Game::releaseProgress()
{
    TriggerServices& triggers = triggerServices();
    triggers.findQuestIndex = nullptr;
    triggers.getQuestState = nullptr;
    triggers.getQuestPartState = nullptr;
    triggers.setQuestState = nullptr;
    triggers.setQuestPartState = nullptr;
    triggers.listQuestNames = nullptr;
    triggers.unlockAchievement = nullptr;
    triggers.getAchievementIds = nullptr;
    triggers.describeAchievement = nullptr;
    levelInfoServices().countCompletedQuests = nullptr;
    // Replaced by an empty action instead of null, so a caller that does not test the hook can
    // still call it. A hook that was never set stays unset.
    if (sceneServices().rerunChallengeChecks)
        sceneServices().rerunChallengeChecks = [](irr::s32) {};
    if (m_levelManager) {
        LevelHooks& hooks = m_levelManager->hooks();
        hooks.loadProgressConfig = nullptr;
        hooks.updateProgress = nullptr;
        // The Game's own handler goes whether or not a quest manager exists; the two below need
        // its pointer to be found, so they are removed before the reset.
        m_levelManager->afterLoad.removeHandler(this, &Game::syncAchievementStates);
        if (m_questManager) {
            m_levelManager->beforeLoad.removeHandler(m_questManager.get(), &QuestManager::importFromSave);
            m_levelManager->afterLoad.removeHandler(m_questManager.get(), &QuestManager::onLevelLoaded);
        }
    }
    // The reverse of the order of making: the challenges are still there while the quest manager
    // goes, so its checkChallenges callback has a valid target until the end.
    m_questManager.reset();
    m_tieRegistry.reset();
    m_challenges.reset();
}
