/*
 * Runs a button as a small state machine fed by mouse, key and menu-code events and corrected once
 * per frame. OnEvent turns input into select, click or a state change, and OnPostRender ends the
 * one-frame click, reports a held button and follows a drag. Then draw settles hover against the
 * cursor and picks the picture for the resulting state. The visible state and the m_pressed flag
 * are separate: the state drives pictures and callbacks, while the flag remembers an unfinished
 * press or a toggle's position. A button linked to another passes its events to its parent and
 * copies the other's state.
 */
#include "gui/GUIButton.h"

#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <ICursorControl.h>
#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IImageLoader.h>
#include <IReadFile.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>

using irr::s32;
using irr::u32;
using irr::core::recti;
using irr::video::SColor;

namespace {

// Null until the input system is initialised, so callers must decide what a missing map means.
InputActionMap* playerMap()
{
    InputManager* input = InputManager::getInstance();
    return input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
}

// Without an input system (tools, the GUI editor) the pointer counts as in use.
bool pointerInputActive()
{
    InputActionMap* map = playerMap();
    return !map || map->isPointerInputActive();
}

// Like the test above, a missing map counts as yes, so hovering still selects without an input
// system.
bool usingMouse()
{
    InputActionMap* map = playerMap();
    return !map || map->isUsingMouse();
}

// Takes a pointer to a member so that one helper can ask different yes/no hooks. No manager or an
// unset hook answers false, which callers read as "not in a transition" or "not faded".
bool serviceAnswer(const std::function<bool()> ScreenServices::*hook)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return false;
    const std::function<bool()>& fn = manager->getServices().*hook;
    return fn && fn();
}

} // namespace

GUIButton::GUIButton(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                     const recti& rectangle)
    : GUIImage(environment, parent, id, rectangle), m_owner(owner)
{
    Type = guiElementType(GUI_TYPE_BUTTON);
    // Buttons draw their state pictures themselves, never while hidden.
    m_drawOnly = false;
}

GUIButton::~GUIButton()
{
    if (m_iconImage)
        m_iconImage->drop();
}

void GUIButton::setIconImage(irr::video::ITexture* texture)
{
    if (texture == m_iconImage)
        return;
    // The new texture is held before the old one is let go. Null is accepted and just clears the
    // icon.
    if (texture)
        texture->grab();
    if (m_iconImage)
        m_iconImage->drop();
    m_iconImage = texture;
}

void GUIButton::playUISound(s32 id)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().playSound)
        manager->getServices().playSound(id);
}

u32 GUIButton::deviceTime() const
{
    InputManager* input = InputManager::getInstance();
    irr::IrrlichtDevice* device = input ? input->getDevice() : nullptr;
    // Without a device the run state's clock stands in, so select and deselect times compare only
    // while the same clock answers.
    return device ? device->getTimer()->getTime() : runState().getTimeMs();
}

GUIButton* GUIButton::linkedButton() const
{
    GUIImage* source = m_stateSource;
    // The type tag allows a plain static_cast. The dynamic_cast covers a source whose tag does not
    // say button, and gives null for a plain picture or no source.
    return source && hasGUIType(source, GUI_TYPE_BUTTON) ? static_cast<GUIButton*>(source)
                                                         : dynamic_cast<GUIButton*>(source);
}

s32 GUIButton::scaled(s32 value) const
{
    GUIScreen* owner = m_owner.get();
    return owner ? owner->scaled(value) : scaleToScreen(value);
}

// ---- state ----

void GUIButton::setState(GUIButtonState state)
{
    // Setting the same state again calls nobody and keeps the previous state, so the per-frame
    // calls in OnPostRender and draw are harmless repeats.
    if (state == m_state)
        return;
    // Both fields are written before the callbacks run, so a handler can compare getPreviousState
    // with getState.
    m_previousState = m_state;
    m_state = state;
    if (onStateChanged)
        onStateChanged(m_owner.get(), this);
    // The linked button's callback hears of this change too and gets the linked button as its
    // argument. The linked button's own state is not touched.
    if (GUIButton* linked = linkedButton(); linked && linked->onStateChanged)
        linked->onStateChanged(linked->getOwnerScreen(), linked);
}

