/*
 * Lets the player see, record and delete the buttons bound to an action, under a heading that asks
 * for further bindings. A press on a row reaches onPressed, which starts the input recording;
 * OnPostRender then counts settle frames until the press is over and lets takeRecording copy the
 * recorded button into the binding. The records belong to the input action map, so a row looks its
 * pointer up again through getBinding before using it. While a row waits, adding is switched off
 * at its heading, and OnPostRender allows it again after the wait.
 */
#include "gui/GUIRemapRow.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIOptionStyle.h"
#include "gui/GUITextButton.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <cstring>
#include <string_view>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

namespace {

constexpr const char* kWhitePath = "Content/Models/Editor/White.dds";
// These sizes and positions are unscaled, and each use passes them through scaled(). With icons 30
// wide, the heading's add icon covers 540 to 570 and a row's delete icon 570 to 600.
constexpr s32 kIconSize = 30;
constexpr s32 kRowLabelInset = 100;
constexpr s32 kDeleteIconX = 570;
constexpr s32 kAddIconX = 540;
constexpr s32 kHighlightMargin = 25;
constexpr s32 kLeaderGap = 15;
constexpr s32 kLeaderHalfHeight = 2;
constexpr irr::u32 kRowBlue = 0xFF2986BC;

// Without one of these the player could no longer pause or answer a menu.
constexpr const char* kEssentialActions[] = {"Pause Game", "Menu Confirm", "Menu Back"};

// Null without an input manager, so callers have to check the result.
InputActionMap* bindingMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

// The icon starts out focusable; callers that only want a picture switch that off themselves.
GUIButton* makeIcon(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                    const recti& rect, const char* path)
{
    auto* icon = new GUIButton(owner, environment, parent, -1, rect);
    icon->drop();
    icon->setSpriteSheet(false);
    icon->setTexturePath(path); // a missing picture only leaves the icon blank
    icon->setUseAlphaChannel(true);
    icon->setScaleImage(true);
    icon->setNotClipped(true);
    return icon;
}

} // namespace

// ---- the action's heading ----

GUIRemapButton::GUIRemapButton(GUIScreen* owner, s32 actionIndex, const wchar_t* actionName, irr::gui::IGUIFont* font,
                               irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                               const recti& rectangle)
    : GUIMenuButton(owner, actionName, font, environment, parent, id, rectangle), m_actionIndex(actionIndex)
{
    const s32 icon = scaled(kIconSize);
    const s32 height = RelativeRect.getHeight();
    const s32 iconX = scaled(kAddIconX);
    m_addIcon = makeIcon(owner, environment, this,
                         recti({iconX, (height - icon) / 2}, irr::core::dimension2di(icon, icon)), kAddIconPath);
    m_addIcon->clickedEvent.addHandler(this, &GUIRemapButton::onAdd);
    // The heading itself asks for a new binding just as its icon does, so both lead to onAdd.
    clickedEvent.addHandler(this, &GUIRemapButton::onAdd);

    s32 lineLeft = 0;
    s32 middle = height / 2;
    if (m_label) {
        const recti labelRect = m_label->getRelativePosition();
        const GUIFreeTypeText* text = m_label->getLabel();
        // The leader line begins where the text ends: a label at 0 with 200 pixels of text gives a
        // line from 200 to 540 - 15 = 525 at scale 1. It is measured once here, so a later change
        // of text or font does not move it.
        lineLeft = labelRect.UpperLeftCorner.X + (text ? text->getTextWidth() : 0);
        middle = labelRect.getCenter().Y;
    }
    const s32 half = scaled(kLeaderHalfHeight);
    m_leaderLine = new GUIButton(owner, environment, this, -1,
                                 recti(lineLeft, middle - half, iconX - scaled(kLeaderGap), middle + half));
    m_leaderLine->drop();
    m_leaderLine->setSpriteSheet(false);
    m_leaderLine->setTexturePath(kWhitePath);
    m_leaderLine->setUseAlphaChannel(true);
    m_leaderLine->setScaleImage(true);
    m_leaderLine->setNotClipped(true);
    m_leaderLine->setStateSource(this);
    m_leaderLine->setFocusable(false);
}

GUIRemapButton::~GUIRemapButton() = default;

void GUIRemapButton::onAdd(GUIButton*)
{
    // The heading stays clickable after its icon is hidden, so the flag is what stops a request
    // while a row waits.
    if (m_addingAllowed && m_addIcon && m_addIcon->isVisible())
        addRequested.fire(this);
}

void GUIRemapButton::setAddingAllowed(bool allowed)
{
    m_addingAllowed = allowed;
    if (m_addIcon)
        m_addIcon->setVisible(allowed);
}

