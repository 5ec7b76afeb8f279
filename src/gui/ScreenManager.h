#pragma once

// The stacks of screens per UI layer and the GUI drawn over the scene. Layer 0 is the window;
// layers 1 to 3 are drawn into offscreen targets of 1920 x 1080 that screens in the world show.
// The front screen of a stack is active; closed screens are deleted at a safe point of the
// tick, so a screen may pop itself from inside its own event handler.

#include "core/Event.h"
#include "gui/ScreenCreators.h"

#include <dimension2d.h>
#include <position2d.h>
#include <rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irr {
struct SEvent;
namespace gui {
class IGUIElement;
class IGUIEnvironment;
} // namespace gui
namespace video {
class ITexture;
}
} // namespace irr
class AttributeSet;
class DefinitionCache;
class DialogueScreenInterface;
class SoundObject;
struct SubtitleEntry;
namespace irr::scene {
class ISceneNode;
}
class InputManager;
class TextureRegistry;
class GUICutscene;
class GUIDebugStats;
class GUIImage;
class GUINotification;
class GUIScreen;
class HudScreenInterface;
class JournalScreenInterface;
class LoadingOverlayInterface;

// What the screens ask of the game around them. An answer that is not set counts as the
// neutral one (no level loading, gameplay may update, nothing blocks); a quit request without
// a hook is dropped.
struct ScreenServices
{
    std::function<void()> requestQuit;
    std::function<bool()> isLevelLoading;
    std::function<bool()> canGameplayUpdate;
    std::function<bool()> isGameBlocked;
    // The level's loading transition runs (pausing waits for it).
    std::function<bool()> isLoadingTransitionActive;
    // The path of the current level ("" without one).
    std::function<std::string()> currentLevelPath;
    // The game was started straight into a level (a developer's "-level"): no title screen.
    std::function<bool()> startedInLevel;
    // Player 0 has an active camera: the offscreen layers only draw with a world around them.
    std::function<bool()> hasWorldCamera;
    // The level's loading screen has faded in fully: loading frames may draw.
    std::function<bool()> isLoadingFadeComplete;
    // Pumps the device's window events and steps the game timer (inside a blocking load).
    std::function<void()> pumpDevice;
    // The content pipeline's textures that load on job threads; null: every load is at once.
    TextureRegistry* textureRegistry = nullptr;

    // ---- what the widgets ask (unset: no sound, no transition, no fade, no developer mode) ----
    // A UI sound of the sound configuration by id (the sound library lies beside ours).
    std::function<void(int soundId)> playSound;
    // A level transition runs: buttons keep their pressed state.
    std::function<bool()> isTransitioning;
    // The screen fade covers everything: buttons swallow every event.
    std::function<bool()> isFullyFaded;
    // The developer overlay is on (developer mode, Shift+Pause): F6 cycles the statistics
    // overlay, F7 hides and shows the UI, F11 opens the GUI editor.
    std::function<bool()> developerMode;
    // A developer panel (test commands, level browser) has the keyboard: no screen is active.
    std::function<bool()> isDeveloperPanelOpen;
    // The developer tools exist (developer mode): Shift+Pause is their overlay key, not a pause.
    std::function<bool()> hasDeveloperTools;
    // The UI comes back on F7: the level manager reads its progress configuration again.
    std::function<void()> reloadProgressConfig;
    // The cutscene bars' post-effect strength, 0 to 0.6, for the render pipeline.
    std::function<void(float strength)> setCutsceneStrength;
    // Every sound object and the music pause (true) or play on; the pause screen asks.
    std::function<void(bool pause)> pauseAllSounds;
    // The pause screen's confirmed ways out of the level, queued as level events.
    enum class LeaveChoice
    {
        RestartLevel,
        MainMenu,
        QuitGame,
    };
    std::function<void(LeaveChoice choice)> leaveLevel;
    // The play time saved last and the running total of the level, in seconds; false while
    // either is unknown (then no note of unsaved time shows).
    std::function<bool(float& saved, float& total)> playTime;
    // A sound event by name, at the active camera (at the origin without one); tweens end on it.
    std::function<void(const std::string& name)> playSoundEvent;
    // The save's inventory (item definition path to count) that the inventory pickers list.
    std::function<AttributeSet*()> inventory;
    // Player 0's object hums its UI sound while a clue card is up.
    std::function<void(bool playing)> setPlayerUiSound;
    // The shared definitions (Colors.xml and Emoji.xml for the rich texts); null: none.
    DefinitionCache* definitions = nullptr;
    // Makes the loading overlay of a kind (0, 1 or 2) under the parent; null: no overlay.
    std::function<LoadingOverlayInterface*(int kind, irr::gui::IGUIEnvironment* environment,
                                           irr::gui::IGUIElement* parent, int id)>
        createLoadingOverlay;
    // Makes the dialogue screen under the parent (the GUI root); null: no dialogue screen.
    std::function<DialogueScreenInterface*(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)>
        createDialogueScreen;
    // Makes the HUD under the parent (the GUI root); null: no HUD.
    std::function<HudScreenInterface*(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)> createHud;
    // Makes a journal in a mode (0 browse, 1 interview) on the current UI layer, holding one
    // creation reference; null: no journal.
    std::function<JournalScreenInterface*(irr::gui::IGUIEnvironment* environment, int mode)> createJournal;
    // The journal that exists now, null when there is none (or without the hook).
    std::function<JournalScreenInterface*()> findJournal;
    // Makes the objective panel the loading frames draw; null: none.
    std::function<irr::gui::IGUIElement*(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)>
        createObjectivePanel;
    // The platform draws loading frames (false on a platform with its own load ticker).
    std::function<bool()> canDrawLoadingFrames;
    // The level manager is saving a checkpoint (the save sticker shows meanwhile).
    std::function<bool()> isSavingCheckpoint;
    // The level manager's load progress, 0 to 1; false while it reports none.
    std::function<bool(float& progress)> loadProgress;
    // The Game is still initialising (the load sticker shows meanwhile).
    std::function<bool()> isInitializing;
    // The Game's frame delta in seconds (the save sticker's timer).
    std::function<float()> frameDelta;
};