void GUIButton::setPressed(bool pressed)
{
    // Only this setter is blocked. The click, key and release code writes m_pressed directly.
    if (serviceAnswer(&ScreenServices::isTransitioning))
        return;
    m_pressed = pressed;
}

bool GUIButton::isHighlighted() const
{
    return m_state == GUIButtonState::Hovered || m_state == GUIButtonState::Selected
           || m_state == GUIButtonState::Pressed || m_state == GUIButtonState::Clicked;
}

void GUIButton::setEnabled(bool enabled)
{
    // A positive lock turns a request to enable into a disable: with a lock of 1, setEnabled(true)
    // leaves the button Disabled.
    const bool e = m_disableLock <= 0 && enabled;
    if (!e) {
        setState(GUIButtonState::Disabled);
    } else if (m_state == GUIButtonState::Disabled) {
        GUIScreen* owner = m_owner.get();
        // A button that kept the owner's focus while disabled comes back as Selected. A button in
        // another state than Disabled keeps that state.
        setState(owner && owner->getFocusedElement() == this ? GUIButtonState::Selected : GUIButtonState::Normal);
    }
    // Written last, so a state callback triggered above still reads the old flag.
    IsEnabled = e;
}

void GUIButton::setImage(irr::video::ITexture* texture)
{
    GUIImage::setImage(texture);
    // A picture set alone is treated as a sheet again, unless the sprite sheet is switched off.
    m_wholeTexture = false;
}

void GUIButton::setStateImages(irr::video::ITexture* normal, irr::video::ITexture* hover, irr::video::ITexture* pressed,
                               irr::video::ITexture* clicked, irr::video::ITexture* disabled)
{
    setImage(normal);
    // Must follow setImage, which clears this flag. In the other order each state's picture would
    // be cut into quarters.
    m_wholeTexture = true;
    setStateImage(static_cast<s32>(GUIButtonState::Normal), normal);
    setStateImage(static_cast<s32>(GUIButtonState::Selected), hover);
    setStateImage(static_cast<s32>(GUIButtonState::Hovered), hover);
    setStateImage(static_cast<s32>(GUIButtonState::Pressed), pressed);
    setStateImage(static_cast<s32>(GUIButtonState::Clicked), clicked);
    setStateImage(static_cast<s32>(GUIButtonState::Disabled), disabled);
}

// ---- neighbours ----

void GUIButton::setNeighbour(u32 menuCode, GUIButton* button) { m_neighbours[menuCode].reset(button); }

void GUIButton::setNeighbourMode(u32 menuCode, s32 mode) { m_neighbourModes[menuCode] = mode; }

GUIButton* GUIButton::getNeighbour(u32 menuCode)
{
    // Mode 1 wins over a stored neighbour. With mode 1 on MenuLeft, a button entered from A leads
    // back to A. If it was not entered from any button the result is null, without falling back to
    // the stored one.
    const auto mode = m_neighbourModes.find(menuCode);
    if (mode != m_neighbourModes.end() && mode->second == 1)
        return m_enteredFrom.get();
    const auto it = m_neighbours.find(menuCode);
    return it != m_neighbours.end() ? it->second.get() : nullptr;
}

GUIButton* GUIButton::findNeighbour(u32 menuCode)
{
    // A ring of disabled buttons must end: a chain visits each button at most once.
    GUIButton* n = getNeighbour(menuCode);
    for (int steps = 0; n && !n->isNavigable() && steps < 4096; ++steps)
        n = n->getNeighbour(menuCode);
    // When the step limit ends the walk, n is still a disabled button, and this test turns it into
    // null.
    return n && n->isNavigable() ? n : nullptr;
}

void GUIButton::onFocusFrom(irr::gui::IGUIElement* previous)
{
    if (!ScreenManager::getInstance())
        return;
    if (!previous) {
        m_enteredFrom.reset(nullptr);
        return;
    }
    // An element that is no button, or a button of another screen, leaves the remembered one as it
    // was. Only a null previous element clears it.
    auto* button = dynamic_cast<GUIButton*>(previous);
    if (button && button->getOwnerScreen() == m_owner.get())
        m_enteredFrom.reset(button);
}

void GUIButton::onMenuCode(u32 menuCode)
{
    if (menuCode == MenuConfirm)
        click();
}

// ---- focus hooks ----

