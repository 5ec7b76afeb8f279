/*
 * Runs a menu screen through its states: it waits idle, fades in, stays shown, fades out and
 * closes, and every other part asks the current state what may be drawn or pressed. activate()
 * starts the intro and transitionTo() the outro; update(), called at the end of each tick, moves
 * the running tween on and makes the state changes when it ends, with close() then handing over to
 * the return screen. Key presses and button clicks reach the back and action handlers through
 * OnEvent(), while draw() shows the two prompts by the same state. Screens on layer 0 measure
 * themselves by the window, those on other layers by a fixed offscreen size. The focused element,
 * the focus ring, the return screen and the background target are each held by a reference that
 * the screen must drop.
 */
#include "gui/GUIScreen.h"

#include "gui/GUIButton.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUITextButton.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUISkin.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

using irr::s32;
using irr::core::recti;

// ---- transition tweens ----

void startScreenTween(FloatTween& tween, float from, float to, float seconds, s32 ease)
{
    // The value goes to the start at once, so anything that reads it before the first advance
    // doesn't see where the last run ended.
    tween.from = from;
    tween.to = to;
    tween.value = from;
    tween.duration = seconds;
    tween.elapsed = 0.0f;
    tween.delayElapsed = 0.0f;
    tween.ease = ease;
}

void advanceScreenTween(FloatTween& tween, float seconds)
{
    // With no duration there is no progress to work out, so the value jumps to its end in one
    // call, but only once the delay has run out.
    if (tween.duration == 0.0f && !isTweenDelaying(tween)) {
        tween.previous = tween.value;
        tween.value = tween.to;
        return;
    }
    tween.update(seconds, true);
}

// ---- GUIScreen ----

namespace {

std::vector<GUIScreen*>& allScreens()
{
    // Built on the first call, so the list exists however early a screen is made. It holds plain
    // pointers without references; the constructor adds a screen and detach() takes it out.
    static std::vector<GUIScreen*> screens;
    return screens;
}

} // namespace

const std::vector<GUIScreen*>& GUIScreen::getAllScreens() { return allScreens(); }

GUIScreen::GUIScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, GUIScreen* relatedScreen,
                     s32 id, const recti& rectangle)
    : GUIImage(environment, parent, id, rectangle), m_relatedScreen(relatedScreen)
{
    Type = guiElementType(GUI_TYPE_SCREEN);
    // A plain screen draws nothing of its own until a subclass gives it a colour or texture.
    m_color = irr::video::SColor(0, 255, 255, 255);
    if (ScreenManager* manager = ScreenManager::getInstance())
        m_uiLayer = manager->getCurrentLayer();
    // A related screen's layer wins over the manager's current one, so a screen opened from
    // another lands on the same surface. This must be settled before the size below is chosen.
    if (relatedScreen)
        m_uiLayer = relatedScreen->getUILayer();
    const s32 w = m_uiLayer != 0 ? kOffscreenWidth : runState().screenWidth;
    const s32 h = m_uiLayer != 0 ? kOffscreenHeight : runState().screenHeight;
    // The size comes from the layer, and the rectangle given to the constructor is replaced here.
    DesiredRect = recti(0, 0, w, h);
    setRelativePosition(recti(0, 0, w, h));
    updateAbsolutePosition();

    allScreens().push_back(this);
    if (LanguageManager* language = LanguageManager::getInstance())
        language->languageReloaded.addHandler(Callback<>(this, &GUIScreen::onLanguageReloaded), m_handlerLinks.get());
    if (InputManager* input = InputManager::getInstance())
        input->deviceChanged.addHandler(Callback<>(this, &GUIScreen::onInputDeviceChanged), m_handlerLinks.get());
    // onTick and update() hang on two different events of a tick, so the transition moves at the
    // tick's end.
    runState().tick.addHandler(Callback<>(this, &GUIScreen::onTick), m_handlerLinks.get());
    runState().endOfTick.addHandler(Callback<>(this, &GUIScreen::update), m_handlerLinks.get());
}

GUIScreen::~GUIScreen()
{
    // The handlers and the list entry go first, so no event can reach the screen while its
    // references are dropped.
    detach();
    if (m_focusedElement)
        m_focusedElement->drop();
    if (m_returnScreen)
        m_returnScreen->drop();
}

