#pragma once

// The feeding screen: at a resident the player feeds it creatures from the inventory. The
// resident stands lit on a painted stage in front of a feeding camera, the held creatures arc
// before it as small models, and the one chosen flies into its mouth and changes a limb. The
// screen keeps the menu machinery (one option per creature, focus, confirm, back) but moves
// the visible menu out of sight. One exists at a time; the screen manager makes it on UI
// command 8.
//
//   FeedingScreen.cpp   opening, the per-frame step, going back, closing, unregistering
//   FeedingFlow.cpp     choosing, the guards, the queue, consuming, applying, the hand-overs
//                       to the limb selection and the experiment, the availability tests
//   FeedingStage.cpp    camera, background, lights, the staged render, the stage's moves
//   FoodItems.cpp       the food models on their arch, focus, drag, label, the eating flight
//   FeedingMarkers.cpp  the body-part markers, the marker cursor and the limb text box

#include "gui/GUIButton.h"
#include "gui/GUIElementBase.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuScreen.h"
#include "levels/LevelInfo.h"
#include "scene/SceneObjectHandle.h"
#include "characters/TargetSelector.h"
#include "sound/SoundManager.h"

#include <irrString.h>
#include <vector3d.h>
#include <vector2d.h>
#include <rect.h>
#include <SColor.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace irr::video {
class ITexture;
}
class BillboardObject;
class BlorvinObject;
class CameraObject;
class CharacterObject;
class GUIButton;
class GUIFreeTypeText;
class GUIImage;
class GUIMenuButton;
class SceneObject;
class ScreenManager;
class TimedAnimator;

// One food model on the arch (one per option, in the order of the options). Shared by the
// screen's list and the model's intro animator.
struct FoodItemRecord
{
    SceneObjectHandle model; // a CharacterObject under the food holder
    int index = 0;
    irr::core::vector3df restPosition;
    irr::core::vector3df introPosition; // the last position its intro set
    irr::core::vector3df startPosition;
    irr::core::vector3df restRotation;
    CharacterObject* getModel() const;
};

// One flight of a creature into the mouth (eating) or back to its place (given back). Owned
// by the flight's animator, or destroyed at once for an immediate change; destroying it stops
// and releases its cry.
struct FeedItem
{
    std::string creature; // definition path
    GUIElementHandle<GUIButton> option;
    SceneObjectHandle model;
    irr::core::vector3df flightStart;
    irr::core::vector3df restPosition;
    irr::core::vector3df introPosition;
    irr::core::vector3df fullScale;
    irr::core::vector3df restRotation;
    irr::core::vector3df throwVelocity;
    std::string crySoundEvent;
    snd::EventInstance cryInstance{};
    int remainingCount = 0;
    float duration = 0.8f;
    bool animated = true;
    bool firstTime = true;
    bool eating = true;
    ~FeedItem();
};

class FeedingScreen : public GUIMenuScreen
{
public:
    // Body-part slots of a resident (15 = none).
    static constexpr int kPartCount = 15;
    static constexpr int kNoPart = -1;
    static constexpr int kCountsModeThreshold = 50;  // more catchable creatures: one option per kind
    static constexpr int kCreatureCountUnlock = 100; // more held: the features unlock anyway
    static constexpr irr::s32 kFlightAnimatorId = 9234432;
    static constexpr irr::s32 kFeedingStateId = 9;   // the resident's feeding state and kind
    static constexpr irr::s32 kFoodStateKind = 13;   // the food models' animation kind
    static constexpr irr::s32 kOpenSoundId = 200;
    static constexpr irr::s32 kCloseSoundId = 201;
    static constexpr irr::s32 kToggleStringId = 500;
    static constexpr float kIntroSeconds = 1.0f;
    static constexpr float kOutroSeconds = 0.5f;
    static constexpr float kFlightSeconds = 0.8f;
    // The resident height the stage's lengths are made for: the camera stands level with the
    // upper body of a resident this tall and the top of the food arch clears its head. Every
    // stage length (the camera's lift and distance, the arch, the food's flights) follows the
    // resident's height against it.
    static constexpr float kStageDesignHeight = 14.0f;
    static constexpr const char* kPlayerDefinition = "Content/Definitions/Player.xml";
    // The named events that tell level scripts of the experiment and the randomizer, each
    // followed by the resident's name: a creature he ate before tried on him again in the
    // experiment ("Experiment_Wembick"), his parts drawn again by the randomizer switched on
    // ("Randomize_Wembick"). The quests that these features teach complete on them.
    static constexpr const char* kExperimentEventPrefix = "Experiment_";
    static constexpr const char* kRandomizeEventPrefix = "Randomize_";
    static constexpr const char* kBackgroundFolder = "Content/Models/UI/Feeding/";
    static constexpr const char* kBuses[4] = {
        "bus:/sounds/SoundsMinusUI/Nets", "bus:/sounds/SoundsMinusUI/Bugs",
        "bus:/sounds/SoundsMinusUI/Environment", "bus:/sounds/SoundsMinusUI/Foley"};