void GUIButton::onFocusLost(irr::gui::IGUIElement*) { deselect(); }

void GUIButton::setPreviousElement(irr::gui::IGUIElement* previous) { onFocusFrom(previous); }

void GUIButton::onFocusGained()
{
    // A screen that focuses the button directly selects it as a click would.
    if (m_state != GUIButtonState::Selected && m_state != GUIButtonState::Disabled)
        select();
}

// ---- selection and clicks ----

bool GUIButton::isActiveFocus() const
{
    ScreenManager* manager = ScreenManager::getInstance();
    return manager && manager->getActiveFocusedElement() == this;
}

// While the focused button is held down, selecting another button must not take the focus from it.
// The newcomer is recorded as the held button's drag target instead, which OnPostRender then
// watches. True tells select to stop.
bool GUIButton::passSelectionToHeld()
{
    ScreenManager* manager = ScreenManager::getInstance();
    auto* held = manager ? dynamic_cast<GUIButton*>(manager->getActiveFocusedElement()) : nullptr;
    if (!held || held->getState() != GUIButtonState::Pressed)
        return false;
    GUIButton* linked = linkedButton();
    held->setDragTarget(linked ? linked : this);
    return true;
}

void GUIButton::select()
{
    // The container is told that it was focused, with this button as the caller. This button's own
    // state stays as it is, even when no container is set.
    if (m_selectByContainer) {
        if (GUIButton* container = m_container.get()) {
            irr::SEvent e{};
            e.EventType = irr::EET_GUI_EVENT;
            e.GUIEvent.Caller = this;
            e.GUIEvent.Element = container;
            e.GUIEvent.EventType = irr::gui::EGET_ELEMENT_FOCUSED;
            container->OnEvent(e);
        }
        return;
    }
    if (passSelectionToHeld() || m_state == GUIButtonState::Selected)
        return;
    setState(GUIButtonState::Selected);
    // A button that cannot take focus only shows the Selected look: no sound, no time stamp and no
    // selection events. As it has no focus to lose, draw ends that look when the pointer leaves.
    if (!m_focusable)
        return;
    ScreenManager* manager = ScreenManager::getInstance();
    GUIScreen* owner = m_owner.get();
    // The sound plays only when the focus really moves to this button, while the events below also
    // fire when the owner had it focused already.
    if (manager && manager->getActiveScreen() && owner && owner->getFocusedElement() != this) {
        playUISound(m_selectSound);
        // Has to come before setFocusedElement, since afterwards the owner would name this button
        // as the one it was entered from.
        onFocusFrom(owner->getFocusedElement());
        owner->setFocusedElement(this);
    }
    m_selectTime = deviceTime();
    selectedEvent.fire(this);
    if (onSelected)
        onSelected(m_owner.get(), this);
}

void GUIButton::deselect()
{
    // A held button stays Pressed when it loses focus, so the release that ends the press still
    // finds its state.
    if (m_state == GUIButtonState::Pressed)
        return;
    // The events run before the state changes, so handlers still see the old state and the old
    // deselect time. In select the order is the reverse.
    deselectedEvent.fire(this);
    if (onDeselected)
        onDeselected(m_owner.get(), this);
    m_deselectTime = deviceTime();
    setState(GUIButtonState::Normal);
}

void GUIButton::click()
{
    if (!isEnabled() || !m_clickable)
        return;
    // Falls back to the owner at the first click and then keeps that screen as the target.
    if (!m_clickTarget.get())
        m_clickTarget.reset(m_owner.get());
    // A click is swallowed while its target screen is not shown. No target at all does not stop
    // it.
    if (GUIScreen* target = m_clickTarget.get(); target && !target->isShown())
        return;
    // A button that hovering does not select has to take the selection now.
    if (!m_selectOnHover)
        select();
    m_pressed = false;
    // Clicked lasts until the next OnPostRender, so a second click within the same frame does not
    // run the handlers again.
    if (m_state != GUIButtonState::Clicked) {
        if (m_clickSoundOn)
            playUISound(m_clickSound);
        // Held: a handler may close the screen that owns the button.
        grab();
        clickedEvent.fire(this);
        if (onClick)
            onClick(m_owner.get(), this);
        // Set after the handlers, which therefore still see the state from before the click. The
        // drop below may delete the button, so no member is touched after it.
        setState(GUIButtonState::Clicked);
        drop();
        return;
    }
    setState(GUIButtonState::Clicked);
}