class ScreenManager
{
public:
    static constexpr int kLayerCount = 4;
    static constexpr irr::u32 kOffscreenWidth = 1920;
    static constexpr irr::u32 kOffscreenHeight = 1080;

    explicit ScreenManager(irr::gui::IGUIEnvironment* environment);
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The ScreenManager of the running game (the last one made and not yet destroyed).
    static ScreenManager* getInstance();

    // Offscreen targets, the shared screens and the containers.
    virtual void init();
    // One tick of screen logic: the pause toggle, the deferred deletion, offscreen keys, a
    // pending rebuild after a video-mode change.
    virtual void update();
    virtual void updateDebugStats();
    // The GUI of a rendered frame, then the offscreen layers.
    virtual void render();
    virtual void onRenderSkipped();
    virtual void renderLoadingFrame();
    // Drops every screen, clears the GUI and fires the run state's screensReset.
    virtual void reset();
    // The skin's default font becomes the current language's kSkinFontKey font and the skin's
    // sizes follow the screen (doubled above 1080 lines); nothing changes without that font.
    // Runs in init and again whenever the LanguageManager reloads.
    void applySkinFont();
    static constexpr const char* kSkinFontKey = "MenuSmall";

    // The UI commands of triggers and menus.
    enum UIState : int
    {
        Paused = 0,
        NotificationsAllowed = 2,
        SubtitlesEnabled = 4, // the dialogue shows its subtitle panel (setting "Audio_Subtitles")
        SubtitleStyle = 5,    // the dialogue draws a background behind its subtitle text
        LoadingFramesEnabled = 7,
        LoadingSplash = 7, // the Game's name: false while the start-up splash shows
        FeedingScreen = 8,
        JournalOpen = 9,       // true: a browse journal opens when none exists; false: its back
        ScopeVisible = 10,     // the scope screen shows, or goes back and hides ("Resume")
        ToolInputAllowed = 12, // the HUD's tool-input-allowed flag
    };
    virtual void setUIState(int kind, bool value);
    // Pushes (pause) or pops (resume) the pause screen and fires the events.
    void setPaused(bool pause);

    virtual void onLevelLoading();
    virtual void onLevelLoaded();
    virtual void onLevelUnloading();
    virtual void onLevelUnloaded();