    // parent: the screen root; the screen manager passes 0 and 1 for id and flag.
    FeedingScreen(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, irr::s32 id, bool flag);
    ~FeedingScreen() override;

    // ---- process-wide state ----
    // The open feeding screen, or null.
    static FeedingScreen* getInstance();
    // The resident the player's feed interaction chose; taken by the next constructor.
    static void setPendingResident(BlorvinObject* resident);
    static BlorvinObject* getPendingResident();
    static int getOpenCount();

    // ==== F: the screen (FeedingScreen.cpp) ====
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void activate() override;
    void onClosed() override;
    void update() override;
    void closeNow();
    void close() override;
    void goBack();
    void requestBack() override;
    void open() override;
    void buildContents();
    void beginClosing();
    void finishClosing();
    void unregister();
    // The before-unload handler: ends the screen as a closing would (each restore runs once).
    void onBeforeUnload();
    // The per-view handler: the food step and the staged render once the food holder exists.
    void onRenderView();

    BlorvinObject* getResident() const;
    bool isQuestCompleteLocked() const { return m_questCompleteLock; }
    void setQuestCompleteLock(bool locked) { m_questCompleteLock = locked; }
    bool isCountsMode() const { return m_countsMode; }
    bool isExperimentAvailableAtOpen() const { return m_experimentAvailable; }
    int getQueuedFeedCount() const { return m_queuedFeedCount; }
    bool isSaveNeeded() const { return m_saveNeeded; }
    bool getRandomizeToggle() const { return m_randomizeToggle; }
    const irr::core::stringc& getIdleAnimation() const { return m_idleAnimation; }
    GUIButton* getTogglePromptButton() const;
    // The screen's creature options, in order (their index is the food item's index).
    const std::vector<GUIMenuButton*>& getCreatureOptions() const { return m_creatureOptions; }
    // The option's index among the creature options, -1 when it is none of them.
    int getOptionIndex(const GUIButton* option) const;
    // The toggle prompt's press: the experiment, as the "Menu Toggle" action.
    void onAction(irr::gui::IGUIElement* button) override;
    // The screen has run its close (at the outro's end, an unload or a closing of the stacks).
    bool isClosed() const { return m_closed; }

    // ==== W: the feeding flow (FeedingFlow.cpp) ====
    void chooseCreature(GUIButton* option);
    void queueFeed(const char* creaturePath, GUIButton* option);
    void consumeCreature(const char* creaturePath);
    void applyFeeding(const char* creaturePath);
    void applyFeedingToSelectedLimb(const char* creaturePath);
    void returnLastCreature();
    void openLimbSelection(const char* creaturePath);
    void openExperiment();
    void toggleRandomize();
    // Takes one of the creature out of the inventory (the limb selection's confirm takes its
    // creature this way too). Nothing leaves it in a user-made level, which earns no progress,
    // or for a key outside the content folder (one warning): false then.
    bool takeCreatureFromInventory(const char* creaturePath);

    // ==== G: the stage (FeedingStage.cpp) ====
    // Opening steps 8.1-8.2 and 8.8 (shadow circle, background, camera, holder, lights).
    void buildShadowCircle();
    void loadBackground();
    void buildStage();
    void setResidentFacing(bool facing);
    irr::video::ITexture* findBackgroundTexture(const char* area) const;
    void renderStagedScene();
    void drawBackground(irr::video::ITexture* texture, const irr::core::recti& rectangle);
    void updateLighting();
    void moveCameraToFeeding();
    void enterLimbView();
    void returnToFeeding();
    void slideFoodAway();
    void slideFoodBack();
    // beginClosing's stage steps: facing back, camera 0 back, the lights return.
    void restoreStage();
    // finishClosing's stage steps: forced lights cleared, copies removed, ExtraData back.
    void finishStage();
    void releaseScene();
    // The transition alpha: intro progress while opening, 1 - outro progress while closing, else 1.
    float getTransitionAlpha() const;
    // Distance of the feeding camera from the target point for a screen aspect (width / height).
    static float cameraDistanceForAspect(float aspect);
    // The stage's length scale for a resident of that height (its bounds): height against
    // kStageDesignHeight, kept within [0.05, 20]; 1 for a height that is not positive or finite.
    static float stageScaleForHeight(float height);
    float getStageScale() const { return m_stageScale; }
    // Texture rectangle of the background quad (u0, v0, u1, v1) for a screen of that size.
    static irr::core::rectf backgroundTexCoords(float width, float height);
    // The resident's turning speed towards the camera: 4 + 6 x (angle / 180), the angle
    // between the facing direction and the saved target (both normalised; never NaN).
    static float facingTurnSpeed(const irr::core::vector3df& facing, const irr::core::vector3df& savedTarget);
    // The area picture for a day phase (0 day, 1 night, 2 twilight); empty for an area name
    // that is not a plain name.
    static std::string backgroundPicturePath(const char* area, int dayPhase);
    CameraObject* getFeedingCamera() const;
    SceneObject* getFoodHolder() const { return m_foodHolder.get(); }
    BillboardObject* getShadowCircle() const;
    irr::video::ITexture* getBackground() const { return m_background; }
    const irr::core::vector3df& getTargetPoint() const { return m_targetPoint; }
    const irr::core::vector3df& getForward() const { return m_forward; }
    const irr::core::vector3df& getRight() const { return m_right; }
    const irr::core::vector3df& getCameraPosition() const { return m_cameraPosition; }
    size_t getLightCount() const { return m_lightCopies.size(); }
    SceneObject* getLightCopy(size_t index) const;
    SceneObject* getMainLight() const { return m_mainLight.get(); }
    bool isFoodHolderAway() const { return m_foodHolderAway; }