void GUIScreen::detach()
{
    // The destructor calls this too, so a screen that was detached earlier must pass through here
    // without effect.
    if (m_detached)
        return;
    m_detached = true;
    // Every handler the constructor added goes, on whichever manager it was added to.
    m_handlerLinks.reset();
    std::vector<GUIScreen*>& screens = allScreens();
    screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
    setBackgroundTarget(nullptr);
    setFocusRing(nullptr);
}

void GUIScreen::setBackgroundTarget(irr::IReferenceCounted* object)
{
    // The new object is grabbed before the old one is dropped; when both are the same object, the
    // other order could free it.
    if (object)
        object->grab();
    if (m_backgroundTarget)
        m_backgroundTarget->drop();
    m_backgroundTarget = object;
}

void GUIScreen::setFocusRing(irr::gui::IGUIElement* ring)
{
    // Setting the same ring again must stop here, as the code below would take it out of its
    // parent.
    if (ring == m_focusRing)
        return;
    if (ring)
        ring->grab();
    if (m_focusRing) {
        // remove() takes the ring out of the element tree and drop() gives up the screen's own
        // reference; both are needed to let go of it.
        m_focusRing->remove();
        m_focusRing->drop();
    }
    m_focusRing = ring;
    syncFocusRing();
}

void GUIScreen::syncFocusRing()
{
    // A visible screen that is idle, closing or closed still hides its ring. The ring has its own
    // visibility, so this has to run after each change of state or of IsVisible.
    if (m_focusRing)
        m_focusRing->setVisible(IsVisible && (m_transitionState == Opening || m_transitionState == Shown));
}

void GUIScreen::setReturnScreen(GUIScreen* screen)
{
    // Grabbed first for the case that the same screen is set again.
    if (screen)
        screen->grab();
    if (m_returnScreen)
        m_returnScreen->drop();
    m_returnScreen = screen;
}

s32 GUIScreen::getReferenceWidth() const { return m_uiLayer != 0 ? kOffscreenWidth : runState().screenWidth; }
s32 GUIScreen::getReferenceHeight() const { return m_uiLayer != 0 ? kOffscreenHeight : runState().screenHeight; }

void GUIScreen::setVisible(bool visible)
{
    IsVisible = visible;
    m_storedVisible = visible;
    // Showing a screen makes it take input again, which transitionTo() turned off. Hiding it
    // leaves that setting as it is.
    if (visible)
        setInteractive(true);
    syncFocusRing();
}

void GUIScreen::setIntroDuration(float seconds)
{
    m_introDuration = seconds;
    // A fade-in that is already running starts over from 0 with the new length; in other states
    // the length waits for the next activate().
    if (m_transitionState == Opening)
        startIntro(seconds);
}

float GUIScreen::getTransitionAlpha() const
{
    // The outro counts up while the screen fades away, so it is turned round: an outro value of
    // 0.25 gives an alpha of 0.75. An idle screen gives 0.
    switch (m_transitionState) {
    case Shown: return 1.0f;
    case Opening: return m_intro.value;
    case Closing:
    case Closed: return 1.0f - m_outro.value;
    default: return 0.0f;
    }
}

void GUIScreen::transitionTo(GUIScreen* screen)
{
    // The next screen is only stored here. It is pushed by close(), once update() finds the outro
    // ended.
    setReturnScreen(screen);
    // activate() takes an empty close action as leave to fade a closing screen in again.
    m_closeAction.clear();
    startOutro(m_outroDuration);
    setInteractive(false);
}

void GUIScreen::startIntro(float duration)
{
    startScreenTween(m_intro, 0.0f, 1.0f, duration, FloatTween::EaseSmooth);
    m_transitionState = Opening;
    // The outro is wound back as well, so a screen that is reopened while closing carries none of
    // the old fade-out with it.
    m_outro.value = m_outro.from;
    m_outro.elapsed = 0.0f;
}

void GUIScreen::startOutro(float duration)
{
    // A second call during the fade-out leaves the running tween alone; restarting it would make
    // the screen jump back to full view.
    if (!isClosing())
        startScreenTween(m_outro, 0.0f, 1.0f, duration, FloatTween::EaseSmooth);
    m_transitionState = Closing;
    syncFocusRing();
}