    // ---- the front end (through the creators the menus library fills) ----
    ScreenCreators& getCreators() { return m_creators; }
    // The root screen (GUIMainScreen) at the front of the current layer's stack, activated.
    GUIScreen* openTitleScreen();
    // The main menu (MainMenuScreen) with that start mode, at the front and activated.
    GUIScreen* openMainMenuScreen(int startMode);
    // The root screen, then the main menu at once (a return to the main menu).
    void openMainMenu(int startMode);
    // The thanks picture, pushed; null without its creator.
    GUIScreen* openThanksScreen();
    // The credits over the active screen; null without its creator.
    GUIScreen* openCredits(bool inGame);

    // ---- stacks ----
    // Onto the relative screen's layer, else the current layer. A screen already on that
    // stack is refused, so one pop always takes it off.
    void pushScreen(GUIScreen* screen, GUIScreen* relativeScreen);
    // With deleteScreen, a stacked screen is closed, announced and deleted at the next tick.
    void popScreen(GUIScreen* screen, bool deleteScreen);
    GUIScreen* getActiveScreen() const;
    irr::gui::IGUIElement* getActiveFocusedElement() const;
    void clearAllStacks();
    void addToDeferredDeletes(GUIScreen* screen);
    void processDeferredDeletes();
    const std::vector<GUIScreen*>& getStack(int layer) const;
    bool isDeferredDelete(const GUIScreen* screen) const;
    // The shared screens and containers again (after a video-mode change); every screen goes.
    void resetElements();
    // The shared screens, the screens of play among them, and the kind-1 loading overlay.
    void createScreens();
    // The screens only play shows (the pause screen, the cutscene bars, the dialogue and the
    // HUD), when they are not made yet. A start on the title leaves them to the first level
    // loaded after the start-up, behind its loading screen; rebuilds make them again from then.
    void createLevelScreens();
    bool hasLevelScreens() const { return m_levelScreensMade; }
    // The window took the run state's new screen size (from oldHeight lines): every window
    // screen covers it and lays itself out again, the language's fonts come at the new size.
    void onScreenResized(irr::s32 oldHeight);
    // ---- the rebuild after a video-mode change ----
    // The display options took a new screen size: the next update makes the menus again at it,
    // with the display page open and the element of that id focused when it is an option cycle.
    // From the front end (frontEnd) every screen is made again: the title screen, the main menu,
    // the options and the display page. In game the level's screens (HUD, dialogue, journal,
    // scope) keep their state, already laid out at the new size; the menus in front of the
    // pause screen are made again over it. An in-game request with a negative id asks for none.
    enum VideoModeRequest : int
    {
        NoVideoModeRequest = 0,
        VideoModeFromMenu = 1,
        VideoModeInGame = 2,
    };
    void setVideoModeRequest(irr::s32 focusElementId, bool frontEnd);
    int getVideoModeRequest() const { return m_videoModeRequest; }
    void processVideoModeRequest();
    // The loading overlays of kinds 2 and 0, the elements a loading frame draws.
    void createOverlays();
    static constexpr int kLoadingOverlayId = -400;

    int getCurrentLayer() const { return m_currentLayer; }
    void setCurrentLayer(int layer);
    bool isAnyScreenOpen() const { return m_anyScreenOpen; }
    irr::core::position2di getOffscreenCursor() const { return m_offscreenCursor; }
    void setOffscreenCursor(const irr::core::position2di& cursor) { m_offscreenCursor = cursor; }
    irr::video::ITexture* getOffscreenRenderTarget(int layer) const;
    // How many times the layer's target was drawn into: a layer whose picture did not change
    // since it was drawn last is not drawn again.
    irr::u32 getOffscreenDrawCount(int layer) const
    {
        return layer >= 0 && layer < kLayerCount ? m_offscreenDraws[layer] : 0;
    }
    // Makes the three layers' targets (when the driver can draw into textures).
    void makeOffscreenTargets() const;
    void renderOffscreenUI();

    GUIScreen* getPauseScreen() const { return m_pauseScreen; }
    // Replaces the pause screen (null: none); the manager keeps it alive for its whole life.
    void setPauseScreen(GUIScreen* screen);
    GUIImage* getOffscreenContainer() const { return m_offscreenContainer; }
    GUIImage* getNotificationContainer() const { return m_notificationContainer; }
    GUICutscene* getCutscene() const { return m_cutscene; }
    GUIDebugStats* getDebugStats() const { return m_debugStats; }