// ---- one binding ----

GUIRemapRow::GUIRemapRow(GUIScreen* owner, GUIRemapButton* remapButton, s32 actionIndex, InputBinding* binding,
                         irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                         const recti& rectangle)
    : GUIButton(owner, environment, parent, id, rectangle), m_remapButton(remapButton), m_actionIndex(actionIndex),
      m_binding(binding)
{
    Type = guiElementType(GUI_TYPE_REMAP_ROW);
    const s32 width = rectangle.getWidth();
    const s32 height = rectangle.getHeight();
    const recti own({0, 0}, rectangle.getSize());

    // Children are drawn in the order they are added, so both backgrounds have to come before the
    // label and the icons.
    m_highlight = makeOptionHighlight(owner, environment, this, own, this);

    m_waitBackground = new GUIButton(owner, environment, this, -1, own);
    m_waitBackground->drop();
    m_waitBackground->setTexturePath(kWhitePath);
    m_waitBackground->setSpriteSheet(false);
    m_waitBackground->setColor(SColor(kRowBlue));
    m_waitBackground->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE,
                                   irr::gui::EGUIA_SCALE);
    m_waitBackground->setNotClipped(true);
    m_waitBackground->setFocusable(false);
    m_waitBackground->setPointerInteractive(false);
    m_waitBackground->setVisible(false);

    const recti labelRect(0, 0, width - scaled(kRowLabelInset), height);
    m_label = new GUITextButton(owner, environment, this, -1, labelRect);
    m_label->drop();
    m_label->setStateColours(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    m_label->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    if (GUIFreeTypeText* text = m_label->getLabel())
        text->setTextShadowColour(SColor(0xFF0D4C85));
    // A click on the label reaches onPressed by way of onLabelClicked, which fires the row's own
    // clickedEvent.
    m_label->clickedEvent.addHandler(this, &GUIRemapRow::onLabelClicked);
    m_label->setStateSource(this);
    m_label->setFocusable(false);
    m_label->setNotClipped(true);

    const s32 icon = scaled(kIconSize);
    const s32 iconY = (height - icon) / 2;
    // It shares the left end of the row with the label; OnPostRender shows one or the other.
    m_addIcon = makeIcon(owner, environment, this, recti({0, iconY}, irr::core::dimension2di(icon, icon)),
                         GUIRemapButton::kAddIconPath);
    m_addIcon->setStateSource(this);
    m_addIcon->setFocusable(false);

    m_deleteButton =
        makeIcon(owner, environment, this, recti({scaled(kDeleteIconX), iconY}, irr::core::dimension2di(icon, icon)),
                 kDeleteIconPath);
    m_deleteButton->clickedEvent.addHandler(this, &GUIRemapRow::onDeleteClicked);

    if (isBindingActive())
        showButtonName();
    clickedEvent.addHandler(this, &GUIRemapRow::onPressed);

    const s32 margin = scaled(kHighlightMargin);
    // Both backgrounds now follow the label instead of the whole row: a row 600 wide has a label
    // from 0 to 500 and bars from -25 to 525 at scale 1.
    recti wide = labelRect;
    wide.UpperLeftCorner.X -= margin;
    wide.LowerRightCorner.X += margin;
    m_waitBackground->setRelativePosition(wide);
    // The highlight keeps the shift down that the option rows' bars have.
    m_highlight->setRelativePosition(wide + irr::core::position2di(0, scaled(4)));
    setContainer(m_label);
    // The delete icon is reached from the row with Right and left again with Left.
    setNeighbour(MenuRight, m_deleteButton);
    m_deleteButton->setNeighbour(MenuLeft, this);
    // Sets which children show before the first frame. It uses them without null checks, so it
    // must stay after their creation.
    OnPostRender(runState().getTimeMs());
}

GUIRemapRow::~GUIRemapRow()
{
    // A row that goes while it waits must not leave the input recording for nobody.
    if (m_waiting)
        if (InputManager* input = InputManager::getInstance())
            input->setCaptureMode(false);
}

InputBinding* GUIRemapRow::getBinding()
{
    if (!m_binding)
        return nullptr;
    // The map may have freed the record (a reset, a reload, invalid bindings dropped): the
    // row then forgets it rather than write through a dangling pointer.
    InputActionMap* map = bindingMap();
    // Without a map the count is 0 and the row forgets its binding as well. The loop compares
    // addresses only, so the stored pointer is not read through before the map is known to hold
    // it.
    const irr::u32 count = map ? map->getBindingCount(m_actionIndex) : 0;
    for (irr::u32 i = 0; i < count; ++i)
        if (map->getBinding(m_actionIndex, i) == m_binding)
            return m_binding;
    m_binding = nullptr;
    return nullptr;
}

