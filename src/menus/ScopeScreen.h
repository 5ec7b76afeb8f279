#pragma once

// The scope: the player's scanning tool. While it is raised the player looks through the scope
// model (an instance of the class "Content/Levels/Tools/ZorbsScope.irr" that the player
// carries) whose lens shows this screen, drawn on the offscreen UI layer 1 (1920 x 1080
// layer pixels, unscaled). The screen narrows the camera's field of view, zooms, picks the
// creature or resident under the crosshair as the scan focus, locks the view onto it and on
// "Fire Scope" shows its scan card, which records the scan in the save. One exists at a time;
// the screen manager makes it when the player raises the scope.
//
//   ScopeScreen.cpp     construction, the camera's open and close, scope on and off, level
//                       events, closing, registration with the screen manager
//   ScopeHud.cpp        the HUD, the per-frame step, zoom, zoom bar and listener, frame guides,
//                       prompts, controls and layout, drawing
//   ScanCard.cpp        the scan card, the remarks, the journal link, recording the scan
//   ScopeTargeting.cpp  candidates, target choice, focus, outline, aim, lock-on, range finder
//   ScopeQueries.cpp    the query filter and the combined line-of-sight query (ScopeQueries.h)

#include "animators/FloatTween.h"
#include "gui/GUIElementBase.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuScreen.h"
#include "scene/SceneObjectHandle.h"
#include "sound/SoundManager.h"

#include <irrString.h>
#include <rect.h>
#include <vector2d.h>
#include <vector3d.h>

#include <array>
#include <string>
#include <vector>

namespace irr {
namespace io {
class IAttributes;
}
namespace scene {
class ISceneNode;
}
} // namespace irr
class CameraObject;
class ClassObject;
class PhysicsObject;
class SceneObject;
class ScreenManager;
class VariableObject;

// One line of the scan card: line 0 is the definition's "Info1", the rest are remarks of
// residents already scanned.
struct ScopeFlavourLine
{
    std::wstring text;
    irr::u32 colour = 0; // ARGB; alpha 0 means the default card colour
};

// What the camera locks onto: the focus itself, a "ScopeFocus" node under it or a joint of its
// mesh. The node lives as long as its owner; get() answers null once the owner is gone.
struct ScopeFocusPoint
{
    SceneObjectHandle owner;
    irr::scene::ISceneNode* node = nullptr;
    irr::scene::ISceneNode* get() const { return owner.get() ? node : nullptr; }
    void set(SceneObject* ownerObject, irr::scene::ISceneNode* pointNode);
    void reset() { set(nullptr, nullptr); }
};

// The zoom range for a screen aspect and the camera manager's default FOV (degrees).
struct ScopeZoomRange
{
    float k = 1.0f;        // clamp((16/9) / aspect, 1, 10)
    float openFov = 45.0f; // what opening animates to; always below 180
    float zoomBase = 25.0f;
    float narrowest = 16.5f; // g: always below widest
    float widest = 40.0f;    // f
};

class ScopeScreen : public GUIMenuScreen
{
public:
    static constexpr irr::u32 kFovAnimatorId = 0xDEADBEEFu; // while it runs, zoom input waits
    static constexpr irr::u32 kOpenTimerAnimatorId = 0xDEADBEEBu;
    static constexpr irr::s32 kLensId = 1004;
    static constexpr irr::s32 kModelId = 1001;
    static constexpr irr::s32 kFocusVariableId = 4004;
    static constexpr irr::s32 kLockVariableId = 4006;
    static constexpr irr::s32 kLockTriggerId = 1006;
    static constexpr irr::u32 kWhite = 0xFFFFFFFFu;
    static constexpr irr::u32 kLightBlue = 0xFF2986BCu;
    static constexpr irr::u32 kDarkBlue = 0xFF0D4C85u;
    static constexpr irr::u32 kFocusOutlineOn = 0xFFFFC8C8u;
    static constexpr irr::u32 kFocusOutlineOff = 0x00FFC8C8u;
    static constexpr irr::s32 kSoundCardTextCycled = 5;
    static constexpr irr::s32 kSoundCardOpened = 250;
    static constexpr irr::s32 kSoundZoomOut = 251;
    static constexpr irr::s32 kSoundZoomIn = 252;
    static constexpr irr::s32 kSoundFocusAcquired = 253;
    static constexpr irr::s32 kSoundFirstScan = 254;
    static constexpr irr::s32 kSoundCardCry = 255;
    static constexpr const char* kClassPath = "Content/Levels/Tools/ZorbsScope.irr";
    static constexpr const char* kJournalDefinition = "Content/Definitions/Tools/Journal.xml";
    static constexpr const char* kColorsDefinition = "Content/Definitions/Colors.xml";
    static constexpr const char* kPullAwaySound = "GameAudio/Sfx/Tools/ZorbsScope/PullAwayFromLock";
    static constexpr const char* kPopOutSound = "GameAudio/Sfx/Tools/ZorbsScope/PopOutOfLockOn";
    static constexpr float kLayerWidth = 1920.0f;
    static constexpr float kLayerHeight = 1080.0f;
    static constexpr float kIntroSeconds = 0.3f;
    static constexpr float kOutroSeconds = 0.5f;
    static constexpr int kPageDots = 5;