void GUIScreen::update()
{
    // A long frame moves a transition by at most this much.
    const float dt = std::clamp(runState().getDeltaTime(), 0.0f, 0.066f);
    switch (m_transitionState) {
    case Idle: whileOpening(); break;
    case Opening:
        // The end is tested before the tween is advanced, so the final value lasts until the next
        // update before the state changes. onIntroFinished() still runs in the Opening state,
        // while onShownCallback already finds the screen Shown.
        if (!isTweenDelaying(m_intro) && hasTweenEnded(m_intro)) {
            onIntroFinished();
            m_transitionState = Shown;
            if (onShownCallback)
                onShownCallback(this);
        }
        advanceScreenTween(m_intro, dt);
        whileOpening();
        break;
    case Closing:
        // close() runs while the state is still Closing. Setting Closed afterwards sends later
        // updates to the default case, so one outro closes the screen once.
        if (!isTweenDelaying(m_outro) && hasTweenEnded(m_outro)) {
            close();
            m_transitionState = Closed;
        }
        advanceScreenTween(m_outro, dt);
        whileClosing();
        break;
    default: break;
    }
    // Run on every update because the switch above may have changed the state the ring depends on.
    syncFocusRing();
    if (onUpdateCallback)
        onUpdateCallback(this);
}

void GUIScreen::activate()
{
    if (onActivatedCallback)
        onActivatedCallback(this);
    // A screen that is opening or shown keeps its state, so activating it twice doesn't replay the
    // fade. One that is closing turns back only when no close action is waiting.
    if (m_transitionState == Idle || (isClosing() && m_closeAction.empty())) {
        startIntro(m_introDuration);
        m_transitionState = Opening;
    }
    syncFocusRing();
    if (m_openSoundId != 0) {
        playUISoundById(m_openSoundId);
        // Clearing the id makes the sound play on the first activation only, until a new id is
        // set.
        m_openSoundId = 0;
    }
    // Setting the element that already has the focus sends it onFocusGained() again without a loss
    // before it, which renews the focus when the screen comes back.
    setFocusedElement(m_focusedElement);
    // Called by hand so that the first-render hook and the absolute positions are done before the
    // screen is first drawn.
    OnPostRender(0);
}

void GUIScreen::playUISoundById(irr::s32 id) { GUIButton::playUISound(id); }

void GUIScreen::onClosed()
{
    setFocusRing(nullptr);
    if (onClosedCallback)
        onClosedCallback(this);
}

void GUIScreen::close()
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (m_returnScreen) {
        // The member is cleared before the push, so a call that comes back here from pushScreen()
        // can't push the same screen twice. The reference is dropped only afterwards, which keeps
        // the screen alive during the push.
        GUIScreen* next = m_returnScreen;
        m_returnScreen = nullptr;
        if (manager)
            manager->pushScreen(next, nullptr);
        next->drop();
    }
    // The next screen is pushed before this one is popped, so the manager has the successor by the
    // time this one goes.
    if (m_deleteOnClose && manager)
        manager->popScreen(this, true);
}

void GUIScreen::back(irr::gui::IGUIElement*)
{
    if (onBackCallback)
        onBackCallback(this);
}

void GUIScreen::OnPostRender(irr::u32 timeMs)
{
    if (m_firstPostRenderPending) {
        // Cleared before the call, so a hook that leads back here doesn't run a second time.
        m_firstPostRenderPending = false;
        onFirstPostRender();
    }
    updateAbsolutePosition();
    GUIImage::OnPostRender(timeMs);
}

void GUIScreen::addPictureState(PictureSignature& signature) const
{
    GUIImage::addPictureState(signature);
    // A callback may alter things that none of the values below tell of, so with one set the
    // picture counts as changed every time.
    if (onPreDrawCallback)
        signature.changeAlways();
    // The draw shows the prompts by these.
    signature.add(m_transitionState);
    signature.add(m_backEnabled);
    signature.add(m_actionPromptFrame);
    signature.add(isActiveScreen());
}

void GUIScreen::draw()
{
    if (!IsVisible)
        return;
    // Runs ahead of the visibility and drawing steps, so what it changes counts in this same draw.
    if (onPreDrawCallback)
        onPreDrawCallback(this);
    if (m_backButton)
        m_backButton->setVisible(m_backEnabled && m_backButton->isEnabled() && m_transitionState == Shown);
    // A prompt frame below 255 keeps a disabled action prompt in view, which lets it be drawn
    // partly faded by drawActionPrompt().
    if (m_actionButton)
        m_actionButton->setVisible(m_transitionState == Shown && isActiveScreen()
                                   && (m_actionButton->isEnabled() || m_actionPromptFrame < 255));
    drawBackground();
    for (irr::gui::IGUIElement* child : Children) {
        if (child == m_actionButton && m_actionPromptFrame < 255)
            drawActionPrompt();
        else
            child->draw();
    }
}

