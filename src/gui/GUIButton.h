#pragma once

// The one interactive widget of the game: every menu entry, option row and list derives from
// it. A picture element with six states (each change goes through setState), per-state
// pictures cut from one 2 x 2 sheet or given whole, mouse, key and menu-code input, directional
// navigation to neighbour buttons, selection that moves the owner screen's focus, an optional
// 64 x 64 hit mask, UI sounds, and the Events and callables screens react through.

#include "core/Event.h"
#include "gui/GUIImage.h"
#include "gui/GUIScreen.h"

#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The input library has its own ButtonState (a device button's state).
enum class GUIButtonState : irr::s32
{
    Normal = 0,
    Hovered = 1,
    Selected = 2,
    Pressed = 3,
    Clicked = 4, // for one frame; the next OnPostRender falls back
    Disabled = 5,
};

// Menu codes the input system sends as key events (1000 and up).
enum MenuCode : irr::u32
{
    MenuUp = 1000,
    MenuDown = 1001,
    MenuLeft = 1002,
    MenuRight = 1003,
    MenuConfirm = 1004,
    MenuBack = 1005,
    MenuAction = 1006,
    MenuLast = 1007,
};

class GUIButton : public GUIImage, public GUIFocusable
{
public:
    using ButtonCallback = std::function<void(GUIScreen*, GUIButton*)>;
    static constexpr int kMaskSize = 64;

    GUIButton(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
              const irr::core::recti& rectangle);
    ~GUIButton() override;

    // ---- engine element ----
    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void setEnabled(bool enabled) override;
    const irr::c8* getTypeName() const override { return "GUIButton"; }
    void addPictureState(PictureSignature& signature) const override;
    void setImage(irr::video::ITexture* texture) override;
    irr::s32 getStyleState() const override { return static_cast<irr::s32>(getState()); }

    // ---- focus hooks of the owner screen ----
    void onFocusLost(irr::gui::IGUIElement* next) override;
    void setPreviousElement(irr::gui::IGUIElement* previous) override;
    void onFocusGained() override;

    virtual void click();
    virtual void setTag(const std::string& tag) { m_tag = tag; }
    virtual const std::string& getTag() const { return m_tag; }
    virtual void setData(const std::string& data) { m_data = data; }
    virtual const std::string& getData() const { return m_data; }
    virtual void setToggle(bool toggle) { m_toggle = toggle; }
    virtual bool isToggle() const { return m_toggle; }
    // Nothing changes while the game is in a level transition.
    virtual void setPressed(bool pressed);
    virtual bool isPressed() const { return m_pressed; }
    virtual bool isNavigable() const { return isEnabled(); }
    virtual void setSelectByContainer(bool forward) { m_selectByContainer = forward; }
    virtual GUIButtonState getState() const { return m_state; }
    virtual GUIButtonState getPreviousState() const { return m_previousState; }
    virtual void setState(GUIButtonState state);
    virtual void setNeighbour(irr::u32 menuCode, GUIButton* button);
    // Mode 1: the code goes back to the button this one was entered from.
    virtual void setNeighbourMode(irr::u32 menuCode, irr::s32 mode);
    // The neighbour for the code, skipping disabled buttons along a chain of the same code.
    virtual GUIButton* findNeighbour(irr::u32 menuCode);
    virtual GUIButton* getNeighbour(irr::u32 menuCode);
    virtual void onFocusFrom(irr::gui::IGUIElement* previous);
    virtual void onMenuCode(irr::u32 menuCode);
    virtual void select();
    virtual void deselect();
    virtual void setDragTarget(GUIButton* button) { m_dragTarget.reset(button); }
    virtual bool isActiveFocus() const;
    virtual bool passSelectionToHeld();
    virtual bool isHighlighted() const;
    virtual bool containsElement(irr::gui::IGUIElement* element, irr::gui::IGUIElement* root) const;
    virtual void setClickSoundEnabled(bool on) { m_clickSoundOn = on; }

