#include "hud/dialogue/GUIDialogue.h"

#include "characters/CharacterObject.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "hud/dialogue/ListedNames.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "triggers/DialogueResponse.h"

#include <cstring>

using namespace irr;

std::vector<s32> interviewLineIds;
core::stringc interviewCollection;

namespace {

constexpr s32 kChoiceOptionCount = 5;
// Lines started from within a line's start (jump lines and their voices), deepest allowed.
constexpr s32 kMaxStartDepth = 16;
s32 startDepth = 0;

bool isUserLevel()
{
    const SceneServices& services = sceneServices();
    return services.isUserLevel && services.isUserLevel();
}

SaveManager* dialogueSaves()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

// The read marks, scanned flags and quest parts belong to the story's own levels: a
// user-made level changes none of them.
SaveManager* writableSaves() { return isUserLevel() ? nullptr : dialogueSaves(); }

QuestManager* dialogueQuests()
{
    const PlayerServices& services = playerServices();
    return services.getQuestManager ? services.getQuestManager() : nullptr;
}

// A non-empty quest condition that the quest manager finds met; false without quests.
bool questConditionMet(const core::stringc& name)
{
    if (name.empty())
        return false;
    QuestManager* quests = dialogueQuests();
    return quests && quests->isQuestConditionMet(name.c_str());
}

const std::vector<SceneObject*>* levelCharacters()
{
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    return registry ? &registry->getKindList(LevelObjectRegistry::Characters) : nullptr;
}

CharacterObject* asCharacter(scene::ISceneNode* node)
{
    return dynamic_cast<CharacterObject*>(sceneObjectCast(node, SOT_CHARACTER));
}

// The scene object a voice belongs to: its speaker when it found one, else the nearest scene
// object above it (a character's voice is its child).
SceneObject* attachedObject(SoundObject* sound)
{
    if (!sound)
        return nullptr;
    if (VoiceSpeaker* speaker = sound->getSpeaker())
        if (SceneObject* object = speaker->getVoiceSpeakerObject())
            return object;
    for (scene::ISceneNode* node = sound->getParent(); node; node = node->getParent())
        if (SceneObject* object = isSceneObjectType(node))
            return object;
    return nullptr;
}

BlorvinObject* asResident(SceneObject* object)
{
    return dynamic_cast<BlorvinObject*>(sceneObjectCast(object, SOT_BLORVIN));
}

bool nameIs(const c8* name, const c8* part, u32 length)
{
    return name && std::strlen(name) == length && std::strncmp(name, part, length) == 0;
}

// The choice box reports the player's pick to the one dialogue screen. The box closes itself
// after this, so the dialogue forgets it first: a line started by the pick may open a new one.
void onDialogueBoxChoice(const DialogBoxOption* option, DialogBox* box)
{
    GUIDialogue* dialogue = GUIDialogue::instance;
    if (!dialogue)
        return;
    dialogue->onScreenPopped(box);
    dialogue->onChoiceSelected(option);
}

} // namespace

// ---- choices ------------------------------------------------------------------------------------