// Searches the tree under root depth first, counting root itself as inside. It does not look at
// this button's own children unless root is this button.
bool GUIButton::containsElement(irr::gui::IGUIElement* element, irr::gui::IGUIElement* root) const
{
    if (!root)
        return false;
    if (element == root)
        return true;
    for (irr::gui::IGUIElement* child : root->getChildren())
        if (containsElement(element, child))
            return true;
    return false;
}

// ---- pointer ----

bool GUIButton::isCursorInside(const irr::core::position2di& p) const
{
    if (!pointerInputActive())
        return false;
    const recti& r = AbsoluteRect;
    // All four edges count as inside, including the lower right corner.
    if (p.X < r.UpperLeftCorner.X || p.X > r.LowerRightCorner.X || p.Y < r.UpperLeftCorner.Y
        || p.Y > r.LowerRightCorner.Y)
        return false;
    if (!m_hitMask)
        return true;
    const s32 w = r.getWidth();
    const s32 h = r.getHeight();
    // A masked button without area has no pixel to hit.
    if (w <= 0 || h <= 0)
        return false;
    // The position becomes a fraction of the button's size, so the mask stretches with the button.
    // At a width of 200, a point 50 pixels in gives 0.25 and column 15 (63 * 0.25 = 15.75, cut
    // off). The right edge gives 1 and column 63, the last one.
    const float u = std::clamp(static_cast<float>(p.X - r.UpperLeftCorner.X) / static_cast<float>(w), 0.0f, 1.0f);
    const float v = std::clamp(static_cast<float>(p.Y - r.UpperLeftCorner.Y) / static_cast<float>(h), 0.0f, 1.0f);
    const auto x = static_cast<std::size_t>(63.0f * u);
    const auto y = static_cast<std::size_t>(63.0f * v);
    // The mask is stored row by row: column 15 in row 2 is bit 15 + 64 * 2 = 143.
    return m_hitMask->test(x + kMaskSize * y);
}

void GUIButton::loadHitMask(const std::string& path)
{
    // The old mask goes first, so after any failure below the whole rectangle takes the pointer.
    m_hitMask.reset();
    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!driver || !isAllowedContentPath(path.c_str(), getName(), "HitMask"))
        return;
    irr::io::IFileSystem* files = Environment->getFileSystem();
    irr::video::IImage* image = nullptr;
    for (u32 i = 0; i < driver->getImageLoaderCount(); ++i) {
        irr::video::IImageLoader* loader = driver->getImageLoader(i);
        if (!loader || !loader->isALoadableFileExtension(path.c_str()))
            continue;
        // Opened anew for each loader, so each one reads from the start of the file.
        irr::io::IReadFile* file = files ? files->createAndOpenFile(path.c_str()) : nullptr;
        if (!file)
            continue;
        // The search goes on after a success. The last loader that yields an image wins, and the
        // earlier image is released.
        if (irr::video::IImage* loaded = loader->loadImage(file)) {
            if (image)
                image->drop();
            image = loaded;
        }
        file->drop();
    }
    if (!image)
        return;
    if (image->getDimension() == irr::core::dimension2du(kMaskSize, kMaskSize)) {
        m_hitMask = std::make_unique<std::bitset<kMaskSize * kMaskSize>>();
        for (u32 y = 0; y < kMaskSize; ++y)
            for (u32 x = 0; x < kMaskSize; ++x)
                if (image->getPixel(x, y).getAlpha() >= 2)
                    m_hitMask->set(x + kMaskSize * y);
    }
    image->drop();
}

bool GUIButton::isOffscreenInputIgnored() const
{
    // True only for a screen above layer 0 that answers isLayerMouseOnly, while the manager's
    // current layer is 0. Left presses and releases are then left unhandled.
    ScreenManager* manager = ScreenManager::getInstance();
    GUIScreen* owner = m_owner.get();
    return manager && owner && owner->getUILayer() > 0 && manager->getCurrentLayer() == 0 && owner->isLayerMouseOnly();
}

void GUIButton::removeEnvironmentFocus()
{
    if (Environment && Environment->getFocus() == this)
        Environment->removeFocus(this);
}