    // The whole textures of each state in place of the sprite sheet.
    void setStateImages(irr::video::ITexture* normal, irr::video::ITexture* hover, irr::video::ITexture* pressed,
                        irr::video::ITexture* clicked, irr::video::ITexture* disabled);
    // A 64 x 64 picture whose pixels of alpha 2 or more are inside; any other size leaves the
    // button without a mask. The path follows the content-path rule.
    void loadHitMask(const std::string& path);
    bool hasHitMask() const { return m_hitMask != nullptr; }
    // A picture the button carries beside its state pictures (held by a reference until it is
    // replaced or the button goes). It is not drawn: the state pictures make the button's look.
    void setIconImage(irr::video::ITexture* texture);
    irr::video::ITexture* getIconImage() const { return m_iconImage; }
    bool isCursorInside(const irr::core::position2di& point) const;
    irr::s32 scaled(irr::s32 value) const;
    // The source rectangle of the state's picture: its quarter of the sheet, inset one pixel,
    // or the whole texture.
    irr::core::recti stateSourceRect(irr::video::ITexture* texture, GUIButtonState state) const;

    GUIScreen* getOwnerScreen() const { return m_owner.get(); }
    GUIButton* getEnteredFrom() const { return m_enteredFrom.get(); }
    void setContainer(GUIButton* container) { m_container.reset(container); }
    GUIButton* getContainer() const { return m_container.get(); }
    void setClickTargetScreen(GUIScreen* screen) { m_clickTarget.reset(screen); }
    void setDisableLock(irr::s32 lock) { m_disableLock = lock; }
    irr::s32 getDisableLock() const { return m_disableLock; }
    void setClickSound(irr::s32 id) { m_clickSound = id; }
    void setSelectSound(irr::s32 id) { m_selectSound = id; }
    irr::s32 getSelectSound() const { return m_selectSound; }
    void setClickable(bool clickable) { m_clickable = clickable; }
    void setHoverAsFocus(bool on) { m_hoverAsFocus = on; }
    void setFocusable(bool focusable) { m_focusable = focusable; }
    bool isFocusable() const { return m_focusable; }
    void setSelectOnHover(bool on) { m_selectOnHover = on; }
    void setSpriteSheet(bool on) { m_spriteSheet = on; }
    void setWholeTexture(bool on) { m_wholeTexture = on; }
    irr::u32 getSelectTime() const { return m_selectTime; }
    irr::u32 getDeselectTime() const { return m_deselectTime; }
    // Plays a UI sound through the ScreenManager's services (nothing without them).
    static void playUISound(irr::s32 id);

    Event<GUIButton*> clickedEvent;
    Event<GUIButton*> heldEvent;
    Event<GUIButton*> selectedEvent;
    Event<GUIButton*> deselectedEvent;
    ButtonCallback onClick;
    ButtonCallback onHeld;
    ButtonCallback onSelected;
    ButtonCallback onDeselected;
    ButtonCallback onStateChanged;
    ButtonCallback onUpdate;
    ButtonCallback onDraw;

protected:
    GUIButton* linkedButton() const;
    bool isOffscreenInputIgnored() const;
    void sendClickedToParent();
    irr::u32 deviceTime() const;
    void removeEnvironmentFocus();
    // The image base's post-render: children, flip-book and animators.
    void imagePostRender(irr::u32 timeMs) { GUIImage::OnPostRender(timeMs); }

    std::map<irr::u32, GUIElementHandle<GUIButton>> m_neighbours;
    std::map<irr::u32, irr::s32> m_neighbourModes;
    GUIElementHandle<GUIButton> m_enteredFrom;
    GUIElementHandle<GUIButton> m_container;
    GUIElementHandle<GUIScreen> m_clickTarget;
    GUIElementHandle<GUIButton> m_dragTarget;
    GUIElementHandle<GUIScreen> m_owner;
    GUIButtonState m_state = GUIButtonState::Normal;
    GUIButtonState m_previousState = GUIButtonState::Normal;
    std::unique_ptr<std::bitset<kMaskSize * kMaskSize>> m_hitMask;
    irr::video::ITexture* m_iconImage = nullptr; // grabbed; dropped on replace and in the destructor
    std::string m_tag;
    std::string m_data;
    irr::s32 m_disableLock = 0;
    irr::s32 m_clickSound = 6;
    irr::s32 m_selectSound = 5;
    irr::u32 m_selectTime = 0;
    irr::u32 m_deselectTime = 0;
    bool m_clickable = true;
    bool m_toggle = false;
    bool m_pressed = false;
    bool m_selectByContainer = false;
    bool m_hoverAsFocus = true;
    bool m_focusable = true;
    bool m_selectOnHover = true;
    bool m_wholeTexture = false;
    bool m_spriteSheet = true;
    bool m_clickSoundOn = true;
    bool m_mouseDown = false;
};