void GUIDialogue::showChoices(const SubtitleEntry& source, SoundObject* sound)
{
    // The entry may be a line record that the steps below overwrite.
    const SubtitleEntry entry = source;
    if (m_subtitlePanel)
        m_subtitlePanel->setVisible(false);

    SceneObject* attached = attachedObject(sound);
    BlorvinObject* resident = asResident(attached);
    const bool eatRefused = resident && entry.isEat && !resident->canOfferFeeding();
    const core::stringw* texts[kChoiceOptionCount] = {&entry.option0, &entry.option1, &entry.option2, &entry.option3,
                                                      &entry.option4};
    std::vector<DialogBoxOption> options;
    options.reserve(kChoiceOptionCount);
    for (s32 k = 0; k < kChoiceOptionCount; ++k) {
        const core::stringw& text = *texts[k];
        if (k == 0 ? eatRefused : text.size() < 2)
            continue;
        DialogBoxOption option;
        option.text = text;
        fillOption(option, entry);
        const size_t position = static_cast<size_t>(k);
        if (position < entry.nextIds.size())
            option.value = entry.nextIds[position];
        else if (!entry.nextIds.empty() && !entry.allowBack)
            option.value = entry.nextIds.front();
        else
            option.value = 0;
        options.push_back(option);
    }

    m_mainLine.entry = entry;
    // A voice still held for an earlier box lets its speaker go before another one is held.
    if (m_choiceSound.get() != static_cast<SceneObject*>(sound))
        releaseChoiceSound();
    m_choiceSound.set(sound);

    ScreenManager* screens = ScreenManager::getInstance();
    if (m_choiceBox && m_choiceBox->isOpening()) {
        // The box numbers the options it is made with; appended ones continue the count.
        s32 index = static_cast<s32>(m_choiceBox->getOptions().size());
        for (DialogBoxOption& option : options)
            option.index = index++;
        m_choiceBox->appendOptions(options);
    } else {
        // A box already shown goes before the new one opens: left open it would keep its
        // hold on the controls after the line ends (only the newer box is popped there).
        if (m_choiceBox) {
            DialogBox* shown = m_choiceBox;
            m_choiceBox = nullptr;
            if (screens)
                screens->popScreen(shown, true);
        }
        auto* box = new DialogBox(this, Environment, entry.speakerText.c_str(), options, DialogBoxMode::Choice, false);
        box->optionChosenEvent.addHandler(Callback<const DialogBoxOption*, DialogBox*>(&onDialogueBoxChoice),
                                          &m_handlerLinks);
        box->setBackEnabled(entry.allowBack);
        box->setID(-1);
        if (m_subtitlePanel) {
            // The panel's place stays marked behind the box while the box is up.
            auto* ring = new GUIImage(Environment, nullptr, -1, m_subtitlePanel->getRelativePosition());
            ring->setName("ChoiceFocusRing");
            ring->setSubElement(true);
            ring->setPointerInteractive(false);
            ring->setColor(m_subtitlePanel->getColor());
            ring->setImage(m_subtitlePanel->getImage());
            addChildAtBack(ring);
            box->setFocusRing(ring);
            ring->drop();
        }
        m_choiceBox = box;
        if (screens)
            screens->pushScreen(box, nullptr);
        // The stack holds it from here; without a screen manager the GUI root does.
        box->drop();
    }

    if (sound) {
        sound->setChoiceHold(true);
        sound->setEnabled(true);
        SoundManager* soundManager = SoundManager::getInstance();
        if (soundManager && sound->getVoiceoverTrack()[0])
            if (SoundObject* voice = soundManager->findRegisteredSoundObject(sound->getVoiceoverTrack())) {
                voice->stop(false);
                voice->setLineTimerToLimit();
            }
        m_choiceResident.set(resident);
    }
    if (m_subtitleText)
        m_subtitleText->setText(entry.text.c_str());
    FloatTween& timer = m_mainLine.lineTimer;
    timer.value = timer.from = timer.to = timer.previous = 0.f;
    timer.elapsed = timer.delay = timer.delayElapsed = 0.f;
    timer.duration = -1.f;
    timer.ease = 0;
}

void GUIDialogue::fillOption(DialogBoxOption& option, const SubtitleEntry& entry)
{
    option.detailText = entry.speakerText;
    option.key = entry.collection.c_str();
    option.targetId = entry.id;
    option.value = entry.nextIds.empty() ? 0 : entry.nextIds.front();
    option.isBackOption = entry.isBack;
    // Every answer starts as not yet taken; "On Player Input" marks the ones it handles.
    option.used = false;
}

