// What the sound asks of the game: the listener's camera, the pause, rumble, occlusion rays,
// and what voices ask of the level.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "physics/PhysicsManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "sound/AudioOcclusion.h"
#include "sound/SoundServices.h"
#include "sound/VoiceSpeaker.h"
#include "triggers/TriggerObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstring>

namespace {

// Looks the ScreenManager up on each call, so no callback keeps a pointer to it. Null covers both
// a missing manager and a missing dialogue screen, which leaves the callers below one pointer to
// test.
DialogueScreenInterface* dialogueScreen()
{
    ScreenManager* screens = ScreenManager::getInstance();
    return screens ? screens->getDialogue() : nullptr;
}

} // namespace

// Fills the voice, trigger and dialogue callbacks; Game::connectSoundServices sets other members
// of the same table, so the two may run in either order. Several lambdas hold game by reference,
// so it must outlive their last call.
void connectSoundWiring(Game& game)
{
    SoundServices& sound = soundServices();

    // A voice's speaker and its cues' characters, by name among the living characters.
    sound.findCharacterByName = [](const irr::c8* name) -> VoiceSpeaker* {
        // An empty name is refused here, otherwise strcmp would match it to the first character
        // without a name.
        if (!name || !*name)
            return nullptr;
        // The first match in list order wins and case counts. A character that has the name but is
        // no VoiceSpeaker does not end the search, so a later namesake can still be found.
        for (CharacterObject* character : CharacterObject::allCharacters())
            if (std::strcmp(character->getName(), name) == 0)
                if (auto* speaker = dynamic_cast<VoiceSpeaker*>(character))
                    return speaker;
        return nullptr;
    };
    // A cue's trigger runs at once; the trigger's own firing holds the depth guard, so a cue
    // that sets off a chain of triggers stops where any other chain would.
    sound.runTrigger = [](irr::scene::ISceneNode* context, const irr::c8* reference) {
        if (!context || !reference || !*reference)
            return false;
        ObjectReference named(reference);
        // The static_cast checks nothing at run time: it relies on SOT_TRIGGER limiting the lookup
        // to trigger objects.
        auto* trigger = static_cast<TriggerObject*>(resolveObjectReferenceQuiet(context, named, SOT_TRIGGER));
        if (!trigger)
            return false;
        trigger->runTrigger();
        // True says that the reference led to a trigger and runTrigger was called, not that its
        // actions took effect.
        return true;
    };
    sound.hasPlayer = [&game] { return game.getPlayer(0) != nullptr; };
    sound.isTimeScaleOverride = [&game] { return game.isDebugTimeScaleActive(); };
    sound.isMenuCovering = [&game] { return game.isMenuCoveringGame(); };
    sound.getDialogueTextSetting = [&game] {
        Settings* settings = game.getSettings();
        return settings ? settings->getInt("Game_DialogueText") : 0;
    };

    // The dialogue screen, through the running game's ScreenManager: without one (or without
    // its dialogue screen) no line shows, no choice is offered and voices play unsubtitled.
    sound.startDialogueLine = [](SoundObject* voice, irr::s32 id, bool audible) {
        // The argument order changes here: the service takes the voice first, the screen takes the
        // line id first.
        if (ScreenManager* screens = ScreenManager::getInstance())
            screens->startDialogueLine(id, voice, audible);
    };
    sound.endDialogueLine = [] {
        if (ScreenManager* screens = ScreenManager::getInstance())
            screens->endDialogueLine();
    };
    sound.getShownLineId = [] {
        ScreenManager* screens = ScreenManager::getInstance();
        return screens ? screens->getCurrentDialogueLineId() : irr::s32(0);
    };
    sound.getCurrentSubtitleFile = [] {
        ScreenManager* screens = ScreenManager::getInstance();
        // Returned by value, so the caller's text does not change when the screen moves on to
        // another line.
        return irr::core::stringc(screens ? screens->getCurrentDialogueSpeaker() : "");
    };
    sound.startLineOnSpeaker = [](const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject) {
        if (ScreenManager* screens = ScreenManager::getInstance())
            screens->startDialogueLineOnSpeaker(entry, positionObject);
    };
    sound.getDialogueKeptPosition = [](irr::core::vector3df& position) {
        DialogueScreenInterface* dialogue = dialogueScreen();
        // Without a dialogue screen the && stops early and position stays unwritten, so read it
        // only after true.
        return dialogue && dialogue->getVoicePosition(position);
    };
    sound.hasChoiceFor = [](const irr::c8* collection, irr::s32 id) {
        DialogueScreenInterface* dialogue = dialogueScreen();
        // The id goes first in this call, while markOptionUsed and isLineActive take the
        // collection first.
        return dialogue && collection && dialogue->hasChoiceFor(id, collection);
    };
    sound.markOptionUsed = [](const irr::c8* collection, irr::s32 id, irr::s32 optionIndex) {
        if (DialogueScreenInterface* dialogue = dialogueScreen(); dialogue && collection)
            dialogue->markOptionUsed(collection, id, optionIndex);
    };
    sound.isLineActive = [](const irr::c8* collection, irr::s32 id) {
        DialogueScreenInterface* dialogue = dialogueScreen();
        return dialogue && collection && dialogue->isLineActive(collection, id);
    };
}

// The lambdas capture this and test the managers when called, not now, so a manager may be created
// after this runs. They must not be called once the Game is gone.
void Game::connectSoundServices()
{
    SoundServices& sound = soundServices();
    sound.camera = [this](irr::core::vector3df& position, irr::core::vector3df& forward) {
        irr::scene::ICameraSceneNode* camera = m_device ? sceneManagerOf(m_device)->getActiveCamera() : nullptr;
        if (!camera)
            return false;
        position = camera->getAbsolutePosition();
        forward = camera->getTarget() - position;
        // A zero vector has no direction to normalize. A camera at (5, 2, 0) with its target at
        // (5, 2, 0) gives (0, 0, 0), which becomes (0, 0, 1); a target 4 further along Z gives (0,
        // 0, 4) and is scaled to the same unit vector.
        if (forward.getLengthSQ() <= 0.f)
            forward.set(0.f, 0.f, 1.f);
        forward.normalize();
        return true;
    };
    sound.isGamePaused = [this] { return isGameBlocked(); };
    sound.isChangingLevel = [this] { return isChangingLevel(); };
    sound.shouldUpdate = [this] { return shouldUpdate(); };
    sound.setRumbleLevels = [this](float left, float right) {
        if (m_inputManager)
            m_inputManager->setRumbleLevels(left, right);
    };
    sound.rumblePlayer = [this](float strength, float seconds) {
        // The one strength is passed twice, so this callback cannot tell the sides apart;
        // setRumbleLevels can.
        if (m_inputManager)
            m_inputManager->setRumble(strength, strength, seconds, 0.f);
    };
    sound.occlusionRay = [this](const irr::core::vector3df& from, const irr::core::vector3df& to) {
        // The ray needs both the manager and its scene; until both exist the answer is 0.
        return m_physicsManager && m_physicsManager->getScene() ? occlusionRaycast(*m_physicsManager, from, to) : 0;
    };
}