    // Only ScreenManager::openScope (through the creator table) makes one; it puts it on UI
    // layer 1 and pushes it.
    ScopeScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);
    ~ScopeScreen() override;

    // The live scope screen, or null.
    static ScopeScreen* getInstance();

    // ==== S: the screen (ScopeScreen.cpp) ====
    void setVisible(bool visible) override;
    void activate() override;
    void onClosed() override;
    void close() override;
    void goBack();
    void requestBack() override;
    void open() override;
    void setScopeActive(bool on);
    void startOpening();
    void startClosing();
    // The player calls it too when the scope is put away abruptly.
    void restoreCamera();
    void onLevelUnloading();
    void onLevelUnloaded();
    // "Player II"'s recorded release: closes the card, clears focus, last aimed, the camera's
    // target override and the lock.
    void releaseTarget();
    // The menu frame is built again in the new language: it goes out of sight again, and an
    // open card is shown again in the new texts.
    void onLanguageChanged() override;
    bool isScopeActive() const { return m_scopeActive; }
    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    float getSequenceDuration() const { return m_sequenceDuration; }
    CameraObject* getCamera() const;
    ClassObject* getScopeClass() const;
    VariableObject* getLockVariable() const;
    VariableObject* getFocusVariable() const;
    const ScopeZoomRange& getZoomRange() const { return m_zoom; }
    // The zoom range for an aspect (width / height) and a default FOV; keeps the narrowest
    // zoom below the widest and the opening FOV below 180 degrees on narrow windows.
    static ScopeZoomRange zoomRangeFor(float aspect, float defaultFov);
    // The animator id test (ids are compared as 32-bit patterns).
    static bool hasAnimatorId(SceneObject* object, irr::u32 id);

    // ==== H: the HUD and the per-frame step (ScopeHud.cpp) ====
    void draw() override;
    void buildContents();
    void onInputDeviceChanged();
    void update() override;
    // The running-tick handler (nothing unless the scope is active).
    void tick();
    void updateZoom();
    void updateZoomBar(float x);
    void updateFrameGuides();
    void updatePrompts();
    void updateControls();
    void drawFocusFrame();
    // One zoom step from the current FOV: clamp(fov - (fov / 5) * step, low, high).
    static float zoomTargetFor(float fov, float step, float low, float high);
    // The info box's top (layer pixels) at a card slide of 0..1: it rises with an ease-out.
    static irr::s32 infoBoxTopFor(float slide);
    // The focus frame around a projected box: 20 px of padding, made square about its centre.
    static irr::core::recti focusFrameRect(const irr::core::recti& projected);
    float getZoomAmount() const { return m_zoomAmount; }
    float getZoomCurrent() const { return m_zoomCurrent; }
    float getZoomTarget() const { return m_zoomTarget; }
    float getCardShown() const { return m_cardShown; }
    float getCardSlide() const { return m_cardSlide; }
    float getFrameGuideBlend() const { return m_frameGuideCurrent; }
    GUIFreeTypeText* getFocusNameLabel() const { return m_focusNameLabel.get(); }
    GUIFreeTypeText* getFirePrompt() const { return m_firePrompt.get(); }
    GUIFreeTypeText* getJournalPrompt() const { return m_journalPrompt.get(); }
    GUIFreeTypeText* getZoomInGlyph() const { return m_zoomInGlyph.get(); }
    GUIFreeTypeText* getZoomOutGlyph() const { return m_zoomOutGlyph.get(); }
    GUIImage* getZoomFill() const { return m_zoomFill.get(); }
    GUIImage* getZoomMarker() const { return m_zoomMarker.get(); }
    GUIImage* getFrameGuide(int side) const { return m_frameGuides[side].get(); }
    GUIImage* getInfoBox() const { return m_infoBox.get(); }
    GUIImage* getSticker() const { return m_sticker.get(); }
    GUIFreeTypeText* getNewScanLabel() const { return m_newScanLabel.get(); }
    GUIFreeTypeText* getCardName() const { return m_cardName.get(); }
    GUIFreeTypeText* getCardText() const { return m_cardText.get(); }
    GUIFreeTypeText* getTogglePrompt() const { return m_togglePrompt.get(); }
    GUIImage* getPageDot(int index) const { return m_pageDots[index].get(); }
    GUIImage* getLikesPanel() const { return m_likesPanel.get(); }
    GUIImage* getZoomTrack() const { return m_zoomTrack.get(); }

    // ==== C: the scan card (ScanCard.cpp) ====
    void showScanCard(SceneObject* target);
    void updateFlavourToggle();
    void updateJournalLink();
    // "Colors.xml" colour of four floats (0..1, clamped) as ARGB.
    static irr::u32 colourFromFloats(float r, float g, float b, float a);
    // A speaker name of letters, digits, "_" and "-" only (not empty).
    static bool isPlainSpeakerName(const char* name);
    SceneObject* getCardTarget() const { return m_cardTarget.get(); }
    const std::vector<ScopeFlavourLine>& getLines() const { return m_lines; }
    size_t getLineIndex() const { return m_lineIndex; }
    float getHoldTimer() const { return m_holdTimer; }
    // A first scan happened since the scope came on; the switch-off queues its save.
    bool isScanSavePending() const { return m_scanSavePending; }

    // ==== T: targeting and lock-on (ScopeTargeting.cpp) ====
    void refreshCandidates();
    void updateTargeting();
    void updateAim();
    void updateLock();
    void setScanFocus(SceneObject* object);
    void setFocusOutline(irr::u32 colour);
    void clearHighlights();
    void setLookOffset(const irr::core::vector2df& offset);
    void updateNameLabel(irr::io::IAttributes* definition);
    // Forgets scanFocus, focusPoint, aimedObject, lastAimed and the time without aim.
    void forgetTargeting();
    // Makes the lists inert (the level is going).
    void clearLists();
    SceneObject* getScanFocus() const { return m_scanFocus.get(); }
    irr::scene::ISceneNode* getFocusPoint() const { return m_focusPoint.get(); }
    SceneObject* getAimedObject() const { return m_aimedObject.get(); }
    SceneObject* getLastAimed() const { return m_lastAimed.get(); }
    size_t getCandidateCount() const { return m_candidates.size(); }
    size_t getInViewCount() const { return m_inView.size(); }
    bool isInView(const SceneObject* object) const;
    const irr::core::vector2df& getLookOffset() const { return m_lookOffset; }
    float getRangeCurrent() const { return m_rangeCurrent; }
    float getBlendCurrent() const { return m_blendCurrent; }
    // Rays cast by the last target choice (the scope bench reads it).
    int getRaysLastTick() const { return m_raysLastTick; }
    // On: the camera turns towards the focus point (the lock-on); off: no target override.
    void setCameraTargetOverride(bool on);