void GUIDialogue::onChoiceSelected(const DialogBoxOption* option)
{
    FloatTween& controls = m_controlsTimer;
    controls.value = controls.from = controls.previous = 0.f;
    controls.to = 1.f;
    controls.duration = 0.5f;
    controls.elapsed = controls.delay = controls.delayElapsed = 0.f;
    controls.ease = 0;

    if (m_mainLine.entry.isChoiceLine())
        m_mainLine.entry.id = 0;
    if (auto* sound = dynamic_cast<SoundObject*>(m_choiceSound.get())) {
        sound->setChoiceHold(false);
        sound->setEnabled(false);
    }
    // The box's own back pick without a default comes as an option of index -1: no answer.
    if (!option || option->index < 0)
        return;

    // The option lives in the box, which the lines started below may change: keep copies.
    const core::stringc collection = option->key.c_str();
    const s32 lineId = option->targetId;
    const s32 nextId = option->value;
    const s32 optionIndex = option->index;

    if (SubtitleEntry* chosen = findSubtitle(collection.c_str(), lineId)) {
        const SubtitleEntry chosenCopy = *chosen;
        if (nextId != 0) {
            const SubtitleEntry* next = nullptr;
            if (nextId == kNextIdQuest || nextId == kNextIdChat)
                next = findQuestOrChatLine(chosenCopy.character.c_str(), nextId == kNextIdQuest, false);
            else
                next = findSubtitle(collection.c_str(), nextId);
            if (next)
                startLineOnSpeaker(next, nullptr);
        }
        applyAfterSelection(chosenCopy);
    }
    if (SaveManager* saves = writableSaves())
        saves->markDialogueLinePlayed(collection.c_str(), lineId, true);
    reportDialogueResponse(collection.c_str(), lineId, optionIndex);
}

bool GUIDialogue::hasChoiceFor(s32 lineId, const c8* collection) const
{
    return m_choiceBox && m_choiceBox->hasOptionFor(lineId, collection ? collection : "");
}

void GUIDialogue::markOptionUsed(const c8* collection, s32 lineId, s32 optionIndex)
{
    if (m_choiceBox)
        m_choiceBox->markOptionUsed(collection ? collection : "", lineId, optionIndex);
}

// ---- hiding and unhiding --------------------------------------------------------------------------

void GUIDialogue::applyAfterSelection(const SubtitleEntry& line)
{
    const core::stringc& collection = line.collection;
    for (s32 id : line.afterSelectionUnhide) {
        SubtitleEntry* target = id != 0 ? findSubtitle(collection.c_str(), id) : nullptr;
        if (!target)
            continue;
        // A gate without a quest named holds nothing back.
        if (target->allowUnHideOnQuestConditionMet.empty() || target->unHideOnQuestConditionMet.empty()
            || questConditionMet(target->unHideOnQuestConditionMet))
            target->hidden = false;
        if (questConditionMet(target->hideOnQuestConditionMet))
            target->hidden = true;
    }
    for (s32 id : line.afterSelectionHide)
        if (SubtitleEntry* target = id != 0 ? findSubtitle(collection.c_str(), id) : nullptr)
            target->hidden = true;
}

void GUIDialogue::updateHiddenState(SubtitleEntry& entry)
{
    if (entry.hidden) {
        if (questConditionMet(entry.unHideOnQuestConditionMet))
            entry.hidden = false;
    } else if (!entry.hideIfRead.empty()) {
        const SaveManager* saves = dialogueSaves();
        bool allRead = saves != nullptr;
        for (s32 id : entry.hideIfRead)
            if (allRead && id != 0)
                allRead = saves->isDialogueLinePlayed(entry.collection.c_str(), id);
        if (allRead)
            entry.hidden = true;
    }
    if (questConditionMet(entry.hideOnQuestConditionMet))
        entry.hidden = true;
}

// ---- jumps --------------------------------------------------------------------------------------

