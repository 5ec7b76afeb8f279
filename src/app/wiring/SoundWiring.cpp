#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "core/Settings.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "sound/VoiceLine.h"
#include "sound/SoundServices.h"
#include "sound/VoiceSpeaker.h"
#include "triggers/TriggerObject.h"

#include <cstring>

void connectSoundWiring(Game& game)
{
    SoundServices& sound = soundServices();

    // A voice's speaker and its cues' characters, by name among the living characters.
    sound.findCharacterByName = [](const irr::c8* name) -> VoiceSpeaker* {
        if (!name || !*name)
            return nullptr;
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
        auto* trigger = static_cast<TriggerObject*>(resolveObjectReferenceQuiet(context, named, SOT_TRIGGER));
        if (!trigger)
            return false;
        trigger->runTrigger();
        return true;
    };
    sound.hasPlayer = [&game] { return game.getPlayer(0) != nullptr; };
    sound.isTimeScaleOverride = [&game] { return game.isDebugTimeScaleActive(); };
    sound.isMenuCovering = [&game] { return game.isMenuCoveringGame(); };
    sound.getDialogueTextSetting = [&game] {
        Settings* settings = game.getSettings();
        return settings ? settings->getInt("Game_DialogueText") : 0;
    };

    // The dialogue display has no lines yet: it finds and shows none, so voices play unsubtitled
    // and their conversations never wait on it.
    sound.getPlayableLineForObject = [](SoundObject*, VoiceLine&) { return false; };
    sound.startDialogueLine = [](SoundObject*, irr::s32, bool) {};
    sound.endDialogueLine = [] {};
    sound.getShownLineId = [] { return irr::s32(0); };
    sound.getCurrentSubtitleFile = [] { return irr::core::stringc(); };
    sound.findSubtitleLine = [](const irr::c8*, irr::s32, VoiceLine&) { return false; };
    sound.startLineOnSpeaker = [](irr::scene::ISceneNode*, const VoiceLine&) {};
    sound.getDialogueKeptPosition = [](irr::core::vector3df&) { return false; };
    // Nor does it offer choices or queue lines: no option to take away, no line running.
    sound.hasChoiceFor = [](const irr::c8*, irr::s32) { return false; };
    sound.removeChoiceFor = [](const irr::c8*, irr::s32, irr::s32) {};
    sound.isLineActive = [](const irr::c8*, irr::s32) { return false; };
}