protected:
    // ---- S ----
    bool m_scopeActive = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_handlersAdded = false;
    SceneObjectHandle m_camera;
    SceneObjectHandle m_scopeClass;
    SceneObjectHandle m_lockVariable;
    SceneObjectHandle m_focusVariable;
    float m_sequenceDuration = 1.0f;
    ScopeZoomRange m_zoom;
    bool m_hasJournal = false;
    // What scope-on changed and scope-off gives back, each once.
    bool m_actionsChanged = false;
    bool m_cursorRequested = false;
    bool m_hudHideRequested = false;
    bool m_savingDisabled = false;
    irr::gui::IGUIFont* m_nameFont = nullptr;   // CharacterMedium 60
    irr::gui::IGUIFont* m_textFont = nullptr;   // MenuMedium 33
    irr::gui::IGUIFont* m_promptFont = nullptr; // MenuMedium 42
    bool m_savingWasEnabled = true;             // what scope-off gives back
    // The HUD that holds the hide request: a HUD made anew since then holds none of it.
    GUIElementHandle<GUIScreen> m_hiddenHud;
    void switchOn();
    void switchOff();
    // Queues the save of a first scan once saving is back (never in a user-made level).
    void queueScanSave();

    // ---- H ----
    float m_zoomTarget = 0.0f;
    float m_zoomCurrent = 0.0f;
    float m_zoomAmount = 0.0f;
    snd::EventInstance m_zoomOutSound{};
    snd::EventInstance m_zoomInSound{};
    float m_frameGuideTarget = 0.0f;
    float m_frameGuideCurrent = 0.0f;
    float m_cardShown = 0.0f;
    float m_cardSlide = 0.0f;
    GUIElementHandle<GUIFreeTypeText> m_focusNameLabel;
    GUIElementHandle<GUIFreeTypeText> m_firePrompt;
    GUIElementHandle<GUIFreeTypeText> m_journalPrompt;
    GUIElementHandle<GUIFreeTypeText> m_zoomInGlyph;
    GUIElementHandle<GUIFreeTypeText> m_zoomOutGlyph;
    GUIElementHandle<GUIImage> m_zoomTrack;
    GUIElementHandle<GUIImage> m_zoomFill; // the clipping container
    GUIElementHandle<GUIImage> m_zoomMarker;
    std::array<GUIElementHandle<GUIImage>, 2> m_frameGuides;
    std::array<irr::core::recti, 2> m_guideIdle;
    std::array<irr::core::recti, 2> m_guideFocused;
    GUIElementHandle<GUIImage> m_infoBox;
    GUIElementHandle<GUIImage> m_sticker;
    irr::core::recti m_stickerRect;
    GUIElementHandle<GUIFreeTypeText> m_newScanLabel;
    GUIElementHandle<GUIFreeTypeText> m_cardName;
    GUIElementHandle<GUIFreeTypeText> m_cardText;
    irr::core::recti m_cardTextRect;
    GUIElementHandle<GUIFreeTypeText> m_togglePrompt;
    std::array<GUIElementHandle<GUIImage>, kPageDots> m_pageDots;
    GUIElementHandle<GUIImage> m_likesPanel;
    SceneObjectHandle m_lens;                     // the scope class's object 1004
    GUIElementHandle<GUIImage> m_focusFrameImage; // hidden; holds the focus frame's texture
    bool m_deviceHandlerAdded = false;
    bool m_hudHiddenByUi = false; // the interface was hidden last frame
    bool m_focusPointSet = false;
    CameraObject* hudCamera() const;
    GUIFreeTypeText* makeHudText(irr::gui::IGUIElement* parent, const irr::core::recti& rect, const wchar_t* text,
                                 irr::gui::IGUIFont* font);
    GUIImage* makeHudImage(irr::gui::IGUIElement* parent, const irr::core::recti& rect, const char* texture,
                           irr::u32 colour);

    // ---- C ----
    SceneObjectHandle m_cardTarget;
    std::vector<ScopeFlavourLine> m_lines;
    size_t m_lineIndex = 0;
    float m_holdTimer = 0.0f;
    bool m_scanSavePending = false;

    // ---- T ----
    SceneObjectHandle m_scanFocus;
    ScopeFocusPoint m_focusPoint;
    SceneObjectHandle m_aimedObject;
    SceneObjectHandle m_lastAimed;
    float m_timeWithoutAim = 0.0f;
    std::vector<SceneObjectHandle> m_candidates;
    std::vector<SceneObjectHandle> m_inView;
    // Scratch of one target choice, refilled every frame (never kept across frames).
    std::vector<std::pair<PhysicsObject*, float>> m_scored;
    FloatTween m_refreshTween{};
    irr::core::vector2df m_lookOffset;
    snd::EventInstance m_pullAwaySound{};
    float m_rangeTarget = 0.0f;
    float m_rangeCurrent = 0.0f;
    float m_blendTarget = 0.0f;
    float m_blendCurrent = 0.0f;
    int m_raysLastTick = 0;

private:
    // ---- T ----
    CameraObject* targetingCamera() const;
    // Player 0's look input, subject to its action blocks or not.
    irr::core::vector2df lookInput(bool ignoreBlocking) const;
};

// ==== S: registration (ScopeScreen.cpp) ====
// Puts the scope screen's creator, instance lookup and target release into the screen
// manager's table.
void registerScopeScreen(ScreenManager& screens);