    // ---- the dialogue screen (every forwarder does nothing and answers 0, false or "" without it) ----
    DialogueScreenInterface* getDialogue() const { return m_dialogue; }
    void startDialogueLine(irr::s32 id, SoundObject* sound, bool inHearing);
    void startDialogueLineOnSpeaker(const SubtitleEntry* entry, irr::scene::ISceneNode* positionObject);
    void endDialogueLine();
    bool isDialogueBusy() const;
    irr::s32 getCurrentDialogueLineId() const;
    // The collection of the line on show, "" when none.
    const irr::c8* getCurrentDialogueSpeaker() const;
    // Rebuilds the subtitle table (the level's settings object asks at each level start).
    void loadSubtitles();

    // ---- the HUD (null before createScreens or without ScreenServices::createHud) ----
    HudScreenInterface* getHud() const { return m_hud; }
    irr::gui::IGUIElement* getObjectivePanel() const { return m_objectivePanel; }
    // The runtime is active and no level loads: the HUD shows; otherwise it hides.
    void updateHudVisibility();
    // A save started: the save sticker shows for 2 seconds.
    void startSaveSticker() { m_saveStickerTime = 0.0f; }
    static constexpr float kSaveStickerSeconds = 2.0f;
    static constexpr const char* kSaveStickerAnimation = "Content/Screens/HUD/SaveSticker_128x128.xml";
    static constexpr const char* kLoadStickerAnimation = "Content/Screens/HUD/LoadStickerSpindlet_128x128.xml";
    static constexpr const char* kLoadBarTexture = "Content/Screens/Interview/InterviewHighlight.dds";
    GUIImage* getLoadBarFrame() const { return m_loadBarFrame; }
    GUIImage* getLoadBar() const { return m_loadBar; }
    float getSaveStickerTime() const { return m_saveStickerTime; }
    GUIImage* getSaveSticker() const { return m_saveSticker; }
    GUIImage* getLoadSticker() const { return m_loadSticker; }
    void updateSaveSticker();
    void updateLoadSticker();
    // The kind-0 loading overlay, the objective panel, the load sticker and the statistics
    // overlay in front of their parents, in that order.
    void bringOverlaysToFront();
    // What a loading frame draws: the stickers, the kind-0 overlay and the objective panel.
    void renderLoadingScreens();

    // ---- notifications ----
    // The notification of that name under the "Notifications" root, made (hidden, off the
    // screen, with its text built) when there is none.
    GUINotification* findNotification(const std::string& name);
    // Queues a notification for that many seconds; the head of the queue slides in first.
    void showNotification(GUINotification* notification, float seconds);
    // Dismisses every notification of that name, or the next one shown when none exists yet.
    void hideNotification(const std::string& name, bool immediately);
    GUINotification* getActiveNotification() const;
    // The game is held (a level loads, or a screen in front stops it): notifications wait.
    bool isNotificationHeld() const;

    // ---- cutscenes ----
    // The bars slide in or out, or snap there at once. The skip prompt shows the progress.
    void setCutscenePlaying(bool playing, bool immediate);
    void setCutsceneProgress(float value);

    // With the developer overlay on (ScreenServices::developerMode): F7 hides or shows the UI
    // (reloading the progress configuration as it comes back), Escape, F8 and F4 show it, F11
    // opens and closes the GUI editor, F6 cycles the statistics overlay.
    void handleDeveloperKeys();

