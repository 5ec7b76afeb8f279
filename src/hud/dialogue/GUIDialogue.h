#pragma once

// The dialogue screen: the subtitle panel with the speaker's name and up to three text rows
// revealed letter by letter, the timing of each spoken line, the player's controls held
// during blocking lines, confirm input that shortens them, the choice box of choice lines
// with what follows a choice, and the camera turned toward the speaker. It plays no sound:
// voices start lines when their voice starts, and characters speak the lines started on them.
// The lines come from the subtitle table; the ScreenManager makes one dialogue screen and
// forwards the other libraries' calls to it.

#include "animators/FloatTween.h"
#include "core/Event.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUIScreen.h"
#include "scene/SceneObjectHandle.h"
#include "sound/SubtitleEntry.h"
#include "sound/SubtitleTable.h"

#include <memory>
#include <vector>

class DialogBox;
struct DialogBoxOption;
class GUIDialogue;
class GUIFreeTypeText;
class GUIImage;

// A line being played: its own copy of the entry, its timer and the objects it acts on.
class DialogueLine
{
public:
    explicit DialogueLine(GUIDialogue* owner);
    ~DialogueLine();
    DialogueLine(const DialogueLine&) = delete;
    DialogueLine& operator=(const DialogueLine&) = delete;

    // The speaker, the line's read mark, its start emotion, turns and looks, and its timer.
    void begin(const SubtitleEntry& entry, SoundObject* sound);
    // voiceSound and the two focus points of the speaker (or of the residents it names).
    void setSpeaker(SoundObject* sound, const SubtitleEntry& entry);
    // Between the lower and the upper spine by the camera's distance; zero when unset.
    irr::core::vector3df getFocusPoint() const;
    // The record after a line end: no character, collection or id, duration 1.0, flags clear.
    void clearRecord();
    // The timer has not finished: its delay still runs, or neither its value nor its elapsed
    // time has reached the end.
    bool isTimerRunning() const;

    SubtitleEntry entry;
    FloatTween lineTimer;
    SceneObjectHandle speakerObject;
    SceneObjectHandle speakerResident;
    SceneObjectHandle savedLookAt;
    SceneObjectHandle voiceSound;
    irr::core::vector3df focusLow, focusHigh;
    bool panelReleased = false;
    // Counts up whenever the record takes a new line or is cleared, so that a line end can
    // tell whether its record still holds the line that ended.
    irr::u32 serial = 0;

private:
    void onTimerEnd();
    GUIDialogue* m_owner;
};

class GUIDialogue : public GUIScreen, public DialogueScreenInterface
{
public:
    static constexpr irr::s32 kScreenKind = 1020;

    GUIDialogue(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);
    ~GUIDialogue() override;

    // The dialogue screen or null.
    static GUIDialogue* instance;

    // ---- GUI element ----
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void update() override;
    const irr::c8* getTypeName() const override { return "GUIDialogue"; }
    // A new language brings its own subtitle and name fonts.
    void onLanguageChanged() override { applyFonts(); }
    irr::s32 getScreenKind() const { return kScreenKind; }

    // ---- DialogueScreenInterface ----
    irr::gui::IGUIElement* getElement() override { return this; }
    void startLine(irr::s32 id, SoundObject* sound, bool inHearing) override;
    void startLineOnSpeaker(const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject) override;
    void endLine() override;
    void closeAll() override;
    void closeChoiceBox() override;
    void onLevelUnloaded() override;
    bool loadSubtitleCollection(const irr::c8* listPath) override;
    bool isBusy() const override;
    irr::s32 getCurrentLineId() const override;
    const irr::c8* getCurrentCollection() const override;
    bool isLineActive(const irr::c8* collection, irr::s32 id) const override;
    bool isSpeakerPanelVisible() const override;
    bool isChoiceBoxOpen() const override { return m_choiceBox != nullptr; }
    bool hasChoiceFor(irr::s32 lineId, const irr::c8* collection) const override;
    void markOptionUsed(const irr::c8* collection, irr::s32 lineId, irr::s32 optionIndex) override;
    irr::scene::ISceneNode* getSpeakerCharacter() const override;
    void clearSpeakerObject() override;
    bool getCameraFocusPoint(irr::core::vector3df& point) const override;
    bool getVoicePosition(irr::core::vector3df& position) const override;
    void setSubtitlesEnabled(bool enabled) override;
    void setSubtitleStyle(bool background) override;
    void setDialogueTextMode(irr::s32 mode) override;