void GUIScreen::drawActionPrompt()
{
    // The frame number serves as the label's alpha for this one draw and is put back to 255 after
    // it, so a later plain draw of the button is opaque.
    GUITextButton* face = m_actionButton->getLabel();
    if (face)
        face->setAlpha(m_actionPromptFrame);
    m_actionButton->draw();
    if (face)
        face->setAlpha(255);
}

void GUIScreen::drawBackground()
{
    // The colour set by the constructor has alpha 0, so a screen with a texture still draws no
    // background until it is given a visible colour.
    if (!m_texture || m_color.getAlpha() == 0)
        return;
    const irr::core::dimension2du size = m_texture->getOriginalSize();
    if (size.Width == 0 || size.Height == 0)
        return;
    // Filling stretches the texture over the whole screen, while backgroundRect() keeps its
    // proportions. That rectangle starts from 0, so the screen's corner is added to make the
    // background move with a screen that slides.
    const recti dest = m_fillScreen ? AbsoluteRect : backgroundRect(size) + AbsoluteRect.UpperLeftCorner;
    drawTexture(m_texture, dest, effectiveColor(m_color));
}

recti GUIScreen::backgroundRect(const irr::core::dimension2du& textureSize) const
{
    const float w = static_cast<float>(getReferenceWidth());
    const float h = static_cast<float>(getReferenceHeight());
    const float tw = static_cast<float>(textureSize.Width);
    const float th = static_cast<float>(textureSize.Height);
    // Guards the divisions below; the picture then simply gets the whole reference area.
    if (tw <= 0.0f || th <= 0.0f || h <= 0.0f)
        return recti(0, 0, static_cast<s32>(w), static_cast<s32>(h));
    // Up to 16:9 the height is fitted and the sides spill over. A 1920x1080 texture in a 1024x768
    // window becomes about 1365 wide, so g is 170 and the rectangle runs from -170 to 1194. A
    // texture narrower than the window gives a negative g and leaves a gap at each side.
    if (w / h <= 1.7777778f) {
        const s32 g = static_cast<s32>((h / th * tw - w) / 2.0f);
        return recti(-g, 0, static_cast<s32>(w) + g, static_cast<s32>(h));
    }
    // Wider windows fit the width instead: at 2560x1080 the same texture becomes 1440 high, g is
    // 180 and the rectangle runs from -180 to 1260.
    const s32 g = static_cast<s32>((w / tw * th - h) / 2.0f);
    return recti(0, -g, static_cast<s32>(w), static_cast<s32>(h) + g);
}

// ---- input ----

bool GUIScreen::OnEvent(const irr::SEvent& event)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
        // While another layer is current the position is not stored, so m_lastMousePos keeps the
        // last one from the window layer.
        if (!manager || manager->getCurrentLayer() == 0)
            m_lastMousePos.set(event.MouseInput.X, event.MouseInput.Y);
    } else if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown) {
        const irr::u32 code = eventKeyCode(event.KeyInput);
        if (code == m_backCode && isShown() && isActiveScreen()) {
            // With going back disabled, the key ends here and is not passed on to the parent.
            if (!m_backEnabled)
                return false;
            back(nullptr);
        }
        // The state is asked again because back() above may have started closing the screen.
        // Neither key action returns, so the event still goes on to the parent.
        if (m_actionButton && code == m_actionCode && m_actionButton->isEnabled() && isShown() && isActiveScreen())
            onAction(m_actionButton);
    } else if (event.EventType == irr::EET_GUI_EVENT && event.GUIEvent.EventType == irr::gui::EGET_BUTTON_CLICKED) {
        if (m_backButton && event.GUIEvent.Caller == m_backButton) {
            back(m_backButton);
            return true;
        }
        if (m_actionButton && event.GUIEvent.Caller == m_actionButton) {
            onAction(m_actionButton);
            return true;
        }
    }
    return Parent ? Parent->OnEvent(event) : false;
}