    // ---- queries ----
    virtual bool isGameBlockedByScreen() const;
    virtual bool doesActiveScreenLetGameRun() const;
    virtual bool isInputForScreens() const;
    virtual bool isMenuInputActive() const;
    virtual bool isCutscenePlaying() const;
    virtual bool isUIVisible() const { return m_uiVisible; }
    // Whether the frame draws the GUI (and the devices' overlays that follow it).
    void setUIVisible(bool visible) { m_uiVisible = visible; }
    bool isPauseScreenVisible() const;
    // The feeding screen exists and is visible (it stays visible under the limb selection).
    virtual bool isFeedingScreenVisible() const;
    // The feeding screen that exists now (ScreenCreators::findFeedingScreen), null when none.
    GUIScreen* findFeedingScreen() const;
    // ---- the journal and the scope ----
    // The journal that exists now (ScreenServices::findJournal), null when there is none.
    JournalScreenInterface* getJournal() const;
    virtual bool hasJournalScreen() const;
    // The journal exists and is visible.
    virtual bool isJournalScreenVisible() const;
    // The scope screen that exists now (ScreenCreators::findScopeScreen), null when none.
    GUIScreen* findScopeScreen() const;
    virtual bool hasScopeScreen() const;
    // The scope screen exists and is visible.
    virtual bool isScopeScreenVisible() const;
    // A journal in that mode (0 browse, 1 interview) is made and pushed on UI layer 1.
    void openJournal(int mode);
    // A plain screen made with the current layer set to 0, under the parent (null: the GUI
    // root) and related to it, so a parent screen's layer is the new screen's. The parent holds
    // it; it is not pushed. Null without a GUI environment.
    GUIScreen* createOffscreenScreen(GUIScreen* parent);
    // The scope screen is made on UI layer 1 and pushed, unless one exists.
    void openScope();
    // Asks an open journal to close.
    void requestJournalClose();
    // The scope screen lets go of the creature it is locked on.
    void releaseScopeTarget();
    // What was asked of the journal, scope and feeding screens, counted where the screens'
    // callers can be checked.
    struct ScreenRequests
    {
        int journalOpens = 0;
        int lastJournalPage = -1;
        int journalCloseRequests = 0;
        int scopeOpens = 0;
        int scopeTargetReleases = 0;
        int feedingOpens = 0;
    };
    const ScreenRequests& getScreenRequests() const { return m_screenRequests; }
    // The loading overlay of kind 0, 1 or 2; null for other kinds or before it exists.
    LoadingOverlayInterface* getLoadingOverlay(int kind) const;
    // The page the journal shows when it opens next (a definition path; "" for its own choice).
    void setJournalPageText(const char* text) { m_journalPageText = text ? text : ""; }
    const std::string& getJournalPageText() const { return m_journalPageText; }
    bool isLoadingSplashActive() const { return m_loadingSplashActive; }
    // With the Graphics_Overscan setting on, the platform's safe-area fractions of the screen
    // (truncated pixels); (0, 0) with it off.
    irr::core::position2di getOverscanOffset() const;
    // The screen less the overscan offset at the left, right and bottom.
    irr::core::recti getSafeRect() const;
    // The platform's safe-area fractions, each at least 0.05, of the screen.
    irr::core::position2di getSafeAreaMargin() const;
    irr::core::position2di getTenthOfScreen() const;
    bool isOverscanOn() const { return m_overscan; }
    // Reads Graphics_Overscan again (init and the shared screens' rebuild read it).
    void readOverscanSetting();
    float getLoadingFrameClock() const { return m_loadingClock; }
    // The elements a loading frame draws (an overlay, a sticker), held until the GUI resets.
    void addLoadingElement(irr::gui::IGUIElement* element);
    void clearLoadingElements();
    irr::u32 getLoadingFramesDrawn() const { return m_loadingFramesDrawn; }
    // Adds the device clock's step since the last call (milliseconds); the first call and a
    // step above 1 s (a stall) add nothing.
    void advanceLoadingClock(irr::u32 deviceTimeMs);

    // Fired with the new state when the pause screen opens or closes.
    Event<bool> paused;
    Event<> pausedEvent;
    Event<> resumedEvent;
    Event<> hudUpdatedEvent;
    Event<GUIScreen*> screenClosedEvent;

    ScreenServices& getServices() { return m_services; }
    irr::gui::IGUIEnvironment* getEnvironment() const { return m_environment; }

protected:
    // While no screen is open, P or Pause pauses the game (Escape comes as the pause action).
    void onEngineEvent(const irr::SEvent& event);
    bool isGameBlocked() const;
    // Takes the notification whose time is up off the queue; catches hides asked for early.
    void updateNotifications();
    // The frame's mouse input, moved to the offscreen cursor, for an offscreen layer's screens.
    void sendOffscreenPointerInput(GUIScreen* front);
    // Readies the layer's screens (journalPage: the journal drawing its arriving page) and
    // tells whether their picture differs from the one the target holds.
    bool offscreenPictureChanged(int layer, irr::video::ITexture* target, GUIScreen* journalPage);
    // Makes the overlay of that kind once (through the services) and puts it under the root.
    void attachLoadingOverlay(int kind);
    // The save and load stickers with the load progress frame and bar (once per GUI set-up).
    void createStickers();
    void releaseStickers();
    irr::core::recti saveStickerRect() const;
    // Moves the load sticker (size kept) into the bottom right corner of the safe area.
    void placeLoadSticker();
    float frameDelta() const;
    // The platform lets loading frames (and the load sticker) draw; true without either hook.
    bool canDrawLoadingFrames() const;
    // Takes every screen in front of the given one off layer 0's stack and deletes it (all of
    // them when it is not stacked), activating nothing on the way; answers the given screen
    // when it stays stacked, else null.
    GUIScreen* closeScreensInFrontOf(GUIScreen* keep);
    // createScreens without the screens of play until they have been wanted once.
    void createSharedScreens();
    void makePauseScreen();

