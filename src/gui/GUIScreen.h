#pragma once

// The base of every screen: a full-size GUIImage that owns its widgets, runs an intro and an
// outro, holds the focused element, reacts to the menu back and action codes and offers the
// layout utilities the screens share. The ScreenManager stacks, activates and deletes screens;
// the screen drives its own transition from the run state's end-of-tick event.

#include "animators/FloatTween.h"
#include "core/Event.h"
#include "gui/GUIImage.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace irr::gui {
class IGUIFont;
} // namespace irr::gui

class GUIMenuButton;

// What a focusable widget hears when a screen moves its focus (buttons implement it).
class GUIFocusable
{
public:
    virtual void onFocusLost(irr::gui::IGUIElement* next) = 0;
    virtual void setPreviousElement(irr::gui::IGUIElement* previous) = 0;
    virtual void onFocusGained() = 0;

protected:
    ~GUIFocusable() = default;
};

// A screen's transitions run on the shared FloatTween. A run starts at its first value; a run
// of no length jumps to its target at the first advance, so that a screen with a zero-length
// intro or outro shows its end state at once.
void startScreenTween(FloatTween& tween, float from, float to, float seconds, irr::s32 ease);
void advanceScreenTween(FloatTween& tween, float seconds);
inline bool isTweenDelaying(const FloatTween& tween) { return tween.delay != 0.0f; }
inline bool hasTweenEnded(const FloatTween& tween)
{
    return tween.value == tween.to || tween.elapsed == tween.duration;
}

class GUIScreen : public GUIImage
{
public:
    enum TransitionState : irr::s32
    {
        Idle = 0,
        Opening = 1,
        Shown = 2,
        Closing = 3,
        Closed = 4,
    };
    // An offscreen layer's surface, whatever the window size.
    static constexpr irr::s32 kOffscreenWidth = 1920;
    static constexpr irr::s32 kOffscreenHeight = 1080;