void GUIScreen::setFocusedElement(irr::gui::IGUIElement* element)
{
    // Naming the same element again skips the loss and passes null as the previous element, so an
    // element never becomes its own predecessor. A null element just clears the focus.
    irr::gui::IGUIElement* previous = m_focusedElement;
    if (element == previous)
        previous = nullptr;
    else if (auto* focusable = dynamic_cast<GUIFocusable*>(previous))
        focusable->onFocusLost(element);
    // Held while focused: a widget removed meanwhile must not leave a dangling focus.
    if (element)
        element->grab();
    // The old reference is dropped last, since onFocusGained() and setPreviousElement() may still
    // use the old element. The member is changed before those calls, so they find the new focus in
    // place.
    irr::gui::IGUIElement* old = m_focusedElement;
    m_focusedElement = element;
    if (auto* focusable = dynamic_cast<GUIFocusable*>(element)) {
        focusable->setPreviousElement(previous);
        focusable->onFocusGained();
    }
    if (old)
        old->drop();
}

bool GUIScreen::isActiveScreen() const
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return false;
    // A developer panel has the keyboard: no screen acts on its keys meanwhile.
    const std::function<bool()>& panelOpen = manager->getServices().isDeveloperPanelOpen;
    // An unset function is skipped and counts as no panel being open.
    if (panelOpen && panelOpen())
        return false;
    return manager->getActiveScreen() == this;
}

bool GUIScreen::isLayerInputActive() const
{
    // The window layer is not held back by an open offscreen layer; the others need some offscreen
    // layer to be current.
    if (m_uiLayer <= 0)
        return true;
    ScreenManager* manager = ScreenManager::getInstance();
    return manager && manager->getCurrentLayer() > 0;
}

irr::core::position2di GUIScreen::getCursorPosition(bool useOffscreenCursor) const
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (useOffscreenCursor && m_uiLayer > 0 && manager && manager->getCurrentLayer() > 0)
        return manager->getOffscreenCursor();
    // (0, 0) stands for no mouse event so far. A cursor that really is in that corner falls
    // through to the mouse device.
    if (m_uiLayer == 0 && (m_lastMousePos.X != 0 || m_lastMousePos.Y != 0))
        return m_lastMousePos;
    if (InputManager* input = InputManager::getInstance())
        if (MouseDevice* mouse = input->getMouse())
            return mouse->getPosition();
    // A point outside every element.
    return {-6789, 9876};
}

bool GUIScreen::scrollInput(int slot, s32 action, float interval)
{
    // There are two slots, each with its own timers, so two actions can be held and repeated
    // without disturbing each other.
    if (slot < 0 || slot > 1)
        return false;
    const float dt = std::clamp(runState().getDeltaTime(), 0.0f, 0.05f);
    InputManager* input = InputManager::getInstance();
    InputActionMap* map = input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
    if (!map) {
        m_holdTime[slot] = m_repeatTime[slot] = 0.0f;
        return false;
    }
    const bool pressed = map->wasActionPressed(action);
    // Letting go clears both timers, so the next hold has to wait through the full delay again. A
    // press that was released within the same frame is still reported.
    if (!map->isActionDown(action)) {
        m_holdTime[slot] = m_repeatTime[slot] = 0.0f;
        return pressed;
    }
    m_holdTime[slot] += dt;
    // The press itself counts at once; repeats start only after the action has been held for a
    // quarter of a second.
    if (m_holdTime[slot] < 0.25f)
        return pressed;
    m_repeatTime[slot] += dt;
    if (m_repeatTime[slot] < interval)
        return pressed;
    // The time over the interval is carried on: with an interval of 0.1, reaching 0.12 fires and
    // leaves 0.02. It is capped at one interval, so when frames are longer than the interval the
    // screen steps once per call and builds up no backlog.
    m_repeatTime[slot] = std::min(interval, std::max(0.0f, m_repeatTime[slot] - interval));
    return true;
}

void GUIScreen::onInputDeviceChanged()
{
    // Texts with input glyphs lay themselves out again when their text is set anew.
    std::vector<irr::gui::IGUIElement*> pending{this};
    // A list of elements still to visit replaces recursion and reaches texts at any depth below
    // the screen.
    while (!pending.empty()) {
        irr::gui::IGUIElement* e = pending.back();
        pending.pop_back();
        // The markup runs again on the text as given, whose tags the shown text has lost.
        if (auto* text = dynamic_cast<GUIFreeTypeText*>(e))
            text->refreshMarkup();
        for (irr::gui::IGUIElement* child : e->getChildren())
            pending.push_back(child);
    }
}