    irr::gui::IGUIEnvironment* m_environment;      // the device's; not grabbed, it outlives us
    std::vector<GUIScreen*> m_stacks[kLayerCount]; // front first; each entry grabbed
    std::vector<GUIScreen*> m_deferredDeletes;     // each entry grabbed until deleted
    GUIScreen* m_pauseScreen = nullptr;            // grabbed
    GUIImage* m_notificationContainer = nullptr;
    GUIImage* m_offscreenContainer = nullptr;
    GUICutscene* m_cutscene = nullptr;                   // grabbed
    GUIDebugStats* m_debugStats = nullptr;               // grabbed
    std::vector<GUINotification*> m_activeNotifications; // each grabbed, in show order
    std::vector<std::string> m_pendingHides;
    mutable std::vector<irr::video::ITexture*> m_offscreenTargets; // the driver's; entry i-1 is layer i
    bool m_offscreenTargetsWanted = false;                         // the driver can draw into textures
    irr::core::position2di m_offscreenCursor{0, 0};
    // Per layer: the summary of the picture its target holds (known only for screens that keep
    // their picture) and the drawings into it.
    std::uint64_t m_offscreenPictures[kLayerCount] = {};
    bool m_offscreenPictureKnown[kLayerCount] = {};
    irr::u32 m_offscreenDraws[kLayerCount] = {};
    std::vector<irr::gui::IGUIElement*> m_loadingElements; // each grabbed
    irr::u32 m_loadingFramesDrawn = 0;
    float m_loadingClock = 1.0f;
    irr::u32 m_lastDeviceTime = 0;
    int m_currentLayer = 0;
    bool m_uiVisible = true;
    bool m_notificationsAllowed = true;
    bool m_subtitles = true;           // "Audio_Subtitles", handed to the dialogue screen
    bool m_subtitleStyle = false;      // handed to the dialogue screen, also one made later
    bool m_levelScreensWanted = false; // the GUI's rebuilds make the screens of play
    bool m_levelScreensMade = false;
    bool m_levelScreensDeferred = false; // init left them to the first level after the start-up
    bool m_anyScreenOpen = false;
    bool m_loadingFramesEnabled = true;
    bool m_loadingSplashActive = false;
    bool m_pauseToggled = false;           // setPaused ran since the last update
    bool m_overscan = false;               // the Graphics_Overscan setting
    InputManager* m_inputSource = nullptr; // whose engineEvent we listen to
    OwnerLinkList m_handlerLinks;          // our handlers on other objects' Events
    // Our handler on the LanguageManager's reload; made again for each init's manager.
    std::unique_ptr<OwnerLinkList> m_languageLinks;
    ScreenServices m_services;
    ScreenCreators m_creators;
    ScreenRequests m_screenRequests;
    std::string m_journalPageText;
    LoadingOverlayInterface* m_loadingOverlays[3] = {}; // elements under the root, grabbed
    DialogueScreenInterface* m_dialogue = nullptr;      // its element under the root, grabbed
    HudScreenInterface* m_hud = nullptr;                // its element under the root, grabbed
    irr::gui::IGUIElement* m_objectivePanel = nullptr;  // under the root, grabbed
    GUIImage* m_saveSticker = nullptr;                  // under the root, grabbed
    GUIImage* m_loadSticker = nullptr;                  // under the root, grabbed
    GUIImage* m_loadBarFrame = nullptr;                 // children of the load sticker
    GUIImage* m_loadBar = nullptr;
    irr::core::recti m_loadBarFull; // the bar at 100 %, in the frame's coordinates
    float m_saveStickerTime = -1.0f;
    int m_videoModeRequest = NoVideoModeRequest;
    irr::s32 m_videoModeFocusId = -1;
};