    // ==== I: the food items (FoodItems.cpp) ====
    void buildFoodItems();
    irr::core::vector3df foodSlotPosition(float index) const;
    void stepFoodIntro(TimedAnimator* intro, FoodItemRecord* record, float progress);
    void syncFocusFromMenu();
    void pickFoodUnderPointer();
    void updateDrag();
    void updateFoodPerView();
    void updateNameLabel();
    void refreshNameLabel();
    void highlightFocusedFood();
    void startFeedItem(std::unique_ptr<FeedItem> item);
    void stepFeedItem(float progress, FeedItem& item, TimedAnimator* animator);
    void stopFoodAnimations();
    bool isFoodAnimating() const;
    void playIdleAnimation();
    void playOpenMouth();
    // Fades a food model's colour (ARGB) once over the seconds.
    static void fadeFoodColor(SceneObject* model, irr::video::SColor from, irr::video::SColor to, float seconds);
    // At beginClosing: every food model fades out and stops writing depth.
    void fadeOutFoodItems();
    // The name label, the part-name text (built with the stage).
    void buildNameLabel();
    // Puts a food item back at its rest position and rotation (a refused choice).
    void putFoodItemBack(int index);
    size_t getFoodCount() const { return m_foodRecords.size(); }
    FoodItemRecord* getFoodRecord(size_t index) const;
    int getFocusedFoodIndex() const { return m_focusedFoodIndex; }
    int getDraggedFoodIndex() const { return m_draggedFoodIndex; }
    GUIFreeTypeText* getNameLabel() const { return m_nameLabel.get(); }

    // ==== L: the body-part markers (FeedingMarkers.cpp) ====
    // The 15 markers, the cursor and the limb text box (opening step 8.2).
    void buildMarkers();
    irr::core::position2di partMarkerPosition(int slot) const;
    void setHoveredPart(int slot);
    void pickPartUnderPointer();
    void toggleSelectedPart();
    // "Menu Confirm": the hovered part becomes the selected one, at the cursor's place.
    void selectHoveredPart();
    void clearSelectedPart(); // selected -1, its marker position parked
    void parkMarkerCursor();  // cursor target x -1000
    void drawMarkers();
    int getHoveredPart() const { return m_hoveredPart; }
    int getSelectedPart() const { return m_selectedPart; }
    GUIImage* getPartMarker(int slot) const;
    GUIImage* getMarkerCursor() const { return m_markerCursor.get(); }
    GUIFreeTypeText* getLimbTextBox() const { return m_limbTextBox.get(); }
    const irr::core::position2di& getCursorTarget() const { return m_cursorTarget; }

    // Pointer in render-target coordinates; moved: the pointer moved this frame.
    static irr::core::position2di getPointerPosition(bool* moved = nullptr);

protected:
    // ---- F ----
    // Stops the food, starts the outro and begins closing (back asked for, or locked and idle).
    void startLeaving();
    // The limb selection and the experiment over this screen go first, popped and deleted.
    void closeChildScreens();
    // Each item the opening changed goes back, each once: every way of ending calls it.
    void restoreBuses();
    void restoreResident();
    void restoreSavingAndSounds();
    void restoreLevel();