void GUIScreen::addChildAtBack(irr::gui::IGUIElement* element)
{
    addChild(element);
    if (!element)
        return;
    // The first child draws first, under its siblings.
    auto last = Children.getLast();
    Children.erase(last);
    Children.push_front(element);
    element->updateAbsolutePosition();
}

// ---- prompts ----

namespace {

// A prompt along the bottom of the screen: white words outlined in light blue over a dark blue
// shadow, the input's glyph before them; never reached by moving the focus.
GUIMenuButton* makePrompt(GUIScreen* screen, irr::gui::IGUIEnvironment* env, const recti& rect, const wchar_t* text,
                          irr::gui::IGUIFont* font)
{
    auto* button = new GUIMenuButton(screen, L"", font, env, screen, -1, rect);
    button->drop(); // the screen holds it as its child
    button->setFocusable(false);
    button->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT);
    if (GUITextButton* face = button->getLabel()) {
        face->setStateColours(0xFFFFFFFF, 0xFF62A7CF, 0xFFFFFFFF, 0xFFFFFFFF);
        face->setStateOverlayColours(0xFF62A7CF, 0xFFD8F1FD, 0xFF62A7CF, 0xFF62A7CF);
    }
    if (GUIFreeTypeText* label = button->getLabelText()) {
        label->setTextShadowColour(irr::video::SColor(0xFF0D4C85));
        label->setOutlineThickness(scaleToScreen(2));
        label->setShadowOffset(0, scaleToScreen(4));
        label->setWordWrap(false);
    }
    // Set last, so the text is laid out once with its outline, shadow and wrapping already in
    // force.
    button->setText(text);
    return button;
}

// The back prompt's words in the current language, after the glyph of the input that goes back.
irr::core::stringw backLabel()
{
    irr::core::stringw label = L"$InputMenuBack ";
    // Without a language manager, or when string 105 is empty, the label becomes "$InputMenuBack
    // Back".
    if (LanguageManager* language = LanguageManager::getInstance())
        if (const irr::core::stringw& word = language->getStringLiteral(105); !word.empty())
            return label + word;
    return label + L"Back";
}

} // namespace

void GUIScreen::onLanguageReloaded()
{
    if (m_backButton || m_actionButton) {
        irr::gui::IGUIFont* font = getNamedFont("MenuMedium");
        // Either prompt may be missing. Only the back prompt gets new words here; the action
        // prompt's text was given by its creator.
        for (GUIMenuButton* prompt : {m_backButton, m_actionButton})
            if (prompt && prompt->getLabel())
                prompt->getLabel()->setFont(font);
        if (m_backButton)
            m_backButton->setText(backLabel().c_str());
        // The font's height (and the window's size, after a resize) set where they stand.
        placePrompts();
    }
    // Called even when there are no prompts, and after they have been placed, so a subclass finds
    // them in their new positions.
    onLanguageChanged();
}

irr::core::position2di GUIScreen::promptAnchor(s32 offsetX, irr::gui::IGUIFont*& font, s32& fontHeight) const
{
    font = getNamedFont("MenuMedium");
    // The skin's font stands in for a missing named one, and with neither a height of 30 scaled
    // pixels is assumed. Both results go back to the caller, which needs them for the prompt's
    // rectangle.
    if (!font && Environment->getSkin())
        font = Environment->getSkin()->getFont();
    fontHeight = font ? static_cast<s32>(font->getDimension(L"A").Height) : scaled(30);
    // The back prompt's line starts at the corner.
    const s32 y = std::min(getReferenceHeight() + scaled(-125), promptFloor() - fontHeight);
    return {getReferenceWidth() + scaled(offsetX), y};
}

namespace {

// Where the back prompt (offset -320) and the action prompt (-520) go; the action prompt's
// bottom edge lies where the back prompt's top edge does.
recti backPromptRect(const irr::core::position2di& at, s32 width, s32 fontHeight)
{
    return recti(at.X, at.Y, at.X + width, at.Y + fontHeight);
}

recti actionPromptRect(const irr::core::position2di& at, s32 width, s32 fontHeight)
{
    // With an anchor at 940 and a font height of 60 this spans 880 to 940, and the back prompt 940
    // to 1000.
    return recti(at.X, at.Y - fontHeight, at.X + width, at.Y);
}

} // namespace