// False both for a forgotten record and for one that exists but is marked invalid, as after a
// delete; the row shows as empty in either case.
bool GUIRemapRow::isBindingActive()
{
    const InputBinding* binding = getBinding();
    return binding && binding->valid;
}

void GUIRemapRow::setFont(irr::gui::IGUIFont* font)
{
    if (m_label)
        m_label->setFont(font);
}

bool GUIRemapRow::OnEvent(const irr::SEvent& event)
{
    // The press that started a wait, or the button just recorded, must not act on the row.
    if (m_waiting || m_settleFrames < kSettleFrames)
        return false;
    return GUIButton::OnEvent(event);
}

// The label takes the mouse itself, so it has to be switched along with the row. The two icons are
// left out because OnPostRender sets theirs on every pass.
void GUIRemapRow::setEnabled(bool enabled)
{
    GUIButton::setEnabled(enabled);
    if (m_label)
        m_label->setEnabled(enabled);
    if (m_highlight)
        m_highlight->setEnabled(enabled);
}

void GUIRemapRow::onMenuCode(irr::u32 menuCode)
{
    // Confirm ends here even without active focus, so it neither starts a wait on this row nor
    // reaches the base class.
    if (menuCode == MenuConfirm) {
        if (isActiveFocus())
            click();
        return;
    }
    GUIButton::onMenuCode(menuCode);
}

void GUIRemapRow::select()
{
    GUIButton::select();
    m_state = GUIButtonState::Selected;
}

void GUIRemapRow::deselect()
{
    m_state = GUIButtonState::Normal;
    if (m_label)
        m_label->deselect();
}

void GUIRemapRow::onLabelClicked(GUIButton*)
{
    // The label covers the row and takes the mouse itself: it is deaf when the row is.
    if (!m_waiting && m_settleFrames >= kSettleFrames)
        clickedEvent.fire(this);
}

void GUIRemapRow::onPressed(GUIButton*)
{
    // One handler both starts a wait and gives it up. The toggle comes before restartRecording,
    // which reads m_waiting to decide whether recording ends up on or off.
    m_waiting = !m_waiting;
    // Counting from 0 again makes OnPostRender wait for the release of this press, both before a
    // recording is taken and before adding is allowed again.
    m_settleFrames = 0;
    restartRecording();
    if (!m_waiting) {
        // A wait given up keeps the binding; the label names its button again.
        if (isBindingActive())
            showButtonName();
        return;
    }
    if (GUIRemapButton* button = remapButton())
        button->setAddingAllowed(false);
    if (m_label)
        m_label->setText(L"[Press a button]");
    if (m_addIcon)
        m_addIcon->setVisible(false);
}

bool GUIRemapRow::isPressHeld() const
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return false;
    // The manager answers for the directions only; the map knows Confirm's own bindings.
    InputActionMap* map = bindingMap();
    const bool confirmHeld =
        input->isMenuNavigationHeld(MENU_NAV_CONFIRM) || (map && map->isActionDown(InputActionMap::MENU_CONFIRM));
    // The left button counts too, because a click can start a wait just as Confirm can.
    const MouseDevice* mouse = input->getMouse();
    return confirmHeld || (mouse && mouse->isLeftButtonDown());
}

void GUIRemapRow::restartRecording()
{
    // Off first: a recording left from before (an earlier wait, or the button still held
    // from the press that started this one) must not be taken for the button asked for.
    if (InputManager* input = InputManager::getInstance()) {
        input->setCaptureMode(false);
        input->setCaptureMode(m_waiting);
    }
}

void GUIRemapRow::onDeleteClicked(GUIButton*) { requestDelete(); }

// Deleting only marks the record invalid and tells the listeners; the record itself stays in the
// map. An essential action keeps its last working binding: with two for "Pause Game" either may
// go, with one the request is refused and logged.
void GUIRemapRow::requestDelete()
{
    InputBinding* binding = getBinding();
    if (!binding)
        return;
    InputActionMap* map = bindingMap();
    // An already invalid record skips the check, since it does not count as a working binding.
    if (binding->valid && map) {
        const irr::core::stringc name = map->getActionName(m_actionIndex);
        bool essential = false;
        for (const char* action : kEssentialActions)
            essential = essential || std::strcmp(name.c_str(), action) == 0;
        irr::u32 others = 0;
        const irr::u32 count = map->getBindingCount(m_actionIndex);
        for (irr::u32 i = 0; i < count; ++i) {
            const InputBinding* other = map->getBinding(m_actionIndex, i);
            // A record without a device cannot be pressed, so it does not count as a remaining way
            // to trigger the action.
            if (other != binding && other->valid && other->device)
                ++others;
        }
        if (essential && others == 0) {
            logFormat("Warning: the last binding of the action \"%s\" cannot be deleted.", name.c_str());
            return;
        }
    }
    binding->valid = false;
    // The event comes last, so nothing of the row is used here after the handlers have run.
    deleteRequested.fire(this);
}