    SceneObjectHandle m_resident;
    bool m_questCompleteLock = false;
    bool m_backRequested = false;
    int m_queuedFeedCount = 0;
    bool m_saveNeeded = false;
    bool m_experimentAvailable = false;
    bool m_anyPartTransformed = false;
    bool m_countsMode = false;
    bool m_randomizeToggle = false;
    irr::s32 m_menuToggleAction = -1;
    GUIElementHandle<GUIButton> m_lastChosenOption;
    irr::core::stringc m_idleAnimation = "StoppedDefault";
    irr::s32 m_savedState = 0;
    irr::core::stringc m_savedEmotionAnimation;
    bool m_savedPlayTransformSound = false;
    float m_savedGameTimeSpeed = 1.0f;
    bool m_gameTimeSpeedSaved = false;
    // What the opening changed and the ending must give back, each once.
    bool m_actionsBlocked = false;
    bool m_savingSwitchedOff = false;
    bool m_savingWasEnabled = true;
    bool m_soundsPaused = false;
    bool m_busesMuted = false;
    bool m_beingFedSet = false;
    bool m_handlersAdded = false;
    bool m_closingBegun = false;
    bool m_closed = false;
    bool m_residentChanged = false;
    bool m_questFilterSet = false;
    irr::s32 m_menuBackAction = -1;
    irr::s32 m_pauseAction = -1;
    std::vector<GUIMenuButton*> m_creatureOptions;

    // ---- G ----
    SceneObjectHandle m_previousCamera;
    SceneObjectHandle m_feedingCamera;
    SceneObjectHandle m_shadowCircle;
    irr::core::vector3df m_cameraPosition;
    irr::core::vector3df m_targetPoint;
    irr::core::vector3df m_forward;
    irr::core::vector3df m_up{0.0f, 1.0f, 0.0f};
    irr::core::vector3df m_right;
    irr::core::vector3df m_archOffset{0.0f, 1.0f, 0.0f};
    float m_stageScale = 1.0f; // see kStageDesignHeight
    float m_frontReach = 0.0f; // how far the resident's bounds reach out before its position
    std::array<float, 4> m_savedExtraData1{};
    irr::video::ITexture* m_background = nullptr; // held by a reference
    SceneObjectHandle m_foodHolder;
    bool m_foodHolderAway = false;
    std::vector<SceneObjectHandle> m_lightCopies;  // at most 4
    std::vector<SceneObjectHandle> m_sourceLights; // parallel; null for a created light
    SceneObjectHandle m_mainLight;
    irr::core::vector3df m_facingDirection;
    irr::core::vector3df m_savedTargetPosition; // zero: nothing saved
    bool m_targetSaved = false;
    std::vector<TargetSelector> m_savedTargets;
    float m_savedSpeed = 0.0f;
    bool m_extraDataChanged = false;
    bool m_lightsTaken = false; // the resident draws by hand with the stage lights
    SceneObjectHandle m_lookLevel; // the LevelInfo whose applied colours carry the stage's tint
    EffectiveEnvironment m_savedLook; // its applied colours before
    // Writes the level's applied colours: k = 1 the level's own, k = 0 the stage's.
    void applyStageLook(LevelInfo* info, float k);

    // ---- I ----
    std::vector<std::shared_ptr<FoodItemRecord>> m_foodRecords;
    int m_focusedFoodIndex = -1;
    int m_draggedFoodIndex = -1;
    irr::core::vector3df m_dragVelocity;
    irr::core::vector3df m_dragPlaneNormal;
    float m_dragPlaneDistance = 0.0f;
    bool m_pointerNearFood = false;
    bool m_pointerMoved = false;
    GUIElementHandle<GUIFreeTypeText> m_nameLabel;

    // ---- L ----
    std::array<GUIElementHandle<GUIImage>, kPartCount> m_partMarkers;
    GUIElementHandle<GUIImage> m_markerCursor;
    GUIElementHandle<GUIFreeTypeText> m_limbTextBox;
    GUIElementHandle<GUIFreeTypeText> m_partNameText;
    irr::core::position2di m_cursorTarget{-1000, 0};
    irr::core::position2di m_selectedMarkerPosition{-1000, 0};
    int m_hoveredPart = kNoPart;
    int m_selectedPart = kNoPart;
    // The slot (and limb selection) the limb text box and the part-name text were last written
    // for: they change text only when the part does.
    int m_limbTextSlot = kNoPart - 1;
    const void* m_limbTextOwner = nullptr;
    int m_partNameSlot = kNoPart - 1;
};

// ==== W: the quest availability tests (FeedingFlow.cpp) ====
// Each reads its quest name from Player.xml once it loads (retrying while it does not) and
// compares that quest's state; more than 100 held creatures unlock all but the limb selection.
bool isRandomizerAvailable();
bool isSelectLimbAvailable();
bool isExperimentAvailable();
bool isLegTransformAvailable();
// Forgets the cached quest names (a test, or a content reload).
void resetFeedingQuestNames();

// ==== F: registration (FeedingScreen.cpp) ====
// Puts the feeding screen's creator and instance lookup into the screen manager's table and
// fills feedingServices() for the layers below.
void registerFeedingScreens(ScreenManager& screens);