void GUIScreen::createBackButton()
{
    // A second call changes nothing, so an existing prompt is never doubled.
    if (m_backButton || !Environment)
        return;
    irr::gui::IGUIFont* font = nullptr;
    s32 fontHeight = 0;
    const irr::core::position2di at = promptAnchor(-320, font, fontHeight);
    m_backButton =
        makePrompt(this, Environment, backPromptRect(at, scaled(200), fontHeight), backLabel().c_str(), font);
}

void GUIScreen::createActionButton(const wchar_t* text)
{
    // Text passed for a prompt that already exists is ignored; a null text makes an empty prompt.
    if (m_actionButton || !Environment)
        return;
    irr::gui::IGUIFont* font = nullptr;
    s32 fontHeight = 0;
    const irr::core::position2di at = promptAnchor(-520, font, fontHeight);
    m_actionButton =
        makePrompt(this, Environment, actionPromptRect(at, scaled(400), fontHeight), text ? text : L"", font);
}

void GUIScreen::placePrompts()
{
    // The offsets and widths must match those in createBackButton() and createActionButton(), or
    // the prompts would shift at the first language reload.
    irr::gui::IGUIFont* font = nullptr;
    s32 fontHeight = 0;
    if (m_backButton)
        m_backButton->setRelativePosition(
            backPromptRect(promptAnchor(-320, font, fontHeight), scaled(200), fontHeight));
    if (m_actionButton)
        m_actionButton->setRelativePosition(
            actionPromptRect(promptAnchor(-520, font, fontHeight), scaled(400), fontHeight));
}

void GUIScreen::onScreenResized(float heightRatio)
{
    (void)heightRatio;
    if (m_uiLayer != 0)
        return; // an offscreen layer keeps its surface's size
    // A side panel's slide keeps its offset; the next update moves it on from there.
    const irr::core::position2di at = RelativeRect.UpperLeftCorner;
    // Only the size follows the window here. The prompts get their new places from placePrompts(),
    // which onLanguageReloaded() calls.
    const recti window(at.X, at.Y, at.X + runState().screenWidth, at.Y + runState().screenHeight);
    DesiredRect = window;
    setRelativePosition(window);
}

// ---- utilities ----

s32 GUIScreen::scaled(s32 pixels) const { return m_uiLayer != 0 ? pixels : scaleToScreen(pixels); }

recti GUIScreen::makeRect(s32 x1, s32 y1, s32 x2, s32 y2) const
{
    // On an offscreen layer scaled() returns its input, so there the rectangle is taken as given.
    return recti(scaled(x1), scaled(y1), scaled(x2), scaled(y2));
}

irr::video::ITexture* GUIScreen::loadTexture(const char* path) const
{
    if (!path || !Environment || !Environment->getVideoDriver())
        return nullptr;
    // The driver keeps the texture in its cache and owns it, so the caller must not drop it
    // without a grab of its own.
    return Environment->getVideoDriver()->getTexture(path);
}

void GUIScreen::drawTextureAnimationFrame(const TextureAnimation* animation, const recti& rect) const
{
    irr::video::ITexture* texture = animation ? animation->getCurrentTexture() : nullptr;
    // A texture that is still pending is left out of this frame rather than drawn unfinished.
    if (!texture || isTexturePending(texture) || !Environment || !Environment->getVideoDriver())
        return;
    const irr::video::SColor white(255, 255, 255, 255);
    const irr::video::SColor colors[4] = {white, white, white, white};
    Environment->getVideoDriver()->draw2DImage(texture, rect, animation->getCurrentFrameRect(), nullptr, colors, true);
}

irr::gui::IGUIFont* GUIScreen::getNamedFont(const char* name) const
{
    LanguageManager* language = LanguageManager::getInstance();
    // Null is a normal answer here, and callers need a fallback as in promptAnchor().
    return language && name ? language->getFont(name) : nullptr;
}

void GUIScreen::drawTexture(irr::video::ITexture* texture, const recti& rect, irr::video::SColor color) const
{
    if (!texture || !Environment || !Environment->getVideoDriver())
        return;
    const irr::video::SColor colors[4] = {color, color, color, color};
    // The source is measured by the original image size, because the driver may store a texture at
    // another size.
    const recti source(0, 0, static_cast<s32>(texture->getOriginalSize().Width),
                       static_cast<s32>(texture->getOriginalSize().Height));
    Environment->getVideoDriver()->draw2DImage(texture, rect, source, nullptr, colors, true);
}