    // ---- lines ----
    // Plays the entry startLine found (the table's own): the record, the start actions, then
    // the panel, the choice box or the jump.
    void playLine(SubtitleEntry& entry, SoundObject* sound, bool inHearing);
    void setControlsEnabled(bool enable);
    void showLine(const SubtitleEntry& entry, SoundObject* sound);
    void onLineTimerEnd(DialogueLine* line);
    void onControlsTimerEnd();
    void clearBackgroundLines();
    void onScreenPopped(GUIScreen* screen);
    void layoutPanel();
    void centerPanelLow();
    void centerPanelHigh();
    void applyFonts();

    // ---- choices, jumps and hiding ----
    void showChoices(const SubtitleEntry& entry, SoundObject* sound);
    void fillOption(DialogBoxOption& option, const SubtitleEntry& entry);
    void onChoiceSelected(const DialogBoxOption* option);
    void applyAfterSelection(const SubtitleEntry& line);
    void updateHiddenState(SubtitleEntry& entry);
    void followJump(const SubtitleEntry& entry);

    // ---- camera focus ----
    void updateCameraFocus();
    bool isCameraFocusing() const { return m_cameraFocusing; }

    // ---- state, for the HUD, the journal and tests ----
    DialogueLine& getMainLine() { return m_mainLine; }
    const std::vector<std::unique_ptr<DialogueLine>>& getBackgroundLines() const { return m_backgroundLines; }
    DialogBox* getChoiceBox() const { return m_choiceBox; }
    bool areControlsBlocked() const { return m_controlsBlocked; }
    bool isFocusAllowed() const { return m_focusAllowed; }
    irr::s32 getDialogueTextMode() const { return m_dialogueTextMode; }
    const FloatTween& getRevealTween() const { return m_revealTween; }
    const FloatTween& getControlsTimer() const { return m_controlsTimer; }
    GUIImage* getSubtitlePanel() const { return m_subtitlePanel; }
    GUIFreeTypeText* getSpeakerNameText() const { return m_speakerNameText; }
    GUIFreeTypeText* getSubtitleText() const { return m_subtitleText; }
    GUIFreeTypeText* getRowText(irr::u32 row) const { return row < 3 ? m_rowTexts[row] : nullptr; }

protected:
    void createLayout();
    // Blocks player 0's gameplay actions once (raising their block count); unblockControls
    // gives them back once.
    void blockControls();
    void unblockControls();
    // A confirm press (menu confirm, a new left click, a touch begun after the line start)
    // completes the reveal, then ends the line.
    void handleSkipInput();
    // The choice box while the ScreenManager still holds it (compared by address only);
    // forgets a box the manager has dropped without announcing it.
    DialogBox* liveChoiceBox();
    // The voice of the open choice is switched off and forgotten (its speaker stops talking).
    void releaseChoiceSound();

    DialogueLine m_mainLine;
    std::vector<std::unique_ptr<DialogueLine>> m_backgroundLines;
    // Background lines cleared while the frame walks the lines (a line's own end may clear
    // them); freed when the walk is over.
    std::vector<std::unique_ptr<DialogueLine>> m_retiredLines;
    irr::s32 m_walkDepth = 0;
    FloatTween m_revealTween;
    FloatTween m_controlsTimer;
    std::vector<irr::core::stringw> m_rows;
    irr::s32 m_revealLength = 0;
    irr::u32 m_lineStartTime = 0;
    GUIImage* m_subtitlePanel = nullptr;
    GUIImage* m_innerPanel = nullptr;
    GUIFreeTypeText* m_speakerNameText = nullptr;
    GUIFreeTypeText* m_subtitleText = nullptr;
    GUIFreeTypeText* m_rowTexts[3] = {};
    DialogBox* m_choiceBox = nullptr;
    SceneObjectHandle m_choiceSound;
    SceneObjectHandle m_choiceResident;
    irr::core::recti m_panelRect;
    irr::core::vector3df m_voicePosition;
    bool m_hasVoicePosition = false;
    irr::s32 m_dialogueTextMode = 0;
    bool m_subtitlesEnabled = true;
    bool m_subtitleBackground = false;
    bool m_controlsBlocked = false;
    bool m_focusAllowed = true;
    bool m_cameraFocusing = false;
    OwnerLinkList m_handlerLinks; // our handlers on other objects' Events
};

// Adds the world positions of the lower and upper spine joints of the level's first character
// of that name (ASCII case ignored) with an animated mesh to low and high (each only when the
// joint exists); false when there is no such character.
bool addResidentSpinePoints(const irr::c8* name, irr::core::vector3df& low, irr::core::vector3df& high);

// Written by an "Interview" jump line, read by the journal's interview page.
extern std::vector<irr::s32> interviewLineIds;
extern irr::core::stringc interviewCollection;