void GUIButton::sendClickedToParent()
{
    if (!Parent)
        return;
    irr::SEvent e{};
    e.EventType = irr::EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    // Parents get the same event that a stock Irrlicht button sends, with this button as the
    // caller.
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = irr::gui::EGET_BUTTON_CLICKED;
    Parent->OnEvent(e);
}

// ---- events ----

bool GUIButton::OnEvent(const irr::SEvent& event)
{
    if (linkedButton())
        return Parent ? Parent->OnEvent(event) : false;
    if (!isEnabled()) {
        setState(GUIButtonState::Disabled);
        // A disabled button swallows its events except the loss of focus. Irrlicht takes true from
        // that event as a refusal and would leave the focus stuck here.
        return !(event.EventType == irr::EET_GUI_EVENT
                 && event.GUIEvent.EventType == irr::gui::EGET_ELEMENT_FOCUS_LOST);
    }
    if (serviceAnswer(&ScreenServices::isFullyFaded))
        return true;

    ScreenManager* manager = ScreenManager::getInstance();
    GUIScreen* owner = m_owner.get();
    switch (event.EventType) {
    case irr::EET_GUI_EVENT: {
        const irr::gui::EGUI_EVENT_TYPE kind = event.GUIEvent.EventType;
        // Hovering counts as focusing while m_hoverAsFocus is set. Either way the owner must be
        // the active screen and the pointer in use.
        if (kind == irr::gui::EGET_ELEMENT_FOCUSED || (kind == irr::gui::EGET_ELEMENT_HOVERED && m_hoverAsFocus)) {
            if (manager && owner && manager->getActiveScreen() == owner && pointerInputActive()) {
                if (m_selectOnHover) {
                    // The result is false although the event was handled, because true would make
                    // Irrlicht refuse the focus.
                    select();
                    return false;
                }
                if (m_state != GUIButtonState::Hovered && m_state != GUIButtonState::Selected && isPointerInteractive())
                    setState(GUIButtonState::Hovered);
            }
        }
        break;
    }
    case irr::EET_MOUSE_INPUT_EVENT: {
        const irr::core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case irr::EMIE_MOUSE_MOVED:
            m_lastMousePos = p;
            if (!m_toggle && isCursorInside(p) && m_state == GUIButtonState::Normal && usingMouse()) {
                // Where elements overlap, the focused one keeps the selection as long as the
                // pointer is inside its rectangle.
                irr::gui::IGUIElement* focused = owner ? owner->getFocusedElement() : nullptr;
                if (!focused || focused == this || !focused->getAbsolutePosition().isPointInside(p))
                    select();
            }
            break;
        case irr::EMIE_LMOUSE_PRESSED_DOWN:
            if (isOffscreenInputIgnored())
                return false;
            // Pairs a release with its press: a release that arrives without one goes on to the
            // parent.
            m_mouseDown = true;
            m_lastMousePos = p;
            if (Environment && Environment->getFocus() == this && !isCursorInside(p)) {
                Environment->removeFocus(this);
                return false;
            }
            if (!m_toggle && isCursorInside(p)) {
                setPressed(true);
                setState(GUIButtonState::Pressed);
            }
            // With the environment's focus, the button also hears a release that happens outside
            // its rectangle.
            if (Environment)
                Environment->setFocus(this);
            return true;
        case irr::EMIE_LMOUSE_LEFT_UP: {
            if (!m_mouseDown)
                break;
            if (isOffscreenInputIgnored())
                return false;
            m_mouseDown = false;
            m_lastMousePos = p;
            // Read before click, which clears m_pressed. Reading it later would lose the fact that
            // the press began here.
            const bool wasPressed = m_pressed;
            removeEnvironmentFocus();
            if (!isCursorInside(p)) {
                // Dragging off and letting go cancels the press. The state passes through Clicked,
                // which falls back at the next frame, but no click handler runs.
                if (m_state == GUIButtonState::Pressed)
                    setState(GUIButtonState::Clicked);
                if (!m_toggle)
                    m_pressed = false;
                return true;
            }
            // A hold of its own around click, because the toggle flags and the parent are still
            // read after the handlers have run.
            grab();
            if (!m_toggle) {
                if (isTrulyVisible())
                    click();
            } else {
                m_pressed = !m_pressed;
            }
            // A plain button tells its parent only if it was pressed before the release, a toggle
            // when its flag has flipped.
            if ((!m_toggle && wasPressed) || (m_toggle && m_pressed != wasPressed))
                sendClickedToParent();
            drop();
            return true;
        }
        default: break;
        }
        break;
    }
    case irr::EET_KEY_INPUT_EVENT: {
        const u32 code = eventKeyCode(event.KeyInput);
        if (event.KeyInput.PressedDown && code >= MenuUp && code <= MenuLast) {
            if (m_state == GUIButtonState::Hovered)
                setState(GUIButtonState::Normal);
            // The button reacts to the code before the neighbour search, so a confirm clicks first
            // and then still follows a neighbour set for that code.
            onMenuCode(code);
            GUIButton* n = findNeighbour(code);
            // Without a focusable neighbour the code goes on to the parent.
            if (n && n->isFocusable()) {
                n->select();
                return false;
            }
            break;
        }
        const bool confirmKey = code == irr::KEY_RETURN || code == irr::KEY_SPACE;
        if (event.KeyInput.PressedDown && confirmKey) {
            // For a plain button the key going down only arms it. Letting go clicks, and Escape in
            // between disarms it.
            m_pressed = m_toggle ? !m_pressed : true;
            return true;
        }
        if (event.KeyInput.PressedDown && code == irr::KEY_ESCAPE && m_pressed && !m_toggle) {
            m_pressed = false;
            return true;
        }
        if (!event.KeyInput.PressedDown && confirmKey && m_pressed) {
            removeEnvironmentFocus();
            // Keeps the button alive for the notice to the parent, as in the mouse release.
            grab();
            if (!m_toggle)
                click();
            sendClickedToParent();
            drop();
            return true;
        }
        break;
    }
    default: break;
    }
    return Parent ? Parent->OnEvent(event) : false;
}