    // The layer is the ScreenManager's current one, or the related screen's when given.
    GUIScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, GUIScreen* relatedScreen,
              irr::s32 id, const irr::core::recti& rectangle);
    ~GUIScreen() override;

    // Removes the handlers the constructor registered and leaves the list of screens; runs once.
    void detach();
    // Every screen made and not yet detached, oldest first.
    static const std::vector<GUIScreen*>& getAllScreens();

    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void setVisible(bool visible) override;
    const irr::c8* getTypeName() const override { return "GUIScreen"; }
    void addPictureState(PictureSignature& signature) const override;
    irr::s32 getReferenceWidth() const override;
    irr::s32 getReferenceHeight() const override;

    virtual irr::gui::IGUIElement* getFocusedElement() const { return m_focusedElement; }
    virtual void setFocusedElement(irr::gui::IGUIElement* element);
    virtual bool getLetsGameRun() const { return m_letsGameRun; }
    virtual void setLetsGameRun(bool runs) { m_letsGameRun = runs; }
    virtual bool getMenuInputFlag() const { return m_menuInputFlag; }
    virtual void setMenuInputFlag(bool flag) { m_menuInputFlag = flag; }
    // On push and whenever the screen becomes the front of its stack again.
    virtual void activate();
    virtual void onClosed();
    virtual void onFirstPostRender() {}
    virtual void onTick() {}
    // Advances the transition; once per end of tick.
    virtual void update();
    virtual void whileOpening() {}
    virtual void whileClosing() {}
    virtual void startIntro(float duration);
    virtual void startOutro(float duration);
    virtual void onIntroFinished() { setInteractive(true); }
    virtual void close();
    virtual void setBackEnabled(bool enabled) { m_backEnabled = enabled; }
    virtual bool hasPendingChanges() const { return false; }
    virtual void onAction(irr::gui::IGUIElement* button) { (void)button; }
    virtual void setInteractive(bool interactive) { (void)interactive; }
    virtual void back(irr::gui::IGUIElement* button);
    virtual void requestClose() {}
    // Asked from outside to go back (a UI command), as the player's back would.
    virtual void requestBack() {}
    // On an offscreen layer: whether the screen's picture is told in full by its elements'
    // picture state (addPictureTree) once preparePicture has run, so that the layer is drawn
    // again only when that changes. Screens that draw more than their elements do not.
    virtual bool keepsPicture() const { return false; }
    // Sets the elements up as the screen's next draw on the current layer will show them.
    virtual void preparePicture() {}
    // The LanguageManager reloaded its texts and fonts: screens lay their texts out again.
    virtual void onLanguageChanged() {}
    // The window took a new size (heightRatio: the new height over the old): a window screen
    // covers it again; the language reload that follows lays out its texts and prompts.
    virtual void onScreenResized(float heightRatio);
    // The layout the option rows read: mode 1 (a plain column) here; menu screens answer
    // with their own mode, side and menu width.
    virtual irr::s32 getLayoutMode() const { return 1; }
    virtual bool isMenuRightAligned() const { return false; }
    virtual irr::s32 getMenuWidth() const { return scaled(600); }
    // The two prompts, bottom right: back, and an action left of it.
    virtual void createBackButton();
    virtual void createActionButton(const wchar_t* text);

    void transitionTo(GUIScreen* screen);
    // The screen that close() pushes before this one goes (held until then; null: none).
    void setReturnScreen(GUIScreen* screen);
    GUIScreen* getReturnScreen() const { return m_returnScreen; }
    // An object held for as long as the screen exists (a derived or plain screen's record):
    // the new one is grabbed, the previous one dropped; null lets go.
    void setBackgroundTarget(irr::IReferenceCounted* object);
    irr::IReferenceCounted* getBackgroundTarget() const { return m_backgroundTarget; }
    // An element elsewhere in the GUI that belongs with this screen (a dialogue's panel place
    // behind its choice box): held, shown only while the screen is visible and opening or
    // shown, and taken out of the GUI when the screen closes or goes. Null lets the current one go.
    void setFocusRing(irr::gui::IGUIElement* ring);
    irr::gui::IGUIElement* getFocusRing() const { return m_focusRing; }
    void setIntroDuration(float seconds);
    void setOutroDuration(float seconds) { m_outroDuration = seconds; }
    float getIntroProgress() const { return m_intro.value; }
    float getOutroProgress() const { return m_outro.value; }
    float getTransitionAlpha() const;
    bool isShown() const { return m_transitionState == Shown; }
    bool isOpening() const { return m_transitionState == Opening; }
    bool isClosing() const { return m_transitionState == Closing || m_transitionState == Closed; }
    irr::s32 getTransitionState() const { return m_transitionState; }
    irr::s32 getUILayer() const { return m_uiLayer; }
    GUIScreen* getRelatedScreen() const { return m_relatedScreen; }

    // Flags the ScreenManager reads.
    bool isInGame() const { return m_keepsGameRunning; }
    void setInGame(bool inGame) { m_keepsGameRunning = inGame; }
    bool isPauseForbidden() const { return m_backEnabled; }
    bool rendersLayer() const { return m_renderLayer; }
    void setRendersLayer(bool renders) { m_renderLayer = renders; }
    void setDeleteOnClose(bool deleteOnClose) { m_deleteOnClose = deleteOnClose; }
    void setCloseAction(const std::string& action) { m_closeAction = action; }
    const std::string& getCloseAction() const { return m_closeAction; }
    // A UI sound played once at the next activation (0: none), and the one screens play as they
    // leave (8 unless changed).
    void setOpenSoundId(irr::s32 id) { m_openSoundId = id; }
    irr::s32 getOpenSoundId() const { return m_openSoundId; }
    void setCloseSoundId(irr::s32 id) { m_closeSoundId = id; }
    irr::s32 getCloseSoundId() const { return m_closeSoundId; }
    // The sound configuration's UI sound of that id, through the screen manager's services.
    static void playUISoundById(irr::s32 id);
    void setLayerMouseOnly(bool only) { m_layerMouseOnly = only; }
    bool isLayerMouseOnly() const { return m_layerMouseOnly; }

    // ---- input (menu codes 1000-1007 arrive as key events) ----
    bool isActiveScreen() const;
    bool isLayerInputActive() const;
    irr::core::position2di getCursorPosition(bool useOffscreenCursor) const;
    // Key repeat for list navigation on slot 0 or 1: true on the press, then after 0.25 s
    // held once every interval seconds.
    bool scrollInput(int slot, irr::s32 action, float interval);
    void addChildAtBack(irr::gui::IGUIElement* element);

    // ---- utilities ----
    // Pixels of the 1080-line layout: unchanged on an offscreen layer, else scaled to the window.
    irr::s32 scaled(irr::s32 pixels) const;
    irr::core::recti makeRect(irr::s32 x1, irr::s32 y1, irr::s32 x2, irr::s32 y2) const;
    irr::video::ITexture* loadTexture(const char* path) const;
    // The current language's font of that key in Languages.xml ("MenuSmall", "MenuMedium",
    // "CharacterLarge"...); null without a LanguageManager or for an unknown key.
    irr::gui::IGUIFont* getNamedFont(const char* name) const;
    void drawTexture(irr::video::ITexture* texture, const irr::core::recti& rect, irr::video::SColor color) const;
    // The flip-book's current cell stretched into rect (absolute); nothing without a texture or
    // while it still loads.
    void drawTextureAnimationFrame(const TextureAnimation* animation, const irr::core::recti& rect) const;
    // Where a background picture of that size goes: the whole reference area covered along
    // its shorter side, keeping the picture's aspect, centred (relative to the screen).
    irr::core::recti backgroundRect(const irr::core::dimension2du& textureSize) const;

    std::function<void(GUIScreen*)> onActivatedCallback;
    std::function<void(GUIScreen*)> onClosedCallback;
    std::function<void(GUIScreen*)> onShownCallback;
    std::function<void(GUIScreen*)> onUpdateCallback;
    std::function<void(GUIScreen*)> onPreDrawCallback;
    std::function<void(GUIScreen*)> onBackCallback;

    GUIMenuButton* getBackButton() const { return m_backButton; }
    GUIMenuButton* getActionButton() const { return m_actionButton; }
    // The action prompt's frame: 255 lit (shown only while it can be pressed); below that its
    // words are drawn at that opacity and stay on show while it is disabled, so the player sees
    // the action that is not open yet.
    void setActionPromptFrame(irr::u8 frame) { m_actionPromptFrame = frame; }
    irr::u8 getActionPromptFrame() const { return m_actionPromptFrame; }