void GUIDialogue::followJump(const SubtitleEntry& entry)
{
    // The entry may be a line record that ending or starting lines clears.
    const core::stringc collection = entry.collection;
    const std::vector<s32> nextIds = entry.nextIds;
    if (!entry.style.empty()) {
        if (entry.style != "Interview")
            return;
        logMessage("New dialogue requested is for journal interview.");
        ScreenManager* screens = ScreenManager::getInstance();
        if (screens && !screens->hasJournalScreen()) {
            logMessage("Opening journal for interview.");
            for (s32 id : nextIds)
                if (SubtitleEntry* line = id != 0 ? findSubtitle(collection.c_str(), id) : nullptr)
                    updateHiddenState(*line);
            interviewLineIds = nextIds;
            interviewCollection = collection;
            screens->openJournal(1);
        }
        clearBackgroundLines();
        endLine();
        return;
    }
    for (s32 id : nextIds)
        if (const SubtitleEntry* line = id != 0 ? findSubtitle(collection.c_str(), id) : nullptr)
            startLineOnSpeaker(line, nullptr);
}

// ---- a line on its speaker ------------------------------------------------------------------------

void GUIDialogue::startLineOnSpeaker(const SubtitleEntry* source, scene::ISceneNode* positionObject)
{
    if (!source)
        return;
    // A voice that starts at once comes back through startLine, whose jump lines start lines
    // here again: jump lines that lead to each other would never return.
    if (startDepth >= kMaxStartDepth) {
        logFormat("Warning: dialogue line %d of \"%s\" starts lines in a loop; it is not started.", source->id,
                  source->collection.c_str());
        return;
    }
    struct DepthScope
    {
        DepthScope() { ++startDepth; }
        ~DepthScope() { --startDepth; }
    } depth;
    // The entry may be a line record that the voice's start overwrites.
    const SubtitleEntry entry = *source;
    const core::stringc name = entry.characterName();

    CharacterObject* speaker = nullptr;
    if (const std::vector<SceneObject*>* characters = levelCharacters())
        for (SceneObject* object : *characters)
            if (CharacterObject* character = asCharacter(object); character && name == character->getName()) {
                speaker = character;
                break;
            }

    SceneObject* player = hudServices().getPlayer ? hudServices().getPlayer(0) : nullptr;
    if (entry.useTriggerForPosition) {
        if (name.findFirst('@') >= 0) {
            ObjectReference reference(name);
            scene::ISceneNode* context = positionObject ? positionObject : player;
            if (!context)
                if (const std::vector<SceneObject*>* characters = levelCharacters(); characters && !characters->empty())
                    context = characters->front();
            if (SceneObject* named = context ? reference.resolve(context, 0) : nullptr)
                positionObject = named;
        }
        if (positionObject) {
            positionObject->updateAbsolutePosition();
            m_voicePosition = positionObject->getAbsolutePosition();
            m_hasVoicePosition = true;
        }
    }
    if (!speaker)
        speaker = asCharacter(player);
    if (!speaker)
        return;

    auto* voice = dynamic_cast<SoundObject*>(speaker->getVoiceSound());
    if (voice) {
        voice->setFocusSpeaker(entry.focusTarget);
        voice->setChoiceHold(false);
    }
    if (!entry.faceSpeaker.empty())
        if (const std::vector<SceneObject*>* characters = levelCharacters())
            forEachListedName(entry.faceSpeaker, [&](const c8* part, u32 length) {
                for (SceneObject* object : *characters)
                    if (CharacterObject* character = asCharacter(object); character && character != speaker
                                                                          && !character->isTalking()
                                                                          && nameIs(character->getName(), part, length))
                        character->setVoiceTarget(speaker);
            });
    if (SaveManager* saves = writableSaves()) {
        const core::stringc definition = speaker->getDefinitionPath();
        if (!definition.empty())
            saves->setScanned(definition.c_str(), true);
    }
    if (!entry.stoppedAnimation.empty())
        speaker->setStateAnimationByString(1, entry.stoppedAnimation, false);

    // The speaker is held across the voice's start, which runs the dialogue's own line start.
    SceneObjectHandle heldSpeaker(speaker);
    speaker->playVoiceLine(&entry);
    if (!entry.nextIds.empty() && !entry.isChoiceLine() && !entry.isJump)
        if (auto* still = static_cast<CharacterObject*>(heldSpeaker.get()))
            still->setPendingDialogue(entry.collection.c_str(), entry.nextIds);
}