void GUIRemapRow::showButtonName()
{
    const InputBinding* binding = getBinding();
    // Without a device there is no name to ask for, and the label keeps the text it had.
    if (!m_label || !binding || !binding->device)
        return;
    m_label->setText(displayName(binding->device->getButtonName(binding->buttonIndex)).c_str());
}

// Tries the translation first, then the short forms, then the code as it stands. "KEY_KEY_P" is
// looked up as "$Button_KEY_KEY_P" and shortened only if that text is empty.
irr::core::stringw GUIRemapRow::displayName(const wchar_t* code)
{
    if (!code || !*code)
        return irr::core::stringw();
    if (LanguageManager* language = LanguageManager::getInstance()) {
        const irr::core::stringw key = irr::core::stringw(L"$Button_") + code;
        if (const irr::core::stringw& text = language->getLocalizedText(key.c_str()); !text.empty())
            return text;
    }
    // "KEY_KEY_P" is P and "KEY_F5" is F5 in every language.
    const std::wstring_view text(code);
    // Exactly nine characters means a single one after the prefix; longer names keep their full
    // code.
    if (text.size() == 9 && text.substr(0, 8) == L"KEY_KEY_")
        return irr::core::stringw(code + 8);
    // Only digits may follow the F, and at least one must: "KEY_F5" loses its first four
    // characters, while "KEY_F" alone stays whole.
    if (text.size() > 5 && text.substr(0, 5) == L"KEY_F"
        && text.find_first_not_of(L"0123456789", 5) == std::wstring_view::npos)
        return irr::core::stringw(code + 4);
    return irr::core::stringw(code);
}

void GUIRemapRow::OnPostRender(irr::u32 timeMs)
{
    GUIButton::OnPostRender(timeMs);
    // Visibility is worked out afresh on each pass, so a binding freed or changed elsewhere shows
    // without the row being told. An empty row shows the add icon, an active one its label and
    // delete icon, a waiting one its label on the blue background.
    const bool active = isBindingActive();
    m_waitBackground->setVisible(m_waiting);
    const bool empty = !active && !m_waiting;
    m_addIcon->setVisible(empty);
    m_addIcon->setEnabled(empty);
    m_deleteButton->setVisible(active);
    m_deleteButton->setEnabled(active);
    m_label->setVisible(active || m_waiting);

    if (m_settleFrames < kSettleFrames) {
        // Only frames without a held press count. While one is held during a wait, the recording
        // is restarted each time, so the button that opened the wait is not taken as the answer.
        if (!isPressHeld())
            ++m_settleFrames;
        else if (m_waiting)
            restartRecording();
    }
    if (!m_waiting) {
        // True only just before the count is full. A row at rest has passed this point, so it does
        // not switch adding back on while another row under the same heading waits.
        if (m_settleFrames == kSettleFrames - 1)
            if (GUIRemapButton* button = remapButton())
                button->setAddingAllowed(true);
        return;
    }
    // takeRecording uses the binding without a null check, so this test must stay; the record may
    // have gone during the wait.
    if (m_settleFrames >= kSettleFrames && getBinding())
        takeRecording();
}

void GUIRemapRow::takeRecording()
{
    InputManager* input = InputManager::getInstance();
    InputBinding recorded;
    // Nothing pressed yet: the row keeps waiting and asks again on the next pass.
    if (!input || !input->getLastBinding(recorded))
        return;
    InputBinding* binding = getBinding();
    // Kept aside because copying the recorded binding over the old one overwrites the valid flag
    // too.
    const bool wasActive = binding->valid;
    *binding = recorded;
    binding->valid = wasActive;
    // Only a row that was empty fires bindingChanged; a new button for an active binding changes
    // the record without an event.
    if (!wasActive) {
        binding->valid = true;
        // A handler may take the row away; nothing of it is touched then.
        const GUIElementHandle<GUIRemapRow> self(this);
        // m_waiting is still true here, so if a handler destroys the row, its destructor ends the
        // recording that the lines below would have ended.
        bindingChanged.fire(this);
        if (!self.get())
            return;
    }
    if (GUIScreen* screen = getOwnerScreen())
        screen->setFocusedElement(this);
    showButtonName();
    m_waiting = false;
    // Starts a second settling time: until the recorded button is released, the row ignores events
    // and its heading does not yet allow adding.
    m_settleFrames = 0;
    input->setCaptureMode(false);
}