// ---- frame ----

void GUIButton::OnPostRender(u32 timeMs)
{
    if (GUIButton* linked = linkedButton())
        setState(linked->getState());
    else if (!isEnabled())
        setState(GUIButtonState::Disabled);
    // Ends the one-frame click. The button returns to Selected only if the manager still reports
    // it as the active focused element.
    if (m_state == GUIButtonState::Clicked)
        setState(isActiveFocus() ? GUIButtonState::Selected : GUIButtonState::Normal);
    // Held handlers run once per frame for as long as the press lasts.
    if (m_state == GUIButtonState::Pressed) {
        heldEvent.fire(this);
        if (onHeld)
            onHeld(m_owner.get(), this);
    }
    if (m_state == GUIButtonState::Pressed || m_state == GUIButtonState::Clicked) {
        InputManager* input = InputManager::getInstance();
        MouseDevice* mouse = input ? input->getMouse() : nullptr;
        GUIButton* target = m_dragTarget.get();
        if (target && mouse && mouse->isLeftButtonDown()) {
            const irr::core::position2di p = mouse->getPosition();
            // The drag target gets a hover event once the pointer has left this button and entered
            // the target with the left button still down. It is sent from here because the held
            // button has the focus during the drag.
            if (!isCursorInside(p) && target->isCursorInside(p)) {
                irr::SEvent e{};
                e.EventType = irr::EET_GUI_EVENT;
                e.GUIEvent.Caller = target;
                e.GUIEvent.Element = target;
                e.GUIEvent.EventType = irr::gui::EGET_ELEMENT_HOVERED;
                target->OnEvent(e);
            }
        }
    }
    // Runs before the base's update, so what a handler changes is seen by that update in the same
    // frame.
    if (onUpdate)
        onUpdate(m_owner.get(), this);
    imagePostRender(timeMs);
}