protected:
    void syncFocusRing();
    void onInputDeviceChanged();
    // The language's fonts, words and places for the prompts, then onLanguageChanged.
    void onLanguageReloaded();
    void drawBackground();
    // The action prompt at its frame's opacity (the skin's two text colours for one draw).
    void drawActionPrompt();
    // The back and action prompts where the window's size puts them.
    void placePrompts();
    // The prompts' corner, offsetX layout pixels from the right edge and 125 above the bottom,
    // or higher where the back prompt would reach below promptFloor(); font gets the prompts' font (the skin's without a language font) and fontHeight its
    // line height.
    irr::core::position2di promptAnchor(irr::s32 offsetX, irr::gui::IGUIFont*& font, irr::s32& fontHeight) const;
    // The lowest line the prompts' text may reach; a screen with a bar along its bottom keeps
    // them above it. No limit here.
    virtual irr::s32 promptFloor() const { return INT_MAX; }

    GUIScreen* m_relatedScreen;
    std::string m_closeAction;
    irr::gui::IGUIElement* m_focusedElement = nullptr;    // grabbed; normally a child of this screen
    GUIScreen* m_returnScreen = nullptr;                  // grabbed until pushed
    irr::IReferenceCounted* m_backgroundTarget = nullptr; // grabbed until detach
    irr::gui::IGUIElement* m_focusRing = nullptr;         // grabbed until closed or detached
    float m_introDuration = 0.2f;
    float m_outroDuration = 0.2f;
    GUIMenuButton* m_actionButton = nullptr; // children of the screen
    GUIMenuButton* m_backButton = nullptr;
    irr::u8 m_actionPromptFrame = 255;
    irr::u32 m_backCode = 1005;
    irr::s32 m_openSoundId = 0;
    irr::s32 m_closeSoundId = 8;
    irr::u32 m_actionCode = 1006;
    bool m_firstPostRenderPending = true;
    bool m_keepsGameRunning = false;
    bool m_backEnabled = true;
    bool m_menuInputFlag = false;
    bool m_letsGameRun = false;
    bool m_renderLayer = true;
    bool m_deleteOnClose = true;
    bool m_layerMouseOnly = false;
    bool m_detached = false;
    // The handlers this screen added to other objects' Events; freeing it removes them.
    std::unique_ptr<OwnerLinkList> m_handlerLinks = std::make_unique<OwnerLinkList>();
    FloatTween m_intro;
    FloatTween m_outro;
    irr::s32 m_transitionState = Idle;
    irr::s32 m_uiLayer = 0;
    float m_holdTime[2] = {};
    float m_repeatTime[2] = {};
};
