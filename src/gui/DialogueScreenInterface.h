#pragma once

// What the ScreenManager and the libraries below the screens ask of the dialogue screen. The
// screen itself lives above the GUI framework; the ScreenManager makes it through
// ScreenServices::createDialogueScreen and answers 0, false or nothing while there is none.

#include <irrString.h>
#include <irrTypes.h>
#include <vector3d.h>

namespace irr::gui {
class IGUIElement;
}
namespace irr::scene {
class ISceneNode;
}
class SoundObject;
struct SubtitleEntry;

class DialogueScreenInterface
{
public:
    virtual ~DialogueScreenInterface() = default;

    // The screen's GUI element (the ScreenManager keeps it grabbed until it goes).
    virtual irr::gui::IGUIElement* getElement() = 0;

    // ---- lines ----
    // A voice started: the line of that subtitle id for it (inHearing: the listener hears it).
    virtual void startLine(irr::s32 id, SoundObject* sound, bool inHearing) = 0;
    // The line's character speaks it; the position object places a useTriggerForPosition voice.
    virtual void startLineOnSpeaker(const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject) = 0;
    virtual void endLine() = 0;
    // Every background line goes, then endLine.
    virtual void closeAll() = 0;
    // Before a level unloads: the open choice box is popped.
    virtual void closeChoiceBox() = 0;
    // Before a level loads: the choice box and its resident are forgotten without a pop.
    virtual void onLevelUnloaded() = 0;
    // Rebuilds the subtitle table (each level start) and gives the texts their fonts.
    virtual bool loadSubtitleCollection(const irr::c8* listPath) = 0;

    // ---- queries ----
    // The main line's id is above 0, or the controls are held.
    virtual bool isBusy() const = 0;
    virtual irr::s32 getCurrentLineId() const = 0;
    // The main line's collection, "" when none.
    virtual const irr::c8* getCurrentCollection() const = 0;
    virtual bool isLineActive(const irr::c8* collection, irr::s32 id) const = 0;
    virtual bool isSpeakerPanelVisible() const = 0;
    virtual bool isChoiceBoxOpen() const = 0;
    virtual bool hasChoiceFor(irr::s32 lineId, const irr::c8* collection) const = 0;
    virtual void markOptionUsed(const irr::c8* collection, irr::s32 lineId, irr::s32 optionIndex) = 0;
    // The resident whose line opened the choice box (a scene node), or null.
    virtual irr::scene::ISceneNode* getSpeakerCharacter() const = 0;
    virtual void clearSpeakerObject() = 0;
    // The main line's focus point; false while the camera is not turned toward a speaker.
    virtual bool getCameraFocusPoint(irr::core::vector3df& point) const = 0;
    // Where a line with useTriggerForPosition places its voice; false when none was set.
    virtual bool getVoicePosition(irr::core::vector3df& position) const = 0;

    // ---- settings ----
    virtual void setSubtitlesEnabled(bool enabled) = 0;
    virtual void setSubtitleStyle(bool background) = 0;
    virtual void setDialogueTextMode(irr::s32 mode) = 0;
};