recti GUIButton::stateSourceRect(irr::video::ITexture* texture, GUIButtonState state) const
{
    if (!texture)
        return {0, 0, 0, 0};
    const auto w = static_cast<s32>(texture->getOriginalSize().Width);
    const auto h = static_cast<s32>(texture->getOriginalSize().Height);
    // A whole picture needs no inset, so its full size is used.
    if (m_wholeTexture || !m_spriteSheet)
        return {0, 0, w, h};
    s32 col = 0;
    s32 row = 0;
    switch (state) {
    case GUIButtonState::Hovered:
    case GUIButtonState::Selected:
    case GUIButtonState::Clicked: col = 1; break;
    case GUIButtonState::Pressed: row = 1; break;
    case GUIButtonState::Disabled:
        col = 1;
        row = 1;
        break;
    default: break;
    }
    // For a 128 x 128 sheet, Pressed is row 1, column 0: x = 0, y = 64 and the result is (1, 65,
    // 63, 127). The one-pixel inset keeps texture filtering from reaching into the next quarter.
    const s32 x = col * w / 2;
    const s32 y = row * h / 2;
    return {x + 1, y + 1, x + w / 2 - 1, y + h / 2 - 1};
}

void GUIButton::addPictureState(PictureSignature& signature) const
{
    GUIImage::addPictureState(signature);
    // A draw callback can change the look in ways that no field shows, so the picture must count
    // as changed each time.
    if (onDraw)
        signature.changeAlways();
    signature.add(m_state);
    // draw takes over the linked button's state, so that state shapes the picture before m_state
    // has followed it.
    if (const GUIButton* linked = linkedButton())
        signature.add(linked->getState());
    signature.add(m_iconImage);
    signature.add(m_wholeTexture);
    signature.add(m_spriteSheet);
}

void GUIButton::draw()
{
    if (!IsVisible)
        return;
    // Runs before anything is read, so the callback can still change state, colour or picture for
    // this very draw.
    if (onDraw)
        onDraw(m_owner.get(), this);
    GUIScreen* owner = m_owner.get();
    const irr::core::position2di cursor = owner ? owner->getCursorPosition(true) : irr::core::position2di(0, 0);
    const bool away = !(isCursorInside(cursor) && isPointerInteractive());
    if (m_state == GUIButtonState::Selected && !m_focusable && away)
        setState(GUIButtonState::Normal);
    // Hovered has no focus behind it, so it ends as soon as the pointer is away, cannot be used
    // here or is hidden.
    if (m_state == GUIButtonState::Hovered) {
        InputManager* input = InputManager::getInstance();
        irr::IrrlichtDevice* device = input ? input->getDevice() : nullptr;
        irr::gui::ICursorControl* cursorControl = device ? device->getCursorControl() : nullptr;
        if (away || !cursorControl || !cursorControl->isVisible())
            setState(GUIButtonState::Normal);
    }
    // Comes after the pointer checks, so a linked or disabled state has the last word.
    if (GUIButton* linked = linkedButton())
        setState(linked->getState());
    else if (!isEnabled())
        setState(GUIButtonState::Disabled);

    // Taken only now, after every correction above, so that colours and pictures match the final
    // state.
    const s32 state = static_cast<s32>(m_state);
    SColor c1 = m_color;
    SColor c2 = m_color;
    irr::video::ITexture* image = nullptr;
    irr::video::ITexture* overlay = nullptr;
    if (m_stateStyles) {
        // Style 0 is the base and the current state's style overrides it field by field. If style
        // 0 sets both colours and the state's style only the overlay colour, the picture keeps the
        // base colour and the overlay takes the state's.
        for (const GUIStateStyle* style : {&getStateStyle(0), &getStateStyle(state)}) {
            if (style->hasColor)
                c1 = style->color;
            if (style->hasOverlayColor)
                c2 = style->overlayColor;
        }
        image = getStateStyle(state).image ? getStateStyle(state).image : getStateStyle(0).image;
        overlay = getStateStyle(state).overlayImage ? getStateStyle(state).overlayImage : getStateStyle(0).overlayImage;
    }
    // The last fallback: the state's picture, then that of style 0, then the button's own texture.
    if (!image)
        image = m_texture;
    const recti source = stateSourceRect(image, m_state);
    // A texture animation is drawn even without a picture, and the source rectangle is then empty.
    if (image || m_textureAnimation)
        drawImage(image, source, c1, m_shadowColor);
    if (isVisible())
        for (irr::gui::IGUIElement* child : Children)
            child->draw();
    // Drawn after the children, so the overlay lies on top of them.
    if (overlay)
        drawImage(overlay, stateSourceRect(overlay, m_state), c2, m_shadowColor);
}
